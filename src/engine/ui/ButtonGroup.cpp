/*
 * Tracks toggle buttons by plain pointer and releases the others when one turns on. It does not
 * own them, so each button removes itself on leaving or destruction.
 */
#include "engine/ui/ButtonGroup.h"

#include <algorithm>

#include "engine/ui/Button.h"

namespace hv {

ButtonGroup::~ButtonGroup() = default;

Button* ButtonGroup::pressed_button() const {
    for (Button* b : _buttons)
        if (b->is_pressed()) return b;
    return nullptr;
}

void ButtonGroup::add(Button* b) {
    if (std::find(_buttons.begin(), _buttons.end(), b) == _buttons.end()) _buttons.push_back(b);
}

void ButtonGroup::remove(Button* b) {
    _buttons.erase(std::remove(_buttons.begin(), _buttons.end(), b), _buttons.end());
}

void ButtonGroup::turned_on(Button* on) {
    // Walks a copy, since `toggled` handlers may change the membership.
    for (Button* b : std::vector<Button*>(_buttons))
        if (b != on && b->is_pressed()) b->set_pressed(false);
    pressed.emit(on);
}

} // namespace hv
