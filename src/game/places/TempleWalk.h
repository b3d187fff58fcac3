#pragma once
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node.h"

namespace hv {

class Button;
class Control;
class Label;
class LineEdit;
class Temple;
class UiLayer;
struct InputEvent;

// The temple on foot: what the walker faces (the television, the radio set, the
// porch bell or a gate bell), the one-line prompt, E (LOOK on touch) to use it,
// and the television menu with the radio's tracks and the video link field.
class TempleWalk : public Node {
public:
    static constexpr float REACH_TV = 6.5f;
    static constexpr float REACH = 2.6f;
    static constexpr float NEAR_M = 60.0f;
    static constexpr float MENU_W = 760.0f; // fits the 800-unit canvas of the smallest window

    struct Host {
        std::function<Temple*()> temple;
        // Holds the walker still while the television menu is open (true), frees it (false).
        std::function<void(bool)> lock_walker;
        std::function<bool()> touch;
        std::function<bool()> on_foot;
        std::function<void()> click;
        std::function<void(bool)> capture_mouse;
    };

    explicit TempleWalk(std::string name = "TempleWalk") : Node(std::move(name)) {}

    void setup(const Host& host);
    void walk_update(float dt, const glm::vec3& pos, float yaw);
    bool use_target();
    bool handle_key(const InputEvent& ev);
    void open_tv();
    void close_tv();
    void cancel();

    bool active = false;
    std::string target;
    bool tv_open = false;
    std::string prompt;
    UiLayer* layer = nullptr;
    Label* prompt_line = nullptr;
    Control* menu = nullptr;
    LineEdit* link = nullptr;
    Label* status = nullptr;
    Button* track_buttons[3] = {nullptr, nullptr, nullptr};

private:
    void _refresh();
    Temple* _temple() const { return _host.temple ? _host.temple() : nullptr; }
    void _click() {
        if (_host.click) _host.click();
    }
    Host _host;
};

} // namespace hv
