/*
 * Dresses buttons, fields, headers and panels in one look and fits them to the window. The
 * builders hand over finished pieces as unique_ptr, and the caller puts them in the tree. Buttons
 * pass through paint, which replaces their style boxes, and then set_icon; the side margins belong
 * to _pad, which makes room for a picture beside the text and has to run again after anything that
 * rewrites margins, text or icon size. Panels stay centred through a small child node that follows
 * the view size. Fonts and icons come from shared caches without a lock, so calls belong on one
 * thread.
 */
#include "game/core/UiKit.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/render/Texture.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gui.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/TextureRect.h"
#include "game/core/KitButton.h"

namespace hv {

// GOLD fills primary buttons, colours header titles and rings a focused line edit, so a change
// here shows in all three.
const glm::vec4 UiKit::GOLD{0.96f, 0.74f, 0.2f, 1.0f};
const glm::vec4 UiKit::TEXT{0.94f, 0.95f, 0.93f, 1.0f};
const glm::vec4 UiKit::DIM{0.66f, 0.7f, 0.72f, 1.0f};
const glm::vec4 UiKit::GREEN{0.45f, 0.85f, 0.55f, 1.0f};
const glm::vec4 UiKit::RED{0.95f, 0.45f, 0.4f, 1.0f};
const glm::vec4 UiKit::PANEL{0.045f, 0.075f, 0.105f, 0.95f};
const glm::vec4 UiKit::CARD{0.115f, 0.13f, 0.15f, 1.0f};
// Partly see-through, so the screen under dim_layer stays faintly visible.
const glm::vec4 UiKit::SHADE{0.0f, 0.01f, 0.02f, 0.62f};

namespace {

glm::vec4 with_alpha(glm::vec4 c, float a) { return {c.r, c.g, c.b, a}; }
// Moves each channel the fraction k of its way to 1 and keeps alpha: blue 0.2 with k 0.16 becomes
// 0.2 + 0.8 * 0.16 = 0.328.
glm::vec4 lightened(glm::vec4 c, float k) {
    return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}
// Scales the channels down and keeps alpha: red 0.96 with k 0.16 becomes 0.8064.
glm::vec4 darkened(glm::vec4 c, float k) { return {c.r * (1 - k), c.g * (1 - k), c.b * (1 - k), c.a}; }

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks ends here; substr from npos would throw.
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Runs f on the box of every button state, so margins stay equal and the text does not shift on
// hover or press. The button must not be null.
template <typename F> void each_style(Button* b, F f) {
    for (StyleBoxFlat* s : {&b->style_normal, &b->style_hover, &b->style_pressed, &b->style_focus, &b->style_disabled})
        f(*s);
}

// Sits under a fitted panel: entering the tree places the panel and follows the
// view's size from then on; leaving it drops that hook.
class FitHook : public Node {
public:
    // Keeps the wanted size in design units; nothing is placed until attach runs.
    FitHook(glm::vec2 want, float margin) : Node("FitHook"), want(want), margin(margin) {}
    void enter_tree() override { attach(); }
    void exit_tree() override { detach(); }
    ~FitHook() override { detach(); }
    // Also called by fit on a hook already in the tree, to apply new values at once. It detaches
    // first, so a second call does not leave two connections behind.
    void attach() {
        detach();
        _gui = tree() ? Gui::of(tree()) : nullptr;
        place();
        if (_gui) _conn = _gui->size_changed.connect([this]() { place(); }, life());
    }
    // Does nothing when the parent is not a Control. Without a UI it works with the 1280 x 720
    // design canvas.
    void place() {
        auto* panel = dynamic_cast<Control*>(parent());
        if (panel) UiKit::fit_now(panel, want, margin, _gui ? _gui->view_size() : glm::vec2(1280.0f, 720.0f));
    }
    void detach() {
        // The UI may already be gone (it can die before the tree); only a live one is told.
        Gui* live = tree() ? Gui::of(tree()) : nullptr;
        // The pointers are compared before use because _gui may point to a dead UI, or the tree
        // may have another one by now.
        if (live && live == _gui && _conn) live->size_changed.disconnect(_conn);
        _conn = 0;
        _gui = nullptr;
    }
    glm::vec2 want;
    float margin;

private:
    // Not owned, and only compared or used while attached.
    Gui* _gui = nullptr;
    // 0 means no connection.
    uint64_t _conn = 0;
};

} // namespace

// Built on the first call and kept for the run, so the reference stays valid. Keys must match the
// button text exactly; icon_for deals with blanks and trailing counts.
const std::map<std::string, std::string>& UiKit::icon_of() {
    static const std::map<std::string, std::string> table = {
        {"Resume", "play"},
        {"START DRIVE", "play"},
        {"CONTINUE DRIVE", "play"},
        {"QUICK PLAY", "play"},
        {"Settings", "gear"},
        {"Controls", "gamepad"},
        {"Shop", "cart"},
        {"Main menu", "home"},
        {"Back to main menu", "home"},
        {"Back", "back"},
        {"Previous", "back"},
        {"Next", "next"},
        {"Join", "next"},
        {"Photos", "camera"},
        {"Account", "person"},
        {"Sign in", "person"},
        {"My account", "person"},
        {"My Look", "person"},
        {"PLAY ONLINE", "globe"},
        {"Public", "globe"},
        {"Full screen", "fullscreen"},
        {"Exit full screen", "fullscreen"},
        {"Refresh", "refresh"},
        {"Reset page", "refresh"},
        {"Restart from Kathgodam", "refresh"},
        {"Reset all", "trash"},
        {"Private", "lock"},
        {"Create and start", "plus"},
        {"Create account", "plus"},
        {"Chat", "chat"},
        {"Mic off", "mic_off"},
        {"Mic on", "mic"},
        {"Invite", "share"},
        {"MY LOOK", "shirt"},
        {"Wear", "shirt"},
        {"Sign out", "door"},
        {"Leave Room", "door"},
        {"Get Out", "door"},
        {"Get in / Boat", "door"},
        {"Step ashore", "door"},
        {"Graphics", "display"},
        {"Sound", "sound"},
        {"World", "mountain"},
        {"Vehicle", "car"},
        {"Garage", "car"},
        {"People", "people"},
        {"Poses", "star"},
        {"Earn coins", "coins"},
        {"Me", "target"},
        {"Back to Road", "road"},
        {"TAXI", "taxi"},
        {"Map", "pin"},
    };
    return table;
}

// The order follows the sorted button texts, not the icon names: a name comes out where its first
// text stands.
std::vector<std::string> UiKit::icon_names() {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (auto& [text, name] : icon_of())
        if (seen.insert(name).second) out.push_back(name);
    return out;
}

// --- screen scale -------------------------------------------------------------

// CSS pixels are device pixels on the desktop; a browser build reads the page's ratio here.
float UiKit::pixel_ratio() { return 1.0f; }

// Enlarges the UI on small windows so that it does not shrink below a readable size. The result
// lies between 1 and 1.6, as 1280 / 800 and 720 / 450 are both 1.6. At 640 x 360 with ratio 1, s
// is 0.5 and want 0.8, giving 1.6; at 1280 x 720 both are 1, giving 1.
float UiKit::scale_for(glm::vec2 px, float ratio) {
    if (!std::isfinite(px.x) || !std::isfinite(px.y) || !std::isfinite(ratio)) return 1.0f;
    const glm::vec2 css = px / std::max(ratio, 0.01f);
    // A window with no area would make s zero and the division below meaningless.
    if (css.x < 1.0f || css.y < 1.0f) return 1.0f;
    const float s = std::min(css.x / 1280.0f, css.y / 720.0f);
    // MIN_UNIT is the size a design unit should keep, but the two quotients lower it when the
    // window cannot hold 800 x 450 units of that size. A window that already does better keeps s.
    const float want = std::max(s, std::min({MIN_UNIT, css.x / MIN_W, css.y / MIN_H}));
    return std::clamp(want / s, 1.0f, 4.0f);
}

// scale_for does not look at the current factor, so repeated calls at one window size settle on
// one value.
void UiKit::apply_scale(Gui* gui) {
    if (!gui) return;
    const float f = scale_for(glm::vec2(gui->window_size()), pixel_ratio());
    if (std::fabs(f - gui->content_scale_factor()) > 0.005f) gui->set_content_scale_factor(f);
}

glm::vec2 UiKit::view(const Control* on) {
    Gui* gui = on && on->tree() ? Gui::of(on->tree()) : nullptr;
    return gui ? gui->view_size() : glm::vec2(1280.0f, 720.0f);
}

// Measured in design units after scaling, not in window pixels. A control that is not on a UI gets
// a height of 720 and so counts as neither compact nor portrait.
bool UiKit::compact(const Control* on) { return compact_view(view(on)); }

bool UiKit::portrait(const Control* on) {
    const glm::vec2 v = view(on);
    // The 1.15 keeps nearly square views out: a view 800 wide must be more than 920 high.
    return v.y > v.x * 1.15f;
}

// --- builders -------------------------------------------------------------------

StyleBoxFlat UiKit::box(glm::vec4 bg, int radius, float margin, glm::vec4 border) {
    StyleBoxFlat sb;
    sb.bg_color = bg;
    sb.set_corner_radius_all(static_cast<float>(radius));
    sb.set_content_margin_all(margin);
    // A border with zero alpha, the default, means no border at all, so its width stays unset.
    if (border.a > 0.0f) {
        sb.border_color = border;
        sb.set_border_width_all(1.0f);
    }
    return sb;
}

// The font object is shared by all callers with the same pair, so changing a returned font changes
// it for every widget that uses it.
std::shared_ptr<Font> UiKit::font(float embolden, int spacing) {
    static std::map<std::pair<float, int>, std::shared_ptr<Font>> made;
    auto& f = made[{embolden, spacing}];
    if (!f) f = Font::variation(Font::default_font(), embolden, spacing);
    return f;
}

std::unique_ptr<Label> UiKit::label(const std::string& text, int size, glm::vec4 col) {
    auto l = std::make_unique<Label>("Label", text);
    l->font_size = static_cast<float>(size);
    l->look.color = col;
    return l;
}

std::shared_ptr<Texture> UiKit::icon(const std::string& name) {
    // Kept for the whole run, misses too, so a missing icon is looked for once.
    static std::map<std::string, std::shared_ptr<Texture>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::shared_ptr<Texture> tex;
    const std::string path = std::string(ICON_DIR) + name + ".png";
    // A name with a slash is refused, so the lookup stays directly inside ICON_DIR.
    if (!name.empty() && name.find('/') == std::string::npos && Vfs::main().exists(path)) tex = Texture::load(path);
    cache[name] = tex;
    return tex;
}

// Gives the button a picture in one of two ways: as its own centred or side icon, or, for a
// KitButton with text, as a child named "Ico" with room kept by _pad. A name without a file leaves
// the button as it was.
void UiKit::set_icon(Button* b, const std::string& name, int px, HAlign side) {
    if (!b) return;
    std::shared_ptr<Texture> tex = icon(name);
    if (!tex) return;
    // Without a given size the picture follows the text: font size 16 gives 20. The font size must
    // therefore be set before this call.
    if (px <= 0) px = static_cast<int>(b->font_size) + 4;
    auto* kb = dynamic_cast<KitButton*>(b);
    // Remembered because _pad reads the size and side later, and icon_only looks the picture up
    // again by name.
    if (kb) {
        kb->icon_name = name;
        kb->icon_px = px;
        kb->icon_side = side == HAlign::RIGHT ? HAlign::RIGHT : HAlign::LEFT;
    }
    // These buttons have no text beside the picture, so no side margin is needed and _pad is not
    // called.
    if (b->text.empty() || (kb && kb->tile)) {
        b->icon = tex;
        b->icon_alignment = HAlign::CENTER;
        b->icon_max_width = static_cast<float>(px);
        return;
    }
    if (!kb) {
        // A plain button has no room for a placed picture: its own icon beside the text.
        b->icon = tex;
        b->icon_alignment = side == HAlign::RIGHT ? HAlign::RIGHT : HAlign::LEFT;
        b->icon_max_width = static_cast<float>(px);
        return;
    }
    TextureRect* ic = kb->ico();
    // The child is made once and reused, so a later call swaps the texture instead of stacking
    // pictures.
    if (!ic) {
        ic = kb->add<TextureRect>("Ico");
        // Lets clicks on the picture go to the button.
        ic->mouse_filter = MouseFilter::IGNORE;
        ic->expand = true;
        ic->stretch = TextureRect::Stretch::KEEP_ASPECT_CENTERED;
    }
    ic->texture = tex;
    ic->set_offsets({0, 0, static_cast<float>(px), static_cast<float>(px)});
    _pad(b);
}

// Accepts either form that set_icon makes. A hidden "Ico" does not count, but after icon_only the
// button's own icon does.
bool UiKit::has_icon(const Button* b) {
    if (!b) return false;
    if (b->icon) return true;
    auto* ic = dynamic_cast<const TextureRect*>(b->find_child("Ico", false));
    return ic && ic->texture && ic->visible();
}

// Sets the left and right margins from scratch, so repeated calls do not add up. With pad 6 and a
// 16 unit picture on the left, the left margin is 6 + 16 + 7 = 29 and the right 6. Without an
// "Ico" child the margins stay as the caller set them.
void UiKit::_pad(Button* b) {
    auto* kb = dynamic_cast<KitButton*>(b);
    if (!kb || !kb->ico()) return;
    const float pad = kb->pad;
    // With the text gone the picture is centred, so both sides get the plain pad.
    const float extra = kb->text.empty() ? 0.0f : static_cast<float>(kb->icon_px) + ICON_GAP;
    const bool right = kb->icon_side == HAlign::RIGHT;
    each_style(b, [&](StyleBoxFlat& s) {
        s.content_margin.x = right ? pad : pad + extra;
        s.content_margin.z = right ? pad + extra : pad;
    });
}

// Tries the whole text first, then the part before a double space or, if there is none, before "
// (". "Photos (3)" is cut to "Photos" and gives "camera". Only one cut is tried; no match gives an
// empty string.
std::string UiKit::icon_for(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) return "";
    const auto& table = icon_of();
    auto it = table.find(t);
    if (it != table.end()) return it->second;
    size_t cut = t.find("  ");
    if (cut == std::string::npos) cut = t.find(" (");
    if (cut == std::string::npos || cut == 0) return "";
    it = table.find(t.substr(0, cut));
    return it != table.end() ? it->second : "";
}

// Turns a button with text into a bare picture and moves the text to the tooltip. A button without
// a picture keeps its text, since it would otherwise end up blank; null also stops here.
void UiKit::icon_only(Button* b, int px) {
    if (!has_icon(b)) return;
    auto* kb = dynamic_cast<KitButton*>(b);
    std::shared_ptr<Texture> tex = b->icon;
    if (kb) {
        // Saved before the text is cleared below. A second call finds the text empty and keeps the
        // first words.
        if (kb->words.empty() && !b->text.empty()) {
            kb->words = b->text;
            b->tooltip_text = b->text;
        }
        if (TextureRect* ic = kb->ico()) {
            // Hidden because the same picture now becomes the button's own icon and would be drawn
            // twice.
            ic->hide();
            if (ic->texture) tex = ic->texture;
        }
        if (!kb->icon_name.empty() && icon(kb->icon_name)) tex = icon(kb->icon_name);
    } else if (b->tooltip_text.empty()) {
        b->tooltip_text = b->text;
    }
    b->text.clear();
    b->icon = tex;
    b->icon_alignment = HAlign::CENTER;
    b->icon_max_width = static_cast<float>(px);
    // Takes back the room kept for the side picture, now that the text is empty.
    _pad(b);
}

// Tightens a button for a tab row, more so on a compact view. The new pad is stored in a
// KitButton, so a later paint or choose keeps it.
void UiKit::tab(Button* b, const Control* on) {
    if (!b) return;
    const bool c = compact(on);
    if (c) b->font_size = 13.0f;
    b->clip_text = true;
    auto* kb = dynamic_cast<KitButton*>(b);
    if (kb) kb->pad = c ? 6.0f : 10.0f;
    if (c && kb && has_icon(b)) {
        kb->icon_px = 16;
        if (TextureRect* ic = kb->ico()) {
            const glm::vec4 o = ic->offsets();
            // Keeps the picture's top left corner and changes only its size.
            ic->set_offsets({o.x, o.y, o.x + 16.0f, o.y + 16.0f});
        }
        if (b->icon) b->icon_max_width = 16.0f;
    }
    const float m = c ? 6.0f : 10.0f;
    each_style(b, [&](StyleBoxFlat& s) {
        s.content_margin.x = m;
        s.content_margin.z = m;
    });
    // Must follow the equal margins above, which would otherwise cover the text with the picture.
    _pad(b);
}

std::unique_ptr<KitButton> UiKit::tile(const std::string& text, const std::string& icon_name, int size, int px) {
    auto b = std::make_unique<KitButton>("Tile", text);
    b->custom_minimum_size.y = TOUCH;
    b->font_size = static_cast<float>(size);
    b->font = font(0.15f, 1);
    b->cursor_shape = CursorShape::POINTING_HAND;
    paint(b.get(), "normal");
    // Must be set before set_icon, which otherwise would put the picture beside the text as a
    // child.
    b->tile = true;
    set_icon(b.get(), icon_name, px);
    b->icon_vertical_alignment = VAlign::TOP;
    b->clip_text = true;
    // Comes after paint, which replaces the boxes and would wipe these margins and corners. The
    // larger top margin sets the picture off from the edge.
    each_style(b.get(), [](StyleBoxFlat& s) {
        s.content_margin = {6.0f, 9.0f, 6.0f, 7.0f};
        s.set_corner_radius_all(14.0f);
    });
    return b;
}

// The icon is found from the text itself, so a caller gets one just by using a text from the icon
// table.
std::unique_ptr<KitButton> UiKit::button(const std::string& text, const std::string& kind, int size) {
    auto b = std::make_unique<KitButton>("Button", text);
    b->custom_minimum_size.y = TOUCH;
    b->font_size = static_cast<float>(size);
    b->font = kind == "primary" ? font(0.5f, 1) : font(0.15f, 1);
    b->cursor_shape = CursorShape::POINTING_HAND;
    paint(b.get(), kind);
    const std::string name = icon_for(text);
    if (!name.empty()) set_icon(b.get(), name);
    return b;
}

// Replaces all five boxes and the text and icon colours, but leaves font, size and text alone, so
// it can be called again whenever the kind changes. An unknown kind looks like "normal".
void UiKit::paint(Button* b, const std::string& kind) {
    if (!b) return;
    auto* kb = dynamic_cast<KitButton*>(b);
    const float pad = kb ? kb->pad : 18.0f;
    // Builds one state's box; a border alpha of 0 leaves the border out.
    auto state = [&](glm::vec4 bg, float border_alpha, glm::vec4 border_col = glm::vec4(1.0f)) {
        StyleBoxFlat s;
        s.bg_color = bg;
        s.set_corner_radius_all(12.0f);
        s.content_margin = {pad, 6.0f, pad, 6.0f};
        if (border_alpha > 0.0f) {
            s.set_border_width_all(1.0f);
            s.border_color = with_alpha(border_col, border_alpha);
        }
        return s;
    };
    glm::vec4 text_col = TEXT;
    if (kind == "primary") {
        b->style_normal = state(GOLD, 0);
        b->style_hover = state(lightened(GOLD, 0.16f), 0);
        b->style_pressed = state(darkened(GOLD, 0.16f), 0);
        b->style_disabled = state(with_alpha(darkened(GOLD, 0.45f), 0.7f), 0);
        text_col = {0.1f, 0.08f, 0.03f, 1.0f};
    } else if (kind == "danger") {
        b->style_normal = state(with_alpha(RED, 0.16f), 0.8f, RED);
        b->style_hover = state(with_alpha(RED, 0.3f), 0.8f, RED);
        b->style_pressed = state(with_alpha(RED, 0.16f), 0.8f, RED);
        b->style_disabled = state(with_alpha(RED, 0.16f), 0.8f, RED);
        text_col = {1.0f, 0.8f, 0.76f, 1.0f};
    } else if (kind == "glass") {
        const glm::vec4 g{0.03f, 0.06f, 0.09f, 1.0f};
        b->style_normal = state(with_alpha(g, 0.66f), 0.34f);
        b->style_hover = state(with_alpha(g, 0.86f), 0.85f);
        b->style_pressed = state(with_alpha(g, 0.9f), 0.34f);
        b->style_disabled = state(with_alpha(g, 0.66f), 0.34f);
    } else if (kind == "ghost") {
        b->style_normal = state(glm::vec4(0.0f), 0);
        b->style_hover = state({1, 1, 1, 0.12f}, 0);
        b->style_pressed = state(glm::vec4(0.0f), 0);
        b->style_disabled = state(glm::vec4(0.0f), 0);
    } else {
        b->style_normal = state({1, 1, 1, 0.09f}, 0.3f);
        b->style_hover = state({1, 1, 1, 0.18f}, 0.7f);
        b->style_pressed = state({1, 1, 1, 0.05f}, 0.3f);
        b->style_disabled = state({1, 1, 1, 0.09f}, 0.3f);
    }
    StyleBoxFlat focus = state(glm::vec4(0.0f), 0);
    // Only the outline is drawn, so the fill of the current state stays visible under it.
    focus.draw_center = false;
    focus.set_border_width_all(2.0f);
    focus.border_color = {1, 1, 1, 0.9f};
    b->style_focus = focus;
    b->font_color = b->font_hover_color = b->font_pressed_color = b->font_focus_color = b->font_hover_pressed_color =
        text_col;
    b->icon_normal_color = b->icon_hover_color = b->icon_pressed_color = b->icon_focus_color =
        b->icon_hover_pressed_color = text_col;
    b->font_disabled_color = b->icon_disabled_color = with_alpha(text_col, 0.45f);
    // The new boxes have equal side margins, so the room for a side picture must be put back.
    _pad(b);
}

// Replaces whatever kind the button had: a "danger" button switched off becomes "normal".
void UiKit::choose(Button* b, bool on) { paint(b, on ? "primary" : "normal"); }

std::unique_ptr<LineEdit> UiKit::line_edit(const std::string& placeholder, int size) {
    auto e = std::make_unique<LineEdit>("LineEdit");
    e->placeholder = placeholder;
    e->font_size = static_cast<float>(size);
    e->custom_minimum_size.y = LINE_EDIT_H;
    e->style_normal = box({0, 0, 0, 0.35f}, 10, 10.0f, {1, 1, 1, 0.28f});
    // Differs from the normal box only in border colour, so the text does not move on focus.
    e->style_focus = box({0, 0, 0, 0.35f}, 10, 10.0f, GOLD);
    return e;
}

std::unique_ptr<HBoxContainer> UiKit::header(const std::string& title, std::function<void()> on_back,
                                             std::unique_ptr<Control> right, const std::string& back_text) {
    auto row = std::make_unique<HBoxContainer>("Header");
    row->separation = 14.0f;
    auto back = button(back_text, "normal", 15);
    back->set_name("Back");
    back->custom_minimum_size = {96.0f, LINE_EDIT_H};
    // An empty callback is not connected, because calling an empty std::function throws.
    if (on_back) back->pressed.connect([fn = std::move(on_back)]() { fn(); });
    row->add_child(std::move(back));
    auto t = label(title, 22, GOLD);
    t->set_name("Title");
    t->font = font(0.7f, 2);
    t->clip_text = true;
    // The title takes the spare width, which pushes `right` to the far end; clipping keeps a long
    // title from widening the row.
    t->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    t->vertical_alignment = VAlign::CENTER;
    row->add_child(std::move(t));
    if (right) row->add_child(std::move(right));
    return row;
}

std::unique_ptr<ColorRect> UiKit::dim_layer() {
    auto r = std::make_unique<ColorRect>("Dim", SHADE);
    r->set_full_rect();
    // Stops mouse input here, so the screen below does not react while it is dimmed.
    r->mouse_filter = MouseFilter::STOP;
    return r;
}

std::unique_ptr<ScrollContainer> UiKit::scroll(std::unique_ptr<Control> content) {
    auto s = std::make_unique<ScrollContainer>("Scroll");
    s->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    s->size_flags_vertical = SizeFlags::EXPAND_FILL;
    if (content) {
        // Lets the content take the full width of the scroll area instead of its own minimum.
        content->size_flags_horizontal = SizeFlags::EXPAND_FILL;
        s->add_child(std::move(content));
    }
    return s;
}

// Places the panel once. A wanted 900 x 640 with margin 12 fits a 1280 x 720 view unchanged, but
// on 800 x 450 becomes 776 x 426, with offsets of 388 and 213 either side of the centre. A view
// smaller than the margins gives size 0, not a negative one.
void UiKit::fit_now(Control* panel, glm::vec2 want, float margin, glm::vec2 v) {
    if (!panel) return;
    if (!std::isfinite(margin)) margin = 0.0f;
    const glm::vec2 size{std::max(std::min(want.x, v.x - 2.0f * margin), 0.0f),
                         std::max(std::min(want.y, v.y - 2.0f * margin), 0.0f)};
    panel->set_anchors({0.5f, 0.5f, 0.5f, 0.5f});
    // A larger minimum size would keep the panel from shrinking to the view.
    panel->custom_minimum_size = glm::vec2(0.0f);
    panel->set_offsets({-size.x * 0.5f, -size.y * 0.5f, size.x * 0.5f, size.y * 0.5f});
}

// A panel has one hook at most: a further call updates it instead of adding a rival that would
// place the panel by old values. The panel owns the hook.
void UiKit::fit(Control* panel, glm::vec2 want, float margin) {
    if (!panel) return;
    if (auto* old = dynamic_cast<FitHook*>(panel->find_child("FitHook", false))) {
        old->want = want;
        old->margin = margin;
        // A hook outside the tree needs nothing more, as enter_tree will use the new values.
        if (old->is_inside_tree()) old->attach();
        return;
    }
    panel->add_child(std::make_unique<FitHook>(want, margin));
}

} // namespace hv
