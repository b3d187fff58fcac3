#pragma once
// The small signal kit every synthesised sound is made from: filters, noise,
// decaying partials and the loop helpers that keep a loop's end joined to its
// start.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Rng.h"

namespace hv {

// Interleaved float audio at the game's mixing rate.
struct SoundBuffer {
    int channels = 1;
    int rate = 48000;
    std::vector<float> data; // L R L R ... (or mono)
    int64_t frames() const { return channels > 0 ? int64_t(data.size()) / channels : 0; }
};

namespace SoundDsp {

constexpr int RATE = 48000;
constexpr double PI = 3.14159265358979323846;

// A second-order section (the usual cookbook shapes), run sample by sample.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    float run(float x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return float(y);
    }
    static Biquad lowpass(double hz, double q = 0.707);
    static Biquad highpass(double hz, double q = 0.707);
    // Peak gain 1 at the centre.
    static Biquad bandpass(double hz, double q);
};

// Seconds to samples at RATE.
inline int64_t samples(double sec) { return int64_t(sec * RATE + 0.5); }

// Uniform white noise in [-1, 1).
inline float white(Rng& rng) { return float(rng.randf() * 2.0 - 1.0); }

// Adds `x` at index `i` of a mono buffer; with `wrap` the index runs round the
// end to the start (a loop's events spill over its seam), else it is dropped.
inline void put(std::vector<float>& buf, int64_t i, float x, bool wrap) {
    const int64_t n = int64_t(buf.size());
    if (n == 0) return;
    if (wrap) {
        i %= n;
        if (i < 0) i += n;
    } else if (i < 0 || i >= n) {
        return;
    }
    buf[size_t(i)] += x;
}

// A decaying sinusoid starting at `t0` seconds: amplitude `amp`, e-folding time
// `tau` seconds, drawn for 9 tau (down by 78 dB).
void add_partial(std::vector<float>& buf, double t0, double hz, double amp, double tau, bool wrap, double phase = 0.0);
// Adds `src` starting at sample `at`, scaled, wrapping or not.
void add_at(std::vector<float>& buf, const std::vector<float>& src, int64_t at, float gain, bool wrap);

// Runs a stateful per-sample filter over a loop so that its output is periodic:
// a first pass only warms the filter's state up with the loop's end.
void filter_loop(std::vector<float>& buf, const std::function<float(float)>& f, int warm_passes = 2);
void filter_once(std::vector<float>& buf, const std::function<float(float)>& f);

// Scales so the largest magnitude is `peak`.
void normalize(std::vector<float>& buf, float peak);
// Short fades at both ends of a one-shot so it starts and stops without a click.
void fade_edges(std::vector<float>& buf, double in_s, double out_s);
// Noise whose every value is shared by `hold` samples and blended smoothly; periodic over the buffer.
std::vector<float> smooth_noise(int64_t n, int64_t hold, Rng& rng);
// A mono pair turned into a stereo buffer: each side mostly its own signal, a little of the other.
SoundBuffer stereo(const std::vector<float>& left, const std::vector<float>& right, float spread = 0.75f);
SoundBuffer mono(std::vector<float> m);

inline double smoothstep(double a, double b, double x) {
    double t = (x - a) / (b - a);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

} // namespace SoundDsp
} // namespace hv
