// The world's start-up and its eighteen stages: behind the loading screen when it
// is the running scene, all at once inside another scene.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>

#include <unistd.h>

#include "BootFixture.h"
#include "engine/platform/LocalService.h"
#include "game/economy/Account.h"
#include "game/online/MultiplayerClient.h"
#include "game/core/GameSettings.h"
#include "engine/ui/Control.h"
#include "game/world/BootScreen.h"
#include "game/update/Updater.h"
#include "game/world/World.h"
#include "support/PageStandIn.h"

using namespace hv;
using hvtest::BootTest;

namespace {

// Boots whole worlds and checks what a player, the log and the hosting page see of it. StagedBoot
// adds the world to the root, notes a Drawn entry for each frame drawn while the loading screen
// exists, and runs frames until the world is booted and the screen is gone. Tests then compare
// those notes with World::_boot_steps(). Settings have to be written before boot_world, because
// the boot reads them. The update and address suites repeat this boot for tables of settings,
// while the later tests build a world inside another scene or only load its settings.
struct Drawn {
    std::string label;
    float target;
    bool world_processing;
    int language;
    std::string shown_text;
};

// "boot: <stage> <whole number> ms" gives the stage's text, anything else "".
std::string timed_stage(const std::string& line) {
    const std::string head = "boot: ", tail = " ms";
    // The length check matters when head and tail share a blank: "boot: ms" passes both text tests
    // with 8 characters, but head and tail need 9. The unsigned length taken below would then wrap
    // round to a huge number.
    if (line.rfind(head, 0) != 0 || line.size() < head.size() + tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return "";
    const std::string body = line.substr(head.size(), line.size() - head.size() - tail.size());
    // Stage texts contain blanks themselves, so the split is at the last one: "Reading the map of
    // the hills 12" gives the text before 12.
    const size_t blank = body.rfind(' ');
    if (blank == std::string::npos || blank + 1 == body.size()) return "";
    for (size_t i = blank + 1; i < body.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(body[i]))) return "";
    return body.substr(0, blank);
}

// The empty string needs its own test, because std::all_of is true for an empty range.
bool all_digits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

} // namespace

class StagedBoot : public BootTest {
protected:
    // Boots a world as the running scene and notes what every drawn frame showed.
    void boot_world() {
        // The hook is set before the world exists, so the very first frame of the loading screen
        // is caught too. It reads the language and the translated text at once, as both could
        // differ by the end of the boot.
        on_draw = [this]() {
            if (!world || !world->boot) return;
            drawn.push_back({world->boot->label, world->boot->target, world->can_process(), Lang::current(),
                             Lang::t(world->boot->label)});
        };
        world = tree.root()->add<World>();
        // Connecting after the add is early enough here: a world under the root spreads its stages
        // over frames, so the signal has not fired yet.
        world->booted.connect([this]() {
            ++booted_count;
            booted_at_frame = tree.process_frames();
        });
        // Being booted is not enough, as the loading screen can stay a little longer. Waiting for
        // both leaves the tests with the finished title.
        ASSERT_TRUE(frames_until([this]() { return world->is_booted() && !world->boot; }, 600));
    }

    World* world = nullptr;
    std::vector<Drawn> drawn;
    int booted_count = 0;
    // The frame count when booted fired. The update check's delay is measured from here and not
    // from the end of boot_world.
    uint64_t booted_at_frame = 0;
};

TEST_F(StagedBoot, ShowsEveryStageTwiceInOrderAndEndsOnTheTitle) {
    boot_world();
    const auto& steps = World::_boot_steps();
    ASSERT_EQ(steps.size(), 18u);
    float total = 0.0f;
    for (auto& s : steps)
        total += s.weight;
    // The weights need not add up to 100. Adding a stage or changing a weight changes this sum.
    EXPECT_FLOAT_EQ(total, 103.0f);

    // The texts in the order drawn, each with how many frames it stayed on screen.
    std::vector<std::pair<std::string, int>> runs;
    // Equal neighbours are folded into one run: texts A, A, B become (A, 2) and (B, 1). A text
    // that came back later would make a run of its own and upset the count below.
    for (const Drawn& d : drawn) {
        if (runs.empty() || runs.back().first != d.label)
            runs.push_back({d.label, 1});
        else
            ++runs.back().second;
    }
    // Eighteen stages and the closing "Ready".
    ASSERT_EQ(runs.size(), 19u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(runs[i].first, steps[i].text);
        // Each stage's text must last at least two drawn frames. "Ready" lies outside this loop
        // and has no such minimum.
        EXPECT_GE(runs[i].second, 2) << steps[i].text;
    }
    EXPECT_EQ(runs.back().first, "Ready");

    // Nineteen progress values, never going back, ending at a full bar; the world
    // stays switched off until the last stage is done.
    std::vector<float> values;
    // Only changes are kept, so neighbouring values differ, and a sorted list then means that the
    // bar rises at every change.
    for (const Drawn& d : drawn)
        if (values.empty() || d.target != values.back()) values.push_back(d.target);
    EXPECT_EQ(values.size(), 19u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_FLOAT_EQ(values.front(), 0.0f);
    EXPECT_FLOAT_EQ(values.back(), 1.0f);
    for (const Drawn& d : drawn)
        if (d.label != "Ready") {
            EXPECT_FALSE(d.world_processing) << d.label;
        }

    EXPECT_FLOAT_EQ(world->boot_fraction, 1.0f);
    EXPECT_TRUE(world->can_process());
    EXPECT_EQ(world->state, World::State::TITLE);
    EXPECT_EQ(booted_count, 1);
    EXPECT_FLOAT_EQ(world->time_of_day, World::TITLE_HOUR);
    EXPECT_TRUE(world->keeps_files());
    EXPECT_EQ(world->find_child("BootScreen", false), nullptr);
    if (baked.have_world()) {
        EXPECT_FALSE(world->road_points.empty());
    }
    EXPECT_EQ(world->walk.terrain, &world->terrain);
}

TEST_F(StagedBoot, TheHostingPageHearsOnceBeforeAnyStageWorks) {
    hvtest::PageStandIn page;
    page.answers["window.hvTip || ''"] = BootScreen::TIPS[5];
    // The query, the fragment and the page's own file name must all be dropped before the
    // manifest's path is added. The slash inside the fragment makes sure that a plain cut at the
    // last slash of the whole address gives the wrong folder.
    page.answers["location.href"] = "http://127.0.0.1:9/hillvane/index.html?room=AB12#ak_error=x/y";
    size_t drawn_when_told = 0;
    // This and the next start value are ones the checks below refuse, so a page that was never
    // told cannot pass as one told in time.
    float fraction_when_told = -1.0f;
    size_t roads_when_told = 1;
    std::string tip_when_told;
    hv::PageScript::set_stand_in([&](const std::string& js) {
        page.scripts.push_back(js);
        // The world is read at the moment the page is told. After the boot, the fraction and the
        // roads would no longer show how early that was.
        if (js == BootScreen::page_js()) {
            drawn_when_told = drawn.size();
            fraction_when_told = world ? world->boot_fraction : -1.0f;
            roads_when_told = world ? world->road_points.size() : 1;
            tip_when_told = world && world->boot ? world->boot->tip : "";
        }
        // A script with no prepared answer gets an empty string, so other calls to the page go on
        // as if it had nothing to say.
        auto it = page.answers.find(js);
        return it == page.answers.end() ? std::string() : it->second;
    });
    boot_world();
    EXPECT_EQ(page.count(BootScreen::page_js()), 1);
    // The first stage's text had been drawn twice, and no stage had done its work.
    ASSERT_GE(drawn_when_told, 2u);
    // The last entry before the call is what was on screen at that moment. The size check above
    // keeps this index valid.
    EXPECT_EQ(drawn[drawn_when_told - 1].label, World::_boot_steps()[0].text);
    EXPECT_FLOAT_EQ(fraction_when_told, 0.0f);
    EXPECT_EQ(roads_when_told, 0u);
    EXPECT_EQ(tip_when_told, BootScreen::TIPS[5]);
    EXPECT_EQ(world->boot_fraction, 1.0f);
    // The update check asks for the manifest beside the page.
    ASSERT_TRUE(frames_until([this]() { return world->updater != nullptr; }, 200));
    // The address follows from the page's: its folder /hillvane/ stays, and update/version.json is
    // added to it.
    EXPECT_EQ(world->updater->url, "http://127.0.0.1:9/hillvane/update/version.json");
}

TEST_F(StagedBoot, LoadingScreenTakesThePointerAndOutlivesTheSwitchOff) {
    on_draw = nullptr;
    world = tree.root()->add<World>();
    // Three frames are far too few for eighteen stages of two frames each, so the boot is still
    // under way here.
    frames(3);
    ASSERT_NE(world->boot, nullptr);
    EXPECT_TRUE(world->boot->can_process());
    EXPECT_FALSE(world->can_process());
    EXPECT_EQ(world->boot->layer(), BootScreen::LAYER);
    // Anywhere on the view, the pointer lands on the loading screen.
    for (glm::vec2 at : {glm::vec2(5, 5), glm::vec2(640, 360), glm::vec2(1275, 715)}) {
        Control* c = gui->control_at(at);
        ASSERT_NE(c, nullptr);
        // The pointer may land on any control within the loading screen, so descent is checked and
        // not one particular control.
        EXPECT_TRUE(world->boot->is_ancestor_of(c));
    }
    // While switched off the world's own processing does not run, but time moves the screen on.
    const double t = world->boot->time;
    frames(2);
    EXPECT_GT(world->boot->time, t);
}

TEST_F(StagedBoot, HindiPlayerSeesHindiFromTheFirstFrame) {
    settings_file("[game]\nlanguage=1\n");
    boot_world();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().language, Lang::HINDI);
    // The label stays the English text, which serves as the key. The translation is looked up when
    // it is shown.
    EXPECT_EQ(drawn.front().label, "Reading the map of the hills");
    EXPECT_EQ(drawn.front().shown_text, Lang::lookup(Lang::HINDI, "Reading the map of the hills"));
    // Without this line, a lookup that merely gave the English text back would pass the check
    // above.
    EXPECT_NE(drawn.front().shown_text, drawn.front().label);
}

TEST_F(StagedBoot, BootTimesLogsEveryStageInTableOrder) {
    ::setenv("BOOT_TIMES", "1", 1);
    boot_world();
    ::unsetenv("BOOT_TIMES");
    std::vector<std::string> timing;
    for (const auto& l : log.lines) {
        const std::string stage = timed_stage(l);
        if (!stage.empty()) timing.push_back(stage);
    }
    ASSERT_EQ(timing.size(), 18u);
    for (size_t i = 0; i < timing.size(); ++i)
        EXPECT_EQ(timing[i], World::_boot_steps()[i].text);
    // The counts depend on the data at hand, so only the line's shape is checked: digits, ", mall:
    // ", digits.
    const auto ready = std::find_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
        return l.rfind("Hillvane Drive: world ready. Road points: ", 0) == 0;
    });
    ASSERT_NE(ready, log.lines.end());
    const std::string counts = ready->substr(std::string("Hillvane Drive: world ready. Road points: ").size());
    const size_t comma = counts.find(", mall: ");
    ASSERT_NE(comma, std::string::npos) << *ready;
    EXPECT_TRUE(all_digits(counts.substr(0, comma))) << *ready;
    // The separator ", mall: " is 8 characters long, so the second number starts 8 after the
    // comma.
    EXPECT_TRUE(all_digits(counts.substr(comma + 8))) << *ready;
}

TEST_F(StagedBoot, WithoutBootTimesNoTimingLines) {
    ::unsetenv("BOOT_TIMES");
    boot_world();
    for (const auto& l : log.lines)
        EXPECT_NE(l.rfind("boot: ", 0), 0u) << l;
}

// The update check waits 2.5 s after `booted` and only when the player allows it.
struct UpdateCase {
    // Also used as the suffix of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    const char* settings;
    bool wants_updater;
    const char* url;
};
// gtest calls this when it prints a parameter. Without it, a failure would show the raw bytes of
// the struct.
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class UpdateCheck : public StagedBoot, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateCheck, StartsTwoAndAHalfSecondsAfterBootedOrNever) {
    settings_file(GetParam().settings);
    boot_world();
    // Some frames have already passed since booted, while the loading screen went away. At 60
    // frames a second the check is due at frame 150, so if 20 have passed, 125 more lead to 145.
    // The cap of 140 keeps the unsigned subtraction from wrapping and still runs at least 5
    // frames.
    const uint64_t since = tree.process_frames() - booted_at_frame;
    // Just short of 2.5 s after `booted` there is no updater yet.
    frames(static_cast<int>(145 - std::min<uint64_t>(since, 140)));
    EXPECT_EQ(world->updater, nullptr);
    // Ten more frames lead to 155, just past the 150 at which the check is due.
    frames(10);
    if (!GetParam().wants_updater) {
        // Another 5 s tell a check that never starts from one that only starts late.
        frames(300);
        EXPECT_EQ(world->updater, nullptr);
        EXPECT_EQ(world->find_child("Updater", false), nullptr);
        return;
    }
    ASSERT_NE(world->updater, nullptr);
    EXPECT_EQ(world->updater->name(), "Updater");
    EXPECT_EQ(world->updater->parent(), world);
    EXPECT_EQ(world->updater->process_mode(), ProcessMode::ALWAYS);
    EXPECT_EQ(world->updater->url, GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(Settings, UpdateCheck,
                         ::testing::Values(UpdateCase{"off", "[game]\ncheck_updates=false\n", false, ""},
                                           UpdateCase{"no_site_set", "", true, ""},
                                           UpdateCase{"site_from_settings",
                                                      "[update]\nurl=\"http://127.0.0.1:9/v.json\"\n", true,
                                                      "http://127.0.0.1:9/v.json"}),
                         [](const ::testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// Where the account, the relay and the update check go: each to its address in
// settings.cfg, else to the game's own service on this machine, else nowhere.
struct AddressCase {
    const char* name;
    const char* settings;
    bool own_service;
    // "OWN" stands for the own service's address of that use; "" for none.
    const char* account;
    const char* relay;
    const char* update;
};
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class ServiceAddresses : public StagedBoot, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(ServiceAddresses, EachUseGoesToItsSettingElseTheOwnServiceElseNowhere) {
    const AddressCase& c = GetParam();
    settings_file(c.settings);
    LocalService own;
    if (c.own_service) {
        if (::access((std::string(HV_BUILD_DIR) + "/hillvane-server").c_str(), X_OK) != 0)
            GTEST_SKIP() << "build/hillvane-server was not built";
        ASSERT_TRUE(own.start()) << own.error();
        // The service is made current before the boot, so that the world finds it when it works
        // out its addresses.
        LocalService::set_current(&own);
    }
    // True only if the account, the relay and the update address are all set, and "all_set" is the
    // one row that does so.
    EXPECT_EQ(GameSettings::names_every_service(), std::string(c.name) == "all_set");
    boot_world();
    frames(160); // past the update check's start
    // The table is filled before any service runs, so it cannot hold the real addresses. The word
    // OWN is swapped for them here.
    auto want = [&](const char* w, const std::string& own_address) {
        return std::string(w) == "OWN" ? own_address : std::string(w);
    };
    auto* acc = dynamic_cast<Account*>(world->account);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->api_base(), want(c.account, own.http_base()));
    ASSERT_NE(world->mp, nullptr);
    EXPECT_EQ(world->mp->server_url, want(c.relay, own.relay_url()));
    ASSERT_NE(world->updater, nullptr);
    EXPECT_EQ(world->updater->url, want(c.update, own.update_url()));
    // Nothing the game was not told of is ever asked: every address is a
    // configured one or this machine's.
    for (const std::string& a : {acc->api_base(), world->mp->server_url, world->updater->url})
        if (!a.empty() && a.find("example.net") == std::string::npos) {
            // An empty address means that nothing is asked at all, so only filled ones outside the
            // configured example host must point at this machine.
            EXPECT_TRUE(a.rfind("http://127.0.0.1:", 0) == 0 || a.rfind("ws://127.0.0.1:", 0) == 0) << a;
        }
    // own ends with this test body, so the shared pointer to it has to be cleared first.
    LocalService::set_current(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ServiceAddresses,
    ::testing::Values(AddressCase{"none_set_no_service", "", false, "", "", ""},
                      AddressCase{"none_set_own_service", "", true, "OWN", "OWN", "OWN"},
                      AddressCase{"relay_set", "[multiplayer]\nurl=\"wss://rides.example.net/ws\"\n", true, "OWN",
                                  "wss://rides.example.net/ws", "OWN"},
                      AddressCase{"all_set",
                                  "[account]\nurl=\"https://acct.example.net\"\n"
                                  "[multiplayer]\nurl=\"wss://rides.example.net/ws\"\n"
                                  "[update]\nurl=\"https://up.example.net/hillvane/update/version.json\"\n",
                                  false, "https://acct.example.net", "wss://rides.example.net/ws",
                                  "https://up.example.net/hillvane/update/version.json"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST_F(StagedBoot, UpdateOfferOnlyOnTheTitleAndAtMostOncePerRun) {
    // The real check is turned off, so the only replies are the ones the test hands in itself.
    settings_file("[game]\ncheck_updates=false\n");
    boot_world();
    struct Step {
        World::State state;
        const char* kind;
        bool shown_after;
    };
    // A reply during a ride is dropped, and not shown later in the same run either.
    const Step ride_first[] = {{World::State::DRIVING, "pack", false},
                               {World::State::TITLE, "pack", false},
                               {World::State::TITLE, "app", false}};
    // The reply during the ride uses up the one chance of this run, so both later replies on the
    // title are refused, even the one of another kind.
    for (const Step& s : ride_first) {
        world->state = s.state;
        world->_on_update_checked(s.kind);
        EXPECT_EQ(world->update_offer_shown(), s.shown_after) << s.kind;
    }
}

TEST_F(StagedBoot, UpdateOfferKinds) {
    settings_file("[game]\ncheck_updates=false\n");
    boot_world();
    // These replies offer nothing and, unlike one that comes during a ride, do not use up the
    // run's single offer: the "web" reply after them is still shown.
    for (const char* quiet : {"none", "error", ""}) {
        world->_on_update_checked(quiet);
        EXPECT_FALSE(world->update_offer_shown()) << quiet;
    }
    world->_on_update_checked("web");
    EXPECT_TRUE(world->update_offer_shown());
}

class InsideAnotherScene : public BootTest {};

TEST_F(InsideAnotherScene, BuildsAllAtOnceWithoutScreenOrBooted) {
    int booted = 0;
    bool screen_seen = false;
    Node* host = tree.root()->add<Node>("Host");
    on_draw = [&]() {
        if (host->find_child("BootScreen", true)) screen_seen = true;
    };
    // The world is made outside the tree so that the signal can be connected before it enters.
    // Adding it directly would finish the whole build first, and a booted signal sent during it
    // would be missed.
    auto w = std::make_unique<World>();
    World* world = w.get();
    world->booted.connect([&]() { ++booted; });
    host->add_child(std::move(w));
    // Everything is built by the time the world has entered the scene.
    EXPECT_TRUE(world->is_booted());
    EXPECT_FLOAT_EQ(world->boot_fraction, 1.0f);
    EXPECT_EQ(world->boot_times().size(), 18u);
    EXPECT_FALSE(world->keeps_files());
    EXPECT_EQ(world->state, World::State::TITLE);
    // Four seconds are well past the 2.5 s delay of the update check, so a missing updater at the
    // end means that none was started.
    frames(4 * 60);
    EXPECT_FALSE(screen_seen);
    EXPECT_EQ(world->boot, nullptr);
    EXPECT_EQ(booted, 0);
    EXPECT_TRUE(world->can_process());
    EXPECT_EQ(world->updater, nullptr);
}

TEST(WorldTables, CharactersAndConstants) {
    EXPECT_EQ(World::CHARACTERS.size(), 12u);
    EXPECT_STREQ(World::CHARACTERS[0].id, "arjun");
    EXPECT_STREQ(World::CHARACTERS[11].blurb, "Sharp suit, sharp lines");
    // Every visitor is one of the playable characters.
    for (const char* v : World::VISITORS)
        EXPECT_TRUE(std::any_of(World::CHARACTERS.begin(), World::CHARACTERS.end(), [v](const World::Character& c) {
            return std::string(c.id) == v;
        })) << v;
    EXPECT_EQ(World::engine_spec("bike").redline, 5400.0f);
    EXPECT_EQ(World::engine_spec("car").idle, 850.0f);
    // An unknown vehicle kind gets the car's idle speed.
    EXPECT_EQ(World::engine_spec("anything").idle, 850.0f);
}

TEST(WorldSettings, CharacterOutOfRangeIsClamped) {
    hvtest::UserDirOverride user;
    hvtest::LogCapture log;
    // With twelve characters the valid choices are 0 to 11: 40 becomes 11, -3 becomes 0 and 5
    // stays as it is.
    for (auto [text, want] : {std::pair<const char*, int>{"[player]\ncharacter=40\n", 11},
                              {"[player]\ncharacter=-3\n", 0},
                              {"[player]\ncharacter=5\n", 5}}) {
        ASSERT_TRUE(UserDir::write("settings.cfg", text));
        // This world never enters a tree, so no stage is run and only the settings are read.
        World w;
        w._load_settings();
        EXPECT_EQ(w.character_choice, want) << text;
    }
}
