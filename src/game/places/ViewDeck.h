#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class TerrainData;
class TerrainView;
class WalkSpace;
class PropBatch;

// A stone viewing platform at the road's edge beside a viewpoint: a paved deck
// level with the road, walled down to the ground on its three outer sides, a
// green iron railing, two benches facing the view and a telescope. Its frame:
// origin at the middle of the floor, x along the road, +z away from the road
// toward the view; the road side (z = -D/2) is open.
class ViewDeck : public Node3D {
public:
    static constexpr float W = 12.0f;
    static constexpr float D = 5.6f;
    static constexpr float RAIL_H = 1.05f;
    static constexpr float SEAT_H = 0.475f;
    static constexpr float VISIBLE_TO = 900.0f;

    struct Site {
        glm::vec3 pos{0.0f}; // middle of the floor, at the floor's height
        float yaw = 0.0f;    // +z of the deck points away from the road
        float drop = 0.0f;   // floor above the lowest ground under it
        float rise = 0.0f;   // highest ground under it above the floor
    };
    // Where the deck's sightseers stand or sit, in the deck's own frame.
    struct Visitor {
        const char* kind;
        glm::vec2 at;
        float yaw;
    };
    // The people on a deck: kind, world position, world yaw, seat height. The
    // world hands them to the visitors' registry.
    using AddVisitor = std::function<void(const std::string&, const glm::vec3&, float, float)>;

    explicit ViewDeck(std::string name = "ViewDeck") : Node3D(std::move(name)) {}

    // A site beside the viewpoint at `pos` looking at `look`, trying the view's side
    // of the road first; none when no side fits.
    static std::optional<Site> site(const TerrainData& terrain, const glm::vec3& pos, const glm::vec3& look,
                                    const std::vector<glm::vec3>& road_points,
                                    const std::vector<glm::vec3>& mall_points);
    static const std::vector<Visitor>& layout(int index);

    // Builds the deck where it stands now: stone under this node, the benches and
    // telescope into batches in the deck's own frame (either may be null), the walk space, the
    // hole in the drawn ground (when a terrain view is given) and the sightseers of
    // layout seed mod 3 (when add_visitor is set).
    void build(const TerrainData& terrain, TerrainView* terrain_view, WalkSpace* walk, PropBatch* benches,
               PropBatch* scopes, int seed, const AddVisitor& add_visitor = nullptr);

    std::vector<glm::vec3> benches; // bench points in the deck's frame
    bool hole_cut = false;
    int layout_index = 0;
};

} // namespace hv
