// The sound bake: every sound the game names is in the baked audio folder and
// decodes, each loop's end runs on into its start without a step, the long
// loops come back from Ogg at the length they were made, and a bake repeats
// byte for byte.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SoundBake.h"
#include "SoundSynth.h"
#include "TestUtil.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/core/Files.h"

using namespace hvtest;

namespace {

std::string assets_dir() {
    const char* env = std::getenv("HILLVANE_ASSETS_DIR");
    return env && *env ? std::string(env) : std::string(HV_BUILD_DIR) + "/assets";
}

// Every sound file the game loads by name, in the folder's name for it.
const char* const NAMED[] = {
    "car_low",   "car_high",   "bike_low",  "bike_high",   "start_car", "start_bike", "horn_car", "horn_bike",
    "horn_air",  "horn_bulb",  "horn_bell", "horn_tune",   "click",     "shutter",    "crash",    "thud",
    "door_open", "door_close", "stand",     "whoosh",      "wind",      "birdsong",   "rain",     "rain_heavy",
    "thunder_1", "thunder_2",  "fire",      "rockfall",    "loader",    "beep",       "roll",     "step_1",
    "step_2",    "step_3",     "step_4",    "temple_bell", "temple_1",  "temple_2",   "temple_3",
};

const hv::SoundBake::Entry* entry(const std::string& name) {
    for (const auto& e : hv::SoundBake::entries())
        if (e.name == name) return &e;
    return nullptr;
}

std::shared_ptr<hv::AudioStreamSample> decode_baked(const hv::SoundBake::Entry& e, std::string& why) {
    std::string bytes;
    if (!hv::Files::read(hv::Files::join(assets_dir(), e.file()), bytes)) {
        why = "missing";
        return nullptr;
    }
    return hv::AudioDecoder::decode(bytes, &why);
}

// The sound as it plays, left and right interleaved (a mono sound the same on both).
std::vector<float> played_lr(const hv::AudioStreamSample& s) {
    std::vector<float> lr;
    lr.reserve(size_t(s.frame_count()) * 2);
    for (int64_t i = 0; i < s.frame_count(); ++i)
        for (int c = 0; c < 2; ++c)
            lr.push_back(s.sample(i, c));
    return lr;
}

// Whether a loop joins up: the step from its last frame to its first, and the
// bend there (how far the first frame lies off the line of the last two), are
// no bigger than what the sound does almost everywhere else (its 99.9th
// percentile). A click or a cut-off wave at the seam stands out above that.
// `allow` widens both limits by that much (the coding noise of a lossy file).
bool seam_joins(const std::vector<float>& lr, std::string& why, float allow = 0.0f) {
    const size_t n = lr.size() / 2;
    if (n < 8) {
        why = "too short";
        return false;
    }
    for (int c = 0; c < 2; ++c) {
        auto x = [&](size_t i) { return lr[(i % n) * 2 + size_t(c)]; };
        std::vector<float> steps, bends;
        steps.reserve(n);
        bends.reserve(n);
        for (size_t i = 2; i < n; ++i) {
            steps.push_back(std::fabs(x(i) - x(i - 1)));
            bends.push_back(std::fabs(x(i) - 2 * x(i - 1) + x(i - 2)));
        }
        auto p999 = [](std::vector<float> v) {
            const size_t k = size_t(double(v.size()) * 0.999);
            std::nth_element(v.begin(), v.begin() + long(k), v.end());
            return v[k];
        };
        const float step_lim = p999(steps) + 1e-4f + allow, bend_lim = p999(bends) + 1e-4f + allow;
        const float seam_step = std::fabs(x(0) - x(n - 1));
        const float seam_bend =
            std::max(std::fabs(x(0) - 2 * x(n - 1) + x(n - 2)), std::fabs(x(1) - 2 * x(0) + x(n - 1)));
        if (seam_step > step_lim || seam_bend > bend_lim) {
            why = "channel " + std::to_string(c) + ": step " + std::to_string(seam_step) + " (limit " +
                  std::to_string(step_lim) + "), bend " + std::to_string(seam_bend) + " (limit " +
                  std::to_string(bend_lim) + ")";
            return false;
        }
    }
    return true;
}

std::vector<float> tone(double hz, double seconds) {
    std::vector<float> lr;
    const int n = int(seconds * 48000);
    for (int i = 0; i < n; ++i) {
        const float v = float(0.5 * std::sin(2 * 3.14159265358979 * hz * i / 48000.0));
        lr.push_back(v);
        lr.push_back(v);
    }
    return lr;
}

} // namespace

TEST(SoundBakeFiles, EveryNamedSoundIsBakedAndDecodes) {
    ASSERT_TRUE(hv::Files::is_dir(assets_dir() + "/audio")) << "no baked audio folder";
    for (const char* name : NAMED) {
        SCOPED_TRACE(name);
        const hv::SoundBake::Entry* e = entry(name);
        ASSERT_NE(e, nullptr);
        std::string why;
        auto s = decode_baked(*e, why);
        ASSERT_TRUE(s) << why;
        EXPECT_EQ(s->sample_rate(), 48000);
        EXPECT_GT(s->frame_count(), 48000 / 50);
        float peak = 0.0f;
        bool finite = true;
        for (float v : played_lr(*s)) {
            finite = finite && std::isfinite(v);
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(peak, 0.05f) << "silent";
        EXPECT_LE(peak, 1.0f);
        // The long loops are Ogg Vorbis, the rest WAV, as their file names say.
        std::string head;
        ASSERT_TRUE(hv::Files::read(hv::Files::join(assets_dir(), e->file()), head));
        EXPECT_EQ(head.substr(0, 4), e->ogg ? "OggS" : "RIFF");
        // The listening sheet has its picture.
        EXPECT_TRUE(hv::Files::exists(hv::Files::dirname(assets_dir()) + "/sound_previews/" + name + ".png"));
    }
    // The temple's radio pieces last a minute or more.
    for (const char* name : {"temple_1", "temple_2", "temple_3"}) {
        std::string why;
        auto s = decode_baked(*entry(name), why);
        ASSERT_TRUE(s) << why;
        EXPECT_GE(s->length(), 60.0) << name;
    }
}

TEST(SoundBakeFiles, EveryLoopJoinsItsStartWithoutAStep) {
    int loops = 0;
    for (const auto& e : hv::SoundBake::entries()) {
        if (!e.loop) continue;
        SCOPED_TRACE(e.name);
        ++loops;
        std::string why;
        auto s = decode_baked(e, why);
        ASSERT_TRUE(s) << why;
        const std::vector<float> baked = played_lr(*s);
        float allow = 0.0f;
        if (e.ogg) {
            // A lossy file is held to the sound as made: that runs on into its
            // start as smoothly as anywhere else...
            const hv::SoundBuffer made = e.make();
            std::vector<float> lr;
            for (int64_t i = 0; i < made.frames(); ++i)
                for (int c = 0; c < 2; ++c)
                    lr.push_back(made.data[size_t(i * made.channels + std::min(c, made.channels - 1))]);
            EXPECT_TRUE(seam_joins(lr, why)) << "as made: " << why;
            // ...Vorbis gives back exactly the frames it was given, so the seam stays put...
            ASSERT_EQ(s->frame_count(), made.frames());
            // ...and the file may differ from the sound only by the coder's usual noise.
            std::vector<float> err(lr.size());
            for (size_t i = 0; i < lr.size(); ++i)
                err[i] = std::fabs(baked[i] - lr[i]);
            std::nth_element(err.begin(), err.begin() + long(err.size() * 999 / 1000), err.end());
            allow = 2.0f * err[err.size() * 999 / 1000];
        }
        EXPECT_TRUE(seam_joins(baked, why, allow)) << "as baked: " << why;
    }
    EXPECT_GE(loops, 14);
}

TEST(SoundBakeFiles, TheSeamCheckCatchesABrokenLoop) {
    std::string why;
    // A whole number of cycles runs on; a quarter cycle short ends mid-wave.
    EXPECT_TRUE(seam_joins(tone(440.0, 1.0), why)) << why;
    EXPECT_FALSE(seam_joins(tone(440.25, 1.0), why));
    EXPECT_NE(why.find("step"), std::string::npos);
}

TEST(SoundBakeRun, RepeatsByteForByteAndNamesWhatFails) {
    TempDir tmp;
    std::string error;
    LogCapture quiet;
    const std::vector<std::string> some = {"car_low", "click", "wind"};
    ASSERT_TRUE(hv::SoundBake::run(tmp.file("assets"), tmp.file("previews"), error, some)) << error;
    for (const auto& name : some) {
        const hv::SoundBake::Entry* e = entry(name);
        std::string a, b;
        ASSERT_TRUE(hv::Files::read(hv::Files::join(assets_dir(), e->file()), a)) << name;
        ASSERT_TRUE(hv::Files::read(tmp.file("assets/" + e->file()), b)) << name;
        EXPECT_TRUE(a == b) << name << " differs between two bakes";
        EXPECT_TRUE(hv::Files::exists(tmp.file("previews/" + name + ".png")));
    }
    ASSERT_TRUE(tmp.write("blocker", "a file where a folder should be"));
    EXPECT_FALSE(hv::SoundBake::run(tmp.file("blocker/assets"), "", error, some));
    EXPECT_NE(error.find("audio"), std::string::npos) << error;
    EXPECT_FALSE(hv::SoundBake::run("", "", error));
}

TEST(SoundBakeSynth, TheHornsSoundTheirTwoTones) {
    // The car's horn holds its pair of tones, 415 and 494 Hz: each stands well
    // above the spectrum between them.
    const hv::SoundBuffer h = hv::SoundSynth::horn_car(1);
    auto level = [&](double hz) {
        double re = 0, im = 0;
        for (int64_t i = 0; i < h.frames(); ++i) {
            const double w = 2 * 3.14159265358979 * hz * double(i) / h.rate;
            re += h.data[size_t(i)] * std::cos(w);
            im += h.data[size_t(i)] * std::sin(w);
        }
        return std::sqrt(re * re + im * im);
    };
    const double between = level(455.0);
    EXPECT_GT(level(415.0), 20 * between);
    EXPECT_GT(level(494.0), 20 * between);
}
