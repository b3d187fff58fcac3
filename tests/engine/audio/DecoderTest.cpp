/*
 * Builds small WAV files byte by byte, reads one Ogg tone from the build folder, and checks what
 * the whole-file decoder, the audio server's loaders and the Vorbis stream make of them. The
 * helpers nest: number writers fill a format or sample body, that body is framed as a chunk, and
 * the chunks are wrapped as one RIFF file. The loader tests reach their files through the one
 * shared Vfs, so they clear it before mounting and again at the end. For streamed playback the
 * whole decode of the same bytes serves as the reference.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/AudioStreamVorbis.h"
#include "engine/core/Files.h"
#include "engine/core/Vfs.h"

using namespace hv;

namespace {

// The bytes go out as they lie in memory, so these fields match WAV's little-endian order only on
// a little-endian machine.
void put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// The size field counts the body without its padding: "abc" is written with size 3 but takes 4
// bytes, since chunks start on even offsets.
std::string chunk(const std::string& id, const std::string& body) {
    std::string c = id;
    put32(c, uint32_t(body.size()));
    c += body;
    if (body.size() & 1) c += '\0';
    return c;
}

// Gives the 16-byte basic format body. Byte rate and frame size are derived, so they agree with
// the other fields even in the refused cases: 48000 Hz, 2 channels and 16 bits give 192000 and 4.
std::string fmt_body(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string f;
    put16(f, format);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * bits / 8);
    put16(f, uint16_t(channels * bits / 8));
    put16(f, bits);
    return f;
}

// The RIFF size leaves out the 8 bytes of the tag and the size itself, so it is the 4 of "WAVE"
// plus the chunks.
std::string riff(const std::string& chunks) {
    std::string w = "RIFF";
    put32(w, uint32_t(4 + chunks.size()));
    return w + "WAVE" + chunks;
}

// Samples -1, -0.5, 0, 0.5 in each sample format, as raw bytes.
std::string samples_in(uint16_t format, uint16_t bits) {
    const float v[] = {-1.0f, -0.5f, 0.0f, 0.5f};
    std::string d;
    for (float s : v) {
        if (format == 3) {
            d.append(reinterpret_cast<const char*>(&s), 4);
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, so the four values become 0, 64,
            // 128 and 192.
            d += char(uint8_t(int(s * 128.0f) + 128));
        } else {
            // Gives -32768, -16384, 0 and 16384. The list stops at 0.5 because 1.0 would scale to
            // 32768, one more than int16_t holds.
            put16(d, uint16_t(int16_t(s * 32768.0f)));
        }
    }
    return d;
}

// The result of the read is not passed on, so callers assert that the bytes are not empty before
// they use them.
std::string ogg_fixture() {
    std::string bytes;
    Files::read(std::string(HV_BUILD_DIR) + "/test_fixtures/audio/tone.ogg", bytes);
    return bytes;
}

} // namespace

TEST(AudioDecoder, WavSampleFormatsAndLayouts) {
    struct Case {
        const char* what;
        uint16_t format, channels, bits;
        bool extensible;
    } cases[] = {
        {"8-bit mono", 1, 1, 8, false},  {"16-bit mono", 1, 1, 16, false},  {"16-bit stereo", 1, 2, 16, false},
        {"float mono", 3, 1, 32, false}, {"float stereo", 3, 2, 32, false}, {"16-bit extensible", 1, 2, 16, true},
    };
    const float expect[] = {-1.0f, -0.5f, 0.0f, 0.5f};
    for (const auto& c : cases) {
        // An extensible file carries 0xFFFE in the format field; the real format number is in the
        // first two bytes of the sub-format appended below.
        std::string fmt = fmt_body(c.extensible ? 0xFFFE : c.format, c.channels, 22050, c.bits);
        if (c.extensible) {
            // The 22 counts the extension bytes that follow it: 2 for the bits, 4 for the channel
            // mask, then a 16-byte sub-format made of the 2-byte format and 14 more.
            put16(fmt, 22);
            put16(fmt, c.bits);
            put32(fmt, 3);
            put16(fmt, c.format);
            fmt.append(14, '\x10'); // rest of the sub-format GUID
        }
        // An odd-sized chunk the decoder must step over, padding included.
        std::string w = riff(chunk("fmt ", fmt) + chunk("LIST", "abc") + chunk("data", samples_in(c.format, c.bits)));
        std::string err;
        auto s = AudioDecoder::decode(w, &err);
        ASSERT_TRUE(s) << c.what << ": " << err;
        EXPECT_EQ(s->sample_rate(), 22050) << c.what;
        ASSERT_EQ(s->frame_count(), 4 / c.channels) << c.what;
        // Held in the file's own channel count, 16 bits a sample.
        EXPECT_EQ(s->channels(), c.channels) << c.what;
        // This counts single values, not frames: the same four make 4 mono frames or 2 stereo
        // ones.
        EXPECT_EQ(s->frames().samples.size(), 4u) << c.what;
        for (int i = 0; i < 4; ++i) {
            // Mono plays the same on both sides; stereo keeps left and right apart.
            const int64_t frame = c.channels == 1 ? i : i / 2;
            // Stereo values alternate left and right, so value 3 is frame 1, channel 1.
            const int ch = c.channels == 1 ? 0 : i % 2;
            EXPECT_NEAR(s->sample(frame, ch), expect[i], 1e-6f) << c.what << " sample " << i;
            if (c.channels == 1) {
                EXPECT_EQ(s->sample(frame, 1), s->sample(frame, 0)) << c.what;
            }
        }
    }
}

TEST(AudioDecoder, SixteenBitFilesAreHeldAsTheyAreInTheirOwnChannels) {
    // 16-bit samples are kept as the file has them, mono as mono: a mono file
    // takes its own data size in memory, a quarter of the stereo float it once did.
    for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
        std::string data;
        const int n = 2400; // samples, not frames
        // 977 is odd, so none of the 2400 values repeats, and they sweep the 16-bit range some 36
        // times. A dropped, swapped or rescaled sample therefore shows up in the loop below.
        for (int i = 0; i < n; ++i)
            put16(data, uint16_t(int16_t((i * 977) % 65536 - 32768)));
        auto s = AudioDecoder::decode(riff(chunk("fmt ", fmt_body(1, channels, 48000, 16)) + chunk("data", data)));
        ASSERT_TRUE(s) << channels;
        EXPECT_EQ(s->channels(), channels);
        EXPECT_EQ(s->frame_count(), n / channels);
        EXPECT_EQ(s->frames().bytes(), data.size());
        // Against stereo float at 8 bytes a frame: 2400 mono frames take 4800 bytes instead of
        // 19200, and 1200 stereo frames take 4800 instead of 9600.
        EXPECT_EQ(s->frames().bytes() * (channels == 1 ? 4u : 2u), size_t(s->frame_count()) * 2 * sizeof(float));
        for (int i = 0; i < n; ++i) {
            int16_t v;
            // Copied out because a string's bytes carry no promise of int16_t alignment.
            std::memcpy(&v, data.data() + 2 * i, 2);
            ASSERT_EQ(s->frames().samples[size_t(i)], v) << i;
            // Read back as the decoder always gave it, v / 32768.
            ASSERT_EQ(s->sample(i / channels, i % channels), float(v) / 32768.0f) << i;
        }
    }
}

TEST(AudioDecoder, BrokenWavsAreRefusedWithAReason) {
    // These two chunks are good by themselves, so a case that reuses one is refused for what
    // stands beside it or is absent.
    const std::string fmt16 = chunk("fmt ", fmt_body(1, 1, 44100, 16));
    const std::string data = chunk("data", samples_in(1, 16));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not riff", "RIFX" + std::string(40, '\0')},
        {"not wave", "RIFF\x04\0\0\0AVI "},
        {"no fmt", riff(data)},
        {"short fmt", riff(chunk("fmt ", "\x01\0\x01\0") + data)},
        {"24 bit", riff(chunk("fmt ", fmt_body(1, 1, 44100, 24)) + data)},
        {"six channels", riff(chunk("fmt ", fmt_body(1, 6, 44100, 16)) + data)},
        {"zero rate", riff(chunk("fmt ", fmt_body(1, 1, 0, 16)) + data)},
        {"no data", riff(fmt16)},
        {"huge chunk skip", riff(fmt16 + "JUNK\xff\xff\xff\x7f")},
    };
    // The last case claims a JUNK chunk of 2147483647 bytes at the very end of the file, so the
    // step over it has to be checked against the real length.
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(AudioDecoder::decode(c.bytes, &err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
}

TEST(AudioDecoder, TruncatedFilesNeverReadPastTheirData) {
    // Cut a good file at every length (under the sanitizer build an over-read shows).
    std::string samples;
    for (int i = 0; i < 50; ++i)
        put16(samples, uint16_t(i * 100));
    const std::string wav = riff(chunk("fmt ", fmt_body(1, 2, 48000, 16)) + chunk("data", samples));
    // Everything before the sample data: 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of
    // data chunk header, 44 together.
    const size_t header = wav.size() - samples.size();
    for (size_t len = 0; len <= wav.size(); ++len) {
        std::string cut = wav.substr(0, len);
        auto s = AudioDecoder::decode(cut);
        if (len < header) {
            EXPECT_FALSE(s) << len;
        } else {
            // The data chunk still claims 100 bytes after the cut, yet the file is accepted with
            // what is there. At length 44 that is an empty sound; at 51 the 7 bytes left hold one
            // 4-byte frame.
            ASSERT_TRUE(s) << len;
            // Whole frames only, all of them real data.
            EXPECT_EQ(s->frame_count(), int64_t((len - header) / 4)) << len;
        }
    }
    const std::string ogg = ogg_fixture();
    ASSERT_FALSE(ogg.empty());
    for (size_t len = 0; len < ogg.size(); len += 97) {
        auto s = AudioDecoder::decode(ogg.substr(0, len));
        // A cut Ogg file may be refused or come out short; it just must not hold more than the
        // whole tone's 12000 frames.
        if (s) {
            EXPECT_LE(s->frame_count(), 12000) << len;
        }
    }
}

TEST(AudioDecoder, OggMadeAtBuildTimeDecodes) {
    const std::string ogg = ogg_fixture();
    ASSERT_FALSE(ogg.empty()) << "tone.ogg was not made (is vorbis-tools installed?)";
    std::string err;
    auto s = AudioDecoder::decode(ogg, &err);
    ASSERT_TRUE(s) << err;
    EXPECT_EQ(s->sample_rate(), 48000);
    EXPECT_EQ(s->frame_count(), 12000);
    // The tone is on the left only: half-scale sine, RMS 0.354.
    EXPECT_EQ(s->channels(), 2);
    double l = 0, r = 0;
    for (int64_t i = 0; i < s->frame_count(); ++i) {
        l += double(s->sample(i, 0)) * s->sample(i, 0);
        r += double(s->sample(i, 1)) * s->sample(i, 1);
    }
    EXPECT_NEAR(std::sqrt(l / 12000), 0.5 / std::sqrt(2.0), 0.02);
    // Vorbis is lossy, so the silent side is held to a small level and not to exact zero.
    EXPECT_LT(std::sqrt(r / 12000), 0.01);
    std::string garbage = ogg;
    // The first 64 bytes stay intact so the data still opens like an Ogg file and the damage is
    // met further in, not at the first signature check.
    for (size_t i = 64; i < garbage.size(); i += 3)
        garbage[i] = char(garbage[i] ^ 0x5A);
    auto g = AudioDecoder::decode(garbage); // may decode noise or nothing, but must not misbehave
    if (g) {
        EXPECT_LE(g->frame_count(), AudioDecoder::MAX_FRAMES);
    }
}

TEST(AudioLoad, MissingAndBrokenFilesLogTheCallersTextAndGiveNothing) {
    hvtest::TempDir dir;
    ASSERT_TRUE(
        dir.write("audio/good.wav", riff(chunk("fmt ", fmt_body(1, 1, 48000, 16)) + chunk("data", samples_in(1, 16)))));
    ASSERT_TRUE(dir.write("audio/broken.wav", "RIFF\x10\0\0\0WAVEfmt "));
    // The mounts belong to one Vfs shared by the process, so whatever an earlier test left there
    // must go first.
    Vfs::main().clear();
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "assets"));
    AudioServer server;
    {
        hvtest::LogCapture log;
        EXPECT_FALSE(server.load("assets/audio/none.wav", false, "world: missing audio "));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "world: missing audio assets/audio/none.wav");
    }
    {
        hvtest::LogCapture log;
        EXPECT_FALSE(server.load("assets/audio/broken.wav", true, "world: missing audio "));
        ASSERT_EQ(log.lines.size(), 1u);
        // Only the start of the line is compared, which leaves room for a reason after the path.
        EXPECT_EQ(log.lines[0].rfind("world: missing audio assets/audio/broken.wav", 0), 0u);
        EXPECT_FALSE(server.load("../outside.wav", false, "world: missing audio "));
    }
    auto loop = server.load("assets/audio/good.wav", true);
    // The untidy spelling must lead to the same cache entry as the plain one, or the file would be
    // decoded twice. The failed loads above leave no entry either, so the size stays 1.
    auto once = server.load("assets//audio/./good.wav", false);
    ASSERT_TRUE(loop && once);
    EXPECT_EQ(server.cache_size(), 1u); // decoded once, shared
    EXPECT_EQ(loop->shared_frames(), once->shared_frames());
    // Looping belongs to the stream, not to the shared frames, so one file can loop for one player
    // and play once for another.
    EXPECT_TRUE(loop->loops());
    EXPECT_FALSE(once->loops());
    EXPECT_EQ(loop->loop_end(), loop->frame_count());
    // A player given no sound stays silent.
    AudioPlayer p("p", &server);
    p.set_stream(server.load("assets/audio/none.wav", false, ""));
    p.play();
    EXPECT_FALSE(p.is_playing());
    Vfs::main().clear();
}

namespace {
// Mixes `frames` frames of `s` from the cursor in blocks, at unit gain and rate.
std::vector<float> mixed(AudioStream& s, AudioCursor& c, int frames, int block = 500) {
    std::vector<float> out(size_t(frames) * 2, 0.0f);
    // Stops as soon as the cursor has ended, and the rest of the buffer keeps its zeros. The last
    // block is shortened to fit: 12010 frames are 24 blocks of 500 and one of 10.
    for (int at = 0; at < frames && !c.ended; at += block)
        s.mix(c, out.data() + size_t(at) * 2, std::min(block, frames - at), 1.0, 1.0f, 1.0f);
    return out;
}
} // namespace

TEST(AudioStreamVorbis, PlaysWhatTheWholeDecodeHoldsLoopsAndSeeksWithAShortWindow) {
    const std::string ogg = ogg_fixture();
    ASSERT_FALSE(ogg.empty());
    auto whole = AudioDecoder::decode(ogg);
    ASSERT_TRUE(whole);
    const int n = int(whole->frame_count());
    auto s = AudioStreamVorbis::open(std::make_shared<const std::string>(ogg));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->frame_count(), n);
    EXPECT_EQ(s->sample_rate(), 48000);
    // The whole decode is held in 16 bits, the stream in float: they agree to
    // within one 16-bit step.
    const float step16 = 1.0f / 32768.0f;
    // Counts the differing samples instead of asserting on each, so a bad stretch gives one
    // failure with a number.
    auto same_as_ref = [&](const std::vector<float>& got, int from, int count) {
        int wrong = 0;
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 2; ++ch)
                wrong += std::fabs(got[size_t(i) * 2 + ch] - whole->sample(from + i, ch)) > step16;
        return wrong;
    };
    // Straight through, once: every frame as decoded whole, then the end.
    AudioCursor c;
    // The 10 extra frames ask past the end; that last block is where the stream must report it has
    // ended.
    std::vector<float> all = mixed(*s, c, n + 10);
    EXPECT_EQ(same_as_ref(all, 0, n), 0);
    EXPECT_TRUE(c.ended);
    EXPECT_LT(s->window_frames(), size_t(n)); // never the whole piece at once
    // Looping: past the end it starts over at the first frame, and never ends.
    s->set_loop(true);
    AudioCursor l;
    l.pos = n - 300;
    std::vector<float> wrap = mixed(*s, l, 1300, 128);
    EXPECT_FALSE(l.ended);
    // The 1300 frames are 300 up to the end and 1000 from the start. Output frame 299, the last
    // before the wrap, is in neither comparison.
    EXPECT_EQ(same_as_ref(std::vector<float>(wrap.begin(), wrap.begin() + 2 * 299), n - 300, 299), 0);
    EXPECT_EQ(same_as_ref(std::vector<float>(wrap.begin() + 2 * 300, wrap.end()), 0, 1000), 0);
    // A cursor put back (a player starting over) hears the start again.
    AudioCursor back;
    back.pos = 9000;
    mixed(*s, back, 500);
    // Jumps back from 9500 to 100, further than a short window need reach, so the stream has to
    // decode the earlier part again.
    back.pos = 100;
    EXPECT_EQ(same_as_ref(mixed(*s, back, 200), 100, 200), 0);
}

TEST(AudioStreamVorbis, BrokenOrCutFilesAreRefusedOrPlayWhatTheyHold) {
    std::string why;
    EXPECT_FALSE(AudioStreamVorbis::open(std::make_shared<const std::string>("RIFF....WAVE"), &why));
    EXPECT_EQ(why, "not an Ogg file");
    // Null bytes are refused as well, and the reason argument may be left out.
    EXPECT_FALSE(AudioStreamVorbis::open(nullptr));
    const std::string ogg = ogg_fixture();
    ASSERT_FALSE(ogg.empty());
    for (size_t len : {size_t(40), ogg.size() / 3, ogg.size() / 2, ogg.size() - 7}) {
        auto s = AudioStreamVorbis::open(std::make_shared<const std::string>(ogg.substr(0, len)));
        // Refusing a cut file is a fair outcome; only a stream that does open has to behave.
        if (!s) continue;
        s->set_loop(true); // a loop over a cut stream must still come round, not spin
        AudioCursor c;
        // 30000 frames are more than two rounds of even the uncut 12000-frame tone, so the loop is
        // crossed repeatedly.
        std::vector<float> out = mixed(*s, c, 30000);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f) << len;
    }
}

TEST(AudioLoad, MusicOpensAStreamPerPlayerOverBytesReadOnce) {
    hvtest::TempDir dir;
    const std::string ogg = ogg_fixture();
    ASSERT_FALSE(ogg.empty());
    ASSERT_TRUE(dir.write("audio/piece.ogg", ogg));
    ASSERT_TRUE(
        dir.write("audio/short.wav", riff(chunk("fmt ", fmt_body(1, 1, 48000, 16)) + chunk("data", samples_in(1, 16)))));
    Vfs::main().clear();
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "assets"));
    AudioServer server;
    auto a = server.open_music("assets/audio/piece.ogg", true);
    auto b = server.open_music("assets/audio/piece.ogg", false);
    ASSERT_TRUE(a && b);
    // Two players of one piece need separate streams, since each has its own loop flag and
    // decoding window.
    EXPECT_NE(a, b);
    EXPECT_EQ(server.cache_size(), 0u); // nothing decoded whole
    EXPECT_TRUE(dynamic_cast<AudioStreamVorbis*>(a.get())->loops());
    // Other files come decoded, as `load` gives them.
    auto w = server.open_music("assets/audio/short.wav");
    ASSERT_TRUE(w);
    // The cast tells which kind of stream was chosen: a WAV comes as decoded samples, not as a
    // Vorbis stream.
    EXPECT_TRUE(dynamic_cast<AudioStreamSample*>(w.get()));
    {
        hvtest::LogCapture log;
        EXPECT_FALSE(server.open_music("assets/audio/none.ogg", true, "world: missing audio "));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "world: missing audio assets/audio/none.ogg");
    }
    Vfs::main().clear();
}
