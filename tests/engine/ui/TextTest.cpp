/*
 * Follows text from raw bytes to drawn glyphs: UTF-8 decoding, shaping, the choice of face for
 * each script, atlas coverage, measuring and wrapping. The fixture installs the game's fonts
 * before each of its tests, which then shape with the default font and compare face pointers to
 * see which font supplied a glyph. Shaping is held against stored HarfBuzz results, while the
 * width tests compare a font with its bolder or more widely spaced variations. The last test runs
 * without the fixture and covers fonts that fail to load.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestUtil.h"
#include "UiTestFonts.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/Utf8.h"

using namespace hv;

namespace {

// One expected glyph: index, cluster, offsets and advance, in font units. The cluster counts code
// points, not bytes, since the test uses it to index the decoded word.
struct HbGlyph {
    uint32_t g;
    uint32_t cl;
    int dx, dy, ax;
};

// Hindi words shaped once by HarfBuzz's hb-shape tool against the same font file.
std::vector<std::pair<std::string, std::vector<HbGlyph>>> stored_shapes() {
    // If the file can't be opened the loop below never runs and the list comes back empty; the
    // caller's check for at least three words catches that.
    std::ifstream in(std::string(HV_SOURCE_DIR) + "/tests/engine/ui/fixtures/devanagari_shapes.txt");
    std::vector<std::pair<std::string, std::vector<HbGlyph>>> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        // Each line is a word, a tab and a JSON array with one object per glyph.
        auto j = nlohmann::json::parse(line.substr(tab + 1), nullptr, false);
        std::vector<HbGlyph> gs;
        for (auto& e : j)
            gs.push_back({e["g"].get<uint32_t>(), e["cl"].get<uint32_t>(), e["dx"].get<int>(), e["dy"].get<int>(),
                          e["ax"].get<int>()});
        out.emplace_back(line.substr(0, tab), gs);
    }
    return out;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        hvtest::use_game_fonts();
        // A fatal failure here keeps the test body from running, so the tests can use this face
        // without checking it again.
        ASSERT_TRUE(hvtest::face("NotoSansDevanagari-Regular.ttf"));
    }
};

} // namespace

TEST_F(TextTest, HindiWordsMatchHbShapeAndTheAtlasDrawsThoseGlyphs) {
    auto shapes = stored_shapes();
    ASSERT_GE(shapes.size(), 3u);
    auto deva = hvtest::face("NotoSansDevanagari-Regular.ttf");
    const float upem = static_cast<float>(deva->units_per_em());
    // Shaped at one unit per font unit, advances compare exactly.
    for (auto& [word, want] : shapes) {
        SCOPED_TRACE(word);
        ShapedLine line = TextShaper::shape(*Font::default_font(), word, upem);
        // Must stop the test on a mismatch, because the loop below indexes line.glyphs by the
        // stored count.
        ASSERT_EQ(line.glyphs.size(), want.size());
        float pen = 0.0f;
        for (size_t i = 0; i < want.size(); ++i) {
            const ShapedGlyph& g = line.glyphs[i];
            EXPECT_EQ(g.face, deva.get()) << "glyph " << i;
            EXPECT_EQ(g.glyph, want[i].g) << "glyph " << i;
            EXPECT_EQ(g.cluster, want[i].cl) << "glyph " << i;
            EXPECT_FLOAT_EQ(g.advance, static_cast<float>(want[i].ax)) << "glyph " << i;
            // Positions run from the start of the line, not from the previous glyph: after
            // advances of 500 and 300, a glyph with dx -20 belongs at 780.
            EXPECT_FLOAT_EQ(g.x, pen + want[i].dx) << "glyph " << i;
            // HarfBuzz offsets point up and the line's y points down, hence the sign change.
            EXPECT_FLOAT_EQ(g.y, static_cast<float>(-want[i].dy)) << "glyph " << i;
            pen += want[i].ax;
            // The atlas rasterises exactly these glyph indices (marks included).
            const auto& e = GlyphAtlas::main().get(*deva, want[i].g, 24);
            // Zero-advance marks and blanks skip the ink check: a blank has an advance but nothing
            // to draw.
            if (want[i].ax > 0 && Utf8::decode(word)[want[i].cl] != U' ') {
                ASSERT_GE(e.page, 0) << "glyph " << want[i].g;
                int ink = 0;
                // Counts the pixels more than half covered inside the glyph's own rectangle on its
                // atlas page.
                for (int y = 0; y < e.h; ++y)
                    for (int x = 0; x < e.w; ++x)
                        ink += GlyphAtlas::main().coverage(e.page, e.x + x, e.y + y) > 128;
                EXPECT_GT(ink, 5) << "glyph " << want[i].g;
            }
        }
        EXPECT_FLOAT_EQ(line.width, pen);
    }
}

TEST_F(TextTest, RunsFallBackPerScriptAndSymbolsDraw) {
    auto latin = hvtest::face("NotoSans-Regular.ttf");
    auto deva = hvtest::face("NotoSansDevanagari-Regular.ttf");
    ShapedLine line = TextShaper::shape(*Font::default_font(), std::string("Go सेटिंग्स ok"), 20.0f);
    ASSERT_FALSE(line.glyphs.empty());
    for (auto& g : line.glyphs) {
        const char32_t c = line.text[g.cluster];
        // The blanks are left unchecked, so either face may supply them.
        if (c == U'G' || c == U'o' || c == U'k') {
            EXPECT_EQ(g.face, latin.get());
        }
        // U+0900 to U+097F is the Devanagari block.
        if (c >= 0x900 && c <= 0x97F) {
            EXPECT_EQ(g.face, deva.get());
        }
    }
    // The symbols the game's texts use each come out as a real glyph.
    for (const char* sym : {"•", "—", "…", "−", "★", "☆", "°", "×", "₹"}) {
        ShapedLine s = TextShaper::shape(*Font::default_font(), std::string(sym), 20.0f);
        ASSERT_EQ(s.glyphs.size(), 1u) << sym;
        // Glyph 0 is the font's missing-glyph box, so a symbol no face covers would show up here.
        EXPECT_NE(s.glyphs[0].glyph, 0u) << sym;
        EXPECT_GT(s.glyphs[0].advance, 0.0f) << sym;
    }
}

TEST_F(TextTest, BrokenTextDrawsReplacementGlyphs) {
    // Each rejected byte yields its own U+FFFD, so a three-byte surrogate gives three. The first
    // literal is split because a b straight after \xff would be read as another hex digit.
    struct Case {
        std::string bytes;
        std::u32string want;
    } cases[] = {
        {"a\xff"
         "b",
         U"a\uFFFDb"},                                     // stray byte
        {"\xe0\xa4", U"\uFFFD\uFFFD"},                     // cut-off sequence
        {"\xc0\xaf", U"\uFFFD\uFFFD"},                     // overlong slash
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},           // surrogate
        {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"क्ष", U"\u0915\u094D\u0937"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Utf8::decode(c.bytes), c.want);
        // Sanitized bytes must decode to the same text as the raw ones, replacements included.
        EXPECT_EQ(Utf8::decode(Utf8::sanitize(c.bytes)), c.want);
    }
    ShapedLine line = TextShaper::shape(*Font::default_font(), std::string("x\xff"), 20.0f);
    ASSERT_EQ(line.glyphs.size(), 2u);
    EXPECT_NE(line.glyphs[1].glyph, 0u); // U+FFFD has a glyph of its own
    // A character no font has still takes room (the missing-glyph box).
    ShapedLine none = TextShaper::shape(*Font::default_font(), std::u32string(U"\U0001F9FF"), 20.0f);
    ASSERT_EQ(none.glyphs.size(), 1u);
    EXPECT_GT(none.width, 0.0f);
}

TEST_F(TextTest, MeasureScalesAndVariationsWiden) {
    const Font& f = *Font::default_font();
    const float w16 = f.text_width("Settings सेटिंग्स", 16.0f);
    EXPECT_GT(w16, 0.0f);
    EXPECT_NEAR(f.text_width("Settings सेटिंग्स", 32.0f), 2.0f * w16, 0.01f);
    auto spaced = Font::variation(Font::default_font(), 0.0f, 2);
    const std::string word = "PAUSED";
    // Six letters at 2 extra units each add 12. size() counts bytes, which equals letters only
    // because the word is ASCII.
    EXPECT_NEAR(spaced->text_width(word, 16.0f), f.text_width(word, 16.0f) + 2.0f * word.size(), 0.01f);
    auto bold = Font::variation(Font::default_font(), 0.5f, 0);
    EXPECT_GT(bold->text_width(word, 16.0f), f.text_width(word, 16.0f));
    // Emboldening draws heavier glyphs too.
    auto latin = hvtest::face("NotoSans-Regular.ttf");
    // thin is still read after two more get calls, so an atlas entry has to stay put while others
    // are added.
    const auto& thin = GlyphAtlas::main().get(*latin, latin->glyph_of('I'), 32, 0.0f);
    const auto& thick = GlyphAtlas::main().get(*latin, latin->glyph_of('I'), 32, 0.7f);
    EXPECT_GT(thick.w, thin.w);
    const auto& outlined = GlyphAtlas::main().get(*latin, latin->glyph_of('I'), 32, 0.0f, 2);
    // An outline of 2 grows the glyph on both sides, so by at least 4 across.
    EXPECT_GE(outlined.w, thin.w + 4);
}

// Letter spacing goes between clusters of scripts that do not join: a Hindi
// word gains it only after its last cluster, a Latin word after every letter,
// and a blank between Hindi words counts as a cluster of its own.
TEST_F(TextTest, SpacingSkipsTheJoinsInsideHindiWords) {
    const Font& plain = *Font::default_font();
    auto spaced = Font::variation(Font::default_font(), 0.0f, 3);
    struct Case {
        const char* text;
        int gaps; // places that take the extra spacing
    };
    // Three Hindi words and two blanks make 5 gaps, or 15 extra units. "Settings" gives 8, the
    // blank 1 and the Hindi word 1, making 10. A full stop after a Hindi word also counts.
    const Case cases[] = {
        {"सेटिंग्स", 1}, {"अपनी सवारी चुनें", 5}, {"PAUSED", 6}, {"Settings सेटिंग्स", 10}, {"किक बा.", 4}, {"ऑनलाइन", 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(spaced->text_width(c.text, 20.0f), plain.text_width(c.text, 20.0f) + 3.0f * c.gaps, 0.01f)
            << c.text;
    // The glyphs inside a Hindi word keep their shaped places exactly.
    const ShapedLine a = TextShaper::shape(plain, std::string("साइन"), 20.0f);
    const ShapedLine b = TextShaper::shape(*spaced, std::string("साइन"), 20.0f);
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    // Spacing put inside the word would shift each glyph after it by 3.
    for (size_t i = 0; i < a.glyphs.size(); ++i)
        EXPECT_FLOAT_EQ(a.glyphs[i].x, b.glyphs[i].x) << i;
}

TEST_F(TextTest, WrapBreaksAtBlanksAndKeepsEveryCharacter) {
    const Font& f = *Font::default_font();
    const std::string text = "Press F to get out and walk. पहले गाड़ी रोकें, फिर उतरें";
    const float max = 120.0f;
    auto lines = TextShaper::wrap(f, text, 16.0f, max);
    ASSERT_GT(lines.size(), 2u);
    std::u32string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].width, max) << i;
        // Wrapping drops the blank it breaks at, so one is put back between lines; the comparison
        // below then shows any lost or repeated character.
        joined += (i ? U" " : U"") + lines[i].text;
    }
    EXPECT_EQ(joined, Utf8::decode(text));
    // A newline splits the text even with a maximum width of 0.
    EXPECT_EQ(TextShaper::wrap(f, "one\ntwo", 16.0f, 0.0f).size(), 2u);
}

TEST(FontFaceTest, MissingFontLogsOnceAndTheChainFallsBack) {
    // Has to exist before the loads, so that their messages are captured.
    hvtest::LogCapture logs;
    EXPECT_EQ(FontFace::load("assets/fonts/NoSuchFont.ttf"), nullptr);
    EXPECT_EQ(FontFace::load("assets/fonts/NoSuchFont.ttf"), nullptr);
    EXPECT_EQ(FontFace::from_bytes("not a font at all", "junk.ttf"), nullptr);
    // Counts log lines rather than searching for one: two failed loads of the same path must leave
    // a single message.
    int told = 0;
    for (auto& l : logs.lines)
        told += l.find("NoSuchFont.ttf") != std::string::npos;
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(logs.contains("ui: font junk.ttf"));
    // A font with no faces at all still measures, so layouts never collapse.
    Font empty;
    EXPECT_GT(TextShaper::shape(empty, std::string("abc"), 16.0f).height(), 0.0f);
}
