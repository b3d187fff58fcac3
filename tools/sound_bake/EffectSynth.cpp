// Knocks, clicks, doors, the kick-stand, footsteps, rock falls and thunder:
// struck bodies as sums of decaying modes, excited by short noise bursts.
#include <algorithm>
#include <cmath>

#include "SoundSynth.h"

namespace hv {
namespace SoundSynth {

using namespace SoundDsp;

namespace {

// A burst of filtered noise: `len` seconds, decaying with `tau`, through a band.
std::vector<float> burst(Rng& rng, double len, double tau, double lo_hz, double hi_hz) {
    const int64_t n = samples(len);
    std::vector<float> b(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        b[size_t(i)] = white(rng) * float(std::exp(-double(i) / (tau * RATE)));
    Biquad hp = Biquad::highpass(lo_hz, 0.7), lp = Biquad::lowpass(hi_hz, 0.7);
    filter_once(b, [&](float x) { return lp.run(hp.run(x)); });
    return b;
}

// A body struck at `t0`: modes at random around the given band, each with its own decay.
void modes(std::vector<float>& buf, Rng& rng, double t0, int count, double lo_hz, double hi_hz, double tau,
           double gain) {
    for (int k = 0; k < count; ++k) {
        const double f = lo_hz * std::pow(hi_hz / lo_hz, rng.randf());
        const double t = tau * (0.4 + 0.8 * rng.randf()) * std::sqrt(lo_hz / f);
        add_partial(buf, t0, f, gain * (0.3 + 0.7 * rng.randf()) / std::sqrt(double(count)), t, false,
                    rng.randf() * 2 * PI);
    }
}

SoundBuffer finish(std::vector<float> out, float peak, double fade_out = 0.05) {
    normalize(out, peak);
    fade_edges(out, 0.0015, fade_out);
    return mono(std::move(out));
}

} // namespace

SoundBuffer click(uint64_t seed) {
    // A soft plastic tick for the menus.
    Rng rng(seed);
    std::vector<float> out(size_t(samples(0.05)), 0.0f);
    add_partial(out, 0.0, 2600, 0.6, 0.006, false);
    add_partial(out, 0.0, 4100, 0.3, 0.004, false);
    add_at(out, burst(rng, 0.01, 0.0015, 1500, 9000), 0, 0.5f, false);
    return finish(std::move(out), 0.6f, 0.01);
}

SoundBuffer shutter(uint64_t seed) {
    // A camera's curtain: the first click, the whirr of the blades, the second click.
    Rng rng(seed);
    std::vector<float> out(size_t(samples(0.28)), 0.0f);
    for (double t0 : {0.0, 0.085}) {
        add_at(out, burst(rng, 0.02, 0.003, 1200, 10000), samples(t0), 0.7f, false);
        modes(out, rng, t0, 5, 1800, 6500, 0.01, 0.6);
    }
    add_at(out, burst(rng, 0.07, 0.03, 3000, 8000), samples(0.01), 0.12f, false);
    return finish(std::move(out), 0.75f, 0.02);
}

SoundBuffer crash(uint64_t seed) {
    // Sheet metal folding: a deep thump, a clang of many panel modes, the crunch
    // of noise, and bits of glass and trim falling after.
    Rng rng(seed);
    std::vector<float> out(size_t(samples(1.4)), 0.0f);
    add_partial(out, 0.0, 55, 1.0, 0.12, false);
    add_partial(out, 0.0, 82, 0.6, 0.09, false);
    modes(out, rng, 0.0, 28, 180, 3200, 0.25, 1.2);
    modes(out, rng, 0.03, 16, 400, 5000, 0.15, 0.7);
    add_at(out, burst(rng, 0.5, 0.09, 150, 7000), 0, 1.0f, false);
    add_at(out, burst(rng, 0.35, 0.06, 600, 9000), samples(0.04), 0.6f, false);
    for (int k = 0; k < 14; ++k) {
        const double t = 0.12 + 0.9 * rng.randf() * rng.randf();
        modes(out, rng, t, 3, 2500, 9000, 0.03, 0.25 * (1.0 - t));
    }
    for (float& x : out)
        x = float(std::tanh(1.8 * x));
    return finish(std::move(out), 0.9f, 0.2);
}

SoundBuffer thud(uint64_t seed) {
    // A body against the bonnet: a dull low knock with a falling pitch.
    Rng rng(seed);
    std::vector<float> out(size_t(samples(0.45)), 0.0f);
    double ph = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / RATE;
        ph += (70.0 + 60.0 * std::exp(-t / 0.03)) / RATE;
        out[i] += float(std::sin(2 * PI * ph) * std::exp(-t / 0.08));
    }
    add_at(out, burst(rng, 0.12, 0.02, 80, 900), 0, 0.8f, false);
    modes(out, rng, 0.0, 6, 200, 700, 0.05, 0.4);
    return finish(std::move(out), 0.85f, 0.1);
}

SoundBuffer door_open(uint64_t seed) {
    // The handle's pull, the latch letting go, the door swinging on its check strap.
    Rng rng(seed);
    std::vector<float> out(size_t(samples(0.6)), 0.0f);
    add_at(out, burst(rng, 0.03, 0.006, 800, 7000), 0, 0.5f, false);
    modes(out, rng, 0.0, 5, 900, 4000, 0.02, 0.4);
    add_at(out, burst(rng, 0.04, 0.008, 400, 6000), samples(0.09), 0.8f, false);
    modes(out, rng, 0.09, 8, 300, 2500, 0.04, 0.7);
    // The check strap's two detents.
    for (double t0 : {0.32, 0.45})
        modes(out, rng, t0, 4, 500, 2000, 0.02, 0.3);
    add_at(out, burst(rng, 0.4, 0.15, 200, 1500), samples(0.12), 0.1f, false);
    return finish(std::move(out), 0.8f, 0.08);
}

SoundBuffer door_close(uint64_t seed) {
    // A solid door shutting: the panel's low boom and the latch catching.
    Rng rng(seed);
    std::vector<float> out(size_t(samples(0.6)), 0.0f);
    add_partial(out, 0.0, 68, 1.0, 0.07, false);
    add_partial(out, 0.0, 120, 0.5, 0.05, false);
    modes(out, rng, 0.0, 10, 150, 900, 0.06, 0.8);
    add_at(out, burst(rng, 0.08, 0.012, 100, 3000), 0, 0.9f, false);
    add_at(out, burst(rng, 0.02, 0.004, 1500, 9000), samples(0.012), 0.4f, false);
    modes(out, rng, 0.012, 5, 1500, 5000, 0.015, 0.35);
    return finish(std::move(out), 0.85f, 0.1);
}

SoundBuffer stand(uint64_t seed) {
    // The kick-stand swung down: a scrape, then a steel clank and its ring.
    Rng rng(seed);
    std::vector<float> out(size_t(samples(0.55)), 0.0f);
    add_at(out, burst(rng, 0.1, 0.05, 1500, 8000), 0, 0.25f, false);
    const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    for (double t0 : {0.1, 0.16}) {
        const double g = t0 < 0.12 ? 1.0 : 0.45;
        for (int k = 0; k < 4; ++k)
            add_partial(out, t0, 640 * ratios[k], g * 0.5 / (1 + k), 0.12 / (1 + 0.6 * k), false);
        add_at(out, burst(rng, 0.02, 0.004, 1000, 9000), samples(t0), float(0.6 * g), false);
    }
    return finish(std::move(out), 0.8f, 0.1);
}

SoundBuffer whoosh(uint64_t seed) {
    // Air pushed aside by a swinging leg: noise through a band sweeping up and down.
    Rng rng(seed);
    const int64_t n = samples(0.6);
    std::vector<float> out(static_cast<size_t>(n));
    Biquad bp;
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        const double u = t / 0.6;
        if (i % 32 == 0) {
            const double z1 = bp.z1, z2 = bp.z2;
            bp = Biquad::bandpass(350 + 1900 * std::sin(PI * u) * std::sin(PI * u), 1.6);
            bp.z1 = z1;
            bp.z2 = z2;
        }
        const double env = std::pow(std::sin(PI * std::min(1.0, u * 1.2)), 2.0);
        out[size_t(i)] = float(env) * bp.run(white(rng));
    }
    return finish(std::move(out), 0.7f, 0.05);
}

SoundBuffer step(uint64_t seed, int n) {
    // One footstep on grit: the heel's dull knock, then the crunch of the sole rolling.
    Rng rng(seed + uint64_t(n) * 7919);
    std::vector<float> out(size_t(samples(0.3)), 0.0f);
    add_partial(out, 0.0, 90 + 25 * rng.randf(), 0.6, 0.025, false);
    add_at(out, burst(rng, 0.05, 0.01, 120, 2000), 0, 0.7f, false);
    for (int k = 0; k < 18; ++k) {
        const double t = 0.03 + 0.12 * rng.randf();
        add_at(out, burst(rng, 0.006, 0.0012, 1500, 9000), samples(t), float(0.25 * rng.randf()), false);
    }
    return finish(std::move(out), 0.7f, 0.05);
}

SoundBuffer rockfall(uint64_t seed) {
    // Boulders bouncing down a slope: a rumble under many knocks of rock on rock,
    // thick at first and thinning out.
    Rng rng(seed);
    const double len = 4.5;
    std::vector<float> out(size_t(samples(len)), 0.0f);
    std::vector<float> rumble = burst(rng, len, 1.4, 25, 180);
    for (size_t i = 0; i < rumble.size(); ++i) {
        const double t = double(i) / RATE;
        rumble[i] *= float(std::min(1.0, t / 0.15));
    }
    add_at(out, rumble, 0, 2.2f, false);
    for (int k = 0; k < 90; ++k) {
        const double t = len * 0.85 * std::pow(rng.randf(), 1.8);
        const double g = (1.0 - t / len) * (0.2 + 0.8 * rng.randf());
        add_partial(out, t, 60 + 140 * rng.randf(), 0.6 * g, 0.05, false);
        modes(out, rng, t, 4, 300, 2500, 0.03, 0.5 * g);
        add_at(out, burst(rng, 0.03, 0.006, 200, 5000), samples(t), float(0.5 * g), false);
    }
    return finish(std::move(out), 0.9f, 0.6);
}

SoundBuffer thunder_near(uint64_t seed) {
    // A strike close by: the tearing crack first, then the long rolling boom as
    // the sound arrives from farther along the bolt.
    Rng rng(seed);
    const double len = 6.0;
    std::vector<float> out(size_t(samples(len)), 0.0f);
    add_at(out, burst(rng, 0.35, 0.07, 300, 12000), 0, 1.0f, false);
    for (int k = 0; k < 12; ++k) {
        const double t = 0.05 + 0.3 * rng.randf();
        add_at(out, burst(rng, 0.05, 0.01, 800, 12000), samples(t), float(0.6 * rng.randf()), false);
    }
    std::vector<float> boom = burst(rng, len, 1.6, 20, 260);
    std::vector<float> swell = smooth_noise(int64_t(boom.size()), samples(0.18), rng);
    for (size_t i = 0; i < boom.size(); ++i) {
        const double t = double(i) / RATE;
        boom[i] *= float(std::min(1.0, t / 0.2) * (0.6 + 0.4 * swell[i]));
    }
    add_at(out, boom, samples(0.08), 3.0f, false);
    for (float& x : out)
        x = float(std::tanh(1.4 * x));
    return finish(std::move(out), 0.95f, 1.2);
}

SoundBuffer thunder_far(uint64_t seed) {
    // Far off, only the low roll arrives: no crack, a slow swell and fade.
    Rng rng(seed);
    const double len = 7.0;
    std::vector<float> boom = burst(rng, len, 2.2, 18, 160);
    std::vector<float> swell = smooth_noise(int64_t(boom.size()), samples(0.35), rng);
    for (size_t i = 0; i < boom.size(); ++i) {
        const double t = double(i) / RATE;
        boom[i] *= float(smoothstep(0.0, 0.9, t) * (0.55 + 0.45 * swell[i]));
    }
    return finish(std::move(boom), 0.8f, 1.5);
}

} // namespace SoundSynth
} // namespace hv
