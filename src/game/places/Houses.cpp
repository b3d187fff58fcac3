#include "game/places/Houses.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Rng.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "game/places/NameBoard.h"
#include "game/places/PropBatch.h"
#include "game/terrain/Stonework.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {
constexpr float TAU = 6.28318530718f;

glm::mat4 placed_xf(const glm::vec3& pos, float yaw) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), pos), yaw, glm::vec3(0, 1, 0));
}
} // namespace

const std::vector<Houses::Shop>& Houses::shops_table() {
    static const std::vector<Shop> t = {
        {"Chai Point", 5, 1.0f, {0.85f, 0.45f, 0.15f}},
        {"Hill Store", 9, -1.0f, {0.15f, 0.5f, 0.55f}},
        {"Dhaba", 13, 1.0f, {0.75f, 0.2f, 0.2f}},
    };
    return t;
}

void Houses::build_road_grid(const std::vector<glm::vec3>& road, const std::vector<glm::vec3>& mall) {
    _road_grid.clear();
    for (const auto* pts : {&road, &mall})
        for (const glm::vec3& p : *pts)
            _road_grid[{static_cast<int>(p.x / GRID), static_cast<int>(p.z / GRID)}].push_back({p.x, p.z});
}

float Houses::dist_to_road(float x, float z) const {
    const int cx = static_cast<int>(x / GRID), cz = static_cast<int>(z / GRID);
    float best = FAR_FROM_ROAD;
    for (int ox = -1; ox <= 1; ++ox)
        for (int oz = -1; oz <= 1; ++oz) {
            auto it = _road_grid.find({cx + ox, cz + oz});
            if (it == _road_grid.end()) continue;
            for (const glm::vec2& p : it->second)
                best = std::min(best, glm::length(p - glm::vec2(x, z)));
        }
    return best;
}

PropBatch* Houses::_batch_for(int index, const Model& model, glm::vec2 at) {
    // One batch per model and stretch of map, so a house far away costs nothing
    // where the camera is: each batch's range counts from its own copies' bounds.
    const std::pair<int, int> cell{static_cast<int>(std::floor(at.x / BATCH_CELL)),
                                   static_cast<int>(std::floor(at.y / BATCH_CELL))};
    PropBatch*& b = _cell_batches[{index, cell}];
    if (!b) {
        b = add<PropBatch>("HouseBatch" + std::to_string(index) + "_" + std::to_string(cell.first) + "_" +
                           std::to_string(cell.second));
        b->setup(model, BATCH_SEE);
        house_batches.push_back(b);
    }
    return b;
}

void Houses::place_houses(const TerrainData& terrain, const Group& g, Rng& rng,
                          const std::vector<std::pair<int, const Model*>>& models,
                          const std::vector<glm::vec2>& keep_clear) {
    if (models.empty() || g.count <= 0) return;
    int placed = 0, tries = 0;
    while (placed < g.count && tries < g.count * 60) {
        ++tries;
        const float a = static_cast<float>(rng.randf_range(0.0, TAU));
        const float r = static_cast<float>(rng.randf_range(g.r_min, g.r_max));
        const glm::vec2 c = g.centre + glm::vec2(std::cos(a), std::sin(a)) * r;
        if (c.x < EDGE || c.y < EDGE || c.x > WORLD_W - EDGE || c.y > WORLD_D - EDGE) continue;
        const float h = terrain.height_at(c.x, c.y);
        if (h < g.min_elev || h > g.max_elev || terrain.slope_at(c.x, c.y) > g.max_slope) continue;
        if (dist_to_road(c.x, c.y) < 17.0f) continue;
        bool crowded = false;
        for (const glm::vec2& k : keep_out)
            if (glm::length(k - c) < 30.0f) {
                crowded = true;
                break;
            }
        for (const glm::vec2& k : keep_clear)
            if (!crowded && glm::length(k - c) < 26.0f) crowded = true;
        if (crowded) continue;
        // Only models that loaded take turns, so a missing one costs no tries.
        const auto& m = models[static_cast<size_t>(placed) % models.size()];
        const float yaw = static_cast<float>(rng.randf_range(0.0, TAU));
        const glm::vec3 pos(c.x, h - 0.35f, c.y);
        if (m.second) _batch_for(m.first, *m.second, glm::vec2(pos.x, pos.z))->add(placed_xf(pos, yaw));
        houses.push_back({pos, yaw, m.first});
        keep_out.push_back(c);
        circles.push_back({c.x, c.y, HOUSE_R});
        ++placed;
    }
}

void Houses::build_shops(const TerrainData& terrain, const std::vector<glm::vec3>& road) {
    if (road.size() < 16) return;
    // The three stand within a few hundred metres of each other: one node at the
    // middle one holds them all, so they cost a handful of draws together.
    auto* root = add<Node3D>("RoadsideShops");
    root->set_position(road[static_cast<size_t>(shops_table()[1].road_point)]);
    Stonework sw;
    auto boards = std::make_shared<Mesh>();
    boards->name = "ShopBoards";
    for (const Shop& s : shops_table()) {
        const size_t i = static_cast<size_t>(s.road_point);
        glm::vec3 dir = road[i + 3] - road[i];
        dir.y = 0.0f;
        if (glm::length(dir) < 1e-4f) continue;
        dir = glm::normalize(dir);
        const glm::vec3 side = glm::vec3(-dir.z, 0.0f, dir.x) * s.side;
        const glm::vec3 at = road[i] + side * 16.0f;
        // The front (+z of the shop) faces the road.
        const float yaw = std::atan2(-side.x, -side.z);
        _make_shop(sw, *boards, root->position(), s, {at.x, terrain.height_at(at.x, at.z) - 0.1f, at.z}, yaw);
    }
    sw.commit(root, 1500.0f);
    boards->material = NameBoard::material();
    if (boards->finalize()) {
        auto* mi = static_cast<MeshInstance*>(root->add_child(std::make_unique<MeshInstance>("ShopBoards", boards)));
        // The names are read up close; from farther off the shops alone show.
        mi->set_visibility_range(0.0f, 160.0f);
    }
}

void Houses::_make_shop(Stonework& sw, Mesh& boards, const glm::vec3& origin, const Shop& s, const glm::vec3& pos,
                        float yaw) {
    // Boxes in the shared node's frame (its origin, no turn).
    const glm::mat4 xf = placed_xf(pos - origin, yaw);
    auto at = [&](float x, float y, float z) { return glm::vec3(xf * glm::vec4(x, y, z, 1.0f)); };
    // One painted batch for every shop: walls, roof, awning, door and windows.
    const glm::vec4 wall(0.92f, 0.88f, 0.8f, 1.0f), dark(0.16f, 0.15f, 0.16f, 1.0f), accent(s.accent, 1.0f);
    sw.use("shop", Stonework::paint_mat("shop_paint", 0.9f));
    sw.set_tint(wall);
    sw.box("shop", {8.0f, 3.1f, 5.0f}, at(0, 1.55f, 0), yaw);
    // A plinth so the body never floats where the ground falls away.
    sw.box("shop", {8.2f, 1.2f, 5.2f}, at(0, -0.5f, 0), yaw);
    sw.set_tint(accent);
    sw.box("shop", {8.6f, 0.25f, 5.6f}, at(0, 3.25f, 0), yaw);
    // The awning, its outer edge hanging lower, as two overlapping steps.
    sw.box("shop", {7.6f, 0.08f, 0.85f}, at(0, 2.4f, 2.9f), yaw);
    sw.box("shop", {7.6f, 0.08f, 0.85f}, at(0, 2.18f, 3.6f), yaw);
    sw.set_tint(dark);
    sw.box("shop", {1.1f, 2.1f, 0.06f}, at(-2.2f, 1.05f, 2.53f), yaw);
    for (float x : {0.6f, 2.6f})
        sw.box("shop", {1.5f, 1.1f, 0.06f}, at(x, 1.7f, 2.53f), yaw);
    sw.clear_tint();
    // The name over the awning, as written in every language.
    NameBoard::add_to(boards, s.name, xf * glm::translate(glm::mat4(1.0f), {0.0f, 2.8f, 2.86f}), 3.6f, 0.75f);
    shops.push_back({pos, yaw, -1});
    circles.push_back({pos.x, pos.z, SHOP_R});
    keep_out.push_back({pos.x, pos.z});
}

} // namespace hv
