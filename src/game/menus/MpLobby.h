#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/UiLayer.h"
#include "game/core/ScreenLike.h"
#include "game/online/MultiplayerClient.h"

namespace hv {

class Button;
class Control;
class KitButton;
class Label;
class LineEdit;
class VBoxContainer;

// The PLAY ONLINE screen over the title: the relay's live public rooms, kept
// fresh while it shows, quick play, a new public or private room, and joining by
// a four-character code or a pasted invite link. It never joins by itself: every
// way in goes through its `start` hook (the world's _mp_start), and the world
// hides the lobby when the relay confirms the room. Names from the relay are
// shown as written.
class MpLobby : public UiLayer, public LobbyLike {
public:
    static constexpr int LAYER = 19;
    static constexpr double REFRESH = 3.0;
    static constexpr float W = 1120.0f, H = 640.0f;
    static constexpr int ROOM_NAME_CAP = 28;
    static constexpr int CODE_MAX = 80;
    static constexpr const char* LOOKING = "Looking for rooms…";
    static constexpr const char* NO_ROOMS = "No public rooms right now.\nPress Quick play to open the first one.";
    static constexpr const char* UNREACHABLE =
        "Could not reach the multiplayer server.\nYou can still drive on your own — or press Refresh to try again.";
    static constexpr const char* OFFLINE = "Offline: the multiplayer server did not answer.";
    static constexpr const char* BAD_CODE = "A room code has 4 digits.";

    // What the lobby asks of the game, filled by the world where it makes the lobby
    // (world/World_lobby.cpp). A hook left empty does nothing.
    struct Hooks {
        std::function<void()> click;
        // The player's name, for a public room's name until one is typed.
        std::function<std::string()> player_name;
        // A way into a room: "quick", "create", "create_public" (with the room's name)
        // or "join" (with the code and a private room's key).
        std::function<void(const std::string& kind, const std::string& code, const std::string& room_name,
                           const std::string& key)>
            start;
    };

    MpLobby();

    Hooks hooks;
    MultiplayerClient* mp = nullptr;

    void setup(Hooks h, MultiplayerClient* client);
    void open_lobby() override;
    void close_lobby();
    bool is_open() const override { return visible(); }
    void say(const std::string& text, bool error = false);

    // The public/private choice for a new room.
    void choose_public(bool on);
    bool public_chosen() const { return _public; }
    void press_quick();
    void press_create();
    void press_join();
    void press_refresh();
    // A card's Join.
    // `key`: a private room's key, typed after its code or carried in a pasted link.
    void join_room(const std::string& code, const std::string& key = "");

    // The pieces, for the world's glue and the tests.
    Label* status_label() const { return _status; }
    Label* online_label() const { return _online; }
    LineEdit* code_field() const { return _code; }
    LineEdit* name_field() const { return _name; }
    Label* kind_hint() const { return _hint; }
    VBoxContainer* card_list() const { return _cards; }
    // The empty-list text, or "" while cards show.
    std::string empty_text() const;
    // The card of a room, or null.
    Control* card(const std::string& code) const;
    double since_request() const { return _since; }

    // The card texts, shared with the tests.
    static std::string age_text(int seconds);
    static std::string mix_text(int players, int bikes);
    static std::string signature(const std::vector<MultiplayerClient::RoomListing>& rooms);

    void process(double dt) override;
    bool unhandled_input(const InputEvent& ev) override;

private:
    void _click();
    void _request();
    void _on_listed(const std::vector<MultiplayerClient::RoomListing>& rooms, int online);
    void _on_connect_failed();
    void _set_empty(const std::string& text);
    void _clear_cards();
    std::unique_ptr<Control> _make_card(const MultiplayerClient::RoomListing& r);
    void _refresh_kind();
    void _code_changed();

    bool _public = true;
    double _since = 0.0;
    bool _listed = false;
    std::string _shown_sig;
    bool _fixing_code = false;

    Label* _status = nullptr;
    Label* _online = nullptr;
    Label* _empty = nullptr;
    Label* _hint = nullptr;
    VBoxContainer* _cards = nullptr;
    LineEdit* _name = nullptr;
    LineEdit* _code = nullptr;
    KitButton* _pub = nullptr;
    KitButton* _priv = nullptr;
};

} // namespace hv
