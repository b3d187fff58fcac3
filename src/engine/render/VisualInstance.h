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
    explicit VisualInstance(std::string name) : Node3D(std::move(name)) {}

    void set_visibility_range(float begin, float end) {
        _range_begin = begin;
        _range_end = end;
    }
    float visibility_range_begin() const { return _range_begin; }
    float visibility_range_end() const { return _range_end; }
    bool in_visibility_range(float distance) const {
        return distance >= _range_begin && (_range_end <= 0.0f || distance < _range_end);
    }
    void set_visibility_range_to_bounds(bool on) { _range_to_bounds = on; }
    bool visibility_range_to_bounds() const { return _range_to_bounds; }
    bool cast_shadow() const { return _cast_shadow; }
    void set_cast_shadow(bool on) { _cast_shadow = on; }
    // Bounds in the node's own space.
    virtual Aabb local_aabb() const = 0;

private:
    float _range_begin = 0.0f;
    float _range_end = 0.0f;
    bool _range_to_bounds = false;
    bool _cast_shadow = true;
};

} // namespace hv
