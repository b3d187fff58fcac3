#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Signal.h"

namespace hv {

// The hook through which controls show text in the player's language. The game
// installs its table's lookup; until then every text shows as itself.
class Translation {
public:
    using Fn = std::function<std::string(const std::string&)>;
    static void set_function(Fn fn);
    static std::string tr(const std::string& text);
    // The language changed: every control that shows text re-renders.
    static void notify_changed();
    // Bumped by set_function and notify_changed; controls compare it to redraw.
    static uint64_t version();
    static Signal<>& changed();
};

} // namespace hv
