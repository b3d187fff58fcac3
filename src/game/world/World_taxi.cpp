// The passenger shed, the taxi's first stand, and what the taxi job reads of
// the world (its host). The taxi itself is made with the economy (World_economy.cpp)
// once the visitors' registry stands.
#include "engine/core/Log.h"
#include "game/jobs/Taxi.h"
#include "game/people/Tourists.h"
#include "game/people/Voices.h"
#include "game/places/PassengerShed.h"
#include "game/terrain/PlaceSigns.h"
#include "game/world/World.h"

namespace hv {

// Only picks the site and lays its floor in the walk space; _build_yatri_shed() makes the shed
// itself from yatri_site, so this has to run first. taxi_host() reads the same site.
void World::_place_yatri_shed() {
    PassengerShed::Roads roads;
    roads.terrain = &terrain;
    roads.points = road_points;
    roads.dist_of = [this](const glm::vec3& p) { return _road_dist_of(p); };
    roads.point_at = [this](float d, glm::vec3& pos, glm::vec3& dir) {
        const auto rp = road_point_at(d);
        if (!rp) return false;
        pos = rp->pos;
        dir = rp->dir;
        return true;
    };
    const auto s = PassengerShed::site(roads);
    if (!s) {
        // Dropping a site from an earlier call keeps _build_yatri_shed() from building there and
        // leaves the shed out of the taxi's host.
        yatri_site.reset();
        Log::info("world: no room for the passenger shed");
        return;
    }
    Site site;
    site.pos = s->pos;
    site.yaw = s->yaw;
    site.road_dist = s->dist;
    site.drop = s->drop;
    site.rise = s->rise;
    yatri_site = site;
    PassengerShed::lay_floor(walk, s->pos, s->yaw);
    Log::info(strf("world: passenger shed at %.0f m, %.1f m above the lowest ground under it, ground %.1f m above it",
                   s->dist, s->drop, s->rise));
}

void World::_build_yatri_shed() {
    // Does nothing without a site, or while a shed already stands, so a repeated call adds no
    // second one.
    if (!yatri_site || yatri_shed) return;
    yatri_shed = add<PassengerShed>("YatriShed");
    // Clears the pointer when the shed leaves the tree; otherwise it would dangle and the check
    // above would block a rebuild.
    yatri_shed->tree_exiting.connect([this]() { yatri_shed = nullptr; }, life());
    yatri_shed->set_position(yatri_site->pos);
    yatri_shed->set_rotation_euler({0.0f, yatri_site->yaw, 0.0f});
    // _place_yatri_shed() has already put this floor into walk, and the flag is set before build()
    // runs.
    yatri_shed->floor_laid = true;
    std::vector<PassengerShed::Stop> stops;
    if (place_signs)
        for (const PlaceSigns::Place& p : place_signs->stops)
            stops.push_back({p.name, p.dist_m});
    yatri_shed->build(terrain, terrain_view, &walk, Tourists::placer(tourists), stops, yatri_site->road_dist);
    Log::info(strf("world: passenger shed built, %d people waiting", yatri_shed->waiting));
}

// The stops and the shed are copied as they stand at this call, so places set up later are not in
// the host. The callbacks read the world each time they run, so a change from car to bike shows at
// once. They hold this, and terrain goes in by address, so the host must not outlive the world.
TaxiHost World::taxi_host() {
    TaxiHost host;
    if (place_signs)
        for (const PlaceSigns::Place& s : place_signs->stops)
            host.stops.push_back({s.name, s.dist_m});
    for (const auto& e : taxi_extra_stops())
        host.stops.push_back(e);
    if (yatri_site) host.shed = TaxiHost::Shed{yatri_site->pos, yatri_site->yaw, yatri_site->road_dist};
    host.road_point_at = [this](float d) -> std::optional<TaxiHost::RoadPoint> {
        const auto rp = road_point_at(d);
        if (!rp) return std::nullopt;
        return TaxiHost::RoadPoint{rp->pos, rp->dir};
    };
    host.road_dist_of = [this](const glm::vec3& p) { return _road_dist_of(p); };
    host.terrain = &terrain;
    host.beacon_parent = this;
    host.vehicle = [this]() { return active_vehicle; };
    host.can_work = [this]() { return taxi_can_work(); };
    host.place_text = [this](const std::string& name) { return place_text(name); };
    host.toast = [this](const std::string& msg) { toast(msg); };
    host.play_sfx = [this](const std::string& name) { play_sfx(name); };
    host.click = [this]() { play_click(); };
    // voices is tested when a ride starts, not here, so it may be made after the host or be
    // absent.
    host.ride_started = [this]() {
        if (voices) voices->on_ride_started();
    };
    return host;
}

// Grouped by kind, not sorted by road distance. Names can repeat: two unnamed viewpoints both come
// out as "the viewpoint", told apart only by their distance.
std::vector<std::pair<std::string, float>> World::taxi_extra_stops() const {
    std::vector<std::pair<std::string, float>> out;
    // A position of exactly zero means there is no temple, the same test _build_temple() uses.
    if (temple_pos != glm::vec3(0.0f)) out.push_back({"the Temple", _road_dist_of(temple_pos)});
    if (lakefront_site) out.push_back({"Chai Point", _road_dist_of(lakefront_site->pos)});
    for (const Viewpoint& vp : viewpoints)
        out.push_back({vp.name.empty() ? "the viewpoint" : vp.name, _road_dist_of(vp.pos)});
    return out;
}

} // namespace hv
