#pragma once
#include <memory>

#include "engine/render/MeshInstance.h"

namespace hv {

class Material;

// The sky drawn by the sky shader: a sphere that its vertex stage centres on
// the camera wherever the camera goes, drawn after everything solid, so it
// only colours what nothing else covers. Inside its radius lies every piece
// of ground the camera's far plane reaches across the map.
class SkyDome : public MeshInstance {
public:
    static constexpr float RADIUS = 36000.0f;
    // First of the blended surfaces, so the lake and glass draw over it.
    static constexpr int PRIORITY = -1000;

    SkyDome() : MeshInstance("Sky") {}

    // Takes the sky material (a shader material made from the sky asset): its
    // drawing state is set here, its parameters by the day cycle.
    void build(std::shared_ptr<Material> sky);
};

} // namespace hv
