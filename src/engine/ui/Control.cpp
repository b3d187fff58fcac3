/*
 * Gives a node a rectangle relative to its parent control, and ties it to the Gui that holds focus
 * and hover. Layout runs from parent to child: a control settles its own rectangle, lets
 * layout_children() place what it manages, then recurses. Freeing, hiding or leaving the tree
 * makes the Gui forget the control, so it keeps no stale pointer.
 */
#include "engine/ui/Control.h"

#include <algorithm>

#include "engine/core/SceneTree.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiLayer.h"

namespace hv {

Control::Control(std::string name) : Node(std::move(name)) {
    // Taken out of the tree (freed or moved elsewhere): no focus or hover stays behind.
    tree_exiting.connect([this] { Gui::forget_everywhere(this); });
}

Control::~Control() { Gui::forget_everywhere(this); }

// Anchors are left, top, right and bottom as fractions of the parent's size. Offsets are reset
// too, so custom ones must be set after the preset. The rectangle itself changes only at the next
// layout.
void Control::set_anchors_preset(Preset p) {
    glm::vec4 a{0.0f};
    switch (p) {
    case Preset::TOP_LEFT:
        a = {0, 0, 0, 0};
        break;
    case Preset::TOP_CENTER:
        a = {0.5f, 0, 0.5f, 0};
        break;
    case Preset::TOP_RIGHT:
        a = {1, 0, 1, 0};
        break;
    case Preset::CENTER_LEFT:
        a = {0, 0.5f, 0, 0.5f};
        break;
    case Preset::CENTER:
        a = {0.5f, 0.5f, 0.5f, 0.5f};
        break;
    case Preset::CENTER_RIGHT:
        a = {1, 0.5f, 1, 0.5f};
        break;
    case Preset::BOTTOM_LEFT:
        a = {0, 1, 0, 1};
        break;
    case Preset::BOTTOM_CENTER:
        a = {0.5f, 1, 0.5f, 1};
        break;
    case Preset::BOTTOM_RIGHT:
        a = {1, 1, 1, 1};
        break;
    case Preset::FULL_RECT:
        a = {0, 0, 1, 1};
        break;
    case Preset::TOP_WIDE:
        a = {0, 0, 1, 0};
        break;
    case Preset::BOTTOM_WIDE:
        a = {0, 1, 1, 1};
        break;
    case Preset::LEFT_WIDE:
        a = {0, 0, 0, 1};
        break;
    case Preset::RIGHT_WIDE:
        a = {1, 0, 1, 1};
        break;
    }
    _anchors = a;
    _offsets = glm::vec4(0.0f);
}

glm::vec2 Control::combined_minimum_size() const { return glm::max(custom_minimum_size, get_minimum_size()); }

glm::vec2 Control::global_position() const {
    glm::vec2 p = _pos;
    // The sum stops at the first parent that is not a Control.
    for (Control* c = parent_control(); c; c = c->parent_control())
        p += c->_pos;
    return p;
}

glm::vec4 Control::global_rect() const {
    glm::vec2 p = global_position();
    return {p.x, p.y, _size.x, _size.y};
}

void Control::set_layout_rect(glm::vec2 pos, glm::vec2 size) {
    _pos = pos;
    glm::vec2 s = glm::max(size, glm::vec2(0.0f));
    // A move alone emits nothing; `resized` goes out only when the clamped size differs, after it
    // is stored.
    if (s != _size) {
        _size = s;
        resized.emit();
    }
}

void Control::set_visible(bool v) {
    if (_visible == v) return;
    _visible = v;
    if (!v) Gui::forget_subtree(this);
    visibility_changed.emit();
}

bool Control::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->parent()) {
        if (auto* c = dynamic_cast<const Control*>(n)) {
            if (!c->_visible) return false;
        } else if (auto* l = dynamic_cast<const UiLayer*>(n)) {
            // The layer settles the answer, and nodes above it are not consulted. Other nodes on
            // the way are passed over.
            return l->visible();
        }
    }
    return true;
}

bool Control::has_focus() const {
    Gui* g = gui();
    return g && g->focus_owner() == this;
}

void Control::grab_focus() {
    if (Gui* g = gui()) g->set_focus(this);
}

void Control::release_focus() {
    Gui* g = gui();
    if (g && g->focus_owner() == this) g->set_focus(nullptr);
}

bool Control::is_hovered() const {
    Gui* g = gui();
    return g && g->hovered() == this;
}

// Takes a point in the control's own space. The far edges are excluded, so two controls side by
// side never both claim the shared edge.
bool Control::has_point(glm::vec2 p) const { return p.x >= 0 && p.y >= 0 && p.x < _size.x && p.y < _size.y; }

Gui* Control::gui() const { return Gui::of(tree()); }

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

UiLayer* Control::layer() const {
    for (Node* n = parent(); n; n = n->parent())
        if (auto* l = dynamic_cast<UiLayer*>(n)) return l;
    return nullptr;
}

void Control::layout(glm::vec2 parent_size, bool managed) {
    if (!managed) {
        const glm::vec2 min = combined_minimum_size();
        float l = _anchors.x * parent_size.x + _offsets.x, r = _anchors.z * parent_size.x + _offsets.z;
        float t = _anchors.y * parent_size.y + _offsets.y, b = _anchors.w * parent_size.y + _offsets.w;
        // Widens a span shorter than the minimum. With both anchors at 1 in a parent 200 wide and
        // a minimum of 50, the span 200 to 200 becomes 150 to 200 for BEGIN, 175 to 225 for BOTH
        // and 200 to 250 otherwise.
        auto grow = [](float& lo, float& hi, float want, GrowDirection d) {
            if (hi - lo >= want) return;
            if (d == GrowDirection::BEGIN) {
                lo = hi - want;
            } else if (d == GrowDirection::BOTH) {
                float c = (lo + hi) * 0.5f;
                lo = c - want * 0.5f;
                hi = c + want * 0.5f;
            } else {
                hi = lo + want;
            }
        };
        grow(l, r, min.x, grow_horizontal);
        grow(t, b, min.y, grow_vertical);
        set_layout_rect({l, t}, {r - l, b - t});
    } else {
        // The container set the rectangle; the minimum still wins.
        set_layout_rect(_pos, glm::max(_size, combined_minimum_size()));
    }
    // This must come before the recursion, because managed children keep the position set here and
    // only grow to their minimum.
    layout_children();
    const bool manages = is_container();
    // A hidden child of a container was given no place by it, so it is laid out by its anchors
    // instead.
    for (auto& ch : children())
        if (auto* c = dynamic_cast<Control*>(ch.get())) c->layout(_size, manages && c->visible());
}

} // namespace hv
