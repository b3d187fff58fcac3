#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ui/UiLayer.h"
#include "game/core/Lang.h"

namespace hv {

class Button;
class Control;
class KitButton;
class Label;
class Node;
class VBoxContainer;

// The main menu over the title view: the game's name and road, the start button,
// the doors to online play, the shop, the account, the photos, the settings and
// the controls list, full screen, the online status line and the credits. It
// holds no game logic: every button calls a service of the game through its hooks.
class TitleScreen : public UiLayer {
public:
    static constexpr int LAYER = 1;
    // The title's own accent colour.
    static const glm::vec4 GOLD;
    static constexpr const char* MADE_BY = Lang::CREDIT_LINE;
    // The ground and the roads are the game's own bake, drawn from no outside map.
    static constexpr const char* MAP_CREDIT = "Terrain and roads: Hillvane Drive's own model of the hills";
    static constexpr const char* STATUS_START =
        "Live rooms, quick play or a private room for friends  •  up to 10 riders";
    static constexpr const char* KICKER = "KATHGODAM  —  NAINITAL   •   NH-109";
    static constexpr const char* TAGLINE = "The real mountain road to Naini Lake, on real Himalayan terrain.";
    static constexpr const char* EMBLEM = "assets/brand/icon.png";
    static constexpr const char* COIN = "assets/ui/bf_coin.png";
    static constexpr const char* ROTATE_TIP = "Tip: turn your phone sideways — the road needs the width.";
    static constexpr const char* SAVED_RIDE = "Saved ride: %.1f km along the road";
    // A view size change smaller than this on both axes keeps the content.
    static constexpr float REBUILD_SLACK = 8.0f;
    static constexpr float FADE_DELAY = 0.2f;
    static constexpr float FADE_STEP = 0.08f;
    static constexpr float FADE_TIME = 0.45f;

    // What the title asks of the game around it.
    struct Hooks {
        std::function<void()> click;
        // The menu's doors.
        std::function<void()> open_setup;
        std::function<void()> open_shop;
        std::function<void()> open_account;
        std::function<void()> open_gallery;
        std::function<void()> open_settings;
        std::function<void()> open_controls;
        // The online lobby, opened through its LobbyLike; may be null.
        std::function<Node*()> lobby;
        // The online account, shown on its button through its AccountLike; may be null.
        std::function<const Node*()> account;
        // The screens that can lie over the title (each one a ScreenLike); null ones count as closed.
        std::function<std::vector<const Node*>()> covers;
        std::function<bool()> fullscreen;
        std::function<void(bool)> set_fullscreen;
        // How far along the road a saved ride worth continuing stands, in metres; 0 for none.
        std::function<float()> saved_ride;
        // The player's coins for the shop button; none while there is no shop.
        std::function<std::optional<int64_t>()> coins;
        std::function<bool()> touch_wanted;
        // Whether the game stands on the title (off it the content never shows).
        std::function<bool()> on_title;
        // Where the game writes its online messages: the title keeps its status line there.
        Label** status_slot = nullptr;
    };

    TitleScreen();
    ~TitleScreen() override;

    Hooks hooks;
    // The online status line; the game writes into it through the status slot.
    Label* status = nullptr;
    // The name, facts, menu and status line, top to bottom.
    VBoxContainer* column = nullptr;

    void setup(Hooks h);
    // Brings the changing texts up to date; nothing before the content exists.
    void refresh();
    // refresh, then the column's items fade in one after another.
    void enter();
    void process(double dt) override;
    void enter_tree() override;
    void exit_tree() override;

    // --- what the layout came to, for the game and for tests
    Control* content() const { return _root; }
    glm::vec2 built_for() const { return _built_for; }
    bool compact() const { return _compact; }
    bool upright() const { return _upright; }
    bool stacked() const { return _stacked; }
    // While one of the screens over the title is open.
    bool covered() const { return _covered; }
    // The number with a comma before each group of three digits ("-" kept in front).
    static std::string commas(int64_t n);

private:
    bool _fullscreen() const { return hooks.fullscreen && hooks.fullscreen(); }
    void _rebuild();
    void _hook_size();
    void _on_size_changed();
    void _check_size();
    bool _any_cover_open() const;
    void _cover_check();
    void _focus_start_later();
    void _fit_made_by();
    void _run_fade(double dt);

    Control* _root = nullptr;
    KitButton* _start = nullptr;
    Label* _start_hint = nullptr;
    KitButton* _account_btn = nullptr;
    KitButton* _shop_btn = nullptr;
    KitButton* _fullscreen_btn = nullptr;
    Label* _rotate_hint = nullptr;
    Label* _made_by = nullptr;
    Label* _map_credit = nullptr;
    glm::vec2 _built_for{-1.0f};
    std::string _status_text = STATUS_START;
    std::string _version = "dev";
    float _made_by_w = 0.0f;
    bool _compact = false;
    bool _upright = false;
    bool _stacked = false;
    bool _covered = false;
    bool _was_visible = false;
    bool _fading = false;
    double _fade_t = 0.0;
    bool _size_hooked = false;
    // setup has run: until then the title answers nothing.
    bool _wired = false;
};

} // namespace hv
