#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

#include "engine/core/InputEvent.h"
#include "engine/core/Signal.h"
#include "engine/ui/DrawList.h"

namespace hv {

class Control;
class Platform;
class SceneTree;
class UiLayer;

// The UI of one scene tree: window size and content scale, layout, the control
// pass of input routing (it sits between the nodes' input and unhandled passes),
// focus, hover and tooltips, and the draw list of each frame.
//
// Sizes: the 1280 x 720 design canvas is shown at s = min(w / 1280, h / 720)
// and grows along the spare axis; the content scale factor multiplies s. One
// design unit is s × factor window pixels.
class Gui {
public:
    static constexpr float DESIGN_W = 1280.0f;
    static constexpr float DESIGN_H = 720.0f;

    explicit Gui(SceneTree& tree, Platform* platform = nullptr);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    static Gui* of(const SceneTree* tree);
    // A control is going away or out of sight: drop every reference to it.
    static void forget_everywhere(const Control* c);
    static void forget_subtree(const class Node* n);

    Platform* platform() const { return _platform; }
    SceneTree& tree() const { return _tree; }

    void set_window_size(glm::ivec2 px);
    glm::ivec2 window_size() const { return _window; }
    void set_content_scale_factor(float f);
    float content_scale_factor() const { return _factor; }
    float base_scale() const;
    float unit_px() const { return base_scale() * _factor; }
    // The visible canvas in design units.
    glm::vec2 view_size() const;
    // After every change of the window size or of the scale factor.
    Signal<> size_changed;

    // The control pass; true when a control took the event.
    bool handle_input(const InputEvent& ev);
    // Tooltip timing; runs on the tree's frame signal.
    void update(double dt);
    void layout();
    // Lays out and draws every visible layer, lowest first, then the tooltip.
    const DrawList& build_draw_list();
    const DrawList& draw_list() const { return _list; }

    Control* focus_owner() const { return _focus; }
    void set_focus(Control* c);
    // Tab order: visible controls with focus mode "all", in tree order, within
    // the layer of the current focus (or the topmost layer that has one).
    void focus_next(bool backwards = false);
    Control* hovered() const { return _hover; }
    Control* control_at(glm::vec2 window_px) const;
    float tooltip_delay = 0.5f;
    // The tooltip being shown, or empty.
    const std::string& shown_tooltip() const { return _tooltip; }

    // Window pixels to design units and back.
    glm::vec2 to_units(glm::vec2 px) const { return px / unit_px(); }

private:
    std::vector<UiLayer*> layers_top_first() const;
    bool deliver(Control* target, const InputEvent& ev, bool pointer);
    void set_hover(Control* c);
    void forget(const Control* c);
    void forget_under(const class Node* n);
    bool pointer_event(const InputEvent& ev);
    bool touch_event(const InputEvent& ev);
    bool key_event(const InputEvent& ev);

    SceneTree& _tree;
    Platform* _platform;
    glm::ivec2 _window{1280, 720};
    float _factor = 1.0f;
    DrawList _list;
    Control* _focus = nullptr;
    Control* _hover = nullptr;
    Control* _mouse_owner = nullptr;
    int _buttons_down = 0;
    std::map<int, Control*> _touch_owner;
    std::set<int> _touch_dragged;
    glm::vec2 _mouse_px{0.0f};
    double _hover_time = 0.0;
    std::string _tooltip;
    uint64_t _frame_conn = 0;
};

} // namespace hv
