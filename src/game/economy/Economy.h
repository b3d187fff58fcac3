#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node.h"

namespace hv {

class Account;
class Button;
class Control;
class Journey;
class Label;
class ProgressBar;
class Wallet;

// Ties the coins to play: makes the wallet, pays the rewards for first visits,
// full climbs and the daily bonus, announces every earning with a coin toast,
// and owns the HUD's coin, shop, settings and taxi buttons, the taxi's panel and
// the row of owned poses. It keeps nothing of its own: coins, items and looks
// live in the wallet inside the travel log. The world makes the shop screen (a
// child of this node) and the taxi job between `setup` and `start`
// (world/World_economy.cpp).
class Economy : public Node {
public:
    static constexpr int PLACE_REWARD = 50;
    static constexpr int CLIMB_REWARD = 200;
    static constexpr int BEST_REWARD = 100;
    static constexpr const char* COIN = "assets/ui/bf_coin.png";

    // What the economy asks of the game, filled by the world that makes it. A hook
    // left empty does nothing (a question left empty answers no).
    struct Hooks {
        std::function<void(const std::string&)> toast;
        // Shown when the toast on show ends (the welcome, the "Reached" line), so neither is lost.
        std::function<void(const std::string&)> toast_after;
        std::function<void()> click;
        // A place's name as the HUD and the toasts show it.
        std::function<std::string(const std::string&)> place_text;
        std::function<void()> open_shop;
        std::function<void()> open_settings;
        // The coins changed: the title's shop button shows them again.
        std::function<void()> coins_changed;
        std::function<bool()> touch_wanted;
        // A drive, a walk or a row is on.
        std::function<bool()> playing;
        std::function<bool()> driving;
        std::function<bool()> at_title;
        // The game itself is running (not a world inside another scene).
        std::function<bool()> running_scene;
        // The garage and the wardrobe put on again after the account's sync.
        std::function<void()> dress;
        // A pose button in the HUD's look, and the pose it strikes.
        std::function<void(Button*)> pose_style;
        std::function<void(int)> strike_pose;
        // The HUD's strip of buttons down the right: the button size and the strip's top.
        std::function<glm::vec2()> strip;
    };
    // The taxi job as the HUD's button and panel see it, filled by the world with
    // `taxi` when it makes the job.
    struct TaxiHooks {
        std::function<bool()> on_duty;
        std::function<void()> toggle;
        // Ends a ride unpaid.
        std::function<void()> stop;
        std::function<std::string()> status_line;
        std::function<bool()> riding;
        std::function<float()> comfort;
        // The job's stands or drop on the corner map (true), or none (false).
        std::function<void(bool)> map_targets;
    };

    Economy() : Node("Economy") {}

    Hooks hooks;
    TaxiHooks taxi_hooks;
    // Where the buttons go, and the row of pose buttons (the HUD's, made before the economy).
    Node* hud = nullptr;
    Control* pose_row = nullptr;
    Journey* journey = nullptr;
    Wallet* wallet = nullptr;
    // The taxi job, made with the visitors' registry; none without it.
    Node* taxi = nullptr;
    Button* coin_button = nullptr;
    Button* shop_button = nullptr;
    Button* settings_button = nullptr;
    Button* taxi_button = nullptr;
    Control* panel = nullptr;

    // Makes the wallet on the travel log: a new player gets the first coins here.
    void setup(Journey* log, Hooks h, Node* hud_layer, Control* poses);
    // The HUD's controls, the coin toasts, the rewards of the travel log and what a
    // sync with the account brings.
    void start(Account* account);
    // Makes the image the button's icon, at most `width` px wide, when it exists.
    static void with_icon(Button* b, const std::string& path, float width);
    void layout();
    void on_state(bool driving, bool in_game, bool at_title);
    void on_begin_drive();
    void toggle_taxi();
    // The taxi's panel and map marks as the job stands now.
    void refresh_taxi();
    std::vector<int> owned_poses() const;
    bool has_pose(int pose) const;
    void refresh_poses();
    // The pose row again in the language of the moment.
    void retext_poses();
    int pose_buttons() const;
    void refresh_coins();

    void process(double dt) override;

private:
    void _build_hud();
    void _refresh_taxi_panel();
    bool _taxi_on_duty() const;
    void _place_pose_row();
    std::vector<int> _built_poses;
    bool _poses_built = false;
    double _panel_t = 0.0;
};

} // namespace hv
