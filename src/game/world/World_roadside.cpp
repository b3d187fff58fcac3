// The lakefront terrace on Mall Road (found in the boot stage of the roadside
// stalls, so the trees, flowers and animals can keep to it; its crowd comes
// with the visitors) and the roadside life: the biker camps planned with the
// villages, the stalls and scenes built after them, and the groups of riders
// moved and drawn every frame.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Model.h"
#include "engine/render/Renderer.h"
#include "game/nature/Meadow.h"
#include "game/economy/ShopCatalog.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"
#include "game/people/OnFoot.h"
#include "game/people/Tourists.h"
#include "game/people/Wear.h"
#include "game/places/Hamlets.h"
#include "game/terrain/Stonework.h"
#include "game/places/LakeFront.h"
#include "game/people/RiderFigures.h"
#include "game/places/RoadsideLife.h"
#include "game/places/SignText.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Knockdown.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/vehicles/VehicleExtras.h"
#include "game/vehicles/Traffic.h"
#include "game/vehicles/TrafficLook.h"
#include "game/core/Lang.h"
#include "game/world/World.h"

namespace hv {

void World::_site_lakefront() {
    lakefront_site.reset();
    LakeFront::Ground g;
    g.terrain = &terrain;
    g.mall_points = mall_points;
    g.road_points = road_points;
    g.water_depth = [this](float x, float z) { return water_depth_at(x, z); };
    g.water_y = lake_water_y;
    for (const Viewpoint& vp : viewpoints)
        if (vp.deck) g.deck_sites.push_back(vp.deck->pos);
    if (temple_pos != glm::vec3(0.0f)) g.temple = temple_pos;
    const auto s = LakeFront::site(g);
    if (!s) {
        Log::info("world: no room for the lakefront terrace");
        return;
    }
    Site site;
    site.pos = s->pos;
    site.yaw = s->yaw;
    site.road_dist = _road_dist_of(s->pos);
    site.path = s->path;
    site.rise = s->rise;
    lakefront_site = site;
    Log::info(strf("world: lakefront terrace at (%.1f, %.1f, %.1f), steps %.1f m long rising %.2f m", s->pos.x,
                   s->pos.y, s->pos.z, s->path, s->rise));
    // The stonework and the walk space stand at once, so the flowers, trees and
    // houses planted next see the terrace; its crowd comes with the visitors.
    lakefront = add<LakeFront>("LakeFront");
    lakefront->tree_exiting.connect([this]() { lakefront = nullptr; }, life());
    lakefront->set_position(site.pos);
    lakefront->set_rotation_euler({0.0f, site.yaw, 0.0f});
    uint64_t seed = lakefront_seed;
    if (seed == 0) seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
    Rng rng(seed);
    lakefront->build(terrain, terrain_view, &walk, rng, true, nullptr, site.path, site.rise);
    // The cars keep off the terrace: circles along its middle line.
    const glm::mat4 xf = lakefront->global_transform();
    for (const Stonework::SolidBox& b : lakefront->solids)
        view_solids.add_box(xf, b.size, b.at, b.yaw);
    for (int k = 0; k < 5; ++k) {
        const glm::vec3 c = glm::vec3(xf * glm::vec4(-8.8f + 4.4f * k, 0.0f, 0.0f, 1.0f));
        obstacles.push_back({c.x, c.z, 3.2f});
    }
}

void World::_build_lakefront() {
    if (!lakefront || !tourists) return;
    for (const LakeFront::Person& p : lakefront->crowd) {
        // Without child figures the children stay at home.
        if (p.kind.rfind("kid", 0) == 0 && tourists->kid_ids.empty()) continue;
        tourists->place(p);
    }
}

// --- the roadside life ---------------------------------------------------------

std::optional<World::RoadPoint> World::centre_point_at(float dist, RoadTracker* track) const {
    const auto p = road_point_at(dist);
    if (!p) return std::nullopt;
    glm::vec3 dir(p->dir.x, 0.0f, p->dir.z);
    if (glm::length(dir) < 1e-5f) return std::nullopt;
    RoadPoint q;
    q.pos = p->pos;
    q.dir = glm::normalize(dir);
    std::optional<TerrainData::NearestRoad> c;
    if (track) {
        if (track->terrain() != &terrain) track->set_terrain(&terrain);
        track->update(p->pos.x, p->pos.z);
        c = track->nearest();
    } else {
        c = terrain.nearest_road(p->pos.x, p->pos.z);
    }
    if (c && c->dist < 6.0f) {
        glm::vec3 cd(c->dir.x, 0.0f, c->dir.z);
        if (glm::length(cd) > 1e-5f) {
            cd = glm::normalize(cd);
            q.pos = c->pos;
            q.dir = glm::dot(cd, q.dir) < 0.0f ? -cd : cd;
        }
    }
    q.pos.y = terrain.height_at(q.pos.x, q.pos.z);
    return q;
}

namespace {

// The roadside bikes' look: one kind per garage bike, ridden or parked, with or
// without its rack, so every bike is one instance of its kind's two draws.
constexpr int RIDDEN_RACK = 3;
constexpr int PARKED_KIND = 6;
// Then the flags, one kind per bike model and flag, drawn over the bike.
constexpr int FLAG_KIND = 12;

RoadsideLife::World roadside_world(World& w) {
    RoadsideLife::World r;
    r.terrain = &w.terrain;
    r.total = w.road_total;
    r.road_at = [&w](float d, RoadTracker* track) -> std::optional<RiderGroups::RoadPoint> {
        const auto p = w.centre_point_at(d, track);
        if (!p) return std::nullopt;
        return RiderGroups::RoadPoint{p->pos, p->dir};
    };
    r.water_y = w.lake_water_y;
    r.water_depth = [&w](float x, float z) { return w.water_depth_at(x, z); };
    r.blocked = [&w](glm::vec2 p, float rad) {
        for (const glm::vec3& o : w.obstacles)
            if (glm::length(glm::vec2(o.x, o.y) - p) < o.z + rad) return true;
        const int reach = static_cast<int>(std::ceil(rad / Vehicle::TREE_CELL)) + 1;
        const int cx = static_cast<int>(std::floor(p.x / Vehicle::TREE_CELL));
        const int cz = static_cast<int>(std::floor(p.y / Vehicle::TREE_CELL));
        for (int ox = -reach; ox <= reach; ++ox)
            for (int oz = -reach; oz <= reach; ++oz) {
                const TrunkGrid::Floats t = w.tree_grid.find(cx + ox, cz + oz);
                for (size_t i = 0; i + 2 < t.size(); i += 3)
                    if (glm::length(glm::vec2(t[i], t[i + 1]) - p) < t[i + 2] + rad) return true;
            }
        return false;
    };
    if (Hamlets* h = w.hamlets) {
        r.has_villages = true;
        for (const auto* list : {&h->villages, &h->camps})
            for (const Hamlets::Site& s : *list)
                r.settlements.push_back(s.centre);
        r.relief_at = [h](const glm::vec3& c, float rad) { return h->_relief(c, rad); };
        r.wet = [h](const glm::vec3& c, float level) { return h->_wet(c, level); };
    }
    for (const World::Viewpoint& vp : w.viewpoints)
        r.taken.push_back(vp.road_dist);
    if (w.temple_pos != glm::vec3(0.0f)) r.taken.push_back(w._road_dist_of(w.temple_pos));
    if (w.yatri_site) r.taken.push_back(w.yatri_site->road_dist);
    r.translate = [](const std::string& en) { return Lang::t(en); };
    r.has_clip = [](const std::string& c) { return Clips::has(c); };
    Tourists* t = w.tourists;
    r.add_person = [t](const RoadsideLife::Person& p) {
        if (!t) return false;
        const VisitorHandle h = p.clip.empty() ? t->add(p.kind, p.at, p.yaw) : t->add_clip(p.clip, p.at, p.yaw);
        return h.valid();
    };
    return r;
}

} // namespace

int World::roadside_bike_kind(int model, bool rack, bool parked) {
    return std::clamp(model, 0, 2) + (rack ? RIDDEN_RACK : 0) + (parked ? PARKED_KIND : 0);
}

int World::roadside_flag_kind(int model, int flag) {
    return flag <= 0 ? -1 : FLAG_KIND + std::clamp(model, 0, 2) + (flag >= 2 ? 3 : 0);
}

void World::_plan_roadside() {
    roadside = add<RoadsideLife>("RoadsideLife");
    roadside->tree_exiting.connect([this]() { roadside = nullptr; }, life());
    const RoadsideLife::World rw = roadside_world(*this);
    roadside->plan(rw);
    // The biker camps join the villages' camps: the villages' build puts up
    // their tents, fire, sitters and gear and wears their ground bare, and the
    // houses and the forest keep clear of them like every camp.
    if (!hamlets) return;
    for (const RoadsideLife::Camp& c : roadside->camps) {
        Hamlets::Site s;
        s.centre = c.centre;
        s.track = c.track;
        s.head = c.head;
        s.dist = c.dist;
        s.bikers = true;
        hamlets->camps.push_back(s);
    }
    if (!roadside->camps.empty())
        Log::info(strf("roadside life: %zu biker camps joined to the villages' camps", roadside->camps.size()));
}

void World::_build_roadside() {
    if (!roadside) return;
    RoadsideLife::World rw = roadside_world(*this);
    rw.taken.insert(rw.taken.end(), roadside->taken.begin(), roadside->taken.end());
    roadside->taken.clear();
    if (hamlets) {
        // No stall where a village's or camp's track leaves the road.
        for (const auto* list : {&hamlets->villages, &hamlets->camps})
            for (const Hamlets::Site& s : *list)
                if (!s.track.empty()) rw.taken.push_back(_road_dist_of(s.track.front()));
        // The bikes park clear of the tents the villages put up.
        size_t n = 0;
        for (const Hamlets::Site& s : hamlets->camps)
            if (s.bikers && n < roadside->camps.size()) roadside->camps[n++].tents = s.tents;
    }
    roadside->build(rw);
    obstacles.insert(obstacles.end(), roadside->circles.begin(), roadside->circles.end());
    // Every rider wears its helmet and jacket in the shop's colours, also far
    // off where its own body gives way to the bike's figure.
    for (size_t g = 0; g < roadside->riders.groups.size(); ++g)
        for (size_t k = 0; k < roadside->riders.groups[g].riders.size(); ++k) {
            RiderGroups::Rider& r = roadside->riders.groups[g].riders[k];
            const int n = 4 * static_cast<int>(g) + static_cast<int>(k);
            r.helmet = Wear::colour_of(ShopCatalog::find(RiderFigures::HELMETS[n % 3]));
            r.jacket = Wear::colour_of(ShopCatalog::find(RiderFigures::JACKETS[(2 * n + 1) % 7]));
        }
    // The riders and the parked bikes are the garage's own bikes in the
    // traffic's instanced look: each kind merges the bike, its rack when it
    // carries one, and for a ridden one the traffic rider borrowed from the
    // traffic bike or scooter, sat on this bike's seat.
    roadside_bikes = roadside->add<TrafficLook>("Bikes");
    std::shared_ptr<Model> racks = _load_scene(std::string(MODELS) + "/extras.glb");
    const char* riders[2] = {"traffic_bike.glb", "scooter.glb"};
    for (int m = 0; m < 3; ++m) {
        const std::string id = RiderGroups::BIKES[m];
        std::shared_ptr<Model> bike = VehicleCatalog::scene(id);
        if (!bike) continue;
        const VehicleCatalog::Row& row = VehicleCatalog::spec(id);
        const std::unique_ptr<Node3D> shape = bike->instantiate();
        const glm::vec3 seat = VehicleCatalog::marker(shape.get(), "Seat", {0.0f, 0.81f, 0.27f});
        const int kind = m == 2 ? 1 : 0;
        const glm::vec3 traffic_seat =
            RiderFigures::seat_pose(kind).hips.value_or(glm::vec3(0.0f)) - glm::vec3(0.0f, RiderFigures::HIP_UP, 0.0f);
        roadside_seat[size_t(m)] = seat - traffic_seat;
        TrafficLook::Piece rack;
        rack.model = racks.get();
        rack.part = "TailBox";
        rack.at = glm::scale(glm::translate(glm::mat4(1.0f), VehicleCatalog::marker(shape.get(), "RoofRack", row.rack)),
                             row.rack_scale);
        std::shared_ptr<Model> figure = _load_scene(std::string(MODELS) + "/" + riders[kind]);
        TrafficLook::Piece rider;
        rider.model = figure.get();
        rider.part = TrafficLook::RIDER_PART;
        if (figure) {
            const int r = figure->find_node(TrafficLook::RIDER_PART);
            const glm::mat4 own = r >= 0 ? figure->nodes()[size_t(r)].local : glm::mat4(1.0f);
            rider.at = glm::translate(glm::mat4(1.0f), roadside_seat[size_t(m)]) * own;
            // The figure's helmet is drawn on its own, in the rider's shop colour;
            // the riders share one helmet shape, placed on each model's figure.
            glm::vec3 centre(0.0f);
            if (TrafficLook::surface_centre(*figure, TrafficLook::RIDER_PART, "Helmet", &centre) &&
                (roadside_helmets ||
                 roadside_bikes->add_surface_kind(ROADSIDE_HELMET_KIND, *figure, TrafficLook::RIDER_PART, "Helmet"))) {
                roadside_helmets = true;
                roadside_helmet_at[size_t(m)] = rider.at * glm::translate(glm::mat4(1.0f), centre);
                rider.skip = "Helmet";
            }
        }
        // The flags as the garage fits them, merged into one piece per model and flag.
        const char* flag_items[2] = {"flag_pennant", "flag_prayer"};
        for (int f = 1; f <= 2; ++f) {
            const std::unique_ptr<Node3D> fitted = bike->instantiate();
            json look = json::object();
            look["flag"] = VehicleExtras::record(ShopCatalog::find(flag_items[f - 1]));
            if (VehicleExtras::apply(fitted.get(), id, look))
                roadside_bikes->add_extras_kind(roadside_flag_kind(m, f), *fitted);
        }
        for (int has_rack = 0; has_rack < 2; ++has_rack) {
            std::vector<TrafficLook::Piece> parked;
            if (has_rack && racks) parked.push_back(rack);
            std::vector<TrafficLook::Piece> ridden = parked;
            if (figure) ridden.push_back(rider);
            roadside_bikes->add_kind(roadside_bike_kind(m, has_rack, false), *bike, false, ridden);
            roadside_bikes->add_kind(roadside_bike_kind(m, has_rack, true), *bike, false, parked);
        }
    }
    // The underglows: the garage's soft ring, one quad a bike sized by the
    // model's glow, coloured per bike.
    {
        auto quad = std::make_shared<Mesh>();
        quad->name = "roadside_underglow";
        quad->positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
        quad->normals.assign(4, glm::vec3(0.0f, 1.0f, 0.0f));
        quad->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad->indices = {0, 2, 1, 0, 3, 2};
        quad->finalize();
        auto mat = Material::standard(glm::vec4(1.0f));
        mat->name = "roadside_underglow";
        mat->unshaded = true;
        mat->blend = Material::Blend::ADDITIVE;
        mat->double_sided = true;
        mat->no_fog = true;
        mat->cast_shadow = false;
        mat->albedo_texture = VehicleExtras::glow_texture();
        quad->material = mat;
        roadside_glows = roadside_bikes->add<InstancedBatch>("Underglow", quad);
        roadside_glows->set_material(mat);
        roadside_glows->set_cast_shadow(false);
    }
    // The riders' own bodies, shown on the nearest bikes.
    rider_figures = roadside->add<RiderFigures>("RiderFigures");
    RiderFigures::Source src;
    for (int c = 0; c < RiderFigures::CHARACTERS && c < CHARACTER_COUNT; ++c)
        src.characters.push_back(CHARACTERS[size_t(c)].id);
    auto models = std::make_shared<std::map<std::string, std::shared_ptr<Model>>>();
    src.model_of = [models](const std::string& id) {
        auto it = models->find(id);
        if (it != models->end()) return it->second;
        return (*models)[id] = _load_scene(std::string(CHARACTER_DIR) + "/" + id + ".glb");
    };
    src.dress = [](DriverRig* rig, const std::string& character, const std::vector<std::string>& items) {
        Wear::Look look;
        for (const std::string& id : items) {
            const ShopCatalog::Item& it = ShopCatalog::find(id);
            if (!it.empty()) look[it.cat] = it;
        }
        Wear* w = Wear::on(rig, character);
        if (!w) return false;
        w->set_look(look);
        return true;
    };
    rider_figures->build(roadside->riders, src);
    // The knock-down of the player's vehicle tries the riders too.
    if (knockdown)
        knockdown->riders_hit = [this](const glm::vec3& p, const glm::vec3& f, float speed, bool on_bike) {
            if (!roadside) return false;
            const bool hit = roadside->riders.knock(p, f, speed, on_bike ? 1.5f : 2.1f);
            if (hit) ++riders_knocked;
            return hit;
        };
    Log::info(strf("roadside life: %zu stalls, %zu scenes, %zu biker camps, %zu riding groups, %zu parked bikes, %d "
                   "people",
                   roadside->stalls.size(), roadside->scenes.size(), roadside->camps.size(),
                   roadside->riders.groups.size(), roadside->parked.size(), roadside->people));
}

void World::_update_roadside(float dt) {
    if (!roadside || !cam) return;
    // The camera drawing the view; the chase camera stands in without a renderer.
    glm::vec3 eye = cam->global_position();
    if (Renderer* r = Renderer::current())
        if (const Camera* c = r->main_view().camera) eye = c->global_position();
    // The grass keeps off the trodden ground by the stalls near the camera.
    _patch_t -= dt;
    if (_patch_t <= 0.0f) {
        _patch_t = 1.0f;
        if (auto* m = dynamic_cast<Meadow*>(meadow)) m->set_patches(roadside->patches_near(eye));
    }
    if (roadside->riders.groups.empty()) return;
    std::optional<RiderGroups::Mover> me;
    if (state != State::TITLE && active_vehicle) {
        RiderGroups::Mover m;
        m.pos = state == State::ONFOOT && onfoot
                    ? onfoot->pos
                    : (active_vehicle->sim_valid() ? active_vehicle->sim_position() : active_vehicle->position());
        glm::vec3 f = active_vehicle->forward_vec();
        f.y = 0.0f;
        m.fwd = glm::length(f) > 1e-5f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, -1.0f);
        m.speed = state == State::DRIVING ? std::max(active_vehicle->speed, 0.0f) : 0.0f;
        me = m;
    }
    std::vector<RiderGroups::Mover> cars;
    if (traffic)
        for (const Traffic::Car& c : traffic->vehicles) {
            if (c.off) continue;
            RiderGroups::Mover m;
            m.pos = c.pos;
            glm::vec3 f(0.0f, 0.0f, -1.0f);
            if (c.node) {
                const glm::mat4& xf = c.node->transform();
                f = glm::vec3(-xf[2].x, 0.0f, -xf[2].z);
                f = glm::length(f) > 1e-5f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, -1.0f);
            }
            m.fwd = f;
            m.speed = c.down > 0.0f ? 0.0f : c.speed;
            m.len = c.len;
            cars.push_back(m);
        }
    const RoadsideLife::World rw = roadside_world(*this);
    roadside->riders.update(dt, rw.road_at, road_total, me, cars, eye);
    if (traffic) {
        traffic->riders.clear();
        for (const RiderGroups::Mover& m : roadside->riders.as_movers())
            traffic->riders.push_back({m.pos, m.fwd, m.speed});
    }
    if (!roadside_bikes) return;
    std::vector<TrafficLook::Item> items;
    auto xf_of = [](const glm::vec3& pos, float yaw, float roll) {
        return glm::translate(glm::mat4(1.0f), pos) * glm::rotate(glm::mat4(1.0f), yaw, {0.0f, 1.0f, 0.0f}) *
               glm::rotate(glm::mat4(1.0f), roll, {0.0f, 0.0f, 1.0f});
    };
    auto item = [&](int kind, const glm::vec3& pos, float yaw, float roll, const glm::vec3& paint,
                    const glm::vec3& jacket, float spin) {
        if (!roadside_bikes->has_kind(kind)) return;
        TrafficLook::Item it;
        it.kind = kind;
        it.xf = xf_of(pos, yaw, roll);
        it.paint = paint;
        it.jacket = jacket;
        it.spin = spin;
        items.push_back(it);
    };
    // Each fitted bike's underglow on the ground under it, dim by day and full at night.
    const float darkness = 1.0f - std::clamp((day_bright - 0.25f) / 0.75f, 0.0f, 1.0f);
    std::array<glm::vec3, 6> glow_col{};
    for (size_t g = 0; g < glow_col.size(); ++g)
        if (*RiderGroups::GLOWS[g])
            glow_col[g] = VehicleExtras::glow_colour(ShopCatalog::find(RiderGroups::GLOWS[g]).col, darkness);
    std::vector<InstancedBatch::Instance> glows;
    auto glow = [&](int model, int g, const glm::vec3& pos, float yaw) {
        if (g < 0 || size_t(g) >= glow_col.size() || !*RiderGroups::GLOWS[g]) return;
        if (glm::length(pos - eye) > ROADSIDE_GLOW_M) return;
        const glm::vec2 size = VehicleCatalog::spec(RiderGroups::BIKES[std::clamp(model, 0, 2)]).glow;
        InstancedBatch::Instance inst;
        inst.transform = glm::translate(glm::mat4(1.0f), pos + glm::vec3(0.0f, 0.035f, 0.0f)) *
                         glm::rotate(glm::mat4(1.0f), yaw, {0.0f, 1.0f, 0.0f}) *
                         glm::scale(glm::mat4(1.0f), {size.x, 1.0f, size.y});
        inst.color = glm::vec4(glow_col[size_t(g)], 1.0f);
        glows.push_back(inst);
    };
    for (const RoadsideLife::Bike& b : roadside->parked)
        if (glm::length(glm::vec2(b.pos.x - eye.x, b.pos.z - eye.z)) < RoadsideLife::SEE_M) {
            item(roadside_bike_kind(b.model, b.rack, true), b.pos, b.yaw, b.lean, b.paint, glm::vec3(0.1f), 0.0f);
            item(roadside_flag_kind(b.model, b.flag), b.pos, b.yaw, b.lean, b.paint, glm::vec3(0.1f), 0.0f);
            glow(b.model, b.glow, b.pos, b.yaw);
        }
    // The nearest riders sit on their bikes in their own bodies; the rest are the bikes' figures.
    std::vector<char> bodies;
    if (rider_figures)
        bodies = rider_figures->show(roadside->riders, eye, [&](const RiderGroups::Rider& r) {
            // The body sits on this bike's own seat.
            return xf_of(r.pos, r.yaw, r.roll) *
                   glm::translate(glm::mat4(1.0f), roadside_seat[size_t(std::clamp(r.model, 0, 2))]);
        });
    size_t i = 0;
    for (const RiderGroups::Group& g : roadside->riders.groups)
        for (const RiderGroups::Rider& r : g.riders) {
            const bool body = i < bodies.size() && bodies[i];
            ++i;
            if (g.shown && r.placed) {
                item(roadside_bike_kind(r.model, r.rack, body), r.pos, r.yaw, r.roll, r.paint, r.jacket, r.spin);
                item(roadside_flag_kind(r.model, r.flag), r.pos, r.yaw, r.roll, r.paint, r.jacket, 0.0f);
                if (!body && roadside_helmets) {
                    item(ROADSIDE_HELMET_KIND, r.pos, r.yaw, r.roll, r.helmet, r.jacket, 0.0f);
                    items.back().xf = items.back().xf * roadside_helmet_at[size_t(std::clamp(r.model, 0, 2))];
                }
                glow(r.model, r.glow, r.pos, r.yaw);
            }
        }
    roadside_bikes->show(items);
    if (roadside_glows) {
        roadside_glows->set_instance_count(glows.size());
        for (size_t k = 0; k < glows.size(); ++k)
            roadside_glows->set_instance(k, glows[k]);
    }
}

void World::_retext_roadside() {
    if (roadside) roadside->retext([](const std::string& en) { return Lang::t(en); });
}

} // namespace hv
