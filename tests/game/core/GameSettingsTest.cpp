/*
 * Checks the player's settings from the table of rows, through cleaning and presets, to the
 * settings file and back. Values come in through set_value or load_file, are cleaned by their
 * row's rule, and are read back by key; set_value and reset announce changes, loading does not.
 * The plain tests stay in memory, while the SettingsFileTest ones write file text by hand, load it
 * together with a PlayerRecord, save, and parse what is then on disk. Because a save also looks at
 * the file already there, the order of put, load and save matters in them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "TestUtil.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Files.h"
#include "engine/core/UserDir.h"
#include "game/core/GameSettings.h"

using namespace hv;

namespace hv {
// Failures show the file's text form of a value.
void PrintTo(const ConfigValue& v, std::ostream* os) { *os << v.to_text(); }
} // namespace hv

namespace {

// Handed to load_file as the number of characters to choose from, so a stored character ends up
// within 0 to 11.
constexpr int CHARACTERS = 12;

// The per-user folder points at a fresh temp folder for each test.
class SettingsFileTest : public ::testing::Test {
protected:
    hvtest::UserDirOverride user;
    hvtest::LogCapture log;

    // ASSERT_TRUE needs a function returning void and leaves just this one: after a failed write
    // the test is marked as failed but its body runs on.
    void put(const std::string& text) { ASSERT_TRUE(UserDir::write(GameSettings::FILE_NAME, text)); }
    // The result of the read is dropped, so a failed read shows up in the caller's comparison of
    // the text.
    std::string raw(const std::string& name = GameSettings::FILE_NAME) {
        std::string text;
        UserDir::read(name, text);
        return text;
    }
    // Parses the file afresh, so a test sees what was written and not what GameSettings holds in
    // memory. It expects a file that parses, so a broken one has to be looked at through raw().
    ConfigFile stored() {
        ConfigFile f;
        EXPECT_TRUE(f.parse(raw()));
        return f;
    }
};

} // namespace

TEST(GameSettings, TableShapeAndDefaults) {
    const auto& defs = GameSettings::defs();
    // The row count is pinned on purpose: a new setting needs this number and the count of its tab
    // below raised together (10 + 7 + 14 + 9 + 6 = 46).
    ASSERT_EQ(defs.size(), 46u);
    std::set<std::string> keys;
    int per_tab[GameSettings::TAB_COUNT] = {};
    for (const SettingDef& d : defs) {
        SCOPED_TRACE(d.key);
        EXPECT_TRUE(keys.insert(d.key).second);
        // Both range checks must be fatal and come before the count, since a tab out of range
        // would write outside per_tab.
        ASSERT_GE(d.tab, 0);
        ASSERT_LT(d.tab, GameSettings::TAB_COUNT);
        ++per_tab[d.tab];
        EXPECT_FALSE(d.section().empty());
        EXPECT_FALSE(d.name().empty());
        if (d.type == SettingType::SLIDER) {
            // With min a multiple of step, rounding to a multiple of the step lands on min plus
            // whole steps. With a min of 5 and a step of 10 the two would part: 10 and 20 against
            // 15 and 25.
            EXPECT_EQ(d.min % d.step, 0) << "values must stay min plus whole steps";
            EXPECT_EQ(d.def.type(), ConfigValue::Type::INT);
        } else if (d.type == SettingType::CHOICE) {
            // The value of a choice is an index into its options, so the default must be below
            // their number.
            EXPECT_LT(d.def.as_int(), static_cast<int64_t>(d.options.size()));
        } else {
            EXPECT_EQ(d.def.type(), ConfigValue::Type::BOOL);
        }
    }
    EXPECT_EQ(std::vector<int>(per_tab, per_tab + 5), (std::vector<int>{10, 7, 14, 9, 6}));
    int custom = 0;
    for (const SettingDef& d : defs)
        custom += d.custom;
    EXPECT_EQ(custom, 4);

    GameSettings s;
    for (const SettingDef& d : defs)
        EXPECT_TRUE(s.is_default(d.key)) << d.key;
    struct Case {
        const char* key;
        ConfigValue value;
    };
    // These defaults are written out because the loop above compares the object with its own table
    // and would pass even if a default in the table were changed by mistake.
    const Case cases[] = {
        {"graphics/preset", 0},         {"graphics/shadows", 2},      {"display/vsync", true},
        {"display/fullscreen", false},  {"controls/auto_speed", 45},  {"controls/fov", 72},
        {"controls/camera_follow", 1},  {"world/day_length", 1},      {"world/traffic", 2},
        {"audio/mute_unfocused", true}, {"vehicle/name_plate", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.get_value(c.key), c.value) << c.key;
    // An unknown key is answered with an empty value of the type asked for, nil, 0 or false, and a
    // def that is not valid.
    EXPECT_TRUE(s.get_value("display/nope").is_nil());
    EXPECT_EQ(s.geti("display/nope"), 0);
    EXPECT_FALSE(s.getb("display/nope"));
    EXPECT_FALSE(s.def_of("display/nope").valid());
    EXPECT_EQ(s.def_of("controls/fov").label, "Field of view");
}

TEST(GameSettings, SetValueCleansByTheRowsRule) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // changed is both what set_value must return and whether the signal must fire; stored is the
    // value afterwards, which for a refused input is the row's default.
    struct Case {
        const char* key;
        ConfigValue in;
        bool changed;
        ConfigValue stored;
    };
    // Text that spells no number counts as 0 on a slider, so "wide" ends at the bottom of the
    // range, 60, and not at the default 72. Infinity clamps to the top, 90, but nan has no place
    // in the range and is refused. On a toggle any number but 0 is true, so 0.5 changes nothing on
    // vsync, while unreadable text keeps the old state.
    const std::vector<Case> cases = {
        // sliders: to the step (halves away from zero), into the range, whole numbers
        {"graphics/render_scale", 5, true, 50},
        {"controls/look_sens", 900, true, 200},
        {"audio/master", -20, true, 0},
        {"audio/music", 47.5, true, 50},
        {"audio/music", 42.4, true, 40},
        {"controls/look_sens", 155, true, 160},
        {"controls/fov", 72.5, true, 73},
        {"controls/fov", "80", true, 80},
        {"controls/fov", "wide", true, 60},
        {"controls/fov", inf, true, 90},
        {"controls/fov", nan, false, 72},
        {"controls/auto_speed", true, true, 30},
        // choices: cut toward zero, texts as the number they spell, into the options
        {"world/traffic", -4, true, 0},
        {"world/traffic", 1.9, true, 1},
        {"world/day_length", 99, true, 4},
        {"graphics/preset", "nonsense", false, 0},
        {"graphics/preset", "3", true, 3},
        {"graphics/shadows", true, true, 1},
        {"world/weather", 1e300, true, 5},
        // toggles
        {"display/fullscreen", 3, true, true},
        {"display/vsync", 0, true, false},
        {"display/vsync", 0.5, false, true},
        {"display/show_fps", "true", true, true},
        {"display/show_fps", "maybe", false, false},
        // nothing to clean: refused, value kept
        {"audio/ui", std::vector<ConfigValue>{1, 2}, false, 100},
        {"audio/ui", ConfigValue(), false, 100},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so the starting value is the default and no earlier case
        // can decide whether something changed.
        GameSettings s;
        std::vector<std::pair<std::string, ConfigValue>> seen;
        s.changed.connect([&](std::string k, ConfigValue v) { seen.emplace_back(k, v); });
        SCOPED_TRACE(std::string(c.key) + " <- " + c.in.to_text());
        EXPECT_EQ(s.set_value(c.key, c.in), c.changed);
        EXPECT_EQ(s.get_value(c.key), c.stored);
        if (c.changed) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].first, c.key);
            // Listeners get the cleaned value, not the one passed in: 900 for look_sens arrives as
            // 200.
            EXPECT_EQ(seen[0].second, c.stored);
        } else {
            EXPECT_TRUE(seen.empty());
        }
    }
}

TEST(GameSettings, NoChangeNoNotification) {
    GameSettings s;
    int fired = 0;
    s.changed.connect([&](std::string, ConfigValue) { ++fired; });
    // 5 is lifted to the bottom of the range, 50, which differs from the default, so this counts
    // as the one change.
    EXPECT_TRUE(s.set_value("graphics/render_scale", 5));
    EXPECT_FALSE(s.set_value("graphics/render_scale", 52)); // cleans to the 50 already stored
    // A key without a row is refused with false and no signal, just like a value that changes
    // nothing.
    EXPECT_FALSE(s.set_value("no/such", 1));
    EXPECT_EQ(s.geti("graphics/render_scale"), 50);
    EXPECT_EQ(fired, 1);
}

TEST(GameSettings, ResetByTabAndAll) {
    GameSettings s;
    s.set_value("graphics/preset", GameSettings::MEDIUM);
    s.set_value("graphics/view_distance", 60);
    s.set_value("display/resolution", 3);
    s.set_value("display/fullscreen", true);
    s.set_value("audio/music", 40);
    std::vector<std::string> seen;
    // Connected after the values are set, so seen holds what the resets announce and not the
    // set-up.
    s.changed.connect([&](std::string k, ConfigValue) { seen.push_back(k); });

    // A tab is not the same as a key's section: graphics and display rows share tab 0. Rows
    // already at their default are reset without a signal, which is why four keys are listed and
    // not the tab's ten.
    s.reset(0);
    EXPECT_EQ(seen, (std::vector<std::string>{"graphics/preset", "graphics/view_distance", "display/resolution",
                                              "display/fullscreen"}));
    for (const SettingDef& d : GameSettings::defs())
        if (d.tab == 0) {
            EXPECT_TRUE(s.is_default(d.key)) << d.key;
        }
    EXPECT_EQ(s.geti("audio/music"), 40);

    // Without an argument the reset covers the whole table, the music left at 40 by the tab reset
    // included.
    s.reset();
    for (const SettingDef& d : GameSettings::defs())
        EXPECT_TRUE(s.is_default(d.key)) << d.key;
}

TEST(GameSettings, TextOf) {
    GameSettings s;
    s.set_value("audio/music", 40);
    s.set_value("graphics/shadows", 1);
    s.set_value("controls/fov", 80);
    struct Case {
        const char* key;
        const char* text;
    };
    // A slider shows its number with the row's unit, a toggle On or Off, and a choice the option
    // at its index: shadows at 1 is the second option, "Near only".
    const Case cases[] = {
        {"audio/music", "40%"},        {"controls/auto_speed", "45 km/h"},   {"display/vsync", "On"},
        {"display/fullscreen", "Off"}, {"graphics/shadows", "Near only"},    {"controls/fov", "80°"},
        {"game/language", "English"},  {"vehicle/car_color", "Factory red"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.text_of(c.key), c.text) << c.key;
}

TEST(GameSettings, PresetsInForceAndSeedingCustom) {
    struct Case {
        int preset;
        bool phone;
        int effective;
        GraphicsDetails details;
    };
    // The phone flag matters just for AUTO, which becomes LOW on a phone and HIGH elsewhere; a
    // preset picked by hand holds on both. LOW carries -1 as its first detail, a marker that
    // seeding replaces with a real number below.
    const Case cases[] = {
        {GameSettings::AUTO, false, GameSettings::HIGH, {100, 2, 100, 0}},
        {GameSettings::AUTO, true, GameSettings::LOW, {-1, 0, 62, 0}},
        {GameSettings::LOW, false, GameSettings::LOW, {-1, 0, 62, 0}},
        {GameSettings::MEDIUM, true, GameSettings::MEDIUM, {85, 1, 80, 0}},
        {GameSettings::HIGH, true, GameSettings::HIGH, {100, 2, 100, 0}},
    };
    for (const Case& c : cases) {
        GameSettings s;
        s.set_value("graphics/preset", c.preset);
        EXPECT_EQ(s.effective_preset(c.phone), c.effective) << c.preset;
        EXPECT_TRUE(s.graphics(c.phone) == c.details) << c.preset;
    }

    // Choosing Custom starts from the picture on screen.
    struct Seed {
        int preset;
        double pixels;
        GraphicsDetails custom;
    };
    // Custom needs plain values, so LOW's -1 turns into a number that depends on the pixels on
    // screen: 75 at 1280x720 but 60 at 1920x1080. MEDIUM has a fixed 85, which is copied as it is.
    const Seed seeds[] = {
        {GameSettings::LOW, 1280.0 * 720.0, {75, 0, 62, 0}},
        {GameSettings::LOW, 1920.0 * 1080.0, {60, 0, 62, 0}},
        {GameSettings::MEDIUM, 1920.0 * 1080.0, {85, 1, 80, 0}},
    };
    for (const Seed& c : seeds) {
        GameSettings s;
        s.set_value("graphics/preset", c.preset);
        // Seeding has to come before the switch: it copies the details of the preset in force, and
        // once the preset is CUSTOM the old one is no longer known.
        s.seed_custom(false, c.pixels);
        s.set_value("graphics/preset", GameSettings::CUSTOM);
        EXPECT_EQ(s.effective_preset(false), GameSettings::CUSTOM);
        EXPECT_TRUE(s.graphics(false) == c.custom) << c.preset << " " << c.pixels;
    }
}

TEST_F(SettingsFileTest, NoFileKeepsEveryDefault) {
    GameSettings s;
    PlayerRecord p;
    // False says there was nothing to load. It is not an error: the settings and the player record
    // stay usable with their defaults.
    EXPECT_FALSE(s.load_file(p, CHARACTERS));
    for (const SettingDef& d : GameSettings::defs())
        EXPECT_TRUE(s.is_default(d.key));
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.vehicle, "car");
    EXPECT_EQ(p.character, 0);
    EXPECT_EQ(p.mp_url, "");
    EXPECT_EQ(GameSettings::update_url(), "");
}

TEST_F(SettingsFileTest, OlderFileMigratesAndForeignSectionsSurvive) {
    // quality and res_index are the old keys that migrate; legacy_flag and the [other] section
    // belong to no row and have to outlive the save.
    put("[display]\nres_index=0\nfullscreen=false\nquality=2\nlegacy_flag=7\n"
        "[player]\nname=\"Tester\"\nvehicle=\"bike\"\ncharacter=1\n"
        "[other]\nkeep_me=42\n");
    GameSettings s;
    PlayerRecord p;
    int fired = 0;
    s.changed.connect([&](std::string, ConfigValue) { ++fired; });
    ASSERT_TRUE(s.load_file(p, CHARACTERS));
    EXPECT_EQ(fired, 0); // reading announces nothing
    EXPECT_EQ(s.geti("graphics/preset"), GameSettings::LOW);
    EXPECT_EQ(p.name, "Tester");
    EXPECT_EQ(p.vehicle, "bike");
    EXPECT_EQ(p.character, 1);

    // The save works on top of the file already there. Keys it does not know are kept, the
    // migrated old keys are taken out, and settings are written even when nobody touched them,
    // such as audio/master.
    ASSERT_TRUE(s.save_file(p));
    ConfigFile f = stored();
    EXPECT_EQ(f.get_value("other", "keep_me"), ConfigValue(42));
    EXPECT_EQ(f.get_value("display", "legacy_flag"), ConfigValue(7));
    EXPECT_EQ(f.get_value("player", "name"), ConfigValue("Tester"));
    EXPECT_EQ(f.get_value("player", "vehicle"), ConfigValue("bike"));
    EXPECT_FALSE(f.has_section_key("display", "quality"));
    EXPECT_FALSE(f.has_section_key("display", "res_index"));
    EXPECT_EQ(f.get_value("graphics", "preset"), ConfigValue(GameSettings::LOW));
    EXPECT_TRUE(f.has_section_key("audio", "master"));
    EXPECT_TRUE(f.has_section_key("multiplayer", "url"));
}

TEST_F(SettingsFileTest, OldKeysOnlyWhenTheNewOnesAreAbsent) {
    struct Case {
        const char* text;
        int resolution;
        int preset;
    };
    // The old and new numbers differ in meaning: quality=2 is LOW while preset=2 is MEDIUM, so the
    // old value must be mapped, not copied. Old values are clamped first: 77 becomes resolution 4,
    // -5 becomes AUTO and 9 becomes LOW. In the last case both kinds of key are present and the
    // new ones win.
    const Case cases[] = {
        {"[display]\nres_index=3\nquality=1\n", 3, GameSettings::HIGH},
        {"[display]\nres_index=77\nquality=-5\n", 4, GameSettings::AUTO},
        {"[display]\nquality=9\n", 0, GameSettings::LOW},
        {"[display]\nresolution=1\nres_index=3\nquality=2\n[graphics]\npreset=2\n", 1, GameSettings::MEDIUM},
    };
    for (const Case& c : cases) {
        put(c.text);
        GameSettings s;
        PlayerRecord p;
        ASSERT_TRUE(s.load_file(p, CHARACTERS)) << c.text;
        EXPECT_EQ(s.geti("display/resolution"), c.resolution) << c.text;
        EXPECT_EQ(s.geti("graphics/preset"), c.preset) << c.text;
    }
}

TEST_F(SettingsFileTest, StoredValuesAreCleanedNeverTrusted) {
    // A hand-edited file with a wrong value in most places. The load still succeeds, and each
    // value goes through its row's rule or falls back to the default.
    put("[audio]\nmaster=900\nmusic=[1, 2]\nambience=\"35\"\n"
        "[graphics]\npreset=\"nonsense\"\nview_distance=71.3\n"
        "[world]\ntraffic=-4\nanimals=\"maybe\"\nlandslides=0\n"
        "[controls]\nfov=\"wide\"\n"
        "[player]\nname=\"An overly long player name\"\nvehicle=\"truck\"\ncharacter=99\n");
    GameSettings s;
    PlayerRecord p;
    ASSERT_TRUE(s.load_file(p, CHARACTERS));
    struct Case {
        const char* key;
        ConfigValue value;
    };
    // A list cannot be cleaned, so music keeps its default 100; "maybe" likewise leaves animals
    // on. "wide" counts as 0 and ends at 60, the bottom of the range, just as in set_value.
    const Case cases[] = {
        {"audio/master", 100},   {"audio/music", 100},           {"audio/ambience", 35},
        {"graphics/preset", 0},  {"graphics/view_distance", 72}, {"world/traffic", 0},
        {"world/animals", true}, {"world/landslides", false},    {"controls/fov", 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.get_value(c.key), c.value) << c.key;
    // The name is cut to 16 characters, an unknown vehicle becomes "car", and character 99 is
    // clamped to the last one, 11.
    EXPECT_EQ(p.name, "An overly long p");
    EXPECT_EQ(p.vehicle, "car");
    EXPECT_EQ(p.character, CHARACTERS - 1);
}

TEST_F(SettingsFileTest, PlayerNameIsCutLikeTheSetupField) {
    struct Case {
        const char* stored;
        const char* name;
    };
    // The limit is 16 code points, not bytes, so the Hindi name keeps three words. A cut that
    // would split a letter group drops the group: 15 Latin letters plus पी make 17, and since पी
    // does not fit whole, 15 remain. Tabs and line breaks are taken out, and a number is not
    // accepted as a name.
    const Case cases[] = {
        {"\"Asha\"", "Asha"},
        {"\"Sixteen chars ok\"", "Sixteen chars ok"},
        {"\"आशा रावत नैनीताल वाली\"", "आशा रावत नैनीताल"},
        // never a consonant without its vowel sign, nor a half-letter
        {"\"abcdefghijklmnoपी\"", "abcdefghijklmno"},
        {"\"abcdefghijklmnक्ष\"", "abcdefghijklmn"},
        {"\"Tab\\there\\nand\"", "Tabhereand"},
        {"42", ""},
    };
    for (const Case& c : cases) {
        // stored is file text with its own quotes, so a case can also hold a value that is no
        // string, such as 42.
        put(std::string("[player]\nname=") + c.stored + "\ncharacter=-3\n");
        GameSettings s;
        PlayerRecord p;
        ASSERT_TRUE(s.load_file(p, CHARACTERS)) << c.stored;
        EXPECT_EQ(p.name, c.name) << c.stored;
        EXPECT_EQ(p.character, 0);
    }
}

TEST_F(SettingsFileTest, ValuesRoundTripThroughTheFile) {
    // Neither section belongs to a settings row; both must still be there after the saves below.
    put("[other]\nkeep_me=42\n[update]\nurl=\"https://example.org/version.json\"\n");
    GameSettings s;
    PlayerRecord p;
    ASSERT_TRUE(s.load_file(p, CHARACTERS));
    s.set_value("audio/ambience", 35);
    s.set_value("world/traffic", 1);
    s.set_value("controls/fov", 80);
    s.set_value("graphics/preset", GameSettings::MEDIUM);
    p.name = "Kabir";
    p.character = 4;
    p.mp_url = "wss://relay.example.org/ws";
    ASSERT_TRUE(s.save_file(p));
    ASSERT_TRUE(s.save_file(p)); // a second save changes nothing

    GameSettings back;
    PlayerRecord q;
    ASSERT_TRUE(back.load_file(q, CHARACTERS));
    // Comparing the two objects would also pass if both had fallen back to defaults, so the
    // changed values are checked as plain numbers after the loop.
    for (const SettingDef& d : GameSettings::defs())
        EXPECT_EQ(back.get_value(d.key), s.get_value(d.key)) << d.key;
    EXPECT_EQ(back.geti("audio/ambience"), 35);
    EXPECT_EQ(back.geti("world/traffic"), 1);
    EXPECT_EQ(back.geti("controls/fov"), 80);
    EXPECT_EQ(back.geti("graphics/preset"), GameSettings::MEDIUM);
    EXPECT_EQ(q.name, "Kabir");
    EXPECT_EQ(q.character, 4);
    EXPECT_EQ(q.mp_url, "wss://relay.example.org/ws");
    ConfigFile f = stored();
    EXPECT_EQ(f.get_value("other", "keep_me"), ConfigValue(42));
    // update_url is static and takes no settings object: the address comes from the file, so this
    // also shows that the saves kept it.
    EXPECT_EQ(GameSettings::update_url(), "https://example.org/version.json");
}

TEST_F(SettingsFileTest, SavingAddsNoUpdateAddress) {
    GameSettings s;
    // There is no file yet, so this save creates one. It must not invent an [update] section, not
    // even an empty one.
    ASSERT_TRUE(s.save_file(PlayerRecord{}));
    EXPECT_FALSE(stored().has_section("update"));
    EXPECT_EQ(GameSettings::update_url(), "");
}

TEST_F(SettingsFileTest, BrokenFileIsKeptAsideBeforeTheNextSave) {
    // The [audio header lacks its closing bracket, so master=35 belongs to no readable section and
    // must not be taken over.
    const std::string broken = "[update]\nurl=\"https://example.org/version.json\"\n[audio\nmaster=35\n";
    put(broken);
    GameSettings s;
    PlayerRecord p;
    // The bad header costs its own keys only (master stays at its default).
    EXPECT_TRUE(s.load_file(p, CHARACTERS));
    EXPECT_TRUE(s.is_default("audio/master"));
    EXPECT_EQ(p.vehicle, "car");

    s.set_value("audio/master", 50);
    // The save finds that the file on disk does not parse and copies it aside byte for byte before
    // replacing it; otherwise the player's unreadable lines would be lost.
    ASSERT_TRUE(s.save_file(p));
    EXPECT_EQ(raw(GameSettings::BROKEN_FILE_NAME), broken);
    EXPECT_TRUE(log.contains("settings: settings.cfg does not parse; kept aside as settings.cfg.bad"));
    EXPECT_EQ(stored().get_value("audio", "master"), ConfigValue(50));

    // The next save finds a sound file and leaves the kept copy alone.
    s.set_value("audio/master", 60);
    ASSERT_TRUE(s.save_file(p));
    EXPECT_EQ(raw(GameSettings::BROKEN_FILE_NAME), broken);
}

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFileIntact) {
    GameSettings s;
    s.set_value("audio/master", 35);
    ASSERT_TRUE(s.save_file(PlayerRecord{}));
    const std::string before = raw();

    // Block the atomic write's temp file with a folder of the same name.
    const std::string blocker = UserDir::path(GameSettings::FILE_NAME) + ".tmp" + std::to_string(::getpid());
    // A file cannot be opened for writing where a folder stands, so the write fails whatever
    // rights the test runs with. The name must match the one the atomic write picks, process id
    // included, or nothing is blocked.
    ASSERT_TRUE(Files::make_dirs(blocker));
    s.set_value("audio/master", 80);
    // A failed save reports false and touches neither the old file nor the values in memory, so
    // the player's choice of 80 holds for this session.
    EXPECT_FALSE(s.save_file(PlayerRecord{}));
    EXPECT_EQ(raw(), before);
    EXPECT_EQ(s.geti("audio/master"), 80); // still in force
    EXPECT_TRUE(log.contains("settings: could not write settings.cfg"));

    // The folder has to go before the retry, as the same process would pick the same temp name
    // again.
    Files::remove_tree(blocker);
    ASSERT_TRUE(s.save_file(PlayerRecord{})); // the next save tries again
    EXPECT_EQ(stored().get_value("audio", "master"), ConfigValue(80));
}

TEST_F(SettingsFileTest, ByteOrderMarkAndOneBadValueCostNothingElse) {
    // Saved by an editor that writes a byte-order mark, with one number far out of
    // 64-bit range and one line that is not a value at all.
    put("\xEF\xBB\xBF[audio]\nmaster=35\nmusic=99999999999999999999\n"
        "[world]\ntraffic=1\nweather=[[[[\n[player]\nname=\"Asha\"\nvehicle=\"bike\"\n");
    GameSettings s;
    PlayerRecord p;
    // Unless the three mark bytes are skipped, the first line would not begin with a bracket and
    // the whole [audio] section would be lost. The load still returns true with a bad line inside.
    ASSERT_TRUE(s.load_file(p, CHARACTERS));
    EXPECT_EQ(s.geti("audio/master"), 35);
    EXPECT_EQ(s.geti("audio/music"), 100); // clamped to the slider's top
    EXPECT_EQ(s.geti("world/traffic"), 1);
    EXPECT_TRUE(s.is_default("world/weather"));
    EXPECT_EQ(p.name, "Asha");
    EXPECT_EQ(p.vehicle, "bike");
    // The line number in the message counts from 1: [audio], master, music, [world], traffic,
    // weather.
    EXPECT_TRUE(log.contains("settings: settings.cfg line 6: bad value for weather — left out"));

    // The save keeps the original aside (the bad line is in it) and rewrites the rest.
    ASSERT_TRUE(s.save_file(p));
    EXPECT_NE(raw(GameSettings::BROKEN_FILE_NAME).find("weather=[[[["), std::string::npos);
    EXPECT_EQ(stored().get_value("player", "name").as_string(), "Asha");
    EXPECT_EQ(stored().get_value("audio", "master"), ConfigValue(35));
}

TEST_F(SettingsFileTest, EachBrokenFileIsKeptUnderANameOfItsOwn) {
    GameSettings s;
    PlayerRecord p;
    put("[audio\nfirst\n");
    // No load comes first: the save itself checks the file on disk. It leaves a sound file behind,
    // so the next put has to break it again.
    ASSERT_TRUE(s.save_file(p));
    put("[audio\nsecond\n");
    ASSERT_TRUE(s.save_file(p));
    EXPECT_EQ(raw("settings.cfg.bad"), "[audio\nfirst\n");
    // The first name is taken by then, so the second copy gets a number instead of overwriting the
    // first.
    EXPECT_EQ(raw("settings.cfg.bad2"), "[audio\nsecond\n");
    EXPECT_TRUE(log.contains("kept aside as settings.cfg.bad2"));
}
