// Voice chat in the world: the social panel's own, or made on the relay client
// when there is no panel; the touch controls' room and MIC buttons ask about
// it, and the microphone is off whenever the player is no longer in a room.
#include "game/menus/TouchControls.h"
#include "game/online/MpSocial.h"
#include "game/online/MpVoice.h"
#include "game/online/MultiplayerClient.h"
#include "game/core/Lang.h"
#include "game/world/World.h"

namespace hv {

void World::_build_voice() {
    if (mp_voice || !mp) return;
    if (mp_social && mp_social->voice) {
        mp_voice = mp_social->voice;
    } else {
        mp_voice = static_cast<MpVoice*>(mp->add_child(std::make_unique<MpVoice>("Voice")));
        mp_voice->setup(mp);
        mp_voice->mic_lost.connect([this]() { toast(Lang::t(mp_voice->mic_error)); }, life());
    }
    mp_voice->tree_exiting.connect([this]() { mp_voice = nullptr; }, life());
    if (touch) {
        touch->in_room = [this]() { return mp && mp->in_room(); };
        touch->mic_live = [this]() { return mp_voice && mp_voice->mic_on; };
    }
    hud_actions["mic"] = [this]() {
        if (mp_social) {
            mp_social->toggle_mic();
            return;
        }
        if (!mp_voice) return;
        const bool on = !mp_voice->mic_on;
        if (on && !(mp && mp->in_room())) return;
        if (!mp_voice->set_mic(on)) {
            toast(Lang::t(mp_voice->mic_error));
            return;
        }
        toast(Lang::t(on ? "Microphone ON — your room can hear you" : "Microphone off"));
    };
}

} // namespace hv
