/*
 * Measures the frame rate and packs it with the world's state, position and speed into one JSON
 * line for the browser page. attach() stores the world with a weak life token and resets the
 * counters that frame() advances; state_json() reads both, and the exported C function hands its
 * text to the page.
 */
#include "game/world/WebHooks.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/UiLayer.h"
#include "game/people/OnFoot.h"
#include "game/vehicles/Vehicle.h"
#include "game/world/World.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace hv {

namespace {

const char* state_name(World::State s) {
    switch (s) {
    case World::State::TITLE:
        return "TITLE";
    case World::State::DRIVING:
        return "DRIVING";
    case World::State::PHOTO:
        return "PHOTO";
    case World::State::INTRO:
        return "INTRO";
    case World::State::ONFOOT:
        return "ONFOOT";
    case World::State::BOAT:
        return "BOAT";
    }
    return "TITLE";
}

// JSON has no NaN or infinity, so one such number would make the whole text unparsable.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

} // namespace

void WebHooks::attach(World* world) {
    _world = world;
    _life = world ? world->life() : std::weak_ptr<void>();
    _window_start = -1.0;
    _window_frames = 0;
    _fps = 0.0;
}

void WebHooks::frame(double now) {
    if (!std::isfinite(now)) return;
    if (_window_start < 0.0 || now < _window_start) {
        _window_start = now;
        _window_frames = 0;
    }
    // The frame that opens a window counts too, so frames at 0.0, 0.5 and 1.0 s give 3 frames but
    // 2 intervals: 2 fps. The closing frame then opens the next window, hence the restart at 1.
    ++_window_frames;
    const double span = now - _window_start;
    if (span >= 1.0) {
        _fps = double(_window_frames - 1) / span;
        _window_start = now;
        _window_frames = 1;
    }
}

double WebHooks::fps() { return _fps; }

std::string WebHooks::state_json() {
    // The raw pointer is used only while the life token holds; a destroyed world, like none, reads
    // as LOADING.
    World* w = _life.expired() ? nullptr : _world;
    const char* state = "LOADING";
    glm::vec3 at(0.0f);
    double speed = 0.0;
    if (w && w->is_booted()) {
        state = state_name(w->state);
        if (w->state == World::State::TITLE && w->setup_layer && w->setup_layer->visible()) state = "SETUP";
        const bool walking = w->state == World::State::ONFOOT || w->state == World::State::BOAT;
        if (walking && w->onfoot) {
            at = w->onfoot->global_position();
        } else if (w->active_vehicle) {
            at = w->active_vehicle->global_position();
            speed = std::fabs(double(w->active_vehicle->speed));
        }
    }
    return strf("{\"state\":\"%s\",\"x\":%.3f,\"y\":%.3f,\"z\":%.3f,\"speed\":%.3f,\"fps\":%.1f}", state,
                finite_or_zero(at.x), finite_or_zero(at.y), finite_or_zero(at.z), finite_or_zero(speed),
                finite_or_zero(_fps));
}

} // namespace hv

#ifdef __EMSCRIPTEN__
// The page's question: how is the game doing? Answered as JSON text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hv_web_state() {
    // Static so the returned pointer outlives the call; the next call overwrites the text.
    static std::string text;
    text = hv::WebHooks::state_json();
    return text.c_str();
}
#endif
