#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"

namespace hv {

class WebSocket;

// The game's one link to the relay that holds the online rooms: one WebSocket,
// polled once a frame (also while paused). It says hello, asks for a room
// (create, quick play, join by code), lists the public rooms, sends the
// player's rider state ten times a second while in a room, keeps every other
// member's last state, carries chat, the host's room data and voice frames,
// pings, and gets back into its room by itself when the connection drops.
class MultiplayerClient : public Node {
public:
    enum class Phase { OFFLINE, CONNECTING, CONNECTED };

    // The path of the game's page on the site its relay belongs to; invite links start there.
    static constexpr const char* INVITE_PATH = "/hillvane/";
    // Longest private-room key kept or sent (the relay's are eight digits).
    static constexpr size_t KEY_MAX = 16;
    static constexpr double CONNECT_TIMEOUT = 4.0;
    static constexpr double SEND_HZ = 10.0;
    static constexpr double PING_SEC = 5.0;
    static constexpr int REJOIN_TRIES = 8;
    static constexpr double REJOIN_GAP = 2.5;
    static constexpr double REJOIN_FIRST = 0.5;
    static constexpr size_t NAME_CAP = 24;
    static constexpr size_t ROOM_NAME_MAX = 40;
    static constexpr size_t CHAT_MAX = 200;
    static constexpr size_t ROOM_LIST_MAX = 80;
    static constexpr size_t VOICE_MAX = 4096;

    // One member's last state as received (also what a remote rider takes).
    struct StateSample {
        int64_t rx_msec = 0;
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        float speed = 0.0f;
        std::string vehicle = "car";
        int character = 0;
        std::string name = "Player";
        std::string mode; // "", "foot" or "boat"
        bool has_at = false;
        glm::vec3 at{0.0f};
        float at_yaw = 0.0f;
        float mv = 0.0f;
    };
    struct RoomListing {
        std::string code, name, host;
        int players = 0, cap = 10, bikes = 0, age = 0;
    };

    MultiplayerClient();
    ~MultiplayerClient() override;

    Phase phase = Phase::OFFLINE;
    std::string server_url; // "" when no relay is set: nothing is contacted
    int my_id = 0;
    std::string room_code;
    // A private room's key, as the relay gave it: the code alone does not let
    // anyone in, so invites and the code shown to friends carry it. Empty for
    // public rooms (and on relays without keys).
    std::string room_key;
    std::string room_name;
    bool room_public = false;
    int room_host = 0;
    std::vector<RoomListing> public_rooms;
    int online_count = 0;
    // Room player records ("id", "name", "vehicle", "character"), the player included.
    std::map<int, json> players;
    // The same riders' ids in the order they came into the room, oldest first, as the
    // relay lists them: every game in the room sees the same order.
    std::vector<int> join_order;
    std::map<int, StateSample> remote_states;
    json room_data = json::object();
    bool server_old = false;
    std::string player_name = "Player";
    std::string player_vehicle = "car";
    int player_character = 0;
    // Gives the rider state record to send, or an empty object for nothing this time.
    std::function<json()> state_provider;
    // The local clock in milliseconds the samples are stamped with; by default the
    // scene tree's clock (or the client's own frame time outside a tree).
    std::function<int64_t()> clock_msec;
    // Where invite links point; "" means the game's page on the relay's own site
    // (see `invite_base_for`). The browser build sets it to its page's address.
    std::string invite_base;
    // Extra trusted certificates (PEM) for wss; tests use their own.
    std::string ca_file;

    void create_room(bool is_public = false, const std::string& name = "");
    void quick_join();
    // `key` is a private room's key (see `key_from`); a public room needs none.
    void join_room(const std::string& code, const std::string& key = "");
    void request_rooms();
    void leave();
    void set_room_data(const json& data);
    void send_chat(const std::string& text);
    void send_voice(const std::string& frame);
    bool is_online() const { return phase == Phase::CONNECTED; }
    bool in_room() const { return !room_code.empty(); }
    bool am_host() const { return in_room() && room_host == my_id; }
    int player_count() const { return static_cast<int>(players.size()); }
    // A rider's place in `join_order` (0: in the room longest), -1 when not in it.
    int seat_of(int id) const;
    bool rejoining() const { return !_rejoin_code.empty(); }

    // `invite_base` (or the relay site's page) followed by "?room=" and the code
    // trimmed and upper-cased, and "&key=" and the key when there is one.
    std::string invite_link(const std::string& code, const std::string& key = "") const;
    // The page on the relay's site: "wss://host/ws" gives "https://host/hillvane/",
    // "ws://127.0.0.1:N/ws" gives "http://127.0.0.1:N/hillvane/"; "" for no relay.
    static std::string invite_base_for(const std::string& relay_url);
    // What a friend types to join the room: the code, and for a private room a
    // dash and its key ("4821-73920458").
    std::string share_code() const;
    // The room code in typed text or an invite link, or "" (see the .cpp).
    static std::string code_from(const std::string& text);
    // The private-room key in an invite link ("key=") or typed after the code
    // ("4821-73920458", "4821 7392 0458"): its digits, or "" (see the .cpp).
    static std::string key_from(const std::string& text);
    // A room code as the relay gives it: 4 characters of 0-9 and A-Z.
    static bool valid_code(const std::string& code);
    // Text cut to at most n characters (whole UTF-8 code points; control characters dropped).
    static std::string cut(const std::string& s, size_t n);

    // Handles one text message as if the relay had sent it.
    void handle_message(const std::string& text) { _handle(text); }
    // Drops the socket as a failing network would (a rejoin follows when in a room).
    void cut_connection();

    // One frame: polls the socket and does the timed work; `process` calls it.
    void update(double dt);
    void process(double dt) override { update(dt); }

    Signal<> connected;
    Signal<const std::string&> connect_failed;
    Signal<> disconnected;
    Signal<const std::string&> room_joined;
    Signal<const json&> player_joined;
    Signal<int> player_left;
    Signal<const std::string&, const std::string&> error_received;
    Signal<const std::vector<RoomListing>&, int> rooms_listed;
    Signal<> room_changed;
    Signal<> room_data_changed;
    Signal<int, const std::string&, const std::string&> chat_received;
    Signal<int, const std::string&> voice_received;
    Signal<int> reconnecting;
    Signal<> server_outdated;

private:
    enum class Request { NONE, CREATE, QUICK, JOIN };
    void _connect_if_needed();
    void _start_socket();
    void _send(const json& j);
    void _send_request();
    void _clear_connection();
    void _on_socket_closed_connected();
    void _on_connect_failed(const std::string& reason);
    void _handle(const std::string& text);
    void _handle_binary(const std::string& bytes);
    void _on_states(const json& list);
    void _note_member(int id);
    int64_t _now_msec() const;

    std::unique_ptr<WebSocket> _ws;
    std::unique_ptr<WebSocket> _closing;
    Request _pending = Request::NONE;
    bool _pending_public = false;
    std::string _pending_name;
    std::string _pending_code;
    std::string _pending_key;
    bool _list_wish = false;
    double _connect_t = 0.0;
    double _send_t = 0.0;
    double _ping_t = 0.0;
    double _own_time = 0.0;
    bool _socket_closed = false;
    std::string _rejoin_code;
    std::string _rejoin_key;
    int _rejoin_left = 0;
    double _rejoin_t = 0.0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace hv
