// The world's side of the coins: making the economy with the shop screen and
// the taxi job, opening the shop, and putting what the wallet has equipped onto
// the live vehicles and the driver.
#include <string_view>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiLayer.h"
#include "game/core/Lang.h"
#include "game/economy/Account.h"
#include "game/economy/Economy.h"
#include "game/economy/ShopCatalog.h"
#include "game/menus/ShopMenu.h"
#include "game/menus/TitleScreen.h"
#include "game/economy/Wallet.h"
#include "game/terrain/MinimapView.h"
#include "game/jobs/Taxi.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleExtras.h"
#include "game/world/SettingsApply.h"
#include "game/menus/TouchControls.h"
#include "game/world/World.h"
#include "game/people/Wear.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"

namespace hv {

// The shop's stage gives its vehicle paint of its own by the names SettingsApply keeps.
static_assert(std::string_view(ShopMenu::PAINT_MATERIAL) == SettingsApply::PAINT_MATERIAL);
static_assert(std::string_view(ShopMenu::FACTORY) == SettingsApply::FACTORY);
static_assert(std::string_view(ShopMenu::FACTORY_SHINE) == SettingsApply::FACTORY_SHINE);

void World::_build_economy() {
    if (economy) return;
    auto made = std::make_unique<Economy>();
    Economy* eco = economy = static_cast<Economy*>(add_child(std::move(made)));
    economy->tree_exiting.connect(
        [this]() {
            economy = nullptr;
            shop_menu = nullptr;
        },
        life());
    Economy::Hooks hooks;
    hooks.toast = [this](const std::string& msg) { toast(msg); };
    hooks.toast_after = [this](const std::string& msg) { toast_after(msg); };
    hooks.click = [this]() { play_click(); };
    hooks.place_text = [this](const std::string& name) { return place_text(name); };
    hooks.open_shop = [this]() { open_shop(); };
    hooks.open_settings = [this]() { open_game_settings(); };
    hooks.coins_changed = [this]() {
        if (title_layer) title_layer->refresh();
    };
    hooks.touch_wanted = [this]() { return touch_wanted(); };
    hooks.playing = [this]() { return playing(); };
    hooks.driving = [this]() { return state == State::DRIVING; };
    hooks.at_title = [this]() { return state == State::TITLE; };
    hooks.running_scene = [this]() { return is_running_scene(); };
    hooks.dress = [this]() {
        apply_garage();
        apply_wardrobe();
    };
    hooks.pose_style = [](Button* b) { _hud_style(b, ""); };
    hooks.strike_pose = [this](int n) { _on_touch_action(strf("pose%d", n)); };
    hooks.strip = [this]() { return glm::vec2(hud_strip_s, hud_strip_y); };
    // 1. The wallet, on the travel log.
    eco->setup(journey, std::move(hooks), hud, pose_row);

    // 2. The shop screen, under the economy.
    ShopMenu::Hooks sh;
    sh.click = [this]() { play_click(); };
    sh.playing = [this]() { return playing(); };
    sh.capture_mouse = [this](bool on) { _capture_mouse(on); };
    sh.character_model = [this]() { return character_model(); };
    sh.use_character = [this](const std::string& model) { use_character(model); };
    sh.apply_wardrobe = [this]() { apply_wardrobe(); };
    sh.apply_garage = [this]() { apply_garage(); };
    sh.bought = [this](const std::string& id) { on_shop_bought(id); };
    sh.stage_vehicle = [this]() {
        if (state != State::TITLE && active_vehicle) return active_vehicle->model_id;
        return garage_model("car");
    };
    sh.try_horn = [this](const std::string& name) { try_horn(name); };
    sh.player_name = [this]() { return player_name; };
    sh.character_scene = [](const std::string& model) {
        return _load_scene(std::string(CHARACTER_DIR) + "/" + model + ".glb");
    };
    sh.finish = [](Node* root, const ShopCatalog::Item& finish) { SettingsApply::finish(root, finish); };
    auto menu = std::make_unique<ShopMenu>();
    menu->set_name("ShopMenu");
    auto* shop = static_cast<ShopMenu*>(eco->add_child(std::move(menu)));
    shop->setup(std::move(sh), eco->wallet);
    shop_menu = shop;

    // 3. The taxi job, with the visitors to wave at the stands; without them there is none.
    if (tourists) {
        auto* job = static_cast<Taxi*>(add_child(std::make_unique<Taxi>()));
        eco->taxi = job;
        job->tree_exiting.connect([eco]() { eco->taxi = nullptr; }, eco->life());
        job->setup(taxi_host(), tourists, eco->wallet);
        job->changed.connect([eco]() { eco->refresh_taxi(); }, eco->life());
        job->ride_finished.connect(
            [this](int pay, int stars) {
                std::string s;
                for (int i = 0; i < 5; ++i)
                    s += i < stars ? "★" : "☆";
                toast(Lang::tf("{c} +%d  •  %s", {static_cast<long long>(pay), s}));
                play_click();
            },
            eco->life());
        // The economy asks these only while its `taxi` stands.
        Economy::TaxiHooks th;
        th.on_duty = [job]() { return job->on_duty(); };
        th.toggle = [job]() { job->toggle(); };
        th.stop = [job]() { job->stop(); };
        th.status_line = [job]() { return job->status_line(); };
        th.riding = [job]() { return job->phase() == VoiceTaxi::Phase::RIDE; };
        th.comfort = [job]() { return job->comfort; };
        th.map_targets = [this, job](bool on) {
            if (!minimap) return;
            if (on)
                minimap->targets = job->map_targets();
            else
                minimap->targets.clear();
        };
        eco->taxi_hooks = std::move(th);
    }

    // 4. to 8. The HUD's controls, the coin toasts, the rewards and the account's sync.
    eco->start(dynamic_cast<Account*>(account));
    if (hud) {
        // The touch controls' shop and taxi actions press the same buttons.
        hud_actions["shop"] = [this]() {
            if (economy && economy->shop_button) economy->shop_button->pressed.emit();
        };
        hud_actions["taxi"] = [this]() {
            if (economy && economy->taxi_button) economy->taxi_button->pressed.emit();
        };
    }

    // 9. Owned characters on the setup cards, the coin texts, the garage and the wardrobe.
    _refresh_owned_cards();
    eco->refresh_coins();
    eco->refresh_poses();
    apply_garage();
    apply_wardrobe();
}

const Wallet* World::_wallet() const { return economy ? economy->wallet : nullptr; }

void World::open_shop(const std::string& tab) {
    auto* shop = dynamic_cast<ShopMenu*>(shop_menu);
    if (!economy || !shop || state == State::INTRO || state == State::PHOTO) return;
    if (touch) touch->release_all();
    shop->open(tab);
}

void World::apply_shop_look(bool repaint) {
    if (!economy) return;
    if (repaint) {
        // Settings colours first; the vehicle settings call back here without repaint.
        SettingsApply::vehicle(*this);
        return;
    }
    const Wallet* w = _wallet();
    const ShopCatalog::Item& finish = ShopCatalog::find(w ? w->equipped("paint") : std::string());
    static const ShopCatalog::Item none;
    for (Vehicle* v : {car, bike})
        if (v && v->model) SettingsApply::finish(v->model, finish.cat == "paint" ? finish : none);
}

void World::apply_extras() {
    const Wallet* w = _wallet();
    if (!w) return;
    json look = json::object();
    for (const char* slot : {"carrier", "flag", "glow"})
        look[slot] = VehicleExtras::record(ShopCatalog::find(w->equipped(slot)));
    for (Vehicle* v : {car, bike})
        if (v && v->model) VehicleExtras::apply(v->model, v->model_id, look);
    _update_name_plates();
}

void World::apply_wardrobe() {
    // Only the slots whose item changed are put on or taken off.
    if (!driver || !driver->rig) return;
    if (Wear* w = Wear::on(driver->rig, driver->character_id)) w->set_look(wardrobe());
}

void World::on_shop_bought(const std::string& id) {
    if (economy && ShopCatalog::find(id).cat == "pose") economy->refresh_poses();
    _refresh_owned_cards();
    // A purchase goes to the account at once, so another device sees it.
    _account_push_if_dirty();
}

ShopCatalog::Item World::_plate_style() const {
    const Wallet* w = _wallet();
    const ShopCatalog::Item& it = ShopCatalog::find(w ? w->equipped("plate") : std::string());
    return it.cat == "plate" ? it : ShopCatalog::Item();
}

} // namespace hv
