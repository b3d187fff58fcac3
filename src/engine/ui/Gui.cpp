/*
 * Routes a scene tree's input to its controls and paints them into one draw list. Input enters
 * through handle_input(), which lays out first and then splits into pointer, touch and key paths;
 * these find a target by hit test, by a remembered owner or by focus, and offer the event up the
 * parent chain. build_draw_list() walks the same layers in the opposite order, so what is painted
 * last is hit first. Focus, hover and owners are raw pointers, so a control must be forgotten here
 * before it is destroyed.
 */
#include "engine/ui/Gui.h"

#include <algorithm>

#include "engine/core/SceneTree.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Control.h"
#include "engine/ui/Font.h"
#include "engine/ui/StyleBoxFlat.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/Translation.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/UiPainter.h"

namespace hv {

namespace {
std::vector<Gui*>& registry() {
    static std::vector<Gui*> r;
    return r;
}

// Takes p in the parent's space and searches children last to first, because later ones are
// painted on top. A clipping control cuts off its whole subtree outside its shape; without
// clipping, a child sticking out of its parent can still be hit. IGNORE hides only the control
// itself, not its children.
Control* hit(Control* c, glm::vec2 p) {
    if (!c->visible()) return nullptr;
    const glm::vec2 local = p - c->position();
    const bool inside = c->has_point(local);
    if (c->clip_contents && !inside) return nullptr;
    const auto& ch = c->children();
    for (size_t i = ch.size(); i-- > 0;) {
        if (auto* cc = dynamic_cast<Control*>(ch[i].get()))
            if (Control* r = hit(cc, local)) return r;
    }
    return inside && c->mouse_filter != MouseFilter::IGNORE ? c : nullptr;
}

// Children inherit modulate but not self_modulate: with both at alpha 0.5 under an opaque parent,
// the control's own painter gets 0.25 and its children's painter 0.5.
void draw_control(Control* c, UiPainter& parent, glm::vec4 inherited) {
    if (!c->visible()) return;
    const glm::vec4 mod = inherited * c->modulate;
    UiPainter p(parent.list(), parent.to_px(c->position()), parent.scale(), mod * c->self_modulate);
    if (c->clip_contents) {
        p.push_clip({0, 0, c->size().x, c->size().y});
        // Nothing inside can show, so the subtree is skipped; the clip is popped first to keep the
        // stack balanced.
        if (p.list().clip_empty()) {
            p.pop_clip();
            return;
        }
    }
    c->draw(p);
    UiPainter kids(parent.list(), p.origin(), parent.scale(), mod);
    for (auto& ch : c->children())
        if (auto* cc = dynamic_cast<Control*>(ch.get())) draw_control(cc, kids, mod);
    if (c->clip_contents) p.pop_clip();
}

// Collects in tree order, parent before children. A hidden control drops its whole subtree, while
// nodes that are not controls are walked through.
void collect_focusable(Node* n, std::vector<Control*>& out) {
    auto* c = dynamic_cast<Control*>(n);
    if (c && !c->visible()) return;
    if (c && c->focus_mode == FocusMode::ALL) out.push_back(c);
    for (auto& ch : n->children())
        collect_focusable(ch.get(), out);
}

// Window pixels become the control's own units: at 1.5 pixels a unit, x = 300 is 200 units, or 50
// inside a control at 150. The relative motion is scaled but not shifted.
InputEvent localised(const InputEvent& ev, const Control* c, float unit) {
    InputEvent e = ev;
    e.position = ev.position / unit - c->global_position();
    e.relative = ev.relative / unit;
    return e;
}
} // namespace

// Both callbacks capture this, so the destructor has to detach them, and the tree must outlive the
// Gui.
Gui::Gui(SceneTree& tree, Platform* platform) : _tree(tree), _platform(platform) {
    registry().push_back(this);
    if (platform) _window = platform->window_size();
    tree.set_gui_input_handler([this](const InputEvent& ev) { return handle_input(ev); });
    _frame_conn = tree.process_frame.connect([this] { update(_tree.last_frame_dt()); });
}

Gui::~Gui() {
    _tree.set_gui_input_handler(nullptr);
    _tree.process_frame.disconnect(_frame_conn);
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Gui* Gui::of(const SceneTree* tree) {
    if (!tree) return nullptr;
    for (Gui* g : registry())
        if (&g->_tree == tree) return g;
    return nullptr;
}

void Gui::forget_everywhere(const Control* c) {
    for (Gui* g : registry())
        g->forget(c);
}

void Gui::forget_subtree(const Node* n) {
    for (Gui* g : registry())
        g->forget_under(n);
}

// Clears the pointers without calling the control or emitting its signals, unlike forget_under(),
// which goes through set_focus() and set_hover() and so does notify.
void Gui::forget(const Control* c) {
    if (_focus == c) _focus = nullptr;
    if (_hover == c) {
        _hover = nullptr;
        _tooltip.clear();
    }
    if (_mouse_owner == c) _mouse_owner = nullptr;
    for (auto it = _touch_owner.begin(); it != _touch_owner.end();)
        it = it->second == c ? _touch_owner.erase(it) : std::next(it);
}

// Covers n itself as well as everything below it.
void Gui::forget_under(const Node* n) {
    auto under = [n](const Control* c) { return c && (c == n || n->is_ancestor_of(c)); };
    if (under(_focus)) set_focus(nullptr);
    if (under(_hover)) set_hover(nullptr);
    if (under(_mouse_owner)) _mouse_owner = nullptr;
    for (auto it = _touch_owner.begin(); it != _touch_owner.end();)
        it = under(it->second) ? _touch_owner.erase(it) : std::next(it);
}

void Gui::set_window_size(glm::ivec2 px) {
    px = glm::max(px, glm::ivec2(0));
    if (px == _window) return;
    _window = px;
    size_changed.emit();
}

void Gui::set_content_scale_factor(float f) {
    // Written as a negation so that NaN, like zero and negative values, falls back to 1.
    if (!(f > 0.0f)) f = 1.0f;
    if (f == _factor) return;
    _factor = f;
    size_changed.emit();
}

float Gui::base_scale() const {
    float s = std::min(_window.x / DESIGN_W, _window.y / DESIGN_H);
    // A minimised window has no size; keep the sums finite.
    return s > 1e-4f ? s : 1.0f;
}

// A 1600 x 720 window has base scale min(1.25, 1) = 1 and shows 1600 x 720 units; with a content
// factor of 2 it shows 800 x 360.
glm::vec2 Gui::view_size() const { return glm::vec2(_window) / unit_px(); }

std::vector<UiLayer*> Gui::layers_top_first() const {
    // The group keeps the order the layers entered the tree: among layers of the
    // same number the later one is on top.
    std::vector<UiLayer*> out;
    for (Node* n : _tree.nodes_in_group(UiLayer::GROUP))
        if (auto* l = dynamic_cast<UiLayer*>(n)) out.push_back(l);
    // The stable sort keeps the reversed order among equals: A(1), B(0), C(1) entering in that
    // order become C, B, A and then C, A, B.
    std::reverse(out.begin(), out.end());
    std::stable_sort(out.begin(), out.end(), [](UiLayer* a, UiLayer* b) { return a->layer() > b->layer(); });
    return out;
}

void Gui::layout() {
    const glm::vec2 view = view_size();
    for (UiLayer* l : layers_top_first())
        for (auto& ch : l->children())
            if (auto* c = dynamic_cast<Control*>(ch.get())) c->layout(view, false);
}

// Inactive layers are skipped, and a layer where nothing is hit lets the point through to the one
// below.
Control* Gui::control_at(glm::vec2 px) const {
    const glm::vec2 p = px / unit_px();
    for (UiLayer* l : layers_top_first()) {
        if (!l->is_active()) continue;
        const auto& ch = l->children();
        for (size_t i = ch.size(); i-- > 0;)
            if (auto* c = dynamic_cast<Control*>(ch[i].get()))
                if (Control* r = hit(c, p)) return r;
    }
    return nullptr;
}

void Gui::set_focus(Control* c) {
    if (c == _focus) return;
    Control* old = _focus;
    // Stored before the callbacks run, so they already see the new owner; the old control is told
    // before the new one.
    _focus = c;
    if (old) {
        old->focus_changed(false);
        old->focus_exited.emit();
    }
    if (c) {
        c->focus_changed(true);
        c->focus_entered.emit();
    }
}

void Gui::focus_next(bool backwards) {
    std::vector<Control*> list;
    UiLayer* in = _focus ? _focus->layer() : nullptr;
    if (in) {
        collect_focusable(in, list);
    } else {
        for (UiLayer* l : layers_top_first()) {
            if (!l->is_active()) continue;
            collect_focusable(l, list);
            if (!list.empty()) break;
        }
    }
    if (list.empty()) return;
    // No focus, or a focused control whose mode is not ALL, is not found in the list; Tab then
    // starts at the first entry and backwards at the last.
    auto it = std::find(list.begin(), list.end(), _focus);
    size_t i;
    if (it == list.end())
        i = backwards ? list.size() - 1 : 0;
    else {
        size_t cur = static_cast<size_t>(it - list.begin());
        // Wraps at both ends. Adding the size first keeps the unsigned sum from going below zero:
        // from 0 of 3 backwards, (0 + 3 - 1) % 3 = 2.
        i = backwards ? (cur + list.size() - 1) % list.size() : (cur + 1) % list.size();
    }
    set_focus(list[i]);
}

void Gui::set_hover(Control* c) {
    if (c == _hover) return;
    Control* old = _hover;
    _hover = c;
    // The tooltip delay starts afresh for each newly hovered control.
    _hover_time = 0.0;
    _tooltip.clear();
    if (old) {
        old->hover_changed(false);
        old->mouse_exited.emit();
    }
    if (c) {
        c->hover_changed(true);
        c->mouse_entered.emit();
    }
}

// Climbs from the target until a control takes the event. For pointer events, IGNORE controls are
// passed over and a STOP control ends the climb as taken even if it did not use the event; key
// events disregard the filter.
bool Gui::deliver(Control* target, const InputEvent& ev, bool pointer) {
    const float unit = unit_px();
    for (Control* c = target; c; c = c->parent_control()) {
        if (pointer && c->mouse_filter == MouseFilter::IGNORE) continue;
        if (c->gui_input(localised(ev, c, unit))) return true;
        if (pointer && c->mouse_filter == MouseFilter::STOP) return true;
    }
    return false;
}

bool Gui::pointer_event(const InputEvent& ev) {
    _mouse_px = ev.position;
    if (ev.type == InputEvent::Type::MOUSE_MOTION) {
        Control* under = control_at(ev.position);
        // While a button is held, only the pressed control can be hovered, and it loses hover when
        // the pointer leaves it. Motion still goes to it wherever the pointer is.
        set_hover(_mouse_owner ? (under == _mouse_owner ? under : nullptr) : under);
        Control* to = _mouse_owner ? _mouse_owner : under;
        return to && deliver(to, ev, true);
    }
    // Buttons and the wheel.
    if (ev.is_wheel()) {
        // The wheel climbs past controls that do not use it (a button inside a
        // scroll box), but still counts as taken when a stopping control was under it.
        Control* under = control_at(ev.position);
        bool stopped = false;
        const float unit = unit_px();
        for (Control* c = under; c; c = c->parent_control()) {
            if (c->mouse_filter == MouseFilter::IGNORE) continue;
            if (c->gui_input(localised(ev, c, unit))) return true;
            stopped = stopped || c->mouse_filter == MouseFilter::STOP;
        }
        return stopped;
    }
    // Button 1 maps to bit 1 and button 3 to bit 4; the max() keeps the shift from being negative
    // for button 0.
    const int bit = 1 << std::max(0, ev.button - 1);
    if (ev.pressed) {
        Control* under = control_at(ev.position);
        if (!under) return false;
        // Focus goes to the nearest control up the chain that accepts it; if none does, the
        // present focus stays.
        for (Control* c = under; c; c = c->parent_control()) {
            if (c->focus_mode != FocusMode::NONE) {
                set_focus(c);
                break;
            }
        }
        // The first button down claims the owner, which holds until the last one is up. A second
        // button's press goes to what is under the pointer, but its release goes to the owner.
        if (_buttons_down == 0) _mouse_owner = under;
        _buttons_down |= bit;
        return deliver(under, ev, true);
    }
    Control* owner = _mouse_owner;
    _buttons_down &= ~bit;
    if (_buttons_down == 0) _mouse_owner = nullptr;
    if (!owner) return false;
    bool took = deliver(owner, ev, true);
    // Hover was limited to the owner during the press, so it is worked out again now.
    set_hover(control_at(ev.position));
    return took;
}

// Each finger has its own owner by index, so several can press different controls at once. Hover
// and the mouse owner are not touched here.
bool Gui::touch_event(const InputEvent& ev) {
    // Controls see a finger as the left button, marked as coming from a touch.
    InputEvent m = ev;
    m.from_touch = true;
    if (ev.type == InputEvent::Type::TOUCH) {
        m.type = InputEvent::Type::MOUSE_BUTTON;
        m.button = MouseButton::LEFT;
        if (ev.pressed) {
            Control* under = control_at(ev.position);
            if (!under) return false;
            _touch_owner[ev.index] = under;
            for (Control* c = under; c; c = c->parent_control())
                c->touch_began();
            for (Control* c = under; c; c = c->parent_control())
                if (c->focus_mode != FocusMode::NONE) {
                    set_focus(c);
                    break;
                }
            return deliver(under, m, true);
        }
        auto it = _touch_owner.find(ev.index);
        if (it == _touch_owner.end()) return false;
        Control* owner = it->second;
        _touch_owner.erase(it);
        // A finger that scrolled something does not also press what it started on.
        if (_touch_dragged.erase(ev.index)) m.position = glm::vec2(-1e6f);
        // After a scroll the release still reaches the owner, only at a far-off position, so the
        // owner can end its pressed state.
        return deliver(owner, m, true);
    }
    // A finger moving: every control up the chain may take it, so a scroll box
    // scrolls even when the finger came down on a button inside it.
    auto it = _touch_owner.find(ev.index);
    if (it == _touch_owner.end()) return false;
    m.type = InputEvent::Type::MOUSE_MOTION;
    m.button_mask = 1;
    const float unit = unit_px();
    // Unlike deliver(), a STOP control does not end this climb.
    for (Control* c = it->second; c; c = c->parent_control()) {
        if (c->mouse_filter == MouseFilter::IGNORE) continue;
        if (c->gui_input(localised(m, c, unit))) {
            // Marked only when an ancestor took the motion. A control that handles its own drag
            // gets its release at the real position.
            if (c != it->second) _touch_dragged.insert(ev.index);
            return true;
        }
    }
    return false;
}

bool Gui::key_event(const InputEvent& ev) {
    if (_focus && (!_focus->is_visible_in_tree() || !_focus->layer() || !_focus->layer()->is_active())) {
        // A hidden control loses focus and the event goes on, so Tab can still pick a new one.
        if (!_focus->is_visible_in_tree())
            set_focus(nullptr);
        else
            return false; // a paused layer keeps its focus but takes no keys
    }
    // The focused chain comes before Tab handling, so a control can use Tab for itself.
    if (_focus && deliver(_focus, ev, false)) return true;
    if (ev.type == InputEvent::Type::KEY && ev.pressed && ev.keycode == Key::TAB && !ev.ctrl && !ev.alt) {
        Control* before = _focus;
        focus_next(ev.shift);
        return _focus != nullptr || before != nullptr;
    }
    return false;
}

bool Gui::handle_input(const InputEvent& ev) {
    // Hit tests read positions and sizes, so these must be current before any routing.
    layout();
    switch (ev.type) {
    case InputEvent::Type::MOUSE_BUTTON:
    case InputEvent::Type::MOUSE_MOTION:
        // The platform's mouse copy of a touch: the touch itself already came here.
        if (ev.from_touch) return false;
        return pointer_event(ev);
    case InputEvent::Type::TOUCH:
    case InputEvent::Type::DRAG:
        return touch_event(ev);
    case InputEvent::Type::KEY:
    case InputEvent::Type::TEXT:
        return key_event(ev);
    default:
        return false;
    }
}

void Gui::update(double dt) {
    // Time counts only while the hovered control is visible and has a tooltip text. With a delay
    // of 0.5 and frames of 0.25 s, the tip appears on the second update.
    if (!_hover || _hover->tooltip_text.empty() || !_hover->is_visible_in_tree()) {
        _tooltip.clear();
        return;
    }
    _hover_time += dt;
    if (_hover_time >= tooltip_delay) _tooltip = Translation::tr(_hover->tooltip_text);
}

// The returned list is the member itself, and the next call overwrites it.
const DrawList& Gui::build_draw_list() {
    layout();
    _list.clear();
    const float unit = unit_px();
    auto layers = layers_top_first();
    std::reverse(layers.begin(), layers.end());
    for (UiLayer* l : layers) {
        // Tests visible() where control_at() tests is_active(), so a layer that takes no input can
        // still be painted.
        if (!l->visible()) continue;
        UiPainter p(_list, {0.0f, 0.0f}, unit);
        for (auto& ch : l->children())
            if (auto* c = dynamic_cast<Control*>(ch.get())) draw_control(c, p, glm::vec4(1.0f));
    }
    if (!_tooltip.empty()) {
        const auto font = Font::default_font();
        ShapedLine line = TextShaper::shape(*font, _tooltip, 14.0f);
        glm::vec2 at = _mouse_px / unit + glm::vec2(12.0f, 18.0f);
        // The padding is 8 units left and right and 5 above and below, matching the text offset
        // used further down.
        glm::vec2 box{line.width + 16.0f, line.height() + 10.0f};
        const glm::vec2 view = view_size();
        // Keeps the box on the canvas: 100 wide in a 1280 view, a wanted x of 1262 becomes 1180. A
        // box larger than the view is pinned to the top left, since the upper limit is not allowed
        // below 0.
        at = glm::clamp(at, glm::vec2(0.0f), glm::max(view - box, glm::vec2(0.0f)));
        UiPainter p(_list, {0.0f, 0.0f}, unit);
        StyleBoxFlat sb;
        sb.bg_color = {0.05f, 0.07f, 0.09f, 0.95f};
        sb.set_corner_radius_all(6.0f);
        sb.set_border_width_all(1.0f);
        sb.border_color = {1.0f, 1.0f, 1.0f, 0.3f};
        sb.draw(p, {at.x, at.y, box.x, box.y});
        TextLook look;
        look.color = {0.94f, 0.95f, 0.93f, 1.0f};
        p.text(line, at + glm::vec2(8.0f, 5.0f + line.ascent), look);
    }
    return _list;
}

} // namespace hv
