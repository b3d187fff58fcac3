// Wind, birds, rain and a camp fire: long stereo loops. Every slow change in
// them (gusts, swells) is smooth noise that runs round the loop, and every
// event (a chirp, a drop, a crackle) that rings past the end is folded onto the
// start, so the loops have no seam to hear.
#include <algorithm>
#include <cmath>

#include "SoundSynth.h"

namespace hv {
namespace SoundSynth {

using namespace SoundDsp;

namespace {

// Noise through a low-pass whose corner follows `cut` (Hz per sample), periodic over the loop.
std::vector<float> swept_noise(Rng& rng, const std::vector<float>& cut, double q) {
    std::vector<float> src(cut.size());
    for (auto& x : src)
        x = white(rng);
    for (int pass = 0; pass < 2; ++pass) {
        Biquad lp;
        std::vector<float> out(src.size());
        double z1 = 0, z2 = 0;
        for (int warm = 0; warm < 2; ++warm)
            for (size_t i = 0; i < src.size(); ++i) {
                if (i % 64 == 0) {
                    z1 = lp.z1;
                    z2 = lp.z2;
                    lp = Biquad::lowpass(cut[i], q);
                    lp.z1 = z1;
                    lp.z2 = z2;
                }
                out[i] = lp.run(src[i]);
            }
        src.swap(out);
    }
    return src;
}

std::vector<float> wind_side(Rng& rng, int64_t n) {
    // Gusts: the strength swells over seconds; the corner of the low-pass goes with it.
    std::vector<float> gust = smooth_noise(n, samples(1.7), rng);
    std::vector<float> slow = smooth_noise(n, samples(4.0), rng);
    std::vector<float> cut(static_cast<size_t>(n)), level(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const double g = 0.5 + 0.3 * gust[size_t(i)] + 0.2 * slow[size_t(i)];
        cut[size_t(i)] = float(180 + 700 * g * g);
        level[size_t(i)] = float(0.45 + 0.55 * g);
    }
    std::vector<float> out = swept_noise(rng, cut, 0.9);
    // A faint whistle round an edge, rising and falling with the gusts.
    std::vector<float> whistle(static_cast<size_t>(n));
    for (auto& x : whistle)
        x = white(rng);
    Biquad bp = Biquad::bandpass(820, 12.0);
    filter_loop(whistle, [&bp](float x) { return bp.run(x); });
    for (int64_t i = 0; i < n; ++i) {
        const float g = level[size_t(i)];
        out[size_t(i)] = out[size_t(i)] * g + 0.05f * whistle[size_t(i)] * g * g * g;
    }
    return out;
}

// One bird call: a whistled tone swept in pitch, with a quick trill on some.
void chirp(std::vector<float>& buf, Rng& rng, double t0, int kind, double gain) {
    struct Call {
        double f0, f1, len, trill_hz, trill_depth;
        int notes;
        double gap;
    };
    static const Call calls[] = {
        {3200, 4400, 0.09, 0, 0, 3, 0.06},   // a rising three-note whistle
        {5200, 3600, 0.05, 0, 0, 6, 0.025},  // a fast falling twitter
        {2400, 2500, 0.35, 28, 300, 1, 0.0}, // a warbled trill
        {1700, 1300, 0.22, 0, 0, 2, 0.18},   // a dove-like two-note call, lower
        {6100, 5000, 0.03, 0, 0, 10, 0.015}, // a tiny tit's chatter
    };
    const Call& c = calls[kind % 5];
    double t = t0;
    for (int k = 0; k < c.notes; ++k) {
        const double len = c.len * (0.85 + 0.3 * rng.randf());
        const int64_t n = samples(len);
        double ph = 0.0;
        const int64_t start = samples(t);
        const double shift = 1.0 + 0.06 * (rng.randf() - 0.5);
        for (int64_t i = 0; i < n; ++i) {
            const double u = double(i) / double(n);
            double f = (c.f0 + (c.f1 - c.f0) * u) * shift;
            if (c.trill_hz > 0) f += c.trill_depth * std::sin(2 * PI * c.trill_hz * u * len);
            ph += f / RATE;
            const double env = std::sin(PI * u);
            const double x = std::sin(2 * PI * ph) + 0.15 * std::sin(4 * PI * ph);
            put(buf, start + i, float(gain * env * env * x), true);
        }
        t += len + c.gap;
    }
}

std::vector<float> leaves(Rng& rng, int64_t n, double level) {
    std::vector<float> swell = smooth_noise(n, samples(2.5), rng);
    std::vector<float> out(static_cast<size_t>(n));
    for (auto& x : out)
        x = white(rng);
    Biquad hp = Biquad::highpass(1500, 0.7), lp = Biquad::lowpass(6000, 0.7);
    filter_loop(out, [&](float x) { return lp.run(hp.run(x)); });
    for (int64_t i = 0; i < n; ++i)
        out[size_t(i)] *= float(level * (0.6 + 0.4 * swell[size_t(i)]));
    return out;
}

// Drops on leaves and stones: each a tiny decaying ping in its own band.
void drops(std::vector<float>& buf, Rng& rng, int count, double gain) {
    const double seconds = double(buf.size()) / RATE;
    for (int k = 0; k < count; ++k) {
        const double t = seconds * rng.randf();
        const double f = 1800 + 4500 * rng.randf();
        const double g = gain * (0.2 + 0.8 * rng.randf() * rng.randf());
        const int64_t start = samples(t);
        const int64_t len = samples(0.012);
        const double w = 2 * PI * f / RATE;
        for (int64_t i = 0; i < len; ++i) {
            const double env = std::exp(-double(i) / (0.0025 * RATE));
            put(buf, start + i, float(g * env * (std::sin(w * double(i)) + 0.4 * white(rng))), true);
        }
    }
}

} // namespace

SoundBuffer wind(uint64_t seed) {
    Rng rng(seed);
    const int64_t n = samples(12.0);
    std::vector<float> l = wind_side(rng, n), r = wind_side(rng, n);
    normalize(l, 0.7f);
    normalize(r, 0.7f);
    return stereo(l, r, 0.6f);
}

SoundBuffer birdsong(uint64_t seed) {
    // A hillside by day: several kinds of bird, each calling at its own pace,
    // over a breath of leaves.
    Rng rng(seed);
    const int64_t n = samples(20.0);
    std::vector<float> l = leaves(rng, n, 0.04), r = leaves(rng, n, 0.04);
    for (int kind = 0; kind < 5; ++kind) {
        const int calls = 4 + int(rng.bounded(5));
        const double pan = rng.randf();
        for (int k = 0; k < calls; ++k) {
            const double t = 20.0 * rng.randf();
            const double g = 0.18 * (0.4 + 0.6 * rng.randf());
            chirp(l, rng, t, kind, g * (1.0 - 0.7 * pan));
            chirp(r, rng, t + 0.0004, kind, g * (0.3 + 0.7 * pan));
        }
    }
    Biquad hl = Biquad::highpass(400, 0.7), hr = Biquad::highpass(400, 0.7);
    filter_loop(l, [&hl](float x) { return hl.run(x); });
    filter_loop(r, [&hr](float x) { return hr.run(x); });
    const float m = std::max(*std::max_element(l.begin(), l.end()), *std::max_element(r.begin(), r.end()));
    for (auto* v : {&l, &r})
        for (float& x : *v)
            x *= 0.7f / std::max(m, 1e-6f);
    return stereo(l, r, 0.85f);
}

SoundBuffer rain(uint64_t seed, bool heavy) {
    // Rain: a hiss of countless far drops, the patter of near ones, and under a
    // downpour the low roar of water running off everything.
    Rng rng(seed);
    const int64_t n = samples(10.0);
    std::vector<float> side[2];
    for (auto& s : side) {
        s.assign(size_t(n), 0.0f);
        std::vector<float> hiss(static_cast<size_t>(n));
        for (auto& x : hiss)
            x = white(rng);
        Biquad hp = Biquad::highpass(heavy ? 700 : 1400, 0.7), lp = Biquad::lowpass(heavy ? 9000 : 11000, 0.7);
        filter_loop(hiss, [&](float x) { return lp.run(hp.run(x)); });
        std::vector<float> swell = smooth_noise(n, samples(1.5), rng);
        for (int64_t i = 0; i < n; ++i)
            s[size_t(i)] = hiss[size_t(i)] * float((heavy ? 0.3 : 0.18) * (0.85 + 0.15 * swell[size_t(i)]));
        drops(s, rng, heavy ? 9000 : 3500, heavy ? 0.35 : 0.5);
        if (heavy) {
            std::vector<float> roar(static_cast<size_t>(n));
            for (auto& x : roar)
                x = white(rng);
            Biquad lp2 = Biquad::lowpass(380, 0.7), hp2 = Biquad::highpass(50, 0.7);
            filter_loop(roar, [&](float x) { return hp2.run(lp2.run(x)); });
            for (int64_t i = 0; i < n; ++i)
                s[size_t(i)] += 0.6f * roar[size_t(i)];
        }
        normalize(s, heavy ? 0.8f : 0.65f);
    }
    return stereo(side[0], side[1], 0.7f);
}

SoundBuffer fire(uint64_t seed) {
    // A bonfire heard from close by, one voice for a sound placed in the world:
    // the soft roar of the flames, the crackle of sap in little clusters and the
    // odd pop of a knot in the wood. Every event and filter runs round the end.
    Rng rng(seed);
    const double len = 6.0;
    const int64_t n = samples(len);
    std::vector<float> s(static_cast<size_t>(n));
    for (auto& x : s)
        x = white(rng);
    Biquad lp = Biquad::lowpass(260, 0.7), lp2 = Biquad::lowpass(600, 0.7), hp = Biquad::highpass(40, 0.7);
    filter_loop(s, [&](float x) { return hp.run(lp2.run(lp.run(x))); });
    std::vector<float> flicker = smooth_noise(n, samples(0.3), rng);
    for (int64_t i = 0; i < n; ++i)
        s[size_t(i)] *= float(0.9 * (0.7 + 0.3 * flicker[size_t(i)]));
    for (int c = 0; c < 60; ++c) {
        const double t0 = len * rng.randf();
        const int count = 1 + int(rng.bounded(6));
        for (int k = 0; k < count; ++k) {
            const double t = t0 + 0.04 * rng.randf();
            const double f = 1500 + 5000 * rng.randf();
            const double g = 0.5 * (0.2 + 0.8 * rng.randf());
            const int64_t start = samples(t), clen = samples(0.006);
            for (int64_t i = 0; i < clen; ++i) {
                const double env = std::exp(-double(i) / (0.0012 * RATE));
                put(s, start + i, float(g * env * (0.5 * std::sin(2 * PI * f * i / RATE) + white(rng))), true);
            }
        }
    }
    for (int p = 0; p < 4; ++p) {
        const double t = len * rng.randf();
        add_partial(s, t, 400 + 600 * rng.randf(), 0.6, 0.012, true);
        add_partial(s, t, 1800 + 1500 * rng.randf(), 0.4, 0.006, true);
    }
    normalize(s, 0.75f);
    return mono(std::move(s));
}

} // namespace SoundSynth
} // namespace hv
