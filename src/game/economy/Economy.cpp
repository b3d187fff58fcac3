/*
 * Connects the travel log, the wallet and the HUD: visits and climbs pay coins, and coin, shop,
 * settings, taxi and pose controls show the result. setup() must come first, as it creates the
 * wallet on the log; start() then builds the controls and connects the signals. The world is
 * reached through hooks, and an unset hook is skipped or read as a default. on_state() and
 * layout() both decide which buttons show, from the same driving, playing and touch answers, so a
 * change to one rule must be made in both.
 */
#include "game/economy/Economy.h"

#include <algorithm>
#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Texture.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/VBoxContainer.h"
#include "game/economy/Account.h"
#include "game/economy/Journey.h"
#include "game/economy/ShopCatalog.h"
#include "game/economy/Wallet.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/core/Lang.h"

namespace hv {

namespace {

// Offsets count from the top right corner, so left and right are negative: l = -50 and r = -12
// make a button 38 wide that ends 12 from the edge.
void place(Control* c, float l, float t, float r, float b) {
    if (!c) return;
    c->set_anchors_preset(Control::Preset::TOP_RIGHT);
    // A button whose content needs more than the strip's width widens to the left,
    // so it never runs past the window's right edge.
    c->grow_horizontal = GrowDirection::BEGIN;
    c->set_offsets({l, t, r, b});
}

// An unset hook answers false, so without the world's answers the game counts as not playing, not
// driving and without touch controls.
bool ask(const std::function<bool()>& question) { return question && question(); }

} // namespace

// A missing or unloadable image leaves the button as it was, still usable.
void Economy::with_icon(Button* b, const std::string& path, float width) {
    if (!b || !Vfs::main().exists(path)) return;
    auto tex = Texture::load(path);
    if (!tex) return;
    b->icon = tex;
    b->expand_icon = false;
    b->icon_alignment = HAlign::CENTER;
    b->icon_max_width = width;
}

// Keeps raw pointers to the log, the HUD layer and the pose row without owning them. The wallet
// belongs to the node tree through add_child(), and the member is a shortcut to it.
void Economy::setup(Journey* log, Hooks h, Node* hud_layer, Control* poses) {
    hooks = std::move(h);
    hud = hud_layer;
    pose_row = poses;
    journey = log;
    // 1. The wallet, on the travel log: a new player gets the first coins here.
    wallet = static_cast<Wallet*>(add_child(std::make_unique<Wallet>()));
    wallet->set_name("Wallet");
    wallet->setup(journey);
}

void Economy::start(Account* account) {
    if (!wallet) return;
    // (2. The shop screen and 3. the taxi job: the world makes them before this.)
    // 4. The HUD controls.
    _build_hud();
    // 5. Coin texts on every change, a coin toast on every earning but fares.
    wallet->changed.connect([this]() { refresh_coins(); }, life());
    wallet->earned.connect(
        [this](int64_t amount, std::string why) {
            // Fares are recognised by the exact text of the reason. Changing that word where fares
            // are paid would bring up a toast for each one.
            if (why == "Fare" || !hooks.toast_after) return;
            // Queued behind a message on show (the welcome, the "Reached" line), so neither is lost.
            hooks.toast_after(Lang::tf("{c} +%d  •  %s", {static_cast<long long>(amount), why}));
        },
        life());
    // 6. and 7. The rewards of the travel log.
    if (Journey* j = journey) {
        j->place_reached.connect(
            [this](std::string name, double) {
                if (!wallet) return;
                // The translated name is for the toast only. The reward key below uses the raw
                // name, so a change of language does not make the same place count as new.
                const std::string shown = hooks.place_text ? hooks.place_text(name) : name;
                wallet->earn_once("place:" + name, PLACE_REWARD, Lang::tf("First visit to %s", {shown}));
            },
            life());
        j->climb_finished.connect(
            [this](double, bool best) {
                // Uses earn() and not earn_once(), so repeat climbs pay too; a best time adds
                // BEST_REWARD on top of CLIMB_REWARD.
                if (wallet) wallet->earn(CLIMB_REWARD + (best ? BEST_REWARD : 0), "Kathgodam to the lake");
            },
            life());
    }
    // 8. A sync with the account may bring coins, poses and looks from another device.
    if (account) {
        account->synced.connect(
            [this](bool) {
                refresh_coins();
                refresh_poses();
                if (hooks.dress) hooks.dress();
            },
            life());
    }
}

void Economy::_build_hud() {
    if (!hud) return;
    // Creates a button, hands it to the HUD and returns a plain pointer for later use; the HUD
    // layer owns it. An empty image path skips the icon, as for the taxi button, which gets its
    // own from UiKit.
    auto make = [this](const char* name, const std::string& tip, const std::string& image) {
        auto b = std::make_unique<KitButton>(name, "");
        UiKit::paint(b.get(), "glass");
        b->focus_mode = FocusMode::NONE;
        b->cursor_shape = CursorShape::POINTING_HAND;
        b->tooltip_text = tip;
        b->pad = 4.0f;
        if (!image.empty()) with_icon(b.get(), image, 22.0f);
        return static_cast<Button*>(hud->add_child(std::move(b)));
    };
    coin_button = make("CoinButton", "Your coins — open the shop", COIN);
    // The text is a number set by refresh_coins(), so there is nothing to translate.
    coin_button->auto_translate = false;
    coin_button->icon_alignment = HAlign::LEFT;
    coin_button->font_size = 14.0f;
    // One colour for the listed states, so the balance does not change colour under the pointer or
    // while pressed.
    coin_button->font_color = coin_button->font_hover_color = coin_button->font_pressed_color =
        coin_button->font_focus_color = coin_button->font_hover_pressed_color = UiKit::GOLD;
    coin_button->pressed.connect(
        [this]() {
            if (hooks.click) hooks.click();
            if (hooks.open_shop) hooks.open_shop();
        },
        life());
    shop_button = make("ShopIcon", "Shop", "assets/ui/icon_shop.png");
    shop_button->pressed.connect(
        [this]() {
            if (hooks.click) hooks.click();
            if (hooks.open_shop) hooks.open_shop();
        },
        life());
    settings_button = make("SettingsIcon", "Settings", "assets/ui/icon_settings.png");
    settings_button->pressed.connect(
        [this]() {
            if (hooks.click) hooks.click();
            if (hooks.open_settings) hooks.open_settings();
        },
        life());
    taxi_button = make("TaxiButton", "Taxi (J)", "");
    UiKit::set_icon(taxi_button, "taxi", 24);
    taxi_button->pressed.connect(
        [this]() {
            if (hooks.click) hooks.click();
            toggle_taxi();
        },
        life());

    auto box = std::make_unique<Panel>("TaxiPanel");
    box->style = UiKit::box({0.02f, 0.04f, 0.07f, 0.7f}, 12, 8.0f);
    // The panel and its contents only display, so they let the mouse through to whatever lies
    // beneath.
    box->mouse_filter = MouseFilter::IGNORE;
    auto col = std::make_unique<VBoxContainer>("Column");
    col->set_full_rect();
    col->set_offsets({10.0f, 6.0f, -10.0f, -6.0f});
    col->mouse_filter = MouseFilter::IGNORE;
    auto line = UiKit::label("", 15);
    // "Line" and "Comfort" are looked up by name in layout() and _refresh_taxi_panel(); renaming
    // either here would silently stop its updates.
    line->set_name("Line");
    line->horizontal_alignment = HAlign::CENTER;
    line->clip_text = true;
    line->mouse_filter = MouseFilter::IGNORE;
    col->add_child(std::move(line));
    auto bar = std::make_unique<ProgressBar>("Comfort");
    bar->min_value = 0.0f;
    bar->max_value = 1.0f;
    bar->show_percentage = false;
    bar->custom_minimum_size.y = 8.0f;
    bar->mouse_filter = MouseFilter::IGNORE;
    col->add_child(std::move(bar));
    box->add_child(std::move(col));
    panel = static_cast<Control*>(hud->add_child(std::move(box)));
    panel->hide();

    // The controls may be built in the middle of a game, so their visibility is taken from the
    // present state and not left until the next change. layout() follows, once the buttons and
    // panel exist.
    on_state(ask(hooks.driving), ask(hooks.playing), ask(hooks.at_title));
    layout();
}

// The hook is called even when there is no coin button, so other displays of the balance are still
// updated.
void Economy::refresh_coins() {
    if (!wallet) return;
    if (coin_button) coin_button->text = " " + ShopCatalog::commas(wallet->balance());
    if (hooks.coins_changed) hooks.coins_changed();
}

void Economy::layout() {
    // _build_hud() makes the four buttons together, so this one test also covers the shop,
    // settings and taxi buttons used below without checks.
    if (!coin_button) return;
    Gui* gui = Gui::of(tree());
    const glm::vec2 view = gui ? gui->view_size() : glm::vec2(Gui::DESIGN_W, Gui::DESIGN_H);
    const bool small = UiKit::compact_view(view);
    const bool touch_on = ask(hooks.touch_wanted);
    const bool in_game = ask(hooks.playing);
    const bool driving = ask(hooks.driving);
    shop_button->set_visible(in_game && !touch_on);
    settings_button->set_visible(in_game && !touch_on);
    taxi_button->set_visible(driving && !touch_on);
    // With touch controls the coin button moves to the top left, 116 wide from x = 72 to 188. The
    // other three are hidden, so their positions are left alone.
    if (touch_on) {
        coin_button->set_anchors_preset(Control::Preset::TOP_LEFT);
        coin_button->set_offsets({72.0f, 2.0f, 72.0f + 116.0f, 2.0f + 44.0f});
    } else {
        // x is the button size and y the top of the strip. With the default 38 and 300, the coin
        // button covers 300 to 338; each step down is 38 + 6 = 44, so the others start at 344, 388
        // and 432.
        const glm::vec2 strip = hooks.strip ? hooks.strip() : glm::vec2(38.0f, 300.0f);
        const float s = strip.x, y = strip.y;
        place(coin_button, -12.0f - (s + 58.0f), y, -12.0f, y + s);
        float top = y;
        for (Button* b : {shop_button, settings_button, taxi_button}) {
            top += s + 6.0f;
            place(b, -12.0f - s, top, -12.0f, top + s);
        }
        shop_button->icon_max_width = settings_button->icon_max_width = 0.55f * s;
        coin_button->icon_max_width = 0.58f * s;
        coin_button->font_size = 14.0f;
    }
    if (panel) {
        // Leaves room for the controls on both sides, within 300 to 560. A compact view 800 wide
        // gives 800 - 24 - 340 = 436; a full view 1280 wide gives 736, held at 560. Half the width
        // goes to each side of the centre.
        const float w = std::clamp(view.x - 24.0f - (small ? 340.0f : 520.0f), 300.0f, 560.0f);
        const float top = small ? 62.0f : 98.0f;
        panel->set_anchors_preset(Control::Preset::TOP_CENTER);
        panel->set_offsets({-w * 0.5f, top, w * 0.5f, top + 46.0f});
        if (auto* l = dynamic_cast<Label*>(panel->find_child("Line", true))) l->font_size = small ? 13.0f : 15.0f;
    }
    _place_pose_row();
}

// Applies a change of game state to visibility. The three flags come from the caller, while touch
// is still asked through its hook.
void Economy::on_state(bool driving, bool in_game, bool at_title) {
    if (coin_button) coin_button->set_visible(in_game);
    const bool touch_on = ask(hooks.touch_wanted);
    if (shop_button) shop_button->set_visible(in_game && !touch_on);
    if (settings_button) settings_button->set_visible(in_game && !touch_on);
    if (taxi_button) taxi_button->set_visible(driving && !touch_on);
    if (at_title) {
        // Back at the title a ride is abandoned: the passenger gets out unpaid.
        if (_taxi_on_duty()) {
            if (taxi_hooks.stop) taxi_hooks.stop();
            if (taxi_hooks.map_targets) taxi_hooks.map_targets(false);
        }
        _refresh_taxi_panel();
    }
    // Comes after the title branch, so a ride just stopped there already counts as off duty and
    // the panel is hidden.
    if (panel) panel->set_visible(_taxi_on_duty() && in_game);
}

void Economy::on_begin_drive() {
    // Only the running game pays the daily bonus; a world inside another scene pays nothing.
    if (!wallet || !ask(hooks.running_scene)) return;
    // No date is kept here: daily() is called at each start that passes the test above, so
    // limiting the bonus to one a day is left to the wallet.
    wallet->daily();
}

bool Economy::_taxi_on_duty() const { return taxi && ask(taxi_hooks.on_duty); }

void Economy::toggle_taxi() {
    // Taxi duty needs the taxi job, which comes with the visitors.
    if (!taxi) return;
    auto toast = [this](const std::string& msg) {
        if (hooks.toast) hooks.toast(msg);
    };
    // Driving is required only for going on duty; a player who has left the vehicle can still go
    // off duty.
    if (!_taxi_on_duty() && !ask(hooks.driving)) {
        toast("Get in your vehicle to drive the taxi.");
        return;
    }
    if (taxi_hooks.toggle) taxi_hooks.toggle();
    // Asked again after the toggle, because the taxi job decides whether duty really changed. The
    // toast reports the actual state, not the intended one.
    if (_taxi_on_duty()) {
        toast("Taxi on duty  •  stop beside someone waving");
    } else {
        toast("Taxi off duty");
        if (taxi_hooks.map_targets) taxi_hooks.map_targets(false);
    }
    refresh_taxi();
}

void Economy::refresh_taxi() {
    _refresh_taxi_panel();
    if (taxi && taxi_hooks.map_targets) taxi_hooks.map_targets(true);
}

// Copies the taxi job's state into the panel. Called on duty changes, at the title and from
// process(), so it has to work off duty too, where it hides the panel.
void Economy::_refresh_taxi_panel() {
    if (!taxi || !panel) return;
    const bool on = _taxi_on_duty();
    panel->set_visible(on && ask(hooks.playing));
    if (auto* l = dynamic_cast<Label*>(panel->find_child("Line", true))) {
        l->auto_translate = false;
        l->text = taxi_hooks.status_line ? taxi_hooks.status_line() : std::string();
    }
    if (auto* bar = dynamic_cast<ProgressBar*>(panel->find_child("Comfort", true))) {
        const float comfort = taxi_hooks.comfort ? taxi_hooks.comfort() : 0.0f;
        // The comfort bar shows only during a ride; on duty without a passenger the text line
        // stands alone.
        bar->set_visible(ask(taxi_hooks.riding));
        bar->set_value(comfort);
        // The limits are strict: above 0.6 is green, above 0.3 gold and the rest red. So 0.45 is
        // gold, and exactly 0.3 is red.
        bar->fill.bg_color = comfort > 0.6f ? UiKit::GREEN : comfort > 0.3f ? UiKit::GOLD : UiKit::RED;
    }
}

// Follows catalogue order, which is also the order of the buttons, so refresh_poses() can compare
// two results directly to see whether the row is out of date.
std::vector<int> Economy::owned_poses() const {
    std::vector<int> out;
    for (const ShopCatalog::Item* it : ShopCatalog::in_cat("pose"))
        if (wallet && wallet->owns(it->id)) out.push_back(it->pose);
    return out;
}

bool Economy::has_pose(int pose) const {
    const ShopCatalog::Item& it = ShopCatalog::pose_item(pose);
    // A pose number without a shop item gives an empty item and counts as not owned.
    return !it.empty() && wallet && wallet->owns(it.id);
}

void Economy::refresh_poses() {
    if (!pose_row) return;
    const std::vector<int> owned = owned_poses();
    // Syncs call this often, so the row is rebuilt only when the owned poses differ from those it
    // was built with. _poses_built is needed as well: before the first build, a player without
    // poses would match the empty list.
    if (_poses_built && owned == _built_poses) return;
    _built_poses = owned;
    _poses_built = true;
    Control* row = pose_row;
    // Children are removed from the back until none remain, so the loop does not walk a list while
    // it is changing.
    while (!row->children().empty())
        row->remove_child(row->children().back().get());
    auto lines = std::make_unique<VBoxContainer>("Lines");
    lines->separation = 6.0f;
    lines->alignment = BoxContainer::Align::END;
    lines->mouse_filter = MouseFilter::IGNORE;
    lines->set_anchors_preset(Control::Preset::FULL_RECT);
    HBoxContainer* line = nullptr;
    int in_line = 0;
    for (const ShopCatalog::Item* it : ShopCatalog::in_cat("pose")) {
        if (!wallet || !wallet->owns(it->id)) continue;
        // Five buttons to a line: seven owned poses make "Line1" with five and "Line2" with two.
        // The number comes from the lines already added, plus one.
        if (!line || in_line == 5) {
            auto l = std::make_unique<HBoxContainer>(strf("Line%d", int(lines->children().size()) + 1));
            l->separation = 8.0f;
            l->alignment = BoxContainer::Align::CENTER;
            l->mouse_filter = MouseFilter::IGNORE;
            line = static_cast<HBoxContainer*>(lines->add_child(std::move(l)));
            in_line = 0;
        }
        const int n = it->pose;
        const std::string key = ShopCatalog::pose_key(n);
        // Built in the language of the moment (a language change builds the row again):
        // the whole label's translation where there is one, else the translated name.
        auto label = [&](const std::string& name) {
            return key.empty() ? Lang::fill("  %s  ", {name}) : Lang::fill("  %s (%s)  ", {name, key});
        };
        // The label is first filled in English, because that whole text is the translation key. A
        // pose "Bow" on key 3 gives "  Bow (3)  "; if that has no entry, only the name is
        // translated and filled in again.
        const std::string en = label(it->name);
        const std::string text = Lang::has_key(en) ? Lang::t(en) : label(Lang::t(it->name));
        auto b = std::make_unique<KitButton>(strf("Pose%d", n), text);
        // The text is already translated, so it must not be looked up a second time.
        b->auto_translate = false;
        b->font_size = 15.0f;
        if (hooks.pose_style) hooks.pose_style(b.get());
        b->focus_mode = FocusMode::NONE;
        b->pressed.connect(
            [this, n]() {
                if (hooks.strike_pose) hooks.strike_pose(n);
            },
            life());
        line->add_child(std::move(b));
        ++in_line;
    }
    row->add_child(std::move(lines));
    // Placed after the new lines are attached, because the height depends on how many there are.
    _place_pose_row();
}

void Economy::retext_poses() {
    // Ownership has not changed, so without this reset refresh_poses() would return early and keep
    // the old language.
    _poses_built = false;
    refresh_poses();
}

void Economy::_place_pose_row() {
    // 660 px about the bottom centre; the bottom edge is the HUD layout's (it moves up
    // for the touch controls), each line beyond the first adds 44 px above it.
    if (!pose_row) return;
    Control* row = pose_row;
    int lines = 0;
    if (Node* l = row->find_child("Lines", false)) lines = int(l->children().size());
    // The fourth offset is the bottom edge. It is read back and kept, so only the top moves as
    // lines are added.
    const float bottom = row->offsets().w;
    // One line is 38 high. Three lines give 38 + 2 * 44 = 126, so a bottom of -20 puts the top at
    // -146. The max() keeps an empty row at one line's height instead of making it smaller.
    const float top = bottom - 38.0f - 44.0f * float(std::max(lines - 1, 0));
    row->set_offsets({-330.0f, top, 330.0f, bottom});
}

// Counts the pose buttons really in the row by walking the whole tree, as they sit inside line
// containers. It depends on the "Pose" name prefix given in refresh_poses().
int Economy::pose_buttons() const {
    if (!pose_row) return 0;
    int n = 0;
    // A std::function, because a plain lambda cannot call itself by name.
    std::function<void(const Node*)> walk = [&](const Node* at) {
        for (const auto& c : at->children()) {
            if (dynamic_cast<const Button*>(c.get()) && c->name().rfind("Pose", 0) == 0) ++n;
            walk(c.get());
        }
    };
    walk(pose_row);
    return n;
}

void Economy::process(double dt) {
    _panel_t += dt;
    // Refreshes the panel about four times a second on duty instead of on each frame. Off duty the
    // timer keeps growing, so the first frame back on duty after a longer break refreshes at once.
    if (_panel_t >= 0.25 && _taxi_on_duty()) {
        _panel_t = 0.0;
        _refresh_taxi_panel();
    }
}

} // namespace hv
