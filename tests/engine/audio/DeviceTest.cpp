/*
 * Drives the audio server through its null output and null microphone, so no sound hardware is
 * needed. Time enters only through poll, which makes the output pull frames from the mix and so
 * moves the players along. Raw pointers to the null devices are taken before ownership passes to
 * the server, and stay usable while it holds them.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/NullAudioCapture.h"
#include "engine/audio/NullAudioOutput.h"

using namespace hv;

TEST(AudioDevice, NoDeviceFallsBackToTheNullOutputWithOneLine) {
    AudioServer server;
    hvtest::LogCapture log;
    // False means no real device was opened, not that the server is left without an output.
    EXPECT_FALSE(server.open_output(false, "no such sound card"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("audio: ", 0), 0u);
    ASSERT_TRUE(server.output());
    EXPECT_EQ(server.output()->name(), "null");
    AudioPlayer p("p", &server);
    p.set_stream(AudioStreamSample::from_samples(std::vector<float>(48000, 0.5f), 1, 48000));
    p.play();
    server.poll(0.2);
    EXPECT_NEAR(p.playback_position(), 0.2, 1e-9); // the null output still pulls the mix
    // Headless runs are quiet about it.
    hvtest::LogCapture quiet;
    // The inner capture is destroyed first and hands the hook back to the outer one.
    EXPECT_FALSE(server.open_output(true));
    EXPECT_TRUE(quiet.lines.empty());
}

TEST(AudioDevice, NullOutputMixesAtThePaceOfTheClock) {
    AudioServer server;
    auto out = std::make_unique<NullAudioOutput>();
    NullAudioOutput* null_out = out.get();
    null_out->set_keep_frames(2000);
    server.set_output(std::move(out));
    AudioPlayer p("p", &server);
    auto s = AudioStreamSample::from_samples(std::vector<float>(1000, 0.25f), 1, 48000);
    p.set_stream(s);
    p.play();
    // 60 frames of 1/60 s are exactly one second, fractions carried over.
    for (int i = 0; i < 60; ++i)
        server.poll(1.0 / 60);
    EXPECT_EQ(null_out->frames_written(), 48000u);
    server.poll(10.0); // a stall counts as a quarter second
    EXPECT_EQ(null_out->frames_written(), 48000u + 12000u);
    // Time running backwards must add nothing, and must not take frames back.
    server.poll(-1.0);
    EXPECT_EQ(null_out->frames_written(), 60000u);
    // The limit is 2000 frames of two floats each, far fewer than were written.
    EXPECT_EQ(null_out->kept().size(), 4000u);
}

TEST(AudioDevice, CaptureHandsOutWhatTheMicrophoneHeard) {
    AudioServer server;
    auto cap = std::make_unique<NullAudioCapture>();
    NullAudioCapture* mic = cap.get();
    server.set_capture(std::move(cap));
    mic->push({0.5f}); // not started: not heard
    EXPECT_EQ(server.capture_frames_available(), 0);
    ASSERT_TRUE(server.start_capture());
    EXPECT_TRUE(server.is_capturing());
    mic->push({0.1f, 0.2f, 0.3f});
    EXPECT_EQ(server.capture_frames_available(), 3);
    std::vector<float> got;
    EXPECT_EQ(server.read_capture(got, 2), 2);
    // Each mono microphone sample comes back twice, as a left and right pair; the counts are in
    // frames.
    EXPECT_EQ(got, (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f}));
    EXPECT_EQ(server.read_capture(got, 100), 1);
    EXPECT_EQ(server.read_capture(got, 100), 0);
    // A read that finds nothing also empties the caller's buffer, so old sound is not taken for
    // new.
    EXPECT_TRUE(got.empty());
    server.stop_capture();
    EXPECT_FALSE(server.is_capturing());
    // No microphone set and a headless server: a silent one is made.
    AudioServer bare;
    bare.open_output(true);
    EXPECT_TRUE(bare.start_capture());
    EXPECT_EQ(bare.capture_frames_available(), 0);
}
