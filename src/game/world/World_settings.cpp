// The settings glue of the world: the one way code changes a setting, the
// routing of graphics changes to the quality glue, and the HUD's arrangement for
// touch or keys that goes with every graphics application.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Control.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiLayer.h"
#include "game/world/SettingsApply.h"
#include "game/menus/TitleScreen.h"
#include "game/world/World.h"

namespace hv {

namespace {

constexpr const char* TOUCH_NAME = "TouchControls";

// Where the speed, vehicle and mode lines stand, in design units: centred above
// the bottom edge between the thumb buttons with touch, held to the bottom-right
// corner with keys, one key-help line higher than its first line, which is
// wider than its box and would otherwise run under the speed.
struct LinePlace {
    glm::vec4 touch;
    glm::vec4 keys;
};
constexpr LinePlace SPEED_PLACE = {{-140, -70, 140, -14}, {-280, -110, -24, -54}};
constexpr LinePlace VEHICLE_PLACE = {{-140, -98, 140, -72}, {-280, -138, -24, -112}};
constexpr LinePlace MODE_PLACE = {{-140, -120, 140, -96}, {-280, -160, -24, -136}};

void place_line(Label* l, const LinePlace& at, bool touch) {
    if (!l) return;
    const glm::vec4 o = touch ? at.touch : at.keys;
    l->set_anchors_preset(touch ? Control::Preset::BOTTOM_CENTER : Control::Preset::BOTTOM_RIGHT);
    l->set_offsets({o.x, o.y, o.z, o.w});
    l->horizontal_alignment = touch ? HAlign::CENTER : HAlign::RIGHT;
    // A longer translation grows out from the middle, or leftwards from the corner.
    l->grow_horizontal = touch ? GrowDirection::BOTH : GrowDirection::BEGIN;
}

const char* on_off(bool on) { return on ? "on" : "off"; }

} // namespace

int World::quality_choice_of(int preset) {
    if (preset == GameSettings::AUTO) return 0;
    return preset == GameSettings::LOW ? 2 : 1;
}

void World::set_setting(const std::string& key, const ConfigValue& value, bool save) {
    if (!settings) return;
    // The settings object cleans the value; an unknown key or no real change
    // stops here, so nothing is applied or saved for nothing.
    if (!settings->set_value(key, value)) return;
    on_setting_changed(key);
    if (save) _save_settings();
}

void World::on_setting_changed(const std::string& key) {
    if (key.rfind("graphics/", 0) == 0) {
        if (settings) quality_choice = quality_choice_of(settings->geti("graphics/preset"));
        _apply_quality();
        return;
    }
    SettingsApply::one(*this, key);
}

void World::set_quality_choice(int i) {
    static constexpr int PRESET_OF[3] = {GameSettings::AUTO, GameSettings::HIGH, GameSettings::LOW};
    set_setting("graphics/preset", PRESET_OF[std::clamp(i, 0, 2)]);
}

void World::_apply_quality() {
    SettingsApply::graphics(*this);
    // Kept in step here too, so it is right from the last boot stage on.
    if (settings) quality_choice = quality_choice_of(settings->geti("graphics/preset"));

    auto* touch_ctl = hud ? dynamic_cast<Control*>(hud->find_child(TOUCH_NAME, false)) : nullptr;
    if (touch_ctl) {
        const bool touch_on = touch_wanted();
        touch_ctl->set_visible(touch_on);
        if (help_label) help_label->set_visible(!touch_on && settings && settings->getb("hud/key_hints"));
        if (back_button) back_button->set_visible(!touch_on);
        place_line(speed_label, SPEED_PLACE, touch_on);
        place_line(vehicle_label, VEHICLE_PLACE, touch_on);
        place_line(mode_label, MODE_PLACE, touch_on);
    }
    _layout_hud();
    _update_vehicle_label();

    const GraphicsDetails& g = graphics_in_force;
    Log::info(strf("world: quality %s — render scale %d%%, shadows %d, detail distance %d%%, edge smoothing %d, "
                   "phone mode %s",
                   settings ? settings->text_of("graphics/preset").c_str() : "", g.render_scale, g.shadows,
                   g.view_distance, g.antialias, on_off(phone_mode)));
}

// --- the window

void World::_apply_display() {
    Platform* p = Platform::current();
    const int i = std::clamp(res_index, 0, GameSettings::RESOLUTION_COUNT - 1);
    const int w = GameSettings::RESOLUTIONS[i][0], h = GameSettings::RESOLUTIONS[i][1];
    if (p && p->has_window()) {
        if (fullscreen) {
            p->set_fullscreen(true);
        } else {
            p->set_fullscreen(false);
            p->set_window_size(w, h);
            p->center_window();
        }
    }
    Log::info(strf("settings: display applied — size %dx%d, %s, res_index %d, fullscreen %s", w, h,
                   fullscreen ? "full screen" : "windowed", i, fullscreen ? "true" : "false"));
}

void World::set_resolution_index(int i) {
    set_setting("display/resolution", std::clamp(i, 0, GameSettings::RESOLUTION_COUNT - 1));
}

void World::set_fullscreen(bool on) { set_setting("display/fullscreen", on); }

void World::_sync_title_display() {
    if (title_layer) title_layer->refresh();
}

} // namespace hv
