#pragma once
#include <cstdint>

namespace hv {

// PCG32 (O'Neill's pcg32_random_r: 64-bit state, XSH RR output). The same seed
// gives the same sequence on every platform, which the world's layout relies on.
// seed(s) uses the default stream; seed(s, stream) picks another stream.
class Rng {
public:
    static constexpr uint64_t DEFAULT_STREAM = 1442695040888963407ULL;
    static constexpr uint64_t MULT = 6364136223846793005ULL;

    Rng() { seed(0x853c49e6748fea9bULL); }
    explicit Rng(uint64_t s, uint64_t stream = DEFAULT_STREAM) { seed(s, stream); }

    // As pcg32_srandom_r(initstate, initseq): the stream is (initseq << 1) | 1.
    void seed_stream(uint64_t initstate, uint64_t initseq);
    // Seeds with the increment DEFAULT_STREAM used directly.
    void seed(uint64_t s, uint64_t inc = DEFAULT_STREAM);
    uint64_t state() const { return _state; }
    void set_state(uint64_t s) { _state = s; }

    uint32_t next_u32();
    // Uniform whole number in [lo, hi] (either order), without modulo bias.
    int32_t randi_range(int32_t lo, int32_t hi);
    // Uniform float in [0, 1).
    double randf();
    // Uniform float in [lo, hi).
    double randf_range(double lo, double hi);
    // Normal distribution (Box-Muller).
    double randfn(double mean = 0.0, double deviation = 1.0);
    // Uniform whole number in [0, bound).
    uint32_t bounded(uint32_t bound);

private:
    uint64_t _state = 0;
    uint64_t _inc = DEFAULT_STREAM;
};

} // namespace hv
