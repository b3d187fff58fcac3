// The temple on its hill and its on-foot walk: built in the boot, run each frame.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/PageScript.h"
#include "engine/ui/Gui.h"
#include "game/vehicles/ChaseCam.h"
#include "game/people/OnFoot.h"
#include "game/people/Tourists.h"
#include "game/places/Temple.h"
#include "game/places/TempleWalk.h"
#include "game/terrain/TerrainView.h"
#include "game/world/World.h"

namespace hv {

void World::_build_temple() {
    if (temple || temple_pos == glm::vec3(0.0f)) return;
    Temple::Host host;
    host.ground = [this](float x, float z) { return terrain.ground_at(x, z); };
    host.walk = &walk;
    host.hole = [this](glm::vec2 c, glm::vec2 ax, glm::vec2 half) {
        return terrain_view ? terrain_view->add_hole(c, ax, half) : false;
    };
    host.load_sound = [this](const std::string& path, bool loop) { return _load_wav(path, loop); };
    host.open_music = [this](const std::string& path) { return _open_music(path, true); };
    host.toast = [this](const std::string& s) { toast(s); };
    host.on_foot = [this]() { return state == State::ONFOOT; };
    host.hud = hud;
    if (PageScript::available()) host.page = [](const std::string& js) { return PageScript::ask(js); };
    host.camera = [this]() -> const Camera* { return cam ? cam->camera() : nullptr; };
    host.view_px = [this]() {
        const Gui* gui = tree() ? Gui::of(tree()) : nullptr;
        return gui ? glm::vec2(gui->window_size()) : glm::vec2(0.0f);
    };
    temple = add<Temple>("HanumanTemple");
    temple->setup(host, temple_pos, temple_yaw);
    // The shrine and the grounds in the temple's frame: the camera keeps out of their masonry.
    const glm::mat4 temple_xf = temple->global_transform();
    for (const auto* list : {&temple->solids, &temple->hall->solids})
        for (const Stonework::SolidBox& b : *list)
            view_solids.add_box(temple_xf, b.size, b.at, b.yaw);
    Log::info(strf("world: temple built, %d stair treads, %d of %d ground holes granted", temple->hall->stairs_steps,
                   temple->hall->holes_cut, temple->hall->holes_asked));
    // Its name board by the road: 14.5 m out from the court toward the road and 5.5 m to
    // the right, the text facing the road.
    const glm::vec3 to_road(-std::sin(temple_yaw), 0.0f, -std::cos(temple_yaw));
    const glm::vec3 right(std::cos(temple_yaw), 0.0f, -std::sin(temple_yaw));
    _make_sign("Hanuman Temple", temple_pos + to_road * 14.5f + right * 5.5f, temple_yaw + float(M_PI));
    // Someone praying before the shrine and someone resting on the court's bench.
    if (tourists) {
        const glm::mat4 xf = temple->global_transform();
        auto at = [&](const glm::vec3& local) { return glm::vec3(xf * glm::vec4(local, 1.0f)); };
        tourists->add("pray", at({1.0f, 0.06f, -7.7f}), temple_yaw + float(M_PI));
        const glm::vec3 bench = at({-6.65f, 0.06f, 2.9f});
        tourists->add("bench", bench, temple_yaw - float(M_PI) / 2.0f, 0.46f);
        // That place on the bench is taken: the player sits down beside the visitor, not in them.
        auto taken = [&](const WalkSpace::Seat& seat) {
            return glm::length(glm::vec2(seat.pos.x - bench.x, seat.pos.z - bench.z)) < 0.3f;
        };
        walk.seats.erase(std::remove_if(walk.seats.begin(), walk.seats.end(), taken), walk.seats.end());
    }
}

void World::_build_temple_walk() {
    if (on_foot) return;
    TempleWalk::Host host;
    host.temple = [this]() { return temple; };
    host.lock_walker = [this](bool on) {
        if (onfoot) onfoot->input_locked = on;
    };
    host.touch = [this]() { return touch_wanted(); };
    host.on_foot = [this]() { return state == State::ONFOOT; };
    host.click = [this]() { play_click(); };
    host.capture_mouse = [this](bool on) { _capture_mouse(on); };
    on_foot = add<TempleWalk>("TempleWalk");
    on_foot->setup(host);
}

void World::_update_temple(float dt) {
    if (!temple) return;
    const bool foot = state == State::ONFOOT && onfoot;
    const glm::vec3 listener = foot ? onfoot->pos : (active_vehicle ? active_vehicle->global_position() : temple_pos);
    temple->update(dt, listener);
    if (foot && on_foot) on_foot->walk_update(dt, onfoot->pos, onfoot->face_yaw());
}

} // namespace hv
