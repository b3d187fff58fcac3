#pragma once
#include <cstdint>

#include "engine/core/InputEvent.h"

namespace hv {

// The browser's names of keys turned into the game's key codes, as the desktop
// backend does with its own codes.
namespace WebKeys {
// KeyboardEvent.key (what the key means on the player's layout): "a" and "A" give
// Key::A, "Enter" Key::ENTER, "F5" Key::f(5); Key::NONE for keys the game has no code for.
int32_t key(const char* key);
// KeyboardEvent.code (where the key sits on a US keyboard): "KeyW" gives Key::W
// whatever the layout, "Digit1" Key::K1, "ShiftRight" Key::SHIFT.
int32_t code(const char* code);
// The one code point of a short UTF-8 text, or 0 when it is not exactly one.
uint32_t single_code_point(const char* s);
} // namespace WebKeys

} // namespace hv
