/*
 * Keeps one lookup function, a version counter and a change signal for the whole program, and
 * passes text through unchanged while no function is set.
 */
#include "engine/ui/Translation.h"

namespace hv {

namespace {
struct State {
    Translation::Fn fn;
    uint64_t version = 1;
    Signal<> changed;
};
State& state() {
    static State s;
    return s;
}
} // namespace

void Translation::set_function(Fn fn) {
    state().fn = std::move(fn);
    notify_changed();
}

std::string Translation::tr(const std::string& text) {
    auto& s = state();
    if (!s.fn || text.empty()) return text;
    return s.fn(text);
}

void Translation::notify_changed() {
    // The version moves before the signal, so listeners already read the new number.
    ++state().version;
    state().changed.emit();
}

uint64_t Translation::version() { return state().version; }

Signal<>& Translation::changed() { return state().changed; }

} // namespace hv
