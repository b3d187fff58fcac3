#pragma once
#include <cstdint>
#include <vector>

namespace hv {

// GPU names of meshes, textures, batches and views that were destroyed. Scene
// data may die anywhere (and without a context), so it only queues its names
// here; the GL renderer deletes them at the start of its next frame.
class GpuReleaseQueue {
public:
    static void buffer(uint32_t id) {
        if (id) buffers().push_back(id);
    }
    static void vertex_array(uint32_t id) {
        if (id) vertex_arrays().push_back(id);
    }
    static void texture(uint32_t id) {
        if (id) textures().push_back(id);
    }
    static void framebuffer(uint32_t id) {
        if (id) framebuffers().push_back(id);
    }
    static void renderbuffer(uint32_t id) {
        if (id) renderbuffers().push_back(id);
    }
    static std::vector<uint32_t>& buffers();
    static std::vector<uint32_t>& vertex_arrays();
    static std::vector<uint32_t>& textures();
    static std::vector<uint32_t>& framebuffers();
    static std::vector<uint32_t>& renderbuffers();
};

} // namespace hv
