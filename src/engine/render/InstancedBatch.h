#pragma once
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/VisualInstance.h"

namespace hv {

// Many copies of one mesh in one draw: each instance has a transform (relative
// to the batch), a colour (multiplies the albedo) and four custom floats that
// shader materials read as v_custom. Only the first `visible_count` instances
// draw (-1: all). Bounds come from the instances unless set by hand.
class InstancedBatch : public VisualInstance {
public:
    struct Instance {
        glm::mat4 transform{1.0f};
        glm::vec4 color{1.0f};
        glm::vec4 custom{0.0f};
    };

    explicit InstancedBatch(std::string name = "InstancedBatch", std::shared_ptr<Mesh> mesh = nullptr)
        : VisualInstance(std::move(name)), _mesh(std::move(mesh)) {
        add_kind(KIND_BATCH);
    }
    ~InstancedBatch() override;

    const std::shared_ptr<Mesh>& mesh() const { return _mesh; }
    void set_mesh(std::shared_ptr<Mesh> m) {
        _mesh = std::move(m);
        _bounds_dirty = true;
    }
    const std::shared_ptr<Material>& material() const { return _material; }
    void set_material(std::shared_ptr<Material> m) { _material = std::move(m); }
    Material* active_material() const {
        if (_material) return _material.get();
        return _mesh ? _mesh->material.get() : nullptr;
    }

    void set_instance_count(size_t n) {
        _instances.resize(n);
        touch();
    }
    size_t instance_count() const { return _instances.size(); }
    void set_instance(size_t i, const Instance& inst) {
        if (i >= _instances.size()) return;
        _instances[i] = inst;
        touch();
    }
    void set_instance_transform(size_t i, const glm::mat4& m) {
        if (i >= _instances.size()) return;
        _instances[i].transform = m;
        touch();
    }
    void set_instance_color(size_t i, const glm::vec4& c) {
        if (i >= _instances.size()) return;
        _instances[i].color = c;
        ++_version;
    }
    void set_instance_custom(size_t i, const glm::vec4& c) {
        if (i >= _instances.size()) return;
        _instances[i].custom = c;
        ++_version;
    }
    const Instance& instance(size_t i) const { return _instances.at(i); }
    const std::vector<Instance>& instances() const { return _instances; }
    // The whole list to refill in place (a batch rebuilt every frame keeps its
    // storage); counts as a change.
    std::vector<Instance>& edit_instances() {
        touch();
        return _instances;
    }

    void set_visible_count(int n) { _visible_count = n; }
    int visible_count_setting() const { return _visible_count; }
    // Instances that draw now.
    size_t drawn_count() const {
        if (_visible_count < 0) return _instances.size();
        return std::min(_instances.size(), size_t(_visible_count));
    }

    void set_custom_aabb(const Aabb& box) {
        _custom_aabb = box;
        _has_custom_aabb = !box.empty();
    }
    void clear_custom_aabb() { _has_custom_aabb = false; }
    Aabb local_aabb() const override {
        if (_has_custom_aabb) return _custom_aabb;
        if (_bounds_dirty) {
            _bounds = Aabb();
            if (_mesh)
                for (const auto& inst : _instances)
                    _bounds.merge(_mesh->aabb().transformed(inst.transform));
            _bounds_dirty = false;
        }
        return _bounds;
    }
    uint64_t version() const { return _version; }

    // The renderer's instance buffer. Only renderers touch these.
    uint32_t gpu_buffer = 0;
    uint64_t gpu_version = 0;
    size_t gpu_bytes = 0; // the size of the buffer's store
    uint32_t gpu_vao = 0;
    uint64_t gpu_vao_mesh_version = 0;
    const void* gpu_vao_mesh = nullptr;

private:
    void touch() {
        ++_version;
        _bounds_dirty = true;
    }
    std::shared_ptr<Mesh> _mesh;
    std::shared_ptr<Material> _material;
    std::vector<Instance> _instances;
    int _visible_count = -1;
    Aabb _custom_aabb;
    bool _has_custom_aabb = false;
    mutable Aabb _bounds;
    mutable bool _bounds_dirty = true;
    uint64_t _version = 1;
};

} // namespace hv
