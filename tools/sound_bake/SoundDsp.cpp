/*
 * Supplies the filters, noise and mixing steps that synthesis code chains over mono float vectors
 * at RATE, mostly changing them in place. A Biquad carries its own state, so each independent
 * signal needs a fresh one, handed to filter_loop or filter_once through a lambda that refers to
 * it. With wrapping on, a buffer is treated as a ring, which is what lets tails cross a loop's
 * seam. At the end, mono or stereo packs the finished vectors into a SoundBuffer.
 */
#include "SoundDsp.h"

#include <algorithm>
#include <cmath>

namespace hv {
namespace SoundDsp {

namespace {

// Divides through by a0, because Biquad::run has no a0 term and takes it to be 1.
Biquad make(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad q;
    q.b0 = b0 / a0;
    q.b1 = b1 / a0;
    q.b2 = b2 / a0;
    q.a1 = a1 / a0;
    q.a2 = a2 / a0;
    return q;
}

// Holds the frequency between 5 Hz and 21600 Hz. At the 24000 Hz Nyquist limit sin(w) reaches 0
// and the poles land on the unit circle, where the filter would ring without decaying.
double clamp_hz(double hz) { return std::clamp(hz, 5.0, RATE * 0.45); }

} // namespace

Biquad Biquad::lowpass(double hz, double q) {
    const double w = 2 * PI * clamp_hz(hz) / RATE, c = std::cos(w), a = std::sin(w) / (2 * q);
    return make((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::highpass(double hz, double q) {
    const double w = 2 * PI * clamp_hz(hz) / RATE, c = std::cos(w), a = std::sin(w) / (2 * q);
    return make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::bandpass(double hz, double q) {
    const double w = 2 * PI * clamp_hz(hz) / RATE, c = std::cos(w), a = std::sin(w) / (2 * q);
    return make(a, 0, -a, 1 + a, -2 * c, 1 - a);
}

void add_partial(std::vector<float>& buf, double t0, double hz, double amp, double tau, bool wrap, double phase) {
    // From 23040 Hz up a partial is skipped, before it can pass Nyquist and fold back as a wrong
    // pitch.
    if (hz <= 0 || hz >= RATE * 0.48 || tau <= 0) return;
    const int64_t start = samples(t0);
    // Capped at one buffer length, so a wrapped tail never laps itself: with tau 0.35 the tail
    // asks for 3.15 s, but in a one-second loop it stops after 48000 samples.
    const int64_t len = std::min<int64_t>(samples(tau * 9.0), int64_t(buf.size()));
    // A rotating phasor: one multiply per sample instead of sin and exp.
    const double w = 2 * PI * hz / RATE, d = std::exp(-1.0 / (tau * RATE));
    double re = std::cos(phase), im = std::sin(phase);
    const double cr = std::cos(w) * d, ci = std::sin(w) * d;
    for (int64_t k = 0; k < len; ++k) {
        // An attack of half a millisecond, so a partial never clicks on whatever its phase.
        const double a = k < 24 ? amp * double(k) / 24.0 : amp;
        put(buf, start + k, float(a * im), wrap);
        // The new real part waits in nr because the next line still needs the old one.
        const double nr = re * cr - im * ci;
        im = re * ci + im * cr;
        re = nr;
    }
}

void add_at(std::vector<float>& buf, const std::vector<float>& src, int64_t at, float gain, bool wrap) {
    const int64_t n = int64_t(buf.size());
    if (n == 0) return;
    if (!wrap) {
        // A negative `at` skips the part of src that lies before the buffer: at = -3 starts from
        // src[3].
        for (int64_t k = std::max<int64_t>(0, -at); k < int64_t(src.size()) && at + k < n; ++k)
            buf[size_t(at + k)] += src[size_t(k)] * gain;
        return;
    }
    // Round the loop in straight runs rather than one modulo per sample.
    int64_t i = at % n;
    // The remainder keeps the sign of `at`, so -3 in a buffer of 10 becomes 7.
    if (i < 0) i += n;
    for (size_t k = 0; k < src.size();) {
        // With n = 10, at = 7 and 15 source samples, the runs are 3, 10 and 2 long.
        const size_t run = size_t(std::min<int64_t>(n - i, int64_t(src.size() - k)));
        float* d = buf.data() + i;
        const float* s = src.data() + k;
        for (size_t j = 0; j < run; ++j)
            d[j] += s[j] * gain;
        k += run;
        i = 0;
    }
}

// Warm passes throw the output away and keep only the state inside f. The join is as good as the
// decay of the start-up transient, so a very short loop or a narrow filter may need more passes.
void filter_loop(std::vector<float>& buf, const std::function<float(float)>& f, int warm_passes) {
    for (int p = 0; p < warm_passes; ++p)
        for (float x : buf)
            f(x);
    for (float& x : buf)
        x = f(x);
}

void filter_once(std::vector<float>& buf, const std::function<float(float)>& f) {
    for (float& x : buf)
        x = f(x);
}

void normalize(std::vector<float>& buf, float peak) {
    float m = 0.0f;
    for (float x : buf)
        m = std::max(m, std::fabs(x));
    // A silent buffer is left alone rather than divided by zero.
    if (m <= 1e-9f) return;
    const float k = peak / m;
    for (float& x : buf)
        x *= k;
}

void fade_edges(std::vector<float>& buf, double in_s, double out_s) {
    const int64_t n = int64_t(buf.size());
    // Cut to the buffer length so neither fade runs outside it; a fade of zero samples skips its
    // loop, so 0/0 never arises.
    const int64_t a = std::min(samples(in_s), n), b = std::min(samples(out_s), n);
    for (int64_t i = 0; i < a; ++i)
        buf[size_t(i)] *= float(i) / float(a);
    for (int64_t i = 0; i < b; ++i)
        buf[size_t(n - 1 - i)] *= float(i) / float(b);
}

std::vector<float> smooth_noise(int64_t n, int64_t hold, Rng& rng) {
    std::vector<float> out(size_t(std::max<int64_t>(n, 0)));
    if (n <= 0) return out;
    hold = std::max<int64_t>(hold, 1);
    const int64_t knots = std::max<int64_t>(n / hold, 1);
    std::vector<float> k(static_cast<size_t>(knots));
    for (auto& v : k)
        v = white(rng);
    // Spreads the knots evenly over the whole buffer so the last blends into the first: n = 10 and
    // hold = 4 give 2 knots, 5 samples apart.
    const double span = double(n) / double(knots);
    for (int64_t i = 0; i < n; ++i) {
        const double p = double(i) / span;
        const int64_t j = int64_t(p);
        const double f = p - double(j);
        const double s = f * f * (3 - 2 * f);
        const float a = k[size_t(j % knots)], b = k[size_t((j + 1) % knots)];
        out[size_t(i)] = float(a + (b - a) * s);
    }
    return out;
}

SoundBuffer stereo(const std::vector<float>& left, const std::vector<float>& right, float spread) {
    SoundBuffer b;
    b.channels = 2;
    const size_t n = std::min(left.size(), right.size());
    b.data.resize(n * 2);
    // The weights sum to 1, so mixing cannot raise the peak: spread 0.75 gives 0.875 own and 0.125
    // other.
    const float own = 0.5f + 0.5f * spread, other = 1.0f - own;
    for (size_t i = 0; i < n; ++i) {
        b.data[2 * i] = left[i] * own + right[i] * other;
        b.data[2 * i + 1] = right[i] * own + left[i] * other;
    }
    return b;
}

SoundBuffer mono(std::vector<float> m) {
    SoundBuffer b;
    b.channels = 1;
    b.data = std::move(m);
    return b;
}

} // namespace SoundDsp
} // namespace hv
