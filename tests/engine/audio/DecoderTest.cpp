#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioServer.h"
#include "engine/core/Files.h"
#include "engine/core/Vfs.h"

using namespace hv;

namespace {

void put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

std::string chunk(const std::string& id, const std::string& body) {
    std::string c = id;
    put32(c, uint32_t(body.size()));
    c += body;
    if (body.size() & 1) c += '\0';
    return c;
}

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
            d += char(uint8_t(int(s * 128.0f) + 128));
        } else {
            put16(d, uint16_t(int16_t(s * 32768.0f)));
        }
    }
    return d;
}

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
        std::string fmt = fmt_body(c.extensible ? 0xFFFE : c.format, c.channels, 22050, c.bits);
        if (c.extensible) {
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
        const auto& f = s->frames();
        for (int i = 0; i < 4; ++i) {
            // Mono is spread to both sides; stereo keeps left and right apart.
            size_t at = c.channels == 1 ? size_t(2 * i) : size_t(i);
            EXPECT_NEAR(f[at], expect[i], 1e-6f) << c.what << " sample " << i;
            if (c.channels == 1) {
                EXPECT_EQ(f[at + 1], f[at]) << c.what;
            }
        }
    }
}

TEST(AudioDecoder, BrokenWavsAreRefusedWithAReason) {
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
    const size_t header = wav.size() - samples.size();
    for (size_t len = 0; len <= wav.size(); ++len) {
        std::string cut = wav.substr(0, len);
        auto s = AudioDecoder::decode(cut);
        if (len < header) {
            EXPECT_FALSE(s) << len;
        } else {
            ASSERT_TRUE(s) << len;
            // Whole frames only, all of them real data.
            EXPECT_EQ(s->frame_count(), int64_t((len - header) / 4)) << len;
        }
    }
    const std::string ogg = ogg_fixture();
    ASSERT_FALSE(ogg.empty());
    for (size_t len = 0; len < ogg.size(); len += 97) {
        auto s = AudioDecoder::decode(ogg.substr(0, len));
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
    double l = 0, r = 0;
    for (int64_t i = 0; i < s->frame_count(); ++i) {
        l += double(s->frames()[size_t(2 * i)]) * s->frames()[size_t(2 * i)];
        r += double(s->frames()[size_t(2 * i + 1)]) * s->frames()[size_t(2 * i + 1)];
    }
    EXPECT_NEAR(std::sqrt(l / 12000), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_LT(std::sqrt(r / 12000), 0.01);
    std::string garbage = ogg;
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
        EXPECT_EQ(log.lines[0].rfind("world: missing audio assets/audio/broken.wav", 0), 0u);
        EXPECT_FALSE(server.load("../outside.wav", false, "world: missing audio "));
    }
    auto loop = server.load("assets/audio/good.wav", true);
    auto once = server.load("assets//audio/./good.wav", false);
    ASSERT_TRUE(loop && once);
    EXPECT_EQ(server.cache_size(), 1u); // decoded once, shared
    EXPECT_EQ(loop->shared_frames(), once->shared_frames());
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
