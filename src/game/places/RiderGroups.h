#pragma once
#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "game/terrain/RoadTracker.h"

namespace hv {

class Rng;

// Groups of motorcyclists riding up and down the main road in two lines on the
// left, each at its own cruising speed: they slow behind the player and behind
// traffic going their way, stop short of a player stopped on the road, turn back
// 320 m before either end and stand still a while after one of them is knocked
// over. They block nothing; only the knock-down test touches them. This class
// moves them; the world draws them.
class RiderGroups {
public:
    static constexpr float SEE_M = 650.0f;
    static constexpr float TURN_M = 320.0f;
    static constexpr float ACCEL = 2.2f;
    static constexpr float BRAKE = 9.0f;
    static constexpr float DOWN_S = 6.0f;
    static constexpr float FALL_ROLL = 1.3f;
    // The garage's three motorbikes, which the roadside's riders and parked
    // bikes are drawn as; the third is the scooter.
    static const char* const BIKES[3];
    // The flag a bike of each number (mod 4) flies: 0 none, 1 a pennant, 2 prayer flags.
    static constexpr int FLAG_OF[4] = {1, 2, 0, 2};
    // The underglow a bike of each number (mod 6) is fitted with, a shop item ("": none).
    static const char* const GLOWS[6];

    struct RoadPoint {
        glm::vec3 pos{0.0f};
        glm::vec3 dir{0.0f, 0.0f, -1.0f}; // horizontal unit, towards increasing distance
    };
    // The road's point at a distance along it. `track`, when given, is the
    // asking group's or rider's own memory of its nearest road section, so a
    // frame's look-up walks a step or two along the road instead of searching
    // all of it; without one (planning, once) the whole road is searched.
    using RoadAt = std::function<std::optional<RoadPoint>(float, RoadTracker*)>;

    struct Rider {
        int kind = 0;      // 0 motorbike, 1 scooter
        int model = 0;     // its model, in BIKES
        bool rack = false; // carries the carrier rack
        int flag = 0;      // 0 none, 1 a pennant, 2 a string of prayer flags
        int glow = 0;      // its underglow, in GLOWS
        glm::vec3 paint{1.0f};
        glm::vec3 jacket{1.0f};
        glm::vec3 helmet{0.1f};
        float gap = 0.0f;  // metres behind the lead point
        float side = 1.0f; // eases from +1 to -1 at a turn, so the rider crosses smoothly
        float roll = 0.0f; // lean onto its side when knocked over
        float fall_to = 0.0f;
        float spin = 0.0f;
        float at = -1.0f;  // its own distance along the road, easing to its place
        RoadTracker track; // its nearest road section, from frame to frame
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        bool placed = false;
    };
    struct Group {
        std::vector<Rider> riders;
        float dist = 0.0f;
        int dir = 1;
        float speed = 0.0f;
        float want = 12.0f;
        RoadTracker track; // the lead point's nearest road section
        bool shown = false;
        float down = 0.0f;
    };
    // Something on the road the groups slow for: a point, its heading and speed.
    struct Mover {
        glm::vec3 pos{0.0f};
        glm::vec3 fwd{0.0f, 0.0f, -1.0f};
        float speed = 0.0f;
        float len = 0.0f; // its length: the group keeps its gap to the tail
    };

    std::vector<Group> groups;
    // Every group placed whatever the camera (the bench and the long headless runs).
    bool place_all = false;

    // The four groups spread along a road of length `total`; gaps and speeds drawn from rng.
    void make(float total, Rng& rng);
    // One frame: `player` is followed when set (in game); `traffic` are the
    // vehicles the groups do not ride into; cam decides who is shown.
    void update(float dt, const RoadAt& road_at, float total, const std::optional<Mover>& player,
                const std::vector<Mover>& traffic, const glm::vec3& cam);
    // The knock-down test: a vehicle at p heading f at `speed`, reaching `reach`
    // metres. Knocks over the nearest rider ahead of it and stops its group; true when it did.
    bool knock(const glm::vec3& p, const glm::vec3& f, float speed, float reach);
    // Every rider's point as movers for the traffic to keep behind.
    std::vector<Mover> as_movers() const;
    int rider_count() const;
    int shown_count() const;

    // How far left of the centre line the k-th rider of a group rides.
    static float lane_of(size_t k) { return k % 2 == 0 ? 2.3f : 1.3f; }
    // The left of a heading (the road keeps left).
    static glm::vec3 left_of(const glm::vec3& f) { return {f.z, 0.0f, -f.x}; }
};

} // namespace hv
