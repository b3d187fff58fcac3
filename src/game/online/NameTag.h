#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class Material;
class MeshInstance;

// A rider's name floating over them: capitals in warm white with a dark
// outline, drawn as plain glyphs (nothing in a name is read as markup), on a
// quad that turns to face the eye the owner hands it every frame.
class NameTag : public Node3D {
public:
    static constexpr int FONT_SIZE = 96;
    static constexpr int OUTLINE = 16;
    static constexpr float PIXEL_SIZE = 0.006f;

    explicit NameTag(std::string name = "NameLabel");
    void set_text(const std::string& text);
    const std::string& text() const { return _text; }
    // Turns about the vertical to face the eye.
    void face(const glm::vec3& eye);
    MeshInstance* quad = nullptr;

private:
    std::string _text;
    std::shared_ptr<Material> _mat;
};

} // namespace hv
