/*
 * Keeps four groups of riders moving back and forth along the road. A group is one distance along
 * the road plus a direction, and its riders trail that point by their own gaps. Each update slows
 * the group for what is ahead, moves it, then derives the riders' positions, but only near the
 * camera. A knock just sets timers and roll targets, which later updates play out. Both knock and
 * as_movers read the positions the last update left, so they follow it.
 */
#include "game/places/RiderGroups.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Rng.h"

namespace hv {

namespace {

// Picked modulo 8 in make, so the length and that modulus change together; the same goes for
// JACKETS and its 7.
const glm::vec3 PAINTS[8] = {{0.55f, 0.05f, 0.04f}, {0.03f, 0.12f, 0.32f}, {0.02f, 0.02f, 0.025f},
                             {0.7f, 0.42f, 0.03f},  {0.05f, 0.25f, 0.12f}, {0.55f, 0.55f, 0.58f},
                             {0.35f, 0.03f, 0.22f}, {0.75f, 0.74f, 0.7f}};
const glm::vec3 JACKETS[7] = {{0.08f, 0.06f, 0.05f}, {0.3f, 0.17f, 0.08f}, {0.2f, 0.26f, 0.14f}, {0.12f, 0.2f, 0.38f},
                              {0.6f, 0.08f, 0.06f},  {0.05f, 0.4f, 0.42f}, {0.75f, 0.62f, 0.08f}};

// How fast `want` is cut for something ahead: close to 9 m behind it, then ride at its speed.
float follow(float want, float ahead, float its_speed) {
    // Closer than that it drops back.
    return std::min(want, std::max(std::max(its_speed, 0.0f) + (ahead - 9.0f) * 0.75f, 0.0f));
}

} // namespace

// Order matters: make gives kind 1 to model 2 and kind 0 to the others.
const char* const RiderGroups::BIKES[3] = {"roadster", "cruiser", "scooty"};
const char* const RiderGroups::GLOWS[6] = {"", "glow_blue", "", "glow_green", "glow_pink", ""};

// Starts afresh from fixed fractions of the road length. Random draws run rider by rider, then
// once for the group's speed, so reordering them changes what a given seed produces.
void RiderGroups::make(float total, Rng& rng) {
    groups.clear();
    struct Start {
        float at;
        int dir;
        int count;
    } const starts[4] = {{0.1f, 1, 3}, {0.52f, 1, 4}, {0.78f, -1, 2}, {0.36f, -1, 3}};
    for (const Start& s : starts) {
        Group g;
        g.dist = s.at * total;
        g.dir = s.dir;
        const int G = static_cast<int>(groups.size());
        for (int k = 0; k < s.count; ++k) {
            // Looks follow from this number alone. The first rider of the second group has G = 1
            // and n = 4: model 5 % 3 = 2, paint 22 % 8 = 6, jacket 9 % 7 = 2, no rack.
            const int n = 4 * G + k;
            Rider r;
            r.model = (n + G) % 3;
            r.kind = r.model == 2 ? 1 : 0;
            // Dressed as the parked bike one number on: every other one carries a rack.
            r.rack = (n + 1) % 2 == 0;
            r.flag = FLAG_OF[(n + 1) % 4];
            r.glow = (n + 1) % 6;
            r.paint = PAINTS[(5 * n + 2) % 8];
            r.jacket = JACKETS[(2 * n + 1) % 7];
            // With 0.8 m of play each way, neighbours are still spaced at least 5.9 m apart.
            r.gap = 7.5f * k + static_cast<float>(rng.randf_range(-0.8, 0.8));
            r.side = static_cast<float>(s.dir);
            g.riders.push_back(r);
        }
        g.want = static_cast<float>(rng.randf_range(10.5, 13.5));
        groups.push_back(g);
    }
}

// Does nothing without a road. Groups out of sight still travel; only the placing of their riders
// is skipped.
void RiderGroups::update(float dt, const RoadAt& road_at, float total, const std::optional<Mover>& player,
                         const std::vector<Mover>& traffic, const glm::vec3& cam) {
    if (!road_at || total <= 0.0f) return;
    for (Group& g : groups) {
        const int dir = g.dir;
        float want = g.want;
        const auto lead = road_at(g.dist, &g.track);
        if (lead) {
            const glm::vec3 f = lead->dir * static_cast<float>(dir);
            auto slow_for = [&](const Mover& m, float reach_side) {
                glm::vec3 rel = m.pos - lead->pos;
                rel.y = 0.0f;
                const float centre = glm::dot(rel, f);
                const float beside = glm::length(rel - f * centre);
                const float ahead = centre - m.len * 0.5f;
                // A cone rather than a strip: on a bend what is ahead lies off to the side.
                if (centre > 0.5f && ahead < 34.0f && beside < reach_side + 0.25f * centre) {
                    // Something facing the group counts as standing still, so the group brakes for
                    // it fully.
                    const float mine = glm::dot(m.fwd, f) > 0.0f ? m.speed : 0.0f;
                    // Each mover can only lower the speed, so the most restrictive one wins. At 13
                    // m behind something doing 5 m/s the limit is 5 + 4 * 0.75 = 8; at 5 m it is
                    // 2.
                    want = follow(want, ahead, mine);
                }
            };
            if (player) slow_for(*player, 4.5f);
            // Traffic going the group's way in its lane.
            for (const Mover& m : traffic)
                if (glm::dot(m.fwd, f) > 0.3f) slow_for(m, 3.0f);
        }
        // A group that is down stands still until the timer runs out; its riders start to rise in
        // the last second.
        if (g.down > 0.0f) {
            g.down -= dt;
            want = 0.0f;
            g.speed = 0.0f;
            if (g.down <= 1.0f)
                for (Rider& r : g.riders)
                    r.fall_to = 0.0f;
        }
        const float dv = want - g.speed;
        g.speed += dv > 0.0f ? std::min(dv, ACCEL * dt) : std::max(dv, -BRAKE * dt);
        g.dist += g.speed * static_cast<float>(dir) * dt;
        if (g.dir > 0 && g.dist > total - TURN_M) g.dir = -1;
        if (g.dir < 0 && g.dist < TURN_M) g.dir = 1;

        // Asked again because the group has moved since the first lookup.
        const auto now = road_at(g.dist, &g.track);
        if (!now) continue;
        const glm::vec3 d = now->pos - cam;
        const bool near = place_all || glm::length(glm::vec2(d.x, d.z)) < SEE_M;
        g.shown = near;
        if (!near) {
            for (Rider& r : g.riders)
                r.placed = false;
            continue;
        }
        const float fdir = static_cast<float>(g.dir);
        for (size_t k = 0; k < g.riders.size(); ++k) {
            Rider& r = g.riders[k];
            // Subtracting the gap along the travel direction keeps riders behind the lead point
            // whichever way the group goes.
            const float target = std::clamp(g.dist - r.gap * fdir, 5.0f, total - 5.0f);
            // After a turn the riders take their new places without a jump.
            const float step = (g.speed + 6.0f) * dt;
            // A negative distance means not yet on the road, so the rider goes straight to its
            // target.
            r.at = r.at < 0.0f ? target : r.at + std::clamp(target - r.at, -step, step);
            const auto rp = road_at(r.at, &r.track);
            if (!rp) continue;
            // Across the road in about two seconds after a turn.
            const float ds = fdir - r.side;
            r.side += std::clamp(ds, -dt, dt);
            // Side runs from 1 to -1, so the rider swings round to face the other way as it
            // crosses the middle.
            const glm::vec3 fwd = rp->dir * (r.side >= 0.0f ? 1.0f : -1.0f);
            r.pos = rp->pos + left_of(rp->dir) * (lane_of(k) * r.side);
            r.yaw = std::atan2(-fwd.x, -fwd.z);
            r.placed = true;
            // Eases towards the target; the cap at 1 stops a long frame from overshooting.
            r.roll += (r.fall_to - r.roll) * std::min(1.0f, 4.0f * dt);
            r.spin += g.speed * dt / 0.3f;
        }
    }
}

// Returns true if anyone was hit. A rider must be placed, within reach on the flat and on the side
// the vehicle is moving towards.
bool RiderGroups::knock(const glm::vec3& p, const glm::vec3& f, float speed, float reach) {
    // The vehicle's speed is signed: backing up, it moves the way it faces away from.
    if (std::fabs(speed) <= 4.5f) return false;
    const glm::vec3 motion = speed < 0.0f ? -f : f;
    bool hit = false;
    // Every group in its way goes over, and every rider of it in reach.
    for (Group& g : groups) {
        // A group already down is passed over, so repeated contact does not restart its timer.
        if (!g.shown || g.down > 0.0f) continue;
        bool here = false;
        for (Rider& r : g.riders) {
            if (!r.placed) continue;
            glm::vec3 rel = r.pos - p;
            rel.y = 0.0f;
            if (glm::length(rel) > reach || glm::dot(rel, motion) <= 0.0f) continue;
            r.fall_to = FALL_ROLL;
            here = true;
        }
        // One fallen rider halts the whole group, though those out of reach stay upright.
        if (here) g.down = DOWN_S;
        hit = hit || here;
    }
    return hit;
}

// Lists placed riders only, each with its group's speed and the default length.
std::vector<RiderGroups::Mover> RiderGroups::as_movers() const {
    std::vector<Mover> out;
    for (const Group& g : groups)
        for (const Rider& r : g.riders) {
            if (!r.placed) continue;
            // Undoes the yaw formula in update: yaw 0 faces -z. The result is flat and of unit
            // length.
            const glm::vec3 fwd(-std::sin(r.yaw), 0.0f, -std::cos(r.yaw));
            out.push_back({r.pos, fwd, g.speed});
        }
    return out;
}

int RiderGroups::rider_count() const {
    int n = 0;
    for (const Group& g : groups)
        n += static_cast<int>(g.riders.size());
    return n;
}

// Counts groups, not riders.
int RiderGroups::shown_count() const {
    int n = 0;
    for (const Group& g : groups)
        n += g.shown ? 1 : 0;
    return n;
}

} // namespace hv
