#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/places/PlacedPerson.h"

namespace hv {

class MeshInstance;
class TerrainData;
class TerrainView;
class WalkSpace;

// The Kathgodam Yatri Shed: a paved platform beside the road a short way up from
// the start, with a sloping tin roof on posts, low walls, three benches, a fare
// board, a taxi sign, a clock, a water pot, a dust bin, luggage and people
// waiting. It is the taxi's first stand (its kerb point). Its frame: origin at
// the middle of the floor, x along the road, +z away from the road (the back).
class PassengerShed : public Node3D {
public:
    static constexpr float W = 10.4f;
    static constexpr float D = 4.6f;
    static constexpr float START_M = 78.0f;
    static constexpr float VISIBLE_TO = 700.0f;
    static constexpr float POT_VISIBLE_TO = 300.0f;
    static constexpr float TEXT_VISIBLE_TO = 160.0f;
    static constexpr const char* NAME = "Kathgodam Yatri Shed";

    struct Site {
        glm::vec3 pos{0.0f}; // floor centre, at the floor's height
        float yaw = 0.0f;    // atan2(out.x, out.z): the front faces the road
        float dist = 0.0f;   // road distance of the road point it stands at
        glm::vec3 out{0.0f, 0.0f, 1.0f};
        glm::vec3 dir{0.0f, 0.0f, -1.0f};
        glm::vec3 kerb{0.0f}; // pick-up point 5.4 m out from the road centre, at road height
        float drop = 0.0f;
        float rise = 0.0f;
    };
    // A stop for the fare board: name and road distance.
    struct Stop {
        std::string name;
        float dist = 0.0f;
    };
    // What the site search reads of the world.
    struct Roads {
        const TerrainData* terrain = nullptr;
        std::vector<glm::vec3> points;
        std::function<float(const glm::vec3&)> dist_of;
        // Road point and its direction at a distance; false where there is none.
        std::function<bool(float, glm::vec3&, glm::vec3&)> point_at;
    };

    explicit PassengerShed(std::string name = "YatriShed") : Node3D(std::move(name)) {}

    static std::optional<Site> site(const Roads& roads);
    // The fare board's rows for the stops in road order, seen from the shed at `from`.
    static std::vector<std::string> fare_rows(const std::vector<Stop>& stops, float from);

    // Builds the shed where this node stands (placed at the site, turned to its
    // yaw). Any of the views and the walk space may be null, and the people
    // waiting go to `add_person` (none when it is empty).
    void build(const TerrainData& terrain, TerrainView* terrain_view, WalkSpace* walk, const AddPerson& add_person,
               const std::vector<Stop>& stops, float own_dist);

    // The platform's floor in the walk space, for a shed that stands at `pos`
    // turned to `yaw`; the world lays it when the site is found, so the flowers
    // and grass planted before the shed is built keep off it.
    static void lay_floor(WalkSpace& walk, const glm::vec3& pos, float yaw);
    bool floor_laid = false;

    int waiting = 0;
    bool hole_cut = false;
    std::vector<std::string> rows; // the fare board's rows as shown
    std::vector<MeshInstance*> labels;
    float own_dist = 0.0f;

private:
    MeshInstance* _label(const std::string& text, const glm::vec3& at, float pixel, const glm::vec3& col, int size,
                         bool facing_road = true, float visible_to = TEXT_VISIBLE_TO);
};

} // namespace hv
