/*
 * Advances a 64-bit linear congruential state and scrambles each old value into 32 bits. Every
 * other draw is built on next_u32, so results depend on how many draws came before.
 */
#include "engine/core/Rng.h"

#include <cmath>

namespace hv {

void Rng::seed_stream(uint64_t initstate, uint64_t initseq) {
    _state = 0;
    _inc = (initseq << 1u) | 1u;
    next_u32();
    _state += initstate;
    next_u32();
}

void Rng::seed(uint64_t s, uint64_t inc) {
    _state = 0;
    _inc = inc | 1u;
    next_u32();
    _state += s;
    next_u32();
}

uint32_t Rng::next_u32() {
    uint64_t old = _state;
    _state = old * MULT + _inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint32_t Rng::bounded(uint32_t bound) {
    if (bound < 2) return 0;
    // This is 2^32 mod bound. For bound 10 it is 6, so draws 0 to 5 are rejected and each
    // remainder keeps equally many sources.
    uint32_t threshold = (0u - bound) % bound;
    for (;;) {
        uint32_t r = next_u32();
        if (r >= threshold) return r % bound;
    }
}

int32_t Rng::randi_range(int32_t lo, int32_t hi) {
    if (lo > hi) {
        int32_t t = lo;
        lo = hi;
        hi = t;
    }
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // The full int32_t range spans 2^32, which would become 0 in bounded's argument.
    if (span > 0xffffffffULL) return static_cast<int32_t>(next_u32());
    return static_cast<int32_t>(lo + static_cast<int64_t>(bounded(static_cast<uint32_t>(span))));
}

double Rng::randf() { return std::ldexp(static_cast<double>(next_u32()), -32); }

double Rng::randf_range(double lo, double hi) { return lo + (hi - lo) * randf(); }

double Rng::randfn(double mean, double deviation) {
    double u1 = randf();
    double u2 = randf();
    // randf can return 0, whose logarithm is infinite.
    if (u1 < 1e-300) u1 = 1e-300;
    return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

} // namespace hv
