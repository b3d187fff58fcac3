// Engines, horns, tyres and the road works' loader and beeper.
//
// An engine is its firing pulses (one per cylinder per two turns of the crank)
// pushed through the exhaust: a few pipe resonances in parallel, a muffler's
// low-pass and a little saturation. The loops hold a whole number of engine
// cycles, with each firing a little stronger or weaker than the last, and the
// pulses that ring over the end are folded back onto the start.
#include <algorithm>
#include <cmath>

#include "SoundSynth.h"

namespace hv {
namespace SoundSynth {

using namespace SoundDsp;

namespace {

struct Pipe {
    double hz, q, gain;
};

struct EngineModel {
    // Where each cylinder fires within the engine cycle (0..1 of two turns) and how hard.
    std::vector<double> fire_at;
    std::vector<double> fire_amp;
    double pulse_ms = 3.0;
    double jitter = 0.1; // spread of the firing strength
    double rough = 0.15; // combustion noise riding on each pulse
    std::vector<Pipe> pipes;
    double direct = 0.3; // pulse heard straight from the tailpipe
    double muffler_hz = 2500;
    double drive = 1.6;  // saturation
    double intake = 0.0; // intake and valve hiss at high revs
    double intake_hz = 1800;
};

EngineModel car_model() {
    EngineModel m;
    // Four in line: 1-3-4-2 evenly every half turn.
    m.fire_at = {0.0, 0.25, 0.5, 0.75};
    m.fire_amp = {1.0, 0.93, 0.97, 0.9};
    m.pulse_ms = 3.2;
    m.pipes = {{95, 3.5, 1.0}, {210, 4.0, 0.7}, {460, 3.0, 0.35}, {1150, 2.0, 0.12}};
    m.direct = 0.25;
    m.muffler_hz = 2200;
    return m;
}

EngineModel bike_model() {
    EngineModel m;
    // A twin with a 270-degree crank: the uneven beat of a roadster.
    m.fire_at = {0.0, 0.375};
    m.fire_amp = {1.0, 0.9};
    m.pulse_ms = 2.2;
    m.jitter = 0.14;
    m.rough = 0.25;
    m.pipes = {{80, 3.0, 1.0}, {300, 3.5, 0.6}, {780, 3.0, 0.35}, {2100, 2.5, 0.15}};
    m.direct = 0.45;
    m.muffler_hz = 3800;
    m.drive = 2.2;
    return m;
}

// One firing: a sharp pressure pulse with a little ragged combustion noise.
void add_pulse(std::vector<float>& exc, double at_s, double amp, const EngineModel& m, Rng& rng, bool wrap) {
    const int64_t start = int64_t(std::floor(at_s * RATE));
    const int64_t len = std::max<int64_t>(samples(m.pulse_ms / 1000.0), 4);
    for (int64_t k = 0; k < len * 3; ++k) {
        double x;
        if (k < len)
            x = std::sin(PI * double(k) / double(len));
        else
            x = -0.3 * std::sin(PI * double(k - len) / double(2 * len)); // the rebound
        x += m.rough * white(rng) * std::exp(-double(k) / double(len));
        put(exc, start + k, float(amp * x), wrap);
    }
}

// The exhaust and muffler over the pulse train; `loop` keeps the result periodic.
std::vector<float> exhaust(const std::vector<float>& exc, const EngineModel& m, bool loop, Rng& rng,
                           const std::vector<float>* rev_env) {
    std::vector<float> out(exc.size(), 0.0f);
    for (const Pipe& p : m.pipes) {
        std::vector<float> band = exc;
        Biquad bp = Biquad::bandpass(p.hz, p.q);
        auto f = [&bp](float x) { return bp.run(x); };
        loop ? filter_loop(band, f) : filter_once(band, f);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += float(p.gain) * band[i];
    }
    for (size_t i = 0; i < out.size(); ++i)
        out[i] += float(m.direct) * exc[i];
    if (m.intake > 0) {
        // Valve and intake hiss, swelling with each firing.
        std::vector<float> hiss(exc.size());
        Biquad bp = Biquad::bandpass(m.intake_hz, 1.2);
        float env = 0.0f;
        for (size_t i = 0; i < hiss.size(); ++i) {
            env = std::max(std::fabs(exc[i]), env * 0.9995f);
            hiss[i] = white(rng) * (0.3f + env);
        }
        auto f = [&bp](float x) { return bp.run(x); };
        loop ? filter_loop(hiss, f) : filter_once(hiss, f);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += float(m.intake) * hiss[i] * (rev_env ? (*rev_env)[i] : 1.0f);
    }
    Biquad lp1 = Biquad::lowpass(m.muffler_hz, 0.6), lp2 = Biquad::lowpass(m.muffler_hz * 1.5, 0.6);
    Biquad hp = Biquad::highpass(28, 0.7);
    auto f = [&](float x) { return hp.run(lp2.run(lp1.run(x))); };
    loop ? filter_loop(out, f) : filter_once(out, f);
    normalize(out, 1.0f);
    const double d = m.drive;
    for (float& x : out)
        x = float(std::tanh(d * x) / std::tanh(d));
    return out;
}

// A steady engine: a whole number of cycles at `rpm` near `seconds` long.
SoundBuffer engine_loop(const EngineModel& m, double rpm, double seconds, uint64_t seed) {
    Rng rng(seed);
    const double cycle_s = 120.0 / rpm; // two turns
    const int cycles = std::max(1, int(std::lround(seconds / cycle_s)));
    const int64_t n = samples(cycles * cycle_s);
    const double exact_cycle = double(n) / RATE / cycles;
    std::vector<float> exc(size_t(n), 0.0f);
    for (int c = 0; c < cycles; ++c)
        for (size_t k = 0; k < m.fire_at.size(); ++k) {
            const double amp = m.fire_amp[k] * (1.0 + m.jitter * rng.randfn());
            // A hair of timing wander, as no two combustions are alike.
            const double at = (c + m.fire_at[k]) * exact_cycle + 0.00008 * rng.randfn();
            add_pulse(exc, at, amp, m, rng, true);
        }
    std::vector<float> out = exhaust(exc, m, true, rng, nullptr);
    normalize(out, 0.8f);
    return mono(std::move(out));
}

// An engine whose speed follows `rpm_at(t)`; pulses only where `fires(t)` says the cylinders catch.
std::vector<float> engine_run(const EngineModel& m, double seconds, const std::function<double(double)>& rpm_at,
                              const std::function<double(double)>& strength, Rng& rng) {
    const int64_t n = samples(seconds);
    std::vector<float> exc(size_t(n), 0.0f);
    double phase = 0.0; // in engine cycles
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        const double next = phase + rpm_at(t) / 120.0 / RATE;
        for (size_t k = 0; k < m.fire_at.size(); ++k) {
            const double fire = std::floor(phase) + m.fire_at[k];
            const double fire2 = fire + 1.0;
            for (double f : {fire, fire2})
                if (f > phase && f <= next) {
                    const double amp = strength(t) * m.fire_amp[k] * (1.0 + m.jitter * rng.randfn());
                    add_pulse(exc, t, amp, m, rng, false);
                }
        }
        phase = next;
    }
    return exc;
}

SoundBuffer engine_start(const EngineModel& m, double crank_s, double catch_rpm, double idle, double seconds,
                         double motor_hz, uint64_t seed) {
    Rng rng(seed);
    // Cranking turns the engine at a couple of hundred rpm against compression;
    // then it catches, flares and settles to idle.
    auto rpm_at = [=](double t) {
        if (t < crank_s) return 220.0 + 60.0 * std::sin(2 * PI * 7.0 * t);
        const double u = t - crank_s;
        const double flare = catch_rpm * (1.0 - std::exp(-u / 0.08));
        return idle + (flare - idle + 200.0) * std::exp(-u / 0.45);
    };
    auto strength = [=](double t) { return t < crank_s ? 0.08 : 1.0; };
    std::vector<float> exc = engine_run(m, seconds, rpm_at, strength, rng);
    std::vector<float> out = exhaust(exc, m, false, rng, nullptr);
    // The starter motor: a buzzing whine that labours with each compression.
    const int64_t crank_n = samples(crank_s + 0.05);
    Biquad bp = Biquad::bandpass(motor_hz * 3.0, 1.5);
    double ph = 0.0;
    for (int64_t i = 0; i < crank_n && i < int64_t(out.size()); ++i) {
        const double t = double(i) / RATE;
        const double labour = 1.0 - 0.25 * (0.5 + 0.5 * std::sin(2 * PI * 7.0 * t));
        ph += motor_hz * labour / RATE;
        const double saw = 2.0 * (ph - std::floor(ph)) - 1.0;
        const double env = std::min(1.0, t / 0.03) * std::min(1.0, (crank_s + 0.05 - t) / 0.05);
        out[size_t(i)] += float(0.35 * env * (0.6 * bp.run(float(saw)) + 0.25 * saw + 0.05 * white(rng)));
    }
    normalize(out, 0.85f);
    fade_edges(out, 0.003, 0.25);
    return mono(std::move(out));
}

// An electric horn: a diaphragm slapping against its stop at each tone's
// frequency (a hard-clipped sine, rich in harmonics), heard through the horn's
// trumpet (two formant bands and a high-pass). Whole-hertz tones in a whole
// second of loop repeat exactly.
SoundBuffer electric_horn(const std::vector<double>& tones, double clip, const std::vector<Pipe>& formants,
                          double hp_hz, double seconds, uint64_t seed) {
    Rng rng(seed);
    const int64_t n = samples(seconds);
    std::vector<float> raw(size_t(n), 0.0f);
    for (size_t k = 0; k < tones.size(); ++k) {
        const double f = tones[k];
        for (int64_t i = 0; i < n; ++i) {
            const double t = double(i) / RATE;
            const double s = std::sin(2 * PI * f * t + 0.7 * double(k));
            raw[size_t(i)] += float(std::tanh(clip * s) / tones.size());
        }
    }
    // The buzz of the contact points.
    for (float& x : raw)
        x += 0.02f * white(rng);
    std::vector<float> out(raw.size(), 0.0f);
    for (const Pipe& p : formants) {
        std::vector<float> band = raw;
        Biquad bp = Biquad::bandpass(p.hz, p.q);
        filter_loop(band, [&bp](float x) { return bp.run(x); });
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += float(p.gain) * band[i];
    }
    for (size_t i = 0; i < out.size(); ++i)
        out[i] += 0.35f * raw[i];
    Biquad hp = Biquad::highpass(hp_hz, 0.7), lp = Biquad::lowpass(7000, 0.7);
    filter_loop(out, [&](float x) { return lp.run(hp.run(x)); });
    normalize(out, 0.85f);
    return mono(std::move(out));
}

// A plucked or struck body as a set of decaying partials.
void add_strike(std::vector<float>& buf, double t0, double f0, const std::vector<double>& ratios,
                const std::vector<double>& amps, const std::vector<double>& taus, double gain, bool wrap) {
    for (size_t k = 0; k < ratios.size(); ++k)
        add_partial(buf, t0, f0 * ratios[k], gain * amps[k], taus[k], wrap);
}

} // namespace

SoundBuffer car_low(uint64_t seed) { return engine_loop(car_model(), 1400, 2.0, seed); }

SoundBuffer car_high(uint64_t seed) {
    EngineModel m = car_model();
    m.pulse_ms = 1.6;
    m.intake = 0.22;
    m.muffler_hz = 3400;
    m.drive = 2.0;
    return engine_loop(m, 4000, 1.5, seed);
}

SoundBuffer bike_low(uint64_t seed) { return engine_loop(bike_model(), 1250, 2.0, seed); }

SoundBuffer bike_high(uint64_t seed) {
    EngineModel m = bike_model();
    m.pulse_ms = 1.2;
    m.intake = 0.3;
    m.intake_hz = 2600;
    m.muffler_hz = 5000;
    return engine_loop(m, 4200, 1.5, seed);
}

SoundBuffer start_car(uint64_t seed) { return engine_start(car_model(), 0.75, 1700, 850, 2.2, 95, seed); }

SoundBuffer start_bike(uint64_t seed) { return engine_start(bike_model(), 0.45, 2100, 1050, 1.8, 140, seed); }

SoundBuffer horn_car(uint64_t seed) {
    // The usual pair of a low and a high horn, about a minor third apart.
    return electric_horn({415, 494}, 4.0, {{2300, 3.0, 1.0}, {3400, 4.0, 0.6}}, 300, 1.0, seed);
}

SoundBuffer horn_bike(uint64_t seed) {
    // One small disc horn: a single bright tone, thinner than the car's.
    return electric_horn({560, 561}, 3.0, {{2800, 3.5, 1.0}, {4200, 4.0, 0.4}}, 450, 1.0, seed);
}

SoundBuffer horn_air(uint64_t seed) {
    // Three trumpets of a truck horn in a major chord, low and brassy.
    Rng rng(seed);
    const int64_t n = samples(1.0);
    std::vector<float> raw(size_t(n), 0.0f);
    // Each trumpet's reed starts at its own point of the wave, so the three never snap together.
    const double offsets[] = {0.0, 0.37, 0.71};
    for (int k = 0; k < 3; ++k)
        for (int64_t i = 0; i < n; ++i) {
            const double f = (k == 0 ? 220.0 : k == 1 ? 277.0 : 330.0);
            const double p = f * double(i) / RATE + offsets[k];
            raw[size_t(i)] += float((2.0 * (p - std::floor(p)) - 1.0) / 3.0);
        }
    for (float& x : raw)
        x += 0.03f * white(rng);
    std::vector<float> out(raw.size(), 0.0f);
    for (const Pipe& p : std::vector<Pipe>{{650, 2.5, 1.0}, {1450, 3.0, 0.7}, {2600, 3.0, 0.3}}) {
        std::vector<float> band = raw;
        Biquad bp = Biquad::bandpass(p.hz, p.q);
        filter_loop(band, [&bp](float x) { return bp.run(x); });
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += float(p.gain) * band[i];
    }
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = float(std::tanh(2.5 * (out[i] + 0.3 * raw[i])));
    normalize(out, 0.85f);
    return mono(std::move(out));
}

SoundBuffer horn_bulb(uint64_t seed) {
    // Squeeze and let go: two honks of a reed in a rubber bulb, a second apart.
    Rng rng(seed);
    const int64_t n = samples(1.0);
    std::vector<float> out(size_t(n), 0.0f);
    for (double t0 : {0.0, 0.5}) {
        const int64_t len = samples(0.32);
        std::vector<float> honk(static_cast<size_t>(len));
        double ph = 0.0;
        for (int64_t i = 0; i < len; ++i) {
            const double t = double(i) / RATE;
            const double f = 330.0 - 40.0 * t / 0.32;
            ph += f / RATE;
            const double sq = (ph - std::floor(ph)) < 0.3 ? 1.0 : -0.43;
            const double env = std::min(1.0, t / 0.02) * std::min(1.0, (0.32 - t) / 0.08);
            honk[size_t(i)] = float(env * (sq + 0.1 * white(rng)));
        }
        Biquad bp = Biquad::bandpass(1000, 1.2);
        filter_once(honk, [&bp](float x) { return bp.run(x) * 1.4f; });
        add_at(out, honk, samples(t0), 1.0f, true);
    }
    normalize(out, 0.85f);
    return mono(std::move(out));
}

SoundBuffer horn_bell(uint64_t seed) {
    // A handlebar bell: a thin steel dome struck twice by its clapper.
    (void)seed;
    const int64_t n = samples(1.0);
    std::vector<float> out(size_t(n), 0.0f);
    const std::vector<double> ratios = {1.0, 1.59, 2.14, 2.83, 3.6};
    const std::vector<double> amps = {1.0, 0.6, 0.45, 0.3, 0.2};
    const std::vector<double> taus = {0.35, 0.25, 0.18, 0.12, 0.08};
    for (double t0 : {0.0, 0.16, 0.5, 0.66})
        add_strike(out, t0, 2050, ratios, amps, taus, 0.5, true);
    normalize(out, 0.8f);
    return mono(std::move(out));
}

SoundBuffer horn_tune(uint64_t seed) {
    // A musical horn's little phrase on a square-wave buzzer, two seconds round.
    (void)seed;
    const double notes[] = {392.0, 523.25, 659.25, 783.99, 659.25, 523.25, 587.33, 392.0};
    const int64_t n = samples(2.0);
    std::vector<float> out(size_t(n), 0.0f);
    for (int k = 0; k < 8; ++k) {
        const int64_t len = samples(0.24);
        std::vector<float> note(static_cast<size_t>(len));
        for (int64_t i = 0; i < len; ++i) {
            const double t = double(i) / RATE;
            const double p = notes[k] * t;
            const double sq = (p - std::floor(p)) < 0.5 ? 1.0 : -1.0;
            const double env = std::min(1.0, t / 0.005) * std::min(1.0, (0.24 - t) / 0.02);
            note[size_t(i)] = float(env * sq);
        }
        add_at(out, note, samples(0.25 * k), 0.5f, true);
    }
    Biquad lp = Biquad::lowpass(4500, 0.7), hp = Biquad::highpass(250, 0.7);
    filter_loop(out, [&](float x) { return hp.run(lp.run(x)); });
    normalize(out, 0.8f);
    return mono(std::move(out));
}

SoundBuffer roll(uint64_t seed) {
    // Tyres on tarmac: a low rumble of noise with the tread's faint beat.
    Rng rng(seed);
    const int64_t n = samples(3.0);
    std::vector<float> out(static_cast<size_t>(n));
    for (auto& x : out)
        x = white(rng);
    Biquad lp = Biquad::lowpass(420, 0.8), lp2 = Biquad::lowpass(900, 0.7), hp = Biquad::highpass(60, 0.7);
    filter_loop(out, [&](float x) { return hp.run(lp2.run(lp.run(x))); });
    // 24 tread beats a second, a whole number over the loop.
    std::vector<float> grain = smooth_noise(n, samples(0.25), rng);
    for (int64_t i = 0; i < n; ++i) {
        const double t = double(i) / RATE;
        out[size_t(i)] *= float(1.0 + 0.12 * std::sin(2 * PI * 24.0 * t) + 0.25 * grain[size_t(i)]);
    }
    normalize(out, 0.7f);
    return mono(std::move(out));
}

SoundBuffer loader(uint64_t seed) {
    // The road crew's loader: a six-cylinder diesel at a working idle, with the
    // whine of its hydraulic pump.
    EngineModel m;
    m.fire_at = {0.0, 1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6};
    m.fire_amp = {1.0, 0.95, 0.97, 0.92, 0.98, 0.94};
    m.pulse_ms = 4.5;
    m.rough = 0.45; // diesel knock
    m.pipes = {{70, 3.0, 1.0}, {160, 3.5, 0.7}, {390, 3.0, 0.4}, {1300, 2.0, 0.25}};
    m.direct = 0.35;
    m.muffler_hz = 1800;
    m.drive = 2.2;
    SoundBuffer b = engine_loop(m, 1100, 3.0, seed);
    // The pump's whine, tuned to a whole number of cycles over the loop.
    const double n = double(b.frames());
    const double whine = std::round(740.0 * n / RATE) * RATE / n;
    for (int64_t i = 0; i < b.frames(); ++i) {
        const double t = double(i) / RATE;
        b.data[size_t(i)] =
            float(0.85 * b.data[size_t(i)] + 0.06 * std::sin(2 * PI * whine * t) + 0.03 * std::sin(4 * PI * whine * t));
    }
    return b;
}

SoundBuffer beep(uint64_t seed) {
    // A reversing beeper: half a second on, half off.
    (void)seed;
    const int64_t n = samples(1.0);
    std::vector<float> out(size_t(n), 0.0f);
    const int64_t on = samples(0.5);
    for (int64_t i = 0; i < on; ++i) {
        const double t = double(i) / RATE;
        const double env = std::min(1.0, t / 0.004) * std::min(1.0, (0.5 - t) / 0.004);
        const double p = 1000.0 * t;
        const double sq = (p - std::floor(p)) < 0.5 ? 1.0 : -1.0;
        out[size_t(i)] = float(env * (0.7 * std::sin(2 * PI * p) + 0.15 * sq));
    }
    Biquad lp = Biquad::lowpass(5000, 0.7);
    filter_loop(out, [&](float x) { return lp.run(x); });
    normalize(out, 0.8f);
    return mono(std::move(out));
}

} // namespace SoundSynth
} // namespace hv
