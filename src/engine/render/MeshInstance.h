#pragma once
#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Skin.h"
#include "engine/render/VisualInstance.h"

namespace hv {

class Skeleton;

// One mesh placed in the world. The mesh is shared; the material is the
// override when set, else the mesh's own, else a plain white standard one.
// A skinned instance follows its skeleton (the skeleton's transform replaces
// the instance's own, as glTF skins do).
class MeshInstance : public VisualInstance {
public:
    explicit MeshInstance(std::string name = "MeshInstance", std::shared_ptr<Mesh> mesh = nullptr)
        : VisualInstance(std::move(name)), _mesh(std::move(mesh)) {
        add_kind(KIND_MESH);
    }

    const std::shared_ptr<Mesh>& mesh() const { return _mesh; }
    void set_mesh(std::shared_ptr<Mesh> m) { _mesh = std::move(m); }
    const std::shared_ptr<Material>& material_override() const { return _material; }
    void set_material_override(std::shared_ptr<Material> m) { _material = std::move(m); }
    // The material that draws: override, the mesh's, or null (default white).
    Material* active_material() const {
        if (_material) return _material.get();
        return _mesh ? _mesh->material.get() : nullptr;
    }

    void set_skin(Skeleton* skeleton, std::shared_ptr<Skin> skin) {
        _skeleton = skeleton;
        _skin = std::move(skin);
    }
    Skeleton* skeleton() const { return _skeleton; }
    const std::shared_ptr<Skin>& skin() const { return _skin; }

    // Bounds set by hand replace the mesh's, for meshes whose shader moves the
    // vertices (one flat mesh shared by many places).
    void set_custom_aabb(const Aabb& box) {
        _custom_aabb = box;
        _has_custom_aabb = !box.empty();
    }
    void clear_custom_aabb() { _has_custom_aabb = false; }
    Aabb local_aabb() const override {
        if (_has_custom_aabb) return _custom_aabb;
        return _mesh ? _mesh->aabb() : Aabb();
    }

private:
    std::shared_ptr<Mesh> _mesh;
    std::shared_ptr<Material> _material;
    Skeleton* _skeleton = nullptr;
    std::shared_ptr<Skin> _skin;
    Aabb _custom_aabb;
    bool _has_custom_aabb = false;
};

} // namespace hv
