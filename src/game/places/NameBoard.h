#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace hv {

class Material;
class Mesh;
class MeshInstance;
class Node3D;

// A painted name board: one tile of the baked name-board sheet on a thin slab,
// its picture on the slab's +z face. The shops and viewpoint signs use it.
class NameBoard {
public:
    static constexpr const char* SHEET = "assets/places/name_boards.png";
    static constexpr int TILES = 9;

    // The tile of a name in the sheet, or -1 when the sheet has none for it.
    static int tile_of(const std::string& name);
    // The board under parent at local transform xf, w x h metres; null when the
    // name has no tile. Every board shares one material (the sheet).
    static MeshInstance* make(Node3D* parent, const std::string& name, const glm::mat4& xf, float w, float h,
                              float visible_to = 400.0f);
    static std::shared_ptr<Material> material();
    // Adds a board's faces to a mesh (several boards of one place draw as one);
    // false when the name has no tile.
    static bool add_to(Mesh& mesh, const std::string& name, const glm::mat4& xf, float w, float h);
};

} // namespace hv
