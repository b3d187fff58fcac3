// The ride setup screen between the title and the drive: a name, the 4x4 or the
// bike, a character, each on a card with a turning preview.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/Primitives.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonGroup.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/FlowContainer.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/Lang.h"
#include "game/menus/PreviewView.h"
#include "game/menus/TitleScreen.h"
#include "game/core/UiKit.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/world/World.h"
#include "game/world/SettingsApply.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"

namespace hv {

namespace {

constexpr int SETUP_LAYER = 1;
constexpr int NAME_CHARS = 16;

const glm::vec4 CARD_BG{0.08f, 0.12f, 0.17f, 0.95f};
const glm::vec4 CARD_BORDER{0.35f, 0.42f, 0.5f, 1.0f};
const glm::vec4 CARD_BORDER_HOVER{0.55f, 0.62f, 0.7f, 1.0f};
const glm::vec4 CARD_BG_ON{0.11f, 0.16f, 0.23f, 0.98f};
const glm::vec4 CARD_BORDER_ON{0.98f, 0.83f, 0.35f, 1.0f};
const glm::vec4 CARD_TITLE{0.95f, 0.93f, 0.85f, 1.0f};
const glm::vec4 CARD_BLURB{0.7f, 0.76f, 0.82f, 1.0f};

const glm::vec3 PREVIEW_BG{0.07f, 0.11f, 0.16f};

StyleBoxFlat card_style(glm::vec4 bg, float border, glm::vec4 border_col) {
    StyleBoxFlat s;
    s.bg_color = bg;
    s.set_border_width_all(border);
    s.border_color = border_col;
    s.set_corner_radius_all(10.0f);
    s.set_content_margin_all(10.0f);
    return s;
}

// The typed name with the blanks around it gone (the field itself keeps out
// control characters and broken UTF-8, and holds at most NAME_CHARS characters).
std::string trimmed(const std::string& s) {
    const char* blanks = " \t\r\n\f\v";
    const size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(blanks);
    return s.substr(a, b - a + 1);
}

} // namespace

// --- building -------------------------------------------------------------------

Aabb World::_model_aabb(const Node* root) {
    Aabb box;
    if (!root) return Aabb(glm::vec3(0.0f), glm::vec3(0.0f));
    std::vector<const Node*> todo{root};
    while (!todo.empty()) {
        const Node* n = todo.back();
        todo.pop_back();
        for (const auto& c : n->children())
            todo.push_back(c.get());
        const auto* mi = dynamic_cast<const MeshInstance*>(n);
        if (!mi || n == root || !mi->mesh()) continue;
        box.merge(mi->local_aabb().transformed(VehicleCatalog::node_xf(root, mi)));
    }
    return box.empty() ? Aabb(glm::vec3(0.0f), glm::vec3(0.0f)) : box;
}

void World::_ignore_mouse(Node* n) {
    if (!n) return;
    if (auto* c = dynamic_cast<Control*>(n)) c->mouse_filter = MouseFilter::IGNORE;
    for (const auto& ch : n->children())
        _ignore_mouse(ch.get());
}

World::Preview World::_make_preview(const std::string& scene_name, bool is_character) {
    Preview out;
    out.container = std::make_unique<PreviewView>("Preview");
    PreviewView* pv = out.container.get();
    pv->custom_minimum_size = is_character ? glm::vec2(132.0f, 128.0f) : glm::vec2(300.0f, 150.0f);
    pv->size_flags_vertical = SizeFlags::EXPAND_FILL;
    // Modest pictures: fourteen of these draw every frame while the screen is open.
    pv->max_px = is_character ? glm::ivec2(264, 256) : glm::ivec2(600, 300);
    pv->backdrop = glm::vec4(PREVIEW_BG, 1.0f);

    Environment& env = pv->view().environment;
    env.background = Environment::Background::COLOR;
    env.clear_color = PREVIEW_BG;
    env.ambient_color = {0.55f, 0.62f, 0.7f};
    env.ambient_energy = 0.95f;
    env.tonemap_aces = true;
    env.fog_enabled = false;

    Node3D* world_root = pv->world();
    auto* light = world_root->add<Light>("Sun", Light::Type::DIRECTIONAL);
    light->set_rotation_euler({glm::radians(-42.0f), glm::radians(-38.0f), 0.0f});
    light->color = {1.0f, 0.92f, 0.8f};
    light->energy = 1.15f;
    light->shadows = false;

    out.pivot = world_root->add<Node3D>("Pivot");
    float r = 0.45f, h = 1.75f;
    if (is_character) {
        auto model = _load_scene(std::string(CHARACTER_DIR) + "/" + scene_name + ".glb");
        if (model) {
            auto rig = std::make_unique<DriverRig>("Rig");
            if (rig->setup(*model, Driver::BODY_SCALE)) {
                rig->add_hair();
                rig->set_rotation_euler({0.0f, static_cast<float>(M_PI), 0.0f});
                auto* placed = static_cast<DriverRig*>(out.pivot->add_child(std::move(rig)));
                PoseRecord pose;
                pose.swing_l = -0.04f;
                pose.swing_r = 0.04f;
                placed->pose_at(pose, 0, 0.0);
                h = placed->height;
            }
        }
    } else {
        auto model = _load_scene(std::string(MODELS) + "/" + scene_name);
        if (model) {
            auto* body = static_cast<Node3D*>(out.pivot->add_child(model->instantiate()));
            const Aabb b = _model_aabb(body);
            const glm::vec3 c = b.center();
            body->set_position(body->position() + glm::vec3(-c.x, -b.min.y, -c.z));
            const glm::vec3 s = b.size();
            r = 0.5f * glm::length(glm::vec2(s.x, s.z));
            h = s.y;
        }
    }
    if (!std::isfinite(r) || r <= 0.0f) r = 0.45f;
    if (!std::isfinite(h) || h <= 0.0f) h = 1.75f;

    auto disc_mat = Material::standard({0.16f, 0.2f, 0.22f, 1.0f});
    disc_mat->roughness = 1.0f;
    disc_mat->metallic = 0.0f;
    auto* disc = world_root->add<MeshInstance>("Ground", Primitives::cylinder(r + 0.55f, r + 0.55f, 0.06f, 36));
    disc->set_material_override(disc_mat);
    disc->set_position({0.0f, -0.03f, 0.0f});

    auto* camera = world_root->add<Camera>("Camera");
    camera->fov = glm::radians(40.0f);
    const float d = is_character ? 2.3f * r + 1.4f : 1.75f * r + 0.9f;
    const glm::vec3 target(0.0f, (is_character ? 0.52f : 0.45f) * h, 0.0f);
    const glm::vec3 lift(0.72f * d, (is_character ? 0.12f : 0.5f) * h + 0.3f * d, 0.72f * d);
    camera->set_position(target + lift);
    camera->look_at(target);
    pv->view().camera = camera;
    return out;
}

std::unique_ptr<Button> World::_card_button(glm::vec2 min_size, std::shared_ptr<ButtonGroup> group) {
    auto b = std::make_unique<Button>("Card");
    b->set_button_group(std::move(group));
    b->toggle_mode = true;
    b->custom_minimum_size = min_size;
    // Wheel and finger drags go on to the scroll list behind the card.
    b->mouse_filter = MouseFilter::PASS;
    b->focus_mode = FocusMode::NONE;
    b->draw_focus = false;
    b->style_normal = b->style_disabled = card_style(CARD_BG, 2.0f, CARD_BORDER);
    b->style_hover = card_style(CARD_BG, 2.0f, CARD_BORDER_HOVER);
    b->style_pressed = card_style(CARD_BG_ON, 3.0f, CARD_BORDER_ON);
    b->style_focus = b->style_normal;
    return b;
}

void World::_fill_card(Button* card, Preview preview, const std::string& title_text, const std::string& blurb,
                       int title_size) {
    if (!card) return;
    auto column = std::make_unique<VBoxContainer>("Column");
    column->set_full_rect();
    column->set_offsets({9.0f, 7.0f, -9.0f, -7.0f});
    column->separation = 3.0f;
    if (preview.container) column->add_child(std::move(preview.container));
    auto title = _mk_label(title_size, CARD_TITLE);
    title->set_name("Title");
    title->text = title_text;
    title->horizontal_alignment = HAlign::CENTER;
    title->clip_text = true;
    column->add_child(std::move(title));
    auto line = _mk_label(12, CARD_BLURB);
    line->set_name("Blurb");
    line->text = blurb;
    line->horizontal_alignment = HAlign::CENTER;
    line->clip_text = true;
    column->add_child(std::move(line));
    if (preview.pivot) _previews.push_back(preview.pivot);
    // A click anywhere on the card, its picture included, is the card's.
    _ignore_mouse(column.get());
    card->add_child(std::move(column));
}

std::unique_ptr<Button> World::_make_vehicle_card(const std::string& vehicle_id, const std::string& title_text,
                                                  const std::string& blurb, const std::string& scene_name) {
    auto card = _card_button({322.0f, 216.0f}, _vehicle_cards_group);
    card->set_name(vehicle_id == "bike" ? "BikeCard" : "CarCard");
    _fill_card(card.get(), _make_preview(scene_name), title_text, blurb, 20);
    const std::string id = vehicle_id == "bike" ? "bike" : "car";
    card->toggled.connect(
        [this, id](bool on) {
            // A card set from code has its choice made already, and makes no sound.
            if (!on || setup_vehicle == id) return;
            setup_vehicle = id;
            play_click();
        },
        life());
    return card;
}

std::unique_ptr<Button> World::_make_character_card(int index) {
    index = std::clamp(index, 0, CHARACTER_COUNT - 1);
    const Character& ch = CHARACTERS[static_cast<size_t>(index)];
    auto card = _card_button({152.0f, 190.0f}, _char_cards_group);
    card->set_name(std::string("Character_") + ch.id);
    _fill_card(card.get(), _make_preview(ch.id, true), ch.name, ch.blurb, 16);
    card->toggled.connect(
        [this, index](bool on) {
            if (!on || setup_character == index) return;
            setup_character = index;
            play_click();
        },
        life());
    return card;
}

void World::_build_setup() {
    if (setup_layer) return;
    setup_vehicle = vehicle_choice == "bike" ? "bike" : "car";
    setup_character = std::clamp(character_choice, 0, CHARACTER_COUNT - 1);
    _vehicle_cards_group = std::make_shared<ButtonGroup>();
    _char_cards_group = std::make_shared<ButtonGroup>();

    setup_layer = static_cast<UiLayer*>(add_child(std::make_unique<UiLayer>("SetupScreen", SETUP_LAYER)));
    setup_layer->set_visible(false);
    setup_layer->tree_exiting.connect(
        [this]() {
            setup_layer = nullptr;
            setup_name_edit = nullptr;
            setup_progress_label = nullptr;
            setup_restart_btn = setup_go_btn = nullptr;
            _car_card = _bike_card = nullptr;
            _char_cards.clear();
            _previews.clear();
        },
        life());

    setup_layer->add_child(UiKit::dim_layer());
    auto panel = std::make_unique<Panel>("Panel");
    panel->style = UiKit::box(UiKit::PANEL, 16, 16.0f);
    panel->mouse_filter = MouseFilter::STOP;
    UiKit::fit(panel.get(), {1000.0f, 700.0f}, 10.0f);

    auto column = std::make_unique<VBoxContainer>("Column");
    column->set_full_rect();
    column->set_offsets({16.0f, 16.0f, -16.0f, -16.0f});
    column->separation = 8.0f;

    // 1. The header: Back, the title and the name field.
    {
        auto right = std::make_unique<HBoxContainer>("NameRow");
        right->separation = 8.0f;
        auto label = UiKit::label("Your name", 14, UiKit::DIM);
        label->set_name("NameLabel");
        label->vertical_alignment = VAlign::CENTER;
        right->add_child(std::move(label));
        auto edit = UiKit::line_edit("Enter your name", 16);
        edit->set_name("NameEdit");
        edit->max_length = NAME_CHARS;
        edit->custom_minimum_size = {210.0f, 44.0f};
        edit->set_text(player_name);
        // Enter in the name field starts the drive, as it does from the Go button.
        edit->text_submitted.connect([this](const std::string&) { confirm_setup(); }, life());
        setup_name_edit = static_cast<LineEdit*>(right->add_child(std::move(edit)));
        column->add_child(UiKit::header(
            "CHOOSE YOUR RIDE", [this]() { close_setup(); }, std::move(right)));
    }

    // 2. The cards in a scrolling list.
    {
        auto list = std::make_unique<VBoxContainer>("Cards");
        list->separation = 8.0f;
        auto vehicles = std::make_unique<FlowContainer>("Vehicles");
        vehicles->alignment = FlowContainer::Align::CENTER;
        vehicles->h_separation = 14.0f;
        vehicles->v_separation = 10.0f;
        _car_card_model = VehicleCatalog::default_for("car");
        _bike_card_model = VehicleCatalog::default_for("bike");
        _car_card = static_cast<Button*>(vehicles->add_child(
            _make_vehicle_card("car", "4x4 SUV", "Go-anywhere 4x4 \u2022 driver view from the cabin", "suv.glb")));
        _bike_card = static_cast<Button*>(vehicles->add_child(
            _make_vehicle_card("bike", "ROADSTER", "Light and quick \u2022 kick out left and right", "roadster.glb")));
        list->add_child(std::move(vehicles));

        auto heading = UiKit::label("CHOOSE YOUR DRIVER", 13, UiKit::GOLD);
        heading->set_name("DriverHeading");
        heading->font = UiKit::font(0.5f, 2);
        heading->horizontal_alignment = HAlign::CENTER;
        list->add_child(std::move(heading));

        auto people = std::make_unique<FlowContainer>("Characters");
        people->alignment = FlowContainer::Align::CENTER;
        people->h_separation = 10.0f;
        people->v_separation = 10.0f;
        _char_cards.clear();
        for (int i = 0; i < CHARACTER_COUNT; ++i)
            _char_cards.push_back(static_cast<Button*>(people->add_child(_make_character_card(i))));
        list->add_child(std::move(people));
        column->add_child(UiKit::scroll(std::move(list)));
    }

    // 3. The bottom row: the saved ride, Restart, MY LOOK and Go.
    {
        auto row = std::make_unique<HBoxContainer>("Bottom");
        row->separation = 10.0f;
        auto line = UiKit::label("", 14, UiKit::GOLD);
        line->set_name("Progress");
        line->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        line->clip_text = true;
        line->vertical_alignment = VAlign::CENTER;
        setup_progress_label = static_cast<Label*>(row->add_child(std::move(line)));

        auto restart = UiKit::button("Restart from Kathgodam", "normal", 14);
        restart->set_name("Restart");
        restart->pressed.connect([this]() { _on_restart_from_start(); }, life());
        setup_restart_btn = static_cast<Button*>(row->add_child(std::move(restart)));

        auto look = UiKit::button("MY LOOK", "normal", 14);
        look->set_name("MyLook");
        look->pressed.connect(
            [this]() {
                play_click();
                open_shop("look");
            },
            life());
        row->add_child(std::move(look));

        auto go = UiKit::button("START DRIVE", "primary", 19);
        go->set_name("Go");
        go->custom_minimum_size = {220.0f, 52.0f};
        go->pressed.connect([this]() { confirm_setup(); }, life());
        setup_go_btn = static_cast<Button*>(row->add_child(std::move(go)));
        column->add_child(std::move(row));
    }

    panel->add_child(std::move(column));
    setup_layer->add_child(std::move(panel));

    // 4. What the screen shows first.
    _refresh_owned_cards();
    _refresh_vehicle_cards();
    select_vehicle(setup_vehicle);
    select_character(setup_character);
    _refresh_setup_progress();
}

// --- opening, closing, confirming --------------------------------------------------

void World::open_setup() {
    if (state != State::TITLE || !setup_layer) return;
    play_click();
    select_vehicle(setup_vehicle);
    select_character(setup_character);
    _refresh_setup_progress();
    if (setup_name_edit) setup_name_edit->set_text(player_name);
    if (title_layer) title_layer->set_visible(false);
    setup_layer->set_visible(true);
    if (!touch_wanted() && setup_go_btn) setup_go_btn->grab_focus();
}

void World::close_setup() {
    play_click();
    if (setup_layer) setup_layer->set_visible(false);
    if (state == State::TITLE && title_layer) title_layer->set_visible(true);
}

void World::confirm_setup() {
    if (state != State::TITLE) return;
    // 1. and 2. The choices.
    const std::string typed = trimmed(setup_name_edit ? setup_name_edit->text() : player_name);
    player_name = typed.empty() ? std::string("Player") : typed;
    vehicle_choice = setup_vehicle == "bike" ? "bike" : "car";
    character_choice = std::clamp(setup_character, 0, CHARACTER_COUNT - 1);
    // 3. Kept in the settings file, section "player".
    _save_settings();
    // 4. The screen goes.
    if (setup_layer) setup_layer->set_visible(false);

    // 5. The chosen vehicle.
    if (vehicle_choice == "bike" && bike)
        active_vehicle = bike;
    else if (car)
        active_vehicle = car;
    for (Vehicle* v : {car, bike})
        if (v && v != active_vehicle) v->active = false;

    // 6. The saved ride's place, or the start of the road.
    if (has_progress) {
        const auto at = _resume_placement();
        if (at && active_vehicle) {
            active_vehicle->place_at(at->pos, at->yaw);
            Log::info(strf("setup: resuming the saved ride at road distance %ld m",
                           std::isfinite(progress_road_dist) ? static_cast<long>(progress_road_dist) : 0L));
        }
    } else {
        _place_at_spawn(active_vehicle);
    }

    // 7. The driver, of the chosen character, in the chosen vehicle.
    const Character& who = CHARACTERS[static_cast<size_t>(character_choice)];
    if (!driver || driver->character_id != who.id) {
        _make_driver();
    } else if (active_vehicle && driver->vehicle != active_vehicle) {
        driver->attach(active_vehicle);
    }

    // 8. The lines and plates that carry the choices.
    _update_vehicle_label();
    if (player_label) player_label->text = player_name;
    _update_name_plates();

    // 9. and 10.
    Log::info("setup: confirmed \u2014 name '" + player_name + "', vehicle " + vehicle_choice + ", driver " + who.name);
    if (intro_enabled) {
        start_intro();
    } else {
        begin_drive();
        toast(Lang::t("Welcome, ") + player_name + "!");
    }
}

// --- the choices shown -------------------------------------------------------------

void World::select_vehicle(const std::string& v) {
    setup_vehicle = v == "bike" ? "bike" : "car";
    Button* on = setup_vehicle == "bike" ? _bike_card : _car_card;
    Button* off = on == _bike_card ? _car_card : _bike_card;
    if (on) on->set_pressed(true);
    if (off) off->set_pressed(false);
}

void World::select_character(int i) {
    setup_character = std::clamp(i, 0, CHARACTER_COUNT - 1);
    for (size_t k = 0; k < _char_cards.size(); ++k)
        if (_char_cards[k] && static_cast<int>(k) == setup_character) _char_cards[k]->set_pressed(true);
    for (size_t k = 0; k < _char_cards.size(); ++k)
        if (_char_cards[k] && static_cast<int>(k) != setup_character) _char_cards[k]->set_pressed(false);
}

void World::_refresh_setup_progress() {
    if (setup_progress_label) {
        // The filled line is translated before it is filled; the plain one follows the language itself.
        setup_progress_label->auto_translate = !has_progress;
        setup_progress_label->text =
            has_progress ? Lang::tf("Saved ride: %.1f km along the road.", {progress_road_dist / 1000.0f})
                         : std::string("Starts at Kathgodam, 571 m.");
    }
    if (setup_go_btn) setup_go_btn->text = has_progress ? "CONTINUE DRIVE" : "START DRIVE";
    if (setup_restart_btn) setup_restart_btn->set_visible(has_progress);
}

void World::_on_restart_from_start() {
    play_click();
    clear_progress();
    // The button hides itself with the saved ride; the keys go to Go, so Enter
    // starts the ride from Kathgodam straight away.
    if (!touch_wanted() && setup_go_btn && setup_layer && setup_layer->visible()) setup_go_btn->grab_focus();
}

void World::_refresh_owned_cards() {
    for (size_t k = 0; k < _char_cards.size(); ++k)
        if (_char_cards[k]) _char_cards[k]->set_visible(owns_character(static_cast<int>(k)));
    // Character 0 is free, so it is where a choice that is no longer owned falls back to.
    if (!owns_character(setup_character)) select_character(0);
    if (!owns_character(character_choice)) character_choice = 0;
}

void World::_refresh_vehicle_cards() {
    bool refilled = false;
    for (auto [card, slot, shown] : {std::tuple<Button*, const char*, std::string*>{_car_card, "car", &_car_card_model},
                                     {_bike_card, "bike", &_bike_card_model}}) {
        if (!card) continue;
        const std::string want = garage_model(slot);
        if (*shown == want) continue;
        // The old picture stops turning before its card is emptied.
        std::vector<const Node*> worlds;
        std::vector<const Node*> todo{card};
        while (!todo.empty()) {
            const Node* n = todo.back();
            todo.pop_back();
            if (auto* pv = dynamic_cast<const PreviewView*>(n)) worlds.push_back(pv->world());
            for (const auto& ch : n->children())
                todo.push_back(ch.get());
        }
        _previews.erase(std::remove_if(_previews.begin(), _previews.end(),
                                       [&](const Node3D* p) {
                                           return !p ||
                                                  std::find(worlds.begin(), worlds.end(), p->parent()) != worlds.end();
                                       }),
                        _previews.end());
        std::vector<Node*> old;
        for (const auto& ch : card->children())
            old.push_back(ch.get());
        for (Node* n : old)
            card->remove_child(n);
        const VehicleCatalog::Row& row = VehicleCatalog::spec(want);
        _fill_card(card, _make_preview(row.file), row.name, row.blurb, 20);
        *shown = want;
        refilled = true;
    }
    if (refilled) SettingsApply::card_paint(*this);
}

} // namespace hv
