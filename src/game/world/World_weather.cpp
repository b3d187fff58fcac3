// The weather in the world: made right after the air it changes, handed what it
// drives (the road, the birds and the camera come later, so it asks for them
// through hooks), told every applied hour's clear-sky values, and cycled by the
// player's weather key. The foam and the view under the lake are handed the
// lake the same way.
#include "engine/core/Log.h"
#include "game/nature/Birds.h"
#include "game/nature/Landslide.h"
#include "game/nature/Underwater.h"
#include "game/nature/Wake.h"
#include "game/nature/Weather.h"
#include "game/terrain/RoadView.h"
#include "game/vehicles/Boats.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/Traffic.h"
#include "game/vehicles/Vehicle.h"
#include "game/world/World.h"

namespace hv {

namespace {

// The traffic's main road as the landslide reads it: its sections, the player
// on it, its vehicles and its blocks. No road without the traffic's roads.
Landslide::Road main_road_of(Traffic* t) {
    Landslide::Road road;
    if (!t || t->_roads.empty()) return road;
    const int r = t->_road_idx("main");
    road.sections = t->_roads[size_t(r)].count;
    road.step = Traffic::STEP;
    road.pose_at = [t, r](float fi) {
        const Traffic::Pose p = t->_pose_at(t->_roads[size_t(r)], fi);
        Landslide::Road::Pose out;
        out.c = p.c;
        out.dir = p.dir;
        out.right = p.right;
        out.off_l = p.off_l;
        out.off_r = p.off_r;
        return out;
    };
    road.radius_at = [t, r](float fi) { return t->_radius_at(t->_roads[size_t(r)], fi); };
    road.player = [t, r]() {
        const Traffic::PlayerRoad& p = t->_player;
        Landslide::Road::Player out;
        out.here = p.road == r;
        out.on_road = p.on_road;
        out.fi = p.fi;
        out.dir_sign = p.dir_sign;
        return out;
    };
    road.move_traffic = [t, r](float fi, float within, float ahead) {
        for (Traffic::Car& v : t->vehicles)
            if (v.road == r && std::fabs(v.fi - fi) * Traffic::STEP < within) v.fi = fi + ahead * v.dir_sign;
    };
    road.close = [t, r](float fi, float hold_pos, float hold_neg) {
        Traffic::Block b;
        b.road = r;
        b.fi = fi;
        b.hold_pos = hold_pos;
        b.hold_neg = hold_neg;
        t->blocks.push_back(b);
    };
    road.open = [t, r](float fi) {
        auto& b = t->blocks;
        for (auto it = b.begin(); it != b.end(); ++it)
            if (it->road == r && it->fi == fi) {
                b.erase(it);
                break;
            }
    };
    return road;
}

} // namespace

void World::_build_weather() {
    weather = add<Weather>();
    Weather::Drives drives;
    drives.env = env;
    drives.sky = sky_mat;
    drives.sun = sun;
    drives.terrain = &terrain;
    drives.running = [this]() { return is_booted(); };
    drives.camera = [this]() -> const Node3D* { return cam; };
    drives.roof = [this]() -> const Node3D* {
        return active_vehicle && !active_vehicle->is_bike ? active_vehicle : nullptr;
    };
    drives.wet_road = [this](float wet) {
        if (road_view) road_view->set_wetness(wet);
    };
    drives.high_birds = [this](bool shown) {
        if (birds) birds->set_flying_visible(shown);
    };
    drives.wind = [this](float rain, float storm) { weather_wind(rain, storm); };
    drives.sound = [this](AudioPlayer* p, const std::string& path, bool loop) {
        if (loop)
            _put_loop(p, path);
        else
            _put_sound(p, _load_wav(path, loop), loop);
    };
    weather->build(drives);
    // The day cycle writes the clear sky; the weather scales it right after.
    weather_on_time_applied = [this](float sun_e, float sky_e, const glm::vec4& light, const glm::vec4& shadow,
                                     float stars) {
        if (weather) weather->on_time_applied(sun_e, sky_e, light, shadow, stars);
    };
}

void World::_build_landslide() {
    // Straight after the traffic, whose roads and road blocks it uses.
    landslide = add<Landslide>();
    Landslide::Hooks& h = landslide->hooks;
    h.road = main_road_of(traffic);
    h.obstacles = &obstacles;
    h.has_player = [this]() { return active_vehicle != nullptr; };
    h.rain = [this]() { return weather ? weather->rain_amount() : 0.0f; };
    h.toast = [this](const std::string& text) { toast(text); };
    h.sound = [this](const std::string& file, bool loop) { return _load_wav(std::string(AUDIO_DIR) + file, loop); };
    h.temple = temple_pos;
    for (const Viewpoint& vp : viewpoints)
        h.viewpoints.push_back(vp.pos);
    // In the running game the sites arm themselves as the player nears them.
    landslide->build(&terrain, is_running_scene());
}

void World::_build_underwater() {
    underwater = add<Underwater>();
    Underwater::Lake lake;
    lake.env = env;
    lake.water_y = lake_water_y;
    lake.depth_at = [this](float x, float z) { return water_depth_at(x, z); };
    lake.running = [this]() { return is_booted(); };
    lake.camera = [this]() -> const Node3D* { return cam; };
    lake.clock = [this]() { return float(_time); };
    lake.daylight = [this]() { return daylight_now; };
    underwater->setup(lake);
}

void World::_build_wake() {
    // Foam only follows boats; the boats register their hulls as they join the lake.
    if (!boats_sys) return;
    wake = add<Wake>();
    Wake::Lake lake;
    lake.water_y = lake_water_y;
    lake.centre = lake_center;
    lake.running = [this]() { return is_booted(); };
    lake.camera = [this]() -> const Node3D* { return cam; };
    lake.clock = [this]() { return float(_time); };
    lake.daylight = [this]() { return daylight_now; };
    lake.ripple = [this](const glm::vec3& at, float strength) { add_ripple(at, strength); };
    wake->setup(lake);
    for (Node3D* b : boats_sys->ai_boats)
        wake->add_hull(b);
    for (const Boats::Hire& h : boats_sys->hire)
        wake->add_hull(h.node, 3.2f);
    // The AI boats' own rings on the water.
    boats_sys->ripple = [this](const glm::vec3& at, float strength) { add_ripple(at, strength); };
}

void World::cycle_weather() {
    if (!weather) return;
    weather->cycle();
    toast(std::string("Weather — ") + weather->state_name());
}

} // namespace hv
