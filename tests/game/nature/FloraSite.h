#pragma once
// Places on the baked world for the flower and palm checks: open ground away
// from roads and water, and a stand-in for the lakefront terrace's site on a
// stretch of Mall Road with room between the road and the water.
#include <cmath>
#include <optional>

#include <glm/glm.hpp>

#include "game/world/World.h"

namespace hvtest {

inline bool clear_of_roads_and_lake(const hv::World& w, const glm::vec3& p, float r) {
    for (float a = 0.0f; a < 6.283f; a += 0.3f)
        for (float d = 0.0f; d <= r; d += 2.0f) {
            const float x = p.x + std::cos(a) * d, z = p.z + std::sin(a) * d;
            if (w.terrain.on_road(x, z) || w.water_depth_at(x, z) > 0.0f) return false;
        }
    return true;
}

// A spot 60 m off the main road a third of the way up, with 30 m clear round it.
inline glm::vec3 open_ground(const hv::World& w) {
    for (size_t i = w.road_points.size() / 3; i < w.road_points.size(); i += 7) {
        const glm::vec3 a = w.road_points[i], b = w.road_points[std::min(i + 1, w.road_points.size() - 1)];
        glm::vec3 d = b - a;
        d.y = 0.0f;
        if (glm::length(d) < 1e-3f) continue;
        d = glm::normalize(d);
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 p = a + glm::vec3(-d.z, 0.0f, d.x) * side * 60.0f;
            p.y = w.terrain.height_at(p.x, p.z);
            if (clear_of_roads_and_lake(w, p, 30.0f)) return p;
        }
    }
    return w.road_points[w.road_points.size() / 3] + glm::vec3(60.0f, 0.0f, 0.0f);
}

// A terrace site on the shore: of the Mall Road points whose ground runs 22 to
// 45 m down to the water, the one whose twelve palm spots along the terrace
// (13.5 to 51 m either side, 3 m back towards the road) most often fall on dry
// ground off the road; the terrace 5 m short of the water, facing the lake.
inline std::optional<hv::World::Site> lakefront_stand_in(const hv::World& w) {
    std::optional<hv::World::Site> best;
    int best_score = -1;
    for (size_t i = 2; i + 2 < w.mall_points.size(); ++i) {
        const glm::vec3 p = w.mall_points[i];
        glm::vec2 out = w.lake_center - glm::vec2(p.x, p.z);
        if (glm::length(out) < 1.0f) continue;
        out = glm::normalize(out);
        float gap = -1.0f;
        for (float s = 0.0f; s < 60.0f; s += 0.5f)
            if (w.water_depth_at(p.x + out.x * s, p.z + out.y * s) > 0.02f) {
                gap = s;
                break;
            }
        if (gap < 22.0f || gap > 45.0f) continue;
        hv::World::Site site;
        const float at = gap - 5.0f;
        site.pos = glm::vec3(p.x + out.x * at, 0.0f, p.z + out.y * at);
        site.pos.y = w.terrain.height_at(site.pos.x, site.pos.z);
        site.yaw = std::atan2(out.x, out.y);
        const glm::vec2 a(std::cos(site.yaw), -std::sin(site.yaw)), b(-std::sin(site.yaw), -std::cos(site.yaw));
        int score = 0;
        for (int k = 0; k < 12; ++k) {
            const float x = (13.5f + 7.5f * float(k / 2)) * (k % 2 == 0 ? 1.0f : -1.0f);
            const glm::vec2 q = glm::vec2(site.pos.x, site.pos.z) + a * x + b * 3.0f;
            if (w.water_depth_at(q.x, q.y) <= 0.0f && !w.terrain.on_road(q.x, q.y)) ++score;
        }
        if (score > best_score) {
            best_score = score;
            best = site;
        }
    }
    return best;
}

} // namespace hvtest
