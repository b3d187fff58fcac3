// Voice chat: the frame layout and companding, thinning, the level gate with its
// hang, who is talking, bad frames, playbacks per sender and rate, and the
// microphone going off when the player is no longer in a room.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioServer.h"
#include "engine/audio/NullAudioCapture.h"
#include "engine/core/Clock.h"
#include "engine/core/SceneTree.h"
#include "game/online/MpVoice.h"
#include "game/online/MultiplayerClient.h"

using namespace hv;

namespace {

// Sine wave of n samples with peak amp, starting at phase zero, so the first sample is 0 even for
// a loud tone. With amp 0 it gives n samples of pure silence, which the gate test uses.
std::vector<float> tone(int n, float amp, int rate, float hz = 440.0f) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = amp * std::sin(6.2831853f * hz * float(i) / float(rate));
    return v;
}

// Wires a client and its voice node into a scene tree with a fake microphone, so no sound device
// or socket is needed. Tests feed the microphone through speak(), or emit voice_received to play
// the part of another rider.
class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto cap = std::make_unique<NullAudioCapture>(48000);
        // The raw pointer is taken before the move, because audio owns the capture afterwards. It
        // stays valid only while audio keeps this capture.
        mic = cap.get();
        audio.set_capture(std::move(cap));
        client = tree.root()->add<MultiplayerClient>();
        voice = client->add<MpVoice>();
        voice->audio = &audio;
        voice->setup(client);
    }
    // The client as the relay leaves it in a room of `members` players (us first).
    void in_room(int members) {
        // The phase is set by hand since nothing connects here; the messages below then go through
        // the client's own handler. Being id 1, the player is also the host, and other riders
        // start at id 2.
        client->phase = MultiplayerClient::Phase::CONNECTED;
        std::string players;
        for (int i = 1; i <= members; ++i)
            players += std::string(i > 1 ? "," : "") + "{\"id\":" + std::to_string(i) + ",\"name\":\"P" +
                       std::to_string(i) + "\"}";
        client->handle_message("{\"t\":\"welcome\",\"id\":1}");
        client->handle_message("{\"t\":\"room_joined\",\"code\":\"4821\",\"host\":1,\"you\":1,\"players\":[" + players +
                               "]}");
        ASSERT_TRUE(client->in_room());
    }
    // 50 ms of sound heard by the microphone, then one frame of the game.
    void speak(float amp) {
        // 2400 samples at 48000 Hz are 50 ms, one voice frame's worth.
        mic->push(tone(2400, amp, 48000));
        voice->pump();
    }
    // The clock moves first, so the tree's frame already sees the new time.
    void step(double sec) {
        clock.advance(sec);
        tree.iteration_dt(sec);
    }

    StepClock clock;
    AudioServer audio; // outlives the tree's players
    SceneTree tree{&clock};
    NullAudioCapture* mic = nullptr;
    MultiplayerClient* client = nullptr;
    MpVoice* voice = nullptr;
};

} // namespace

TEST(VoiceFrames, PackUnpackThinAndBadFrames) {
    const std::vector<float> t = tone(500, 0.25f, 11025);
    const std::string f = MpVoice::pack(t, 11025);
    // 500 samples at one byte each, plus a three-byte header: the version, then the rate with its
    // low byte first.
    ASSERT_EQ(f.size(), 503u);
    EXPECT_EQ(uint8_t(f[0]), 1);
    EXPECT_EQ(uint8_t(f[1]) | (uint8_t(f[2]) << 8), 11025);
    const MpVoice::Unpacked u = MpVoice::unpack(f);
    ASSERT_TRUE(u.ok);
    EXPECT_EQ(u.rate, 11025);
    ASSERT_EQ(u.mono.size(), t.size());
    // One byte per sample loses precision, so the round trip is compared within a tolerance, not
    // for equality.
    for (size_t i = 0; i < t.size(); ++i)
        ASSERT_LT(std::fabs(u.mono[i] - t[i]), 0.02f) << i;
    EXPECT_EQ(MpVoice::compand(0.0f), 128);
    EXPECT_EQ(MpVoice::compand(1.0f), 255);
    EXPECT_EQ(MpVoice::compand(-1.0f), 0);
    // NaN becomes the byte for silence.
    EXPECT_EQ(MpVoice::compand(std::nanf("")), 128);

    EXPECT_EQ(MpVoice::thin({1, 1, 1, 1, 0, 0, 0, 0}, 4), (std::vector<float>{1, 0}));
    // Six samples thinned by 4 give one: the incomplete group of two at the end is dropped.
    EXPECT_EQ(MpVoice::thin({1, 1, 1, 1, 0, 0}, 4), (std::vector<float>{1}));

    auto with_rate = [](int rate) { return MpVoice::pack({0.1f, 0.2f}, rate); };
    std::string wrong_version = with_rate(11025);
    wrong_version[0] = char(2);
    // The first bad frame has a valid version and rate but no samples. The rates 3999 and 48001
    // lie just outside the accepted range, whose two ends are checked below.
    for (const std::string& bad : {std::string("\x01\x11\x2b", 3), wrong_version, with_rate(3999), with_rate(48001)})
        EXPECT_FALSE(MpVoice::unpack(bad).ok);
    EXPECT_TRUE(MpVoice::unpack(with_rate(4000)).ok);
    EXPECT_TRUE(MpVoice::unpack(with_rate(48000)).ok);
}

// Other players' games read these bytes, so they are pinned one by one.
TEST(VoiceFrames, CompandingAndTheFrameLayoutByTheByte) {
    // Codes are dense near silence and sparse near full volume: going from 0 to 0.001 moves 10
    // codes, while 0.2 to 0.45 moves only 19. Louder input clips at 0 or 255.
    struct C {
        float s;
        int byte;
    } cs[] = {{0.0f, 128},  {0.001f, 138}, {-0.001f, 117}, {0.01f, 171}, {-0.01f, 84},
              {0.05f, 205}, {0.2f, 236},   {-0.3f, 10},    {0.45f, 255}, {0.6f, 255}, {-0.46f, 0}};
    for (const C& c : cs)
        EXPECT_EQ(int(MpVoice::compand(c.s)), c.byte) << c.s;
    struct E {
        int byte;
        // Codes 0 and 255 mirror each other, so the middle falls between 127 and 128. Silence
        // therefore decodes to 0.000039, not to exactly zero.
        float s;
    } es[] = {{0, -0.454545f}, {1, -0.435124f}, {64, -0.02643f}, {128, 0.000039f}, {192, 0.027684f}, {255, 0.454545f}};
    for (const E& e : es)
        EXPECT_NEAR(MpVoice::expand(uint8_t(e.byte)), e.s, 2e-6f) << e.byte;

    struct F {
        int rate, samples;
        uint8_t lo, hi;
    } fs[] = {{11025, 551, 0x11, 0x2B}, {12000, 600, 0xE0, 0x2E}};
    for (const F& f : fs) {
        // The cast drops the fraction: 50 ms at 11025 Hz is 551.25 samples, and the frame holds
        // 551.
        const int n = static_cast<int>(double(f.rate) * MpVoice::FRAME_SEC);
        EXPECT_EQ(n, f.samples);
        const std::string frame = MpVoice::pack(std::vector<float>(size_t(n), 0.0f), f.rate);
        ASSERT_EQ(frame.size(), size_t(n) + 3);
        EXPECT_EQ(uint8_t(frame[0]), 1);
        EXPECT_EQ(uint8_t(frame[1]), f.lo);
        EXPECT_EQ(uint8_t(frame[2]), f.hi);
        // The search starts at index 3 to skip the header.
        EXPECT_EQ(frame.find_first_not_of(char(128), 3), std::string::npos) << "silence is 128";
    }
}

TEST_F(VoiceTest, MicOffAtStartAloneSendsNothingGateHangsNineFrames) {
    EXPECT_FALSE(voice->mic_on);
    in_room(1);
    ASSERT_TRUE(voice->set_mic(true));
    for (int i = 0; i < 5; ++i)
        speak(0.3f);
    EXPECT_EQ(voice->sent_frames, 0) << "alone in the room";
    EXPECT_FLOAT_EQ(voice->level, 0.0f);

    client->handle_message("{\"t\":\"player_joined\",\"player\":{\"id\":2,\"name\":\"Ravi\"}}");
    ASSERT_EQ(client->player_count(), 2);
    speak(0.3f);
    EXPECT_EQ(voice->sent_frames, 1);
    EXPECT_GT(voice->level, 0.0f);
    // Fifteen silent frames outlast the hang, so the count also proves that the gate closes: 1
    // loud + 9 hanging = 10, and the last six are not sent.
    for (int i = 0; i < 15; ++i)
        speak(0.0f);
    EXPECT_EQ(voice->sent_frames, 10) << "the loud frame and the nine after it";
}

TEST_F(VoiceTest, TalkingMarksAndPlaybacksPerSenderAndRate) {
    in_room(3);
    const std::string a = MpVoice::pack(tone(551, 0.2f, 11025), 11025);
    client->voice_received.emit(2, a);
    EXPECT_TRUE(voice->is_talking(2)) << "from the first frame on";
    EXPECT_FALSE(voice->is_talking(3));
    EXPECT_EQ(voice->playback_count(), 1u);
    EXPECT_EQ(voice->playback_rate(2), 11025);
    step(0.5);
    EXPECT_TRUE(voice->is_talking(2));
    // 0.65 s after the frame in all, so the talking mark runs out somewhere between 0.5 and 0.65
    // s.
    step(0.15);
    EXPECT_FALSE(voice->is_talking(2));

    client->voice_received.emit(2, MpVoice::pack(tone(600, 0.2f, 12000), 12000));
    EXPECT_EQ(voice->playback_rate(2), 12000) << "a new rate gets a new playback";
    EXPECT_EQ(voice->playback_count(), 1u);
    // Two bytes are shorter than the header, so the frame is dropped and got_frames stays at the
    // two good ones.
    client->voice_received.emit(2, "\x01\x11");
    EXPECT_EQ(voice->got_frames, 2);

    client->handle_message("{\"t\":\"player_left\",\"id\":2}");
    EXPECT_EQ(voice->playback_count(), 0u);
    EXPECT_FALSE(voice->talking.count(2));
}

TEST_F(VoiceTest, MicGoesOffWhenThePlayerIsNoLongerInARoom) {
    in_room(2);
    ASSERT_TRUE(voice->set_mic(true));
    speak(0.3f);
    ASSERT_TRUE(voice->mic_on);
    client->leave();
    // pump() is what notices the player has left, so it has to run once before the microphone is
    // seen to be off.
    speak(0.3f);
    EXPECT_FALSE(voice->mic_on);
    EXPECT_FALSE(audio.is_capturing());

    in_room(2);
    ASSERT_TRUE(voice->set_mic(true));
    // The second way out: the phase changes without leave() being called, and the same pump() has
    // to catch it.
    client->phase = MultiplayerClient::Phase::OFFLINE; // the socket dropped
    voice->pump();
    EXPECT_FALSE(voice->mic_on);
}

TEST_F(VoiceTest, AMicrophoneRefusedAfterItOpenedGoesOffAndSaysWhy) {
    in_room(2);
    int lost = 0;
    voice->mic_lost.connect([&]() { ++lost; });
    mic->refuse(); // as a browser whose prompt the player answers no
    // Opening still succeeds; the refusal only shows at the next pump(), which switches the
    // microphone off and emits mic_lost.
    ASSERT_TRUE(voice->set_mic(true));
    speak(0.3f);
    EXPECT_FALSE(voice->mic_on);
    EXPECT_FALSE(audio.is_capturing());
    EXPECT_EQ(voice->mic_error, MpVoice::MIC_REFUSED);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(voice->sent_frames, 0);
    speak(0.3f);
    // With the microphone already off, another pump() must not report the loss again.
    EXPECT_EQ(lost, 1);

    // Allowed at last, it sends again.
    mic->refuse(false);
    ASSERT_TRUE(voice->set_mic(true));
    EXPECT_TRUE(voice->mic_error.empty());
    speak(0.3f);
    EXPECT_TRUE(voice->mic_on);
    EXPECT_EQ(voice->sent_frames, 1);
}

TEST_F(VoiceTest, PlaybacksAreCappedAndMembersOfTheRoomKeepTheirs) {
    in_room(3);
    const std::string f = MpVoice::pack(tone(600, 0.2f, 12000), 12000);
    client->voice_received.emit(2, f);
    // Kept only to compare addresses later: the same pointer means the playback was not dropped
    // and rebuilt.
    const auto* two = voice->playback_stream(2);
    ASSERT_TRUE(two);
    // Ids the room does not hold, far more than the cap.
    for (int id = 100; id < 100 + int(MpVoice::MAX_PLAYBACKS) * 3; ++id) {
        client->voice_received.emit(id, f);
        // Checked after each frame, so the cap may not be exceeded even for a moment.
        ASSERT_LE(voice->playback_count(), MpVoice::MAX_PLAYBACKS) << id;
    }
    EXPECT_LE(voice->talking.size(), MpVoice::MAX_PLAYBACKS);
    EXPECT_EQ(voice->playback_stream(2), two) << "a member keeps their playback";
    EXPECT_TRUE(voice->is_talking(2));
    // Rider 3 speaks for the first time after the flood, so playbacks held by ids outside the room
    // must not keep a member from getting one.
    client->voice_received.emit(3, f);
    EXPECT_TRUE(voice->playback_stream(3));
    EXPECT_TRUE(voice->is_talking(3));
}
