// Voice between two members of a room through the real relay (build/hillvane-server
// on a loopback port): a tone at one microphone comes out of the other member's
// playback at its pitch and loudness, sound below the gate never leaves, and
// nothing more goes once the speaker has left the room or lost the connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "TestUtil.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/AudioStreamGenerator.h"
#include "engine/audio/NullAudioCapture.h"
#include "engine/core/Clock.h"
#include "engine/core/SceneTree.h"
#include "game/online/MpVoice.h"
#include "game/online/MultiplayerClient.h"
#include "support/AccountService.h"

using namespace hv;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MIC_RATE = 48000;
constexpr double TONE_HZ = 440.0;
constexpr float LOUD = 0.2f;   // well above the gate, below where the companding clips
constexpr float QUIET = 0.01f; // RMS about 0.007: under the gate
constexpr int FRAME = 2400;    // 50 ms at the microphone's rate

// Power of one frequency in a block of samples.
double goertzel(const std::vector<float>& x, double hz, int rate) {
    const double c = 2.0 * std::cos(2.0 * M_PI * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

double dominant_hz(const std::vector<float>& x, int rate) {
    double best = 0.0, best_hz = 0.0;
    for (double hz = 100.0; hz <= 3000.0; hz += 2.0) {
        const double p = goertzel(x, hz, rate);
        if (p > best) {
            best = p;
            best_hz = hz;
        }
    }
    return best_hz;
}

double rms(const std::vector<float>& x) {
    double sq = 0.0;
    for (float v : x)
        sq += double(v) * double(v);
    return x.empty() ? 0.0 : std::sqrt(sq / double(x.size()));
}

class VoiceRoundTrip : public ::testing::Test {
protected:
    // One member: the relay client with its voice chat on a sound system of its own.
    struct Member {
        AudioServer audio; // outlives the playbacks in the tree
        MultiplayerClient* client = nullptr;
        MpVoice* voice = nullptr;
    };

    void SetUp() override {
        service = std::make_unique<hvtest::AccountService>(std::string(HV_BUILD_DIR) + "/hillvane-server",
                                                           data.file("relay.db"));
        ASSERT_TRUE(service->running()) << "build/hillvane-server did not start";
        const std::string url = "ws://127.0.0.1:" + std::to_string(service->port) + "/ws";
        for (Member* m : {&a, &b}) {
            m->client = tree->root()->add<MultiplayerClient>();
            m->client->server_url = url;
            m->voice = m->client->add<MpVoice>();
            m->voice->audio = &m->audio;
            m->voice->setup(m->client);
        }
        a.client->player_name = "Asha";
        b.client->player_name = "Bilal";
        auto cap = std::make_unique<NullAudioCapture>(MIC_RATE);
        mic = cap.get();
        a.audio.set_capture(std::move(cap));
        last = Clock::now();
    }
    void TearDown() override { tree.reset(); }

    // One game frame of both members with the time that really passed, then
    // whatever reached the listener's playback of the speaker is played out.
    void frame() {
        const auto now = Clock::now();
        const double dt = std::min(std::chrono::duration<double>(now - last).count(), 0.1);
        last = now;
        clock.advance(dt);
        tree->iteration_dt(dt);
        hear();
    }
    // Frames until `done`; false only on a hang.
    bool until(const std::function<bool()>& done, double limit = hvtest::HANG_SEC) {
        const auto t0 = Clock::now();
        while (!done()) {
            if (std::chrono::duration<double>(Clock::now() - t0).count() > limit) return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The microphone hears `frames` frames of the tone, in pieces that do not line
    // up with the frames, one game frame after each piece. The speaker talks no
    // faster than the listener hears: the next piece waits for what was sent to
    // arrive, as it would in real time (a playback holds only 0.6 s and drops
    // what does not fit).
    void speak(float amp, int frames) {
        const int total = frames * FRAME;
        for (int done = 0; done < total;) {
            const int n = std::min(1500, total - done);
            std::vector<float> piece(size_t(n), 0.0f);
            for (int i = 0; i < n; ++i, ++heard_at)
                piece[size_t(i)] = amp * float(std::sin(2.0 * M_PI * TONE_HZ * double(heard_at) / MIC_RATE));
            mic->push(piece);
            done += n;
            frame();
            ASSERT_TRUE(until([&] { return b.voice->got_frames >= a.voice->sent_frames; }));
        }
    }
    // Asha makes a room, Bilal joins it by its code.
    bool both_in_room() {
        a.client->create_room(false);
        if (!until([&] { return a.client->in_room(); })) return false;
        b.client->join_room(a.client->room_code, a.client->room_key);
        if (!until([&] { return b.client->in_room() && a.client->player_count() == 2; })) return false;
        a_id = a.client->my_id;
        return a_id != 0;
    }
    // Mixes exactly what the listener has queued from the speaker, so the sound
    // comes out whole however the frames arrive.
    void hear() {
        const AudioStreamGenerator* s = b.voice->playback_stream(a_id);
        if (!s || s->queued() <= 0) return;
        const int out_frames = s->queued() * (b.audio.mix_rate() / s->sample_rate());
        const std::vector<float> st = b.audio.mix_frames(out_frames);
        for (size_t i = 0; i < st.size(); i += 2)
            heard.push_back(st[i]);
    }

    hvtest::LogCapture quiet;
    hvtest::TempDir data;
    std::unique_ptr<hvtest::AccountService> service;
    Member a, b;
    StepClock clock;
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>(&clock);
    NullAudioCapture* mic = nullptr;
    Clock::time_point last;
    int64_t heard_at = 0;
    int a_id = 0;
    std::vector<float> heard; // the listener's output, left channel, at the mix rate
};

} // namespace

TEST_F(VoiceRoundTrip, AToneIsHeardByTheOtherMemberSilenceStaysAndLeavingEndsIt) {
    ASSERT_TRUE(both_in_room());

    ASSERT_TRUE(a.voice->set_mic(true));
    ASSERT_TRUE(a.audio.is_capturing());
    speak(QUIET, 10);
    EXPECT_EQ(a.voice->sent_frames, 0) << "under the gate nothing is sent";
    EXPECT_GT(a.voice->level, 0.0f);
    EXPECT_LT(a.voice->level, 0.1f);

    // Eight frames of the tone, then silence: the loud ones and the nine after them go.
    speak(LOUD, 8);
    EXPECT_EQ(a.voice->sent_frames, 8);
    EXPECT_GT(a.voice->level, 0.7f);
    speak(0.0f, 15);
    ASSERT_EQ(a.voice->sent_frames, 17);
    ASSERT_TRUE(until([&] { return b.voice->got_frames >= 17; }));
    EXPECT_EQ(b.voice->got_frames, 17);
    EXPECT_TRUE(b.voice->is_talking(a_id));
    EXPECT_EQ(b.voice->playback_count(), 1u);
    // 48 kHz thinned by 4.
    EXPECT_EQ(b.voice->playback_rate(a_id), 12000);
    EXPECT_EQ(a.voice->playback_count(), 0u) << "nobody hears themselves";
    EXPECT_EQ(a.voice->got_frames, 0);

    // Every sample came out: 17 frames of 600 at 12 kHz, played at 48 kHz.
    ASSERT_EQ(heard.size(), size_t(17 * 600 * 4));
    const std::vector<float> tone(heard.begin(), heard.begin() + 8 * FRAME);
    const std::vector<float> hang(heard.begin() + 8 * FRAME, heard.end());
    EXPECT_NEAR(dominant_hz(tone, MIC_RATE), TONE_HZ, 6.0);
    // Played 4 dB up.
    const double want = LOUD / std::sqrt(2.0) * std::pow(10.0, 4.0 / 20.0);
    EXPECT_NEAR(rms(tone), want, want * 0.05);
    EXPECT_LT(rms(hang), 0.001) << "the hang frames carry the silence";

    // More sound under the gate after the hang: nothing.
    speak(QUIET, 10);
    EXPECT_EQ(a.voice->sent_frames, 17);

    // The speaker leaves: the microphone goes off and no frame follows. The relay
    // keeps each member's messages in order, so whatever was still sent before the
    // leave reached the listener before the news that the speaker left.
    a.client->leave();
    frame();
    EXPECT_FALSE(a.voice->mic_on);
    EXPECT_FALSE(a.audio.is_capturing());
    speak(LOUD, 5);
    EXPECT_EQ(a.voice->sent_frames, 17);
    ASSERT_TRUE(until([&] { return b.client->player_count() == 1; }));
    EXPECT_EQ(b.voice->got_frames, 17);
    EXPECT_EQ(b.voice->playback_count(), 0u) << "the speaker's playback went with them";
    EXPECT_FALSE(b.voice->talking.count(a_id));
}

TEST_F(VoiceRoundTrip, ADroppedSocketTurnsTheMicOffAndGettingBackInLeavesItOff) {
    ASSERT_TRUE(both_in_room());
    std::vector<std::string> chats;
    b.client->chat_received.connect([&](int, const std::string&, const std::string& t) { chats.push_back(t); });
    ASSERT_TRUE(a.voice->set_mic(true));
    speak(LOUD, 2);
    ASSERT_EQ(b.voice->got_frames, 2);

    a.client->cut_connection();
    ASSERT_TRUE(until([&] { return !a.client->is_online(); }));
    frame();
    EXPECT_FALSE(a.voice->mic_on);
    EXPECT_FALSE(a.audio.is_capturing());

    // Back in the same room by itself; the microphone waits for the player.
    ASSERT_TRUE(until([&] { return a.client->in_room() && a.client->player_count() == 2; }));
    speak(LOUD, 4);
    EXPECT_FALSE(a.voice->mic_on);
    EXPECT_EQ(a.voice->sent_frames, 2);
    // Whatever went before the chat line reached the listener before it.
    a.client->send_chat("back");
    ASSERT_TRUE(until([&] { return !chats.empty(); }));
    EXPECT_EQ(b.voice->got_frames, 2);

    // Switched on again, the voice goes through as before.
    ASSERT_TRUE(a.voice->set_mic(true));
    a_id = a.client->my_id;
    speak(LOUD, 3);
    EXPECT_EQ(a.voice->sent_frames, 5);
    EXPECT_EQ(b.voice->got_frames, 5);
}
