/*
 * Runs the shop screen: it builds the panel once, then fills it with the goods of a tab, the look
 * stepper or the earning tips. Control runs from a tab press to show_tab, from there or a row
 * press to select, and from the action button through _on_action to use or take_off; these paths
 * meet in _refresh, which redraws rows, balance and button from the wallet and the hooks. The
 * selected id and the pending confirmation are the state they share. Child controls belong to the
 * node tree and the members are bare pointers into it, so setup has to run before anything else is
 * called.
 */
#include "game/menus/ShopMenu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/TextureRect.h"
#include "engine/ui/VBoxContainer.h"
#include "game/economy/Economy.h"
#include "game/economy/Wallet.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/core/Lang.h"

namespace hv {

// One line of My Look per entry, in this order. The first string is the slot id handed to the
// wallet and the catalogue, with "character" handled apart by look_options, look_current and
// look_step; the second is only the text shown.
const std::vector<ShopMenu::LookSlot> ShopMenu::LOOK_SLOTS = {
    {"character", "Person"}, {"jacket", "Jacket"}, {"head", "Head"}, {"eyes", "Glasses"}, {"bag", "Bag"}};

namespace {

// Built on the first call and kept, so _fill_earn can walk it by reference. The texts go through
// plain(), which makes them keys of the translation table: changing a word here means changing the
// key there too.
const std::vector<std::pair<const char*, const char*>>& earn_cards() {
    static const std::vector<std::pair<const char*, const char*>> cards = {
        {"Drive a taxi",
         "Press J (or TAXI on the screen) while driving. People wait at the Yatri Shed in Kathgodam and wave at the "
         "roadside further up: stop beside one, they get in, take them where they ask. A smooth ride pays more; in a "
         "hurry, beat the clock."},
        {"See new places", "50 coins the first time you reach each named place on the road."},
        {"Finish the climb", "200 coins for driving Kathgodam to Nainital in one trip, 100 more for a new best time."},
        {"Come back tomorrow",
         "A bonus on your first drive each day: 20 coins, rising to 150 on the seventh day in a row."},
    };
    return cards;
}

// The name given here matters for some labels: _refresh finds a row's "Name", "Blurb" and "Tag" by
// it.
std::unique_ptr<Label> plain(const std::string& text, int size, glm::vec4 col, const char* name) {
    auto l = UiKit::label(text, size, col);
    l->set_name(name);
    // Item names, lines and headers are keys of the translation table; the
    // characters' names and the numbers are not, and show as written.
    l->mouse_filter = MouseFilter::IGNORE;
    return l;
}

// A row's line is one line high: in a narrow list a long one steps its font down
// (to 9 at the least) rather than run out past the row.
void fit_line(Label* l, float size) {
    // Measures shown_text(), what is really drawn, against the label's width, and rounds the
    // scaled size down to a tenth so the line cannot come out wider again. With size 12, room 200
    // and a text 230 wide, 12 * 200 / 230 is 10.43, which gives 10.4; with room 100 it would be
    // 5.2 and is held at 9. Before the first layout the room is 0 and the full size stays.
    const float room = l->size().x;
    const float wide = l->used_font().text_width(l->shown_text(), size);
    l->font_size = wide > room && room > 0.0f ? std::max(9.0f, std::floor(size * room / wide * 10.0f) / 10.0f) : size;
}

// Decides two things: which hook _applied calls, and whether the action button reads "Take off" or
// "Remove". A new category of clothing has to be added here, or it would be applied as a garage
// item.
bool wear_cat(const std::string& cat) { return cat == "jacket" || cat == "head" || cat == "eyes" || cat == "bag"; }

// An item that carries a colour chip on its row: the paints and the underglows.
bool has_chip(const ShopCatalog::Item& it) { return it.cat == "paint" || it.cat == "glow"; }

} // namespace

ShopMenu::ShopMenu() : UiLayer("ShopMenu", LAYER) {}

// One texture shared by every coin in the shop, loaded on the first call that finds the file.
// While the file is missing the result is null and the next call looks again. The size asked for
// is not used; callers set the drawn size on their own control.
std::shared_ptr<Texture> ShopMenu::coin_rect(int /*px*/) {
    static std::shared_ptr<Texture> coin;
    if (!coin && Vfs::main().exists(Economy::COIN)) coin = Texture::load(Economy::COIN);
    return coin;
}

// Call it once: each call builds a new set of controls and connects to the wallet again. The
// wallet is not owned and may be null, in which case the balance shows 0 and nothing counts as
// owned.
void ShopMenu::setup(Hooks h, Wallet* wal) {
    hooks = std::move(h);
    wallet = wal;
    set_layer(LAYER);
    // The shop stays alive over the paused game.
    set_process_mode(ProcessMode::ALWAYS);
    set_visible(false);
    _build();
    if (wallet)
        wallet->changed.connect(
            [this]() {
                // Changes while the shop is hidden can be skipped, because open() goes through
                // show_tab, which ends in a refresh of its own.
                if (visible()) _refresh();
            },
            life());
}

void ShopMenu::_click() {
    if (hooks.click) hooks.click();
}

std::string ShopMenu::_character() const { return hooks.character_model ? hooks.character_model() : std::string(); }

// Builds every fixed part once; only the contents of _list and _earn are replaced later. Each
// member pointer is taken either from the return of add_child or from get() just before the
// unique_ptr is moved away, since the tree owns the control from then on.
void ShopMenu::_build() {
    add_child(UiKit::dim_layer());
    auto panel = std::make_unique<Panel>("Panel");
    panel->style = UiKit::box(UiKit::PANEL, 16, 16.0f);
    UiKit::fit(panel.get(), {W, H});
    auto column = std::make_unique<VBoxContainer>("Column");
    column->set_full_rect();
    column->set_offsets({16.0f, 16.0f, -16.0f, -16.0f});
    column->separation = 10.0f;

    // 1. Header with the purse.
    auto purse = std::make_unique<HBoxContainer>("Purse");
    purse->separation = 6.0f;
    auto coin = std::make_unique<TextureRect>("Coin");
    coin->texture = coin_rect(26);
    coin->expand = true;
    coin->stretch = TextureRect::Stretch::KEEP_ASPECT_CENTERED;
    coin->custom_minimum_size = {26.0f, 26.0f};
    purse->add_child(std::move(coin));
    _balance = static_cast<Label*>(purse->add_child(plain("0", 20, UiKit::GOLD, "Balance")));
    auto header = UiKit::header(
        "SHOP",
        [this]() {
            _click();
            close();
        },
        std::move(purse));
    column->add_child(std::move(header));

    // 2. The tab row.
    auto tabs = std::make_unique<HBoxContainer>("Tabs");
    tabs->separation = 6.0f;
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& t : ShopCatalog::CATS)
        keys.emplace_back(t.key, t.label);
    // Earn is no catalogue category, so its tab is added by hand, after those of
    // ShopCatalog::CATS.
    keys.emplace_back("earn", "Earn coins");
    for (const auto& [key, label] : keys) {
        auto b = UiKit::button(label, "normal", 14);
        b->set_name("Tab_" + key);
        b->toggle_mode = true;
        b->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        // A copy for the handler to keep: the list of keys is gone when _build returns, while the
        // button lives on.
        const std::string k = key;
        b->pressed.connect(
            [this, k]() {
                _click();
                show_tab(k);
            },
            life());
        _tabs[key] = static_cast<Button*>(tabs->add_child(std::move(b)));
    }
    column->add_child(std::move(tabs));

    // 3. The body: the stage column and the list.
    auto body = std::make_unique<HBoxContainer>("Body");
    body->separation = 14.0f;
    body->size_flags_vertical = SizeFlags::EXPAND_FILL;
    auto stage = std::make_unique<VBoxContainer>("Stage");
    stage->separation = 6.0f;
    stage->custom_minimum_size.x = 250.0f;
    stage->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    // Weighed against the list's 1.25, the stage takes 0.8 of 2.05 shares, about 39 percent of the
    // width, with 250 as its least.
    stage->size_flags_stretch_ratio = 0.8f;
    _build_stage(stage.get());
    _title = static_cast<Label*>(stage->add_child(plain("", 20, UiKit::TEXT, "Title")));
    auto blurb = plain("", 14, UiKit::DIM, "Blurb");
    blurb->autowrap = true;
    _blurb = static_cast<Label*>(stage->add_child(std::move(blurb)));
    auto action = UiKit::button("Buy", "primary", 16);
    action->set_name("Action");
    // _refresh composes this text with Lang::t and Lang::tf, often with a price in it, so it
    // arrives translated and is no key to look up again.
    action->auto_translate = false;
    action->custom_minimum_size.y = UiKit::TOUCH;
    action->pressed.connect([this]() { _on_action(); }, life());
    _action = static_cast<KitButton*>(stage->add_child(std::move(action)));
    auto note = plain("", 14, UiKit::GOLD, "Note");
    note->autowrap = true;
    _note = static_cast<Label*>(stage->add_child(std::move(note)));
    body->add_child(std::move(stage));

    auto list = std::make_unique<VBoxContainer>("List");
    list->separation = 4.0f;
    list->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    _list = list.get();
    auto scroll = UiKit::scroll(std::move(list));
    scroll->set_name("Items");
    scroll->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    scroll->size_flags_stretch_ratio = 1.25f;
    _scroll = static_cast<ScrollContainer*>(body->add_child(std::move(scroll)));
    _body = static_cast<Control*>(column->add_child(std::move(body)));

    // 4. The Earn page.
    auto earn = std::make_unique<VBoxContainer>("Earn");
    earn->separation = 10.0f;
    earn->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    _earn = earn.get();
    auto es = UiKit::scroll(std::move(earn));
    es->set_name("EarnScroll");
    es->size_flags_vertical = SizeFlags::EXPAND_FILL;
    _earn_scroll = static_cast<Control*>(column->add_child(std::move(es)));
    // _body and _earn_scroll share the same place in the column; show_tab hides one whenever it
    // shows the other.
    _earn_scroll->hide();

    panel->add_child(std::move(column));
    _panel = static_cast<Control*>(add_child(std::move(panel)));
}

// Null when the id has no row in the list last filled. The pointer holds only until show_tab fills
// the list again, which removes the rows.
Button* ShopMenu::row(const std::string& id) const {
    auto it = _rows.find(id);
    return it == _rows.end() ? nullptr : it->second;
}

Button* ShopMenu::action_button() const { return _action; }

Button* ShopMenu::tab_button(const std::string& key) const {
    auto it = _tabs.find(key);
    return it == _tabs.end() ? nullptr : it->second;
}

// --- opening and closing -------------------------------------------------------------

void ShopMenu::open(const std::string& tab_or_cat) {
    SceneTree* t = tree();
    // Pauses only a running game. If something else has already paused it, or the shop is opened a
    // second time, this block is skipped, so the flag and the remembered pointer state still
    // describe the first opening and close() undoes just what the shop did.
    if (t && !t->is_paused() && hooks.playing && hooks.playing()) {
        t->set_paused(true);
        _paused_by_me = true;
        Platform* p = Platform::current();
        // Read before the pointer is freed on the next line; afterwards it would read as not
        // captured and close() would not take it back.
        _mouse_before = p && p->has_window() && p->is_mouse_captured();
        if (hooks.capture_mouse) hooks.capture_mouse(false);
    }
    set_visible(true);
    // An empty argument returns to the tab shown last. This also rebuilds the rows, so ownership
    // and prices are fresh at each opening.
    show_tab(tab_or_cat.empty() ? tab : tab_or_cat);
}

void ShopMenu::close() {
    set_visible(false);
    // A half-made purchase does not outlive the shop: after reopening, buying takes two presses
    // again.
    _confirm.clear();
    if (_paused_by_me) {
        _paused_by_me = false;
        if (SceneTree* t = tree()) t->set_paused(false);
        if (hooks.capture_mouse && _mouse_before) hooks.capture_mouse(true);
    }
}

// Takes only a fresh press of Escape. Key repeats are left out, so holding the key that opened or
// closed another screen does not close this one as well.
bool ShopMenu::unhandled_input(const InputEvent& ev) {
    if (!visible()) return false;
    if (ev.type != InputEvent::Type::KEY || !ev.pressed || ev.echo || ev.keycode != Key::ESCAPE) return false;
    close();
    return true;
}

// --- tabs and rows -------------------------------------------------------------------

void ShopMenu::show_tab(const std::string& name) {
    const std::string t = ShopCatalog::tab_of(name);
    // A name that differs from its tab is taken as a section within it: if tab_of("jacket") gives
    // "wear", the Wear tab opens with "jacket" as the section to select in and scroll to.
    _section = t != name ? name : std::string();
    // The earn and look tabs are exempt from the item check since they are not filled from in_tab.
    // Anything else without items leaves the page, the buttons and the list as they were.
    if (t.empty() || (t != "earn" && t != "look" && ShopCatalog::in_tab(t).empty())) return;
    tab = t;
    _confirm.clear();
    for (auto& [k, b] : _tabs) {
        // The tab buttons are toggles and a press changes their own state, so it is set anew on
        // each of them; pressing the current tab again must not leave it looking unpressed.
        b->set_pressed(k == tab);
        UiKit::paint(b, k == tab ? "primary" : "normal");
    }
    if (tab == "earn") {
        _body->hide();
        _earn_scroll->show();
        _fill_earn();
        _refresh();
        return;
    }
    _body->show();
    _earn_scroll->hide();
    // Taken from the back until none is left, because remove_child changes the very list being
    // walked.
    while (!_list->children().empty()) {
        Node* c = _list->children().back().get();
        _list->remove_child(c);
    }
    // These maps point into the rows just removed. Left filled, the next _refresh would write to
    // controls that are gone.
    _rows.clear();
    _look_rows.clear();
    if (tab == "look") {
        _fill_look();
        return;
    }
    std::string prev_cat, first, in_use;
    Control* section_head = nullptr;
    for (const ShopCatalog::Item* it : ShopCatalog::in_tab(tab)) {
        // A heading is added where the category changes from one item to the next, so the items of
        // a category must stand together in in_tab; split up, they would get the same heading
        // twice.
        if (it->cat != prev_cat && (tab == "wear" || tab == "garage")) {
            const std::string title = ShopCatalog::section_title(it->cat);
            if (!title.empty()) {
                // Translated before the capitals, so the row's key still matches.
                std::string caps = Lang::t(title);
                // Only the bytes a to z are raised. Bytes of multi-byte UTF-8 letters lie outside
                // that range and pass unchanged, so accented or non-Latin titles stay whole,
                // merely without capitals.
                for (char& ch : caps)
                    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
                auto* h = static_cast<Control*>(_list->add_child(plain(caps, 12, UiKit::GOLD, "")));
                h->set_name("Section_" + it->cat);
                if (it->cat == _section) section_head = h;
            }
        }
        prev_cat = it->cat;
        auto r = _make_row(*it);
        _rows[it->id] = static_cast<Button*>(_list->add_child(std::move(r)));
        const bool in_section = _section.empty() || it->cat == _section;
        if (in_section && first.empty()) first = it->id;
        // Without a section the first item in use in the tab wins, and later ones do not replace
        // it. With a section only its own items count, and the last match is kept.
        if (in_section && _in_use(*it) && (!_section.empty() || in_use.empty())) in_use = it->id;
    }
    // What is in use is preferred, so opening a tab shows the present choice on the stage;
    // otherwise it is the first item of the section or tab.
    select(!in_use.empty() ? in_use : first);
    if (section_head && tree()) {
        // Looked up again when the rows are laid out: another tab may have
        // replaced them within the same frame.
        const std::string name = section_head->name();
        tree()->call_deferred(
            [this, name]() {
                auto* head = _list ? dynamic_cast<Control*>(_list->find_child(name, false)) : nullptr;
                if (_scroll && head) _scroll->set_scroll(head->position().y);
            },
            life());
    }
}

// Lays out a row but leaves out everything that can change: the tag is empty and the coin is shown
// regardless of ownership. _refresh fills these in by searching for "Name", "Blurb", "TagCoin" and
// "Tag", so those names must stay in step with it.
std::unique_ptr<Button> ShopMenu::_make_row(const ShopCatalog::Item& it) {
    auto b = std::make_unique<KitButton>("Item_" + it.id, "");
    UiKit::paint(b.get(), "normal");
    b->toggle_mode = true;
    b->auto_translate = false;
    b->custom_minimum_size.y = UiKit::TOUCH + 8.0f;
    b->mouse_filter = MouseFilter::PASS;
    auto row = std::make_unique<HBoxContainer>("Row");
    row->set_full_rect();
    row->set_offsets({10.0f, 4.0f, -10.0f, -4.0f});
    row->separation = 8.0f;
    row->mouse_filter = MouseFilter::IGNORE;
    if (has_chip(it)) {
        auto chip = std::make_unique<ColorRect>("Chip");
        const bool own = it.id == ShopCatalog::NO_PAINT;
        // The paint that stands for no paint gets a neutral grey. Other colours are lifted by a
        // quarter and capped at full: a channel of 0.6 shows as 0.75, one of 0.9 would be 1.125
        // and shows as 1.
        const glm::vec3 c = own ? glm::vec3(0.5f) : glm::min(it.col * 1.25f, glm::vec3(1.0f));
        chip->color = glm::vec4(c, 1.0f);
        chip->custom_minimum_size = {26.0f, 26.0f};
        chip->size_flags_vertical = SizeFlags::SHRINK_CENTER;
        chip->mouse_filter = MouseFilter::IGNORE;
        row->add_child(std::move(chip));
    }
    auto words = std::make_unique<VBoxContainer>("Words");
    words->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    words->separation = 0.0f;
    words->mouse_filter = MouseFilter::IGNORE;
    auto name = plain(it.name, 15, UiKit::TEXT, "Name");
    name->clip_text = true;
    words->add_child(std::move(name));
    auto blurb = plain(it.blurb, 12, UiKit::DIM, "Blurb");
    blurb->clip_text = true;
    Label* line = blurb.get();
    // The width is known only once the row is laid out, so the fitting waits for the resize and is
    // repeated at each one. The captured pointer is the label that owns this signal, so it cannot
    // outlive it.
    blurb->resized.connect([line]() { fit_line(line, 12.0f); }, life());
    words->add_child(std::move(blurb));
    row->add_child(std::move(words));
    auto tc = std::make_unique<TextureRect>("TagCoin");
    tc->texture = coin_rect(20);
    tc->expand = true;
    tc->stretch = TextureRect::Stretch::KEEP_ASPECT_CENTERED;
    tc->custom_minimum_size = {20.0f, 20.0f};
    tc->size_flags_vertical = SizeFlags::SHRINK_CENTER;
    tc->mouse_filter = MouseFilter::IGNORE;
    row->add_child(std::move(tc));
    auto tag = plain("", 14, UiKit::GOLD, "Tag");
    tag->size_flags_vertical = SizeFlags::SHRINK_CENTER;
    row->add_child(std::move(tag));
    b->add_child(std::move(row));
    const std::string id = it.id;
    b->pressed.connect(
        [this, id]() {
            _click();
            select(id);
        },
        life());
    return b;
}

// An unknown id changes nothing. Otherwise the choice starts clean, without a confirmation or a
// note left from the item before.
void ShopMenu::select(const std::string& id) {
    if (ShopCatalog::find(id).empty()) return;
    // Pressing the selected row again only calls off a pending confirmation.
    selected = id;
    _confirm.clear();
    if (_note) _note->text.clear();
    _show_on_stage(id);
    _refresh();
}

// A character is in use when the game's present model is its model; the wallet is not asked.
// Everything else is compared with what the wallet has in the item's slot.
bool ShopMenu::_in_use(const ShopCatalog::Item& it) const {
    if (it.cat == "character") return hooks.character_model && hooks.character_model() == it.model;
    const std::string slot = ShopCatalog::slot_of(it.id);
    if (slot.empty() || !wallet) return false;
    const std::string eq = wallet->equipped(slot);
    // An empty slot stands for its default item, the form in which use() stores it, so the default
    // shows as in use even though its id is not written in the wallet.
    return eq == it.id || (eq.empty() && ShopCatalog::default_of(slot) == it.id);
}

// Only a slot without a default can be left empty. Where there is a default, emptying the slot
// would mean wearing that item, so the way out is to use another one.
bool ShopMenu::_removable(const ShopCatalog::Item& it) {
    const std::string slot = ShopCatalog::slot_of(it.id);
    return !slot.empty() && ShopCatalog::default_of(slot).empty();
}

// Draws from the wallet, the hooks, the selected id and the pending confirmation, and changes none
// of them, so it can follow any change. It does nothing until _build has made the action button.
void ShopMenu::_refresh() {
    if (!_action) return;
    // Cleared first because only the cases that speak of a price put the coin back at the end; the
    // early return for My Look relies on it too.
    _action->icon = nullptr;
    const int64_t bal = wallet ? wallet->balance() : 0;
    if (_balance) _balance->text = commas(bal);
    for (auto& [id, b] : _rows) {
        const ShopCatalog::Item& it = ShopCatalog::find(id);
        const bool sel = id == selected;
        const bool owned = wallet && wallet->owns(id);
        b->set_pressed(sel);
        UiKit::paint(b, sel ? "primary" : "normal");
        auto* name = b->find<Label>("Name", true);
        auto* blurb = b->find<Label>("Blurb", true);
        const glm::vec4 dark{0.08f, 0.08f, 0.1f, 1.0f};
        if (name) name->look.color = sel ? dark : UiKit::TEXT;
        if (blurb) blurb->look.color = sel ? glm::vec4(0.2f, 0.2f, 0.22f, 1.0f) : UiKit::DIM;
        if (auto* tc = b->find<Control>("TagCoin", true)) tc->set_visible(!owned);
        if (auto* tag = b->find<Label>("Tag", true)) {
            glm::vec4 col = UiKit::GOLD;
            if (_in_use(it)) {
                tag->text = "IN USE";
                col = UiKit::GREEN;
            } else if (owned) {
                // An owned item with price 0 was never paid for, hence the different word.
                tag->text = it.price > 0 ? "OWNED" : "FREE";
                col = UiKit::DIM;
            } else {
                tag->text = commas(it.price);
            }
            // The selected row has the bright primary paint, on which gold or green would be hard
            // to read, so the colour drops to 45 percent: a channel of 1.0 becomes 0.45.
            if (sel) col = glm::vec4(glm::vec3(col) * 0.45f, 1.0f);
            tag->look.color = col;
        }
    }
    for (auto& [slot, label] : _look_rows) {
        const std::string cur = look_current(slot);
        if (slot == "character") {
            std::string shown = "None";
            for (const ShopCatalog::Item* it : ShopCatalog::in_cat("character"))
                if (it->id == cur) shown = it->name;
            label->text = shown;
        } else {
            // An empty slot, or an id the catalogue does not know, shows as "None".
            const ShopCatalog::Item& it = ShopCatalog::find(cur);
            label->text = it.empty() ? "None" : it.name;
        }
    }
    if (tab == "look") {
        // The title and blurb are set as plain keys and translated by their labels, unlike the
        // action text below, which has to pass through Lang::t here.
        _title->text = "My look";
        _blurb->text = "What you wear at the wheel and on foot.";
        _action->text = Lang::t("Shop for more to wear");
        _action->set_disabled(false);
        UiKit::paint(_action, "normal");
        return;
    }
    // The earn page hides the stage and an empty selection has no item to describe; rows and
    // balance above are up to date by then.
    if (tab == "earn" || selected.empty()) return;
    const ShopCatalog::Item& it = ShopCatalog::find(selected);
    _title->text = it.name;
    _blurb->text = it.blurb;
    const bool owned = wallet && wallet->owns(it.id);
    std::string text, kind = "normal";
    bool enabled = false, coin = false;
    // The order of the cases matters. Lack of coins comes before the confirmation, so a balance
    // that falls after the first press turns the button off: price 500 with 420 in the purse gives
    // "Need 80 more". Having exactly the price is enough to buy.
    if (!owned && bal < it.price) {
        text = Lang::tf("Need %s more", {commas(it.price - bal)});
        coin = true;
    } else if (!owned && _confirm == it.id) {
        text = Lang::tf("Confirm  —  pay %s", {commas(it.price)});
        enabled = coin = true;
        kind = "danger";
    } else if (!owned) {
        text = Lang::tf("Buy for %s", {commas(it.price)});
        enabled = coin = true;
        kind = "primary";
    } else if (it.cat == "pose") {
        // An owned pose is played on foot, not equipped, so the button stays disabled and only
        // tells how to reach it: by key if pose_key names one, else by its on-screen button.
        const std::string key = pose_key(it.pose);
        text = key.empty() ? Lang::t("Yours  —  on foot, its button") : Lang::t("Yours  —  on foot, key ") + key;
    } else if (_in_use(it) && _removable(it)) {
        text = Lang::t(wear_cat(it.cat) ? "Take off" : "Remove");
        enabled = true;
    } else if (_in_use(it)) {
        // In use and not removable: there is nothing to do, so the button stays disabled.
        text = Lang::t("In use");
    } else {
        text = Lang::t("Use");
        enabled = true;
        kind = "primary";
    }
    _action->text = text;
    _action->set_disabled(!enabled);
    UiKit::paint(_action, kind);
    if (coin) {
        _action->icon = coin_rect(24);
        _action->icon_max_width = 24.0f;
        _action->icon_alignment = HAlign::LEFT;
    }
}

// Follows the same cases as the button text in _refresh, and the two must be changed together.
// Buying takes two presses: the first stores the id in _confirm and the button turns to "Confirm",
// the second pays. An owned item goes straight to being used or taken off.
void ShopMenu::_on_action() {
    if (tab == "look") {
        _click();
        show_tab("wear");
        return;
    }
    if (selected.empty() || !wallet) return;
    _click();
    const ShopCatalog::Item& it = ShopCatalog::find(selected);
    if (it.empty()) return;
    const bool owned = wallet->owns(it.id);
    if (owned && _in_use(it) && _removable(it)) {
        take_off(it.id);
        return;
    }
    if (!owned) {
        if (_confirm != it.id) {
            _confirm = it.id;
            _refresh();
            return;
        }
        // Dropped before paying, so a refused purchase needs both presses again and a refresh set
        // off by the wallet does not draw the confirmation once more.
        _confirm.clear();
        // An empty string means the purchase went through; anything else is the reason to show.
        const std::string refusal = wallet->buy(it.id);
        if (!refusal.empty()) {
            _note->text = refusal;
            _refresh();
            return;
        }
        _note->text = Lang::tf("%s is yours.", {Lang::t(it.name)});
        if (hooks.bought) hooks.bought(it.id);
    }
    // A new purchase is put on at once, by the same path as an owned item. use() refreshes without
    // going through select(), which would wipe the "is yours" note just written.
    if (it.cat != "pose") use(it.id);
    _refresh();
}

void ShopMenu::_applied(const ShopCatalog::Item& it) {
    if (wear_cat(it.cat)) {
        if (hooks.apply_wardrobe) hooks.apply_wardrobe();
    } else if (hooks.apply_garage) {
        hooks.apply_garage();
    }
}

// Returns false, with nothing changed, for an unknown id, an item not owned or one without a slot.
// The character goes to the game through its hook and not to the wallet, and the wardrobe is
// applied after it, so the clothes are put on the new model.
bool ShopMenu::use(const std::string& id) {
    const ShopCatalog::Item& it = ShopCatalog::find(id);
    if (it.empty() || !wallet || !wallet->owns(id)) return false;
    if (it.cat == "character") {
        if (hooks.use_character) hooks.use_character(it.model);
        if (hooks.apply_wardrobe) hooks.apply_wardrobe();
    } else {
        const std::string slot = ShopCatalog::slot_of(id);
        if (slot.empty()) return false;
        // The default item is stored as an empty slot, which _in_use reads back as that default.
        wallet->equip(slot, ShopCatalog::default_of(slot) == id ? std::string() : id);
        _applied(it);
    }
    // The stage keeps showing the selected item, which need not be the one just put to use, but is
    // drawn again because the look around it may have changed.
    if (!selected.empty()) _show_on_stage(selected);
    _refresh();
    return true;
}

// Ignores items whose slot has a default, since an empty slot would bring that default back
// instead of removing anything.
void ShopMenu::take_off(const std::string& id) {
    const ShopCatalog::Item& it = ShopCatalog::find(id);
    if (it.empty() || !_removable(it) || !wallet) return;
    wallet->equip(ShopCatalog::slot_of(id), "");
    _applied(it);
    if (!selected.empty()) _show_on_stage(selected);
    _refresh();
}

// --- My Look -------------------------------------------------------------------------

std::vector<std::string> ShopMenu::look_options(const std::string& slot) const {
    std::vector<std::string> out;
    if (slot == "character") {
        for (const ShopCatalog::Item* it : ShopCatalog::in_cat("character"))
            if (wallet && wallet->owns(it->id)) out.push_back(it->id);
        return out;
    }
    // The empty id comes first and stands for wearing nothing, so these slots have at least one
    // option. The character list above has no such entry: somebody must be played.
    out.push_back("");
    for (const ShopCatalog::Item* it : ShopCatalog::for_slot(slot))
        if (wallet && wallet->owns(it->id)) out.push_back(it->id);
    return out;
}

// Gives an id in the form look_options lists it, so look_step can find it there; for a slot with
// nothing in it that is the empty string.
std::string ShopMenu::look_current(const std::string& slot) const {
    if (slot == "character")
        return hooks.character_model ? ShopCatalog::character_id(hooks.character_model()) : std::string();
    return wallet ? wallet->equipped(slot) : std::string();
}

// Moves to the next or previous owned option and puts it on at once, without a confirmation. It
// only changes texts and the stage and does not refill the list, which holds the arrow whose press
// is being handled.
void ShopMenu::look_step(const std::string& slot, int dir) {
    const std::vector<std::string> opts = look_options(slot);
    if (opts.size() < 2) {
        _note->text =
            Lang::tf("Nothing else for this yet — see the %s tab.", {Lang::t(slot == "character" ? "People" : "Wear")});
        return;
    }
    const std::string cur = look_current(slot);
    // Stays 0 if the current choice is not among the options, so stepping then starts from the
    // first.
    int i = 0;
    for (size_t k = 0; k < opts.size(); ++k)
        if (opts[k] == cur) i = int(k);
    const int n = int(opts.size());
    // Wraps at both ends. The extra + n is needed because % keeps the sign in C++: with 3 options,
    // stepping back from 0 gives -1 % 3 = -1, then 2, the last; stepping on from 2 gives 3 % 3 =
    // 0.
    const std::string next = opts[size_t(((i + (dir < 0 ? -1 : 1)) % n + n) % n)];
    if (slot == "character") {
        const ShopCatalog::Item& it = ShopCatalog::find(next);
        if (!it.empty()) {
            if (hooks.use_character) hooks.use_character(it.model);
            if (hooks.apply_wardrobe) hooks.apply_wardrobe();
        }
    } else if (wallet) {
        wallet->equip(slot, next);
        if (hooks.apply_wardrobe) hooks.apply_wardrobe();
    }
    _show_look_stage();
    _refresh();
}

// Builds the lines with "None" as a placeholder and records each label in _look_rows; the _refresh
// at the end writes the real names.
void ShopMenu::_fill_look() {
    for (const LookSlot& ls : LOOK_SLOTS) {
        auto line = std::make_unique<HBoxContainer>(std::string("Look_") + ls.slot);
        line->separation = 8.0f;
        auto lab = plain(ls.label, 15, UiKit::DIM, "Label");
        lab->custom_minimum_size.x = 90.0f;
        lab->size_flags_vertical = SizeFlags::SHRINK_CENTER;
        line->add_child(std::move(lab));
        const std::string slot = ls.slot;
        // Captures by reference only because it is called within this pass of the loop. The press
        // handler inside lives longer and therefore copies the slot and the direction.
        auto arrow = [&](const char* name, const char* icon, int dir) {
            auto b = UiKit::button("", "normal", 14);
            b->set_name(name);
            UiKit::icon_only(b.get(), 24);
            UiKit::set_icon(b.get(), icon, 24);
            b->custom_minimum_size = {UiKit::TOUCH, UiKit::TOUCH};
            b->pressed.connect(
                [this, slot, dir]() {
                    _click();
                    look_step(slot, dir);
                },
                life());
            return b;
        };
        line->add_child(arrow("Prev", "back", -1));
        auto now = plain("None", 15, UiKit::TEXT, "Now");
        now->horizontal_alignment = HAlign::CENTER;
        now->clip_text = true;
        now->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        now->size_flags_vertical = SizeFlags::SHRINK_CENTER;
        _look_rows[slot] = static_cast<Label*>(line->add_child(std::move(now)));
        line->add_child(arrow("Next", "next", 1));
        _list->add_child(std::move(line));
    }
    auto hint = plain("The arrows step through what you own. Jackets, caps, glasses and bags are in the Wear tab; "
                      "more people in People.",
                      13, UiKit::DIM, "Hint");
    hint->autowrap = true;
    _list->add_child(std::move(hint));
    // No catalogue item is selected here, so use() and take_off() will not put one on the stage in
    // place of the look. Going back to an item tab selects again.
    selected.clear();
    if (_note) _note->text.clear();
    _show_look_stage();
    _refresh();
}

// Rebuilt each time the tab is shown, which is when the totals are read; _refresh does not touch
// them.
void ShopMenu::_fill_earn() {
    while (!_earn->children().empty())
        _earn->remove_child(_earn->children().back().get());
    std::string stats = Lang::tf("Earned so far: %s coins   •   Rides: %d",
                                 {commas(wallet ? wallet->total_earned() : 0), wallet ? wallet->rides() : 0});
    // The rating is left out until there is a first ride to rate.
    if (wallet && wallet->rides() > 0) stats += Lang::tf("   •   Rating: %.1f ★", {wallet->rating()});
    _earn->add_child(plain(stats, 15, UiKit::GOLD, "Stats"));
    for (const auto& [title, text] : earn_cards()) {
        auto card = std::make_unique<VBoxContainer>("Card");
        card->separation = 2.0f;
        card->add_child(plain(title, 17, UiKit::TEXT, "Title"));
        auto body = plain(text, 14, UiKit::DIM, "Text");
        body->autowrap = true;
        card->add_child(std::move(body));
        _earn->add_child(std::move(card));
    }
    auto fine = plain("BF Coins are earned by playing. They cannot be bought, sold, traded or exchanged for money.", 12,
                      UiKit::DIM, "Fine");
    fine->autowrap = true;
    _earn->add_child(std::move(fine));
}

} // namespace hv
