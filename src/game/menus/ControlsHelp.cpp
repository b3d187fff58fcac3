/*
 * Builds a scrolling list of key and touch hints from two fixed tables and shows it as a dialog.
 * setup() makes the whole tree, asks once whether touch controls are wanted to settle the order of
 * the sections, and notes their titles in that order. After that, open() and close() just switch
 * the visibility, with the focus going to Back on opening. While the list shows, input() takes the
 * scrolling keys and lets the rest pass, so Escape can arrive at unhandled_input() and close it.
 */
#include "game/menus/ControlsHelp.h"

#include <algorithm>

#include "engine/ui/ColorRect.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/MarginContainer.h"
#include "engine/ui/StyleBoxFlat.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/core/Lang.h"

namespace hv {

// Built on the first call and kept for the rest of the run, so the reference stays valid. The rows
// hold bare pointers, which is fine for literals but not for text built at run time. The titles
// double as translation keys: rewording one here means changing its translation entry too.
const std::vector<ControlsHelp::Section>& ControlsHelp::KEYS() {
    static const std::vector<Section> keys = {
        {"Driving",
         {{"W A S D / arrows", "Accelerate, steer, brake / reverse"},
          {"Space", "Handbrake"},
          {"Shift (hold)", "Turbo"},
          {"H", "Horn"},
          {"L", "Headlights"},
          {"V", "Switch between the 4x4 and the bike"},
          {"Z / X", "Kick out left / right (bike)"},
          {"R", "Back to the road"},
          {"Q", "Auto drive: keeps going by itself, you steer (W faster, S slows / stops)"}}},
        {"Camera",
         {{"C", "Change view"},
          {"Mouse", "Look around"},
          {"Mouse wheel, + / −", "Zoom"},
          {"P, then F", "Photo mode, take the photo"},
          {"Alt", "Show the pointer to click the buttons (click the road to look around again)"}}},
        {"World",
         {{"E", "Stop at a viewpoint"},
          {"F", "Get out / get in / board the boat"},
          {"B", "Change the weather"},
          {"M", "Show or hide the map (click it to open the big map)"},
          {"Shift+M", "Open the big map"},
          {"T", "Move the clock on 3 hours (Shift+T pauses it)"},
          {"Esc", "Pause menu"}}},
        {"On foot",
         {{"W A S D", "Walk (Shift runs, Ctrl strolls)"},
          {"Space", "Jump"},
          {"1  2  3  4", "Sit (on a bench if one is beside you), sleep, wave, namaste"},
          {"E", "At the temple: television, radio, ring a bell"},
          {"Stairs", "Just walk at them: the temple steps, the shrine, the viewpoint decks"}}},
    };
    return keys;
}

// Rows without a title, because setup() words the title according to where the section goes.
const std::vector<ControlsHelp::Line>& ControlsHelp::TOUCH() {
    static const std::vector<Line> touch = {
        {"Left thumb", "Put it down in the lower-left: a steering stick appears there"},
        {"Arrow / brake sign", "Hold to accelerate; hold to brake (stopped: reverse)"},
        {"Steering", "The thumb stick, or tilt the phone (Settings > Controls > Touch steering); tap the wheel to set "
                     "straight ahead"},
        {"AUTO (in MORE)", "Auto drive: the vehicle keeps going, you only steer"},
        {"TURBO", "Tap to switch turbo on or off"},
        {"HORN, EXIT", "Sound the horn; get out (on foot: GET IN, in the boat: ASHORE)"},
        {"Anywhere else", "Drag to look around"},
        {"Icons on the left", "Menu, settings, shop, and MORE"},
        {"MORE", "Taxi, camera view, lights, swap vehicle, back to the road, look, zoom, the bike's kicks"},
        {"The map", "Tap it to open the big map: drag to move, pinch to zoom"},
        {"On foot", "The stick walks in any direction; hold RUN to run, JUMP to jump"},
    };
    return touch;
}

namespace {

// Capitals of the Latin letters only: Devanagari has no case.
std::string upper(std::string s) {
    // Works byte by byte, yet leaves UTF-8 whole: the bytes of a longer character all lie outside
    // a to z. "Driving — keyboard" becomes "DRIVING — KEYBOARD" with its dash intact.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A label whose translated text is shown in capitals: the translation is looked up
// from the English key every time the text is set.
class CapsLabel : public Label {
public:
    // Automatic translation is off because the text is already translated and in capitals, which
    // would not match a key. The label therefore has to listen for a language change itself.
    CapsLabel(std::string key, int size) : Label("SectionTitle"), _key(std::move(key)) {
        font_size = float(size);
        auto_translate = false;
        retext();
        Lang::language_changed().connect([this](int) { retext(); }, life());
    }
    void retext() {
        text = upper(Lang::t(_key));
        // Letter spacing is for Latin capitals; it would pull Devanagari's joins apart.
        font = UiKit::font(0.6f, Lang::current() == Lang::HINDI ? 0 : 2);
    }

private:
    std::string _key;
};

// A card: a margin box that draws its own rounded background.
class Card : public MarginContainer {
public:
    // PASS, here and on the rows inside, lets the wheel and drags over a card go on to the scroll
    // container around it.
    Card() : MarginContainer("Section") {
        margins = glm::vec4(12.0f);
        style = UiKit::box({1.0f, 1.0f, 1.0f, 0.05f}, 12, 12.0f);
        mouse_filter = MouseFilter::PASS;
    }
    StyleBoxFlat style;
    // The rectangle starts at zero because drawing is in the card's own coordinates, and its size
    // is read at each draw, so the background follows the layout.
    void draw(UiPainter& p) override { style.draw(p, {0, 0, size().x, size().y}); }
};

// The caller gets ownership of the finished card. The key goes to the heading untranslated, since
// CapsLabel looks it up itself.
std::unique_ptr<Control> section_card(const std::string& key, const std::vector<ControlsHelp::Line>& rows) {
    auto card = std::make_unique<Card>();
    auto box = std::make_unique<VBoxContainer>("Rows");
    box->separation = 4.0f;
    box->mouse_filter = MouseFilter::PASS;
    auto head = std::make_unique<CapsLabel>(key, 13);
    head->look.color = UiKit::GOLD;
    box->add_child(std::move(head));
    for (const ControlsHelp::Line& r : rows) {
        auto line = std::make_unique<HBoxContainer>("Line");
        line->separation = 12.0f;
        line->mouse_filter = MouseFilter::PASS;
        auto keys = UiKit::label(r.keys, 15, UiKit::TEXT);
        keys->set_name("Keys");
        keys->font = UiKit::font(0.3f, 0);
        // The same minimum width in each row lines up the descriptions, across cards as well; they
        // take the remaining width and wrap within it.
        keys->custom_minimum_size.x = 220.0f;
        line->add_child(std::move(keys));
        auto what = UiKit::label(r.what, 15, UiKit::DIM);
        what->set_name("What");
        what->autowrap = true;
        what->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        line->add_child(std::move(what));
        box->add_child(std::move(line));
    }
    card->add_child(std::move(box));
    return card;
}

} // namespace

ControlsHelp::ControlsHelp() : UiLayer("ControlsHelp", LAYER) {}

// Call it once: a second call would add another panel. The hooks are stored first because
// touch_wanted is read further down; a different answer later does not reorder the list.
void ControlsHelp::setup(Hooks h) {
    hooks = std::move(h);
    set_layer(LAYER);
    set_process_mode(ProcessMode::ALWAYS);
    set_visible(false);
    add_child(UiKit::dim_layer());

    auto panel = std::make_unique<Panel>("Panel");
    panel->style = UiKit::box(UiKit::PANEL, 16, 16.0f);
    UiKit::fit(panel.get(), {W, H});
    auto column = std::make_unique<VBoxContainer>("Column");
    column->set_full_rect();
    column->set_offsets({16.0f, 16.0f, -16.0f, -16.0f});
    column->separation = 10.0f;
    auto header = UiKit::header("CONTROLS", [this]() {
        if (hooks.click) hooks.click();
        close();
    });
    // Looked up before the header is moved into the column. The move hands over ownership but
    // leaves the button where it is, so the pointer stays good; _list below relies on the same.
    _back = header->find<Button>("Back", false);
    column->add_child(std::move(header));

    auto list = std::make_unique<VBoxContainer>("List");
    list->separation = 10.0f;
    const bool touch_first = hooks.touch_wanted && hooks.touch_wanted();
    _titles.clear();
    // Adds the title and its card together, which keeps section_titles() in step with the screen.
    auto add = [&](const std::string& shown, const std::string& key, const std::vector<Line>& rows) {
        _titles.push_back(shown);
        list->add_child(section_card(key, rows));
    };
    // There are five sections either way. With touch wanted, "Touch screen" leads and the others
    // read like "Driving — keyboard"; without it, "Driving" comes first under its plain title and
    // the touch section closes the list.
    if (touch_first) add("Touch screen", "Touch screen", TOUCH());
    for (const Section& s : KEYS()) {
        if (touch_first)
            add(std::string(s.title) + " — keyboard", std::string(s.title) + " — keyboard", s.rows);
        else
            add(s.title, s.title, s.rows);
    }
    if (!touch_first) add("Touch screen (phones and tablets)", "Touch screen (phones and tablets)", TOUCH());
    auto scroll = UiKit::scroll(std::move(list));
    scroll->set_name("List");
    _list = scroll.get();
    column->add_child(std::move(scroll));
    panel->add_child(std::move(column));
    _panel = static_cast<Control*>(add_child(std::move(panel)));
}

void ControlsHelp::open() {
    set_visible(true);
    if (_back) _back->grab_focus();
}

void ControlsHelp::close() { set_visible(false); }

// Returning true keeps the same Escape from also acting on the menu this list was opened from.
// Repeats are ignored, so a held key counts once.
bool ControlsHelp::unhandled_input(const InputEvent& ev) {
    if (!visible()) return false;
    if (ev.type != InputEvent::Type::KEY || !ev.pressed || ev.echo || ev.keycode != Key::ESCAPE) return false;
    close();
    return true;
}

// Repeats are accepted here, unlike for Escape, so a held key keeps scrolling.
bool ControlsHelp::input(const InputEvent& ev) {
    if (!visible() || !_list || ev.type != InputEvent::Type::KEY || !ev.pressed) return false;
    // A page is nine tenths of the visible height, so a list 500 tall moves by 450 and keeps some
    // lines in sight. It is at least one step, even when the list has no height yet.
    const float page = std::max(_list->size().y * 0.9f, _list->scroll_step);
    float by = 0.0f;
    switch (ev.keycode) {
    case Key::DOWN:
        by = _list->scroll_step;
        break;
    case Key::UP:
        by = -_list->scroll_step;
        break;
    case Key::PAGEDOWN:
        by = page;
        break;
    case Key::PAGEUP:
        by = -page;
        break;
    // Home and End overshoot on purpose and count on set_scroll() to hold the range. At 120 of
    // 300, Home asks for -181 and End for 421.
    case Key::HOME:
        by = -_list->max_scroll() - 1.0f;
        break;
    case Key::END:
        by = _list->max_scroll() + 1.0f;
        break;
    default:
        return false;
    }
    _list->set_scroll(_list->scroll() + by);
    return true;
}

} // namespace hv
