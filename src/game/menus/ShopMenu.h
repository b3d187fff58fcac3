#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/ui/UiLayer.h"
#include "game/economy/ShopCatalog.h"
#include "game/core/ScreenLike.h"

namespace hv {

class Button;
class Control;
class KitButton;
class Label;
class Model;
class Node;
class Node3D;
class PreviewView;
class ScrollContainer;
class Texture;
class VBoxContainer;
class Wallet;

// The shop and wardrobe screen: browse the price list by tab, buy with coins by
// pressing twice, put owned things to use or take them off, step through one's
// looks, and read how coins are earned. It changes the wallet only through the
// wallet's own operations and the game only through its hooks, and shows the
// selected item turning on a small stage of its own.
class ShopMenu : public UiLayer, public ScreenLike {
public:
    static constexpr int LAYER = 23;
    static constexpr float W = 1040.0f, H = 660.0f;
    struct LookSlot {
        const char* slot;
        const char* label;
    };
    static const std::vector<LookSlot> LOOK_SLOTS;
    // The names a vehicle's paint material carries (as world/SettingsApply.h
    // names them): the material, and the factory colour and shine it was built with.
    static constexpr const char* PAINT_MATERIAL = "Paint";
    static constexpr const char* FACTORY = "factory";
    static constexpr const char* FACTORY_SHINE = "factory_shine";

    // What the shop asks of the game, filled by the world where it makes the shop
    // (world/World_economy.cpp). A hook left empty is a shop with no game around it.
    struct Hooks {
        std::function<void()> click;
        // A drive, a walk or a row is on: the shop pauses it while open.
        std::function<bool()> playing;
        std::function<void(bool)> capture_mouse;
        // The character the player is (on the title, the one the setup screen shows).
        std::function<std::string()> character_model;
        std::function<void(const std::string&)> use_character;
        std::function<void()> apply_wardrobe;
        std::function<void()> apply_garage;
        // After a purchase, with the item's id.
        std::function<void(const std::string&)> bought;
        // The vehicle the stage fits an item on: the one being driven, else the garage's car.
        std::function<std::string()> stage_vehicle;
        std::function<void(const std::string&)> try_horn;
        std::function<std::string()> player_name;
        // A character's model by its id, for the stage's figure.
        std::function<std::shared_ptr<Model>(const std::string&)> character_scene;
        // Puts a shop finish on every paint material under a model, or takes it off (an empty item).
        std::function<void(Node*, const ShopCatalog::Item&)> finish;
    };

    ShopMenu();

    Hooks hooks;
    Wallet* wallet = nullptr;
    std::string tab = "character";
    std::string selected;

    void setup(Hooks h, Wallet* wal);
    void open(const std::string& tab_or_cat = "");
    void close();
    bool is_open() const override { return visible(); }
    void show_tab(const std::string& name);
    void select(const std::string& id);
    bool use(const std::string& id);
    void take_off(const std::string& id);
    void look_step(const std::string& slot, int dir);
    std::vector<std::string> look_options(const std::string& slot) const;
    std::string look_current(const std::string& slot) const;
    static std::string commas(int64_t n) { return ShopCatalog::commas(n); }
    static std::string pose_key(int pose) { return ShopCatalog::pose_key(pose); }
    static std::shared_ptr<Texture> coin_rect(int px);

    // What the action button does now (for the keys and the tests).
    void press_action() { _on_action(); }
    Button* action_button() const;
    Label* note_label() const { return _note; }
    Label* balance_label() const { return _balance; }
    Button* row(const std::string& id) const;
    Button* tab_button(const std::string& key) const;
    size_t row_count() const { return _rows.size(); }
    const std::string& confirm_id() const { return _confirm; }

    // The preview stage.
    std::string stage_shown() const { return _shown; }
    Node3D* stage_vehicle() const { return _stage_car; }
    Node3D* turntable() const { return _turntable; }
    PreviewView* stage_view() const { return _view; }
    bool spinning() const { return _spin; }
    void _show_on_stage(const std::string& id);
    void _dress_stage_figure(const std::string& model, const ShopCatalog::Item& looked_at);
    void _show_look_stage();
    void _clear_stage();

    void process(double dt) override;
    bool unhandled_input(const InputEvent& ev) override;

private:
    void _click();
    std::string _character() const;
    void _build();
    void _build_stage(Control* column);
    void _refresh();
    void _on_action();
    bool _in_use(const ShopCatalog::Item& it) const;
    static bool _removable(const ShopCatalog::Item& it);
    void _applied(const ShopCatalog::Item& it);
    void _fill_look();
    void _fill_earn();
    std::unique_ptr<Button> _make_row(const ShopCatalog::Item& it);
    void _stage_vehicle(const std::string& model_id);
    void _dress_stage_vehicle(const ShopCatalog::Item& it);
    void _place_camera(const std::string& cat, bool bike, const glm::vec3& plate_pos);

    std::string _confirm;
    bool _paused_by_me = false;
    bool _mouse_before = false;
    std::map<std::string, Button*> _tabs;
    std::map<std::string, Button*> _rows;
    std::map<std::string, Label*> _look_rows;
    std::string _section;

    Control* _panel = nullptr;
    Control* _body = nullptr;
    Control* _earn_scroll = nullptr;
    VBoxContainer* _earn = nullptr;
    VBoxContainer* _list = nullptr;
    ScrollContainer* _scroll = nullptr;
    Label* _balance = nullptr;
    Label* _title = nullptr;
    Label* _blurb = nullptr;
    KitButton* _action = nullptr;
    Label* _note = nullptr;

    PreviewView* _view = nullptr;
    Node3D* _turntable = nullptr;
    Node3D* _camera = nullptr;
    Node3D* _stage_car = nullptr;
    std::string _stage_model;
    std::string _shown;
    bool _spin = true;
    double _t = 0.0;
};

} // namespace hv
