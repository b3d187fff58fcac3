// The world's per-frame work, in a fixed order: the objects without a frame of
// their own, the travel log, the toasts, the HUD's lines, the autosave, the
// driver and the viewpoint in reach. Vehicles, the camera and the other movers
// run their own frames; this ties the rest together.
#include <algorithm>
#include <cmath>

#include "engine/audio/AudioPlayer.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "game/economy/Economy.h"
#include "game/menus/TouchControls.h"
#include "game/people/OnFoot.h"
#include "game/vehicles/Boats.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/Lang.h"
#include "game/vehicles/VehicleExtras.h"
#include "game/world/World.h"
#include "game/world/WebHooks.h"
#include "game/terrain/MinimapView.h"

namespace hv {

namespace {

constexpr float MPH_PER_KMH = 0.621371f;
const glm::vec4 MODE_CALM{0.75f, 0.86f, 0.92f, 1.0f};
const glm::vec4 MODE_AUTO{0.45f, 0.95f, 0.55f, 1.0f};
const glm::vec4 MODE_TURBO{1.0f, 0.78f, 0.25f, 1.0f};

// A period timer: counts down and, once run out, starts its full period again
// (the overshoot is not carried) and says its work is due.
bool period_due(float& t, float dt, float period) {
    t -= dt;
    if (t > 0.0f) return false;
    t = period;
    return true;
}

// Whole numbers cut towards zero, as every readout shows them.
int whole(float v) { return std::isfinite(v) ? static_cast<int>(v) : 0; }

glm::vec3 place_of(const Vehicle* v) { return glm::vec3(v->step_transform()[3]); }

} // namespace

void World::process(double dt) {
    if (tree()) WebHooks::frame(tree()->clock().now_sec());
    // While booting the loading screen owns the frame; pausing stops this node by its
    // process mode, which freezes the toasts, the autosave and the HUD lines with it.
    if (!is_booted()) return;
    // The frame-rate line reads this: a short running mean of the frames' rate.
    if (dt > 1e-6 && std::isfinite(dt)) {
        const float rate = static_cast<float>(1.0 / dt);
        fps_now = fps_now > 0.0f ? fps_now + (rate - fps_now) * 0.1f : rate;
    }
    _frame(static_cast<float>(dt));
}

void World::_frame(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    _frame_dt = dt;

    _frame_step("extras");
    const float darkness = 1.0f - std::clamp((day_bright - 0.25f) / 0.75f, 0.0f, 1.0f);
    for (Vehicle* v : {car, bike})
        if (v) VehicleExtras::update(v->model, v->speed, darkness);
    _update_road_furniture(dt);

    _frame_step("journey");
    _update_journey(dt);

    _frame_step("state");
    if (static_cast<int>(state) != _eco_state) {
        _eco_state = static_cast<int>(state);
        if (economy) economy->on_state(state == State::DRIVING, playing(), state == State::TITLE);
        if (state == State::DRIVING && _character_pending) {
            _character_pending = false;
            _make_driver();
            set_driver_visible(true);
        }
    }

    _time += dt;

    _frame_step("previews");
    if (setup_layer && setup_layer->visible()) {
        const glm::mat3 turn = Node3D::basis_from_euler(glm::vec3(0.0f, 0.7f * dt, 0.0f));
        for (Node3D* p : _previews)
            if (p) p->set_basis(turn * p->basis());
    }

    _frame_step("day_cycle");
    _update_day_cycle(dt);

    // The town's figures and Mall Road's walkers keep moving in every state, the title too.
    _frame_step("people");
    _update_walkers(dt);
    _frame_step("boats");
    _update_boats(dt);

    _frame_step("ripples");
    _update_vehicle_ripples(dt);
    _update_ripples(dt);
    daylight_now = _daylight_guess();

    _frame_step("toast");
    _run_toast(dt);

    _frame_step("lines");
    if (state == State::TITLE) {
        _title_camera(dt);
    } else if (playing() && active_vehicle) {
        _update_play_lines(dt);
        _update_temple(dt);
    }

    _frame_step("prompt");
    _update_onfoot_frame();
    if (prompt_label && state == State::ONFOOT) _update_prompt_on_foot();
    _update_boat_frame();

    if (mode_button) {
        const bool touch_shown = touch_wanted();
        mode_button->set_visible(playing() && !touch_shown);
        const char* what = state == State::DRIVING ? "Get Out" : state == State::BOAT ? "Step ashore" : "Get in / Boat";
        mode_button->text = Lang::t(what) + (touch_shown ? "" : " (F)");
    }
    // Putting the vehicle back on the road is a drive's control, as in the touch tray:
    // on foot and afloat the button would do nothing, so it steps aside.
    if (back_button) back_button->set_visible(!touch_wanted() && state != State::ONFOOT && state != State::BOAT);
    if (pose_row) {
        const bool on_foot = state == State::ONFOOT;
        pose_row->set_visible(on_foot);
        // While the pose row shows, the prompt line stands above it, so neither hides the other.
        if (prompt_label) {
            const float top = on_foot ? pose_row->offsets().y - 40.0f : -128.0f;
            const glm::vec4 want{-400.0f, top, 400.0f, top + 36.0f};
            if (prompt_label->offsets() != want) prompt_label->set_offsets(want);
        }
    }

    _frame_step("driver");
    _update_driver();
    _sync_mp_remotes();

    _frame_step("horn");
    if (state == State::DRIVING && tree()) set_horn(tree()->input().is_action_pressed("horn"));

    _frame_step("audio");
    if (state != State::TITLE) _update_audio(dt);

    _frame_step("viewpoint");
    if (state == State::DRIVING || state == State::PHOTO) _find_viewpoint();
    if (state == State::PHOTO) _photo_frame(dt);
}

void World::_update_play_lines(float dt) {
    // The ride is saved from the vehicle every few seconds, only by the running game.
    if (is_running_scene()) {
        _progress_t += dt;
        if (_progress_t >= PROGRESS_PERIOD) {
            _progress_t = 0.0f;
            save_progress();
        }
    }

    if (speed_label) {
        if (state == State::DRIVING) {
            const float kmh = active_vehicle->get_speed_kmh();
            std::string s =
                speed_mph ? Lang::tf("%d mph", {whole(kmh * MPH_PER_KMH)}) : Lang::tf("%d km/h", {whole(kmh)});
            if (active_vehicle->auto_drive && touch_wanted()) s += "  " + Lang::t("AUTO");
            speed_label->text = s;
        } else if (state == State::ONFOOT && onfoot) {
            speed_label->text = Lang::tf("%d km/h", {whole(onfoot->speed_now * 3.6f)});
        } else {
            // Afloat the boat is slow enough for km/h alone.
            const float v = boats_sys ? std::fabs(boats_sys->player_speed) : 0.0f;
            speed_label->text = Lang::tf("%d km/h", {whole(v * 3.6f)});
        }
    }
    if (fps_label && fps_label->visible()) fps_label->text = strf("%d fps", whole(fps_now));
    // A phone held upright has no room for the road and the thumbs: ask for it sideways.
    if (rotate_hint) {
        Gui* gui = Gui::of(tree());
        const glm::vec2 view = gui ? gui->view_size() : glm::vec2(Gui::DESIGN_W, Gui::DESIGN_H);
        const bool touch_shown = touch && touch->visible();
        rotate_hint->set_visible(touch_shown && view.y > view.x);
    }
    // Held on the accelerator against a bank, a rock or a wall, the player hears how out.
    if (state == State::DRIVING && active_vehicle->stuck_t >= Vehicle::STUCK_HINT_S) {
        if (!_stuck_told) toast("Stuck — back out with S, or press R for the road");
        _stuck_told = true;
    } else if (active_vehicle->stuck_t == 0.0f) {
        _stuck_told = false;
    }
    _update_mode_line();

    if (period_due(_place_t, dt, PLACE_PERIOD)) {
        const glm::vec3 at = place_of(active_vehicle);
        const bool map_shown = minimap_panel && minimap_panel->visible();
        if (place_label) place_label->text = place_text(_place_name(at));
        if (dest_label) {
            const float km = km_to_nainital();
            dest_label->text = km < 0.15f ? Lang::t("You have reached Nainital")
                                          : Lang::tf("%s  •  %.1f km left", {place_text("Nainital"), km});
            dest_label->set_visible(map_shown);
        }
        _update_next_stop_line(map_shown);
        _update_next_vp_label();
        _update_mp_hud();
    }
    if (period_due(_minimap_t, dt, MINIMAP_PERIOD) && minimap) {
        minimap->player_pos = place_of(active_vehicle);
        minimap->player_fwd = active_vehicle->forward_vec();
        minimap->has_player = true;
        // The labels follow the language (Devanagari names in Hindi).
        for (MinimapView::Place& pl : minimap->places)
            pl.shown = place_text(pl.name);
        minimap->queue_redraw();
    }
}

void World::_update_mode_line() {
    if (!mode_label) return;
    const bool touch_shown = touch_wanted();
    glm::vec4 col = MODE_CALM;
    if (state == State::ONFOOT) {
        if (onfoot && onfoot->swimming)
            mode_label->text = "SWIMMING  •  hold Shift to swim faster";
        else if (onfoot && onfoot->depth_now > 0.3f)
            mode_label->text = "WADING";
        else
            mode_label->text = "ON FOOT  •  hold Shift to run";
    } else if (state == State::BOAT) {
        mode_label->text = "BOATING  •  W/S row  •  A/D turn";
    } else if (active_vehicle->auto_drive && !active_vehicle->turbo) {
        const int kmh = settings ? settings->geti("controls/auto_speed") : 0;
        std::string s = Lang::t("AUTO") + "  " +
                        (speed_mph ? Lang::tf("%d mph", {static_cast<int>(std::lround(kmh * MPH_PER_KMH))})
                                   : Lang::tf("%d km/h", {kmh}));
        if (!touch_shown) s += "  •  " + Lang::t("Q to drive yourself");
        mode_label->text = s;
        col = MODE_AUTO;
    } else if (active_vehicle->turbo) {
        mode_label->text = "TURBO";
        col = MODE_TURBO;
    } else {
        mode_label->text = touch_shown ? "NORMAL" : "NORMAL  •  hold Shift for TURBO";
    }
    mode_label->look.color = col;
}

void World::_find_viewpoint() {
    current_vp.reset();
    if (active_vehicle) {
        const glm::vec3 at = place_of(active_vehicle);
        for (const Viewpoint& vp : viewpoints) {
            const float flat = glm::length(glm::vec2(vp.pos.x - at.x, vp.pos.z - at.z));
            if (flat < 17.0f && std::fabs(vp.pos.y - at.y) < 25.0f) {
                current_vp = vp;
                break;
            }
        }
    }
    if (!prompt_label) return;
    if (current_vp) {
        prompt_label->text = Lang::tf("Press E — %s viewpoint", {place_text(current_vp->name)});
        prompt_label->show();
    } else {
        prompt_label->hide();
    }
}

// --- toasts

void World::toast(const std::string& msg, bool coin_pictures) {
    _show_toast_line(msg, coin_pictures);
    _toast_t = TOAST_SECONDS;
}

void World::toast_after(const std::string& msg) {
    if (_toast_t > 0.3f) {
        _toast_next = msg;
        return;
    }
    toast(msg);
}

void World::_run_toast(float dt) {
    if (_toast_t <= 0.0f) return;
    _toast_t -= dt;
    if (_toast_t > 0.0f) return;
    if (toast_label) toast_label->hide();
    if (!_toast_next.empty()) {
        std::string next;
        next.swap(_toast_next);
        toast(next);
    }
}

} // namespace hv
