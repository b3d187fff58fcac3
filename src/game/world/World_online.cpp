// Online rooms in the world: the relay client made in the boot, the rider state
// it sends ten times a second, rooms started from the title, an invite
// followed, the room's events as toasts and status lines, one remote rider per
// other member, the HUD's room line and its Leave button.
#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/platform/LocalService.h"
#include "engine/platform/PageScript.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/render/Model.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiLayer.h"
#include "game/online/MultiplayerClient.h"
#include "game/online/RemotePlayer.h"
#include "game/people/Driver.h"
#include "game/people/OnFoot.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/Lang.h"
#include "game/vehicles/Boats.h"
#include "game/world/World.h"

namespace hv {

// Ties the relay client to the game world. Starting from the title readies the vehicle, driver and
// identity first, then asks the client for a room; the drive itself begins only when the client
// signals that the room was joined. From then on the client pulls the player's state through a
// callback, and a sync pass matches the remote riders to the client's player table. The client
// pointer is cleared when its node leaves the tree, so code that may run later tests it first.
std::string World::launch_invite;
bool World::launch_quick_play = false;

void World::_boot_online() {
    _build_multiplayer();
    _build_lobby();
    _build_voice();
}

void World::_build_multiplayer() {
    mp_root = add<Node3D>("RemotePlayers");
    auto c = std::make_unique<MultiplayerClient>();
    // The settings' relay, else the game's own service's; else none.
    const LocalService* own = LocalService::current();
    c->server_url = !mp_url.empty() ? mp_url : own ? own->relay_url() : std::string();
    // In a browser a friend's link must open this same page; elsewhere it leads to
    // the page on the relay's own site.
    if (PageScript::available()) {
        const std::string page = PageScript::ask("location.origin+location.pathname");
        // rfind with position 0 is a prefix test. A page opened by another scheme, such as file,
        // leaves the client's own invite base in place.
        if (page.rfind("https://", 0) == 0 || page.rfind("http://", 0) == 0) c->invite_base = page;
    }
    // The tree owns the client and mp only borrows it, which is why the next connection clears mp
    // when the node exits. The life() argument ties each connection to this world, whose pointer
    // the lambdas capture.
    mp = static_cast<MultiplayerClient*>(add_child(std::move(c)));
    mp->tree_exiting.connect([this]() { mp = nullptr; }, life());
    // Who the player is goes to the client now, so even the first greeting names them.
    _mp_hand_identity();
    mp->room_joined.connect([this](const std::string& code) { _on_mp_room_joined(code); }, life());
    mp->connect_failed.connect([this](const std::string& why) { _on_mp_connect_failed(why); }, life());
    mp->disconnected.connect([this]() { _on_mp_disconnected(); }, life());
    mp->error_received.connect([this](const std::string& code, const std::string& msg) { _on_mp_error(code, msg); },
                               life());
    mp->server_outdated.connect(
        [this]() {
            if (state != State::TITLE) toast("Chat, mic and shared weather need the game server to be updated");
        },
        life());
    mp->player_joined.connect(
        [this](const json& p) {
            // The count is refreshed before the early return, so the room line is right even when
            // no toast is shown.
            _update_mp_hud();
            if (state == State::TITLE || !mp) return;
            // The default covers a missing name; the test after it covers a name that is present
            // but empty.
            std::string name = Json::str(p, "name", "Player");
            if (name.empty()) name = "Player";
            toast(Lang::tf("%s joined  •  %d/10", {name, mp->player_count()}), false);
        },
        life());
    mp->player_left.connect([this](int) { _update_mp_hud(); }, life());
    mp->state_provider = [this]() { return _mp_state(); };
    hud_actions["mp_leave"] = [this]() { _on_mp_leave_pressed(); };
    _mp_invite_code = _invite_code_from_page();
    // The key is emptied first and read only when a code was found, so a key never stands without
    // its room.
    _mp_invite_key.clear();
    if (!_mp_invite_code.empty())
        _mp_invite_key = MultiplayerClient::key_from(
            PageScript::available() ? PageScript::ask("(location.search||'')+'&'+(location.hash||'')") : launch_invite);
    // Followed 1.2 s on, and never before the title stands: a room joined
    // behind the loading screen would start the drive under it.
    auto later = [this](std::function<void()> fn) {
        // The timer belongs to the tree, so without one nothing can be scheduled. The callback is
        // captured by value because it must outlive this function.
        if (!tree()) return;
        tree()->after(
            1.2,
            [this, fn]() {
                // If the boot takes longer than the 1.2 s, the action waits for the booted signal
                // and runs once.
                if (is_booted())
                    fn();
                else
                    booted.connect_once([fn]() { fn(); }, life());
            },
            life());
    };
    if (!_mp_invite_code.empty()) {
        later([this]() { _follow_invite(); });
    } else if (launch_quick_play) {
        // The flag is static and would outlast this world, so it is cleared as it is used;
        // otherwise the next world built in the same process would start a quick game again. An
        // invite takes precedence over it.
        launch_quick_play = false;
        later([this]() { _mp_start("quick"); });
    }
}

void World::_mp_hand_identity() {
    if (!mp) return;
    mp->player_name = player_name.empty() ? std::string("Player") : player_name;
    // Whatever is not "bike" is sent as "car", so the client gets one of two known words.
    mp->player_vehicle = vehicle_choice == "bike" ? "bike" : "car";
    mp->player_character = std::clamp(character_choice, 0, CHARACTER_COUNT - 1);
}

std::string World::_invite_code_from_page() const {
    // In a browser the page's query and fragment, joined by "&" (empty when the page
    // refuses); a desktop run is handed its invite link on the command line.
    const std::string address =
        PageScript::available() ? PageScript::ask("(location.search||'')+'&'+(location.hash||'')") : launch_invite;
    // A page with neither query nor fragment yields just "&", which holds no "room=" and so gives
    // an empty code.
    if (address.find("room=") == std::string::npos) return "";
    return MultiplayerClient::code_from(address);
}

void World::_follow_invite() {
    if (_mp_invite_code.empty() || state != State::TITLE || !mp) return;
    // Copies are taken because the members are cleared before the values are used. Clearing them
    // makes the invite work once: coming back to the title does not join the same room again.
    const std::string code = _mp_invite_code, key = _mp_invite_key;
    _mp_invite_code.clear();
    _mp_invite_key.clear();
    _set_mp_title_status(Lang::tf("Joining room %s from your invite link…", {code}));
    _mp_start("join", code, "", key);
}

void World::_set_mp_title_status(const std::string& text) {
    if (mp_title_status) mp_title_status->text = text;
}

void World::_mp_start(const std::string& kind, const std::string& code, const std::string& room_name,
                      const std::string& key) {
    if (state != State::TITLE || !mp) return;
    if (setup_layer && setup_layer->visible()) return;
    if (kind == "join") {
        std::string c = code;
        // A blank code survives both erases: the first find returns npos and empties the string,
        // the second returns npos, which plus one is 0. The length test then counts only what lies
        // between the blanks, so "  12 " has 2 characters and is refused.
        c.erase(0, c.find_first_not_of(" \t\r\n"));
        c.erase(c.find_last_not_of(" \t\r\n") + 1);
        if (c.size() < 4) {
            _set_mp_title_status(Lang::t("A room code has 4 digits"));
            return;
        }
    }
    if (player_name.empty()) player_name = "Player";
    // A bike that was chosen but does not exist falls back to the car; with neither, the active
    // vehicle stays as it was.
    if (vehicle_choice == "bike" && bike)
        active_vehicle = bike;
    else if (car)
        active_vehicle = car;
    // Only the chosen vehicle may stay active, and either pointer can be null.
    for (Vehicle* v : {car, bike})
        if (v && v != active_vehicle) v->active = false;
    // A saved ride goes back to its resume place, or stays put if there is none. A fresh start
    // goes to the spawn point now and is moved to its own seat once the room has given the player
    // an id.
    if (has_progress) {
        const auto at = _resume_placement();
        if (at && active_vehicle) active_vehicle->place_at(at->pos, at->yaw);
    } else if (active_vehicle) {
        _place_at_spawn(active_vehicle);
    }
    // The figure is rebuilt only when the chosen character differs from the present one; otherwise
    // it just changes vehicle. The clamp keeps an out-of-range saved choice from indexing past the
    // table.
    const Character& who = CHARACTERS[static_cast<size_t>(std::clamp(character_choice, 0, CHARACTER_COUNT - 1))];
    if (!driver || driver->character_id != who.id) {
        _make_driver();
    } else if (active_vehicle && driver->vehicle != active_vehicle) {
        driver->attach(active_vehicle);
    }
    _update_vehicle_label();
    if (player_label) player_label->text = player_name;
    // Name, vehicle and character may have changed since the boot, so they are handed over again
    // before the request goes out.
    _mp_hand_identity();
    _set_mp_title_status(Lang::t("Connecting…"));
    // These calls only ask for a room. The outcome arrives later through the signals connected in
    // _build_multiplayer.
    if (kind == "create")
        mp->create_room(false);
    else if (kind == "create_public")
        mp->create_room(true, room_name);
    else if (kind == "quick")
        mp->quick_join();
    else if (kind == "join")
        mp->join_room(code, key);
}

json World::_mp_state() const {
    if (!active_vehicle) return json::object();
    // An empty object stands for no usable state. Photo mode is let through, so a player taking
    // pictures still reports the vehicle.
    if (state != State::DRIVING && state != State::ONFOOT && state != State::BOAT && state != State::PHOTO)
        return json::object();
    const glm::vec3 p(active_vehicle->view_transform()[3]);
    const float yaw = active_vehicle->view_yaw();
    const float speed = active_vehicle->speed;
    // JSON has no way to write NaN or infinity, so a single bad number drops the whole state.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(yaw) ||
        !std::isfinite(speed))
        return json::object();
    // The vehicle is described even when the player has left it. Walking or sailing adds "mode",
    // "at" and "mv" on top; a driver's state has none of these.
    json s = {{"pos", {p.x, p.y, p.z}},
              {"yaw", yaw},
              {"speed", speed},
              {"vehicle", active_vehicle == bike ? "bike" : "car"},
              {"character", std::clamp(character_choice, 0, CHARACTER_COUNT - 1)}};
    if (state == State::ONFOOT && onfoot) {
        const glm::vec3 at = onfoot->global_position();
        s["mode"] = "foot";
        // Four numbers: the position, then the heading.
        s["at"] = {at.x, at.y, at.z, onfoot->face_yaw()};
        s["mv"] = onfoot->speed_now;
    }
    // Afloat: the others see the boat where it is, not the car parked at the shore.
    if (state == State::BOAT && boats_sys && boats_sys->player_boat) {
        const glm::vec3 at = boats_sys->player_boat->global_position();
        const float heading = boats_sys->player_yaw, mv = boats_sys->player_speed;
        // A bad boat value drops only the boat's fields, and the vehicle's record, already
        // checked, still goes out.
        if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && std::isfinite(heading) &&
            std::isfinite(mv)) {
            s["mode"] = "boat";
            s["at"] = {at.x, at.y, at.z, heading};
            s["mv"] = mv;
        }
    }
    return s;
}

// Falls through in order: the walker, the boat, the vehicle, then the origin. States other than on
// foot and afloat answer with the vehicle, and so does a missing walker or boat.
glm::vec3 World::player_position() const {
    if (state == State::ONFOOT && onfoot) return onfoot->global_position();
    if (state == State::BOAT && boats_sys && boats_sys->player_boat) return boats_sys->player_boat->global_position();
    if (active_vehicle) return active_vehicle->global_position();
    return glm::vec3(0.0f);
}

void World::_on_mp_room_joined(const std::string& code) {
    if (mp) Log::info(strf("world: in room %s with %d riders", code.c_str(), mp->player_count()));
    _update_mp_hud();
    // Hidden, not closed: the connection now holds the room.
    _hide_lobby();
    // Joining from the title starts the drive. Seats depend on the player's id, which is known
    // only now, hence this second placement after the one in _mp_start. A room joined from any
    // other state leaves the player where they are.
    if (state == State::TITLE) {
        // A fresh start waits at its own seat; a saved ride keeps its own place.
        if (mp && !has_progress && active_vehicle) _place_at_spawn(active_vehicle, mp->seat_of(mp->my_id));
        begin_drive();
    }
    if (!mp) return;
    // A public room is announced by name and code, a private one by the code to share.
    if (mp->room_public)
        toast(Lang::tf("%s  •  %d/10 riders  •  code %s", {mp->room_name, mp->player_count(), code}), false);
    else
        toast(Lang::tf("Private room %s — give this code, or the Invite link, to your friends", {mp->share_code()}));
}

void World::_on_mp_connect_failed(const std::string& reason) {
    Log::info("world: online play could not start: " + reason);
    if (state == State::TITLE)
        _set_mp_title_status(Lang::t("Could not reach the server — you are playing offline"));
    else if (state == State::DRIVING)
        toast("Could not reach the server — playing offline");
}

void World::_on_mp_disconnected() {
    // With the connection gone no new states arrive, and riders left in place would stand frozen.
    _clear_mp_remotes();
    _update_mp_hud();
    if (state == State::DRIVING) toast("Connection lost — playing offline");
}

void World::_on_mp_error(const std::string& /*code*/, const std::string& msg) {
    if (state == State::TITLE)
        _set_mp_title_status(msg);
    else if (state == State::DRIVING)
        toast(msg, false);
}

void World::_update_mp_hud() {
    if (!mp_status_label) return;
    // False also when there is no client, so past the early return below mp can be used without
    // another test.
    const bool in = mp && mp->in_room();
    mp_status_label->set_visible(in);
    if (mp_leave_button) mp_leave_button->set_visible(in);
    if (!in) return;
    if (mp->room_public)
        mp_status_label->text = Lang::tf("%s  •  %s  •  %d/10", {mp->room_name, mp->room_code, mp->player_count()});
    else
        mp_status_label->text = Lang::tf("Private room %s  •  %d/10", {mp->share_code(), mp->player_count()});
}

void World::_on_mp_leave_pressed() {
    play_click();
    if (mp) mp->leave();
    // Riders are removed here directly, without waiting for a sync pass to notice that they are
    // gone.
    _clear_mp_remotes();
    _update_mp_hud();
    toast("Room chhod diya — offline drive jaari hai");
}

void World::_mp_leave_for_title() {
    if (mp) mp->leave();
    _clear_mp_remotes();
    _update_mp_hud();
    // Wipes a leftover line such as "Connecting…", which would otherwise greet the player back at
    // the title.
    _set_mp_title_status("");
}

std::string World::_mp_look(const json& rec) {
    std::string name = Json::str(rec, "name", "Player");
    // Vehicle, character and name joined into one comparable string, such as "car|0|Player". A
    // change in any of the three gives a different string, which makes _sync_mp_remotes replace
    // the rider.
    return Json::str(rec, "vehicle", "car") + "|" + std::to_string(Json::integer(rec, "character", 0)) + "|" + name;
}

RemotePlayer* World::_make_remote_player(const json& rec) {
    if (!mp_root) return nullptr;
    const bool bike_kind = Json::str(rec, "vehicle", "car") == "bike";
    const std::string vpath = std::string(MODELS) + "/" + (bike_kind ? "roadster.glb" : "suv.glb");
    // Models are cached by path, so riders with the same vehicle share one. A failed load leaves
    // the entry null and is tried again on the next call.
    std::shared_ptr<Model>& vscene = _mp_models[vpath];
    if (!vscene) vscene = _load_scene(vpath);
    if (!vscene) return nullptr;
    // Clamped while still 64 bits wide. Narrowed first, a received 4294967297 would typically wrap
    // to 1; clamped first, it becomes the last character.
    const int ci = static_cast<int>(std::clamp<long long>(Json::integer(rec, "character", 0), 0, CHARACTER_COUNT - 1));
    const std::string cpath = std::string(CHARACTER_DIR) + "/" + CHARACTERS[static_cast<size_t>(ci)].id + ".glb";
    std::shared_ptr<Model>& cscene = _mp_models[cpath];
    // A missing vehicle model ends the attempt above, but a missing character model is passed to
    // setup as null, which decides whether a rider can be made.
    if (!cscene) cscene = _load_scene(cpath);
    auto r = std::make_unique<RemotePlayer>("Remote_" + std::to_string(Json::integer(rec, "id", 0)));
    json info = rec;
    info["character"] = ci;
    if (!r->setup(info, vscene.get(), cscene.get(), &terrain)) return nullptr;
    // Looked up at each call rather than captured, so the rider follows whichever camera exists
    // then.
    r->eye = [this]() { return cam ? cam->global_position() : glm::vec3(0.0f); };
    return static_cast<RemotePlayer*>(mp_root->add_child(std::move(r)));
}

void World::_sync_mp_remotes() {
    if (!mp) return;
    // First pass: drop riders whose player has left, and any entry under the player's own id.
    // erase returns the next iterator, so the loop advances itself only when nothing was removed.
    for (auto it = mp_remotes.begin(); it != mp_remotes.end();) {
        if (!mp->players.count(it->first) || it->first == mp->my_id) {
            if (it->second) it->second->queue_free();
            it = mp_remotes.erase(it);
        } else {
            ++it;
        }
    }
    // Failures are forgotten for players who have left, so one who comes back under the same id
    // gets a new attempt.
    for (auto it = _mp_failed.begin(); it != _mp_failed.end();)
        it = mp->players.count(it->first) ? std::next(it) : _mp_failed.erase(it);
    for (const auto& [id, rec] : mp->players) {
        if (id == mp->my_id || id == 0) continue;
        const std::string look = _mp_look(rec);
        auto have = mp_remotes.find(id);
        if (have != mp_remotes.end() && have->second) {
            RemotePlayer* r = have->second;
            if (_mp_look(
                    json{{"vehicle", r->vehicle_kind}, {"character", r->character_index}, {"name", r->player_name}}) !=
                look) {
                // A rider whose look changed is replaced, not altered: freed and erased here, then
                // made anew below in the same pass.
                r->queue_free();
                mp_remotes.erase(have);
                have = mp_remotes.end();
            }
        }
        if (have == mp_remotes.end()) {
            // A look that could not be made is not tried again until it changes.
            auto failed = _mp_failed.find(id);
            if (failed != _mp_failed.end() && failed->second == look) continue;
            RemotePlayer* r = _make_remote_player(rec);
            if (!r) {
                _mp_failed[id] = look;
                Log::warning("world: the rider of player " + std::to_string(id) + " could not be made");
                continue;
            }
            _mp_failed.erase(id);
            // emplace returns the new entry's iterator, so a rider just made receives its state
            // below without waiting for the next pass.
            have = mp_remotes.emplace(id, r).first;
        }
        auto st = mp->remote_states.find(id);
        // A player may be listed before any state has arrived; the rider then exists without one
        // for now.
        if (st != mp->remote_states.end()) have->second->push_state(st->second);
    }
}

void World::_clear_mp_remotes() {
    for (auto& [id, r] : mp_remotes)
        if (r) r->queue_free();
    mp_remotes.clear();
    // Past failures go too, so the next room starts with every look untried.
    _mp_failed.clear();
}

} // namespace hv
