// The temple: its big bell and the three pieces its radio plays. Each piece is
// 64 beats at 60 a minute over a tanpura-like drone: plucked strings with the
// buzzing bloom of their bridge, hand bells, a conch, and a simple melody on a
// bamboo flute. Every note that rings past the end of the piece is folded onto
// its start, so the piece loops without a seam.
#include <algorithm>
#include <cmath>

#include "SoundSynth.h"

namespace hv {
namespace SoundSynth {

using namespace SoundDsp;

namespace {

constexpr double SA = 146.83; // the tonic, D below middle C
constexpr double BEATS = 64.0;

struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(int64_t n) : l(size_t(n), 0.0f), r(size_t(n), 0.0f) {}
    // The piece starts a little before its first beat, so the loop's seam falls
    // between notes rather than on an onset.
    static constexpr double LEAD = 0.37;
    void add(const std::vector<float>& src, double t, double gain, double pan) {
        t += LEAD;
        const float gl = float(gain * std::cos(pan * PI / 2)), gr = float(gain * std::sin(pan * PI / 2));
        add_at(l, src, samples(t), gl, true);
        add_at(r, src, samples(t), gr, true);
    }
};

// A drone string: harmonics that die away, the upper ones swelling a little
// first as the string grazes its flat bridge.
std::vector<float> pluck(double f, double len, double tau) {
    const int64_t n = samples(len);
    std::vector<float> out(size_t(n), 0.0f);
    for (int k = 1; k <= 14; ++k) {
        const double fk = f * k * (1.0 + 0.0004 * k);
        if (fk > 9000) break;
        const double a = 1.0 / std::pow(k, 1.05);
        const double tk = tau / (1.0 + 0.12 * k);
        const double bloom = k > 3 ? 0.8 : 0.0;
        // Phasor and decays stepped by multiplication: this runs for every sample of every string.
        const double w = 2 * PI * fk / RATE;
        const double cr = std::cos(w), ci = std::sin(w);
        const double fall = std::exp(-1.0 / (tk * RATE)), swell = std::exp(-1.0 / (0.35 * RATE));
        double re = 1.0, im = 0.0, decay = 1.0, grow = 1.0;
        for (int64_t i = 0; i < n; ++i) {
            const double env = decay * (1.0 + bloom * (1.0 - grow));
            out[size_t(i)] += float(a * env * im);
            const double nr = re * cr - im * ci;
            im = re * ci + im * cr;
            re = nr;
            decay *= fall;
            grow *= swell;
        }
    }
    for (int64_t i = 0; i < std::min<int64_t>(n, 96); ++i)
        out[size_t(i)] *= float(i) / 96.0f;
    // Whatever still rings at the end of the note dies away instead of stopping dead.
    fade_edges(out, 0.0, 0.4);
    return out;
}

// A small brass hand bell or a pair of cymbals: a few inharmonic partials.
std::vector<float> small_bell(double f, double tau, const std::vector<double>& ratios) {
    std::vector<float> out(size_t(samples(tau * 6)), 0.0f);
    for (size_t k = 0; k < ratios.size(); ++k)
        add_partial(out, 0.0, f * ratios[k], 1.0 / (1.0 + k), tau / (1.0 + 0.5 * k), false, 0.3 * k);
    fade_edges(out, 0.0, 0.1);
    return out;
}

// A large cast bell: the hum, prime, tierce, quint and nominal of a bell, each
// a close pair of modes that beat slowly, and the strike's short clang.
std::vector<float> big_bell(double nominal, double len, uint64_t seed) {
    Rng rng(seed);
    std::vector<float> out(size_t(samples(len)), 0.0f);
    struct Mode {
        double ratio, amp, tau;
    };
    const Mode modes[] = {{0.5, 0.8, 5.5}, {1.0, 0.7, 3.5}, {1.2, 0.5, 2.6},  {1.5, 0.35, 2.0},
                          {2.0, 0.6, 1.8}, {2.5, 0.3, 1.1}, {3.0, 0.25, 0.8}, {4.2, 0.2, 0.5}};
    for (const Mode& m : modes) {
        const double f = nominal / 2.0 * m.ratio;
        add_partial(out, 0.0, f, m.amp * 0.6, m.tau, false);
        add_partial(out, 0.0, f + 0.35 + 0.3 * rng.randf(), m.amp * 0.4, m.tau, false, 1.0);
    }
    for (int k = 0; k < 10; ++k)
        add_partial(out, 0.0, nominal * (3 + 6 * rng.randf()), 0.08, 0.05, false);
    fade_edges(out, 0.0, 1.5);
    return out;
}

// One note of a bamboo flute: a near-pure tone with a breath of noise, a slide
// from the note before, and a vibrato that settles in after the attack.
std::vector<float> flute(double f, double from_f, double len, Rng& rng) {
    const double tail = 0.15;
    const int64_t n = samples(len + tail);
    std::vector<float> tone(static_cast<size_t>(n)), breath(static_cast<size_t>(n));
    double ph = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        const double slide = from_f > 0 ? from_f + (f - from_f) * smoothstep(0.0, 0.07, t) : f;
        const double vib = 1.0 + 0.006 * smoothstep(0.15, 0.45, t) * std::sin(2 * PI * 5.2 * t);
        ph += slide * vib / RATE;
        const double env = smoothstep(0.0, 0.06, t) * (t < len ? 1.0 : std::max(0.0, 1.0 - (t - len) / tail));
        const double x = std::sin(2 * PI * ph) + 0.22 * std::sin(4 * PI * ph) + 0.08 * std::sin(6 * PI * ph);
        tone[size_t(i)] = float(env * x);
        breath[size_t(i)] = float(env * white(rng));
    }
    Biquad bp = Biquad::bandpass(f * 2.0, 2.0);
    filter_once(breath, [&bp](float x) { return bp.run(x); });
    for (int64_t i = 0; i < n; ++i)
        tone[size_t(i)] += 0.12f * breath[size_t(i)];
    return tone;
}

// The conch: a rough horn-like tone that swells, holds and rises at its end.
std::vector<float> conch(double f, double len, Rng& rng) {
    const int64_t n = samples(len);
    std::vector<float> raw(static_cast<size_t>(n));
    double ph = 0.0;
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        const double rise = 1.0 + 0.06 * smoothstep(len - 0.9, len - 0.2, t);
        ph += f * rise * (1.0 + 0.003 * std::sin(2 * PI * 4.0 * t)) / RATE;
        const double saw = 2.0 * (ph - std::floor(ph)) - 1.0;
        const double env = smoothstep(0.0, 0.5, t) * (1.0 - smoothstep(len - 0.25, len, t));
        raw[size_t(i)] = float(env * (saw + 0.05 * white(rng)));
    }
    std::vector<float> out(size_t(n), 0.0f);
    for (double hz : {850.0, 1700.0, 2600.0}) {
        std::vector<float> band = raw;
        Biquad bp = Biquad::bandpass(hz, 3.0);
        filter_once(band, [&bp](float x) { return bp.run(x); });
        for (int64_t i = 0; i < n; ++i)
            out[size_t(i)] += band[size_t(i)] * float(850.0 / hz);
    }
    for (int64_t i = 0; i < n; ++i)
        out[size_t(i)] += 0.15f * raw[size_t(i)];
    return out;
}

struct Note {
    int deg;    // scale step: 0 is Sa, 7 the Sa above, negative below; REST for none
    double dur; // beats
};
constexpr int REST = -100;

double pitch(const std::vector<double>& scale, int deg, double sa) {
    int oct = 0;
    while (deg < 0) {
        deg += 7;
        --oct;
    }
    oct += deg / 7;
    return sa * scale[size_t(deg % 7)] * std::pow(2.0, oct);
}

void melody(Stereo& s, const std::vector<Note>& notes, const std::vector<double>& scale, double sa, double gain,
            Rng& rng) {
    double t = 0.0, prev = 0.0;
    for (const Note& n : notes) {
        if (n.deg != REST && t < BEATS) {
            const double f = pitch(scale, n.deg, sa);
            s.add(flute(f, prev, n.dur * 0.95, rng), t, gain, 0.5);
            prev = f;
        } else {
            prev = 0.0;
        }
        t += n.dur;
    }
}

void drone(Stereo& s, double sa, double pa_ratio, double gain) {
    // Four strings in turn, one a beat: Pa, Sa, Sa, and the low Sa.
    const double strings[] = {sa * pa_ratio / 2.0, sa, sa, sa / 2.0};
    const double pans[] = {0.35, 0.55, 0.6, 0.45};
    std::vector<float> plucks[4];
    for (int k = 0; k < 4; ++k)
        plucks[k] = pluck(strings[k], 5.0, 1.6);
    for (int b = 0; b < int(BEATS); ++b)
        s.add(plucks[b % 4], double(b), gain, pans[b % 4]);
}

const std::vector<double> BHAIRAV = {1.0, 16.0 / 15, 5.0 / 4, 4.0 / 3, 3.0 / 2, 8.0 / 5, 15.0 / 8};
const std::vector<double> YAMAN = {1.0, 9.0 / 8, 5.0 / 4, 45.0 / 32, 3.0 / 2, 5.0 / 3, 15.0 / 8};
const std::vector<double> BHUPALI = {1.0, 9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, 15.0 / 8};

SoundBuffer finish(Stereo& s) {
    Biquad hl = Biquad::highpass(35, 0.7), hr = Biquad::highpass(35, 0.7);
    filter_loop(s.l, [&hl](float x) { return hl.run(x); });
    filter_loop(s.r, [&hr](float x) { return hr.run(x); });
    float m = 1e-6f;
    for (auto* v : {&s.l, &s.r})
        for (float x : *v)
            m = std::max(m, std::fabs(x));
    for (auto* v : {&s.l, &s.r})
        for (float& x : *v)
            x = float(std::tanh(1.1 * x / m) / std::tanh(1.1) * 0.8);
    return stereo(s.l, s.r, 1.0f);
}

SoundBuffer morning_aarti(uint64_t seed) {
    Rng rng(seed);
    Stereo s(samples(BEATS));
    drone(s, SA, 1.5, 0.16);
    // The aarti bell rung without pause, a little unevenly, four to a beat.
    const std::vector<float> ghanti = small_bell(1250, 0.5, {1.0, 2.32, 4.25, 6.63});
    for (int k = 0; k < int(BEATS) * 4; ++k) {
        const double t = k * 0.25 + 0.012 * rng.randfn();
        const double g = 0.05 * (0.6 + 0.4 * rng.randf()) * (k % 4 == 0 ? 1.3 : 1.0);
        s.add(ghanti, t, g, 0.75);
    }
    // Cymbals on the first and third beat of each four.
    const std::vector<float> manjira = small_bell(2850, 0.9, {1.0, 1.43, 2.21});
    for (int b = 0; b < int(BEATS); b += 2)
        s.add(manjira, double(b), b % 4 == 0 ? 0.07 : 0.045, 0.25);
    // The big bell opens each sixteen beats.
    const std::vector<float> bell = big_bell(440, 8.0, seed + 1);
    for (int b = 0; b < int(BEATS); b += 16)
        s.add(bell, double(b), 0.22, 0.5);
    // A morning melody in Bhairav, sung out on the flute.
    const std::vector<Note> tune = {
        {0, 2}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 2},  {0, 4}, {2, 1},    {3, 1}, {4, 2},
        {5, 1}, {4, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 4}, {4, 2}, {5, 1},  {6, 1}, {7, 4},    {6, 1}, {5, 1},
        {4, 2}, {3, 2}, {2, 2}, {3, 1}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {0, 3}, {REST, 4},
    };
    melody(s, tune, BHAIRAV, SA * 2, 0.2, rng);
    return finish(s);
}

SoundBuffer evening_flute(uint64_t seed) {
    Rng rng(seed);
    Stereo s(samples(BEATS));
    drone(s, SA, 1.5, 0.18);
    const std::vector<float> bell = big_bell(523, 8.0, seed + 2);
    s.add(bell, 0.0, 0.12, 0.4);
    s.add(bell, 32.0, 0.09, 0.6);
    // Yaman at dusk: a slow climb to the high Sa and a long way home.
    const std::vector<Note> tune = {
        {-1, 1}, {1, 1}, {2, 2}, {REST, 1}, {2, 1}, {3, 1}, {4, 3},    {3, 1}, {2, 1},    {1, 1},
        {2, 3},  {4, 1}, {5, 1}, {6, 1},    {7, 4}, {6, 1}, {5, 1},    {4, 2}, {REST, 1}, {5, 1},
        {3, 1},  {2, 1}, {1, 2}, {2, 1},    {1, 1}, {0, 4}, {REST, 2}, {2, 2}, {4, 2},    {6, 2},
        {7, 2},  {6, 1}, {4, 1}, {3, 1},    {2, 1}, {1, 1}, {-1, 1},   {0, 4},
    };
    melody(s, tune, YAMAN, SA * 2, 0.26, rng);
    return finish(s);
}

SoundBuffer bells_and_conch(uint64_t seed) {
    Rng rng(seed);
    Stereo s(samples(BEATS));
    drone(s, SA, 1.5, 0.13);
    // Three temple bells of different sizes rung in a slow pattern.
    const std::vector<float> bells[3] = {big_bell(330, 9.0, seed + 3), big_bell(440, 8.0, seed + 4),
                                         big_bell(587, 7.0, seed + 5)};
    const int pattern[8] = {0, 2, 1, 2, 0, 1, 2, 1};
    for (int b = 0; b < int(BEATS); b += 2) {
        const int k = pattern[(b / 2) % 8];
        s.add(bells[k], double(b) + 0.01 * rng.randfn(), 0.16 + 0.04 * rng.randf(), 0.25 + 0.25 * k);
    }
    const std::vector<float> ghanti = small_bell(1480, 0.4, {1.0, 2.32, 4.25, 6.63});
    for (int k = 0; k < 24; ++k)
        s.add(ghanti, 16.0 + k * 0.2, 0.05, 0.8);
    for (int k = 0; k < 24; ++k)
        s.add(ghanti, 48.0 + k * 0.2, 0.05, 0.8);
    // The conch is blown twice, and a pentatonic call answers on the flute.
    s.add(conch(SA * 2, 5.0, rng), 0.5, 0.3, 0.5);
    s.add(conch(SA * 2, 4.0, rng), 32.5, 0.26, 0.5);
    const std::vector<Note> call = {{REST, 8},  {0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 2}, {4, 1}, {2, 1}, {1, 2}, {0, 4},
                                    {REST, 16}, {4, 1}, {5, 1}, {7, 2}, {5, 1}, {4, 1}, {2, 2}, {1, 2}, {0, 4}};
    melody(s, call, BHUPALI, SA * 2, 0.17, rng);
    return finish(s);
}

} // namespace

SoundBuffer temple_bell(uint64_t seed) {
    std::vector<float> out = big_bell(440, 7.0, seed);
    normalize(out, 0.9f);
    fade_edges(out, 0.0005, 1.0);
    return mono(std::move(out));
}

SoundBuffer temple_track(uint64_t seed, int which) {
    switch (which) {
    case 0:
        return morning_aarti(seed);
    case 1:
        return evening_flute(seed);
    default:
        return bells_and_conch(seed);
    }
}

} // namespace SoundSynth
} // namespace hv
