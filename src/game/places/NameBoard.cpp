/*
 * Turns a known name into a slab textured with its row of a shared picture sheet. Looking up the
 * row comes first and decides whether anything is made. The faces can be appended to a mesh the
 * caller owns, with the transform baked into the vertices, or wrapped in a mesh and instance of
 * their own, where the transform stays on the node.
 */
#include "game/places/NameBoard.h"

#include <array>

#include "engine/core/Vfs.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Texture.h"

namespace hv {

// The index is also the row in the sheet, counted from the top, so the order here must follow the
// picture. The match is exact, including case and spaces. Raising TILES needs a new name as well,
// since an unfilled entry would be a null pointer in the comparison.
int NameBoard::tile_of(const std::string& name) {
    static const std::array<const char*, TILES> names = {"Chai Point", "Hill Store", "Dhaba",
                                                         "High Ridge", "Lake View",  "Mall Road",
                                                         "Snow View",  "Lake End",   "Hanuman Temple"};
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i]) return static_cast<int>(i);
    return -1;
}

std::shared_ptr<Material> NameBoard::material() {
    // Built on the first call and shared from then on, so a change to it shows on all boards. If
    // the sheet is absent at that moment the boards stay plain white, as the file is not looked
    // for again.
    static std::shared_ptr<Material> m;
    if (!m) {
        m = Material::standard(glm::vec4(1.0f));
        m->name = "name_board";
        m->roughness = 0.9f;
        if (Vfs::main().exists(SHEET)) m->albedo_texture = Texture::load(SHEET);
    }
    return m;
}

bool NameBoard::add_to(Mesh& mesh, const std::string& name, const glm::mat4& xf, float w, float h) {
    const int tile = tile_of(name);
    // Tested before the mesh is touched, so a failed call leaves it as it was.
    if (tile < 0) return false;
    const float hw = w * 0.5f, hh = h * 0.5f, t = 0.035f;
    // Each row takes 1/9 of the height: tile 2 spans v from 0.222 to 0.333. The smaller v belongs
    // to the top edge.
    const float v0 = static_cast<float>(tile) / TILES, v1 = static_cast<float>(tile + 1) / TILES;
    const glm::mat3 turn(xf);
    // The picture on +z, a plain back and edges on the other sides (the sheet's frame colour).
    auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n, glm::vec2 ua, glm::vec2 ub,
                    glm::vec2 uc, glm::vec2 ud) {
        // Indices are offset by the vertices already present, which lets several boards share one
        // mesh. Positions, normals and uvs must grow together, four per face.
        const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
        for (const glm::vec3& p : {a, b, c, d}) {
            mesh.positions.push_back(glm::vec3(xf * glm::vec4(p, 1.0f)));
            mesh.normals.push_back(glm::normalize(turn * n));
        }
        for (const glm::vec2& u : {ua, ub, uc, ud})
            mesh.uvs.push_back(u);
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
            mesh.indices.push_back(base + i);
    };
    // A single point just inside the tile's corner; using it for all four corners paints a whole
    // face in that one colour.
    const glm::vec2 edge(0.005f, v0 + 0.005f);
    quad({-hw, -hh, t}, {hw, -hh, t}, {hw, hh, t}, {-hw, hh, t}, {0, 0, 1}, {0, v1}, {1, v1}, {1, v0}, {0, v0});
    quad({hw, -hh, -t}, {-hw, -hh, -t}, {-hw, hh, -t}, {hw, hh, -t}, {0, 0, -1}, edge, edge, edge, edge);
    quad({-hw, hh, t}, {hw, hh, t}, {hw, hh, -t}, {-hw, hh, -t}, {0, 1, 0}, edge, edge, edge, edge);
    quad({-hw, -hh, -t}, {hw, -hh, -t}, {hw, -hh, t}, {-hw, -hh, t}, {0, -1, 0}, edge, edge, edge, edge);
    return true;
}

MeshInstance* NameBoard::make(Node3D* parent, const std::string& name, const glm::mat4& xf, float w, float h,
                              float visible_to) {
    if (!parent) return nullptr;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "NameBoard_" + name;
    // Built with the identity because the instance carries xf; passing xf here too would apply it
    // twice.
    if (!add_to(*mesh, name, glm::mat4(1.0f), w, h)) return nullptr;
    mesh->material = material();
    if (!mesh->finalize()) return nullptr;
    auto mi = std::make_unique<MeshInstance>(mesh->name, mesh);
    mi->set_transform(xf);
    mi->set_visibility_range(0.0f, visible_to);
    // The parent takes ownership; the returned pointer only refers to the child.
    return static_cast<MeshInstance*>(parent->add_child(std::move(mi)));
}

} // namespace hv
