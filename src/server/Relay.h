#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop

#include "engine/core/Json.h"

namespace hv {

// The rooms service the game's riders meet in, at "/ws" of the server program:
// one WebSocket per player, JSON text messages with their type under "t", voice
// as binary messages. It greets each player with an id, keeps rooms of ten seats
// by a four-digit code, and passes states, chat, voice and the host's room data
// to the other members of the sender's room, never back to the sender.
// Everything runs on the server's one io_context thread.
class Relay {
public:
    struct Options {
        // Answer like the relays before chat, voice and room data: letter codes, and
        // "Unknown message type" for chat and room data (voice is dropped).
        bool old_relay = false;
        // An empty room stays this long, so a member whose connection dropped finds it again.
        double room_keep_sec = 30.0;
        int seats = 10;
        // Room requests (create, quick play, join by code) one connection may make in each window.
        int joins_per_window = 10;
        double join_window_sec = 10.0;
        // Longest text message read; a longer one closes that connection.
        size_t max_text = 16 * 1024;
        // Room data over this many bytes (as JSON text) is refused.
        size_t max_room_data = 8 * 1024;
        // States over this rate from one player are dropped before they reach anyone.
        double max_states_per_sec = 30.0;
        // A player whose outgoing queue grows past this is too slow and is let go.
        size_t max_queue_bytes = 4u << 20;
        // A connection that sends no message for this long is closed (the game
        // pings every few seconds, so only a socket that only holds a place goes).
        double idle_sec = 60.0;
        // Per member: chat lines, the host's room data and voice, as a steady rate
        // and a burst; what comes faster is dropped before it reaches anyone.
        double chat_per_sec = 1.0, chat_burst = 5.0;
        double room_set_per_sec = 2.0, room_set_burst = 5.0;
        double voice_frames_per_sec = 40.0, voice_frame_burst = 20.0;
        double voice_bytes_per_sec = 48.0 * 1024, voice_byte_burst = 48.0 * 1024;
        // Per address, over any number of connections: codes tried that named no
        // room, and rooms opened, each minute.
        int code_misses_per_minute = 20;
        int rooms_per_minute = 30;
    };

    static constexpr size_t NAME_CAP = 24;
    static constexpr size_t ROOM_NAME_MAX = 40;
    static constexpr size_t CHAT_MAX = 200;
    static constexpr size_t VOICE_MAX = 4096;
    static constexpr int CHARACTERS = 12;
    // Positions beyond this many metres from the origin are nowhere in the hills.
    static constexpr double WORLD_REACH = 100000.0;
    static constexpr double SPEED_MAX = 400.0;
    // A private room's key: digits, so it can be typed on a phone's number pad
    // after the code. With the wrong-code limit per address, guessing one takes
    // years where the four-digit code alone took a fraction of a second.
    static constexpr size_t KEY_DIGITS = 8;

    Relay(boost::asio::io_context& ioc, const Options& options);
    ~Relay();

    // Takes over an HTTP connection whose request asks for a WebSocket upgrade.
    // `address` is the client's (as the account server worked it out); `ticket`
    // holds the connection's place in the server's caps while it lives.
    void accept(boost::beast::tcp_stream stream, boost::beast::http::request<boost::beast::http::string_body> req,
                const std::string& address, std::shared_ptr<void> ticket);

    size_t online() const { return _peers.size(); }
    size_t room_count() const { return _rooms.size(); }

    // --- the message rules, used by the connections (public for them, not for callers)
    struct Peer;
    void on_open(const std::shared_ptr<Peer>& p);
    void on_text(const std::shared_ptr<Peer>& p, const std::string& text);
    void on_binary(const std::shared_ptr<Peer>& p, const std::string& bytes);
    void on_gone(const std::shared_ptr<Peer>& p);

    // Text cut to at most n characters (UTF-8 code points), control characters
    // dropped and blanks trimmed.
    static std::string clean_text(const std::string& s, size_t n);

private:
    struct Room {
        std::string code;
        std::string name;
        std::string key; // private rooms only; the code alone never joins them
        bool is_public = false;
        int host = 0;
        std::vector<int> members; // in order of joining, oldest first
        json data = json::object();
        std::chrono::steady_clock::time_point opened;
        std::chrono::steady_clock::time_point empty_since;
        // States waiting to go out together: (sender, the entry's JSON text).
        std::vector<std::pair<int, std::string>> pending;
        bool flush_posted = false;
    };

    int _new_id();
    std::string _new_code();
    void _free_code(const std::string& code);
    std::string _shown_name(const Peer& p, const Room& r) const;
    json _record(const Peer& p) const;
    void _send(Peer& p, const json& j);
    void _send_shared(Peer& p, const std::shared_ptr<const std::string>& text, bool binary);
    void _to_others(const Room& r, int except, const std::shared_ptr<const std::string>& text, bool binary);
    void _error(Peer& p, const std::string& code, const std::string& msg);
    void _join(const std::shared_ptr<Peer>& p, Room& r);
    void _leave_room(Peer& p);
    Room* _room_of(const Peer& p);
    void _create(const std::shared_ptr<Peer>& p, bool is_public, const std::string& name);
    void _state(Peer& p, const json& j);
    bool _allow_room_request(Peer& p);
    bool _per_address(std::map<std::string, std::deque<std::chrono::steady_clock::time_point>>& table,
                      const std::string& address, int per_minute, bool count);
    void _flush_states(const std::string& code);
    void _sweep();

    boost::asio::io_context& _ioc;
    Options _options;
    std::map<int, std::shared_ptr<Peer>> _peers; // greeted or not, by id
    std::map<std::string, Room> _rooms;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> _code_misses, _rooms_opened;
    int _next_id = 1;
    // Every code no room holds, in any order, and where each one sits in that list
    // (-1 while a room has it): a new room takes a random one at once, however
    // few are left.
    std::vector<int> _free_codes;
    std::vector<int> _free_slot;
    boost::asio::steady_timer _sweep_timer;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace hv
