/*
 * Checks the translation table and the code that serves it: that rows are complete, in the right
 * script and drawable, that the texts other screens show are keys, and that switching, lookup and
 * filling work. The helpers decode UTF-8 and strip placeholders so that a row can be judged
 * character by character. A text is looked up by its exact English wording, placeholders included,
 * and values are filled in afterwards. The current language and the font hook belong to the whole
 * program, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/UiTestFonts.h"
#include "engine/ui/Translation.h"
#include "game/economy/ShopCatalog.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/GameSettings.h"
#include "game/core/Lang.h"

using namespace hv;

namespace {

// Each test starts in English with nothing set up, as the program does.
class LangTest : public ::testing::Test {
protected:
    void SetUp() override { Lang::reset_for_tests(); }
    // Resetting afterwards as well keeps a Hindi or Hinglish setting from leaking into other
    // suites of the same program.
    void TearDown() override { Lang::reset_for_tests(); }
};

// Decodes UTF-8 into code points. At the first malformed or cut-off sequence it stops, sets valid
// to false and returns what it has so far, so callers that care must look at valid first.
std::vector<char32_t> code_points(const std::string& s, bool& valid) {
    std::vector<char32_t> out;
    valid = true;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length: 0 is one byte, 110 two, 1110 three,
        // 11110 four. Anything else, such as a continuation byte on its own, gives 0 and is
        // refused.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            valid = false;
            return out;
        }
        // Keeps just the payload bits of the first byte; the length bits would spoil the value.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                valid = false;
                return out;
            }
            // Each continuation byte adds six bits. For स, bytes E0 A4 B8: 0, then 0x24, then 0x24
            // * 64 + 0x38 = 0x938.
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// The whole Unicode block, so Devanagari digits, vowel signs and the full stop "।" count too.
bool is_devanagari(char32_t c) { return c >= 0x0900 && c <= 0x097F; }
bool is_latin_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The typographic marks the keys use; they belong to no script.
bool is_mark(char32_t c) {
    return c == U'•' || c == U'—' || c == U'…' || c == U'−' || c == U'×' || c == U'»' || c == U'★';
}

// Also drops the toast's coin marker "{c}": markup, not a word of either script.
std::string without_placeholders(const std::string& s) {
    // Without this the s, d, f and c of the placeholders would be taken for Latin words in Hindi
    // rows, and could stand in for real letters in Hinglish ones.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 3, "{c}") == 0) {
            // Two here and one from the loop's own step make the three characters of "{c}". The
            // skips below work the same way: one extra for "%s", three for "%.1f".
            i += 2;
            continue;
        }
        if (s[i] == '%' && i + 1 < s.size()) {
            if (s[i + 1] == 's' || s[i + 1] == 'd') {
                ++i;
                continue;
            }
            if (s.compare(i, 4, "%.1f") == 0) {
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Latin words a Hindi row may keep: the names printed on the keys (single letters too).
const std::set<std::string> KEY_NAMES = {"Shift", "Ctrl", "WASD", "Enter", "Esc", "Space"};
// Any single capital passes, so "F" or "W" is fine in a Hindi row, while a small letter on its own
// is reported.
bool is_key_name(const std::string& w) { return KEY_NAMES.count(w) || (w.size() == 1 && w[0] >= 'A' && w[0] <= 'Z'); }

// Counts matches that do not overlap. part must not be empty: an empty text is found at the same
// spot again and the loop would not end.
size_t count_of(const std::string& s, const std::string& part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

TEST_F(LangTest, EveryRowHasAllThreeLanguagesInTheirScriptsAndTheKeysPlaceholders) {
    const auto& rows = Lang::table();
    // Pinned, so a row added or lost by accident shows up; change it along with the table.
    EXPECT_EQ(rows.size(), 679u);
    std::set<std::string> keys;
    for (const Lang::Row& r : rows) {
        const std::string key = r.key, hi = r.hindi, hl = r.hinglish;
        SCOPED_TRACE(key);
        // Lookup goes by key, so of two rows with the same key just one could be shown.
        EXPECT_TRUE(keys.insert(key).second) << "duplicate key";
        ASSERT_FALSE(key.empty());
        ASSERT_FALSE(hi.empty());
        ASSERT_FALSE(hl.empty());

        // Values are filled in by position and kind, so a translation that lost or swapped a
        // placeholder would be left with a hole or a value in the wrong place.
        EXPECT_EQ(Lang::placeholders(hi), Lang::placeholders(key));
        EXPECT_EQ(Lang::placeholders(hl), Lang::placeholders(key));
        // The toast puts coin pictures in place of "{c}", and padded captions keep
        // their width: both must survive translation.
        EXPECT_EQ(count_of(hi, "{c}"), count_of(key, "{c}"));
        EXPECT_EQ(count_of(hl, "{c}"), count_of(key, "{c}"));
        EXPECT_EQ(count_of(hi, "\n"), count_of(key, "\n"));
        EXPECT_EQ(count_of(hl, "\n"), count_of(key, "\n"));
        // rfind with position 0 is a starts-with test: it looks at the very beginning and nowhere
        // else. Keys such as "  Sit (1)  " carry two blanks in front.
        const bool padded = key.rfind("  ", 0) == 0;
        EXPECT_EQ(hi.rfind("  ", 0) == 0, padded);
        EXPECT_EQ(hl.rfind("  ", 0) == 0, padded);

        bool valid = false;
        auto hi_cps = code_points(without_placeholders(hi), valid);
        ASSERT_TRUE(valid);
        int deva = 0;
        std::string word;
        // Latin letters are gathered into word and judged when something else ends it. "Ctrl+F" is
        // thus checked as "Ctrl" and then "F", and both pass.
        auto end_word = [&] {
            if (!word.empty()) {
                EXPECT_TRUE(is_key_name(word)) << "Latin word in Hindi: " << word;
            }
            word.clear();
        };
        for (char32_t c : hi_cps) {
            if (is_devanagari(c)) {
                ++deva;
                end_word();
            } else if (is_latin_letter(c)) {
                word += static_cast<char>(c);
            } else {
                end_word();
                // Digits, blanks and ASCII punctuation are fine in Hindi; beyond ASCII just the
                // listed marks are, which catches look-alike characters and stray scripts.
                EXPECT_TRUE(c < 0x80 || is_mark(c)) << "foreign character U+" << std::hex << unsigned(c);
            }
        }
        // A word at the very end of the text has no character after it to close it, so it is
        // checked here.
        end_word();
        EXPECT_GT(deva, 0) << "Hindi row without Devanagari";

        auto hl_cps = code_points(without_placeholders(hl), valid);
        ASSERT_TRUE(valid);
        int latin = 0;
        for (char32_t c : hl_cps) {
            if (is_latin_letter(c)) ++latin;
            EXPECT_TRUE(c < 0x80 || is_mark(c)) << "Hinglish row with U+" << std::hex << unsigned(c);
        }
        // Digits and marks alone would pass the loop above, so a row needs at least one Latin
        // letter to count as Hinglish.
        EXPECT_GT(latin, 0) << "Hinglish row without Latin letters";
    }
}

// Shaped with the chain every control draws with (Latin, then Devanagari, then
// the symbols), no row in any language may reach a glyph no face has: that is
// the box a player would see.
TEST_F(LangTest, EveryGlyphOfEveryRowIsInTheFontThatDrawsIt) {
    // The faces must be added before anything is shaped; without them the default font lacks the
    // Devanagari and symbol glyphs this test looks for.
    hvtest::use_game_fonts();
    const Font& font = *Font::default_font();
    // Fatal, because a missing face would otherwise be reported glyph by glyph over hundreds of
    // rows.
    ASSERT_GE(font.faces().size(), 2u);
    for (const Lang::Row& r : Lang::table()) {
        for (const char* text : {r.key, r.hindi, r.hinglish}) {
            // The shaper is given one line at a time, so the text is cut at its line breaks first;
            // a break itself has no glyph to look for.
            std::vector<std::string> lines(1);
            for (const char* c = text; *c; ++c)
                if (*c == '\n')
                    lines.emplace_back();
                else
                    lines.back() += *c;
            for (const std::string& line : lines) {
                const ShapedLine shaped = TextShaper::shape(font, line, 16.0f);
                for (const ShapedGlyph& g : shaped.glyphs) {
                    // cluster leads from a glyph back to its character, so the message can name
                    // it. The range check merely guards the message.
                    const uint32_t at = g.cluster < shaped.text.size() ? uint32_t(shaped.text[g.cluster]) : 0u;
                    // Glyph 0 is the "missing glyph" entry of a font, so it means that no face in
                    // the chain had the character.
                    EXPECT_NE(g.glyph, 0u) << "no glyph for U+" << std::hex << at << " in \"" << line << "\"";
                }
            }
        }
    }
}

TEST_F(LangTest, ShownTextsOfOtherScreensAreKeys) {
    // These texts are copied by hand from the screens that show them. When a screen's wording
    // changes, this list and the table's key must change with it, or the text silently stays
    // English.
    const char* must_be_keys[] = {
        // boot stages
        "Reading the map of the hills", "Raising the Himalaya", "Laying the road to Nainital",
        "Choosing the temple's hill", "Choosing the viewpoints", "Finding room for the villages",
        "Setting up the roadside stalls", "Building the houses", "Planting the forest", "Scattering rocks and flowers",
        "Waking the people of the hills", "Parking the car and the bike", "Painting the signs and menus",
        "Listening for friends", "Tuning the engine and the bells", "Opening the temple", "Opening the shops",
        "Lighting the lamps",
        // loading tips
        "Hold Shift for turbo on the straights.", "Press F to get out and walk. F again by the car to get back in.",
        "Press R to return to the road if you get stuck.", "Mouse wheel zooms the camera in and out.",
        "Naini Lake has boats for hire at the docks.", "Stop at a taxi stand to earn coins as a driver.",
        "The whole climb is 33.9 km of real road.", "Tap the corner map to open the big map.",
        // settings rows that follow the language, tab names, the maker line
        "Graphics", "Sound", "Controls", "World", "Vehicle", "Quality", "Auto drive", "Auto drive speed",
        "Touch steering", "Tilt sensitivity", "Reverse tilt direction", "Check for updates", "Language", "Weather",
        "Traffic", "Thumb stick", "Tilt the phone", Lang::CREDIT_LINE};

    for (const char* k : must_be_keys)
        EXPECT_TRUE(Lang::has_key(k)) << k;
    // Exact matching: case, blanks and marks count.
    EXPECT_FALSE(Lang::has_key("settings"));
    // The hyphen in "ZOOM -" is the plain ASCII one, not the minus sign "−" that is_mark lists;
    // the two look alike but are different keys.
    EXPECT_FALSE(Lang::has_key("CHAI • PAKORA"));
    EXPECT_FALSE(Lang::has_key("ZOOM -"));
}

// A text with a letter in it is a word a player reads, so it must be a row;
// numbers, sizes and the language names themselves are not.
bool has_letter(const std::string& s) {
    // An x does not count when the text also holds a digit, so "1920x1080" is a size and needs no
    // row, while "30 fps" has letters left and does. valid is required by the decoder and not
    // looked at here.
    bool valid = false;
    for (char32_t c : code_points(s, valid))
        if (is_latin_letter(c) && !(c == 'x' && s.find_first_of("0123456789") != std::string::npos)) return true;
    return false;
}

TEST_F(LangTest, EverySettingsRowAndEveryShopItemIsAKey) {
    // Options that stay as they are in any language, so a missing row for them is no mistake.
    const std::set<std::string> as_written = {"English", "Hinglish", "V-Sync"};
    for (const SettingDef& d : GameSettings::defs()) {
        SCOPED_TRACE(d.key);
        EXPECT_TRUE(Lang::has_key(d.label)) << d.label;
        // Not every row has a hint, and the empty text is not a key.
        if (!d.hint.empty()) {
            EXPECT_TRUE(Lang::has_key(d.hint)) << d.hint;
        }
        // "%" and "°" read the same in any language; a unit with letters, such as the one in "45
        // km/h", must have a row.
        if (has_letter(d.unit)) {
            EXPECT_TRUE(Lang::has_key(d.unit)) << d.unit;
        }
        for (const std::string& o : d.options)
            if (has_letter(o) && !as_written.count(o)) {
                EXPECT_TRUE(Lang::has_key(o)) << o;
            }
    }
    for (const char* v : {"On", "Off"})
        EXPECT_TRUE(Lang::has_key(v)) << v;
    for (const ShopCatalog::Item& it : ShopCatalog::items()) {
        SCOPED_TRACE(it.id);
        // The characters are people: their names are names.
        if (it.cat != "character") {
            EXPECT_TRUE(Lang::has_key(it.name)) << it.name;
        }
        // Outside the check above on purpose: a character's name stays, but its description is
        // translated like that of other items.
        EXPECT_TRUE(Lang::has_key(it.blurb)) << it.blurb;
    }
    for (const ShopCatalog::Section& s : ShopCatalog::SECTIONS)
        EXPECT_TRUE(Lang::has_key(s.title)) << s.title;
}

TEST_F(LangTest, HudAndRideTextsAreKeys) {
    // Several keys carry blanks at an end, such as "Welcome, " or "  •  your best!", because
    // another text is joined on there. The blanks are part of the key, so trimming them in the
    // code or the table breaks the lookup.
    const char* must_be_keys[] = {"NORMAL  •  hold Shift for TURBO",
                                  "Turn your phone sideways to drive",
                                  "Open the map",
                                  "PHOTO MODE — Mouse: orbit   •   Wheel: zoom   •   F: capture   •   Esc: back",
                                  "%s — press V for the %s",
                                  "%s  •  SWAP for the %s",
                                  "  Get Out (F)  ",
                                  "  Back to Road (R)  ",
                                  "  Sit (1)  ",
                                  "  Sleep (2)  ",
                                  "  Wave (3)  ",
                                  "  Namaste (4)  ",
                                  "SWIMMING  •  hold Shift to swim faster",
                                  "WADING",
                                  "ON FOOT  •  hold Shift to run",
                                  "BOATING  •  W/S row  •  A/D turn",
                                  "You have reached Nainital",
                                  "F — get in your boat",
                                  "F — hire this boat (%d coins)",
                                  "F — get in",
                                  "Sit — sit on the bench",
                                  "1 — sit on the bench",
                                  "F — step ashore",
                                  "Press E — %s viewpoint",
                                  "Welcome, ",
                                  "Switched to the ",
                                  "Reached %s  •  %s",
                                  "Kathgodam to the lake in %s%s",
                                  "  •  your best!",
                                  "Day %d bonus",
                                  "Back in the vehicle",
                                  "Back on the road",
                                  "Back on the shore",
                                  "Photo saved",
                                  "Boat hire is {c} %d — you have {c} %d. Drive the taxi (J) to earn more.",
                                  "Boat hired for {c} %d — it is yours for this visit",
                                  "Headlights on",
                                  "Headlights off"};
    for (const char* k : must_be_keys)
        EXPECT_TRUE(Lang::has_key(k)) << k;
    // The camera's views, as C names them in a toast.
    for (const char* k : ChaseCam::VIEW_NAMES)
        EXPECT_TRUE(Lang::has_key(k)) << k;
}

TEST_F(LangTest, KeyHelpTranslatesAsLinesAndAsOneBlock) {
    const std::string lines[] = {
        "W A S D / Arrows — Drive   •   Space — Brake   •   Shift — Turbo   •   Q — Auto drive   •   C — Camera "
        "view   •   L — Lights   •   H — Horn   •   V — Switch Vehicle",
        "Mouse — Look   •   Wheel / + − — Zoom   •   F — Get Out / Board Boat (in Photo Mode: capture)   •   E — "
        "Viewpoint   •   P — Photo Mode   •   M — Map   •   T — Time +3h   •   R — Back to Road   •   Esc — Menu",
        "On foot: WASD — Walk   •   Shift — Run   •   Space — Jump   •   Mouse drag — Look around   •   1 Sit   •   "
        "2 Sleep   •   3 Wave   •   4 Namaste   •   F — back to vehicle / boat"};
    // The same three lines as one text, the form a screen uses when it shows the help as a block.
    const std::string block = lines[0] + "\n" + lines[1] + "\n" + lines[2];
    for (int lang : {Lang::HINDI, Lang::HINGLISH}) {
        std::string joined;
        for (const std::string& l : lines) {
            ASSERT_TRUE(Lang::has_key(l)) << l;
            // lookup takes the language as an argument, so the current language plays no part in
            // this test.
            joined += (joined.empty() ? "" : "\n") + Lang::lookup(lang, l);
        }
        // A text of several lines must come out as its lines translated one by one and joined
        // again with line breaks.
        EXPECT_EQ(Lang::lookup(lang, block), joined) << lang;
    }
    // If lookup handed back English for lines and block alike, the comparison above would still
    // hold; this rules that out.
    EXPECT_NE(Lang::lookup(Lang::HINDI, block), block);
}

TEST_F(LangTest, LookupInEachLanguage) {
    struct Case {
        int language;
        const char* in;
        const char* out;
    };
    // A text without a row comes back unchanged, which is how place names and already filled texts
    // pass through. "Settings" in Hinglish looks the same, but there the translation simply equals
    // the English.
    const Case cases[] = {
        {Lang::ENGLISH, "Settings", "Settings"},
        {Lang::ENGLISH, "START DRIVE", "START DRIVE"},
        {Lang::ENGLISH, "Nainital", "Nainital"},
        {Lang::HINDI, "Settings", "सेटिंग्स"},
        {Lang::HINDI, "START DRIVE", "सफ़र शुरू करें"},
        {Lang::HINDI, "Microphone off", "माइक बंद"},
        {Lang::HINDI, "Lighting the lamps", "दीये जला रहे हैं"},
        {Lang::HINDI, "KICK L", "किक बा."},
        {Lang::HINDI, "Hillvane Drive %s  (you have %s)", "हिलवेन ड्राइव %s  (आपके पास %s है)"},
        {Lang::HINGLISH, "Resume", "Jaari rakho"},
        {Lang::HINGLISH, "PAUSED", "Game ruka hai"},
        {Lang::HINDI, "CHOOSE YOUR RIDE", "अपनी गाड़ी चुनें"},
        {Lang::HINGLISH, "Stop the vehicle first, then get out", "Pehle gaadi roko, phir utro"},
        {Lang::HINGLISH, "Buy for %s", "%s me kharido"},
        {Lang::HINGLISH, "Settings", "Settings"},
        // Not keys: place names and texts already filled stay as they are.
        {Lang::HINDI, "Nainital", "Nainital"},
        {Lang::HINDI, "Bhowali  •  3.0 km left", "Bhowali  •  3.0 km left"},
        {Lang::HINGLISH, "", ""},
        // Out of range clamps: 7 is Hinglish, -1 English.
        {7, "Resume", "Jaari rakho"},
        {-1, "Resume", "Resume"},
    };
    for (const Case& c : cases) {
        // t and tr work from the current language while lookup is told one, so the language is set
        // first and the three must agree. The values out of range go through both paths and must
        // be clamped in each.
        Lang::set_language(c.language);
        EXPECT_EQ(Lang::t(c.in), c.out) << c.language << " " << c.in;
        EXPECT_EQ(Lang::lookup(c.language, c.in), c.out) << c.language << " " << c.in;
        // What every standard control shows.
        EXPECT_EQ(Translation::tr(c.in), c.out) << c.language << " " << c.in;
    }
}

TEST_F(LangTest, LanguageSwitchLocaleVoiceAndNotification) {
    Lang::setup();
    std::vector<int> seen;
    Lang::language_changed().connect([&](int i) { seen.push_back(i); });
    struct Case {
        int in;
        int current;
        const char* locale;
        const char* voice;
        bool changes;
    };
    // The cases build on one another. The second 1 in a row changes nothing, and -1 is a change
    // just because the language before it was 2. Hinglish has a locale of its own, as it is
    // written in Latin letters, but its voice is Hindi.
    const Case cases[] = {
        {0, 0, "en", "en", false},     {1, 1, "hi", "hi", true},  {1, 1, "hi", "hi", false},
        {2, 2, "hi_Latn", "hi", true}, {-1, 0, "en", "en", true},
    };
    for (const Case& c : cases) {
        // Only a difference is checked, not by how much the number grows.
        const uint64_t before = Translation::version();
        Lang::set_language(c.in);
        EXPECT_EQ(Lang::current(), c.current);
        EXPECT_EQ(Lang::locale(), c.locale);
        EXPECT_EQ(Lang::voice_lang(), c.voice);
        // The controls are told to re-translate only on a real change.
        EXPECT_EQ(Translation::version() != before, c.changes) << c.in;
    }
    // The first 0 and the repeated 1 are missing since they changed nothing, and -1 is announced
    // as the clamped 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
    EXPECT_STREQ(Lang::NAMES[Lang::HINDI], "हिन्दी");
}

TEST_F(LangTest, TranslatedFormatsFillWithTheSameValues) {
    Lang::set_language(Lang::HINDI);
    // The unfilled format is the key, so it must be translated before the values go in. The values
    // themselves are not translated: "Bhowali" stays in Latin letters.
    EXPECT_EQ(Lang::tf("%s  •  %.1f km left", {"Bhowali", 12.5}), "Bhowali  •  12.5 किमी बाकी");
    Lang::set_language(Lang::HINGLISH);
    EXPECT_EQ(Lang::tf("%s  •  %.1f km left", {"Bhowali", 12.5}), "Bhowali  •  12.5 km baaki");
    EXPECT_EQ(Lang::tf("%s joined  •  %d/10", {"Asha", 3}), "Asha join ho gaye  •  3/10");
    EXPECT_EQ(Lang::tf("%s  •  SWAP for the %s", {"ROADSTER", "4x4"}), "ROADSTER  •  4x4 ke liye BADLO dabao");
    Lang::set_language(Lang::HINDI);
    // This vehicle first, then the other, as in English.
    EXPECT_EQ(Lang::tf("%s — press V for the %s", {"4X4 SUV", "bike"}), "4X4 SUV — bike के लिए V दबाएँ");
    // "{c}" is no placeholder for fill: it takes no value and stays in the text for the toast, so
    // 50 and 20 go to the two %d.
    EXPECT_EQ(Lang::tf("Boat hire is {c} %d — you have {c} %d. Drive the taxi (J) to earn more.", {50, 20}),
              "नाव का किराया {c} 50 है — आपके पास {c} 20 हैं। और कमाने के लिए टैक्सी चलाएँ (J)।");
    Lang::set_language(Lang::ENGLISH);
    // 4.25 is exact in binary and so a true tie, which goes to the even digit: 4.2, not 4.3.
    EXPECT_EQ(Lang::tf("Saved ride: %.1f km along the road", {4.25}), "Saved ride: 4.2 km along the road");
}

TEST_F(LangTest, FillIsCheckedAndNeverInterpretsValues) {
    hvtest::LogCapture log;
    struct Case {
        const char* format;
        std::vector<Lang::Arg> args;
        const char* out;
        bool ok;
    };
    // ok is true when values and placeholders match in number and kind. A whole number fits %.1f
    // (7 becomes 7.0), but a text does not fit %d. Too few values leave the rest as written, extra
    // ones are dropped, and both give false. "%x %n %5s" takes nothing, so its one value is left
    // over.
    const std::vector<Case> cases = {
        {"%s  •  %.1f km left", {"Jeolikote", 7}, "Jeolikote  •  7.0 km left", true},
        {"You need %d more coins.", {250}, "You need 250 more coins.", true},
        {"100%% sure, %s", {"yes"}, "100% sure, yes", true},
        {"40%", {}, "40%", true},
        // A value that looks like a format stays text.
        {"Hi %s", {"%s%n%d"}, "Hi %s%n%d", true},
        // Wrong kinds and missing values leave the placeholder as written.
        {"You need %d more coins.", {"many"}, "You need %d more coins.", false},
        {"%s joined  •  %d/10", {"Asha"}, "Asha joined  •  %d/10", false},
        {"%.1f km", {"far"}, "%.1f km", false},
        // Forms the game does not use are not placeholders.
        {"%x %n %5s", {"a"}, "%x %n %5s", false},
        {"Next: %s", {"Tallital", "extra"}, "Next: Tallital", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a fill that forgot to set it would fail
        // the check.
        bool ok = !c.ok;
        EXPECT_EQ(Lang::fill(c.format, c.args, &ok), c.out) << c.format;
        EXPECT_EQ(ok, c.ok) << c.format;
    }
    EXPECT_TRUE(log.contains("lang: "));
}

TEST_F(LangTest, DevanagariFallbackIsAskedForOnce) {
    std::vector<std::string> asked;
    // Stands in for the UI toolkit: it records which font it is asked for and claims that loading
    // worked.
    Lang::set_font_fallback_hook([&](const std::string& font) {
        asked.push_back(font);
        return true;
    });
    EXPECT_TRUE(asked.empty()); // nothing before the first language choice
    Lang::set_language(Lang::HINDI);
    // The first switch already got its yes, so neither this one nor setup asks again.
    Lang::set_language(Lang::HINGLISH);
    Lang::setup();
    EXPECT_EQ(asked, (std::vector<std::string>{Lang::FONT}));
    EXPECT_TRUE(Lang::font_fallback_in_force());

    // A toolkit that arrives after the switch is asked at once; a font that fails to
    // load leaves the fonts as they were, quietly.
    Lang::set_font_fallback_hook([&](const std::string& font) {
        asked.push_back(font);
        return false;
    });
    // Two in all: the single request to the first hook and one made while the second was being
    // installed, since a language had already been chosen.
    EXPECT_EQ(asked.size(), 2u);
    // The new hook's false replaces the earlier success; the state follows the latest answer.
    EXPECT_FALSE(Lang::font_fallback_in_force());
}
