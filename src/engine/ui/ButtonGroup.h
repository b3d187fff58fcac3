#pragma once
#include <vector>

#include "engine/core/Signal.h"

namespace hv {

class Button;

// Toggle buttons of which at most one is down: pressing one lets the others up.
class ButtonGroup {
public:
    ~ButtonGroup();
    bool allow_unpress = false;
    Button* pressed_button() const;
    const std::vector<Button*>& buttons() const { return _buttons; }
    Signal<Button*> pressed;

private:
    friend class Button;
    void add(Button* b);
    void remove(Button* b);
    void turned_on(Button* b);
    std::vector<Button*> _buttons;
};

} // namespace hv
