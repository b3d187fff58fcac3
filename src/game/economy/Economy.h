#pragma once
#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace hv {

class Button;
class Control;
class Label;
class ProgressBar;
class ShopMenu;
class Wallet;
class World;

// Ties the coins to play: makes the wallet and the shop, pays the rewards for
// first visits, full climbs and the daily bonus, announces every earning with a
// coin toast, and owns the HUD's coin, shop, settings and taxi buttons. It keeps
// nothing of its own: coins, items and looks live in the wallet inside the
// travel log.
class Economy : public Node {
public:
    static constexpr int PLACE_REWARD = 50;
    static constexpr int CLIMB_REWARD = 200;
    static constexpr int BEST_REWARD = 100;
    static constexpr const char* COIN = "assets/ui/bf_coin.png";

    Economy() : Node("Economy") {}

    World* world = nullptr;
    Wallet* wallet = nullptr;
    ShopMenu* shop = nullptr;
    // The taxi job, made with the visitors' registry; none without it.
    Node* taxi = nullptr;
    Button* coin_button = nullptr;
    Button* shop_button = nullptr;
    Button* settings_button = nullptr;
    Button* taxi_button = nullptr;
    Control* panel = nullptr;

    void setup(World* w);
    // Makes the image the button's icon, at most `width` px wide, when it exists.
    static void with_icon(Button* b, const std::string& path, float width);
    void layout();
    void on_state(bool driving, bool in_game, bool at_title);
    void on_begin_drive();
    void toggle_taxi();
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
    void _refresh_taxi();
    bool _taxi_on_duty() const;
    void _place_pose_row();
    std::vector<int> _built_poses;
    bool _poses_built = false;
    double _panel_t = 0.0;
};

} // namespace hv
