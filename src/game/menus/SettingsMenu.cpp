/*
 * Runs the pause panel and the tabbed settings panel on one layer. A control hands its value to
 * store, which passes it to GameSettings; the changed signal comes back to _on_changed, which
 * applies it through a hook and refreshes the rows. Storing and writing are separate: a dirty flag
 * marks unsaved values until _write_if_dirty gets them to the file. setup has to run before either
 * panel is opened, because it makes the backdrop they are measured against and builds the settings
 * panel; the pause panel is made again on each opening.
 */
#include "game/menus/SettingsMenu.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/Platform.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/Gui.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/OptionButton.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Switch.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/core/GameSettings.h"
#include "game/core/Lang.h"

namespace hv {

const glm::vec4 SettingsMenu::ACCENT{0.96f, 0.74f, 0.2f, 1.0f};
const glm::vec4 SettingsMenu::TEXT{0.93f, 0.94f, 0.92f, 1.0f};
const glm::vec4 SettingsMenu::DIM{0.66f, 0.7f, 0.72f, 1.0f};

namespace {

// Indexed by tab number, in the order of GameSettings::TABS. A new tab needs an entry here too, or
// its icon name is a null pointer.
constexpr const char* TAB_ICONS[GameSettings::TAB_COUNT] = {"display", "sound", "gamepad", "mountain", "car"};

// Turns a settings key into a control's name: "graphics/shadows" becomes "graphics_shadows".
std::string control_name(const std::string& key) {
    std::string n = key;
    std::replace(n.begin(), n.end(), '/', '_');
    return n;
}

glm::vec4 swatch(const PaintColour& c) { return {c.r, c.g, c.b, 1.0f}; }

// The cast gives null for a null node and for one that is not a ScreenLike, so both count as
// closed.
bool open_now(const Node* n) {
    const auto* s = dynamic_cast<const ScreenLike*>(n);
    return s && s->is_open();
}

// The value a locked detail row shows: the quality in force.
int in_force(const GraphicsDetails* in_force, const GameSettings& s, const std::string& key) {
    // With no details to read, the stored value is shown. The same goes for a key that has no
    // branch below, so a new detail that presets lock needs its own line here.
    if (!in_force) return s.geti(key);
    const GraphicsDetails& g = *in_force;
    if (key == "graphics/render_scale") return g.render_scale;
    if (key == "graphics/shadows") return g.shadows;
    if (key == "graphics/view_distance") return g.view_distance;
    if (key == "graphics/antialias") return g.antialias;
    return s.geti(key);
}

} // namespace

SettingsMenu::SettingsMenu() : UiLayer("SettingsMenu", LAYER) {}

SettingsMenu::~SettingsMenu() = default;

void SettingsMenu::setup(GameSettings* s, Hooks h) {
    hooks = std::move(h);
    settings = s;
    set_layer(LAYER);
    set_process_mode(ProcessMode::ALWAYS);
    set_visible(false);
    auto dim = UiKit::dim_layer();
    dim->set_name("Backdrop");
    // Made before the settings panel, whose build asks the backdrop whether the view is compact.
    _backdrop = static_cast<Control*>(add_child(std::move(dim)));
    _build_settings_panel();
    if (settings) settings->changed.connect([this](std::string key, ConfigValue) { _on_changed(key); }, life());
    // The focus of the window, whether the menu shows or not, for the mute in the background.
    if (Platform* p = Platform::current()) {
        // The handler already installed is kept and called first, so the menu adds to it instead
        // of replacing it.
        auto before = p->on_focus_changed;
        // The callback stays with the Platform and can outlive the menu. It tests this weak
        // pointer before it reads hooks, which would otherwise go through a dead `this`.
        std::weak_ptr<void> me = life();
        p->on_focus_changed = [before, me, this](bool focused) {
            if (before) before(focused);
            if (!me.expired() && hooks.focus) hooks.focus(focused);
        };
    }
}

// --- the pause panel, built anew on every opening ---------------------------------

void SettingsMenu::_build_pause_panel() {
    // The compact layout and the title's spacing are chosen while building, so a new panel follows
    // the present view and language. The pointers into the old one are cleared, since other
    // methods test them for null before use.
    if (_pause_panel) {
        _pause_panel->hide();
        _pause_panel->queue_free();
        _pause_panel = nullptr;
        _pause_title = nullptr;
        _where = nullptr;
        _resume = nullptr;
        _settings_tile = nullptr;
    }
    const bool compact = UiKit::compact(_backdrop);
    auto panel = std::make_unique<Panel>("PausePanel");
    const float margin = compact ? 20.0f : 26.0f;
    panel->style = UiKit::box(UiKit::PANEL, 20, margin, {1.0f, 1.0f, 1.0f, 0.1f});
    panel->style.set_border_width_all(1.0f);
    UiKit::fit(panel.get(), compact ? glm::vec2(PAUSE_COMPACT_W, PAUSE_COMPACT_H) : glm::vec2(PAUSE_W, PAUSE_H));

    auto column = std::make_unique<VBoxContainer>("Column");
    column->set_full_rect();
    column->set_offsets({margin, margin, -margin, -margin});
    column->separation = compact ? 10.0f : 14.0f;
    column->alignment = BoxContainer::Align::CENTER;

    auto title = UiKit::label("PAUSED", compact ? 22 : 26, ACCENT);
    title->set_name("Title");
    // Wide letter spacing breaks up Devanagari's joined letters, so Hindi keeps its own.
    title->font = UiKit::font(0.7f, Lang::current() == Lang::HINDI ? 0 : 4);
    title->horizontal_alignment = HAlign::CENTER;
    _pause_title = static_cast<Label*>(column->add_child(std::move(title)));

    auto where = UiKit::label("", 13, DIM);
    where->set_name("Where");
    where->clip_text = true;
    where->auto_translate = false;
    where->horizontal_alignment = HAlign::CENTER;
    _where = static_cast<Label*>(column->add_child(std::move(where)));

    auto resume = UiKit::button("Resume", "primary", 19);
    resume->set_name("Resume");
    resume->custom_minimum_size.y = compact ? 52.0f : 58.0f;
    resume->pressed.connect(
        [this]() {
            if (hooks.click) hooks.click();
            close();
        },
        life());
    _resume = static_cast<KitButton*>(column->add_child(std::move(resume)));

    struct TileDef {
        const char* name;
        const char* text;
        const char* icon;
    };
    const TileDef defs[] = {{"Settings", "Settings", "gear"},
                            {"Controls", "Controls", "gamepad"},
                            {"Shop", "Shop", "cart"},
                            {"ToTitle", "Main menu", "home"}};
    auto tiles = std::make_unique<VBoxContainer>("Tiles");
    tiles->separation = 10.0f;
    const int per_row = compact ? 4 : 2;
    HBoxContainer* row = nullptr;
    for (int i = 0; i < 4; ++i) {
        // Starts a new row at tiles 0 and 2 in the normal layout, which makes two by two, and at
        // tile 0 alone in the compact one, which puts all four side by side.
        if (i % per_row == 0) {
            auto r = std::make_unique<HBoxContainer>("TileRow");
            r->separation = 10.0f;
            row = static_cast<HBoxContainer*>(tiles->add_child(std::move(r)));
        }
        auto t = UiKit::tile(defs[i].text, defs[i].icon, compact ? 13 : 15, compact ? 24 : 28);
        t->set_name(defs[i].name);
        t->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        t->custom_minimum_size.y = compact ? 64.0f : 78.0f;
        // A std::string, so the comparisons in the handler are of the text and not of pointers.
        const std::string name = defs[i].name;
        t->pressed.connect(
            [this, name]() {
                if (hooks.click) hooks.click();
                if (name == "Settings") {
                    _show_settings(true);
                } else if (name == "Controls") {
                    // The controls list and the shop open over this menu, which stays open and
                    // paused beneath them; unhandled_input leaves Escape to them meanwhile.
                    if (hooks.open_controls) hooks.open_controls();
                } else if (name == "Shop") {
                    if (hooks.open_shop) hooks.open_shop();
                } else {
                    // Closing first writes pending changes and lifts the menu's own pause before
                    // the game is sent to the title.
                    close();
                    if (hooks.to_title) hooks.to_title();
                }
            },
            life());
        Button* made = static_cast<Button*>(row->add_child(std::move(t)));
        // Kept so that back() can return the focus to the tile the settings were opened from.
        if (name == "Settings") _settings_tile = made;
    }
    column->add_child(std::move(tiles));
    panel->add_child(std::move(column));
    _pause_panel = static_cast<Panel*>(add_child(std::move(panel)));
}

// Joins the texts of the labels the hook hands over into one line. Null labels and empty texts are
// skipped before the separator is added, so "A", "" and "B" give "A   •   B". With nothing to say
// the line is hidden.
void SettingsMenu::_fill_where() {
    if (!_where || !hooks.where_lines) return;
    std::string line;
    for (const Label* l : hooks.where_lines()) {
        if (!l) continue;
        const std::string t = l->shown_text();
        if (t.empty()) continue;
        if (!line.empty()) line += "   •   ";
        line += t;
    }
    _where->text = line;
    _where->set_visible(!line.empty());
}

// --- the settings panel, built once ------------------------------------------------

void SettingsMenu::_build_settings_panel() {
    const bool compact = UiKit::compact(_backdrop);
    auto panel = std::make_unique<Panel>("SettingsPanel");
    panel->style = UiKit::box(UiKit::PANEL, 16, 16.0f);
    UiKit::fit(panel.get(), {W, H});
    auto column = std::make_unique<VBoxContainer>("Column");
    column->set_full_rect();
    column->set_offsets({16.0f, 16.0f, -16.0f, -16.0f});
    column->separation = 8.0f;

    {
        auto right = std::make_unique<HBoxContainer>("Resets");
        right->separation = 8.0f;
        auto reset = [this](const char* name, const char* text, bool page) {
            auto b = UiKit::button(text, "ghost", 14);
            b->set_name(name);
            b->custom_minimum_size.y = 44.0f;
            b->pressed.connect(
                [this, page]() {
                    if (hooks.click) hooks.click();
                    if (!settings) return;
                    // The tab is read when the button is pressed, so it is the page then showing;
                    // -1 stands for all pages. reset() does not go through store(), so the flag is
                    // set by hand below, or _write_if_dirty could return without writing.
                    settings->reset(page ? tab : -1);
                    // A reset is written at once.
                    _dirty = true;
                    _write_if_dirty();
                },
                life());
            return b;
        };
        right->add_child(reset("ResetPage", "Reset page", true));
        right->add_child(reset("ResetAll", "Reset all", false));
        auto header = UiKit::header(
            "SETTINGS",
            [this]() {
                if (hooks.click) hooks.click();
                back();
            },
            std::move(right));
        if (auto* b = header->find<Button>("Back", false)) b->set_name("Done");
        column->add_child(std::move(header));
    }

    {
        auto tabs = std::make_unique<HBoxContainer>("Tabs");
        tabs->separation = 6.0f;
        for (int i = 0; i < GameSettings::TAB_COUNT; ++i) {
            auto b = UiKit::button(GameSettings::TABS[i], "normal", 15);
            b->set_name(std::string("Tab") + GameSettings::TABS[i]);
            b->size_flags_horizontal = SizeFlags::EXPAND_FILL;
            b->size_flags_stretch_ratio = 1.0f;
            b->custom_minimum_size = {0.0f, 44.0f};
            if (!UiKit::has_icon(b.get())) UiKit::set_icon(b.get(), TAB_ICONS[i]);
            b->pressed.connect(
                [this, i]() {
                    if (hooks.click) hooks.click();
                    show_tab(i);
                },
                life());
            // Tabs and pages are both added in tab order, and show_tab pairs them by index.
            _tabs.push_back(static_cast<Button*>(tabs->add_child(std::move(b))));
        }
        column->add_child(std::move(tabs));
    }

    {
        auto body = std::make_unique<Panel>("Body");
        body->style = UiKit::box({1.0f, 1.0f, 1.0f, 0.05f}, 12, 12.0f);
        body->size_flags_vertical = SizeFlags::EXPAND_FILL;
        for (int t = 0; t < GameSettings::TAB_COUNT; ++t) {
            auto list = std::make_unique<VBoxContainer>(std::string("Page") + GameSettings::TABS[t]);
            list->separation = 2.0f;
            // Rows appear in the order of the definitions, and each one is entered in `rows` under
            // its key for later refreshes.
            for (const SettingDef& d : GameSettings::defs())
                if (d.tab == t) list->add_child(_make_row(d));
            auto page = UiKit::scroll(std::move(list));
            page->set_name(std::string("Scroll") + GameSettings::TABS[t]);
            page->set_full_rect();
            page->set_offsets({12.0f, 12.0f, -12.0f, -12.0f});
            _pages.push_back(static_cast<ScrollContainer*>(body->add_child(std::move(page))));
        }
        column->add_child(std::move(body));
    }

    auto hint = UiKit::label("", 13, DIM);
    hint->set_name("Hint");
    // Two lines: the longer hints (and most in Hindi) need the second.
    hint->autowrap = true;
    hint->custom_minimum_size.y = 36.0f;
    _hint = static_cast<Label*>(column->add_child(std::move(hint)));

    panel->add_child(std::move(column));
    _settings_panel = static_cast<Panel*>(add_child(std::move(panel)));
    // Tabs in the compact size when the screen is built in a short view.
    for (Button* b : _tabs)
        UiKit::tab(b, compact ? _backdrop : _settings_panel);
    _settings_panel->hide();
    // Comes last because it touches the tabs, the pages and the hint line, which all have to
    // exist.
    show_tab(0);
}

// Builds one line of a page: the name, for sliders and switches a value text, then the control
// that fits the type. The row is returned to be owned by its list, while `rows` keeps plain
// pointers to its parts. No value is filled in here; _refresh_row does that.
std::unique_ptr<Control> SettingsMenu::_make_row(const SettingDef& d) {
    auto row = std::make_unique<HBoxContainer>("Row");
    row->separation = 14.0f;
    row->custom_minimum_size.y = 44.0f;
    row->mouse_filter = MouseFilter::PASS;
    Row rec;
    // Points at the definition itself, not a copy, so the list of definitions has to outlive the
    // rows.
    rec.def = &d;
    rec.row = row.get();

    auto name = UiKit::label(d.label, 16, TEXT);
    name->set_name("Name");
    name->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    name->vertical_alignment = VAlign::CENTER;
    name->clip_text = true;
    name->mouse_filter = MouseFilter::IGNORE;
    rec.name = static_cast<Label*>(row->add_child(std::move(name)));

    // Called before the control is added, which places the value between name and control. Choices
    // do without it, since the button shows the chosen option itself.
    auto value_label = [&]() {
        auto v = UiKit::label("", 15, ACCENT);
        v->set_name("Value");
        v->horizontal_alignment = HAlign::RIGHT;
        v->vertical_alignment = VAlign::CENTER;
        v->custom_minimum_size.x = 64.0f;
        v->mouse_filter = MouseFilter::IGNORE;
        rec.value = static_cast<Label*>(row->add_child(std::move(v)));
    };

    const std::string key = d.key;
    if (d.type == SettingType::SLIDER) {
        value_label();
        auto s = std::make_unique<Slider>(control_name(key));
        s->min_value = float(d.min);
        s->max_value = float(d.max);
        // A step of 0 or less is raised to 1, so the slider moves in whole numbers, as the cast to
        // int in store's caller expects.
        s->step = float(std::max(d.step, 1));
        s->custom_minimum_size = {230.0f, 32.0f};
        s->size_flags_vertical = SizeFlags::SHRINK_CENTER;
        // Every step is stored and applied; the file is written when the drag ends.
        s->value_changed.connect([this, key](float v) { store(key, static_cast<int>(v), false); }, life());
        // A change made without a drag stays dirty until another write, at the latest in back() or
        // close().
        s->drag_ended.connect([this]() { _write_if_dirty(); }, life());
        rec.control = static_cast<Control*>(row->add_child(std::move(s)));
    } else if (d.type == SettingType::CHOICE) {
        auto o = std::make_unique<OptionButton>(control_name(key));
        UiKit::paint(o.get(), "normal");
        o->font_size = 15.0f;
        // 40 rather than 38 high, so every button of the screen is a comfortable touch.
        o->custom_minimum_size = {230.0f, 40.0f};
        o->size_flags_vertical = SizeFlags::SHRINK_CENTER;
        const bool car = key == "vehicle/car_color", bike = key == "vehicle/bike_color";
        for (size_t i = 0; i < d.options.size(); ++i) {
            glm::vec4 sw(0.0f);
            // Option 0 is the factory colour; every other option reads the paint table at its own
            // index, so options and paints must keep the same order and the table must reach as
            // far as the options.
            if (car) sw = i == 0 ? swatch(GameSettings::CAR_FACTORY_SWATCH) : swatch(GameSettings::CAR_PAINTS[i]);
            if (bike) sw = i == 0 ? swatch(GameSettings::BIKE_FACTORY_SWATCH) : swatch(GameSettings::BIKE_PAINTS[i]);
            o->add_item(d.options[i], sw);
        }
        // The stored value is the position in the list, so reordering the options changes what a
        // saved number means.
        o->item_selected.connect([this, key](int i) { store(key, i, true); }, life());
        rec.control = static_cast<Control*>(row->add_child(std::move(o)));
    } else {
        value_label();
        auto sw = std::make_unique<Switch>(control_name(key));
        sw->custom_minimum_size = {52.0f, 30.0f};
        sw->size_flags_vertical = SizeFlags::SHRINK_CENTER;
        sw->toggled.connect([this, key](bool on) { store(key, on, true); }, life());
        rec.control = static_cast<Control*>(row->add_child(std::move(sw)));
    }

    const std::string hint = d.hint;
    auto show = [this, hint]() { _show_hint(hint); };
    row->mouse_entered.connect(show, life());
    rec.control->mouse_entered.connect(show, life());
    // Shows the hint as well to a player who moves by focus, without a mouse.
    rec.control->focus_entered.connect(show, life());
    // Copied into the map only now that its pointers are filled in. Keys must be unique: a second
    // row with the same key would replace the first and leave it without refreshes.
    rows[key] = rec;
    return row;
}

// --- storing and refreshing ----------------------------------------------------------

void SettingsMenu::store(const std::string& key, const ConfigValue& value, bool write) {
    if (!settings) return;
    // Only the step from another preset to Custom seeds the details. Choosing Custom again leaves
    // the player's own values alone.
    if (key == "graphics/preset" && value.as_int() == GameSettings::CUSTOM &&
        settings->geti("graphics/preset") != GameSettings::CUSTOM) {
        // Custom starts from the picture on screen.
        const glm::vec2 v = UiKit::view(_backdrop);
        // Runs before set_value, while the old preset is still the stored one. The second argument
        // is the area of the view, for example 1280 * 720 = 921600; without an is_phone hook the
        // device counts as no phone.
        settings->seed_custom(hooks.is_phone && hooks.is_phone(), double(v.x) * double(v.y));
    }
    // The flag is only ever raised here, never lowered, so an unchanged value does not cancel an
    // earlier change that still waits to be written.
    if (settings->set_value(key, value)) _dirty = true;
    if (write) _write_if_dirty();
}

void SettingsMenu::_on_changed(const std::string& key) {
    // Applied before the refresh, so locked rows read the values in force after the change.
    if (hooks.apply) hooks.apply(key);
    _refresh_row(key);
    // Tests for the prefix. A new preset locks or frees the detail rows and changes what they
    // show, so a graphics key refreshes them all.
    if (key.rfind("graphics/", 0) == 0) _refresh_details();
}

void SettingsMenu::_refresh_row(const std::string& key) {
    auto it = rows.find(key);
    if (it == rows.end() || !settings) return;
    Row& r = it->second;
    const SettingDef& d = *r.def;
    // A detail row can be edited only under the Custom preset. Under any other it is greyed and
    // shows the value in force, not the stored one.
    const bool locked = d.custom && settings->geti("graphics/preset") != GameSettings::CUSTOM;
    const int v = locked ? in_force(hooks.in_force, *settings, key) : settings->geti(key);
    if (r.name) r.name->look.color = locked ? DIM : TEXT;
    if (auto* s = dynamic_cast<Slider*>(r.control)) {
        s->editable = !locked;
        // Set without the signal: otherwise a refresh would run store() again, and on a locked row
        // it would overwrite the player's own value with the preset's.
        s->set_value_no_signal(float(v));
        // The number as it is, the unit in the player's language (" km/h" has a row).
        if (r.value) r.value->text = strf("%d", v) + Lang::t(d.unit);
    } else if (auto* o = dynamic_cast<OptionButton*>(r.control)) {
        o->set_disabled(locked);
        // Keeps a stored number inside the list: 7 with four items selects 3. With no items the
        // upper bound is held at 0, so clamp never gets a range turned upside down.
        o->select(std::clamp(v, 0, std::max(o->item_count() - 1, 0)));
    } else if (auto* sw = dynamic_cast<Switch*>(r.control)) {
        sw->set_on_no_signal(settings->getb(key));
        if (r.value) r.value->text = settings->text_of(key);
    }
}

void SettingsMenu::_refresh_details() {
    for (const SettingDef& d : GameSettings::defs())
        if (d.custom) _refresh_row(d.key);
}

void SettingsMenu::_write_if_dirty() {
    if (!_dirty) return;
    // A missing save hook counts as a failed write.
    const bool ok = hooks.save && hooks.save();
    if (ok) {
        _dirty = false;
        if (_save_failed) {
            // Cleared before the hint, because _show_hint drops ordinary text while this flag is
            // set and the warning would stay.
            _save_failed = false;
            _show_hint("");
        }
        return;
    }
    // The values stay in force and the menu stays dirty, so the next write tries again.
    _save_failed = true;
    Log::warning("settings: could not write the settings file; the changes stay in force for this run");
    _show_hint(SAVE_FAILED, true);
    // When close() brought us here the hint line disappears with the menu, so the failure is also
    // passed to the toast hook.
    if (hooks.toast) hooks.toast(SAVE_FAILED);
}

void SettingsMenu::_show_hint(const std::string& text, bool warning) {
    if (!_hint) return;
    // While the file cannot be written the hint line keeps saying so.
    if (_save_failed && !warning) return;
    _hint->text = text;
    _hint->look.color = warning ? UiKit::RED : DIM;
}

// --- opening, pages, closing ------------------------------------------------------------

Control* SettingsMenu::pause_panel() const { return _pause_panel; }

Control* SettingsMenu::settings_panel() const { return _settings_panel; }

// Both flags are needed: close() hides the layer and leaves the panel's own flag as it was.
bool SettingsMenu::showing_pause() const { return visible() && _pause_panel && _pause_panel->visible(); }

bool SettingsMenu::showing_settings() const { return visible() && _settings_panel && _settings_panel->visible(); }

Button* SettingsMenu::tab_button(int i) const { return i >= 0 && i < int(_tabs.size()) ? _tabs[size_t(i)] : nullptr; }

void SettingsMenu::open_pause() {
    SceneTree* t = tree();
    // Pauses only a game that is still running and notes that it did, so close() does not lift a
    // pause that something else had set.
    if (t && !t->is_paused()) {
        t->set_paused(true);
        _paused_it = true;
        Platform* p = Platform::current();
        // Read before the hook below releases the mouse, or it would always be seen as free.
        _mouse_was_captured = p && p->has_window() && p->is_mouse_captured();
        if (hooks.capture_mouse) hooks.capture_mouse(false);
    }
    set_visible(true);
    _from_pause = true;
    // Has to come before _fill_where, which writes into the label made here.
    _build_pause_panel();
    _fill_where();
    if (Label* help = hooks.help_line ? hooks.help_line() : nullptr) {
        // Remembers the last alpha above zero. If the menu is opened again while the line is
        // already hidden, the 0 is not taken over: a saved 0.8 stays 0.8 and close() can restore
        // it.
        _help_alpha = help->modulate.a > 0.0f ? help->modulate.a : _help_alpha;
        help->modulate.a = 0.0f;
    }
    _pause_panel->show();
    if (_settings_panel) _settings_panel->hide();
    if (_resume) _resume->grab_focus();
}

// Opens the settings alone: the game is not paused and the mouse is left as it is, and back()
// closes the menu since there is no pause panel to return to.
void SettingsMenu::open_settings() {
    set_visible(true);
    _show_settings(false);
}

void SettingsMenu::_show_settings(bool from_pause) {
    _from_pause = from_pause;
    if (_pause_panel) _pause_panel->hide();
    if (_settings_panel) _settings_panel->show();
    for (const SettingDef& d : GameSettings::defs())
        _refresh_row(d.key);
    _refresh_details();
    // `tab` outlives closing, so the page last used opens again.
    show_tab(tab);
    if (Button* b = tab_button(tab)) b->grab_focus();
}

void SettingsMenu::show_tab(int i) {
    // A number outside the range opens the nearest tab, so the indexing below stays within bounds.
    tab = std::clamp(i, 0, GameSettings::TAB_COUNT - 1);
    for (int k = 0; k < int(_tabs.size()); ++k) {
        _tabs[size_t(k)]->font_size = 15.0f;
        UiKit::choose(_tabs[size_t(k)], k == tab);
        UiKit::tab(_tabs[size_t(k)], _backdrop);
        if (k < int(_pages.size())) _pages[size_t(k)]->set_visible(k == tab);
    }
    _show_hint("");
}

void SettingsMenu::back() {
    _write_if_dirty();
    // From settings opened by a tile this goes one step back, to the pause panel. In any other
    // state, the pause panel itself included, it falls through and closes the menu.
    if (showing_settings() && _from_pause && _pause_panel) {
        _settings_panel->hide();
        _pause_panel->show();
        if (_settings_tile) _settings_tile->grab_focus();
        return;
    }
    close();
}

void SettingsMenu::close() {
    _write_if_dirty();
    for (auto& [key, r] : rows)
        if (auto* o = dynamic_cast<OptionButton*>(r.control)) o->close_popup();
    if (Label* help = hooks.help_line ? hooks.help_line() : nullptr) help->modulate.a = _help_alpha;
    set_visible(false);
    // Undoes only what open_pause did. The mouse is captured again only if it was captured before,
    // so a free cursor stays free.
    if (_paused_it) {
        _paused_it = false;
        if (SceneTree* t = tree()) t->set_paused(false);
        if (_mouse_was_captured && hooks.capture_mouse) hooks.capture_mouse(true);
        _mouse_was_captured = false;
    }
}

// Refreshes what is put together or chosen by language in this code: the joined line, the title's
// letter spacing and the values with their units.
void SettingsMenu::retext() {
    _fill_where();
    if (_pause_title) _pause_title->font = UiKit::font(0.7f, Lang::current() == Lang::HINDI ? 0 : 4);
    for (const SettingDef& d : GameSettings::defs())
        _refresh_row(d.key);
}

// The hook is asked on each call, so the answer follows the screens as they are now; without it
// none counts as open.
bool SettingsMenu::_screen_above_open() const {
    if (!hooks.screens_above) return false;
    for (const Node* n : hooks.screens_above())
        if (open_now(n)) return true;
    return false;
}

bool SettingsMenu::unhandled_input(const InputEvent& ev) {
    if (!visible()) return false;
    // Key repeats are ignored. Otherwise holding Escape would step from the settings to the pause
    // panel and straight on out of the menu.
    if (ev.type != InputEvent::Type::KEY || !ev.pressed || ev.echo || ev.keycode != Key::ESCAPE) return false;
    // The screen on top takes Escape: the controls list or the shop opened from a tile.
    if (_screen_above_open()) return false;
    back();
    return true;
}

} // namespace hv
