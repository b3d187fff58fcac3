#pragma once
// The thumb controls of a touch screen: a floating stick (or tilt steering with an
// on-screen wheel), pedals, turbo, horn and the get-out button for driving; run and
// jump on foot; a column of icons on the left edge and the MORE tray of further
// actions. Touches are read before the screens' own controls; each finger owns the
// control it went down on.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Signal.h"
#include "engine/ui/Control.h"
#include "game/menus/TiltSteer.h"

namespace hv {

class ChaseCam;
class Texture;
class Vehicle;

class TouchControls : public Control {
public:
    static constexpr float STICK_R = 78.0f;
    static constexpr float DEAD = 0.08f;
    static constexpr float SIDE_X = 34.0f;
    static constexpr float SIDE_Y = 78.0f;
    static constexpr float SIDE_STEP = 52.0f;
    static constexpr int TRAY_COLS = 4;
    static constexpr std::array<const char*, 4> MOVE_ACTIONS = {"steer_left", "steer_right", "accelerate", "brake"};

    struct ButtonDef {
        std::string id;
        std::string label;
        std::string group; // "drive", "foot", "side", "tray" or a comma-joined list of modes
        std::string anchor;
        glm::vec2 pos{0.0f};
        float r = 22.0f;
        std::string kind;
        float value = 0.0f;
        std::string action;
        bool drawn = false;
        std::string only;
        bool stay = false;
        bool room = false;
        bool bike = false;
    };

    // What the controls follow and drive in the game around them.
    struct Hooks {
        // The player's state as the controls lay out for it: "drive", "foot" or "boat".
        std::function<std::string()> mode;
        // The vehicle in use (handed the thumbs' steering, throttle and turbo) and the bike.
        std::function<Vehicle*()> vehicle;
        std::function<Vehicle*()> bike;
        // The camera a finger on open ground looks around with.
        std::function<ChaseCam*()> camera;
    };

    explicit TouchControls(std::string name = "TouchControls");

    Hooks hooks;
    float user_scale = 1.0f;
    float steer = 0.0f;
    float throttle = 0.0f;
    bool turbo_on = false;
    bool tray_open = false;
    std::function<bool()> in_room;
    std::function<bool()> mic_live;
    bool blocked = false;
    glm::vec2 move{0.0f};
    bool tilt_mode = false;
    TiltSteer tilt;

    Signal<> menu_pressed;
    Signal<std::string> action;

    // The canvas the controls lay themselves out on; by default the HUD's view.
    std::function<glm::vec2()> canvas_size;

    static const std::vector<ButtonDef>& buttons();

    std::string mode() const;
    glm::vec2 spot(const std::string& id) const;
    float radius(const std::string& id) const;
    float side_width() const;
    void release_all();
    void set_tilt(bool on, float sensitivity, bool invert);
    bool v_auto() const;
    void set_opacity(float a);
    // The buttons showing now, in table order.
    std::vector<std::string> shown_ids() const;
    bool is_shown(const std::string& id) const;
    // The caption drawn for a button, before translation ("GET IN" for f on foot).
    std::string caption(const std::string& id) const;

    // Touch handling in canvas units (the event handler converts window pixels).
    bool touch_down(int finger, glm::vec2 at);
    void touch_up(int finger);
    void touch_move(int finger, glm::vec2 at, glm::vec2 rel);

    // The per-frame work: follows the game's mode and hands the vehicle its inputs.
    void step(float dt);

    bool input(const InputEvent& ev) override;
    void process(double dt) override { step(static_cast<float>(dt)); }
    void draw(UiPainter& p) override;
    bool has_point(glm::vec2) const override { return false; }

    int redraws = 0; // how often a redraw was asked for

private:
    Vehicle* _vehicle() const { return hooks.vehicle ? hooks.vehicle() : nullptr; }
    glm::vec2 _canvas() const;
    float _layout_scale() const;
    float _icon_scale() const;
    bool _allowed_in_tray(const ButtonDef& b) const;
    bool _shown(const ButtonDef& b) const;
    int _tray_index(const ButtonDef& b) const;
    int _tray_count() const;
    glm::vec4 _tray_rect() const;
    glm::vec2 _centre(const ButtonDef& b) const;
    float _scaled_r(const ButtonDef& b) const;
    const ButtonDef* _hit(glm::vec2 at) const;
    void _press(const ButtonDef& b);
    void _release(const ButtonDef& b);
    void _set_move(glm::vec2 v);
    void _tap(const std::string& act);
    bool _down(const ButtonDef& b) const;
    void _draw_picture(UiPainter& p, const std::string& id, glm::vec2 c, float size, glm::vec4 col) const;
    void _redraw() { ++redraws; }

    int _stick_finger = -1;
    glm::vec2 _stick_first{0.0f}, _stick_now{0.0f};
    int _look_finger = -1;
    // The mouse stands in for one finger when the controls are shown on a desktop.
    static constexpr int MOUSE_FINGER = 0x7ffffff0;
    bool _mouse_down = false;
    std::map<int, std::string> _held; // finger -> button id
    std::string _last_mode;
    std::map<std::string, std::shared_ptr<Texture>> _icons;
};

} // namespace hv
