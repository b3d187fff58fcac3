// The online lobby and the in-room social panel in the world: both made in the
// boot stage "Listening for friends" right after the relay client, the lobby as
// a screen over the title and the panel on the HUD, with the touch controls'
// chat and invite buttons and the panel's place in the HUD layout.
#include "engine/ui/UiLayer.h"
#include "game/online/MpLobby.h"
#include "game/online/MpSocial.h"
#include "game/online/MultiplayerClient.h"
#include "game/world/World.h"

namespace hv {

void World::_build_lobby() {
    if (!mp) return;
    auto lobby = std::make_unique<MpLobby>();
    MpLobby* l = static_cast<MpLobby*>(add_child(std::move(lobby)));
    mp_lobby = l;
    l->tree_exiting.connect([this]() { mp_lobby = nullptr; }, life());
    l->setup(this, mp);

    if (!hud) return;
    auto social = std::make_unique<MpSocial>();
    MpSocial* s = static_cast<MpSocial*>(hud->add_child(std::move(social)));
    mp_social = s;
    s->tree_exiting.connect([this]() { mp_social = nullptr; }, life());
    s->setup(this, mp);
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
