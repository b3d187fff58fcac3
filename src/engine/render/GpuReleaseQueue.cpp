#include "engine/render/GpuReleaseQueue.h"

#include "engine/render/InstancedBatch.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderView.h"
#include "engine/render/Texture.h"

namespace hv {

std::vector<uint32_t>& GpuReleaseQueue::buffers() {
    // Never destroyed: scene data held in function statics may die after these at exit.
    static auto* v = new std::vector<uint32_t>();
    return *v;
}
std::vector<uint32_t>& GpuReleaseQueue::vertex_arrays() {
    // Never destroyed: scene data held in function statics may die after these at exit.
    static auto* v = new std::vector<uint32_t>();
    return *v;
}
std::vector<uint32_t>& GpuReleaseQueue::textures() {
    // Never destroyed: scene data held in function statics may die after these at exit.
    static auto* v = new std::vector<uint32_t>();
    return *v;
}
std::vector<uint32_t>& GpuReleaseQueue::framebuffers() {
    // Never destroyed: scene data held in function statics may die after these at exit.
    static auto* v = new std::vector<uint32_t>();
    return *v;
}
std::vector<uint32_t>& GpuReleaseQueue::renderbuffers() {
    // Never destroyed: scene data held in function statics may die after these at exit.
    static auto* v = new std::vector<uint32_t>();
    return *v;
}

Mesh::~Mesh() {
    _leave_queue();
    GpuReleaseQueue::vertex_array(gpu_vao);
    GpuReleaseQueue::buffer(gpu_vbo);
    GpuReleaseQueue::buffer(gpu_ibo);
}

Texture::~Texture() {
    // A render target's colour texture belongs to its view.
    if (!_render_target) GpuReleaseQueue::texture(gpu_id);
}

InstancedBatch::~InstancedBatch() {
    GpuReleaseQueue::buffer(gpu_buffer);
    GpuReleaseQueue::vertex_array(gpu_vao);
}

RenderView::~RenderView() {
    GpuReleaseQueue::framebuffer(gpu_fbo);
    GpuReleaseQueue::framebuffer(gpu_msaa_fbo);
    GpuReleaseQueue::texture(gpu_color);
    GpuReleaseQueue::renderbuffer(gpu_depth);
    GpuReleaseQueue::renderbuffer(gpu_msaa_color);
    GpuReleaseQueue::renderbuffer(gpu_msaa_depth);
}

} // namespace hv
