/*
 * Keeps one WebSocket to the relay and mirrors the room it reports. A request is stored in
 * _pending, opens a socket when there is none, and goes out at once when connected or else when
 * the relay says welcome. update drives the connection: it polls the socket, passes messages to
 * _handle, sends pings and the player's state, and counts down the tries to get back into a lost
 * room. _handle writes the mirrored fields before it emits, so listeners find them up to date.
 * Names are cut to length, and positions outside fixed bounds are refused.
 */
#include "game/online/MultiplayerClient.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/net/WebSocket.h"

namespace hv {

namespace {

// Positions from peers farther than this from the origin are nowhere in the hills.
constexpr double WORLD_REACH = 100000.0;
constexpr double SPEED_REACH = 400.0;
// Beyond this a yaw drops the whole entry in _on_states, while a bad `at` angle only leaves has_at
// false.
constexpr double ANGLE_REACH = 1000.0;

std::string trim(const std::string& s) {
    const char* blank = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(blank);
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(blank) - a + 1);
}

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool finite_in(const json& v, double reach, double& out) {
    if (!v.is_number()) return false;
    // Written even when the test below fails, so callers must look at the result before they use
    // it.
    out = v.get<double>();
    return std::isfinite(out) && std::fabs(out) <= reach;
}

// A number under `key`: the fallback when missing, false when present but unusable.
bool number_at(const json& obj, const char* key, double reach, double fallback, double& out) {
    auto it = obj.find(key);
    // A null counts as missing. A string under the key is different: it fails, and the caller
    // drops the entry.
    if (it == obj.end() || it->is_null()) {
        out = fallback;
        return true;
    }
    return finite_in(*it, reach, out);
}

// A member's record as the client keeps it: its own four keys, cleaned.
json player_record(const json& in) {
    json r = json::object();
    r["id"] = static_cast<int>(Json::integer(in, "id", 0));
    const std::string name = MultiplayerClient::cut(Json::str(in, "name", "Player"), MultiplayerClient::NAME_CAP);
    r["name"] = name;
    r["vehicle"] = Json::str(in, "vehicle") == "bike" ? "bike" : "car";
    r["character"] = static_cast<int>(std::clamp<long long>(Json::integer(in, "character", 0), 0, 1000));
    return r;
}

} // namespace

MultiplayerClient::MultiplayerClient() : Node("Multiplayer") {
    // The room goes on while the game is paused.
    set_process_mode(ProcessMode::ALWAYS);
}

MultiplayerClient::~MultiplayerClient() = default;

int64_t MultiplayerClient::_now_msec() const {
    // An injected clock comes first, then the scene tree's, and without either the time summed
    // from update's steps.
    if (clock_msec) return clock_msec();
    if (tree()) return static_cast<int64_t>(tree()->clock().ticks_msec());
    return static_cast<int64_t>(_own_time * 1000.0);
}

std::string MultiplayerClient::cut(const std::string& s, size_t n) {
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < s.size() && chars < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of a UTF-8 character, so n counts characters, not bytes,
        // and the limit does not split one: "é" takes 2 bytes and counts once. A stray
        // continuation byte gives 0 and ends the text there.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) break;
        // Control characters are dropped without counting toward n, so a name or chat line stays
        // on one line.
        if (len == 1 && (c < 0x20 || c == 0x7f)) {
            ++i;
            continue;
        }
        out.append(s, i, len);
        i += len;
        ++chars;
    }
    return out;
}

bool MultiplayerClient::valid_code(const std::string& code) {
    if (code.size() != 4) return false;
    for (char c : code)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

std::string MultiplayerClient::invite_base_for(const std::string& relay_url) {
    // The relay's site serves the game's page, so the link leads where the rooms are.
    const size_t scheme_end = relay_url.find("://");
    if (scheme_end == std::string::npos) return "";
    const std::string scheme = relay_url.substr(0, scheme_end);
    // The secure scheme stays secure: wss leads to https and ws to http. Any other scheme gives no
    // link. A port stays with the host, and path and query are cut off.
    const std::string web = scheme == "wss" ? "https" : scheme == "ws" ? "http" : "";
    if (web.empty()) return "";
    const size_t host_at = scheme_end + 3;
    const size_t path_at = relay_url.find_first_of("/?#", host_at);
    const std::string host =
        relay_url.substr(host_at, path_at == std::string::npos ? std::string::npos : path_at - host_at);
    if (host.empty()) return "";
    return web + "://" + host + INVITE_PATH;
}

std::string MultiplayerClient::invite_link(const std::string& code, const std::string& key) const {
    const std::string base = invite_base.empty() ? invite_base_for(server_url) : invite_base;
    if (base.empty()) return "";
    std::string link = base + "?room=" + upper(trim(code));
    if (!trim(key).empty()) link += "&key=" + trim(key);
    return link;
}

std::string MultiplayerClient::share_code() const {
    // Code 4821 with key 73920458 gives "4821-73920458", which code_from and key_from can take
    // apart again.
    if (room_key.empty()) return room_code;
    return room_code + "-" + room_key;
}

// In a link, the digits after "key=". Typed, the digits that follow the code,
// with blanks and dashes between groups skipped ("4821-7392 0458"); anything
// else ends it. At most KEY_MAX digits.
std::string MultiplayerClient::key_from(const std::string& text) {
    const std::string s = trim(text);
    std::string key;
    const size_t at = s.find("key=");
    if (at != std::string::npos) {
        // Strict in a link: the first character that is no digit ends the key, blanks and dashes
        // included.
        for (size_t i = at + 4; i < s.size() && key.size() < KEY_MAX && s[i] >= '0' && s[i] <= '9'; ++i)
            key += s[i];
        return key;
    }
    std::string rest = s;
    const size_t room = rest.find("room=");
    if (room != std::string::npos) rest = rest.substr(room + 5);
    rest = upper(rest);
    // Walk past the code exactly as code_from reads it.
    size_t i = 0, got = 0;
    for (; i < rest.size() && got < 4; ++i) {
        const char c = rest[i];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            ++got;
        else if (got > 0)
            return "";
    }
    if (got < 4) return "";
    // From "AB12-77 05x9" this collects 7705 and stops at the X.
    for (; i < rest.size() && key.size() < KEY_MAX; ++i) {
        const char c = rest[i];
        if (c >= '0' && c <= '9')
            key += c;
        else if (c != ' ' && c != '-')
            break;
    }
    return key;
}

// Trim; keep what follows the first "room="; upper-case; collect letters and
// digits until there are four, stopping at any other character once the code
// has begun (before that, other characters are skipped). Four or nothing.
std::string MultiplayerClient::code_from(const std::string& text) {
    std::string s = trim(text);
    const size_t at = s.find("room=");
    if (at != std::string::npos) s = s.substr(at + 5);
    s = upper(s);
    std::string code;
    for (char c : s) {
        // Nothing past the fourth character is looked at, so "hello" gives HELL, while "ab-12"
        // gives nothing because the dash comes too early.
        if (code.size() == 4) break;
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            code += c;
        else if (!code.empty())
            break;
    }
    return code.size() == 4 ? code : "";
}

// --- requests ----------------------------------------------------------------

void MultiplayerClient::create_room(bool is_public, const std::string& name) {
    // One request waits at a time: a later create, quick or join call replaces it if it has not
    // been sent.
    _pending = Request::CREATE;
    _pending_public = is_public;
    _pending_name = cut(trim(name), ROOM_NAME_MAX);
    _connect_if_needed();
}

void MultiplayerClient::quick_join() {
    _pending = Request::QUICK;
    _connect_if_needed();
}

void MultiplayerClient::join_room(const std::string& code, const std::string& key) {
    _pending = Request::JOIN;
    _pending_code = upper(trim(code));
    _pending_key = trim(key);
    _connect_if_needed();
}

void MultiplayerClient::request_rooms() {
    if (phase == Phase::CONNECTED) {
        _send(json{{"t", "list_rooms"}});
        return;
    }
    // Kept apart from _pending, so asking for the list does not push out a waiting create or join;
    // the welcome message sends both.
    _list_wish = true;
    _connect_if_needed();
}

void MultiplayerClient::_connect_if_needed() {
    // While CONNECTING nothing happens here: the request stays in _pending, and the welcome
    // message sends it.
    if (phase == Phase::CONNECTED) {
        _send_request();
    } else if (phase == Phase::OFFLINE) {
        _start_socket();
    }
}

void MultiplayerClient::_send_request() {
    switch (_pending) {
    case Request::CREATE:
        _send(json{{"t", "create_room"}, {"public", _pending_public}, {"name", _pending_public ? _pending_name : ""}});
        break;
    case Request::QUICK:
        _send(json{{"t", "quick_join"}});
        break;
    case Request::JOIN:
        if (_pending_key.empty())
            _send(json{{"t", "join_room"}, {"code", _pending_code}});
        else
            _send(json{{"t", "join_room"}, {"code", _pending_code}, {"key", _pending_key}});
        break;
    case Request::NONE:
        break;
    }
    // Cleared once sent, so the next welcome does not repeat it.
    _pending = Request::NONE;
}

void MultiplayerClient::leave() {
    // Forgotten first, or update would find a room to get back into and rejoin what the player has
    // just left.
    _rejoin_code.clear();
    _rejoin_key.clear();
    _rejoin_left = 0;
    if (phase == Phase::CONNECTED && in_room()) _send(json{{"t", "leave"}});
    _clear_connection();
    if (_ws) {
        // Kept a moment so the leave and the close handshake still go out.
        _ws->close();
        // The move leaves _ws null, so a new connection can start at once while update polls this
        // one until it is closed.
        _closing = std::move(_ws);
    }
    phase = Phase::OFFLINE;
}

void MultiplayerClient::cut_connection() {
    // Only the socket closes; the room fields stay, so update, once it finds the socket closed,
    // treats it as a lost connection and starts the tries to get back in.
    if (_ws) _ws->close(4000, "cut");
}

void MultiplayerClient::set_room_data(const json& data) {
    // Only the host writes room data. The local copy changes at once, without room_data_changed.
    if (phase != Phase::CONNECTED || !am_host() || server_old || !data.is_object()) return;
    room_data = data;
    _send(json{{"t", "room_set"}, {"data", data}});
}

void MultiplayerClient::send_chat(const std::string& text) {
    // Trimmed and cut before the empty test, so a line of blanks or control characters sends
    // nothing.
    const std::string words = cut(trim(text), CHAT_MAX);
    if (words.empty() || phase != Phase::CONNECTED || !in_room()) return;
    if (server_old) {
        server_outdated.emit();
        return;
    }
    _send(json{{"t", "chat"}, {"text", words}});
}

void MultiplayerClient::send_voice(const std::string& frame) {
    // Voice that cannot go out is dropped without a signal, unlike chat to an old relay, since
    // frames come about twenty a second.
    if (!_ws || phase != Phase::CONNECTED || !in_room() || server_old || frame.empty() || frame.size() > VOICE_MAX)
        return;
    _ws->send_binary(frame);
}

void MultiplayerClient::_send(const json& j) {
    if (!_ws) return;
    _ws->send_text(Json::dump(j));
}

// --- the connection ----------------------------------------------------------

void MultiplayerClient::_start_socket() {
    if (server_url.empty()) {
        Log::info("Multiplayer: no relay address is set");
        phase = Phase::OFFLINE;
        connect_failed.emit("No relay address is set");
        return;
    }
    _ws = std::make_unique<WebSocket>();
    // Nothing the relay sends is anywhere near this; a bigger message ends the connection.
    _ws->set_max_message_size(256 * 1024);
    if (!ca_file.empty()) _ws->set_ca_file(ca_file);
    _socket_closed = false;
    if (!_ws->connect(server_url)) {
        Log::warning("Multiplayer: cannot connect to " + server_url + ": " + _ws->error());
        _ws.reset();
        // The phase is OFFLINE before the signal, so a listener may ask again straight away and
        // open a new socket.
        phase = Phase::OFFLINE;
        connect_failed.emit("Could not start the connection");
        return;
    }
    phase = Phase::CONNECTING;
    _connect_t = 0.0;
}

void MultiplayerClient::_clear_connection() {
    // The rejoin fields and _list_wish are left alone, as the way back to a lost room must survive
    // this. _pending goes too, so a request caught by a failure is not sent later.
    my_id = 0;
    room_code.clear();
    room_key.clear();
    room_name.clear();
    room_public = false;
    room_host = 0;
    players.clear();
    join_order.clear();
    remote_states.clear();
    room_data = json::object();
    _pending = Request::NONE;
}

void MultiplayerClient::_on_connect_failed(const std::string& reason) {
    _ws.reset();
    phase = Phase::OFFLINE;
    _clear_connection();
    if (!_rejoin_code.empty()) {
        // Silent until the last try.
        if (_rejoin_left <= 0) {
            _rejoin_code.clear();
            disconnected.emit();
        }
        return;
    }
    connect_failed.emit(reason);
}

void MultiplayerClient::_on_socket_closed_connected() {
    const std::string code = room_code;
    const std::string key = room_key;
    _ws.reset();
    phase = Phase::OFFLINE;
    _clear_connection();
    if (!code.empty()) {
        _rejoin_code = code;
        _rejoin_key = key;
        _rejoin_left = REJOIN_TRIES;
        _rejoin_t = REJOIN_FIRST;
        Log::info("Multiplayer: connection lost in room " + code + "; getting back in");
        // 0 says the connection is lost and no try has begun; update then reports 1, 2 and so on
        // up to REJOIN_TRIES.
        reconnecting.emit(0);
        return;
    }
    // Outside a room (also a rejoin try that opened and closed again before the room).
    if (!_rejoin_code.empty() && _rejoin_left <= 0) _rejoin_code.clear();
    disconnected.emit();
}

void MultiplayerClient::update(double dt) {
    // A negative step would run the timers backwards, and a NaN added to one would never leave it.
    if (!std::isfinite(dt) || dt < 0.0) dt = 0.0;
    _own_time += dt;
    // A listener may destroy this client while a signal runs. The weak pointer outlives it, so
    // each test of `alive` must come before the next use of a member.
    std::weak_ptr<int> alive = _alive;
    if (_closing) {
        _closing->poll();
        if (_closing->state() == WebSocket::State::CLOSED) _closing.reset();
    }

    if (!_ws) {
        if (!_rejoin_code.empty() && _rejoin_left > 0) {
            _rejoin_t -= dt;
            if (_rejoin_t <= 0.0) {
                // Set before the try but counted down only while there is no socket, so the full
                // gap follows a failed try.
                _rejoin_t = REJOIN_GAP;
                --_rejoin_left;
                reconnecting.emit(REJOIN_TRIES - _rejoin_left);
                if (alive.expired()) return;
                join_room(_rejoin_code, _rejoin_key);
            }
        }
        return;
    }
    _ws->poll();
    const bool open = _ws->is_open();
    const bool closed = _ws->state() == WebSocket::State::CLOSED;

    if (phase == Phase::CONNECTING) {
        _connect_t += dt;
        if (open) {
            phase = Phase::CONNECTED;
            _ping_t = 0.0;
            _send_t = 0.0;
            // hello goes out ahead of the signal, so that a request made by a listener follows it
            // on the wire.
            _send(json{
                {"t", "hello"}, {"name", player_name}, {"vehicle", player_vehicle}, {"character", player_character}});
            connected.emit();
            if (alive.expired() || !_ws) return;
        } else if (closed) {
            _on_connect_failed("Could not reach the server");
            return;
        } else if (_connect_t >= CONNECT_TIMEOUT) {
            _on_connect_failed("Connection timed out");
            return;
        } else {
            return;
        }
    }
    if (phase != Phase::CONNECTED || !_ws) return;

    if (closed) {
        // What was still waiting is dropped with the socket.
        _on_socket_closed_connected();
        return;
    }
    WebSocket::Message m;
    // Tested anew each turn, because a message's listener may call leave, which takes _ws away.
    while (_ws && phase == Phase::CONNECTED && _ws->pop_message(m)) {
        if (m.binary)
            _handle_binary(m.data);
        else
            _handle(m.data);
        if (alive.expired()) return;
    }
    if (!_ws || phase != Phase::CONNECTED) return;

    _ping_t += dt;
    if (_ping_t >= PING_SEC) {
        _ping_t = 0.0;
        _send(json{{"t", "ping"}});
    }
    if (in_room() && state_provider) {
        _send_t += dt;
        if (_send_t >= 1.0 / SEND_HZ) {
            // Reset to zero, not reduced by the period, so a long step sends one state instead of
            // a burst.
            _send_t = 0.0;
            json s = state_provider();
            if (s.is_object() && !s.empty()) {
                s["t"] = "state";
                _send(s);
            }
        }
    }
}

// --- what the relay says -----------------------------------------------------

void MultiplayerClient::_handle_binary(const std::string& bytes) {
    if (bytes.size() <= 2) return;
    // The sender id comes first, low byte first: 0x2C 0x01 is 44 + 256 = 300. A message of two
    // bytes has no sound in it and is ignored.
    const int id = static_cast<unsigned char>(bytes[0]) + 256 * static_cast<unsigned char>(bytes[1]);
    voice_received.emit(id, bytes.substr(2));
}

void MultiplayerClient::_on_states(const json& list) {
    if (!list.is_array()) return;
    const int64_t stamp = _now_msec();
    for (const json& e : list) {
        if (!e.is_object()) continue;
        const int id = static_cast<int>(Json::integer(e, "id", 0));
        // Our own entry would show the player as one of the others, and 0 is what a missing id
        // reads as.
        if (id == 0 || id == my_id) continue;
        StateSample s;
        s.rx_msec = stamp;
        // Anything not finite or outside the world drops the whole entry.
        auto pos = e.find("pos");
        if (pos != e.end()) {
            if (!pos->is_array() || pos->size() != 3) continue;
            double p[3];
            bool ok = true;
            for (int i = 0; i < 3; ++i)
                ok = ok && finite_in((*pos)[i], WORLD_REACH, p[i]);
            if (!ok) continue;
            s.pos = glm::vec3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        }
        double yaw = 0, speed = 0, mv = 0;
        if (!number_at(e, "yaw", ANGLE_REACH, 0.0, yaw) || !number_at(e, "speed", SPEED_REACH, 0.0, speed) ||
            !number_at(e, "mv", SPEED_REACH, 0.0, mv))
            continue;
        s.yaw = static_cast<float>(yaw);
        s.speed = static_cast<float>(speed);
        s.mv = static_cast<float>(mv);
        const json rec = player_record(e);
        s.vehicle = rec["vehicle"].get<std::string>();
        s.character = rec["character"].get<int>();
        s.name = rec["name"].get<std::string>();
        const std::string mode = Json::str(e, "mode");
        s.mode = (mode == "foot" || mode == "boat") ? mode : "";
        auto at = e.find("at");
        // Optional and judged on its own: a bad one leaves has_at false and the rest of the entry
        // stands.
        if (at != e.end() && at->is_array() && at->size() == 4) {
            double a[4];
            bool ok = true;
            for (int i = 0; i < 4; ++i)
                ok = ok && finite_in((*at)[i], i == 3 ? ANGLE_REACH : WORLD_REACH, a[i]);
            if (ok) {
                s.has_at = true;
                s.at = glm::vec3(static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2]));
                s.at_yaw = static_cast<float>(a[3]);
            }
        }
        remote_states[id] = s;
        // An entry also refreshes the member's name, vehicle and character, and adds a member not
        // yet known, without player_joined.
        players[id] = rec;
        _note_member(id);
    }
}

void MultiplayerClient::_note_member(int id) {
    // Each id stands once, in the order first seen, and that order gives the seats: with 3, 7, 9
    // the seat of 9 is 2, and 1 once 3 has left.
    if (std::find(join_order.begin(), join_order.end(), id) == join_order.end()) join_order.push_back(id);
}

int MultiplayerClient::seat_of(int id) const {
    const auto it = std::find(join_order.begin(), join_order.end(), id);
    return it == join_order.end() ? -1 : static_cast<int>(it - join_order.begin());
}

void MultiplayerClient::_handle(const std::string& text) {
    json j;
    // Depth is measured on the raw text, before the parser has to descend into it; a message
    // nested deeper than 64 is dropped unparsed.
    if (!Json::nesting_within(text.data(), text.size(), 64) || !Json::parse(text, j) || !j.is_object()) return;
    const std::string t = Json::str(j, "t");
    if (t == "welcome") {
        my_id = static_cast<int>(Json::integer(j, "id", 0));
        if (_list_wish) {
            _list_wish = false;
            _send(json{{"t", "list_rooms"}});
        }
        _send_request();
    } else if (t == "room_joined") {
        const std::string code = Json::str(j, "code");
        // A code that is not 4 characters of 0-9 and A-Z is no room of ours.
        if (!valid_code(code)) return;
        room_code = code;
        // A letter in the code marks a relay without chat, voice and room data: "AB12" sets this,
        // "4821" does not. While it is set, none of the three is sent.
        server_old = code.find_first_not_of("0123456789") != std::string::npos;
        room_name = cut(Json::str(j, "name"), ROOM_NAME_MAX);
        room_public = Json::boolean(j, "public", false);
        room_host = static_cast<int>(Json::integer(j, "host", 0));
        // Kept only as the digits it should be: it goes into links and typed codes.
        room_key = Json::str(j, "key");
        if (room_key.size() > KEY_MAX || room_key.find_first_not_of("0123456789") != std::string::npos)
            room_key.clear();
        if (j.contains("you")) my_id = static_cast<int>(Json::integer(j, "you", my_id));
        const json& d = Json::object(j, "data");
        room_data = d;
        // Being in a room ends the tries to get back, so a later loss starts again with its own
        // code and a full count.
        _rejoin_code.clear();
        _rejoin_key.clear();
        _rejoin_left = 0;
        // The list is the whole room, so members from before are dropped and the seats follow the
        // relay's order.
        players.clear();
        join_order.clear();
        for (const json& p : Json::array(j, "players")) {
            if (!p.is_object()) continue;
            json rec = player_record(p);
            players[rec["id"].get<int>()] = rec;
            _note_member(rec["id"].get<int>());
        }
        // An old relay that leaves the newcomer out still counts it last.
        if (my_id != 0) _note_member(my_id);
        room_joined.emit(room_code);
    } else if (t == "player_joined") {
        const json& p = Json::object(j, "player");
        if (p.empty()) return;
        json rec = player_record(p);
        players[rec["id"].get<int>()] = rec;
        _note_member(rec["id"].get<int>());
        player_joined.emit(rec);
    } else if (t == "player_left") {
        const int id = static_cast<int>(Json::integer(j, "id", 0));
        // Taken out before the signal, so listeners already see the room without this member.
        players.erase(id);
        join_order.erase(std::remove(join_order.begin(), join_order.end(), id), join_order.end());
        remote_states.erase(id);
        player_left.emit(id);
    } else if (t == "states") {
        _on_states(Json::array(j, "players"));
    } else if (t == "room_data") {
        auto d = j.find("data");
        if (d == j.end() || !d->is_object()) return;
        room_data = *d;
        room_data_changed.emit();
    } else if (t == "room_update") {
        // A key left out keeps its old value. New data here comes with room_changed only, not with
        // room_data_changed.
        if (j.contains("name")) room_name = cut(Json::str(j, "name"), ROOM_NAME_MAX);
        if (j.contains("public")) room_public = Json::boolean(j, "public", room_public);
        if (j.contains("host")) room_host = static_cast<int>(Json::integer(j, "host", room_host));
        auto d = j.find("data");
        if (d != j.end() && d->is_object()) room_data = *d;
        room_changed.emit();
    } else if (t == "chat") {
        chat_received.emit(static_cast<int>(Json::integer(j, "id", 0)), cut(Json::str(j, "name", "Player"), NAME_CAP),
                           cut(Json::str(j, "text"), CHAT_MAX));
    } else if (t == "error") {
        const std::string code = Json::str(j, "code");
        const std::string msg = Json::str(j, "msg", "Something went wrong");
        // The relay's answer to a message it does not know. While server_old stays set, further
        // answers of this kind emit nothing.
        if (msg == "Unknown message type") {
            const bool was = server_old;
            server_old = true;
            if (!was) server_outdated.emit();
            return;
        }
        // The room has gone or filled up meanwhile, so more tries are pointless: the loss is
        // reported as disconnected, not as an error.
        if (!_rejoin_code.empty() && (code == "room_not_found" || code == "room_full")) {
            _rejoin_code.clear();
            _rejoin_left = 0;
            disconnected.emit();
            return;
        }
        error_received.emit(cut(code, 40), cut(msg, CHAT_MAX));
    } else if (t == "rooms") {
        public_rooms.clear();
        for (const json& e : Json::array(j, "rooms")) {
            if (public_rooms.size() >= ROOM_LIST_MAX) break;
            if (!e.is_object()) continue;
            RoomListing r;
            r.code = cut(Json::str(e, "code"), 4);
            r.name = cut(Json::str(e, "name"), ROOM_NAME_MAX);
            r.host = cut(Json::str(e, "host"), NAME_CAP);
            // Clamped while still wide, since narrowing first could wrap a huge number into range:
            // 4294967297 would turn into 1.
            r.players = static_cast<int>(std::clamp<long long>(Json::integer(e, "players", 0), 0, 1000));
            r.cap = static_cast<int>(std::clamp<long long>(Json::integer(e, "cap", 10), 1, 1000));
            r.bikes = static_cast<int>(std::clamp<long long>(Json::integer(e, "bikes", 0), 0, 1000));
            r.age = static_cast<int>(std::clamp<long long>(Json::integer(e, "age", 0), 0, 1LL << 30));
            public_rooms.push_back(r);
        }
        online_count = static_cast<int>(std::clamp<long long>(Json::integer(j, "online", 0), 0, 1LL << 30));
        rooms_listed.emit(public_rooms, online_count);
    }
}

} // namespace hv
