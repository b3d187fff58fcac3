#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/ConfigValue.h"
#include "engine/ui/UiLayer.h"
#include "game/core/ScreenLike.h"

namespace hv {

class Button;
class Control;
class GameSettings;
class KitButton;
class Label;
class Node;
class Panel;
class ScrollContainer;
class VBoxContainer;
struct GraphicsDetails;
struct SettingDef;

// The pause menu over a paused drive or walk (Resume and four tiles) and the
// tabbed settings screen, one row per setting of the table. It is the one
// listener of the table's `changed`: every change, from here or from anywhere
// else, is handed on through it to be applied, and shows in its row.
class SettingsMenu : public UiLayer, public ScreenLike {
public:
    static constexpr int LAYER = 20;
    static constexpr float W = 820.0f, H = 650.0f;
    static constexpr float PAUSE_W = 430.0f, PAUSE_H = 372.0f;
    static constexpr float PAUSE_COMPACT_W = 470.0f, PAUSE_COMPACT_H = 250.0f;
    static const glm::vec4 ACCENT, TEXT, DIM;
    // Shown on the hint line when the settings file could not be written.
    static constexpr const char* SAVE_FAILED = "Could not save the settings — they stay in force until you quit";

    struct Row {
        Control* row = nullptr;
        Control* control = nullptr; // Slider, OptionButton or Switch
        Label* value = nullptr;     // none for the lists
        const SettingDef* def = nullptr;
        Label* name = nullptr;
    };

    // What the menu asks of the game around it.
    struct Hooks {
        std::function<void()> click;
        // Every change of the table, to be put in force.
        std::function<void(const std::string&)> apply;
        // Writes the settings file; false when it could not be written.
        std::function<bool()> save;
        std::function<void(const std::string&)> toast;
        // The pointer, freed while the pause menu shows over a drive and captured again after.
        std::function<void(bool)> capture_mouse;
        // The window's focus, whether the menu shows or not (for the mute in the background).
        std::function<void(bool)> focus;
        // The pause menu's tiles.
        std::function<void()> open_controls;
        std::function<void()> open_shop;
        std::function<void()> to_title;
        // The HUD lines the pause menu's "where" line is made of (the destination, the clock).
        std::function<std::vector<const Label*>()> where_lines;
        // The key hints line, hidden while the menu shows.
        std::function<Label*()> help_line;
        // The screens a tile opens over the menu; while one shows, Escape is its own.
        std::function<std::vector<const Node*>()> screens_above;
        // A phone or tablet: the custom quality starts from a phone's picture.
        std::function<bool()> is_phone;
        // The detail qualities in force, shown on their rows while a preset locks them.
        const GraphicsDetails* in_force = nullptr;
    };

    SettingsMenu();
    ~SettingsMenu() override;

    Hooks hooks;
    GameSettings* settings = nullptr;
    int tab = 0;
    std::map<std::string, Row> rows;

    void setup(GameSettings* s, Hooks h);
    void open_pause();
    void open_settings();
    void _show_settings(bool from_pause);
    void show_tab(int i);
    bool is_open() const override { return visible(); }
    void back();
    void close();
    // The texts built from other texts (the "where" line), after a change of language.
    void retext();

    // --- what shows, for the world and for tests
    bool showing_pause() const;
    bool showing_settings() const;
    bool paused_by_menu() const { return _paused_it; }
    bool dirty() const { return _dirty; }
    // The last save failed and the hint line says so.
    bool save_failed() const { return _save_failed; }
    Control* pause_panel() const;
    Control* settings_panel() const;
    Label* hint_line() const { return _hint; }
    Label* where_line() const { return _where; }
    Button* tab_button(int i) const;
    // Stores a value as a row does (a pick, a switch, a drag's step), writing the file when asked.
    void store(const std::string& key, const ConfigValue& value, bool write);

    bool unhandled_input(const InputEvent& ev) override;

private:
    void _build_settings_panel();
    void _build_pause_panel();
    std::unique_ptr<Control> _make_row(const SettingDef& d);
    void _on_changed(const std::string& key);
    void _refresh_row(const std::string& key);
    void _refresh_details();
    void _write_if_dirty();
    void _show_hint(const std::string& text, bool warning = false);
    void _fill_where();
    bool _screen_above_open() const;

    Control* _backdrop = nullptr;
    Panel* _pause_panel = nullptr;
    Label* _pause_title = nullptr;
    Label* _where = nullptr;
    KitButton* _resume = nullptr;
    Button* _settings_tile = nullptr;
    Panel* _settings_panel = nullptr;
    std::vector<Button*> _tabs;
    std::vector<ScrollContainer*> _pages;
    Label* _hint = nullptr;
    bool _paused_it = false;
    bool _mouse_was_captured = false;
    bool _from_pause = false;
    bool _dirty = false;
    bool _save_failed = false;
    float _help_alpha = 1.0f;
};

} // namespace hv
