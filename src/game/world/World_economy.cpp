// The world's side of the coins: making the economy, opening the shop, and
// putting what the wallet has equipped onto the live vehicles and the driver.
#include "engine/core/Log.h"
#include "game/economy/Economy.h"
#include "game/economy/ShopCatalog.h"
#include "game/economy/ShopMenu.h"
#include "game/economy/Wallet.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleExtras.h"
#include "game/world/SettingsApply.h"
#include "game/menus/TouchControls.h"
#include "game/world/World.h"

namespace hv {

void World::_build_economy() {
    if (economy) return;
    auto eco = std::make_unique<Economy>();
    economy = static_cast<Economy*>(add_child(std::move(eco)));
    economy->tree_exiting.connect(
        [this]() {
            economy = nullptr;
            shop_menu = nullptr;
        },
        life());
    economy->setup(this);
    shop_menu = economy->shop;
}

const Wallet* World::_wallet() const { return economy ? economy->wallet : nullptr; }

void World::open_shop(const std::string& tab) {
    if (!economy || !economy->shop || state == State::INTRO || state == State::PHOTO) return;
    if (touch) touch->release_all();
    economy->shop->open(tab);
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
    // Dressing the driver joins with the outfits; until then the driver wears the
    // character's own clothes, whatever the wallet has equipped.
    if (!driver) return;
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
