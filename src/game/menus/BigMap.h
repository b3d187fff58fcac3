#pragma once
#include <functional>
#include <map>
#include <string>

#include <glm/glm.hpp>

#include "engine/ui/UiLayer.h"

namespace hv {

class Button;
class Control;
class Label;
class MinimapView;
class VBoxContainer;

// The full-screen map: a detail-mode map view with the same data as the corner
// map, moved with a drag and zoomed with the wheel, the header's buttons or two
// fingers; "Me" centres it on the player, a column lists the room's riders and
// the footer says how wide the view is; the arrow keys move it too. Back, Escape
// or M closes it. The drive
// goes on underneath; only the touch controls are held off.
class BigMap : public UiLayer {
public:
    static constexpr int LAYER = 21;
    static constexpr float W = 1180.0f;
    static constexpr float H = 680.0f;
    // How far one press of an arrow key moves the map, in view units.
    static constexpr float PAN_STEP = 60.0f;
    static constexpr const char* FOOTER = "Drag to move  •  pinch, wheel or + / − to zoom  •  %.1f km across";

    // What the dialog asks of the game around it.
    struct Hooks {
        std::function<void()> click;
        // True when it opens (release every touch control and block them), false when it closes.
        std::function<void(bool)> hold_touch;
        // True when it opens (the pointer is shown to drag the map), false when it closes.
        std::function<void(bool)> free_pointer;
    };

    BigMap();

    MinimapView* view = nullptr;
    Label* footer = nullptr;
    VBoxContainer* friends_column = nullptr;

    void setup(MinimapView* corner, Hooks hooks);
    void open();
    void close();
    bool is_open() const { return visible(); }
    void centre_on_player();
    // The footer's kilometres: how wide the view's part of the map is.
    float km_across() const;

    void process(double dt) override;
    bool input(const InputEvent& ev) override;
    // Pointer events on the view, in its own coordinates.
    bool _on_view_input(const InputEvent& ev);

private:
    void _copy_live();
    void _list_friends();
    float _spread() const;
    glm::vec2 _midpoint() const;

    MinimapView* _corner = nullptr;
    Hooks _hooks;
    Button* _back = nullptr;
    bool _dragging = false;
    std::map<int, glm::vec2> _touches;
    float _ref_spread = 0.0f;
    float _ref_zoom = 1.0f;
    std::string _friends_sig = "\x01";
    std::map<std::string, glm::vec3> _friend_pos;
};

} // namespace hv
