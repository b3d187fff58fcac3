#pragma once
#include <functional>
#include <string>

#include "engine/ui/UiLayer.h"
#include "game/core/ScreenLike.h"

namespace hv {

class Button;
class Control;

// A full-screen notice in front of everything but the loading screen while a
// touch phone is held upright: turn it sideways, go full screen, or go on upright.
class RotateGate : public UiLayer, public ScreenLike {
public:
    static constexpr int LAYER = 60;
    // An upright window narrower than this, in page pixels, is a phone.
    static constexpr float PHONE_CSS_W = 560.0f;

    RotateGate();
    ~RotateGate() override;

    // What the gate asks of the game around it.
    struct Hooks {
        std::function<void()> click;
        // Whether the thumb controls are wanted (the gate is for touch phones only).
        std::function<bool()> touch_wanted;
        std::function<void(bool)> set_fullscreen;
    };

    Hooks hooks;
    // The player chose to go on upright; cleared when the phone is turned sideways.
    bool dismissed = false;

    void setup(Hooks h);
    // Builds the gate for the window as it is now (also on every change of its size).
    void rebuild();
    bool upright_phone() const;
    bool wanted() const;
    bool is_open() const override { return visible(); }
    // The page-side script that locks a browser's screen in landscape.
    static std::string lock_js();

    Control* content() const { return _root; }
    Button* full_button() const { return _full; }
    Button* continue_button() const { return _continue; }

private:
    Control* _root = nullptr;
    Button* _full = nullptr;
    Button* _continue = nullptr;
    bool _was_upright = false;
};

} // namespace hv
