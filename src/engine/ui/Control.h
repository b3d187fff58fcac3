#pragma once
#include <string>

#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/InputEvent.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"

namespace hv {

class Gui;
class UiLayer;
class UiPainter;

// stop: takes the pointer events that fall on it; pass: sees them, and lets its
// parents see them too; ignore: is invisible to the pointer (its children are not).
enum class MouseFilter { STOP, PASS, IGNORE };
// none: never focused; click: by a click or by code; all: also by Tab.
enum class FocusMode { NONE, CLICK, ALL };
enum class GrowDirection { BEGIN, END, BOTH };
enum class CursorShape { ARROW, POINTING_HAND, IBEAM };
enum class HAlign { LEFT, CENTER, RIGHT };
enum class VAlign { TOP, CENTER, BOTTOM };

namespace SizeFlags {
constexpr int FILL = 1;
constexpr int EXPAND = 2;
constexpr int SHRINK_CENTER = 4;
constexpr int SHRINK_END = 8;
constexpr int EXPAND_FILL = FILL | EXPAND;
} // namespace SizeFlags

// The base of every UI control. Its rectangle comes from anchors (fractions of
// the parent's size) plus offsets in design units, or from the container that
// holds it; it never gets smaller than its minimum size.
class Control : public Node {
public:
    enum class Preset {
        TOP_LEFT,
        TOP_CENTER,
        TOP_RIGHT,
        CENTER_LEFT,
        CENTER,
        CENTER_RIGHT,
        BOTTOM_LEFT,
        BOTTOM_CENTER,
        BOTTOM_RIGHT,
        FULL_RECT,
        TOP_WIDE,
        BOTTOM_WIDE,
        LEFT_WIDE,
        RIGHT_WIDE
    };

    explicit Control(std::string name = "Control");
    ~Control() override;

    // --- placement (left, top, right, bottom)
    glm::vec4 anchors() const { return _anchors; }
    glm::vec4 offsets() const { return _offsets; }
    void set_anchors(glm::vec4 a) { _anchors = a; }
    void set_offsets(glm::vec4 o) { _offsets = o; }
    void set_anchors_and_offsets(glm::vec4 a, glm::vec4 o) {
        _anchors = a;
        _offsets = o;
    }
    // Anchors a preset and clears the offsets.
    void set_anchors_preset(Preset p);
    void set_full_rect() { set_anchors_preset(Preset::FULL_RECT); }
    GrowDirection grow_horizontal = GrowDirection::END;
    GrowDirection grow_vertical = GrowDirection::END;

    glm::vec2 custom_minimum_size{0.0f};
    // What the content needs (text, children); controls override it.
    virtual glm::vec2 get_minimum_size() const { return {0.0f, 0.0f}; }
    glm::vec2 combined_minimum_size() const;
    int size_flags_horizontal = SizeFlags::FILL;
    int size_flags_vertical = SizeFlags::FILL;
    float size_flags_stretch_ratio = 1.0f;

    // The laid-out rectangle, relative to the parent control (or the layer).
    glm::vec2 position() const { return _pos; }
    glm::vec2 size() const { return _size; }
    glm::vec4 rect() const { return {_pos.x, _pos.y, _size.x, _size.y}; }
    glm::vec2 global_position() const;
    glm::vec4 global_rect() const;
    // Containers place their children with this.
    void set_layout_rect(glm::vec2 pos, glm::vec2 size);

    // --- look
    bool visible() const { return _visible; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    bool is_visible_in_tree() const;
    glm::vec4 modulate{1.0f};      // this control and its children
    glm::vec4 self_modulate{1.0f}; // this control only
    bool clip_contents = false;

    // --- pointer and focus
    MouseFilter mouse_filter = MouseFilter::STOP;
    FocusMode focus_mode = FocusMode::NONE;
    CursorShape cursor_shape = CursorShape::ARROW;
    std::string tooltip_text;
    bool has_focus() const;
    void grab_focus();
    void release_focus();
    bool is_hovered() const;
    virtual bool has_point(glm::vec2 local) const;

    Gui* gui() const;
    Control* parent_control() const;
    UiLayer* layer() const;

    Signal<> resized;
    Signal<> visibility_changed;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> focus_entered;
    Signal<> focus_exited;

    // --- hooks (design units, local to the control)
    virtual void draw(UiPainter& /*p*/) {}
    // Events arrive with positions local to the control; return true to take one.
    virtual bool gui_input(const InputEvent& /*ev*/) { return false; }
    // Containers place their children here.
    virtual void layout_children() {}
    virtual bool is_container() const { return false; }
    virtual void focus_changed(bool /*now*/) {}
    // A finger came down on this control or on one inside it.
    virtual void touch_began() {}
    virtual void hover_changed(bool /*now*/) {}

    // Called by the UI each frame; anchors are worked out against parent_size.
    void layout(glm::vec2 parent_size, bool managed);

private:
    glm::vec4 _anchors{0.0f};
    glm::vec4 _offsets{0.0f};
    glm::vec2 _pos{0.0f};
    glm::vec2 _size{0.0f};
    bool _visible = true;
};

} // namespace hv
