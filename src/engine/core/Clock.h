#pragma once
#include <cstdint>

namespace hv {

// Time is an input: the loop asks a Clock, so tests step frames with a fixed dt
// and headless runs are reproducible.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds since some start point.
    virtual double now_sec() = 0;
    // Wall-clock Unix time in whole seconds.
    virtual int64_t unix_time() = 0;
    // Monotonic milliseconds (same base as now_sec).
    uint64_t ticks_msec() { return static_cast<uint64_t>(now_sec() * 1000.0); }
};

class RealClock : public Clock {
public:
    RealClock();
    double now_sec() override;
    int64_t unix_time() override;

private:
    double _start;
};

// A clock that only moves when told to. `advance` is usually called once per frame.
class StepClock : public Clock {
public:
    explicit StepClock(double start_sec = 0.0, int64_t unix_start = 1767225600) // 2026-01-01
        : _now(start_sec), _unix_start(unix_start), _start(start_sec) {}
    double now_sec() override { return _now; }
    int64_t unix_time() override { return _unix_start + static_cast<int64_t>(_now - _start); }
    void advance(double sec) { _now += sec; }
    void set(double sec) { _now = sec; }

private:
    double _now;
    int64_t _unix_start;
    double _start;
};

} // namespace hv
