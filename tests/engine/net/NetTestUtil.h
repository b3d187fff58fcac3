#pragma once
#include <chrono>
#include <functional>
#include <thread>

#include "TestUtil.h"

namespace hvtest {

// Calls `poll` like a frame loop until `done` holds; false only on a hang.
inline bool poll_until(const std::function<void()>& poll, const std::function<bool()>& done,
                       double max_sec = HANG_SEC) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(max_sec * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace hvtest
