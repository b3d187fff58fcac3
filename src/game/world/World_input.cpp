// The ride's two input handlers and the actions the game adds itself. The first
// handler sees every event before the screens do (skipping the intro, looking
// and zooming); the second gets what nothing else took (the keys of the drive,
// time and weather, photo mode and Escape). Neither takes an event away: a key
// that skips the intro still reaches the controls and the second handler.
// Steering, throttle and brakes are not routed here: the vehicle reads them.
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/InputEvent.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Control.h"
#include "engine/ui/UiLayer.h"
#include "game/economy/Economy.h"
#include "game/people/OnFoot.h"
#include "game/online/MpSocial.h"
#include "game/people/Driver.h"
#include "game/menus/BigMap.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/Lang.h"
#include "game/nature/DayCycle.h"
#include "game/world/World.h"
#include "game/places/Temple.h"
#include "game/places/TempleWalk.h"
#include "game/people/IntroCutscene.h"

namespace hv {

namespace {

struct AddedAction {
    const char* name;
    int32_t key;
};

// Actions the game needs whether or not the input map has them.
const AddedAction ADDED_ACTIONS[] = {
    {"toggle_lights", Key::L}, {"horn", Key::H},          {"change_view", Key::C},  {"kick_left", Key::Z},
    {"kick_right", Key::X},    {"cycle_weather", Key::B}, {"back_to_road", Key::R}, {"turbo", Key::SHIFT},
};

bool key_press(const InputEvent& ev, bool allow_repeat = false) {
    return ev.type == InputEvent::Type::KEY && ev.pressed && (allow_repeat || !ev.echo);
}

} // namespace

void World::_ensure_actions() {
    if (tree()) {
        Input& in = tree()->input();
        for (const AddedAction& a : ADDED_ACTIONS) {
            if (in.has_action(a.name)) continue;
            in.add_action(a.name);
            in.action_add_key(a.name, a.key);
        }
    }
    // What the HUD's buttons and the touch controls run.
    hud_actions["back_to_road"] = [this]() { back_to_road(); };
    hud_actions["f"] = [this]() { _f_action(); };
    // A click on the corner map.
    hud_actions["big_map"] = [this]() { open_big_map(); };
    hud_actions["auto"] = [this]() { set_auto_drive(!(settings && settings->getb("controls/auto_drive"))); };
    hud_actions["zoom_in"] = [this]() {
        if (cam && state != State::TITLE) cam->handle_zoom(-1.0f);
    };
    hud_actions["zoom_out"] = [this]() {
        if (cam && state != State::TITLE) cam->handle_zoom(1.0f);
    };
    for (int i = 1; i <= OnFoot::POSE_COUNT; ++i)
        hud_actions[strf("pose%d", i)] = [this, i]() { _on_pose_button(i); };
}

bool World::input(const InputEvent& ev) {
    if (state == State::INTRO) {
        const bool skip = key_press(ev) ||
                          (ev.type == InputEvent::Type::MOUSE_BUTTON && ev.pressed && !ev.from_touch) ||
                          (ev.type == InputEvent::Type::TOUCH && ev.pressed);
        // Skipping runs the scene's end at once; its end begins the drive.
        if (skip) {
            if (intro && intro->running)
                intro->skip();
            else
                _on_intro_finished();
        }
        return false;
    }
    // The temple television's menu takes the pointer while it is open.
    if (state == State::TITLE || !cam) return false;
    if (on_foot && on_foot->tv_open) return false;
    // Alt shows the pointer to reach the HUD's buttons, and hands it back.
    if (key_press(ev) && ev.keycode == Key::ALT) toggle_pointer();
    if (ev.type == InputEvent::Type::MOUSE_MOTION && !ev.from_touch) {
        // A shown pointer is on its way to a button: the view holds still.
        if (!pointer_free) cam->handle_mouse_motion(ev.relative);
    } else if (ev.is_wheel() && ev.pressed) {
        if (ev.button == MouseButton::WHEEL_UP)
            cam->handle_zoom(-1.0f);
        else if (ev.button == MouseButton::WHEEL_DOWN)
            cam->handle_zoom(1.0f);
    }
    return false;
}

bool World::unhandled_input(const InputEvent& ev) {
    const bool escape = key_press(ev, true) && ev.keycode == Key::ESCAPE;
    if (escape && gallery_layer && gallery_layer->visible()) {
        close_gallery();
        return false;
    }
    if (escape && setup_layer && setup_layer->visible()) {
        close_setup();
        return false;
    }
    // With touch controls the Go button has no keyboard focus; Enter that no
    // button took still starts the drive.
    if (key_press(ev) && (ev.keycode == Key::ENTER || ev.keycode == Key::KP_ENTER) && setup_layer &&
        setup_layer->visible() && state == State::TITLE) {
        confirm_setup();
        return false;
    }
    // The room's chat and microphone keys (and, while the chat line is open, every key).
    if (state != State::TITLE && mp_social && mp_social->handle_key(ev)) return false;
    // The temple on foot: its menu's text field takes typed keys before the game.
    if (on_foot && on_foot->handle_key(ev)) return false;

    if (key_press(ev)) {
        const int32_t k = ev.keycode;
        if (k == Key::F && playing()) {
            _f_action();
            return false;
        }
        if (k >= Key::K0 && k <= Key::K9 && state == State::ONFOOT) {
            _on_pose_button(k == Key::K0 ? 10 : k - Key::K0);
            return false;
        }
        if (k == Key::Q && state == State::DRIVING) {
            play_click();
            set_auto_drive(!(settings && settings->getb("controls/auto_drive")));
            return false;
        }
        if (k == Key::J && economy && playing()) {
            economy->toggle_taxi();
            return false;
        }
        if (state == State::DRIVING && temple && temple->handle_key(ev)) return false;
        if (k == Key::EQUAL || k == Key::KP_ADD || k == Key::MINUS || k == Key::KP_SUBTRACT) {
            const bool in = k == Key::EQUAL || k == Key::KP_ADD;
            if (cam && state != State::TITLE) cam->handle_zoom(in ? -1.0f : 1.0f);
            return false;
        }
    }

    // A click on the open view (no button took it) gives the pointer back to the camera.
    if (pointer_free && ev.type == InputEvent::Type::MOUSE_BUTTON && ev.pressed && !ev.from_touch &&
        ev.button == MouseButton::LEFT && playing() && !(big_map && big_map->is_open()) &&
        !(tree() && tree()->is_paused()))
        _capture_mouse(true);

    Input* in = tree() ? &tree()->input() : nullptr;
    auto pressed = [&](const char* action) { return in && ev.pressed && !ev.echo && in->event_is_action(ev, action); };

    // Shift+M opens the big map; M alone shows or hides the corner one.
    if (pressed("toggle_minimap") && ev.shift) {
        open_big_map();
    } else if (pressed("toggle_minimap")) {
        if (state == State::DRIVING && settings) {
            set_setting("hud/minimap", !settings->getb("hud/minimap"));
            if (minimap_panel) minimap_panel->set_visible(settings->getb("hud/minimap"));
        }
    } else if (pressed("time_pause")) {
        time_paused = !time_paused;
        toast(Lang::t(time_paused ? "Time paused" : "Time flowing"));
    } else if (pressed("time_jump") && ev.shift) {
        // Shift+T, as the controls list says: the same switch as the Pause key.
        time_paused = !time_paused;
        toast(Lang::t(time_paused ? "Time paused" : "Time flowing"));
    } else if (pressed("time_jump")) {
        set_time_of_day(time_of_day + 3.0f);
        toast(Lang::t("Time — ") + DayCycle::clock_text(time_of_day));
    }
    if (pressed("cycle_weather") && state == State::DRIVING) cycle_weather();

    if (state == State::DRIVING && active_vehicle) {
        if (pressed("back_to_road")) {
            back_to_road();
        } else if (pressed("toggle_lights")) {
            const bool on = active_vehicle->toggle_headlights();
            play_click();
            toast(on ? "Headlights on" : "Headlights off");
        } else if (pressed("change_view")) {
            if (cam) {
                const auto view = static_cast<size_t>(cam->cycle_view());
                play_click();
                toast(ChaseCam::VIEW_NAMES[view < ChaseCam::VIEW_NAMES.size() ? view : 0]);
            }
        } else if (pressed("kick_left") || pressed("kick_right")) {
            // The driver refuses a kick in the car, while one runs or while another pose holds.
            const float side = pressed("kick_left") ? -1.0f : 1.0f;
            if (driver && driver->kick(side)) _play_vehicle_sfx("whoosh");
        }
    }

    if (pressed("switch_vehicle")) {
        switch_vehicle();
    } else if (pressed("interact")) {
        if (state == State::ONFOOT && on_foot) {
            on_foot->use_target();
        } else if (state == State::DRIVING && current_vp) {
            const World::Viewpoint vp = *current_vp;
            enter_photo(vp.anchor == glm::vec3(0.0f) ? vp.pos : vp.anchor, vp.look_at, 5.0f);
        }
    } else if (pressed("photo_mode")) {
        _photo_key();
    } else if (pressed("take_photo")) {
        if (state == State::PHOTO) take_photo();
    }

    if (escape && state == State::PHOTO) {
        exit_photo();
        return false;
    }

    if (escape) {
        if (state == State::DRIVING)
            open_pause_menu();
        else if (state == State::ONFOOT || state == State::BOAT)
            _to_title();
    }
    return false;
}

// --- back to the road (getting out and in and the poses: World_onfoot.cpp)

void World::back_to_road() {
    if (state != State::DRIVING || !active_vehicle) return;
    const glm::vec3 at = glm::vec3(active_vehicle->step_transform()[3]);
    const auto near = terrain.nearest_road(at.x, at.z);
    if (!near) return;
    glm::vec2 d(near->dir.x, near->dir.z);
    const float len = glm::length(d);
    d = len > 1e-6f ? d / len : glm::vec2(0.0f, -1.0f);
    // The left-hand lane, the one traffic keeps to, facing along the road.
    const glm::vec3 target(near->pos.x + d.y * 1.9f, near->pos.y, near->pos.z - d.x * 1.9f);
    teleport_active(target.x, target.z, std::atan2(-d.x, -d.y));
    play_click();
    toast("Back on the road");
}

void World::teleport_active(float x, float z, float yaw) {
    if (!active_vehicle) return;
    active_vehicle->place_at(glm::vec3(x, terrain.height_at(x, z), z), yaw);
    if (cam) cam->snap();
}

void World::set_auto_drive(bool on) {
    set_setting("controls/auto_drive", on);
    for (Vehicle* v : {car, bike})
        if (v) v->auto_drive = on;
    if (on) {
        const int kmh = settings ? settings->geti("controls/auto_speed") : 0;
        toast(Lang::tf("Auto drive on: about %d km/h. You steer; accelerate for more, brake to stop.", {kmh}));
    } else {
        toast("Auto drive off");
    }
}

} // namespace hv
