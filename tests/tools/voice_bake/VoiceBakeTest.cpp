// The voice bake: every line of the table is recorded into the baked voice
// folder and decodes to a spoken length, a bake repeats byte for byte, and a
// missing synthesiser stops the bake with its name.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "VoiceBake.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/core/Files.h"

using namespace hvtest;

namespace {

// An unset and an empty HILLVANE_ASSETS_DIR are treated alike: both fall back to the assets folder
// of the build tree. The tests below read the finished voice files from here, so the bake has to
// have filled this folder before they run.
std::string voice_dir() {
    const char* env = std::getenv("HILLVANE_ASSETS_DIR");
    const std::string assets = env && *env ? std::string(env) : std::string(HV_BUILD_DIR) + "/assets";
    return hv::Files::join(assets, hv::VoiceBake::DIR);
}

} // namespace

TEST(VoiceBakeFolder, HoldsEveryLineAndNothingElse) {
    // The expected count works out as 176 shared and place lines plus 40 talk lines, 216 in all.
    // Adding a line to the table means changing these factors too.
    const auto recs = hv::VoiceLines::recordings();
    // Two languages x two voices x (14 shared lines + 30 places), and five talks of four lines per language.
    EXPECT_EQ(recs.size(), 2u * 2u * 44u + 2u * 5u * 4u);
    // The set does two jobs: a failed insert exposes a file name used twice, and its sorted order
    // is what the folder listing is compared with further down.
    std::set<std::string> names;
    for (const auto& r : recs) {
        EXPECT_TRUE(names.insert(r.file).second) << r.file << " twice";
        EXPECT_FALSE(r.text.empty()) << r.file;
        EXPECT_EQ(r.text.find('%'), std::string::npos) << r.file << " still holds a placeholder";
    }
    // Sorting matters because the vectors are compared element by element. Equality catches both
    // directions at once: a recording without a file, and a stray file without a recording.
    std::vector<std::string> listed = hv::Files::list(voice_dir());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, std::vector<std::string>(names.begin(), names.end()));
}

TEST(VoiceBakeFolder, EveryFileDecodesToASpokenLine) {
    for (const auto& r : hv::VoiceLines::recordings()) {
        std::string bytes, error;
        ASSERT_TRUE(hv::Files::read(hv::Files::join(voice_dir(), r.file), bytes)) << r.file;
        ASSERT_EQ(bytes.compare(0, 4, "OggS"), 0) << r.file << " is not Ogg";
        auto s = hv::AudioDecoder::decode(bytes, &error);
        ASSERT_TRUE(s) << r.file << ": " << error;
        // A line of words, neither empty nor runaway; and not silence.
        EXPECT_GT(s->length(), 0.4) << r.file;
        EXPECT_LT(s->length(), 9.0) << r.file;
        float peak = 0.0f;
        // The peak is taken over every frame and channel, so one sample louder than 0.05 in either
        // direction is enough to show that the recording is not silent.
        for (int64_t i = 0; i < s->frame_count(); ++i)
            for (int c = 0; c < s->channels(); ++c)
                peak = std::max(peak, std::abs(s->sample(i, c)));
        EXPECT_GT(peak, 0.05f) << r.file;
    }
}

TEST(VoiceBakeRun, RepeatsByteForByteAndNamesWhatIsMissing) {
    TempDir tmp;
    std::string error;
    // Passing a list of names limits the bake to those files, which the count at the end of the
    // comparison confirms: three names in, three files out.
    const std::vector<std::string> some = {"en_pf_board.ogg", "hi_pm_dest_the_temple.ogg", "hi_t_photo_3.ogg"};
    ASSERT_TRUE(hv::VoiceBake::run(tmp.file("assets"), error, some)) << error;
    for (const auto& name : some) {
        std::string a, b;
        ASSERT_TRUE(hv::Files::read(hv::Files::join(voice_dir(), name), a)) << name;
        ASSERT_TRUE(hv::Files::read(tmp.file("assets/voice/" + name), b)) << name;
        EXPECT_TRUE(a == b) << name << " differs between two bakes";
    }
    // Nothing of the bake's own working files is left behind.
    EXPECT_EQ(hv::Files::list(tmp.file("assets/voice")).size(), some.size());

    // A speaker program that cannot be found must fail the run, put its name into the error and
    // leave no voice file under the target folder.
    EXPECT_FALSE(hv::VoiceBake::run(tmp.file("other"), error, some, "hv-no-such-speaker"));
    EXPECT_NE(error.find("hv-no-such-speaker is not installed"), std::string::npos) << error;
    EXPECT_FALSE(hv::Files::exists(tmp.file("other/voice/en_pf_board.ogg")));
    // Two more refusals: an empty assets path, and a requested name that matches no recording.
    EXPECT_FALSE(hv::VoiceBake::run("", error));
    EXPECT_FALSE(hv::VoiceBake::run(tmp.file("assets"), error, {"no_such_line.ogg"}));
}

TEST(VoiceBakeRun, TheWordsNeverReachTheCommandLine) {
    // The text looks like an option followed by a shell command. Whatever a line says, the
    // argument list may carry just the name of the file holding the words.
    hv::VoiceLines::Recording r{"x.ogg", "hi", 'f', "--help; rm -rf x"};
    const auto args = hv::VoiceBake::speaker_args("espeak-ng", r, "words.txt", "take.wav");
    for (const auto& a : args)
        EXPECT_EQ(a.find("rm -rf"), std::string::npos) << a;
    EXPECT_EQ(args.front(), "espeak-ng");
    // The words come from the file as UTF-8 and the voice is the Hindi woman's.
    EXPECT_NE(std::find(args.begin(), args.end(), "words.txt"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "hi+f3"), args.end());
    std::string error;
    // A program that cannot be started is reported as -1 with its name in the error.
    EXPECT_EQ(hv::VoiceBake::run_program({"hv-no-such-speaker"}, error), -1);
    EXPECT_NE(error.find("hv-no-such-speaker"), std::string::npos);
}

TEST(VoiceBakeWav, ReadsPcmAndRefusesTheRest) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // Builds a mono 22050 Hz header followed by the data. The length written into the data chunk
    // is a separate argument from the data itself, so a case can claim more bytes than it holds.
    // Byte rate and block size stay those of 16-bit mono whatever the format and bits say.
    auto wav = [](uint16_t format, uint16_t bits, uint32_t data_len, const std::string& data) {
        std::string s = "RIFF";
        // WAV numbers are little-endian, lowest byte first: 22050 is 0x5622 and goes out as 22 56
        // 00 00.
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                s.push_back(char((v >> (8 * i)) & 0xff));
        };
        auto u16 = [&](uint16_t v) {
            s.push_back(char(v & 0xff));
            s.push_back(char(v >> 8));
        };
        u32(36 + uint32_t(data.size()));
        s += "WAVEfmt ";
        u32(16);
        u16(format);
        u16(1);
        u32(22050);
        u32(22050 * 2);
        u16(2);
        u16(bits);
        s += "data";
        u32(data_len);
        return s + data;
    };
    // The explicit length of 8 is needed because the first byte is zero; without it the string
    // would end there. As 16-bit samples the bytes read 0x4000, 0xC000, 0 and 0x7FFF, and 16384 /
    // 32768 gives the 0.5 expected below.
    const std::string four = std::string("\x00\x40\x00\xc0\x00\x00\xff\x7f", 8);
    const Case cases[] = {
        {"16-bit PCM", wav(1, 16, 8, four), true},
        {"length left unset", wav(1, 16, 0xffffffffu, four), true},
        {"length past the end", wav(1, 16, 4000, four), true},
        {"float samples", wav(3, 32, 8, four), false},
        {"8-bit", wav(1, 8, 8, four), false},
        {"not RIFF", "hello there, not a sound", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        hv::SoundBuffer s;
        std::string error;
        EXPECT_EQ(hv::VoiceBake::read_wav(c.bytes, s, error), c.ok) << c.what << " " << error;
        if (c.ok) {
            // Four samples are due even when the header claims 4000 bytes or 0xffffffff: the
            // reader has to stop at the 8 bytes present. The assertion also guards the indexing
            // that follows.
            ASSERT_EQ(s.data.size(), 4u) << c.what;
            EXPECT_FLOAT_EQ(s.data[0], 0.5f);
            EXPECT_FLOAT_EQ(s.data[1], -0.5f);
            EXPECT_EQ(s.rate, 22050);
        }
    }
}

TEST(VoiceBakeWav, TrimKeepsTheWordsAndAShortPause) {
    hv::SoundBuffer s;
    // At 1000 samples a second one sample is one millisecond. Sound fills 1000 to 1499, so the
    // kept range is 950 to 1549, which makes 600 samples with the first loud one at index 50.
    s.rate = 1000;
    s.data.assign(3000, 0.0f);
    for (int i = 1000; i < 1500; ++i)
        s.data[size_t(i)] = 0.3f;
    hv::VoiceBake::trim(s);
    // 50 ms of quiet stays on each side of the half second of sound.
    EXPECT_EQ(s.data.size(), 600u);
    EXPECT_FLOAT_EQ(s.data[50], 0.3f);
    EXPECT_FLOAT_EQ(s.data[49], 0.0f);
}
