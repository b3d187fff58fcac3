#pragma once
#include "engine/core/Node3D.h"
#include "engine/render/Aabb.h"

namespace hv {

// Base of everything that draws: a visibility range measured from the camera to
// the node's origin (drawn while begin <= distance < end; end 0 means no limit),
// changeable at any time, and whether it casts sun shadows. Objects far larger
// than their distance steps (a square kilometre of ground) can measure to the
// nearest point of their bounds instead, 0 with the camera inside them.
class VisualInstance : public Node3D {
public:
    explicit VisualInstance(std::string name) : Node3D(std::move(name)) { add_kind(KIND_VISUAL); }

    void set_visibility_range(float begin, float end) {
        _range_begin = begin;
        _range_end = end;
    }
    float visibility_range_begin() const { return _range_begin; }
    float visibility_range_end() const { return _range_end; }
    bool in_visibility_range(float distance) const {
        if (_range_cap > 0.0f && distance >= _range_cap) return false;
        return distance >= _range_begin && (_range_end <= 0.0f || distance < _range_end);
    }
    // A limit laid over the range by a detail setting (0: none): nothing draws
    // from this distance on, and the node's own range is kept for when it lifts.
    void set_visibility_cap(float end) { _range_cap = end; }
    float visibility_cap() const { return _range_cap; }
    void set_visibility_range_to_bounds(bool on) { _range_to_bounds = on; }
    bool visibility_range_to_bounds() const { return _range_to_bounds; }
    // A second condition on drawing, measured from the camera to fixed bounds in
    // world space shared by a group of nodes: drawn only while begin <= that
    // distance < end (end 0: no limit). A group of near pieces and the one merged
    // stand-in of the group then switch at the same moment, whatever each piece's
    // own distance is, so no gap opens between them.
    void set_visibility_gate(const Aabb& world_bounds, float begin, float end) {
        _gate_bounds = world_bounds;
        _gate_begin = begin;
        _gate_end = end;
        _gated = true;
    }
    void clear_visibility_gate() { _gated = false; }
    bool has_visibility_gate() const { return _gated; }
    bool in_visibility_gate(const glm::vec3& camera) const {
        if (!_gated) return true;
        const float d =
            _gate_bounds.empty() ? 0.0f : glm::distance(glm::clamp(camera, _gate_bounds.min, _gate_bounds.max), camera);
        return d >= _gate_begin && (_gate_end <= 0.0f || d < _gate_end);
    }
    bool cast_shadow() const { return _cast_shadow; }
    void set_cast_shadow(bool on) { _cast_shadow = on; }
    // Bounds in the node's own space.
    virtual Aabb local_aabb() const = 0;
    // Called by each view's render list before it reads the node's bounds, with
    // the view's camera position and view-projection: a node whose contents
    // follow the camera (the grass round it) picks what the view sees here.
    virtual void prepare_view(const glm::vec3& camera_pos, const glm::mat4& view_proj) {
        (void)camera_pos;
        (void)view_proj;
    }

    // The render list's world bounds of this node, kept while neither the local
    // bounds nor the transform they go through change. Only render lists touch it.
    struct BoundsCache {
        Aabb local, world;
        uint64_t stamp = 0; // the global stamp of the node whose transform placed them
        bool valid = false;
    };
    BoundsCache bounds_cache;

private:
    float _range_begin = 0.0f;
    float _range_end = 0.0f;
    float _range_cap = 0.0f;
    bool _range_to_bounds = false;
    bool _cast_shadow = true;
    bool _gated = false;
    Aabb _gate_bounds;
    float _gate_begin = 0.0f;
    float _gate_end = 0.0f;
};

} // namespace hv
