// The weather in the world: made right after the air it changes, told every
// applied hour's clear-sky values, and cycled by the player's weather key.
#include "engine/core/Log.h"
#include "game/nature/Landslide.h"
#include "game/nature/Underwater.h"
#include "game/nature/Wake.h"
#include "game/nature/Weather.h"
#include "game/vehicles/Boats.h"
#include "game/vehicles/Traffic.h"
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
    weather->build(this);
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
    underwater->setup(this);
}

void World::_build_wake() {
    // Foam only follows boats; the boats register their hulls as they join the lake.
    if (!boats_sys) return;
    wake = add<Wake>();
    wake->setup(this);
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
