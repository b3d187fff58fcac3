#include "game/core/InputMap.h"

#include <initializer_list>

#include "engine/core/Input.h"
#include "engine/core/InputEvent.h"

namespace hv {

namespace {

struct Row {
    const char* action;
    // Letters are bound by their place on the keyboard, so W A S D stay where they
    // are on any layout; the other keys by what they are.
    std::initializer_list<int32_t> physical;
    std::initializer_list<int32_t> keys;
};

const Row ROWS[] = {
    {"accelerate", {Key::W}, {Key::UP}},   {"brake", {Key::S}, {Key::DOWN}},
    {"steer_left", {Key::A}, {Key::LEFT}}, {"steer_right", {Key::D}, {Key::RIGHT}},
    {"handbrake", {}, {Key::SPACE}},       {"turbo", {}, {Key::SHIFT}},
    {"switch_vehicle", {Key::V}, {}},      {"interact", {Key::E}, {}},
    {"photo_mode", {Key::P}, {}},          {"take_photo", {Key::F}, {}},
    {"toggle_minimap", {Key::M}, {}},      {"time_jump", {Key::T}, {}},
    {"time_pause", {}, {Key::PAUSE}},      {"ui_cancel", {}, {Key::ESCAPE}},
};

} // namespace

void InputMap::install(Input& in) {
    for (const Row& r : ROWS) {
        if (!in.has_action(r.action)) in.add_action(r.action);
        for (int32_t k : r.physical)
            in.action_add_physical_key(r.action, k);
        for (int32_t k : r.keys)
            in.action_add_key(r.action, k);
    }
}

} // namespace hv
