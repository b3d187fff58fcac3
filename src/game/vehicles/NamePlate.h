#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/economy/ShopCatalog.h"

namespace hv {

class Font;
class Material;
class MeshInstance;

// The plate at the back of the player's vehicles: a dark rim, a light face and
// the player's name in capitals, on one line or, on a narrow plate, two. The
// front faces along +z, which on a vehicle model points backward.
class NamePlate : public Node3D {
public:
    static constexpr int FONT_SIZE = 96;
    static constexpr int OUTLINE = 8;
    static constexpr int LINE_SPACING = -14;
    static constexpr const char* DEFAULT_TEXT = "PLAYER";

    explicit NamePlate(std::string name = "NamePlate") : Node3D(std::move(name)) {}

    glm::vec2 plate_size{0.7f, 0.2f};
    // The text label, an object named "Name": a quad carrying the lettering.
    MeshInstance* label = nullptr;

    void build(const glm::vec2& size, float depth = 0.012f);
    // A "plate" item of the shop; an empty item gives the plain white plate.
    void set_style(const ShopCatalog::Item& style);
    void set_text(const std::string& t);
    const std::string& text() const { return _text; }

    bool built() const { return _built; }
    // What the label shows, line by line, and its size in metres per font pixel.
    const std::vector<std::string>& lines() const { return _lines; }
    float pixel_size() const { return _pixel_size; }
    const std::shared_ptr<Material>& face_material() const { return _face_mat; }
    const std::shared_ptr<Material>& rim_material() const { return _rim_mat; }
    const std::shared_ptr<Material>& letter_material() const { return _letter_mat; }
    glm::vec3 letter_color() const { return _fg; }

    // Splits a name for a narrow plate at the blank nearest its middle; one line
    // when there is no usable blank.
    static std::vector<std::string> split_lines(const std::string& text, bool narrow);

private:
    void _draw_label(const Font& font, float widest);

    bool _built = false;
    std::string _text;
    std::vector<std::string> _lines;
    float _pixel_size = 0.0f;
    glm::vec3 _fg{0.02f, 0.02f, 0.03f};
    std::shared_ptr<Material> _face_mat;
    std::shared_ptr<Material> _rim_mat;
    std::shared_ptr<Material> _letter_mat;
};

} // namespace hv
