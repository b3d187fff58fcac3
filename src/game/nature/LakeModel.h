#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace hv {

class Mesh;

// The lake's outline model, a Wavefront OBJ of triangles (or fans) at the water
// level. Only vertices and faces are read; everything else in the file is
// passed over. A file that is missing, holds no face, or has a face that points
// outside its vertices or a number that is not finite gives nothing.
class LakeModel {
public:
    // Limits that keep a damaged or hostile file from filling memory.
    static constexpr size_t MAX_VERTICES = 200000;
    static constexpr size_t MAX_TRIANGLES = 400000;

    std::shared_ptr<Mesh> mesh;
    // The bounding box seen from above: min x, min z, max x, max z.
    glm::vec4 bounds{0.0f};

    bool ok() const { return mesh != nullptr; }

    static LakeModel load(const std::string& game_path);
    static LakeModel parse(const std::string& text);
};

} // namespace hv
