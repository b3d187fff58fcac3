// The roadside as the world runs it: the furniture and place boards built in
// the road stage, the lamps driven by the world's darkness every frame, the
// next-stop line of the HUD, the corner map's places and the big map.
#include <cmath>

#include "engine/core/SceneTree.h"
#include "engine/core/Log.h"
#include "engine/ui/Label.h"
#include "game/menus/BigMap.h"
#include "game/terrain/MinimapView.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/RoadFurniture.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/Lang.h"
#include "game/menus/TouchControls.h"
#include "game/world/World.h"

namespace hv {

void World::_build_road_furniture(const json& hairpins) {
    if (road_furniture) return;
    road_furniture = add<RoadFurniture>();
    road_furniture->tree_exiting.connect([this]() { road_furniture = nullptr; }, life());
    // The lamps take the day cycle's lamp level at every hour it applies.
    lamps_set_night = [this](float n) {
        if (road_furniture) road_furniture->set_night(n);
    };
    road_furniture->terrain = &terrain;
    road_furniture->build(hairpins.is_array() ? hairpins : json::array());
    // The boards stand right after the furniture: they use its lookups, and their
    // posts join its solids before the trunk grid is made from them.
    place_signs = add<PlaceSigns>();
    place_signs->tree_exiting.connect([this]() { place_signs = nullptr; }, life());
    place_signs->build(road_furniture, &terrain);
}

void World::_add_furniture_solids() {
    if (!road_furniture) return;
    for (const glm::vec3& s : road_furniture->solids) {
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z)) continue;
        tree_grid.add(static_cast<int>(std::floor(s.x / Vehicle::TREE_CELL)),
                      static_cast<int>(std::floor(s.y / Vehicle::TREE_CELL)), {s.x, s.y, s.z});
    }
    tree_grid.freeze();
    Log::info(strf("world: tree collision grid: %zu trees in %zu cells", tree_grid.records(), tree_grid.size()));
}

void World::_fill_map_places(MinimapView* map) const {
    if (!map || !place_signs) return;
    map->places.clear();
    for (const PlaceSigns::Place& p : place_signs->places)
        map->places.push_back({p.name, p.kind, p.pos, p.off_m, p.board, place_text(p.name)});
}

std::vector<std::pair<std::string, float>> World::_journey_stops() const {
    std::vector<std::pair<std::string, float>> out;
    if (!place_signs) return out;
    for (const PlaceSigns::Place& s : place_signs->stops)
        out.push_back({s.name, s.dist_m});
    return out;
}

void World::_update_road_furniture(float dt) {
    if (!road_furniture) return;
    if (!active_vehicle || !cam) return;
    const glm::vec3 p = glm::vec3(active_vehicle->step_transform()[3]);
    const glm::vec3 f = active_vehicle->forward_vec();
    road_furniture->update(dt, p + glm::vec3(0.0f, 0.8f, 0.0f) + f * 1.2f, f, active_vehicle->headlights_on,
                           cam->global_position());
}

void World::_update_next_stop_line(bool map_shown) {
    if (!next_label) return;
    std::optional<PlaceSigns::NextPlace> next;
    if (place_signs && active_vehicle) next = place_signs->next_place(_road_dist_of(active_vehicle->global_position()));
    if (!next) {
        next_label->set_visible(false);
        return;
    }
    next_label->text =
        Lang::tf("Next: %s  •  %s", {place_text(next->name), Lang::tf("%.1f km", {static_cast<double>(next->km)})});
    next_label->set_visible(map_shown);
}

void World::_build_big_map() {
    if (big_map || !minimap) return;
    big_map = add<BigMap>();
    big_map->tree_exiting.connect([this]() { big_map = nullptr; }, life());
    BigMap::Hooks hooks;
    hooks.click = [this]() { play_click(); };
    // The touch controls let go and are held off while the map is open.
    hooks.hold_touch = [this](bool on) {
        if (!touch) return;
        if (on) touch->release_all();
        touch->blocked = on;
    };
    // The map is dragged with the pointer; closed over a running drive, the camera has it again.
    hooks.free_pointer = [this](bool on) {
        if (on)
            _capture_mouse(false);
        else if (playing() && !(tree() && tree()->is_paused()))
            _capture_mouse(true);
    };
    big_map->setup(minimap, std::move(hooks));
}

void World::open_big_map() {
    if (!big_map) return;
    if (state != State::DRIVING && state != State::ONFOOT && state != State::BOAT) return;
    play_click();
    big_map->open();
}

} // namespace hv
