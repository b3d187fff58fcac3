/*
 * Builds the title screen in code and keeps its words, focus and fade up to date. Calling setup
 * stores the hooks and builds the content; a large enough change of view size throws that content
 * away and builds it again, so the widget pointers are valid only until the next rebuild. The
 * refresh step reads the current state through the hooks and writes it into the widgets that
 * exist. Every frame, process catches a late size hook, a return to view, a running fade and
 * screens that cover the title.
 */
#include "game/menus/TitleScreen.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas2D.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/Gui.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextureRect.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/ScreenLike.h"
#include "game/core/UiKit.h"
#include "game/update/Updater.h"
#include "game/core/Lang.h"

namespace hv {

const glm::vec4 TitleScreen::GOLD{0.98f, 0.83f, 0.35f, 1.0f};

namespace {

int kicker_spacing() { return Lang::current() == Lang::HINDI ? 0 : 4; }

constexpr glm::vec4 SHADE_RGB{0.02f, 0.04f, 0.07f, 0.0f};
constexpr glm::vec4 PALE_GOLD{1.0f, 0.9f, 0.64f, 1.0f};
constexpr glm::vec4 SOFT{0.86f, 0.9f, 0.92f, 1.0f};
// A version string comes from a data file a pack can replace: it is shown as
// plain text, and never longer than this.
constexpr size_t VERSION_MAX = 24;

// The colour is the same at each strength, so a gradient between two shades changes in opacity
// alone and shows no tint.
glm::vec4 shade(float a) { return {SHADE_RGB.r, SHADE_RGB.g, SHADE_RGB.b, a}; }

// Outside a tree there is no Gui to ask, so the design size stands in until _check_size can
// compare the real one.
glm::vec2 view_of(const Node* n) {
    Gui* gui = n && n->tree() ? Gui::of(n->tree()) : nullptr;
    return gui ? gui->view_size() : glm::vec2(Gui::DESIGN_W, Gui::DESIGN_H);
}

void place(Control* c, glm::vec4 anchors, glm::vec4 offsets) { c->set_anchors_and_offsets(anchors, offsets); }

std::unique_ptr<Label> text_line(const char* name, const std::string& text, int size, glm::vec4 col,
                                 std::shared_ptr<Font> font = nullptr) {
    auto l = UiKit::label(text, size, col);
    l->set_name(name);
    l->font = font;
    l->mouse_filter = MouseFilter::IGNORE;
    return l;
}

// A wrapped line of a fixed width; its width is given at once, so the very first
// layout already wraps it right.
std::unique_ptr<Label> wrapped_line(const char* name, const std::string& text, int size, glm::vec4 col, float width) {
    auto l = text_line(name, text, size, col);
    l->autowrap = true;
    l->custom_minimum_size.x = width;
    l->set_layout_rect({0.0f, 0.0f}, {width, 0.0f});
    return l;
}

// The menu's slim glass look: a rounder, darker or lighter fill, tight side margins.
void slim_glass(KitButton* b, float side, float fill) {
    UiKit::paint(b, "glass");
    b->pad = side;
    b->clip_text = true;
    // The cells are a third of the menu wide; a longer translation is drawn smaller.
    b->shrink_to_fit = true;
    b->font = UiKit::font(0.15f, 1);
    // Hover and pressed are more solid than normal but capped: a fill of 0.6 gives 0.82 and 0.88,
    // while 0.8 would stop at 0.92 and 0.95. The order must match the styles array below.
    const float fills[] = {fill, std::min(fill + 0.22f, 0.92f), std::min(fill + 0.28f, 0.95f), fill};
    StyleBoxFlat* styles[] = {&b->style_normal, &b->style_hover, &b->style_pressed, &b->style_disabled};
    for (int i = 0; i < 4; ++i) {
        styles[i]->bg_color.a = fills[i];
        styles[i]->set_corner_radius_all(10.0f);
        styles[i]->content_margin.x = side;
        styles[i]->content_margin.z = side;
    }
    b->style_focus.set_corner_radius_all(10.0f);
    UiKit::_pad(b);
}

void call(const std::function<void()>& f) {
    if (f) f();
}

// A null node, or one that is not a ScreenLike, counts as closed.
bool open_now(const Node* n) {
    const auto* s = dynamic_cast<const ScreenLike*>(n);
    return s && s->is_open();
}

} // namespace

TitleScreen::TitleScreen() : UiLayer("Title", LAYER) {}

TitleScreen::~TitleScreen() = default;

std::string TitleScreen::commas(int64_t n) {
    const bool neg = n < 0;
    // The magnitude as unsigned, so the most negative number has one too.
    uint64_t m = neg ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string digits = std::to_string(m);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come make whole groups of three. For
        // 1234567 that is before index 1 (six left) and index 4 (three left), giving 1,234,567.
        // The test on i keeps a comma off the front.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return neg ? "-" + out : out;
}

void TitleScreen::setup(Hooks h) {
    hooks = std::move(h);
    // Set before _rebuild, because refresh and the handing over of the status line do nothing on
    // an unwired screen.
    _wired = true;
    BuildInfo build = Updater::read_build();
    // An empty version reads "dev".
    _version = build.version.empty() ? "dev" : build.version.substr(0, VERSION_MAX);
    _hook_size();
    _rebuild();
    // The rebuild has just refreshed everything, so process must not take this as a new showing.
    _was_visible = visible();
}

// When the title comes back into a tree, the status slot that exit_tree emptied is filled again.
void TitleScreen::enter_tree() {
    if (_wired) {
        _hook_size();
        if (status && hooks.status_slot) *hooks.status_slot = status;
    }
}

// The slot is emptied only if it still holds this title's label, so a pointer that someone else
// has put there is left alone.
void TitleScreen::exit_tree() {
    // The status line leaves with the title; the game must not write into it then.
    if (_wired && status && hooks.status_slot && *hooks.status_slot == status) *hooks.status_slot = nullptr;
}

// Connects once, however often it is called. Setup may run before the title is in a tree, so
// enter_tree and process try again until a Gui is found.
void TitleScreen::_hook_size() {
    if (_size_hooked || !tree()) return;
    Gui* gui = Gui::of(tree());
    if (!gui) return;
    gui->size_changed.connect([this]() { _on_size_changed(); }, life());
    _size_hooked = true;
}

void TitleScreen::_on_size_changed() {
    if (!tree()) return;
    // Once this frame's other resize work is done, with the scale rule in force,
    // so the content is built once for the size that stays.
    tree()->call_deferred(
        [this]() {
            UiKit::apply_scale(tree() ? Gui::of(tree()) : nullptr);
            _check_size();
        },
        life());
}

// Small changes are ignored: only a width or height that differs from the built size by more than
// REBUILD_SLACK, or missing content, leads to a rebuild.
void TitleScreen::_check_size() {
    const glm::vec2 v = view_of(this);
    if (!_root || std::fabs(v.x - _built_for.x) > REBUILD_SLACK || std::fabs(v.y - _built_for.y) > REBUILD_SLACK)
        _rebuild();
}

// Replaces the whole content. What has to survive is kept in members: the status text, the covered
// flag and the fade's clock. The other widget state is set again by refresh at the end.
void TitleScreen::_rebuild() {
    // 1. The status text outlives the content.
    if (status) _status_text = status->text;
    if (_root) {
        Control* old = _root;
        // The old content may live until the frame ends, so it is hidden and renamed first;
        // otherwise two nodes called "Content" would show together.
        old->hide();
        old->set_name("Retired");
        // Freed at the end of the frame: a button of the old content may be the
        // one whose press led here.
        if (old->is_inside_tree())
            old->queue_free();
        else
            remove_child(old);
    }
    // Each of these points into the retired content. They are cleared so that nothing reaches a
    // freed widget, and filled again below as the new ones are made.
    _root = nullptr;
    column = nullptr;
    status = nullptr;
    _start = nullptr;
    _start_hint = nullptr;
    _account_btn = _shop_btn = _fullscreen_btn = nullptr;
    _rotate_hint = _made_by = _map_credit = nullptr;

    auto root = std::make_unique<Control>("Content");
    root->set_full_rect();
    // The 3D view behind keeps every click that misses a button.
    root->mouse_filter = MouseFilter::IGNORE;
    _root = static_cast<Control*>(add_child(std::move(root)));

    // 2. The view and its three switches.
    const glm::vec2 v = UiKit::view(_root);
    // Remembered for _check_size, which measures later sizes against it.
    _built_for = v;
    _compact = UiKit::compact_view(v);
    _upright = UiKit::portrait(_root);
    // Under 900 wide, the two credit lines at the bottom are put one above the other.
    _stacked = v.x < 900.0f;
    const bool compact = _compact, upright = _upright, stacked = _stacked;

    // 3. The shades behind the text.
    {
        auto shades = std::make_unique<Canvas2D>("Shades");
        shades->set_full_rect();
        // The draw function captures the orientation by value, since the local variables are gone
        // by the time it runs. Upright, the shade deepens towards the bottom, where the column
        // stands; otherwise it is darkest along the left edge, with a second one along the bottom.
        shades->on_draw = [upright](UiPainter& p, glm::vec2 s) {
            const glm::vec4 none = shade(0.0f);
            if (upright) {
                const float top = s.y * 0.25f;
                p.gradient({0, top, s.x, s.y - top}, none, none, shade(0.88f), shade(0.88f));
            } else {
                const float right = s.x * 0.58f;
                p.gradient({0, 0, right, s.y}, shade(0.8f), none, none, shade(0.8f));
                const float top = s.y * 0.26f;
                p.gradient({0, top, s.x, s.y - top}, none, none, shade(0.7f), shade(0.7f));
            }
            // A light band along the top in both layouts, behind the full-screen button and the
            // rotate hint.
            p.gradient({0, 0, s.x, s.y * 0.16f}, shade(0.45f), shade(0.45f), none, none);
        };
        _root->add_child(std::move(shades));
    }

    // 4. Margins and the menu's width.
    const float side = std::clamp(v.x * 0.065f, 22.0f, 84.0f);
    const float top_m = compact ? 14.0f : 28.0f;
    const float bottom_m = compact && !stacked ? 28.0f : 44.0f;
    // At 1280 wide the menu gets its full 372. At 360 the margins are 23.4 each and it shrinks to
    // 313.2.
    const float menu_w = std::min(372.0f, v.x - 2.0f * side);
    const int item_align = upright ? SizeFlags::SHRINK_CENTER : 0;

    // 5. The column.
    auto col = std::make_unique<VBoxContainer>("Column");
    col->separation = compact ? 6.0f : 10.0f;
    col->mouse_filter = MouseFilter::IGNORE;
    if (upright) {
        // Anchored to a single point at the bottom centre, with no size of its own: the column
        // then grows to both sides and upwards as its content needs, which keeps its lower edge
        // fixed.
        place(col.get(), {0.5f, 1.0f, 0.5f, 1.0f}, {0.0f, -bottom_m, 0.0f, -bottom_m});
        col->grow_horizontal = GrowDirection::BOTH;
        col->grow_vertical = GrowDirection::BEGIN;
        col->alignment = BoxContainer::Align::END;
    } else {
        // The middle of the space between the margins, from which the column grows equally up and
        // down. With a height of 720 and margins of 28 and 44 it is 352.
        const float mid = (top_m + v.y - bottom_m) * 0.5f;
        place(col.get(), glm::vec4(0.0f), {side, mid, side, mid});
        col->grow_vertical = GrowDirection::BOTH;
    }
    column = static_cast<VBoxContainer*>(_root->add_child(std::move(col)));
    // Everything in the column goes through here to get the same alignment. The column's direct
    // children are also what _run_fade brings in one after another.
    auto add_item = [&](std::unique_ptr<Control> c) {
        c->size_flags_horizontal = item_align;
        return static_cast<Control*>(column->add_child(std::move(c)));
    };

    // Letter spacing would part the route number digit by digit in Hindi, so Hindi keeps none.
    add_item(text_line("Kicker", KICKER, compact ? 11 : 12, GOLD, UiKit::font(0.35f, kicker_spacing())));

    {
        const float name_size = compact ? 44.0f : 64.0f;
        auto row = std::make_unique<HBoxContainer>("NameRow");
        row->separation = std::round(name_size * 0.3f);
        row->mouse_filter = MouseFilter::IGNORE;
        auto emblem = std::make_unique<TextureRect>("Emblem");
        emblem->mouse_filter = MouseFilter::IGNORE;
        emblem->expand = true;
        emblem->stretch = TextureRect::Stretch::KEEP_ASPECT_CENTERED;
        // A name size of 64 gives 110 and one of 44 gives 76, so the emblem keeps its proportion
        // to the lettering.
        emblem->custom_minimum_size = glm::vec2(std::round(name_size * 1.72f));
        emblem->size_flags_vertical = SizeFlags::SHRINK_CENTER;
        // Without the emblem file the picture is hidden and the name stands alone in the row.
        if (Vfs::main().exists(EMBLEM)) emblem->texture = Texture::load(EMBLEM);
        if (!emblem->texture) emblem->hide();
        row->add_child(std::move(emblem));

        auto name = std::make_unique<VBoxContainer>("Name");
        name->mouse_filter = MouseFilter::IGNORE;
        // The font's line height leaves room for marks above and below; capitals
        // alone can sit closer.
        name->separation = -std::round(name_size * 0.3f);
        name->size_flags_vertical = SizeFlags::SHRINK_CENTER;
        const auto name_font = UiKit::font(1.1f, 3);
        auto first = text_line("Hillvane", "HILLVANE", static_cast<int>(name_size), glm::vec4(1.0f), name_font);
        // The game's name is its mark: it reads the same in every language.
        first->auto_translate = false;
        first->look.shadow_color = {0.0f, 0.0f, 0.0f, 0.45f};
        first->look.shadow_offset = {2.0f, 3.0f};
        name->add_child(std::move(first));
        auto drive_row = std::make_unique<HBoxContainer>("DriveRow");
        drive_row->separation = std::round(name_size * 0.25f);
        drive_row->mouse_filter = MouseFilter::IGNORE;
        auto second = text_line("Drive", "DRIVE", static_cast<int>(name_size), GOLD, name_font);
        second->auto_translate = false;
        second->look.shadow_color = {0.0f, 0.0f, 0.0f, 0.45f};
        second->look.shadow_offset = {2.0f, 3.0f};
        drive_row->add_child(std::move(second));
        auto rule = std::make_unique<ColorRect>("Rule", GOLD);
        rule->mouse_filter = MouseFilter::IGNORE;
        rule->custom_minimum_size = {std::round(name_size * 1.7f), 2.0f};
        rule->size_flags_vertical = SizeFlags::SHRINK_CENTER;
        drive_row->add_child(std::move(rule));
        name->add_child(std::move(drive_row));
        row->add_child(std::move(name));
        add_item(std::move(row));
    }

    // A compact view has no tagline and no facts, which leaves the height to the buttons.
    if (!compact) {
        auto tagline = wrapped_line("Tagline", TAGLINE, 15, SOFT, menu_w);
        if (upright) tagline->horizontal_alignment = HAlign::CENTER;
        add_item(std::move(tagline));

        auto facts = std::make_unique<HBoxContainer>("Facts");
        facts->separation = 16.0f;
        facts->mouse_filter = MouseFilter::IGNORE;
        const char* values[] = {"33.9 km", "1,943 m", "5"};
        const char* captions[] = {"REAL ROAD", "LAKE ALTITUDE", "VIEWPOINTS"};
        // Values and captions are paired by index, and a thin bar goes before each fact but the
        // first.
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                auto bar = std::make_unique<ColorRect>("Bar", glm::vec4(1.0f, 1.0f, 1.0f, 0.22f));
                bar->mouse_filter = MouseFilter::IGNORE;
                bar->custom_minimum_size = {1.0f, 30.0f};
                bar->size_flags_vertical = SizeFlags::SHRINK_CENTER;
                facts->add_child(std::move(bar));
            }
            auto fact = std::make_unique<VBoxContainer>("Fact");
            fact->separation = 0.0f;
            fact->mouse_filter = MouseFilter::IGNORE;
            fact->add_child(text_line("Value", values[i], 18, glm::vec4(1.0f), UiKit::font(0.6f, 1)));
            fact->add_child(text_line("Caption", captions[i], 10, UiKit::DIM, UiKit::font(0.3f, 3)));
            facts->add_child(std::move(fact));
        }
        add_item(std::move(facts));
    }

    {
        auto menu = std::make_unique<VBoxContainer>("Menu");
        menu->separation = 8.0f;
        menu->mouse_filter = MouseFilter::IGNORE;
        menu->custom_minimum_size.x = menu_w;

        auto start = UiKit::button("START DRIVE", "primary", 18);
        start->set_name("StartDrive");
        start->custom_minimum_size.y = compact ? 50.0f : 54.0f;
        start->pressed.connect(
            [this]() {
                if (!_wired) return;
                if (hooks.click) hooks.click();
                if (hooks.open_setup) hooks.open_setup();
            },
            life());
        _start = static_cast<KitButton*>(menu->add_child(std::move(start)));

        auto hint = text_line("StartHint", "", 12, PALE_GOLD);
        // Filled after translation.
        hint->auto_translate = false;
        hint->horizontal_alignment = upright ? HAlign::CENTER : HAlign::LEFT;
        // Hidden until refresh finds a saved ride to mention.
        hint->hide();
        _start_hint = static_cast<Label*>(menu->add_child(std::move(hint)));

        // Three cells and two gaps of 8 fill a row: (372 - 16) / 3 rounds down to 118. The lost
        // fraction is taken up by EXPAND_FILL.
        const float cell_w = std::floor((menu_w - 16.0f) / 3.0f);
        // Makes one cell of the two lower rows. The press handler owns its action, plays the click
        // first and ignores presses until the hooks are wired.
        auto slim = [&](const char* name, const std::string& made_with, int height, float side_pad, float fill,
                        std::function<void()> action) {
            auto b = UiKit::button(made_with, "normal", 13);
            b->set_name(name);
            slim_glass(b.get(), side_pad, fill);
            b->custom_minimum_size = {cell_w, static_cast<float>(height)};
            b->size_flags_horizontal = SizeFlags::EXPAND_FILL;
            b->pressed.connect(
                [this, action = std::move(action)]() {
                    if (!_wired) return;
                    if (hooks.click) hooks.click();
                    action();
                },
                life());
            return b;
        };
        auto row_of = [](const char* name) {
            auto r = std::make_unique<HBoxContainer>(name);
            r->separation = 8.0f;
            r->mouse_filter = MouseFilter::IGNORE;
            return r;
        };

        auto doors = row_of("Doors");
        {
            // Made with the longer words, which pick the globe.
            auto online = slim("PlayOnline", "PLAY ONLINE", 46, 6.0f, 0.6f, [this]() {
                // The lobby is looked up at the moment of the press, so it may be made after the
                // title. With no hook, a null result or a node that is not a LobbyLike, nothing
                // opens.
                if (auto* lobby = dynamic_cast<LobbyLike*>(hooks.lobby ? hooks.lobby() : nullptr)) lobby->open_lobby();
            });
            online->text = "ONLINE";
            doors->add_child(std::move(online));
            _shop_btn = static_cast<KitButton*>(
                doors->add_child(slim("ShopButton", "SHOP", 46, 8.0f, 0.6f, [this]() { call(hooks.open_shop); })));
            _account_btn = static_cast<KitButton*>(doors->add_child(
                slim("AccountButton", "Sign in", 46, 6.0f, 0.6f, [this]() { call(hooks.open_account); })));
        }
        menu->add_child(std::move(doors));

        auto more = row_of("More");
        more->add_child(slim("PhotosButton", "Photos", 44, 4.0f, 0.42f, [this]() { call(hooks.open_gallery); }));
        more->add_child(slim("SettingsButton", "Settings", 44, 4.0f, 0.42f, [this]() { call(hooks.open_settings); }));
        more->add_child(slim("ControlsButton", "Controls", 44, 4.0f, 0.42f, [this]() { call(hooks.open_controls); }));
        menu->add_child(std::move(more));
        add_item(std::move(menu));
    }

    {
        auto line = wrapped_line("Status", _status_text, 12, {0.78f, 0.88f, 0.9f, 0.92f}, menu_w);
        if (upright) line->horizontal_alignment = HAlign::CENTER;
        status = static_cast<Label*>(add_item(std::move(line)));
    }

    // 6. Outside the column.
    {
        const float w = compact ? 52.0f : 138.0f;
        const std::string words = _fullscreen() ? "Exit full screen" : "Full screen";
        auto b = UiKit::button(words, "normal", 13);
        b->set_name("FullscreenButton");
        slim_glass(b.get(), 8.0f, 0.5f);
        // Undoes the clipping set by slim_glass, since this button is meant to widen with its
        // words.
        b->clip_text = false;
        b->custom_minimum_size = {w, 44.0f};
        // Placed from the top right corner. The offsets 12 to 56 match the minimum height of 44.
        place(b.get(), {1.0f, 0.0f, 1.0f, 0.0f}, {-side * 0.5f - w, 12.0f, -side * 0.5f, 56.0f});
        // "Exit full screen" and longer translations widen it leftwards, off the corner.
        b->grow_horizontal = GrowDirection::BEGIN;
        b->pressed.connect(
            [this]() {
                if (!_wired) return;
                if (hooks.click) hooks.click();
                // The opposite of the current state is asked for, and refresh then reads the state
                // again, so the label follows what really happened and not what was requested.
                if (hooks.set_fullscreen) hooks.set_fullscreen(!_fullscreen());
                refresh();
            },
            life());
        _fullscreen_btn = static_cast<KitButton*>(_root->add_child(std::move(b)));
        if (compact) UiKit::icon_only(_fullscreen_btn, 22);
    }
    {
        auto credit = text_line("MapCredits", MAP_CREDIT, 11, {0.8f, 0.84f, 0.86f, 0.78f});
        credit->clip_text = true;
        credit->vertical_alignment = VAlign::CENTER;
        // Stacked, this line takes the strip from 24 to 6 above the bottom edge and the maker's
        // line the one above it. Side by side, this one starts at 42% of the width and the other
        // ends at 40%, so they can't overlap.
        if (stacked) {
            place(credit.get(), {0.0f, 1.0f, 1.0f, 1.0f}, {side, -24.0f, -side * 0.5f, -6.0f});
        } else {
            place(credit.get(), {0.42f, 1.0f, 1.0f, 1.0f}, {0.0f, -24.0f, -side * 0.5f, -6.0f});
            credit->horizontal_alignment = HAlign::RIGHT;
        }
        _map_credit = static_cast<Label*>(_root->add_child(std::move(credit)));
    }
    {
        auto made = text_line("MadeBy", MADE_BY, 12, PALE_GOLD);
        made->clip_text = true;
        made->vertical_alignment = VAlign::CENTER;
        // Either the maker's line alone or with the version: filled in by refresh.
        made->auto_translate = false;
        if (stacked) {
            place(made.get(), {0.0f, 1.0f, 1.0f, 1.0f}, {side, -44.0f, -side * 0.5f, -24.0f});
            // Must agree with the offsets just given, one side margin on the left and half of one
            // on the right, because _fit_made_by measures the text against it.
            _made_by_w = v.x - 1.5f * side;
        } else {
            place(made.get(), {0.0f, 1.0f, 0.4f, 1.0f}, {side, -26.0f, 0.0f, -6.0f});
            // The 40% anchor less the left margin: 428.8 at a width of 1280.
            _made_by_w = v.x * 0.4f - side;
        }
        _made_by = static_cast<Label*>(_root->add_child(std::move(made)));
    }
    {
        auto tip = text_line("RotateHint", ROTATE_TIP, 14, glm::vec4(1.0f));
        tip->horizontal_alignment = HAlign::CENTER;
        tip->autowrap = true;
        tip->look.shadow_color = {0.0f, 0.0f, 0.0f, 0.6f};
        tip->look.shadow_offset = {1.0f, 2.0f};
        place(tip.get(), {0.0f, 0.0f, 1.0f, 0.0f}, {side, 70.0f, -side, 110.0f});
        // The width is given at once here too, so the text wraps properly from the first layout;
        // the floor of 1 keeps it positive on a very narrow view.
        tip->set_layout_rect({side, 70.0f}, {std::max(v.x - 2.0f * side, 1.0f), 40.0f});
        _rotate_hint = static_cast<Label*>(_root->add_child(std::move(tip)));
    }

    // Content rebuilt under another screen has to start hidden, as _cover_check acts only when the
    // covered state changes.
    _root->set_visible(!_covered);
    // New items start out opaque. A step of zero puts them where the running fade had got to,
    // without moving its clock.
    if (_fading) _run_fade(0.0);

    // 7. The game writes online messages into the new line from now on.
    if (_wired && hooks.status_slot) *hooks.status_slot = status;
    refresh();
    if (visible()) _focus_start_later();
}

// Can be called at any time after setup. It changes the existing widgets in place, so each
// optional state needs both its branches to undo what the other one set.
void TitleScreen::refresh() {
    if (!_root || !_wired) return;
    // The spacing depends on the language, which may have changed since the line was built.
    if (auto* kicker = _root->find<Label>("Kicker", true)) kicker->font = UiKit::font(0.35f, kicker_spacing());

    const float ride = hooks.saved_ride ? hooks.saved_ride() : 0.0f;
    const bool saved = ride > 0.0f;
    if (_start) _start->text = saved ? "CONTINUE DRIVE" : "START DRIVE";
    if (_start_hint) {
        // The ride is divided by 1000 for display, so 12500 shows as 12.5. Lang::tf has already
        // put the text into the player's language.
        _start_hint->text = saved ? Lang::tf(SAVED_RIDE, {ride / 1000.0f}) : "";
        _start_hint->set_visible(saved);
    }

    if (_account_btn) {
        const auto* acc = dynamic_cast<const AccountLike*>(hooks.account ? hooks.account() : nullptr);
        std::string who;
        const bool in = acc && acc->signed_in();
        if (in) who = acc->user_name();
        // A user name is the player's own text: shown as written, never looked up.
        _account_btn->auto_translate = who.empty();
        // Three cases: signed out, signed in without a name, and signed in with one, shown as "@"
        // and the name.
        _account_btn->text = !in ? "Sign in" : who.empty() ? "My account" : "@" + who;
    }

    if (_fullscreen_btn) {
        const std::string words = _fullscreen() ? "Exit full screen" : "Full screen";
        // Non-empty words mark the button as icon only, as in a compact view. The text then goes
        // into its words and tooltip, because setting the text would put the label back beside the
        // icon.
        if (!_fullscreen_btn->words.empty()) {
            _fullscreen_btn->words = words;
            _fullscreen_btn->tooltip_text = words;
        } else {
            _fullscreen_btn->text = words;
        }
    }

    if (_shop_btn) {
        const std::optional<int64_t> coins = hooks.coins ? hooks.coins() : std::nullopt;
        // No value means the balance is not known, which differs from a balance of zero: zero
        // shows as "SHOP  0" in gold, no value as a plain "SHOP".
        if (coins) {
            _shop_btn->text = Lang::tf("SHOP  %s", {commas(*coins)});
            // The text is already translated and holds a number, so it must not be looked up
            // again.
            _shop_btn->auto_translate = false;
            static std::shared_ptr<Texture> coin;
            // Loaded once and shared by later refreshes; while the file is missing the button goes
            // without an icon.
            if (!coin && Vfs::main().exists(COIN)) coin = Texture::load(COIN);
            if (coin) {
                _shop_btn->icon = coin;
                _shop_btn->icon_alignment = HAlign::LEFT;
                _shop_btn->icon_max_width = 20.0f;
            }
            _shop_btn->font_color = _shop_btn->font_hover_color = _shop_btn->font_pressed_color =
                _shop_btn->font_focus_color = _shop_btn->font_hover_pressed_color = GOLD;
        } else {
            _shop_btn->text = "SHOP";
            _shop_btn->auto_translate = true;
            // Takes away the icon and the gold again, as the same button may have shown a balance
            // before.
            _shop_btn->icon = nullptr;
            _shop_btn->font_color = _shop_btn->font_hover_color = _shop_btn->font_pressed_color =
                _shop_btn->font_focus_color = _shop_btn->font_hover_pressed_color = UiKit::TEXT;
        }
    }

    if (_rotate_hint) _rotate_hint->set_visible(_upright && hooks.touch_wanted && hooks.touch_wanted());

    _fit_made_by();
}

// Adds the version to the maker's line only if the whole fits, since the label clips its text and
// would cut it off.
void TitleScreen::_fit_made_by() {
    if (!_made_by) return;
    const std::string alone = Lang::t(MADE_BY);
    const std::string longer = alone + "  •  v" + _version;
    // Measured at 12, the size the label was made with, plus 2 to spare. Changing one size means
    // changing the other.
    const bool fits = _made_by->used_font().text_width(longer, 12.0f) + 2.0f <= _made_by_w;
    _made_by->text = fits ? longer : alone;
}

void TitleScreen::enter() {
    refresh();
    if (!column) return;
    _fading = true;
    _fade_t = 0.0;
    // Run at once with no time passed, so the items are already transparent before the next frame
    // and don't flash.
    _run_fade(0.0);
}

// Each item waits FADE_STEP longer than the one before it. The opacity is worked out from the
// total time and not added up, so calling it with zero is harmless.
void TitleScreen::_run_fade(double dt) {
    if (!column) return;
    _fade_t += dt;
    bool done = true;
    int i = 0;
    for (const auto& ch : column->children()) {
        auto* c = dynamic_cast<Control*>(ch.get());
        if (!c) continue;
        const double wait = FADE_DELAY + FADE_STEP * i++;
        const float u = static_cast<float>(std::clamp((_fade_t - wait) / FADE_TIME, 0.0, 1.0));
        // A quarter sine wave rises quickly and settles softly: halfway through the time the item
        // is already at about 0.71.
        c->modulate.a = std::sin(u * 1.5707964f);
        // The fade goes on until the last item has reached full opacity.
        done = done && u >= 1.0f;
    }
    if (done) _fading = false;
}

bool TitleScreen::_any_cover_open() const {
    if (!_wired || !hooks.covers) return false;
    for (const Node* n : hooks.covers())
        if (open_now(n)) return true;
    return false;
}

// Hides the content while another screen is open over it and shows it again after. A missing
// on_title hook counts as being off the title, so the content is then hidden.
void TitleScreen::_cover_check() {
    if (!_root || !_wired) return;
    // Off the title the content never shows, whatever left the layer visible.
    const bool now = !(hooks.on_title && hooks.on_title()) || _any_cover_open();
    if (now == _covered) return;
    _covered = now;
    _root->set_visible(!now);
    // Coins, the account or the language may have changed under the other screen, so the words are
    // read again before the player uses them.
    if (!now) {
        refresh();
        _focus_start_later();
    }
}

// The focus waits for a deferred call and checks everything anew then, because by that time the
// start button may have been rebuilt, hidden or covered.
void TitleScreen::_focus_start_later() {
    if (!tree()) return;
    tree()->call_deferred(
        [this]() {
            if (_start && visible() && _start->is_visible_in_tree()) _start->grab_focus();
        },
        life());
}

void TitleScreen::process(double dt) {
    if (!_size_hooked) {
        _hook_size();
        if (_wired) _check_size();
    }
    const bool shown = visible();
    // Acts only on the frame the title comes into view; refreshing every frame would repeat the
    // hook calls and text changes for nothing.
    if (shown && !_was_visible) {
        refresh();
        _focus_start_later();
    }
    _was_visible = shown;
    // The fade keeps its time even while the layer is hidden, whereas the check for covering
    // screens below waits until it is shown.
    if (_fading) _run_fade(dt);
    if (shown) _cover_check();
}

} // namespace hv
