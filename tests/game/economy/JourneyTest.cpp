// The travel log: what a drive records, the climb, the cleaning and merging of
// copies, and the file that must never lose the player's coins.
#include <cmath>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Clock.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/UserDir.h"
#include "game/economy/Journey.h"
#include "game/economy/Wallet.h"

using namespace hv;

namespace {

// A climb counts as finished 60 m before this length, at 9940 m.
constexpr float ROAD = 10000.0f;

// A place counts as reached 150 m before its distance. The first stop is so near the start that it
// is reached at once, and the last lies beyond the end of the road, which makes it a case of its
// own.
const std::vector<Journey::Stop> STOPS = {
    {"Kathgodam", 68.0f}, {"Ranibagh", 2000.0f}, {"Jeolikote", 5000.0f}, {"Tallital", 9000.0f}, {"Nainital", 10300.0f}};

// Collects what the log signals, in order of arrival: the name and trip time of a place, and the
// time of a climb with whether it was a best.
struct Heard {
    std::vector<std::pair<std::string, double>> places;
    std::vector<std::pair<double, bool>> climbs;
};

// Drives a Journey with made-up distances and a stepped clock, without a world or a vehicle. The
// log starts without files; JourneyFile builds on this class to test saving.
class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override { make(false); }
    // Starts over with a fresh log and no remembered signals. setup() comes last so that the
    // persist flag, the clock and the listeners are in place before the log begins its work.
    void make(bool files) {
        heard = Heard{};
        log = std::make_unique<Journey>();
        log->persist = files;
        log->time_source = &clock;
        log->place_reached.connect([this](std::string n, double s) { heard.places.push_back({n, s}); });
        log->climb_finished.connect([this](double s, bool best) { heard.climbs.push_back({s, best}); });
        log->setup(STOPS, ROAD);
    }
    // One drive from `from` to `to` at a steady speed, in frames of `dt`.
    void drive(float from, float to, float speed, double dt = 0.5) {
        log->begin_trip(from);
        const float dir = to >= from ? 1.0f : -1.0f;
        for (float d = from;;) {
            d += dir * speed * static_cast<float>(dt);
            log->update(dt, d, speed);
            clock.advance(dt);
            // Tested with >= and <= because steps seldom land exactly on `to`.
            if ((dir > 0 && d >= to) || (dir < 0 && d <= to)) break;
        }
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto& p : heard.places)
            out.push_back(p.first);
        return out;
    }

    // Declared before the log, so it is destroyed after the Journey that holds its address.
    StepClock clock;
    std::unique_ptr<Journey> log;
    Heard heard;
};

} // namespace

TEST_F(JourneyTest, FullClimbReachesEveryPlaceInOrderAndSetsABest) {
    drive(10.0f, 10500.0f, 20.0f);
    EXPECT_EQ(names(), (std::vector<std::string>{"Kathgodam", "Ranibagh", "Jeolikote", "Tallital", "Nainital"}));
    for (size_t i = 1; i < heard.places.size(); ++i)
        EXPECT_GT(heard.places[i].second, heard.places[i - 1].second);
    // The fifth stop is left out because it lies beyond the road's end, where this formula is not
    // meant to hold.
    for (size_t i = 0; i < 4; ++i) {
        // Time is the distance from the start to 150 m before the stop, divided by the speed: for
        // Ranibagh (2000 - 150 - 10) / 20 = 92 s. The first stop would give a negative time, hence
        // the floor of zero. The tolerance covers the half-second frames.
        const double want = std::max((STOPS[i].dist_m - 150.0 - 10.0) / 20.0, 0.0);
        EXPECT_NEAR(heard.places[i].second, want, 2.0) << STOPS[i].name;
    }
    ASSERT_EQ(heard.climbs.size(), 1u);
    // (10000 - 60 - 10) / 20 = 496.5 s.
    EXPECT_NEAR(heard.climbs[0].first, (ROAD - 60.0 - 10.0) / 20.0, 2.0);
    EXPECT_TRUE(heard.climbs[0].second);
    const Journey::Record& r = log->data;
    EXPECT_EQ(r.trips, 1);
    EXPECT_EQ(r.climbs, 1);
    EXPECT_DOUBLE_EQ(r.best_climb_s, heard.climbs[0].first);
    EXPECT_NEAR(r.total_m, 10490.0, 20.0);
    EXPECT_NEAR(r.total_seconds, 10490.0 / 20.0, 1.0);
    const double ranibagh_best = r.place("Ranibagh")->best_s;
    EXPECT_GT(ranibagh_best, 0.0);

    // A second, slower climb: counted, but no best; the places keep the faster times.
    heard = Heard{};
    drive(10.0f, 10500.0f, 10.0f);
    ASSERT_EQ(heard.climbs.size(), 1u);
    EXPECT_FALSE(heard.climbs[0].second);
    EXPECT_EQ(log->data.climbs, 2);
    EXPECT_EQ(log->data.trips, 2);
    // About 496 s against about 993 s: the slower climb is reported with its own time, but must
    // not replace the best.
    EXPECT_LT(log->data.best_climb_s, heard.climbs[0].first);
    EXPECT_EQ(log->data.place("Ranibagh")->times, 2);
    EXPECT_DOUBLE_EQ(log->data.place("Ranibagh")->best_s, ranibagh_best);
}

TEST_F(JourneyTest, DrivesThatAreNotFullClimbs) {
    // Begun half way: places count, with no best time, and no climb.
    drive(4000.0f, 10500.0f, 20.0f);
    EXPECT_EQ(names(), (std::vector<std::string>{"Jeolikote", "Tallital", "Nainital"}));
    EXPECT_TRUE(heard.climbs.empty());
    // A best time of 0 means that there is none, since the drive did not start at the bottom. The
    // first visit still records the seconds this drive took.
    EXPECT_DOUBLE_EQ(log->data.place("Jeolikote")->best_s, 0.0);
    EXPECT_GT(log->data.place("Jeolikote")->first_s, 0.0);

    // A jump from 20 m to 100 m short of the end: the places jumped over are not
    // reached and crossing the end afterwards times nothing.
    make(false);
    log->begin_trip(10.0f);
    log->update(0.5, 20.0f, 20.0f);
    // 9880 m in half a second is a jump. The rest of the trip then has no climb time, even though
    // the small steps below cross the finish at 9940 m at an ordinary speed.
    log->update(0.5, ROAD - 100.0f, 20.0f);
    for (float d = ROAD - 90.0f; d < ROAD; d += 10.0f)
        log->update(0.5, d, 20.0f);
    EXPECT_EQ(names(), std::vector<std::string>{"Kathgodam"});
    EXPECT_TRUE(heard.climbs.empty());
    EXPECT_DOUBLE_EQ(log->data.best_climb_s, 0.0);

    // Back and forth past one place in one drive is one visit.
    make(false);
    log->begin_trip(1500.0f);
    // The distances go in and out of Ranibagh's range, 1700 being 300 m short of it, to show that
    // leaving and coming back in the same trip adds no second visit.
    for (float d : {1900.0f, 2100.0f, 1900.0f, 2100.0f, 1700.0f, 2300.0f})
        log->update(1.0, d, 10.0f);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ranibagh"}));
    EXPECT_EQ(log->data.place("Ranibagh")->times, 1);
}

TEST_F(JourneyTest, WithoutStopsTheLogStillCountsDrives) {
    // A second setup() replaces the stops given by the fixture. A climb depends on the road length
    // alone, so it must still be counted.
    log->setup({}, ROAD);
    drive(10.0f, 10100.0f, 25.0f);
    EXPECT_TRUE(heard.places.empty());
    EXPECT_EQ(heard.climbs.size(), 1u);
    EXPECT_EQ(log->data.trips, 1);
    EXPECT_GT(log->data.total_m, 10000.0);
    EXPECT_TRUE(log->rows().empty());
}

TEST_F(JourneyTest, RowsFollowTheStops) {
    drive(10.0f, 2500.0f, 20.0f);
    const auto rows = log->rows();
    // There is a row for each stop, seen or not, in the order of the stops, so a row's index is
    // the stop's index.
    ASSERT_EQ(rows.size(), STOPS.size());
    EXPECT_TRUE(rows[1].seen);
    EXPECT_DOUBLE_EQ(rows[1].km, 2.0);
    EXPECT_EQ(rows[1].times, 1);
    EXPECT_FALSE(rows[2].seen);
    EXPECT_EQ(rows[2].times, 0);
}

TEST(JourneyRecord, CleaningRebuildsHostileValues) {
    // A name of 90 characters is too long to keep, so this otherwise harmless place has to
    // disappear in the cleaning.
    const std::string long_name(90, 'n');
    json raw = json::parse(R"({"total_seconds": -5, "total_m": "x", "trips": 1e18, "best_climb_s": -3,
        "climbs": [1], "updated": 1700000000, "extra": true,
        "places": {"A": "text", "B": {"first_s": -9, "times": -4}, "C": {"first_s": 4, "best_s": 2, "times": 3, "at": 9}}})");
    raw["places"][long_name] = {{"first_s", 1}};
    const Journey::Record r = Journey::clean(raw);
    // Values that are negative or of the wrong type become 0, while a count that is too large is
    // held at the maximum.
    EXPECT_EQ(r.total_seconds, 0.0);
    EXPECT_EQ(r.total_m, 0.0);
    EXPECT_EQ(r.trips, Journey::MAX_COUNT);
    EXPECT_EQ(r.best_climb_s, 0.0);
    EXPECT_EQ(r.climbs, 0);
    EXPECT_EQ(r.updated, 1700000000);
    // Of four places two are left: "A" is not an object and the long name is dropped. "B" stays,
    // with its negative time set to 0 and its visits raised to 1, as a listed place has been
    // visited at least once.
    ASSERT_EQ(r.places.size(), 2u);
    EXPECT_EQ(r.places[0].first, "B");
    EXPECT_EQ(r.places[0].second.first_s, 0.0);
    EXPECT_EQ(r.places[0].second.times, 1);
    EXPECT_EQ(r.places[1].second.times, 3);
    const json back = Journey::to_json(r);
    EXPECT_FALSE(back.contains("extra"));
    // The version is written by to_json(); the input had none.
    EXPECT_EQ(back["v"], 1);

    // At most 200 places are kept.
    json many = {{"places", json::object()}};
    for (int i = 0; i < 250; ++i)
        many["places"][std::to_string(1000 + i)] = json::object();
    EXPECT_EQ(Journey::clean(many).places.size(), Journey::MAX_PLACES);
}

TEST(JourneyRecord, MergeTakesMaximaBestsAndEarliestVisitsNeverSums) {
    const json a = json::parse(R"({"total_seconds": 100, "total_m": 5000, "trips": 2, "best_climb_s": 900,
        "places": {"A": {"first_s": 50, "best_s": 50, "times": 2, "at": 200}},
        "wallet": {"earned": 1300, "owned": {"char_emma": 600}}})");
    const json b = json::parse(R"({"total_seconds": 80, "total_m": 9000, "trips": 5, "best_climb_s": 700,
        "places": {"A": {"first_s": 30, "best_s": 30, "times": 1, "at": 100},
                   "B": {"first_s": 9, "best_s": 0, "times": 1, "at": 5}},
        "wallet": {"earned": 900, "owned": {"paint_pearl": 300}}})");
    // Both orders must give the same record, so it does not matter which copy is the local one.
    for (bool a_first : {true, false}) {
        const Journey::Record m = a_first ? Journey::merge(a, b) : Journey::merge(b, a);
        EXPECT_EQ(m.total_seconds, 100.0);
        EXPECT_EQ(m.total_m, 9000.0);
        EXPECT_EQ(m.trips, 5);
        // Totals take the larger value, but times take the smaller one, since less is better.
        EXPECT_EQ(m.best_climb_s, 700.0);
        ASSERT_NE(m.place("A"), nullptr);
        EXPECT_EQ(m.place("A")->times, 2);
        EXPECT_EQ(m.place("A")->best_s, 30.0);
        EXPECT_EQ(m.place("A")->first_s, 30.0);
        EXPECT_EQ(m.place("A")->at, 100);
        EXPECT_NE(m.place("B"), nullptr);
        EXPECT_EQ(m.wallet.earned, 1300);
        // The earned coins are the larger total, 1300, and the purchases are united: 600 + 300 =
        // 900 spent, which leaves 400. Adding the earned totals would have created coins out of a
        // copy.
        EXPECT_EQ(Wallet::balance_of(m.wallet), 400);
    }
    // A time beats none.
    EXPECT_EQ(Journey::merge(json{{"best_climb_s", 0}}, json{{"best_climb_s", 650}}).best_climb_s, 650.0);

    // Merged with itself a log is its cleaned form; merged, adopted and merged again it gains nothing.
    const Journey::Record ma = Journey::merge(a, a);
    EXPECT_EQ(Journey::to_json(ma), Journey::to_json(Journey::clean(a)));
    Journey j;
    j.persist = false;
    j.adopt(Journey::merge(a, b));
    const json once = Journey::to_json(j.data);
    // The copy `b` is already contained in the adopted log. Were counts added up, trips would grow
    // here from 5 to 10.
    j.adopt(Journey::merge(Journey::to_json(j.data), b));
    EXPECT_EQ(Journey::to_json(j.data), once);
}

// Two logs of 150 places each: the merge holds all 300, and adopting it keeps the
// 200 earliest visits whatever the names, an unstamped visit counting as the latest.
TEST(JourneyRecord, AdoptingABigMergeKeepsTheEarliestVisits) {
    json a = json{{"places", json::object()}}, b = json{{"places", json::object()}};
    for (int i = 0; i < 150; ++i) {
        // The later copy's names sort first, so a cap by name would keep them.
        a["places"][strf("Z%03d", i)] = json{{"first_s", 1}, {"times", 1}, {"at", i == 0 ? 0 : 1000 + i}};
        b["places"][strf("A%03d", i)] = json{{"first_s", 1}, {"times", 1}, {"at", 3000 + i}};
    }
    const Journey::Record m = Journey::merge(a, b);
    // merge() does not apply the limit of 200; adopt() does. That lets the choice of what to drop
    // be made with both sets in view.
    EXPECT_EQ(m.places.size(), 300u);
    Journey j;
    j.persist = false;
    j.adopt(m);
    ASSERT_EQ(j.data.places.size(), Journey::MAX_PLACES);
    // The 149 stamped visits of the earlier copy leave 51 slots, which go to A000 to A050. A visit
    // with time 0 would come first in a plain sort by time, which is why Z000 is checked by
    // itself.
    for (int i = 1; i < 150; ++i)
        EXPECT_NE(j.data.place(strf("Z%03d", i)), nullptr) << i;
    EXPECT_EQ(j.data.place("Z000"), nullptr) << "an unstamped visit outranked stamped ones";
    for (int i = 0; i < 51; ++i)
        EXPECT_NE(j.data.place(strf("A%03d", i)), nullptr) << i;
    EXPECT_EQ(j.data.place("A051"), nullptr);
}

// Parts of a second are cut off, not rounded, so 3599.9 does not turn into "60 min". From 3600 on
// the text changes to hours and drops the seconds. Negative numbers and NaN read as zero.
TEST(JourneyRecord, ClockText) {
    const std::vector<std::pair<double, std::string>> cases = {
        {59.9, "0 min 59 s"},   {754.0, "12 min 34 s"}, {3599.9, "59 min 59 s"},     {3600.0, "1 h 00 min"},
        {5400.0, "1 h 30 min"}, {-4.0, "0 min 00 s"},   {std::nan(""), "0 min 00 s"}};
    for (const auto& [s, text] : cases)
        EXPECT_EQ(Journey::clock(s), text) << s;
}

// --- the file ---------------------------------------------------------------

class JourneyFile : public JourneyTest {
protected:
    // Left empty so that the base class makes no log; these tests decide for themselves when a log
    // is made and whether it uses files.
    void SetUp() override {}
    // A log with coins and a purchase, written to disk, then the program "restarts".
    void earn_and_restart() {
        make(true);
        Wallet w;
        // The wallet works on the log's own record, so what it earns and spends is saved with the
        // travel data.
        w.setup(log.get());
        w.earn(3000, "Test");
        ASSERT_EQ(w.buy("veh_jeep"), "");
        drive(10.0f, 2200.0f, 100.0f, 1.0);
        // As on every return to the title.
        log->save_local();
        saved_balance = w.balance();
        ASSERT_TRUE(UserDir::exists(Journey::PATH));
        ASSERT_TRUE(UserDir::exists(Journey::BACKUP_PATH));
    }
    // Replaces `log` with one read from disk, so tests can look at log->data afterwards, but must
    // copy what they need from the old log first. Setting up the wallet pays the gift on a blank
    // record and not on a saved one.
    int64_t balance_after_start() {
        make(true);
        Wallet w;
        w.setup(log.get());
        return w.balance();
    }

    hvtest::UserDirOverride user;
    hvtest::LogCapture capture;
    int64_t saved_balance = 0;
};

TEST_F(JourneyFile, WrittenOnChangeAndReadBackWhole) {
    earn_and_restart();
    std::string text;
    ASSERT_TRUE(UserDir::read(Journey::PATH, text));
    ConfigFile f;
    ASSERT_TRUE(f.parse(text));
    EXPECT_EQ(f.sections(), std::vector<std::string>{"journey"});
    EXPECT_EQ(f.section_keys("journey"), std::vector<std::string>{"json"});
    // Taken before the restart, because the next call destroys the log it comes from.
    const json before = Journey::to_json(log->data);
    EXPECT_EQ(balance_after_start(), saved_balance);
    EXPECT_EQ(Journey::to_json(log->data), before);
    EXPECT_TRUE(log->data.wallet.owned.count("veh_jeep"));
    // A normal start must be silent; a logged line would mean that something was repaired.
    EXPECT_TRUE(capture.lines.empty());
}

TEST_F(JourneyFile, DamagedFileKeepsTheCoinsFromTheBackup) {
    // The cases fail at different depths: text that is no config, a JSON value cut short, sound
    // JSON that is not an object, and a config without the key. An empty file counts as damaged
    // and not as a new player.
    const std::vector<std::pair<std::string, std::string>> damage = {
        {"torn", "[journey]\njson=\"{\\\"total_m\\\": 12"},
        {"garbage", "\x01\x02 not a config"},
        {"not a record", "[journey]\njson=\"[1, 2]\"\n"},
        {"no key", "[journey]\nother=1\n"},
        {"empty", ""},
    };
    int kept = 0;
    for (const auto& [what, bytes] : damage) {
        SCOPED_TRACE(what);
        // Cleared in each round, or the messages of an earlier round would satisfy the checks
        // below.
        capture.lines.clear();
        earn_and_restart();
        ASSERT_TRUE(UserDir::write(Journey::PATH, bytes));
        EXPECT_EQ(balance_after_start(), saved_balance);
        EXPECT_TRUE(log->data.wallet.owned.count("veh_jeep"));
        EXPECT_TRUE(capture.contains("journey: journey.cfg cannot be read; kept aside as journey.cfg.bad"));
        EXPECT_TRUE(capture.contains("restored from journey.cfg.bak"));
        // Each damaged file is kept under a name of its own: none overwrites the one before.
        const std::string name = kept == 0 ? "journey.cfg.bad" : "journey.cfg.bad" + std::to_string(kept + 1);
        ++kept;
        std::string aside;
        ASSERT_TRUE(UserDir::read(name, aside));
        EXPECT_EQ(aside, bytes);
        // The main file is whole again at once.
        make(true);
        EXPECT_EQ(Wallet::balance_of(log->data.wallet), saved_balance);
    }
}

TEST_F(JourneyFile, MissingMainFileComesBackFromTheBackup) {
    earn_and_restart();
    ASSERT_TRUE(UserDir::remove(Journey::PATH));
    EXPECT_EQ(balance_after_start(), saved_balance);
    // The start itself writes the main file back; no save is called for it.
    EXPECT_TRUE(UserDir::exists(Journey::PATH));
}

TEST_F(JourneyFile, BothDamagedStartsBlankButKeepsBothAside) {
    earn_and_restart();
    ASSERT_TRUE(UserDir::write(Journey::PATH, "broken"));
    ASSERT_TRUE(UserDir::write(Journey::BACKUP_PATH, "broken too"));
    // With both copies unreadable the wallet sees a blank record, so the player gets the first
    // gift again.
    EXPECT_EQ(balance_after_start(), Wallet::GIFT);
    EXPECT_TRUE(capture.contains("journey: no readable travel log left; starting a blank one"));
    std::string a, b;
    EXPECT_TRUE(UserDir::read("journey.cfg.bad", a));
    EXPECT_TRUE(UserDir::read("journey.cfg.bak.bad", b));
    EXPECT_EQ(a, "broken");
    EXPECT_EQ(b, "broken too");
}

TEST_F(JourneyFile, NewPlayerStartsQuietlyAndANonPersistingLogWritesNothing) {
    EXPECT_EQ(balance_after_start(), Wallet::GIFT);
    EXPECT_TRUE(capture.lines.empty());
    // The gift alone was enough to write both files. They are removed so that the folder is empty
    // before the log without files is tried, and the listing at the end can prove that it stayed
    // so.
    ASSERT_TRUE(UserDir::remove(Journey::PATH));
    ASSERT_TRUE(UserDir::remove(Journey::BACKUP_PATH));
    make(false);
    Wallet w;
    w.setup(log.get());
    drive(10.0f, 3000.0f, 20.0f);
    log->save_local();
    EXPECT_TRUE(UserDir::list("").empty());
}

TEST_F(JourneyFile, CrashBetweenTheBackupAndTheMainFileKeepsTheNewerLog) {
    earn_and_restart();
    std::string older;
    ASSERT_TRUE(UserDir::read(Journey::PATH, older));
    // More coins and a drive, then the game dies after the backup was written but
    // before the main file: the main file is whole but older.
    Wallet w;
    w.setup(log.get());
    // Earning saves both files without a call to save_local(). Putting the older text back below
    // then leaves the backup 500 coins ahead of the main file.
    w.earn(500, "Test");
    const int64_t newer_balance = w.balance();
    const int64_t trips = log->data.trips;
    ASSERT_TRUE(UserDir::write(Journey::PATH, older));

    EXPECT_EQ(balance_after_start(), newer_balance);
    // Merging the two copies takes the larger count, so the trips that both of them hold are not
    // added together.
    EXPECT_EQ(log->data.trips, trips);
    EXPECT_TRUE(log->data.wallet.owned.count("veh_jeep"));
    EXPECT_TRUE(capture.contains("journey: journey.cfg and journey.cfg.bak differ"));
    // Both copies agree again, and a further start changes nothing (no doubling).
    std::string main_text, backup_text;
    ASSERT_TRUE(UserDir::read(Journey::PATH, main_text));
    ASSERT_TRUE(UserDir::read(Journey::BACKUP_PATH, backup_text));
    EXPECT_EQ(main_text, backup_text);
    EXPECT_EQ(balance_after_start(), newer_balance);
    EXPECT_EQ(log->data.trips, trips);
}
