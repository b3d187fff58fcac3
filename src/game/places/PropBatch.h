#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class CulledBatch;
class Model;

// Many copies of one baked model drawn together: every surface of the model is
// one instanced batch, so a hundred benches or houses cost one draw call per
// surface, and each view draws only the copies it sees within the draw range.
// Copies are placed in the batch's own frame.
class PropBatch : public Node3D {
public:
    explicit PropBatch(std::string name = "PropBatch") : Node3D(std::move(name)) {}

    // False when the model has no surface (it then draws nothing).
    bool setup(const Model& model, float visible_to = 0.0f);
    void add(const glm::mat4& xf);
    size_t count() const { return _placed.size(); }
    const std::vector<glm::mat4>& placed() const { return _placed; }
    size_t surfaces() const { return _batches.size(); }

private:
    struct Surface {
        CulledBatch* batch = nullptr;
        glm::mat4 local{1.0f};
    };
    std::vector<Surface> _batches;
    std::vector<glm::mat4> _placed;
};

} // namespace hv
