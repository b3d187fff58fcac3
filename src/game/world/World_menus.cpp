// The world's side of the menus over the game: making the settings and pause
// menu, the controls list and the portrait gate, their openers, the HUD settings
// and the frame-rate line, the focus mute, the pointer capture of the drive and
// the refresh of everything on screen after a change of language.
#include "engine/audio/AudioServer.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiLayer.h"
#include "game/economy/Economy.h"
#include "game/menus/ControlsHelp.h"
#include "game/menus/RotateGate.h"
#include "game/menus/SettingsMenu.h"
#include "game/menus/TitleScreen.h"
#include "game/terrain/MinimapView.h"
#include "game/core/Lang.h"
#include "game/menus/TouchControls.h"
#include "game/world/SettingsApply.h"
#include "game/world/World.h"
#include "game/places/Temple.h"
#include "game/places/TempleWalk.h"

namespace hv {

namespace {

const glm::vec4 FPS_GREEN{0.75f, 1.0f, 0.75f, 1.0f};

} // namespace

void World::_build_menus() {
    if (!controls_help) {
        auto* help = static_cast<ControlsHelp*>(add_child(std::make_unique<ControlsHelp>()));
        controls_help = help;
        help->tree_exiting.connect([this]() { controls_help = nullptr; }, life());
        ControlsHelp::Hooks hooks;
        hooks.click = [this]() { play_click(); };
        hooks.touch_wanted = [this]() { return touch_wanted(); };
        help->setup(std::move(hooks));
    }
    if (!rotate_gate) {
        auto* gate = static_cast<RotateGate*>(add_child(std::make_unique<RotateGate>()));
        rotate_gate = gate;
        gate->tree_exiting.connect([this]() { rotate_gate = nullptr; }, life());
        RotateGate::Hooks hooks;
        hooks.click = [this]() { play_click(); };
        hooks.touch_wanted = [this]() { return touch_wanted(); };
        hooks.set_fullscreen = [this](bool on) { set_fullscreen(on); };
        gate->setup(std::move(hooks));
    }
}

void World::_build_settings_menu() {
    if (settings_menu || !settings) return;
    settings_menu = static_cast<SettingsMenu*>(add_child(std::make_unique<SettingsMenu>()));
    settings_menu->tree_exiting.connect([this]() { settings_menu = nullptr; }, life());
    SettingsMenu::Hooks hooks;
    hooks.click = [this]() { play_click(); };
    hooks.apply = [this](const std::string& key) { on_setting_changed(key); };
    hooks.save = [this]() { return _save_settings(); };
    hooks.toast = [this](const std::string& text) { toast(text); };
    hooks.capture_mouse = [this](bool on) { _capture_mouse(on); };
    hooks.focus = [this](bool on) { set_focus(on); };
    hooks.open_controls = [this]() { open_controls(); };
    hooks.open_shop = [this]() { open_shop(); };
    hooks.to_title = [this]() { _to_title(); };
    hooks.where_lines = [this]() { return std::vector<const Label*>{dest_label, clock_label}; };
    hooks.help_line = [this]() { return help_label; };
    hooks.screens_above = [this]() { return std::vector<const Node*>{controls_help, shop_menu}; };
    hooks.is_phone = []() { return SettingsApply::is_phone(); };
    hooks.in_force = &graphics_in_force;
    settings_menu->setup(settings.get(), std::move(hooks));
    // The touch controls' settings action; the HUD's gear button of the shop's row calls the same.
    hud_actions["settings"] = [this]() {
        play_click();
        open_game_settings();
    };
}

// --- openers

void World::open_settings() {
    if (settings_menu) settings_menu->open_settings();
}

void World::open_controls() {
    if (auto* help = dynamic_cast<ControlsHelp*>(controls_help)) help->open();
}

void World::open_pause_menu() {
    if (!settings_menu) return;
    if (state != State::DRIVING && state != State::ONFOOT) return;
    if (on_foot) on_foot->close_tv();
    if (touch) touch->release_all();
    settings_menu->open_pause();
}

void World::open_game_settings() {
    open_pause_menu();
    if (settings_menu && settings_menu->is_open()) settings_menu->_show_settings(false);
}

// --- the HUD settings and the frame-rate line

void World::set_fps_counter(bool on) {
    if (!fps_label) {
        if (!hud) return;
        auto l = _mk_label(13, FPS_GREEN);
        l->set_name("FrameRate");
        l->auto_translate = false;
        fps_label = static_cast<Label*>(hud->add_child(std::move(l)));
        fps_label->set_anchors_preset(Control::Preset::TOP_LEFT);
        // Under the player's name (36 to 60), not across it.
        fps_label->set_offsets({12, 62, 140, 82});
        fps_label->tree_exiting.connect([this]() { fps_label = nullptr; }, life());
    }
    fps_label->set_visible(on);
    if (on && fps_label->text.empty()) fps_label->text = "0 fps";
}

void World::apply_hud_settings() {
    if (!settings) return;
    if (minimap_panel) minimap_panel->set_visible(settings->getb("hud/minimap"));
    if (help_label) help_label->set_visible(settings->getb("hud/key_hints") && !touch_wanted());
}

// --- focus

void World::set_focus(bool on) {
    focused = on;
    apply_focus_mute();
    // Away from the window the pointer is the desktop's again; back in a drive it looks round once more.
    const bool paused = tree() && tree()->is_paused();
    if (!on)
        _capture_mouse(false);
    else if (state == State::DRIVING && !paused)
        _capture_mouse(true);
}

void World::apply_focus_mute() {
    const bool mute = !focused && settings && settings->getb("audio/mute_unfocused");
    AudioServer::main().set_bus_mute(AudioServer::MASTER, mute);
}

void World::_capture_mouse(bool on) {
    // With the touch controls shown the mouse presses them, so it stays free.
    if (on && touch_wanted()) on = false;
    pointer_free = !on;
    Platform* p = Platform::current();
    if (p && p->has_window()) p->set_mouse_captured(on);
}

void World::toggle_pointer() {
    if (!playing() || (tree() && tree()->is_paused())) return;
    _capture_mouse(pointer_free);
}

// --- language

void World::_retext_hud() {
    if (playing() && active_vehicle) {
        // Due at once: the place, distance and next-viewpoint lines are rewritten now.
        _place_t = 0.0f;
        _minimap_t = 0.0f;
        _update_play_lines(0.0f);
    }
    // The corner map names its places in the new script at once, even while the
    // game stands paused under the settings.
    if (minimap) {
        for (MinimapView::Place& pl : minimap->places)
            pl.shown = place_text(pl.name);
        minimap->queue_redraw();
    }
    _update_vehicle_label();
    if (mode_button) {
        const bool touch_shown = touch_wanted();
        const char* what = state == State::DRIVING ? "Get Out" : state == State::BOAT ? "Step ashore" : "Get in / Boat";
        mode_button->text = Lang::t(what) + (touch_shown ? "" : " (F)");
    }
    // The lines are as long as the new language makes them: the key help's size is
    // worked out again, or a longer language runs off both edges.
    _layout_hud();
}

void World::on_language_changed() {
    if (title_layer) title_layer->refresh();
    _retext_hud();
    if (economy) economy->retext_poses();
    // The stall signs (the group "roadside_signs") show their English text's translation.
    _retext_roadside();
    if (settings_menu) settings_menu->retext();
    if (auto* gate = dynamic_cast<RotateGate*>(rotate_gate)) gate->rebuild();
}

} // namespace hv
