// The title side of the world: its screens, the slowly swinging title camera,
// the openers the menus call, and what the player owns applied to the vehicles
// and the driver.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Model.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/Lang.h"
#include "game/menus/SettingsMenu.h"
#include "game/menus/TitleScreen.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/economy/Journey.h"
#include "game/economy/Wallet.h"
#include "game/online/MultiplayerClient.h"
#include "game/world/World.h"
#include "game/people/Driver.h"

namespace hv {

namespace {

int clamped_character(int i) { return std::clamp(i, 0, World::CHARACTER_COUNT - 1); }

} // namespace

// --- the title hand-off --------------------------------------------------------

void World::_build_title() {
    if (!title_layer) {
        title_layer = static_cast<TitleScreen*>(add_child(std::make_unique<TitleScreen>()));
        title_layer->tree_exiting.connect([this]() { title_layer = nullptr; }, life());
        _setup_title();
    }
    // The controls help and the portrait gate, the underwater view, then the big map.
    _build_menus();
    _build_underwater();
    _build_big_map();
    _title_enter();
}

void World::_setup_title() {
    if (!title_layer) return;
    TitleScreen::Hooks hooks;
    hooks.click = [this]() { play_click(); };
    hooks.open_setup = [this]() { open_setup(); };
    hooks.open_shop = [this]() { open_shop(); };
    hooks.open_account = [this]() { open_account(); };
    hooks.open_gallery = [this]() { open_gallery(); };
    hooks.open_settings = [this]() { open_settings(); };
    hooks.open_controls = [this]() { open_controls(); };
    hooks.lobby = [this]() { return mp_lobby; };
    hooks.account = [this]() -> const Node* { return account; };
    hooks.covers = [this]() {
        return std::vector<const Node*>{settings_menu, account_menu, mp_lobby, controls_help, shop_menu};
    };
    hooks.fullscreen = [this]() { return fullscreen; };
    hooks.set_fullscreen = [this](bool on) { set_fullscreen(on); };
    hooks.saved_ride = [this]() {
        return has_progress && progress_road_dist > RESUME_MIN_DIST ? progress_road_dist : 0.0f;
    };
    hooks.coins = [this]() -> std::optional<int64_t> {
        if (!economy) return std::nullopt;
        return journey ? Wallet::balance_of(journey->data.wallet) : 0;
    };
    hooks.touch_wanted = [this]() { return touch_wanted(); };
    hooks.on_title = [this]() { return state == State::TITLE; };
    hooks.status_slot = &mp_title_status;
    title_layer->setup(std::move(hooks));
}

void World::_title_enter() {
    if (title_layer) title_layer->enter();
}

void World::_title_camera(double /*dt*/) {
    if (!car || !cam) return;
    const auto T = static_cast<float>(_time);
    const glm::vec3 p = car->global_position();
    const glm::vec3 f = car->forward_vec();
    const glm::vec3 r(-f.z, 0.0f, f.x);
    const glm::vec3 focus = p + glm::vec3(0.0f, 0.95f, 0.0f);
    // Swings between -0.86 and -0.38 rad off the car's nose, on its left, once a minute or so.
    const float a = -0.62f + 0.24f * std::sin(0.11f * T);
    glm::vec3 dir = f * std::cos(a) + r * std::sin(a);
    dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : glm::vec3(0.0f, 0.0f, -1.0f);
    glm::vec3 pos = focus + 10.5f * dir + glm::vec3(0.0f, 0.55f + 0.25f * std::sin(0.07f * T), 0.0f);
    // On a slope the swing can dip into the hill; it never goes lower than this above the ground.
    const float ground = terrain.height_at(pos.x, pos.z);
    if (std::isfinite(ground)) pos.y = std::max(pos.y, ground + 0.7f);
    cam->fov = 46.0f;
    cam->near_plane = 0.2f;
    cam->set_position(pos);
    glm::vec3 c = glm::cross(focus - pos, glm::vec3(0.0f, 1.0f, 0.0f));
    c = glm::length(c) > 1e-6f ? glm::normalize(c) : glm::vec3(1.0f, 0.0f, 0.0f);
    // The aim lies to the camera's left of the car, so the car stands right of the frame's centre.
    cam->look_at(focus - 3.3f * c + glm::vec3(0.0f, 0.35f, 0.0f));
}

// --- openers ---------------------------------------------------------------------
// The shop opens from World_economy.cpp; the photo gallery arrives with its own
// screen, until then its openers have nothing to open. The settings, pause and controls openers live
// with the menus (World_menus.cpp).


// --- characters --------------------------------------------------------------------

std::string World::character_model() const {
    const int i = state == State::TITLE ? setup_character : character_choice;
    return CHARACTERS[static_cast<size_t>(clamped_character(i))].id;
}

void World::use_character(const std::string& model) {
    int i = -1;
    for (int k = 0; k < CHARACTER_COUNT; ++k)
        if (model == CHARACTERS[static_cast<size_t>(k)].id) i = k;
    if (i < 0) return;
    setup_character = i;
    if (!_char_cards.empty()) select_character(i);
    // On the title the choice waits for the setup screen's confirm.
    if (state == State::TITLE || i == character_choice) return;
    character_choice = i;
    _save_settings();
    if (state == State::DRIVING) {
        _make_driver();
        set_driver_visible(true);
        // In a room the others see the new rider at once: every state carries the choice,
        // and the client's own record (its greeting on a rejoin) takes it too.
        if (mp) mp->player_character = i;
    } else {
        toast(Lang::tf("You will be %s the next time you get in.", {CHARACTERS[static_cast<size_t>(i)].name}));
        _character_pending = true;
    }
}

bool World::_owns_character_in(const Wallet* wallet, int index) {
    if (!wallet) return true;
    if (index < 0 || index >= CHARACTER_COUNT) return false;
    return wallet->owns(ShopCatalog::character_id(CHARACTERS[static_cast<size_t>(index)].id));
}

bool World::owns_character(int index) const { return _owns_character_in(_wallet(), index); }

// --- garage and wardrobe -------------------------------------------------------------

std::string World::_garage_model_in(const Wallet* wallet, const std::string& slot) {
    const std::string fallback = VehicleCatalog::default_for(slot);
    if (!wallet) return fallback;
    const ShopCatalog::Item& item = ShopCatalog::find(wallet->equipped("ride_" + slot));
    const std::string m = item.cat == "vehicle" ? item.model : std::string();
    // Only a model made for this vehicle: a bike never wears the jeep.
    auto row = VehicleCatalog::MODELS.find(m);
    if (m.empty() || row == VehicleCatalog::MODELS.end() || row->second.slot != (slot == "bike" ? "bike" : "car"))
        return fallback;
    return m;
}

std::string World::garage_model(const std::string& slot) const { return _garage_model_in(_wallet(), slot); }

bool World::_refit(Vehicle* v, const std::string& model_id) {
    if (!v || v->model_id == model_id) return false;
    auto scene = VehicleCatalog::scene(model_id);
    if (!scene) return false;
    v->model_id = model_id;
    v->ride = VehicleCatalog::spec(model_id).ride;
    // The swap keeps the lamps as they were and the vehicle where it stands; the
    // handling belongs to the slot and is left alone.
    v->swap_model(scene->instantiate());
    return true;
}

void World::apply_garage() {
    bool refitted = false;
    for (auto [v, slot] : {std::pair<Vehicle*, const char*>{car, "car"}, {bike, "bike"}})
        if (v) refitted = _refit(v, garage_model(slot)) || refitted;
    if (refitted) {
        _build_name_plates();
        _park_bike();
        _update_vehicle_label();
        // Seated again so the hands and feet find the new model's seat and grips.
        // Only a driver sitting in that vehicle: a walking player stays on foot.
        if (driver && driver->vehicle && driver->parent() == driver->vehicle) driver->attach(driver->vehicle);
        _refresh_vehicle_cards();
    }
    apply_shop_look(true);
    apply_extras();
}

std::map<std::string, ShopCatalog::Item> World::wardrobe() const {
    std::map<std::string, ShopCatalog::Item> out;
    const Wallet* w = _wallet();
    if (!w) return out;
    for (const char* slot : ShopCatalog::WEAR_SLOTS) {
        const ShopCatalog::Item& item = ShopCatalog::find(w->equipped(slot));
        if (!item.empty()) out[slot] = item;
    }
    return out;
}

} // namespace hv
