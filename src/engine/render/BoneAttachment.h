#pragma once
#include <string>

#include "engine/core/Node3D.h"

namespace hv {

// A child of a Skeleton that sits on one of its bones (a hat on the head, a
// hand-held phone); its own children follow.
class BoneAttachment : public Node3D {
public:
    explicit BoneAttachment(std::string name = "BoneAttachment", std::string bone = "")
        : Node3D(std::move(name)), bone_name(std::move(bone)) {}
    std::string bone_name;
};

} // namespace hv
