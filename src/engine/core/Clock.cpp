/*
 * Counts seconds on the steady clock from construction, so changing the system time affects only
 * the Unix time.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <ctime>

namespace hv {

static double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

RealClock::RealClock() : _start(steady_seconds()) {}

double RealClock::now_sec() { return steady_seconds() - _start; }

int64_t RealClock::unix_time() { return static_cast<int64_t>(std::time(nullptr)); }

} // namespace hv
