/*
 * Feeds sounds with known sample values to players and compares the mixed numbers, with no device
 * or clock involved. A player registers with the server it is given; each mix_frames call then
 * advances the playing ones, applies their gains, sends them down the bus chain and returns
 * interleaved left and right floats. Mixing is what moves time here, so consecutive calls continue
 * where the last one stopped, and finished handlers run within them. The first tests call the
 * sample stream directly with a cursor, which holds the position apart from the shared sound data.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/AudioStreamGenerator.h"
#include "engine/audio/AudioStreamSample.h"
#include "engine/core/SceneTree.h"

using namespace hv;

namespace {

constexpr int RATE = AudioServer::MIX_RATE;

// With one repeated value the mixed output is that value times the gains. 0.5, 0.25 and 0.125 are
// exact in 16 bits, but 1.0 is held as 32767 / 32768.
std::shared_ptr<AudioStreamSample> constant(int frames, float value = 0.5f, int rate = RATE) {
    return AudioStreamSample::from_samples(std::vector<float>(size_t(frames), value), 1, rate);
}

// A ramp whose every frame differs, so any skipped or repeated frame shows.
std::shared_ptr<AudioStreamSample> ramp(int frames) {
    // Steps of 1/1024 are 32 steps of 16 bits, so the values are held exactly, up to 1023 frames;
    // beyond that they would reach full scale and clamp. Counting from 1 keeps the first frame
    // from being silent.
    std::vector<float> s(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        s[2 * size_t(i)] = float(i + 1) / 1024.0f;
        s[2 * size_t(i) + 1] = -float(i + 1) / 1024.0f;
    }
    return AudioStreamSample::from_samples(s, 2, RATE);
}

// A frame counts once if either side is not zero, so this measures a duration only for sounds with
// no silent frame of their own.
int sounding_frames(const std::vector<float>& mix) {
    int n = 0;
    for (size_t k = 0; k + 1 < mix.size(); k += 2)
        if (mix[k] != 0.0f || mix[k + 1] != 0.0f) ++n;
    return n;
}

// Turns a linear gain into decibels, so 0.5 gives about -6.02. The gain must be above zero.
float db(float v) { return 20.0f * std::log10(v); }

} // namespace

TEST(AudioSample, MonoIsHeldMonoInSixteenBitsAndPlaysTheSameOnBothSides) {
    const int n = 1000;
    std::vector<float> wave(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        wave[size_t(i)] = 0.8f * float(std::sin(0.05 * i));
    auto s = AudioStreamSample::from_samples(wave, 1, RATE);
    // One 16-bit sample a frame: a quarter of the stereo float it once took.
    EXPECT_EQ(s->channels(), 1);
    EXPECT_EQ(s->frame_count(), n);
    EXPECT_EQ(s->frames().samples.size(), size_t(n));
    // 2000 bytes held against 8000 for two floats a frame.
    EXPECT_EQ(s->frames().bytes() * 4, size_t(n) * 2 * sizeof(float));
    for (int i = 0; i < n; ++i) {
        // Rounding to the nearest 16-bit step is off by half a step at most; the small extra
        // covers float arithmetic.
        ASSERT_NEAR(s->sample(i, 0), wave[size_t(i)], 0.5f / 32768 + 1e-7f) << i;
        ASSERT_EQ(s->sample(i, 1), s->sample(i, 0)) << i;
    }
    // Mixed with the player's two gains, each side the one value times its own.
    AudioCursor c;
    std::vector<float> out(size_t(n) * 2, 0.0f);
    s->mix(c, out.data(), n, 1.0, 0.3f, 0.7f);
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(out[2 * size_t(k)], s->sample(k, 0) * 0.3f) << k;
        ASSERT_EQ(out[2 * size_t(k) + 1], s->sample(k, 0) * 0.7f) << k;
    }
    // Asking for exactly the sound's length already ends the cursor; no further call is needed to
    // find the end.
    EXPECT_TRUE(c.ended);
    // Half steps fall midway between two frames, the same on both sides.
    AudioCursor h;
    std::vector<float> half(size_t(n) * 2, 0.0f);
    s->mix(h, half.data(), n, 0.5, 1.0f, 1.0f);
    // At rate 0.5 the 1000 output frames cover 500 source frames: output 2k falls on source frame
    // k and output 2k + 1 halfway to the next. The last source frame is left out because it has no
    // next one.
    for (int k = 0; k + 1 < n / 2; ++k) {
        const float a = s->sample(k, 0), b = s->sample(k + 1, 0);
        ASSERT_EQ(half[2 * size_t(2 * k)], a) << k;
        ASSERT_EQ(half[2 * size_t(2 * k + 1)], a + (b - a) * 0.5f) << k;
        ASSERT_EQ(half[2 * size_t(2 * k + 1) + 1], half[2 * size_t(2 * k + 1)]) << k;
    }
    // Through a player: the same on both sides.
    AudioServer server;
    AudioPlayer p("p", &server);
    p.set_stream(s);
    p.play();
    // A player at its default volume and pitch must pass the samples through bit for bit, which is
    // why the comparison is exact.
    auto mixed = server.mix_frames(n);
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(mixed[2 * size_t(k)], s->sample(k, 0)) << k;
        ASSERT_EQ(mixed[2 * size_t(k) + 1], s->sample(k, 0)) << k;
    }
}

TEST(AudioSample, StereoKeepsItsTwoSidesApart) {
    const int n = 300;
    auto s = ramp(n); // left rises, right falls
    EXPECT_EQ(s->channels(), 2);
    EXPECT_EQ(s->frame_count(), n);
    EXPECT_EQ(s->frames().samples.size(), size_t(2 * n));
    EXPECT_EQ(s->frames().bytes() * 2, size_t(n) * 2 * sizeof(float)); // half the stereo float
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(s->sample(i, 0), float(i + 1) / 1024.0f) << i; // exact in 16 bits
        ASSERT_EQ(s->sample(i, 1), -float(i + 1) / 1024.0f) << i;
    }
    AudioCursor c;
    std::vector<float> out(size_t(n) * 2, 0.0f);
    s->mix(c, out.data(), n, 1.0, 0.5f, 0.25f);
    for (int k = 0; k < n; ++k) {
        ASSERT_EQ(out[2 * size_t(k)], s->sample(k, 0) * 0.5f) << k;
        ASSERT_EQ(out[2 * size_t(k) + 1], s->sample(k, 1) * 0.25f) << k;
    }
    // Each side is interpolated from its own samples.
    AudioCursor h;
    // A quarter of the way from frame 10 to 11: the left side should read 11.25 / 1024 and the
    // right its negative.
    h.pos = 10.25;
    float two[2] = {0.0f, 0.0f};
    s->mix(h, two, 1, 1.0, 1.0f, 1.0f);
    EXPECT_EQ(two[0], s->sample(10, 0) + (s->sample(11, 0) - s->sample(10, 0)) * 0.25f);
    EXPECT_EQ(two[1], s->sample(10, 1) + (s->sample(11, 1) - s->sample(10, 1)) * 0.25f);
    EXPECT_GT(two[0], 0.0f);
    EXPECT_LT(two[1], 0.0f);
    // Streams over the same data share it, each with its own loop.
    auto other = std::make_shared<AudioStreamSample>(s->shared_frames(), RATE);
    // Set on the second stream only, so the first must still report no loop at the end.
    other->set_loop(true);
    EXPECT_EQ(other->shared_frames(), s->shared_frames());
    EXPECT_EQ(other->sample(7, 1), s->sample(7, 1));
    EXPECT_FALSE(s->loops());
}

TEST(AudioSample, SixteenBitsAreRoundedAndClampedAndOtherLayoutsAreSilent) {
    EXPECT_EQ(AudioStreamSample::to_int16(0.0f), 0);
    EXPECT_EQ(AudioStreamSample::to_int16(0.5f), 16384);
    EXPECT_EQ(AudioStreamSample::to_int16(-1.0f), -32768);
    // 1.0 scales to 32768, which does not fit, so the top is one step lower than the bottom and
    // full scale is not quite symmetric.
    EXPECT_EQ(AudioStreamSample::to_int16(1.0f), 32767);
    EXPECT_EQ(AudioStreamSample::to_int16(3.0f), 32767);
    EXPECT_EQ(AudioStreamSample::to_int16(-3.0f), -32768);
    EXPECT_EQ(AudioStreamSample::to_int16(NAN), 0);
    // Infinity is treated like NaN and becomes silence; it is not clamped to full scale as 3.0 is.
    EXPECT_EQ(AudioStreamSample::to_int16(INFINITY), 0);
    // 1.4 steps go to 1 and -1.6 steps to -2, so values are rounded to the nearest step and not
    // cut towards zero.
    EXPECT_EQ(AudioStreamSample::to_int16(1.4f / 32768), 1);
    EXPECT_EQ(AudioStreamSample::to_int16(-1.6f / 32768), -2);
    EXPECT_EQ(AudioStreamSample::to_float(-32768), -1.0f);
    // Reading a held sample as float and storing it again must not drift; the loop tries one value
    // in seven over the whole range.
    for (int q = -32768; q <= 32767; q += 7)
        ASSERT_EQ(AudioStreamSample::to_int16(AudioStreamSample::to_float(int16_t(q))), q);
    // Neither mono nor stereo: silence, which ends at once.
    for (int ch : {0, 3, 6, -1}) {
        auto s = AudioStreamSample::from_samples(std::vector<float>(60, 0.5f), ch, RATE);
        EXPECT_EQ(s->frame_count(), 0) << ch;
        // An empty sound must still end its cursor, or a player holding it would go on playing
        // nothing for good.
        AudioCursor c;
        float two[2] = {0.0f, 0.0f};
        s->mix(c, two, 1, 1.0, 1.0f, 1.0f);
        EXPECT_TRUE(c.ended) << ch;
        EXPECT_EQ(two[0], 0.0f) << ch;
    }
    // Built by hand to go round from_samples, so the stream's constructor has to turn away the
    // four channels itself. It takes a null pointer as an empty sound too.
    auto bad = std::make_shared<AudioSampleData>();
    bad->channels = 4;
    bad->samples.assign(40, 100);
    EXPECT_EQ(AudioStreamSample(bad, RATE).frame_count(), 0);
    EXPECT_EQ(AudioStreamSample(nullptr, RATE).frame_count(), 0);
    // A torn last stereo frame is dropped; reading outside the sound gives 0.
    auto odd = AudioStreamSample::from_samples({0.25f, -0.25f, 0.5f}, 2, RATE);
    EXPECT_EQ(odd->frame_count(), 1);
    EXPECT_EQ(odd->frames().samples.size(), 2u);
    EXPECT_EQ(odd->sample(0, 1), -0.25f);
    EXPECT_EQ(odd->sample(1, 0), 0.0f);
    EXPECT_EQ(odd->sample(-1, 0), 0.0f);
}

TEST(AudioMixer, BusGainsInDecibelsMultiplyDownTheChain) {
    // Gains multiply, so decibels add. In the fourth row -20 and +20 cancel back to 0.5; in the
    // fifth 0.5 * 0.25 * 2 * 0.5 * 0.8 is 0.1. The last row's -200 dB leaves a ten-billionth, well
    // under the tolerance.
    struct Case {
        float master_db, music_db, sub_db, player_db;
        float expect;
    } cases[] = {
        {0, 0, 0, 0, 0.5f},
        {db(0.5f), 0, 0, 0, 0.25f},
        {db(0.5f), db(0.5f), 0, 0, 0.125f},
        {0, -20, 0, 20, 0.5f},
        {db(0.25f), db(2.0f), db(0.5f), db(0.8f), 0.5f * 0.25f * 2.0f * 0.5f * 0.8f},
        {0, 0, -200, 0, 0.0f},
    };
    for (const auto& c : cases) {
        AudioServer server;
        server.add_bus("Music");
        server.add_bus("Sub", "Music"); // a bus sending into another bus, not Master
        server.set_bus_volume_db("Master", c.master_db);
        server.set_bus_volume_db("Music", c.music_db);
        server.set_bus_volume_db("Sub", c.sub_db);
        AudioPlayer p("p", &server);
        p.set_stream(constant(64));
        p.set_bus("Sub");
        p.set_volume_db(c.player_db);
        p.play();
        auto out = server.mix_frames(32);
        // Index 20 is the left side of frame 10 and index 21 its right side.
        EXPECT_NEAR(out[20], c.expect, 1e-5f) << c.master_db << " " << c.music_db << " " << c.sub_db;
        EXPECT_NEAR(out[21], c.expect, 1e-5f);
    }
}

TEST(AudioMixer, MuteSilencesOnlyWhatGoesThroughTheBus) {
    for (const char* muted : {"Master", "Music", "UI"}) {
        AudioServer server;
        server.add_bus("Music");
        server.add_bus("UI");
        AudioPlayer music("music", &server), click("click", &server);
        music.set_stream(constant(64, 0.25f));
        music.set_bus("Music");
        click.set_stream(constant(64, 0.5f));
        click.set_bus("UI");
        music.play();
        click.play();
        ASSERT_TRUE(server.set_bus_mute(muted, true));
        auto out = server.mix_frames(16);
        const std::string m = muted;
        // What remains is the sound that does not pass the muted bus: the click's 0.5 without
        // Music, the music's 0.25 without UI, nothing without Master.
        const float expect = (m == "Master") ? 0.0f : (m == "Music" ? 0.5f : 0.25f);
        EXPECT_FLOAT_EQ(out[10], expect) << muted;
        // Unmuting brings the sound straight back.
        server.set_bus_mute(muted, false);
        EXPECT_FLOAT_EQ(server.mix_frames(4)[0], 0.75f) << muted;
    }
}

TEST(AudioMixer, UnknownOrRemovedBusPlaysOnMaster) {
    AudioServer server;
    server.add_bus("Effects");
    server.set_bus_mute("Effects", true);
    AudioPlayer p("p", &server);
    p.set_stream(constant(64));
    // Naming a bus that does not exist is no error; the player is simply heard on Master.
    p.set_bus("Nowhere");
    p.play();
    EXPECT_FLOAT_EQ(server.mix_frames(1)[0], 0.5f);
    p.set_bus("Effects");
    EXPECT_FLOAT_EQ(server.mix_frames(1)[0], 0.0f);
    // The player still names the removed bus, so its sound falls back to Master, and the mute goes
    // away with the bus. Master is the fallback, so it cannot be removed.
    EXPECT_TRUE(server.remove_bus("Effects"));
    EXPECT_FALSE(server.remove_bus("Master"));
    EXPECT_FLOAT_EQ(server.mix_frames(1)[0], 0.5f);
}

TEST(AudioMixer, PitchScalesTheDuration) {
    // The length is 4800 frames times the mix rate over the stream's rate, divided by the pitch.
    // Pitch 2 at half the rate gives 4800 * 2 / 2, which is 4800 again.
    struct Case {
        float pitch;
        int stream_rate;
        int expect_frames;
    } cases[] = {
        {1.0f, RATE, 4800}, {2.0f, RATE, 2400}, {0.5f, RATE, 9600}, {1.0f, RATE / 2, 9600}, {2.0f, RATE / 2, 4800},
    };
    for (const auto& c : cases) {
        AudioServer server;
        AudioPlayer p("p", &server);
        p.set_stream(constant(4800, 0.5f, c.stream_rate));
        p.set_pitch_scale(c.pitch);
        int ended = 0;
        p.finished.connect([&] { ++ended; });
        p.play();
        // Longer than the longest case of 9600, so each sound ends within this one call and the
        // handler must have run exactly once when it returns.
        auto out = server.mix_frames(20000);
        EXPECT_EQ(sounding_frames(out), c.expect_frames) << c.pitch << " at " << c.stream_rate;
        EXPECT_FALSE(p.is_playing());
        EXPECT_EQ(ended, 1);
    }
}

TEST(AudioMixer, LoopRepeatsSampleExactAcrossBlocks) {
    const int n = 37; // not a divisor of the block size, so the wrap falls mid-block
    AudioServer server;
    AudioPlayer p("p", &server);
    auto s = ramp(n);
    s->set_loop(true);
    p.set_stream(s);
    p.play();
    std::vector<float> out;
    // 9 blocks of 16 are 144 frames: three full rounds of 37 and 33 frames of a fourth. The cursor
    // must carry over from block to block for the modulo below to hold.
    for (int b = 0; b < 9; ++b) {
        auto block = server.mix_frames(16);
        out.insert(out.end(), block.begin(), block.end());
    }
    for (int k = 0; k < 9 * 16; ++k) {
        ASSERT_EQ(out[2 * size_t(k)], s->sample(k % n, 0)) << "frame " << k;
        ASSERT_EQ(out[2 * size_t(k) + 1], s->sample(k % n, 1)) << "frame " << k;
    }
    EXPECT_TRUE(p.is_playing());
}

TEST(AudioMixer, LoopPointsPlayTheIntroOnceThenTheRange) {
    const int n = 20;
    AudioServer server;
    AudioPlayer p("p", &server);
    auto s = ramp(n);
    // The start is included and the end is not: frame 12 and those after it are not heard.
    s->set_loop_points(5, 12);
    p.set_stream(s);
    p.play();
    auto out = server.mix_frames(40);
    std::vector<int> expect;
    for (int i = 0; i < 12; ++i)
        expect.push_back(i);
    // The intro gives 12 frames, and four rounds of the 7-frame range (5 to 11) fill the remaining
    // 28.
    while (expect.size() < 40)
        for (int i = 5; i < 12 && expect.size() < 40; ++i)
            expect.push_back(i);
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(out[2 * size_t(k)], s->sample(expect[size_t(k)], 0)) << "frame " << k;
}

TEST(AudioMixer, PlayRestartsAndStopSilences) {
    AudioServer server;
    AudioPlayer p("p", &server);
    auto s = ramp(100);
    p.set_stream(s);
    p.play();
    server.mix_frames(50);
    EXPECT_NEAR(p.playback_position(), 50.0 / RATE, 1e-9);
    // Calling play on a sounding player starts it over from the beginning; it does not carry on
    // from frame 50.
    p.play();
    EXPECT_EQ(server.mix_frames(1)[0], s->sample(0, 0));
    // The start position is in seconds, so 10 / RATE lands on frame 10.
    p.play(10.0 / RATE);
    EXPECT_EQ(server.mix_frames(1)[0], s->sample(10, 0));
    p.stop();
    EXPECT_FALSE(p.is_playing());
    EXPECT_EQ(server.mix_frames(1)[0], 0.0f);
    // Starting past the end, however far, just ends; a loop wraps into range.
    for (double from : {1.0, 1e300}) {
        p.play(from);
        EXPECT_EQ(server.mix_frames(4)[0], 0.0f) << from;
        EXPECT_FALSE(p.is_playing()) << from;
    }
    s->set_loop(true);
    // With a loop the same start must be brought into range; a position left that large could no
    // longer advance by single frames.
    p.play(1e300);
    EXPECT_TRUE(std::isfinite(server.mix_frames(4)[0]));
    EXPECT_TRUE(p.is_playing());
    // No stream: play does nothing.
    AudioPlayer empty("e", &server);
    empty.play();
    EXPECT_FALSE(empty.is_playing());
}

TEST(AudioMixer, PauseHoldsPlayersUnlessTheyRunWhilePaused) {
    AudioServer server;
    SceneTree tree;
    // These players sit in a scene tree because the pause state they obey is the tree's.
    auto* music = tree.root()->add<AudioPlayer>("music", &server);
    auto* horn = tree.root()->add<AudioPlayer>("horn", &server);
    music->set_stream(ramp(100));
    horn->set_stream(constant(100, 0.25f));
    horn->set_run_while_paused(true);
    EXPECT_TRUE(horn->run_while_paused());
    music->play();
    horn->play();
    server.mix_frames(10);
    tree.set_paused(true);
    auto out = server.mix_frames(10);
    // Had the music kept sounding, its ramp would add 11 / 1024 here.
    EXPECT_FLOAT_EQ(out[0], 0.25f); // only the horn
    tree.set_paused(false);
    // The music resumes where it stopped.
    EXPECT_NEAR(music->playback_position(), 10.0 / RATE, 1e-9);
    // The horn went through both mixes, the music only through the first, so their positions
    // differ by the 10 paused frames.
    EXPECT_NEAR(horn->playback_position(), 20.0 / RATE, 1e-9);
}

TEST(AudioMixer, FinishedHandlerMayFreeAndStartPlayers) {
    AudioServer server;
    auto a = std::make_unique<AudioPlayer>("a", &server);
    auto b = std::make_unique<AudioPlayer>("b", &server);
    a->set_stream(constant(8));
    b->set_stream(constant(8));
    auto next = std::make_unique<AudioPlayer>("next", &server);
    next->set_stream(constant(100, 0.125f));
    // Both sounds last 8 frames and end in the same mix, so the server has two finished players to
    // report. It must not use a pointer to the second once this handler has freed it, nor be upset
    // by a player starting meanwhile.
    a->finished.connect([&] {
        b.reset(); // frees the other finished player before its turn
        next->play();
    });
    a->play();
    b->play();
    server.mix_frames(16);
    EXPECT_EQ(b, nullptr);
    EXPECT_TRUE(next->is_playing());
    // The player started in the handler is heard in the next mix, at its own value and nothing
    // added.
    EXPECT_FLOAT_EQ(server.mix_frames(1)[0], 0.125f);
    // The count is of registered players, not sounding ones: the finished first player still
    // counts beside the new one, while the freed one is gone.
    EXPECT_EQ(server.voice_count(), 2u);
}

TEST(AudioMixer, PlayersOutliveTheirServer) {
    auto p = std::make_unique<AudioPlayer>("p");
    {
        AudioServer server;
        p = std::make_unique<AudioPlayer>("q", &server);
        p->set_stream(constant(8));
        // Still playing when the server goes at the end of this block, which is the harder case
        // for the two to come apart.
        p->play();
    }
    p.reset(); // must not reach back into the gone server
    SUCCEED();
}

TEST(AudioMixer, PositionalGainsAndPanning) {
    // The gain is the unit size over the distance, at most 1: 10 / 40 is 0.25, while 5 lies inside
    // the unit size and stays at 1. A source straight to one side reaches only that ear, one ahead
    // reaches both at the full gain. A maximum of 0 sets no limit, and there is no fade before the
    // maximum: at 24 of 25 the gain is still 12 / 24.
    struct Case {
        glm::vec3 pos;
        float yaw; // listener turned about +Y
        float unit, max;
        float left, right;
    } cases[] = {
        {{0, 0, -20}, 0, 10, 0, 0.5f, 0.5f},           // ahead: centred, inverse distance
        {{5, 0, 0}, 0, 10, 0, 0.0f, 1.0f},             // right, inside the unit size
        {{-40, 0, 0}, 0, 10, 0, 0.25f, 0.0f},          // left
        {{30, 0, 0}, float(M_PI), 10, 0, 1.0f / 3, 0}, // turned round: the right is now left
        {{0, 0, -30}, 0, 10, 25, 0.0f, 0.0f},          // beyond the maximum distance
        {{0, 0, -24}, 0, 12, 25, 0.5f, 0.5f},          // just inside it
        {{0, 0, 0}, 0, 10, 0, 1.0f, 1.0f},             // at the ears
    };
    for (const auto& c : cases) {
        AudioServer server;
        AudioPlayer3D p("p", &server);
        p.set_stream(constant(64, 1.0f));
        p.set_unit_size(c.unit);
        p.set_max_distance(c.max);
        p.set_position(c.pos);
        p.play();
        // The listener stays at the origin and looks along -Z until turned, so the half turn swaps
        // its sides.
        server.set_listener_transform(glm::rotate(glm::mat4(1.0f), c.yaw, glm::vec3(0, 1, 0)));
        auto out = server.mix_frames(4);
        // The tolerance also has to cover the source's 1.0 being held one 16-bit step lower.
        EXPECT_NEAR(out[0], c.left, 1e-4f) << c.pos.x << "," << c.pos.z;
        EXPECT_NEAR(out[1], c.right, 1e-4f) << c.pos.x << "," << c.pos.z;
    }
}

TEST(AudioMixer, ListenerFollowsANodeUntilItIsFreed) {
    AudioServer server;
    SceneTree tree;
    auto* src = tree.root()->add<AudioPlayer3D>("src", &server);
    src->set_stream(constant(1000, 1.0f));
    src->set_position({10, 0, 0});
    src->set_unit_size(1);
    src->play();
    // The fixed transform sits exactly on the source, so the two listeners give clearly different
    // results: full level here, 1 / 10 from the camera.
    server.set_listener_transform(glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)));
    auto* cam = tree.root()->add<Node3D>("cam");
    cam->set_position({20, 0, 0});
    server.set_listener(cam);
    auto out = server.mix_frames(1);
    EXPECT_NEAR(out[0], 0.1f, 1e-5f); // the source lies 10 m to the camera's left
    EXPECT_NEAR(out[1], 0.0f, 1e-5f);
    // The child's ownership comes back from remove_child, and the reset frees it. The server is
    // not told, yet must not touch the node in the next mix.
    tree.root()->remove_child(cam).reset();
    out = server.mix_frames(1);
    // Back to the fixed transform, at the source (full scale is held as 32767 / 32768).
    EXPECT_NEAR(out[0], 1.0f, 1.0f / 32768 + 1e-6f);
}

TEST(AudioMixer, SilentBeyondReachButKeepsTime) {
    AudioServer server;
    AudioPlayer3D p("p", &server);
    p.set_stream(ramp(100));
    p.set_max_distance(10);
    p.set_position({0, 0, -50});
    p.play();
    EXPECT_EQ(sounding_frames(server.mix_frames(30)), 0);
    EXPECT_TRUE(p.is_playing());
    // A silent player's cursor still advances; otherwise a source coming back within reach would
    // pick up from where it fell silent.
    EXPECT_NEAR(p.playback_position(), 30.0 / RATE, 1e-9);
}

TEST(AudioMixer, GeneratorPlaysWhatWasPushedInOrderThenSilence) {
    AudioServer server;
    AudioPlayer p("voice", &server);
    // 0.01 s at 48000 Hz gives room for 480 frames, so 300 fit once and a second 300 do not.
    auto gen = std::make_shared<AudioStreamGenerator>(RATE, 0.01);
    p.set_stream(gen);
    p.play();
    EXPECT_EQ(gen->capacity(), 480);
    std::vector<glm::vec2> frames;
    // The two sides have different slopes and signs, so swapped sides or reordered frames would
    // show in the exact comparison.
    for (int i = 0; i < 300; ++i)
        frames.push_back({float(i) / 512.0f, -float(i) / 1024.0f});
    ASSERT_TRUE(gen->push_buffer(frames));
    EXPECT_EQ(gen->frames_available(), 180);
    // A push is taken whole or not at all; the 180 free places are not filled with part of it.
    EXPECT_FALSE(gen->push_buffer(frames)); // would overflow: nothing taken
    EXPECT_EQ(gen->queued(), 300);
    auto out = server.mix_frames(200);
    auto out2 = server.mix_frames(200);
    out.insert(out.end(), out2.begin(), out2.end());
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(out[2 * size_t(i)], frames[size_t(i)].x) << i;
        ASSERT_EQ(out[2 * size_t(i) + 1], frames[size_t(i)].y) << i;
    }
    for (int i = 300; i < 400; ++i)
        ASSERT_EQ(out[2 * size_t(i)], 0.0f) << i;
    // 400 frames were mixed and 300 were queued, so 100 had nothing to play.
    EXPECT_EQ(gen->take_underruns(), 100);
    // An empty queue is a gap, not an end, so a voice player goes on waiting without a new play
    // call.
    EXPECT_TRUE(p.is_playing());
    // After the underrun new frames play at once.
    gen->push_frame({0.75f, 0.5f});
    out = server.mix_frames(2);
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 0.0f);
}

TEST(AudioMixer, GeneratorAtAVoiceRateIsStretchedToTheMix) {
    AudioServer server;
    AudioPlayer p("voice", &server);
    auto gen = std::make_shared<AudioStreamGenerator>(12000, 0.6);
    p.set_stream(gen);
    p.play();
    // 600 frames fit, since 0.6 s at 12000 Hz gives room for 7200.
    for (int i = 0; i < 600; ++i)
        gen->push_frame({0.5f, 0.5f});
    auto out = server.mix_frames(4000);
    // 600 frames at 12 kHz last 2400 frames at 48 kHz.
    EXPECT_NEAR(sounding_frames(out), 2400, 4);
    EXPECT_FLOAT_EQ(out[2 * 1000], 0.5f);
}

TEST(AudioMixer, LowPassDampsHighsAndPassesLows) {
    // Returns the RMS level of a sine with the given period in frames, with the filter on or off.
    // Dividing the two runs cancels the wave's own level and leaves the filter's gain.
    auto run = [](bool on, int period) {
        AudioServer server;
        server.add_bus("Ambience");
        server.bus("Ambience")->set_lowpass(on);
        server.bus("Ambience")->set_lowpass_cutoff(500.0f);
        std::vector<float> wave(4800);
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = float(std::sin(2.0 * M_PI * double(i) / period));
        AudioPlayer p("p", &server);
        p.set_stream(AudioStreamSample::from_samples(wave, 1, RATE));
        p.set_bus("Ambience");
        p.play();
        auto out = server.mix_frames(4800);
        double sum = 0;
        // Measures the second half only, from frame 2400, so the filter has settled, and steps by
        // 2 to read just the left side.
        for (size_t k = 2 * 2400; k < out.size(); k += 2)
            sum += double(out[k]) * out[k];
        return std::sqrt(sum / 2400);
    };
    const double high_ratio = run(true, 8) / run(false, 8);      // 6 kHz
    const double low_ratio = run(true, 4800) / run(false, 4800); // 10 Hz
    // 6 kHz is twelve times the 500 Hz cutoff and 10 Hz a fiftieth of it, so the bounds are far
    // from the filter's bend.
    EXPECT_LT(high_ratio, 0.15);
    EXPECT_GT(low_ratio, 0.98);
}

TEST(AudioMixer, BadNumbersAreRefused) {
    AudioServer server;
    AudioPlayer p("p", &server);
    p.set_volume_db(-6.0f);
    p.set_volume_db(NAN);
    p.set_pitch_scale(INFINITY);
    p.set_pitch_scale(0.0f);
    // A refused value leaves the last good one in place; it does not reset the volume to a
    // default.
    EXPECT_FLOAT_EQ(p.volume_db(), -6.0f);
    EXPECT_GT(p.pitch_scale(), 0.0f);
    server.set_bus_volume_db("Master", NAN);
    // The bus was never given another volume, so it must still be at 0 dB; a NaN let in here would
    // spoil the whole mix.
    EXPECT_FLOAT_EQ(server.bus("Master")->volume_db(), 0.0f);
    EXPECT_EQ(server.add_bus(""), -1);
    // Adding a name that exists gives back the same index and makes no second bus.
    EXPECT_EQ(server.add_bus("UI"), server.add_bus("UI"));
}
