#pragma once
// The plant cover read from data/forest.json and data/forest.bin: one instanced
// batch per group and drawable part, each shown inside its distance band; far
// trees are crossed impostor cards. Also the trunk grid the vehicles push out
// of, and the rock circles the world joins to its obstacles.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/nature/ForestBatch.h"
#include "game/terrain/TrunkGrid.h"
#include "game/terrain/ViewSolids.h"

namespace hv {

class InstancedBatch;
class Material;
class Mesh;
class Texture;

class Forest : public Node3D {
public:
    static constexpr float GRID_CELL = 20.0f;
    static_assert(GRID_CELL == TRUNK_CELL, "the forest files its trunks in the trunk grid's cells");
    static constexpr const char* JSON_PATH = "data/forest.json";
    static constexpr const char* BIN_PATH = "data/forest.bin";
    static constexpr const char* CARD_SHADER = "assets/nature/tree_card.frag.glsl";
    static constexpr const char* CARD_VERTEX = "assets/nature/tree_card.vert.glsl";
    static constexpr const char* WIND_SHADER = "assets/nature/foliage.frag.glsl";
    static constexpr const char* WIND_VERTEX = "assets/nature/foliage.vert.glsl";
    static constexpr float KEEP_OUT = 13.0f, KEEP_NEAR = 170.0f;
    static constexpr const char* STAND_IN = "/stand_in";
    static constexpr float CAP_U = 2.0f; // caps' texture coordinates start here

    struct Card {
        std::string image;
        float w = 0, h = 0;
        std::vector<float> caps;
    };
    struct KindInfo {
        std::string name;
        bool is_card = false;
        Card card;
        std::string model;
        std::vector<std::string> wind_keys;
        float wind_h = 1.0f;
        float far = 0;
        float trunk_r = 0;
        bool has_stand_in = false;
        Card stand_in;
        float stand_in_far = 0;
    };
    static const std::vector<KindInfo>& kind_info();
    static const KindInfo* kind(const std::string& name);
    // Trunk radius of a plant of this kind and scale; 0 for none.
    static float trunk_radius(const KindInfo& k, float scale);

    explicit Forest(std::string name = "Forest") : Node3D(std::move(name)) {}

    void build(const std::vector<glm::vec2>& house_positions);
    // Takes out every plant standing within one of the circles (x, z, r), a tree
    // as soon as its trunk's edge reaches in, and its trunk from the grid; gives
    // the trunks taken out (x, z, r) so a copy of the grid can drop them too.
    // For places whose ground is only known once they are built.
    std::vector<glm::vec3> clear_round(const std::vector<glm::vec3>& circles);
    static void drop_trunks(TrunkGrid& grid, const std::vector<glm::vec3>& trunks);

    // The far cards thinned from `from` metres on (0: every plant drawn), and
    // each card lighter or as it is.
    void set_card_thinning(float from, bool light_cards);

    // The trunks a car hits, by cell. A world takes the grid over (`hand_grid_to`)
    // and adds its own solids, so the running game keeps a single copy; the
    // forest thins whichever grid holds its trunks (`trunk_grid`).
    TrunkGrid tree_grid;
    TrunkGrid& trunk_grid() { return _grid_holder ? *_grid_holder : tree_grid; }
    const TrunkGrid& trunk_grid() const { return _grid_holder ? *_grid_holder : tree_grid; }
    void hand_grid_to(TrunkGrid& holder);
    // When set before `build`, every tree with a trunk also leaves its crown
    // here, sized from its model, for the camera to keep out of.
    ViewSolids* view_solids = nullptr;
    size_t tree_count = 0;
    std::vector<glm::vec3> collide_rocks, collide_trees;
    std::vector<std::shared_ptr<Material>> wind_mats;
    glm::vec3 showcase_tree{0.0f};
    float showcase_tree_h = 9.0f;
    size_t instance_count = 0;
    size_t group_count = 0;
    size_t groups_skipped = 0;
    size_t batch_count = 0;

private:
    TrunkGrid* _grid_holder = nullptr;
    // One group's batches and where each of its plants stands (x, z, trunk
    // radius; 0 for no trunk, below 0 once taken out).
    struct Stand {
        glm::vec2 c{0.0f};
        float reach = 0.0f;
        std::vector<ForestBatch*> batches;
        std::vector<glm::vec3> plants;
        // The group's plants as its batches draw them, shared by every part.
        std::shared_ptr<ForestBatch::Plants> packed;
    };
    std::vector<Stand> _stands;
    // The card batches, each with its full card and the lighter one it wears at Low.
    struct CardBatch {
        ForestBatch* batch = nullptr;
        std::shared_ptr<Mesh> full, light;
    };
    std::vector<CardBatch> _card_batches;
    std::map<const Mesh*, std::shared_ptr<Mesh>> _light_cards;
    struct Part {
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> material;
        glm::mat4 place{1.0f};
        bool identity = true;
    };
    const std::vector<Part>& _parts(const KindInfo& k, bool stand_in);
    std::vector<Part> _card_parts(const Card& c, float shape);
    std::shared_ptr<Mesh> _card_mesh(const Card& c, int sides, size_t caps);
    std::shared_ptr<Material> _card_material(const Card& c, float shape);
    std::shared_ptr<Material> _wind_material(const std::shared_ptr<Material>& src, float wind_h);
    std::shared_ptr<Texture> _flat_normal();
    std::shared_ptr<Texture> _card_texture(const std::string& image);
    std::map<std::string, std::vector<Part>> _made;
    // Each card picture decoded once, however many kinds wear it (the island
    // tree's far card is the broadleaf's).
    std::map<std::string, std::shared_ptr<Texture>> _card_tex;
    std::map<std::string, std::shared_ptr<Material>> _wind_by_name;
    std::shared_ptr<Texture> _flat;
    std::string _card_code, _card_vertex, _wind_code, _wind_vertex;
    bool _shaders_read = false;
};

} // namespace hv
