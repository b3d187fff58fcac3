#pragma once
#include <cstdint>

namespace hv {

// What the last frame drew, over all views. Both renderers count alike, so a
// headless run reports what the GL renderer would have drawn.
struct FrameStats {
    uint64_t draw_calls = 0;     // every draw, shadow passes and the sky included
    uint64_t triangles = 0;      // triangles drawn (instances times mesh triangles)
    uint64_t instances = 0;      // objects drawn: one per mesh, one per batch instance
    uint64_t texture_bytes = 0;  // bytes of the distinct textures used this frame
    uint64_t objects_culled = 0; // meshes and batches left out by frustum or range

    bool operator==(const FrameStats& o) const {
        return draw_calls == o.draw_calls && triangles == o.triangles && instances == o.instances &&
               texture_bytes == o.texture_bytes && objects_culled == o.objects_culled;
    }
    void add(const FrameStats& o) {
        draw_calls += o.draw_calls;
        triangles += o.triangles;
        instances += o.instances;
        texture_bytes += o.texture_bytes;
        objects_culled += o.objects_culled;
    }
};

} // namespace hv
