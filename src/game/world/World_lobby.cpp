// The online lobby and the in-room social panel in the world: both made in the
// boot stage "Listening for friends" right after the relay client, the lobby as
// a screen over the title and the panel on the HUD, with the touch controls'
// chat and invite buttons and the panel's place in the HUD layout. The world
// fills their hooks here.
#include "engine/ui/UiLayer.h"
#include "game/menus/MpLobby.h"
#include "game/menus/TouchControls.h"
#include "game/nature/Weather.h"
#include "game/online/MpSocial.h"
#include "game/online/MultiplayerClient.h"
#include "game/people/OnFoot.h"
#include "game/terrain/MinimapView.h"
#include "game/world/World.h"

namespace hv {

void World::_build_lobby() {
    if (!mp) return;
    auto lobby = std::make_unique<MpLobby>();
    MpLobby* l = static_cast<MpLobby*>(add_child(std::move(lobby)));
    mp_lobby = l;
    l->tree_exiting.connect([this]() { mp_lobby = nullptr; }, life());
    MpLobby::Hooks lh;
    lh.click = [this]() { play_click(); };
    lh.player_name = [this]() { return player_name; };
    lh.start = [this](const std::string& kind, const std::string& code, const std::string& room_name,
                      const std::string& key) { _mp_start(kind, code, room_name, key); };
    l->setup(std::move(lh), mp);

    if (!hud) return;
    auto social = std::make_unique<MpSocial>();
    MpSocial* s = static_cast<MpSocial*>(hud->add_child(std::move(social)));
    mp_social = s;
    s->tree_exiting.connect([this]() { mp_social = nullptr; }, life());
    MpSocial::Hooks sh;
    sh.click = [this]() { play_click(); };
    sh.toast = [this](const std::string& msg, bool coin_pictures) { toast(msg, coin_pictures); };
    sh.at_title = [this]() { return state == State::TITLE; };
    sh.hud_style = [](Button* b) { _hud_style(b, ""); };
    sh.touch_shown = [this]() { return touch && touch->visible(); };
    sh.touch_side = [this]() { return touch ? touch->side_width() : 0.0f; };
    sh.strip = [this]() { return glm::vec2(hud_strip_s, hud_strip_y); };
    sh.lock_walker = [this](bool on) {
        if (onfoot) onfoot->input_locked = on;
    };
    sh.player_position = [this]() { return player_position(); };
    sh.weather = [this]() { return weather; };
    sh.hour = [this]() { return time_of_day; };
    sh.set_hour = [this](float hour) { set_time_of_day(hour); };
    sh.clock_paused = [this]() { return time_paused; };
    sh.pause_clock = [this](bool on) { time_paused = on; };
    sh.minimap = [this]() { return minimap; };
    s->setup(std::move(sh), mp);
    hud_actions["chat"] = [this]() {
        if (mp_social) mp_social->open_chat();
    };
    hud_actions["invite"] = [this]() {
        if (mp_social) mp_social->copy_invite();
    };
}

void World::_hide_lobby() {
    if (auto* l = dynamic_cast<MpLobby*>(mp_lobby)) l->set_visible(false);
}

void World::_layout_social() {
    if (mp_social) mp_social->layout();
}

} // namespace hv
