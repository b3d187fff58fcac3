/*
 * Passes rider states, chat and voice between WebSocket players who share a room, and keeps the
 * rooms and their codes. accept() wraps a connection in a Peer; what it reads goes to on_text() or
 * on_binary(), and what it is sent waits in its own write queue. A peer holds its room's code and
 * a room holds its members' ids, so _join() and _leave_room() must change both sides together, and
 * a peer has to leave one room before it joins the next. Nothing here takes a lock, so the
 * handlers must not run at the same time.
 */
#include "server/Relay.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/beast/websocket.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <deque>
#include <sodium.h>

#include "engine/core/Log.h"
#include "server/CleanText.h"

namespace hv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

namespace {

// A steady rate with room for a burst: each message takes its cost, and what
// finds the bucket empty is dropped.
struct Bucket {
    double level = -1.0; // full on first use
    Clock::time_point at;
    // With rate 2 and burst 5, five messages of cost 1 pass at once and a sixth is dropped; half a
    // second later 1.0 has come back and one more passes. A cost above `burst` can never pass. The
    // level does not fall below 0 again once set, so a negative one marks a bucket not used yet.
    bool take(double rate, double burst, double cost, Clock::time_point now) {
        if (level < 0.0) {
            level = burst;
        } else {
            level = std::min(burst, level + std::chrono::duration<double>(now - at).count() * rate);
        }
        at = now;
        if (level < cost) return false;
        level -= cost;
        return true;
    }
};

} // namespace

// One connection. Each pending read or write holds a shared_ptr to it, so a Peer can outlive both
// its place in the relay's table and the relay itself. `relay` may therefore be followed only
// while `relay_alive` has not expired.
struct Relay::Peer : std::enable_shared_from_this<Relay::Peer> {
    Peer(beast::tcp_stream stream, std::weak_ptr<int> alive) : ws(std::move(stream)), relay_alive(std::move(alive)) {}

    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    // Messages waiting to go out, each with its binary flag. The text is shared, so a broadcast is
    // built once for all its receivers. The front entry stays here while it is being written, and
    // `queued_bytes` counts it too.
    std::deque<std::pair<std::shared_ptr<const std::string>, bool>> queue;
    size_t queued_bytes = 0;
    bool writing = false;
    // Set once the relay has let this peer go; from then on reads, pushes and new writes stop.
    bool gone = false;
    std::weak_ptr<int> relay_alive;
    Relay* relay = nullptr;

    int id = 0;
    bool greeted = false;
    std::string name = "Player";
    // The name the room shows: `name`, with a number after it when another
    // member of the room already goes by it.
    std::string shown = "Player";
    std::string vehicle = "car";
    int character = 0;
    std::string room; // code, empty outside a room
    Clock::time_point joined_at;
    json state; // the last rider state, without "t"
    std::deque<Clock::time_point> join_times;
    double state_budget = 0.0;
    Clock::time_point state_clock = Clock::now();
    std::string address;
    // Held untouched for as long as the Peer exists, so whatever its release triggers happens when
    // the last handler has let go of the connection.
    std::shared_ptr<void> ticket;
    // Moved on only by whole messages from the player. Pings and pongs do not count, and _sweep()
    // relies on that to find idle connections.
    Clock::time_point last_heard = Clock::now();
    Bucket chat, room_set, voice_frames, voice_bytes;

    void read() {
        ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        // This check comes first because the destructor of the relay closes the sockets, and the
        // reads that end by that still arrive here, when `relay` no longer points at anything.
        if (relay_alive.expired() || gone) return;
        if (ec) {
            // A message over the size limit ends here too: Beast closes with 1009.
            relay->on_gone(shared_from_this());
            return;
        }
        last_heard = Clock::now();
        const bool binary = ws.got_binary();
        std::string data = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        if (binary)
            relay->on_binary(shared_from_this(), data);
        else
            relay->on_text(shared_from_this(), data);
        // The next read starts only after the message has been handled, so one peer's messages are
        // worked through one by one and in order.
        if (!gone) read();
    }

    void push(const std::shared_ptr<const std::string>& text, bool binary, size_t max_bytes) {
        if (gone) return;
        queue.emplace_back(text, binary);
        queued_bytes += text->size();
        if (queued_bytes > max_bytes) {
            // Too slow to keep up: let this one go rather than hold everything for it.
            shut();
            return;
        }
        // A WebSocket stream allows one write at a time. While one is under way the message just
        // waits, and the write's handler picks it up.
        if (!writing) write_next();
    }

    void write_next() {
        if (queue.empty() || gone) {
            writing = false;
            return;
        }
        writing = true;
        auto front = queue.front();
        // The flag belongs to the stream and applies to the next message, so it is set before each
        // write; text and voice may alternate in the queue.
        ws.binary(front.second);
        ws.async_write(asio::buffer(*front.first),
                       [self = shared_from_this(), keep = front.first](beast::error_code ec, size_t) {
                           // Only the Peer's own fields are used in this handler, so it needs no
                           // check that the relay is still there. After an error the queue is left
                           // as it is; the failing read is what removes the peer.
                           if (self->queue.empty()) return;
                           self->queued_bytes -= self->queue.front().first->size();
                           self->queue.pop_front();
                           if (ec) {
                               self->writing = false;
                               return;
                           }
                           self->write_next();
                       });
    }

    // Closes the socket but removes nothing. The pending read then fails, and on_read() calls
    // on_gone(). Because that comes later and not from inside this call, a slow receiver can be
    // shut in the middle of a broadcast without changing the member list or peer table being
    // walked.
    void shut() {
        if (gone) return;
        beast::error_code ec;
        beast::get_lowest_layer(ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(ws).socket().close(ec);
    }
};

namespace {

std::shared_ptr<const std::string> text_of(const json& j) { return std::make_shared<const std::string>(Json::dump(j)); }

// NaN and infinity are refused as well as numbers out of reach, so the double can be passed on and
// compared without surprises.
bool finite_num(const json& v, double reach) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    return std::isfinite(d) && std::fabs(d) <= reach;
}

// A list of n numbers, each finite and within reach; the last one (a heading) within 1000.
bool point_list(const json& v, size_t n, bool last_is_angle) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!finite_num(v[i], last_is_angle && i == n - 1 ? 1000.0 : Relay::WORLD_REACH)) return false;
    return true;
}

} // namespace

Relay::Relay(asio::io_context& ioc, const Options& options) : _ioc(ioc), _options(options), _sweep_timer(ioc) {
    // Codes and keys come from the system's own random source.
    if (sodium_init() < 0) Log::error("hillvane-server: libsodium could not start");
    // Four places of 26 letters make 456976 codes, four of 10 digits make 10000. `_free_codes`
    // lists the unused ones in no fixed order, and `_free_slot` gives each code's place in that
    // list, or -1 while a room has it. At the start code n sits in slot n.
    const int letters = _options.old_relay ? 26 : 10;
    const int space = letters * letters * letters * letters;
    _free_codes.resize(static_cast<size_t>(space));
    _free_slot.resize(static_cast<size_t>(space));
    for (int n = 0; n < space; ++n)
        _free_codes[static_cast<size_t>(n)] = _free_slot[static_cast<size_t>(n)] = n;
    _sweep();
}

Relay::~Relay() {
    // Goes first: handlers that run after this find the weak pointer expired and return before
    // they touch the relay.
    _alive.reset();
    for (auto& [id, p] : _peers) {
        p->gone = true;
        beast::error_code ec;
        beast::get_lowest_layer(p->ws).socket().close(ec);
    }
}

// The relay's regular housekeeping, which sets its own timer again at the end. It is the only
// place where rooms are erased, so an emptied room keeps its code and can be joined again until
// `room_keep_sec` has passed.
void Relay::_sweep() {
    const auto now = Clock::now();
    const auto keep = std::chrono::duration<double>(_options.room_keep_sec);
    for (auto it = _rooms.begin(); it != _rooms.end();) {
        if (it->second.members.empty() && now - it->second.empty_since >= keep) {
            // The code goes back before the erase, as `it->first` is gone afterwards.
            _free_code(it->first);
            it = _rooms.erase(it);
        } else {
            ++it;
        }
    }
    // A socket that only answers the keep-alive pings and says nothing holds a
    // place someone else could use.
    const auto idle = std::chrono::duration<double>(_options.idle_sec);
    // Collected first and let go afterwards, because on_gone() erases from `_peers` and would
    // upset the loop over it.
    std::vector<std::shared_ptr<Peer>> quiet;
    for (auto& [id, p] : _peers)
        if (now - p->last_heard >= idle) quiet.push_back(p);
    for (auto& p : quiet)
        on_gone(p);
    // Drops tries older than a minute, then addresses with none left, so the tables do not grow
    // with every address ever seen.
    auto forget = [now](std::map<std::string, std::deque<Clock::time_point>>& table) {
        for (auto it = table.begin(); it != table.end();) {
            while (!it->second.empty() && now - it->second.front() >= std::chrono::minutes(1))
                it->second.pop_front();
            it = it->second.empty() ? table.erase(it) : std::next(it);
        }
    };
    forget(_code_misses);
    forget(_rooms_opened);
    // Runs four times per keep time, within 50 to 1000 ms: keeping rooms for 2 seconds gives 500
    // ms, for 60 seconds it gives 15000, cut to 1000.
    _sweep_timer.expires_after(
        std::chrono::milliseconds(std::clamp(static_cast<long>(_options.room_keep_sec * 250.0), 50L, 1000L)));
    std::weak_ptr<int> alive = _alive;
    _sweep_timer.async_wait([this, alive](const beast::error_code& ec) {
        if (!ec && !alive.expired()) _sweep();
    });
}

void Relay::accept(beast::tcp_stream stream, http::request<http::string_body> req, const std::string& address,
                   std::shared_ptr<void> ticket) {
    // The WebSocket layer has its own timeouts, set below; the TCP stream's timer would otherwise
    // still run and cut the connection.
    beast::get_lowest_layer(stream).expires_never();
    beast::error_code nd;
    // States go out ten times a second in small messages: never held back for an acknowledgement.
    stream.socket().set_option(asio::ip::tcp::no_delay(true), nd);
    auto p = std::make_shared<Peer>(std::move(stream), _alive);
    p->relay = this;
    p->address = address;
    p->ticket = std::move(ticket);
    p->ws.read_message_max(_options.max_text);
    p->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    p->ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "hillvane-relay"); }));
    // The handshake reads the request while it is under way, so the request is put on the heap and
    // held by the handler. If the handshake fails, the handler's end drops the last hold on the
    // peer, and the socket and ticket go with it.
    auto request = std::make_shared<http::request<http::string_body>>(std::move(req));
    std::weak_ptr<int> alive = _alive;
    p->ws.async_accept(*request, [this, p, request, alive](beast::error_code ec) {
        if (ec || alive.expired()) return;
        on_open(p);
    });
}

int Relay::_new_id() {
    // Ids fit in 16 bits (voice frames carry them) and are never 0.
    for (int tries = 0; tries < 65535; ++tries) {
        const int id = _next_id;
        // Counts up and wraps from 65535 to 1, so an id just given up is not handed out again at
        // once. When every id is in use the loop ends with 0, which on_open() answers by closing
        // the connection.
        _next_id = _next_id >= 65535 ? 1 : _next_id + 1;
        if (!_peers.count(id)) return id;
    }
    return 0;
}

namespace {

int letters_of(bool old_relay) { return old_relay ? 26 : 10; }

// Writes n in base 10 or 26, padded to four places, and number_of() is its inverse. With letters,
// 27 is 1 * 26 + 1 and becomes "AABB"; with digits it is "0027".
std::string code_of(int n, bool old_relay) {
    const int letters = letters_of(old_relay);
    const char first = old_relay ? 'A' : '0';
    std::string code(4, first);
    for (int i = 3; i >= 0; --i, n /= letters)
        code[static_cast<size_t>(i)] = static_cast<char>(first + n % letters);
    return code;
}

// The code's number, or -1 for text that is no code of this relay.
int number_of(const std::string& code, bool old_relay) {
    if (code.size() != 4) return -1;
    const int letters = letters_of(old_relay);
    const char first = old_relay ? 'A' : '0';
    int n = 0;
    for (char c : code) {
        const int d = c - first;
        if (d < 0 || d >= letters) return -1;
        n = n * letters + d;
    }
    return n;
}

std::string fold(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string Relay::_new_code() {
    if (_free_codes.empty()) return "";
    const uint32_t pick = randombytes_uniform(static_cast<uint32_t>(_free_codes.size()));
    const int n = _free_codes[pick];
    // Out of the free list by moving its last entry into the hole.
    _free_codes[pick] = _free_codes.back();
    // From a list of 7, 8, 9 with pick 0, the 9 moves to slot 0 and the list becomes 9, 8. If the
    // pick was the last entry, this line writes the slot of n itself, so the -1 below has to come
    // after it.
    _free_slot[static_cast<size_t>(_free_codes[pick])] = static_cast<int>(pick);
    _free_codes.pop_back();
    _free_slot[static_cast<size_t>(n)] = -1;
    return code_of(n, _options.old_relay);
}

void Relay::_free_code(const std::string& code) {
    const int n = number_of(code, _options.old_relay);
    // A code that is already free is left alone; adding it twice could give two rooms the same
    // code.
    if (n < 0 || _free_slot[static_cast<size_t>(n)] >= 0) return;
    _free_slot[static_cast<size_t>(n)] = static_cast<int>(_free_codes.size());
    _free_codes.push_back(n);
}

std::string Relay::_shown_name(const Peer& p, const Room& r) const {
    // Two riders the others cannot tell apart would share one tag, one colour
    // line in the list and one name in the chat: the later one gets a number.
    // Told apart without regard to capitals, as a reader would.
    auto taken = [&](const std::string& name) {
        // Compared with the names as shown, numbers included, so "anna" beside "Anna" becomes
        // "anna 2" and a third one "anna 3".
        const std::string f = fold(name);
        for (int id : r.members) {
            auto it = _peers.find(id);
            if (id != p.id && it != _peers.end() && fold(it->second->shown) == f) return true;
        }
        return false;
    };
    if (!taken(p.name)) return p.name;
    for (int n = 2;; ++n) {
        const std::string suffix = " " + std::to_string(n);
        // The name is shortened to make room for the number, so the result stays within NAME_CAP
        // characters. Shortening can produce a new clash, which is why the finished name is
        // checked again. The loop ends because a room has only so many members.
        const std::string name = clean_text(p.name, NAME_CAP - suffix.size()) + suffix;
        if (!taken(name)) return name;
    }
}

void Relay::on_open(const std::shared_ptr<Peer>& p) {
    p->id = _new_id();
    if (p->id == 0) {
        p->ws.async_close(websocket::close_code::try_again_later, [p](beast::error_code) {});
        return;
    }
    _peers[p->id] = p;
    p->read();
}

void Relay::on_gone(const std::shared_ptr<Peer>& p) {
    // A connection dropped as idle still has a read pending, and its failure must not make the
    // peer leave twice.
    if (p->gone) return;
    _leave_room(*p);
    // Closed before it is marked gone: shut() does nothing for a peer already gone,
    // and one let go from here (idle) still has its socket open.
    p->shut();
    p->gone = true;
    auto it = _peers.find(p->id);
    if (it != _peers.end() && it->second == p) _peers.erase(it);
}

std::string Relay::clean_text(const std::string& s, size_t n) {
    // Controls, direction overrides and invisible characters out, blanks trimmed,
    // then the cut at n characters: what others see is what was written, plainly.
    return CleanText::clean(s, n);
}

json Relay::_record(const Peer& p) const {
    return json{{"id", p.id}, {"name", p.shown}, {"vehicle", p.vehicle}, {"character", p.character}};
}

void Relay::_send(Peer& p, const json& j) { _send_shared(p, text_of(j), false); }

void Relay::_send_shared(Peer& p, const std::shared_ptr<const std::string>& text, bool binary) {
    p.push(text, binary, _options.max_queue_bytes);
}

// Each member is looked up by id and skipped when not found. Ids are never 0, so an `except` of 0
// sends to the whole room.
void Relay::_to_others(const Room& r, int except, const std::shared_ptr<const std::string>& text, bool binary) {
    for (int id : r.members) {
        if (id == except) continue;
        auto it = _peers.find(id);
        if (it != _peers.end()) _send_shared(*it->second, text, binary);
    }
}

void Relay::_error(Peer& p, const std::string& code, const std::string& msg) {
    _send(p, json{{"t", "error"}, {"code", code}, {"msg", msg}});
}

Relay::Room* Relay::_room_of(const Peer& p) {
    if (p.room.empty()) return nullptr;
    auto it = _rooms.find(p.room);
    return it == _rooms.end() ? nullptr : &it->second;
}

void Relay::_leave_room(Peer& p) {
    // Looked up before `p.room` is cleared, as the code is the only way to the room. The name
    // loses its number here too, since that was needed only beside the others in this room.
    Room* r = _room_of(p);
    p.room.clear();
    p.state = json();
    p.shown = p.name;
    if (!r) return;
    // remove() keeps the order of those who stay. Members are added at the back, so the front is
    // the longest-standing one, which the choice of a new host below depends on.
    r->members.erase(std::remove(r->members.begin(), r->members.end(), p.id), r->members.end());
    _to_others(*r, p.id, text_of(json{{"t", "player_left"}, {"id", p.id}}), false);
    if (r->members.empty()) {
        r->empty_since = Clock::now();
        r->host = 0;
        return;
    }
    if (r->host == p.id) {
        // The member who has been in the room longest takes over.
        r->host = r->members.front();
        _to_others(*r, 0, text_of(json{{"t", "room_update"}, {"host", r->host}}), false);
    }
}

// The peer must be outside any room when this is called. It is added to the members before the
// list is built, so "players" includes the newcomer, and "room_joined" is queued before the states
// so that the client knows the players those states speak of.
void Relay::_join(const std::shared_ptr<Peer>& p, Room& r) {
    p->room = r.code;
    p->shown = _shown_name(*p, r);
    p->joined_at = Clock::now();
    p->state = json();
    if (r.members.empty()) r.host = p->id;
    r.members.push_back(p->id);
    json players = json::array();
    for (int id : r.members) {
        auto it = _peers.find(id);
        if (it != _peers.end()) players.push_back(_record(*it->second));
    }
    json msg = {{"t", "room_joined"}, {"code", r.code}, {"name", r.name},    {"public", r.is_public},
                {"host", r.host},     {"you", p->id},   {"players", players}};
    if (!_options.old_relay) msg["data"] = r.data;
    // Every member may invite, so every member learns the key.
    if (!r.key.empty()) msg["key"] = r.key;
    _send(*p, msg);
    _to_others(r, p->id, text_of(json{{"t", "player_joined"}, {"player", _record(*p)}}), false);
    // The newcomer sees where everyone is at once, not only from their next state.
    json states = json::array();
    for (int id : r.members) {
        auto it = _peers.find(id);
        // A member who has sent no valid state since joining has a null one and is left out.
        if (id == p->id || it == _peers.end() || !it->second->state.is_object()) continue;
        json e = it->second->state;
        e["id"] = id;
        e["name"] = it->second->shown;
        states.push_back(std::move(e));
    }
    if (!states.empty()) _send(*p, json{{"t", "states"}, {"players", states}});
}

void Relay::_create(const std::shared_ptr<Peer>& p, bool is_public, const std::string& name) {
    const std::string code = _new_code();
    if (code.empty()) {
        _error(*p, "busy", "No room could be opened just now — try again soon");
        return;
    }
    Room r;
    r.code = code;
    r.is_public = is_public;
    r.name = is_public ? (name.empty() ? clean_text(p->name + "'s room", ROOM_NAME_MAX) : name) : "";
    // Old relays had no keys; the stand-in for them keeps to that.
    if (!is_public && !_options.old_relay)
        for (size_t i = 0; i < KEY_DIGITS; ++i)
            r.key += static_cast<char>('0' + randombytes_uniform(10));
    r.opened = Clock::now();
    r.empty_since = r.opened;
    // The code came off the free list and returns there only when its room is erased, so no room
    // can be stored under it yet.
    auto [it, ok] = _rooms.emplace(code, std::move(r));
    (void)ok;
    _join(p, it->second);
}

void Relay::_state(Peer& p, const json& j) {
    Room* r = _room_of(p);
    if (!r) return;
    const auto now = Clock::now();
    const double rate = _options.max_states_per_sec;
    // Time earns budget, up to one second's worth, and each state costs 1. At a rate of 20, states
    // 100 ms apart earn 2 each and all pass; states 10 ms apart earn 0.2, so after the savings are
    // spent one in five passes. The rest are dropped without an answer.
    p.state_budget = std::min(rate, p.state_budget + std::chrono::duration<double>(now - p.state_clock).count() * rate);
    p.state_clock = now;
    if (p.state_budget < 1.0) return;
    p.state_budget -= 1.0;

    // Only well-formed states travel: finite numbers inside the world, known words.
    auto pos = j.find("pos");
    if (pos == j.end() || !point_list(*pos, 3, false)) return;
    // The outgoing state is built afresh from checked fields, so anything else the sender put into
    // the message is not passed on.
    json s = {{"pos", *pos}};
    for (const char* key : {"yaw", "speed"}) {
        auto v = j.find(key);
        if (v == j.end()) continue;
        if (!finite_num(*v, std::string(key) == "yaw" ? 1000.0 : SPEED_MAX)) return;
        s[key] = *v;
    }
    const std::string vehicle = Json::str(j, "vehicle", p.vehicle);
    p.vehicle = vehicle == "bike" ? "bike" : "car";
    s["vehicle"] = p.vehicle;
    // Clamped while still a long long, so a huge number cannot wrap into the valid range when it
    // is narrowed to int.
    p.character =
        static_cast<int>(std::clamp<long long>(Json::integer(j, "character", p.character), 0, CHARACTERS - 1));
    s["character"] = p.character;
    const std::string mode = Json::str(j, "mode");
    // On foot or in a boat the state needs a second place, `at`, with three coordinates and a
    // heading. Other words for the mode are left out, and the state goes on without one.
    if (mode == "foot" || mode == "boat") {
        auto at = j.find("at");
        if (at == j.end() || !point_list(*at, 4, true)) return;
        s["mode"] = mode;
        s["at"] = *at;
        auto mv = j.find("mv");
        if (mv != j.end()) {
            if (!finite_num(*mv, SPEED_MAX)) return;
            s["mv"] = *mv;
        }
    }
    // Stored before id and name are added; _join() puts those in itself when it shows the state to
    // a newcomer.
    p.state = s;
    s["id"] = p.id;
    s["name"] = p.shown;
    // States that arrive together leave together: one "states" message per member
    // for all of them, sent once the states already waiting have been read.
    r->pending.emplace_back(p.id, Json::dump(s));
    if (!r->flush_posted) {
        r->flush_posted = true;
        std::weak_ptr<int> alive = _alive;
        // Carries the code and not the Room pointer, since the room may have been erased by the
        // time this runs.
        asio::post(_ioc, [this, alive, code = r->code]() {
            if (!alive.expired()) _flush_states(code);
        });
    }
}

void Relay::_flush_states(const std::string& code) {
    auto it = _rooms.find(code);
    if (it == _rooms.end()) return;
    Room& r = it->second;
    // Cleared and the batch taken together, so a state that arrives after this starts a new batch
    // with its own post.
    r.flush_posted = false;
    std::vector<std::pair<int, std::string>> batch;
    batch.swap(r.pending);
    for (int to : r.members) {
        auto peer = _peers.find(to);
        if (peer == _peers.end()) continue;
        // Joined by hand from entries already in JSON, so each state is serialised once however
        // many members get it. With A and B waiting in a room of A, B and C, A gets B's, B gets
        // A's and C gets both; a lone rider is sent nothing.
        std::string text = R"({"t":"states","players":[)";
        bool any = false;
        for (const auto& [from, entry] : batch) {
            if (from == to) continue;
            if (any) text += ',';
            text += entry;
            any = true;
        }
        if (!any) continue;
        text += "]}";
        _send_shared(*peer->second, std::make_shared<const std::string>(std::move(text)), false);
    }
}

bool Relay::_allow_room_request(Peer& p) {
    const auto now = Clock::now();
    const auto window = std::chrono::duration<double>(_options.join_window_sec);
    while (!p.join_times.empty() && now - p.join_times.front() >= window)
        p.join_times.pop_front();
    // Refused tries are not recorded and do not lengthen the wait. With 5 tries per 10 seconds,
    // tries at 0, 1, 2, 3 and 4 pass, one at 6 is refused, and at 10 the first has expired and
    // another passes.
    if (static_cast<int>(p.join_times.size()) >= _options.joins_per_window) {
        _error(p, "too_many_tries", "Too many tries — wait a few seconds and try again");
        return false;
    }
    p.join_times.push_back(now);
    return true;
}

// Counts events per address over the last minute. With `count` false it only asks whether there is
// room left, which lets join_room check first and record a miss only once the code has proved
// wrong.
bool Relay::_per_address(std::map<std::string, std::deque<Clock::time_point>>& table, const std::string& address,
                         int per_minute, bool count) {
    const auto now = Clock::now();
    auto& times = table[address];
    while (!times.empty() && now - times.front() >= std::chrono::minutes(1))
        times.pop_front();
    const bool ok = static_cast<int>(times.size()) < per_minute;
    if (ok && count) times.push_back(now);
    // Looking up an address creates its entry, so an empty one is taken out again. `times` refers
    // into that entry and must not be used after this line.
    if (times.empty()) table.erase(address);
    return ok;
}

void Relay::on_binary(const std::shared_ptr<Peer>& p, const std::string& bytes) {
    if (_options.old_relay || bytes.empty() || bytes.size() > VOICE_MAX) return;
    Room* r = _room_of(*p);
    if (!r) return;
    // One member talking over the limit loses frames; the others' queues never fill for it.
    const auto now = Clock::now();
    if (!p->voice_frames.take(_options.voice_frames_per_sec, _options.voice_frame_burst, 1.0, now)) return;
    if (!p->voice_bytes.take(_options.voice_bytes_per_sec, _options.voice_byte_burst, static_cast<double>(bytes.size()),
                             now))
        return;
    auto out = std::make_shared<std::string>();
    out->reserve(bytes.size() + 2);
    // The sender's id goes in front, low byte first, so receivers know who speaks: id 300 is
    // 0x012C and is sent as 2C 01. The relay writes it, so a member cannot speak under another's
    // id.
    out->push_back(static_cast<char>(p->id & 0xff));
    out->push_back(static_cast<char>((p->id >> 8) & 0xff));
    out->append(bytes);
    _to_others(*r, p->id, out, true);
}

void Relay::on_text(const std::shared_ptr<Peer>& p, const std::string& text) {
    json j;
    // The depth is checked on the raw text before the parser sees it, so deeply nested input is
    // turned away without being parsed.
    if (!Json::nesting_within(text.data(), text.size(), 32) || !Json::parse(text, j) || !j.is_object()) {
        _error(*p, "bad_message", "That message could not be read");
        return;
    }
    const std::string t = Json::str(j, "t");
    if (t == "state") {
        _state(*p, j);
        return;
    }
    if (t == "hello") {
        // Who the player is can change only outside a room, so the room's list stays true.
        if (p->room.empty()) {
            const std::string name = clean_text(Json::str(j, "name"), NAME_CAP);
            p->name = name.empty() ? "Player" : name;
            p->shown = p->name;
            p->vehicle = Json::str(j, "vehicle") == "bike" ? "bike" : "car";
            p->character = static_cast<int>(std::clamp<long long>(Json::integer(j, "character", 0), 0, CHARACTERS - 1));
        }
        p->greeted = true;
        _send(*p, json{{"t", "welcome"}, {"id", p->id}});
        return;
    }
    if (t == "ping") {
        _send(*p, json{{"t", "pong"}});
        return;
    }
    if (t == "create_room") {
        // Every room request counts, so codes can be neither guessed nor used up quickly.
        if (!_allow_room_request(*p)) return;
        if (!_per_address(_rooms_opened, p->address, _options.rooms_per_minute, true)) {
            _error(*p, "too_many_tries", "Too many tries — wait a few seconds and try again");
            return;
        }
        // Left only after both limits have passed, so a refused request keeps the player in the
        // present room.
        _leave_room(*p);
        _create(p, Json::boolean(j, "public"), clean_text(Json::str(j, "name"), ROOM_NAME_MAX));
        return;
    }
    if (t == "quick_join") {
        if (!_allow_room_request(*p)) return;
        // Leaving comes before the search, so a room the player had alone is now empty and is
        // passed over. Among public rooms with a free seat the fullest wins, and on a tie the
        // first one met. Only opening a new room counts against the address.
        _leave_room(*p);
        Room* best = nullptr;
        for (auto& [code, r] : _rooms) {
            if (!r.is_public || r.members.empty() || static_cast<int>(r.members.size()) >= _options.seats) continue;
            if (!best || r.members.size() > best->members.size()) best = &r;
        }
        if (best) {
            _join(p, *best);
        } else if (!_per_address(_rooms_opened, p->address, _options.rooms_per_minute, true)) {
            _error(*p, "too_many_tries", "Too many tries — wait a few seconds and try again");
        } else {
            _create(p, true, "");
        }
        return;
    }
    if (t == "join_room") {
        if (!_allow_room_request(*p)) return;
        // Wrong codes are counted by address, over all its connections, so opening
        // more sockets does not buy more guesses.
        if (!_per_address(_code_misses, p->address, _options.code_misses_per_minute, false)) {
            _error(*p, "too_many_tries", "Too many tries — wait a few seconds and try again");
            return;
        }
        std::string code = Json::str(j, "code");
        for (char& c : code)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto it = code.size() == 4 ? _rooms.find(code) : _rooms.end();
        // A private room without its key answers exactly as no room does, so
        // trying codes tells nobody which private rooms exist.
        if (it != _rooms.end() && !it->second.key.empty()) {
            const std::string key = Json::str(j, "key");
            // The lengths are compared first because sodium_memcmp() reads that many bytes from
            // both sides. Its time does not depend on where the digits differ.
            if (key.size() != it->second.key.size() ||
                sodium_memcmp(key.data(), it->second.key.data(), key.size()) != 0)
                it = _rooms.end();
        }
        if (it == _rooms.end()) {
            _per_address(_code_misses, p->address, _options.code_misses_per_minute, true);
            _error(*p, "room_not_found", "Room not found — check the code");
            return;
        }
        // Asked before the seat count, so a member of a full room hears that they are already in
        // it.
        if (p->room == code) {
            _error(*p, "already_in_room", "You are already in that room");
            return;
        }
        if (static_cast<int>(it->second.members.size()) >= _options.seats) {
            _error(*p, "room_full", "That room is full");
            return;
        }
        // Leaving empties a room at most and never erases it, so `it` still points at the room to
        // join.
        _leave_room(*p);
        _join(p, it->second);
        return;
    }
    if (t == "leave") {
        _leave_room(*p);
        return;
    }
    if (t == "list_rooms") {
        std::vector<const Room*> list;
        for (auto& [code, r] : _rooms)
            if (r.is_public && !r.members.empty()) list.push_back(&r);
        const size_t seats = static_cast<size_t>(_options.seats);
        // Rooms with a free seat come first, then the fuller ones: with 8 seats, rooms of 8, 3 and
        // 5 are listed as 5, 3, 8. Equal rooms keep the order of `_rooms`. Sorting precedes the
        // cut at 80, so full rooms are the first to drop off a long list.
        std::stable_sort(list.begin(), list.end(), [seats](const Room* a, const Room* b) {
            const bool fa = a->members.size() < seats, fb = b->members.size() < seats;
            if (fa != fb) return fa;
            return a->members.size() > b->members.size();
        });
        json rooms = json::array();
        const auto now = Clock::now();
        for (const Room* r : list) {
            if (rooms.size() >= 80) break;
            int bikes = 0;
            for (int id : r->members) {
                auto it = _peers.find(id);
                if (it != _peers.end() && it->second->vehicle == "bike") ++bikes;
            }
            auto host = _peers.find(r->host);
            rooms.push_back(
                json{{"code", r->code},
                     {"name", r->name},
                     {"host", host == _peers.end() ? std::string("Player") : host->second->shown},
                     {"players", r->members.size()},
                     {"cap", _options.seats},
                     {"bikes", bikes},
                     {"age", static_cast<long long>(std::chrono::duration<double>(now - r->opened).count())}});
        }
        _send(*p, json{{"t", "rooms"}, {"rooms", rooms}, {"online", _peers.size()}});
        return;
    }
    if (!_options.old_relay && t == "chat") {
        Room* r = _room_of(*p);
        const std::string words = clean_text(Json::str(j, "text"), CHAT_MAX);
        // Checked before the bucket, so blank messages and chat outside a room use up none of the
        // allowance.
        if (!r || words.empty()) return;
        if (!p->chat.take(_options.chat_per_sec, _options.chat_burst, 1.0, Clock::now())) return;
        _to_others(*r, p->id, text_of(json{{"t", "chat"}, {"id", p->id}, {"name", p->shown}, {"text", words}}), false);
        return;
    }
    if (!_options.old_relay && t == "room_set") {
        Room* r = _room_of(*p);
        if (!r) return;
        if (r->host != p->id) {
            _error(*p, "not_host", "Only the room's host can change that");
            return;
        }
        if (!p->room_set.take(_options.room_set_per_sec, _options.room_set_burst, 1.0, Clock::now())) return;
        auto d = j.find("data");
        // Measured as the relay would write it out, not as it arrived, so blanks between the
        // sender's fields do not count towards the limit.
        if (d == j.end() || !d->is_object() || Json::dump(*d).size() > _options.max_room_data) {
            _error(*p, "bad_room_data", "That room data could not be used");
            return;
        }
        // Replaces the old data as a whole; nothing is merged. It stays with the room, and _join()
        // hands it to later members.
        r->data = *d;
        _to_others(*r, p->id, text_of(json{{"t", "room_data"}, {"data", r->data}}), false);
        return;
    }
    // Messages with an unknown or absent type end here, and so do chat and room_set when
    // `old_relay` is on.
    _error(*p, "unknown_type", "Unknown message type");
}

} // namespace hv
