/*
 * Keeps a list of items and shows the selected one as the button's text. Pressing the button
 * builds an OptionPopup on the layer, holding a panel, a scroll area and one button per item. A
 * row's press closes the popup and then calls pick(), which emits item_selected on a change. The
 * layer owns the popup, so the button keeps a raw pointer together with a weak life token and goes
 * through popup_open() before using it.
 */
#include "engine/ui/OptionButton.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollContainer.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/VBoxContainer.h"

namespace hv {

namespace {

constexpr float SWATCH = 18.0f;
constexpr float ARROW_W = 22.0f;

// Covers the whole layer while the list is open: a click beside the list or
// Escape closes it, and nothing below takes the click.
class OptionPopup : public Control {
public:
    explicit OptionPopup(std::function<void()> on_close) : Control("OptionPopup"), _on_close(std::move(on_close)) {}
    bool gui_input(const InputEvent& ev) override {
        if (ev.type == InputEvent::Type::MOUSE_BUTTON && ev.pressed && !ev.is_wheel()) {
            _on_close();
            return true;
        }
        if (ev.type == InputEvent::Type::KEY && ev.pressed && ev.keycode == Key::ESCAPE) {
            _on_close();
            return true;
        }
        // Releases, wheel turns and touches that reach the cover are taken too, without closing
        // the list.
        return ev.type == InputEvent::Type::MOUSE_BUTTON || ev.type == InputEvent::Type::TOUCH;
    }

private:
    std::function<void()> _on_close;
};

} // namespace

OptionButton::OptionButton(std::string name) : Button(std::move(name)) {
    alignment = HAlign::LEFT;
    clip_text = true;
    pressed.connect([this]() { popup_open() ? close_popup() : open_popup(); }, life());
}

OptionButton::~OptionButton() = default;

void OptionButton::add_item(const std::string& t, glm::vec4 swatch) {
    _items.push_back({t, swatch});
    // The first item added becomes the shown one, without a signal.
    if (_selected < 0) select(0);
}

void OptionButton::clear_items() {
    _items.clear();
    _selected = -1;
    text.clear();
}

const std::string& OptionButton::item_text(int i) const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string none;
    return i >= 0 && i < item_count() ? _items[size_t(i)].text : none;
}

glm::vec4 OptionButton::item_swatch(int i) const {
    return i >= 0 && i < item_count() ? _items[size_t(i)].swatch : glm::vec4(0.0f);
}

// Any index out of range clears the choice, while pick() ignores such an index and keeps the old
// one.
void OptionButton::select(int i) {
    _selected = i >= 0 && i < item_count() ? i : -1;
    text = item_text(_selected);
}

void OptionButton::pick(int i) {
    if (i < 0 || i >= item_count()) return;
    const bool changed = i != _selected;
    select(i);
    if (changed) item_selected.emit(i);
}

// The pointer alone is not enough: the popup may have been destroyed with its layer, and then only
// the life token tells.
bool OptionButton::popup_open() const { return _popup && !_popup_life.expired(); }

void OptionButton::close_popup() {
    if (!popup_open()) {
        _popup = nullptr;
        return;
    }
    Control* p = _popup;
    // Cleared before the calls below, so popup_open() already says false while they run.
    _popup = nullptr;
    p->queue_free();
    if (is_visible_in_tree()) grab_focus();
}

std::vector<Button*> OptionButton::popup_items() const {
    std::vector<Button*> out;
    if (!popup_open()) return out;
    // Found by name, so it must match the name open_popup() gives the list.
    if (auto* list = _popup->find<VBoxContainer>("Items"))
        for (const auto& ch : list->children())
            if (auto* b = dynamic_cast<Button*>(ch.get())) out.push_back(b);
    return out;
}

void OptionButton::open_popup() {
    UiLayer* on = layer();
    if (!on || _items.empty() || popup_open()) return;
    // The popup hangs on the layer, not under this button, and can outlast it; the callbacks test
    // this token before touching the button.
    std::weak_ptr<void> me = life();
    auto popup = std::make_unique<OptionPopup>([this, me]() {
        if (!me.expired()) close_popup();
    });
    popup->set_full_rect();

    const Gui* g = gui();
    const glm::vec2 view = g ? g->view_size() : glm::vec2(Gui::DESIGN_W, Gui::DESIGN_H);
    const glm::vec4 at = global_rect();
    const float margin = 6.0f, want_h = item_height * float(_items.size()) + 2.0f * margin;
    const float below = view.y - (at.y + at.w) - 8.0f, above = at.y - 8.0f;
    float h = want_h, top;
    // Below is preferred when the list fits or has at least as much room there. In a view 600
    // high, a button at y 500, 40 high, has 52 below and 492 above; five rows of 38 want 202, so
    // the list goes above with its top at 296.
    if (want_h <= below || below >= above) {
        // At least one row stays visible, even if that runs past the bottom edge.
        h = std::min(want_h, std::max(below, item_height + 2.0f * margin));
        top = at.y + at.w + 2.0f;
    } else {
        h = std::min(want_h, above);
        top = at.y - 2.0f - h;
    }
    const float w = std::max(at.z, 160.0f);
    // The upper bound is raised to 8 in a narrow view, since std::clamp needs its low bound not
    // above its high one.
    const float left = std::clamp(at.x, 8.0f, std::max(view.x - w - 8.0f, 8.0f));

    auto panel = std::make_unique<Panel>("List");
    panel->style.bg_color = {0.06f, 0.09f, 0.12f, 1.0f};
    panel->style.set_corner_radius_all(10.0f);
    panel->style.set_border_width_all(1.0f);
    panel->style.border_color = {1.0f, 1.0f, 1.0f, 0.3f};
    panel->set_anchors_and_offsets(glm::vec4(0.0f), {left, top, left + w, top + h});
    auto scroll = std::make_unique<ScrollContainer>("Scroll");
    scroll->set_full_rect();
    scroll->set_offsets({margin, margin, -margin, -margin});
    auto list = std::make_unique<VBoxContainer>("Items");
    list->separation = 0.0f;
    Button* chosen = nullptr;
    for (int i = 0; i < item_count(); ++i) {
        auto b = std::make_unique<Button>("Item", _items[size_t(i)].text);
        b->font = font;
        b->font_size = font_size;
        b->alignment = HAlign::LEFT;
        b->custom_minimum_size = {0.0f, item_height};
        b->style_normal.bg_color = i == _selected ? glm::vec4(0.96f, 0.74f, 0.2f, 0.22f) : glm::vec4(0.0f);
        b->style_hover.bg_color = {1.0f, 1.0f, 1.0f, 0.14f};
        const glm::vec4 sw = _items[size_t(i)].swatch;
        // Zero alpha means no swatch. All four styles get the margin so that the text does not
        // shift between states; 30 clears the swatch, which ends at 26.
        if (sw.a > 0.0f)
            for (StyleBoxFlat* s : {&b->style_normal, &b->style_hover, &b->style_pressed, &b->style_focus})
                s->content_margin.x = 12.0f + SWATCH;
        b->pressed.connect(
            [this, me, i]() {
                if (me.expired()) return;
                // Closed first, so item_selected handlers find the list shut and may open it
                // again.
                close_popup();
                pick(i);
            },
            life());
        Button* made = static_cast<Button*>(list->add_child(std::move(b)));
        if (sw.a > 0.0f) {
            auto dot = std::make_unique<Panel>("Swatch");
            dot->style.bg_color = sw;
            dot->style.set_corner_radius_all(4.0f);
            // Lets clicks on the swatch reach the row's button.
            dot->mouse_filter = MouseFilter::IGNORE;
            dot->set_anchors_and_offsets({0, 0.5f, 0, 0.5f}, {8.0f, -SWATCH * 0.5f, 8.0f + SWATCH, SWATCH * 0.5f});
            made->add_child(std::move(dot));
        }
        if (i == _selected) chosen = made;
    }
    scroll->add_child(std::move(list));
    panel->add_child(std::move(scroll));
    popup->add_child(std::move(panel));
    _popup = static_cast<Control*>(on->add_child(std::move(popup)));
    _popup_life = _popup->life();
    // Focus waits until the rows hang in the layer's tree.
    if (chosen) chosen->grab_focus();
}

glm::vec2 OptionButton::get_minimum_size() const {
    glm::vec2 m = Button::get_minimum_size();
    // The same strip that draw() keeps free at the right; a swatch is not counted.
    m.x += ARROW_W;
    return m;
}

void OptionButton::draw(UiPainter& p) {
    // Room at the right for the arrow and, when the chosen item has one, at the left for its swatch.
    const glm::vec4 sw = item_swatch(_selected);
    const float extra = sw.a > 0.0f ? SWATCH + 8.0f : 0.0f;
    StyleBoxFlat* styles[] = {&style_normal, &style_hover, &style_pressed, &style_disabled};
    glm::vec4 kept[4];
    // Button::draw() places the text by these margins, so they are widened for the one call and
    // put back right after; otherwise they would grow with each frame.
    for (int i = 0; i < 4; ++i) {
        kept[i] = styles[i]->content_margin;
        styles[i]->content_margin.x += extra;
        styles[i]->content_margin.z += ARROW_W;
    }
    Button::draw(p);
    for (int i = 0; i < 4; ++i)
        styles[i]->content_margin = kept[i];
    const glm::vec2 s = size();
    if (sw.a > 0.0f) p.rounded_rect({kept[0].x, (s.y - SWATCH) * 0.5f, SWATCH, SWATCH}, glm::vec4(4.0f), sw);
    // The middle of the arrow strip: at width 200 with a right margin of 8 it is 181.
    const float ax = s.x - kept[0].z - ARROW_W * 0.5f, ay = s.y * 0.5f;
    p.polygon({{ax - 5.0f, ay - 3.0f}, {ax + 5.0f, ay - 3.0f}, {ax, ay + 3.5f}}, text_color());
}

} // namespace hv
