// The visitors' registry and the first people in it: a few travellers at the
// start in Kathgodam and a stroll along Mall Road by the lake. The places that
// fill themselves with people (decks, the shed, villages, the temple, stalls,
// the taxi) add theirs through the same registry when they are built.
#include <cmath>

#include "engine/core/Log.h"
#include "game/economy/ShopCatalog.h"
#include "game/people/Tourists.h"
#include "game/people/Wear.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"

namespace hv {

namespace {

// Looks the visitors wear, by slot, from the shop's own catalogue.
std::map<std::string, ShopCatalog::Item> look_of(std::initializer_list<const char*> ids) {
    std::map<std::string, ShopCatalog::Item> out;
    for (const char* id : ids) {
        const ShopCatalog::Item& it = ShopCatalog::find(id);
        if (!it.empty()) out[it.cat] = it;
    }
    return out;
}

} // namespace

void World::_build_tourists() {
    auto reg = std::make_unique<Tourists>("Tourists");
    tourists = static_cast<Tourists*>(add_child(std::move(reg)));
    tourists->tree_exiting.connect([this]() { tourists = nullptr; }, life());
    tourists->setup(std::vector<std::string>(VISITORS.begin(), VISITORS.end()));
    tourists->kid_ids.assign(KIDS.begin(), KIDS.end());
    tourists->camera_pos = [this]() -> std::optional<glm::vec3> {
        if (!cam) return std::nullopt;
        return cam->global_position();
    };
    _place_first_visitors();
}

// A point `side` metres to the right of a road point and `ahead` metres along it, on the ground.
static glm::vec3 beside(const TerrainData& terrain, const std::vector<glm::vec3>& pts, size_t i, float side,
                        float ahead) {
    const size_t j = std::min(i + 1, pts.size() - 1), k = j == i ? i - 1 : i;
    glm::vec3 dir = pts[j] - pts[k];
    dir.y = 0.0f;
    dir = glm::length(dir) > 1e-4f ? glm::normalize(dir) : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 right(-dir.z, 0.0f, dir.x);
    glm::vec3 p = pts[i] + right * side + dir * ahead;
    const float g = terrain.height_at(p.x, p.z);
    if (std::isfinite(g)) p.y = g;
    return p;
}

void World::_place_first_visitors() {
    if (!tourists) return;
    struct Spot {
        const char* kind;
        float side, ahead, face;
        std::initializer_list<const char*> wear;
    };
    // At the start: travellers by the road where the ride begins, facing it.
    if (road_points.size() > 12) {
        const Spot start[] = {
            {"chai", -7.5f, 4.0f, 0.4f, {"jk_puffer_red", "hat_beanie_red", "bag_day"}},
            {"vendor", -8.6f, 5.2f, -0.8f, {"vest_half", "hat_topi"}},
            {"selfie", -7.0f, 9.0f, 0.2f, {"jk_denim", "eye_aviator", "bag_sling"}},
            {"subject", -9.0f, 10.5f, -0.3f, {"jk_rain", "hat_sun", "eye_round"}},
            {"photographer", 8.0f, 12.0f, 2.6f, {"jk_bomber", "hat_cap_blue", "bag_trek"}},
        };
        const size_t at = 3;
        glm::vec3 dir = road_points[at + 1] - road_points[at];
        const float road_yaw = std::atan2(-dir.x, -dir.z);
        for (const Spot& s : start) {
            const glm::vec3 p = beside(terrain, road_points, at, s.side, s.ahead);
            // Facing the road: the right side looks left and the left side right.
            const float yaw = road_yaw + (s.side < 0.0f ? -1.0f : 1.0f) * float(M_PI) / 2.0f + s.face;
            VisitorHandle h = tourists->add(s.kind, p, yaw);
            if (DriverRig* r = tourists->rig(h)) Wear::on(r, tourists->entry(h)->id)->set_look(look_of(s.wear));
        }
    }
    // Mall Road: people at the lake's railing and two strolling along the promenade.
    if (mall_points.size() > 8) {
        const size_t mid = mall_points.size() / 2;
        // The railing and the benches come with the lakefront; until then they stand
        // on the lake's side of the road, looking out over the water, unless the
        // water reaches the road there.
        const Spot lake[] = {
            {"photographer", 5.0f, 0.0f, 0.0f, {"jk_wool", "hat_topi_green"}},
            {"subject", 5.5f, 3.0f, 2.6f, {"jk_check", "eye_square"}},
            {"chai", 4.8f, 6.0f, 0.9f, {"jk_puffer_teal", "hat_beanie_grey", "bag_day_blue"}},
            {"selfie", 5.2f, -4.0f, 0.3f, {"vest_wool", "hat_sun"}},
        };
        glm::vec3 dir = mall_points[mid + 1] - mall_points[mid];
        const float road_yaw = std::atan2(-dir.x, -dir.z);
        const glm::vec3 right(-dir.z, 0.0f, dir.x);
        const glm::vec3 m = mall_points[mid];
        float lake_side = glm::dot(right, glm::vec3(lake_center.x, 0.0f, lake_center.y) - m) > 0.0f ? 1.0f : -1.0f;
        const glm::vec3 probe = beside(terrain, mall_points, mid, 6.0f * lake_side, 0.0f);
        if (water_depth_at(probe.x, probe.z) > 0.05f) lake_side = -lake_side;
        for (const Spot& s : lake) {
            const float side = s.side * lake_side;
            const glm::vec3 p = beside(terrain, mall_points, mid, side, s.ahead);
            // Facing away from the road, out toward the lake.
            const float yaw = road_yaw + (side < 0.0f ? 1.0f : -1.0f) * float(M_PI) / 2.0f + s.face;
            VisitorHandle h = tourists->add(s.kind, p, yaw, 0.46f);
            if (DriverRig* r = tourists->rig(h)) Wear::on(r, tourists->entry(h)->id)->set_look(look_of(s.wear));
        }
        const size_t a = mid > 6 ? mid - 6 : 0, b = std::min(mid + 6, mall_points.size() - 1);
        const std::vector<glm::vec3> stroll = {beside(terrain, mall_points, a, 3.6f, 0.0f),
                                               beside(terrain, mall_points, b, 3.6f, 0.0f)};
        const std::initializer_list<const char*> strollers[] = {{"jk_leather_brown", "bag_sling"},
                                                                {"jk_wool_red", "hat_cap_red", "eye_round"}};
        float start = 0.0f;
        for (const auto& w : strollers) {
            VisitorHandle h = tourists->add_mover("stroll", stroll, 1.15f, start);
            if (DriverRig* r = tourists->rig(h)) Wear::on(r, tourists->entry(h)->id)->set_look(look_of(w));
            start += 0.45f;
        }
    }
    Log::info(strf("tourists: %zu visitors out and about", tourists->count()));
}

} // namespace hv
