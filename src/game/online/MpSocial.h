#pragma once
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/ui/Control.h"
#include "game/terrain/MinimapView.h"

namespace hv {

class Button;
class KitButton;
class Label;
class LineEdit;
class MpVoice;
class MultiplayerClient;
class VBoxContainer;
class Weather;

// The part of the HUD that shows only in an online room: the chat log and the
// chat line, the other riders with their numbers, colours and distances, and a
// bar of chat, microphone and invite buttons. It carries the host's weather,
// hour and clock pause to the guests, builds the friend marks the maps draw,
// and owns the room's voice chat. Chat and names are the riders' own words and
// show as written. It keeps running while the game is paused.
class MpSocial : public Control {
public:
    static const std::array<glm::vec3, 10> COLOURS;
    static const glm::vec3 SYSTEM_COLOUR;
    static constexpr int LOG_LINES = 6;
    static constexpr double LINE_SHOW_SEC = 14.0;
    static constexpr double FADE_SEC = 2.0;
    static constexpr double SHARE_SEC = 2.0;
    static constexpr size_t HISTORY = 40;
    static constexpr int CHAT_MAX = 200;
    static constexpr int PEOPLE_ROWS = 5;

    struct Line {
        std::string text;
        glm::vec3 col{1.0f};
        double left = LINE_SHOW_SEC;
    };

    // What the panel asks of the game, filled by the world where it makes the panel
    // (world/World_lobby.cpp). A hook left empty does nothing; without `at_title`
    // the panel is never in a room.
    struct Hooks {
        std::function<void()> click;
        std::function<void(const std::string& msg, bool coin_pictures)> toast;
        std::function<bool()> at_title;
        // A room bar button in the HUD's look.
        std::function<void(Button*)> hud_style;
        // The touch controls: whether they show, and the width of their side.
        std::function<bool()> touch_shown;
        std::function<float()> touch_side;
        // The HUD's strip of buttons down the right: the button size and the strip's top.
        std::function<glm::vec2()> strip;
        // Holds the walker still while the chat line has the keys (the panel locks the vehicles' own).
        std::function<void(bool)> lock_walker;
        std::function<glm::vec3()> player_position;
        // The sky a host shares and a guest follows: the weather, the hour and the clock's pause.
        std::function<Weather*()> weather;
        std::function<float()> hour;
        std::function<void(float)> set_hour;
        std::function<bool()> clock_paused;
        std::function<void(bool)> pause_clock;
        // The corner map, which draws the friend marks.
        std::function<MinimapView*()> minimap;
    };

    MpSocial();

    Hooks hooks;
    MultiplayerClient* mp = nullptr;
    MpVoice* voice = nullptr;
    bool chat_open = false;
    std::vector<Line> lines;

    void setup(Hooks h, MultiplayerClient* client);
    void layout();
    void open_chat();
    void close_chat();
    bool handle_key(const InputEvent& ev);
    void toggle_mic();
    void copy_invite();
    std::string invite_text() const;
    static std::string share_js(const std::string& link, const std::string& code);
    void say_system(const std::string& text);
    void add_line(const std::string& text, glm::vec3 col);
    std::vector<MinimapView::Friend> friends();
    int slot_of(int id);
    glm::vec3 colour_of(int id);
    bool mic_on() const;
    // In a room: the client is in one and the world is not on the title.
    bool in_room() const;
    bool following_host() const { return _following; }
    const json& last_sky_sent() const { return _last_sent; }
    // Applies the host's room state record (a guest follows it).
    void apply_room_data(bool instant);
    void share_sky();
    void give_sky_back();
    void refresh();
    void send_chat_line(const std::string& text);

    static std::string distance_text(float metres);

    // The pieces, for the world's glue and the tests.
    VBoxContainer* chat_log() const { return _log; }
    Label* people() const { return _people; }
    Control* room_bar() const { return _bar; }
    KitButton* chat_button() const { return _chat_btn; }
    KitButton* mic_button() const { return _mic_btn; }
    KitButton* invite_button() const { return _invite_btn; }
    LineEdit* chat_entry() const { return _entry; }
    // The texts the log shows now, oldest first.
    std::vector<std::string> shown_lines() const;

    void process(double dt) override;

private:
    void _toast(const std::string& msg, bool coin_pictures = true);
    bool _touch_on() const;
    Weather* _weather() const;
    MinimapView* _minimap() const;
    void _redraw_log();
    void _set_locks(bool on);
    void _sync_order();

    std::map<int, int> _slots;
    std::vector<int> _order;
    json _last_sent;
    double _share_t = 0.0;
    bool _following = false;
    bool _was_in = false;
    bool _was_mic = false;
    bool _closing = false;

    VBoxContainer* _log = nullptr;
    Label* _people = nullptr;
    Control* _bar = nullptr;
    KitButton* _chat_btn = nullptr;
    KitButton* _mic_btn = nullptr;
    KitButton* _invite_btn = nullptr;
    LineEdit* _entry = nullptr;
};

} // namespace hv
