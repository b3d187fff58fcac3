#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/UiLayer.h"
#include "game/core/ScreenLike.h"

namespace hv {

class ScrollContainer;

class Button;
class Control;

// The read-only list of the game's controls: four keyboard sections and one for
// touch screens, opened from the title and from the pause menu, closed by Back
// or Escape. It keeps running while the game is paused.
class ControlsHelp : public UiLayer, public ScreenLike {
public:
    static constexpr int LAYER = 22;
    static constexpr float W = 900.0f, H = 640.0f;

    struct Line {
        const char* keys;
        const char* what;
    };
    struct Section {
        const char* title;
        std::vector<Line> rows;
    };
    static const std::vector<Section>& KEYS();
    static const std::vector<Line>& TOUCH();

    // What the list asks of the game around it.
    struct Hooks {
        std::function<void()> click;
        // Whether the thumb controls are wanted: their section then comes first.
        std::function<bool()> touch_wanted;
    };

    ControlsHelp();

    Hooks hooks;

    void setup(Hooks h);
    void open();
    void close();
    bool is_open() const override { return visible(); }
    bool unhandled_input(const InputEvent& ev) override;
    // Page Up / Page Down, the arrows, Home and End move the list while it shows.
    bool input(const InputEvent& ev) override;
    ScrollContainer* list() const { return _list; }

    // The section titles in the order shown, as written (before capitals).
    const std::vector<std::string>& section_titles() const { return _titles; }
    Button* back_button() const { return _back; }
    Control* panel() const { return _panel; }

private:
    Button* _back = nullptr;
    Control* _panel = nullptr;
    ScrollContainer* _list = nullptr;
    std::vector<std::string> _titles;
};

} // namespace hv
