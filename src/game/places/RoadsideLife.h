#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"
#include "game/places/RiderGroups.h"

namespace hv {

class TerrainData;
class SignText;
struct RoadsideBatch;

// The life of the main road's verges: twelve food stalls (tea and noodle
// shacks, fruit, roasted-corn and momo carts) with their keepers and customers,
// two roadside bike repairs, two riders dancing for a phone on a tripod, the
// bikes parked at the biker camps, and the groups of riders on the road. Built
// once in world space (the node sits at the origin, unturned); the same road
// and terrain give the same roadside every run.
class RoadsideLife : public Node3D {
public:
    static constexpr float SEE_M = 520.0f;
    static constexpr uint64_t SEED = 20261128;
    static constexpr float PATCH_R = 4.6f;
    // How far a camp's parked bike keeps from a tent's middle (the tent's
    // half-diagonal and the bike's half-length, with room to walk between).
    static constexpr float CAMP_TENT_CLEAR = 2.7f;
    static const char* const STALLS[12];

    struct Stall {
        std::string kind;
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        float dist = 0.0f;
        int side = 1;
    };
    struct Scene {
        std::string kind; // "repair" or "dance"
        glm::vec3 pos{0.0f};
        float dist = 0.0f;
    };
    struct Camp {
        glm::vec3 centre{0.0f};
        std::vector<glm::vec3> track; // verge edge, midpoint, centre
        float head = 0.0f;            // (sin head, 0, cos head) points from the road to the camp
        float dist = 0.0f;
        int side = 1;
        glm::vec3 along{0.0f, 0.0f, -1.0f};
        bool bikers = true;
        // Where the villages put up the camp's tents (known once they are built):
        // the bikes park clear of them.
        std::vector<glm::vec3> tents;
    };
    struct Spot {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f; // facing away from the road
        float dist = 0.0f;
        int side = 1;
        glm::vec3 along{0.0f, 0.0f, -1.0f};
    };
    struct Bike {
        int kind = 0;  // 0 motorbike, 1 scooter
        int model = 0; // its model, in RiderGroups::BIKES
        bool rack = false;
        int flag = 0; // as RiderGroups::Rider::flag
        int glow = 0; // its underglow, in RiderGroups::GLOWS
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        float lean = 0.15f;
        glm::vec3 paint{1.0f};
    };
    // A person for the visitors' registry: kind, or a clip when clip is set.
    struct Person {
        std::string kind;
        std::string clip;
        glm::vec3 at{0.0f};
        float yaw = 0.0f;
    };
    // What the roadside reads of the world.
    struct World {
        const TerrainData* terrain = nullptr;
        RiderGroups::RoadAt road_at;
        float total = 0.0f;
        float water_y = 0.0f;
        std::function<float(float, float)> water_depth;
        // True when an obstacle or a tree stands within r of the point.
        std::function<bool(glm::vec2, float)> blocked;
        std::vector<float> taken; // road distances already used
        // The villages: whether there are any, their village and camp centres,
        // and their ground tests (relief within r of a point; wet below a level).
        bool has_villages = false;
        std::vector<glm::vec3> settlements;
        std::function<float(const glm::vec3&, float)> relief_at;
        std::function<bool(const glm::vec3&, float)> wet;
        // The translation of an English sign text in the language shown.
        std::function<std::string(const std::string&)> translate;
        std::function<bool(const std::string&)> has_clip;
        std::function<bool(const Person&)> add_person; // true when the person was placed
    };

    explicit RoadsideLife(std::string name = "RoadsideLife") : Node3D(std::move(name)) {}

    // Finds the two biker camps, after the villages' plan and before their build,
    // which puts up the camps' tents and fire.
    void plan(const World& w);
    // The stalls, scenes, parked bikes and rider groups.
    void build(const World& w);
    // Gives every sign the text of the language now shown.
    void retext(const std::function<std::string(const std::string&)>& translate);

    // Bare patches near the camera (x, z, radius), at most eight, nearest first in the order built.
    std::vector<glm::vec3> patches_near(const glm::vec3& cam, float reach = 160.0f) const;

    std::vector<Stall> stalls;
    std::vector<Scene> scenes;
    std::vector<Camp> camps;
    std::vector<Bike> parked;
    std::vector<glm::vec3> dancers;
    std::vector<glm::vec3> spots;   // (x, z, radius)
    std::vector<glm::vec3> circles; // obstacle circles for the world (x, z, radius)
    std::vector<SignText*> signs;
    RiderGroups riders;
    int people = 0;

    // The verge search for a target distance (exposed for tests).
    std::optional<Spot> verge(const World& w, float target, float beyond);
    float relief(const World& w, glm::vec3 c, float r) const;
    std::vector<float> taken;

private:
    void _shack(const World& w, const Spot& s, const std::string& kind, struct RoadsideBatch& sw);
    void _cart(const World& w, const Spot& s, const std::string& kind, struct RoadsideBatch& sw);
    void _repair(const World& w, const Spot& s, int n, struct RoadsideBatch& sw);
    void _dance(const World& w, const Spot& s, int n, struct RoadsideBatch& sw);
    void _bike(int n, const glm::vec3& at, float yaw);
    void _camp_bikes(const World& w, const Camp& c, int n);
    void _sign(const World& w, const std::string& en, const Spot& s, glm::vec3 local, float width);
    void _person(const World& w, const std::string& kind, const std::string& clip, const Spot& s, glm::vec2 local,
                 float turn);
    Rng _rng{SEED};
};

} // namespace hv
