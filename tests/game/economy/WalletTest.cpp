// Coins, items and looks: earning, spending and refusing, the daily streak, and
// the cleaning and merging that keep a copy from another device from doubling
// or dropping anything.
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "game/economy/Journey.h"
#include "game/economy/Wallet.h"

using namespace hv;

namespace {

// Runs a wallet against an in-memory journey and checks its return values, its signals and the
// record it leaves in journey.data.wallet. The fixture links clock, journey and wallet, then logs
// the two signals as text in heard, so their order can be compared too. Other tests need no
// fixture: they call the static functions that clean, merge and convert records, or work out a
// local day number. A balance is what was earned, less plain spending and the prices stored with
// owned items, which is why many expectations are sums.
class WalletTest : public ::testing::Test {
protected:
    void SetUp() override {
        journey.persist = false;
        journey.time_source = &clock;
        // Setup comes before the listeners are connected, so nothing it signals while giving the
        // first gift can reach heard.
        wallet.setup(&journey);
        wallet.changed.connect([this]() { heard.push_back("changed"); });
        wallet.earned.connect(
            [this](int64_t n, std::string why) { heard.push_back("earned " + std::to_string(n) + " " + why); });
    }
    // Members are destroyed in reverse order, so the wallet goes before the journey it was given,
    // and the journey before the clock it points to.
    StepClock clock;
    Journey journey;
    Wallet wallet;
    std::vector<std::string> heard;
};

} // namespace

TEST_F(WalletTest, NewPlayerGetsTheGiftOnceAndOwnsTheFreeItems) {
    EXPECT_EQ(wallet.balance(), 250);
    EXPECT_TRUE(journey.dirty);
    EXPECT_TRUE(wallet.owns("char_arjun"));
    EXPECT_TRUE(wallet.owns("pose_wave"));
    EXPECT_FALSE(wallet.owns("char_emma"));
    EXPECT_FALSE(wallet.owns("char_nobody"));
    // Set up again on the same log (a second start): no second gift.
    Wallet again;
    again.setup(&journey);
    EXPECT_EQ(again.balance(), 250);
}

TEST_F(WalletTest, BuysWhenCoveredAndRefusesToOverspend) {
    // The price is 2500 and the gift is 250, which leaves 2250 to find. A refusal is a message for
    // the player, and an empty string means success.
    EXPECT_EQ(wallet.buy("paint_gold"), "You need 2250 more coins.");
    EXPECT_FALSE(wallet.owns("paint_gold"));
    EXPECT_EQ(wallet.buy("char_nobody"), "That item is not in the shop.");
    EXPECT_EQ(wallet.balance(), 250);
    EXPECT_TRUE(heard.empty());

    wallet.earn(1000, "Test");
    // The earned signal must arrive before changed.
    EXPECT_EQ(heard, (std::vector<std::string>{"earned 1000 Test", "changed"}));
    EXPECT_EQ(wallet.buy("char_emma"), "");
    EXPECT_EQ(wallet.balance(), 650);
    // Buying an owned item again succeeds without a second charge.
    EXPECT_EQ(wallet.buy("char_emma"), "");
    EXPECT_EQ(wallet.balance(), 650);
    EXPECT_EQ(wallet.buy("pose_sit"), "");
    // Free items count as owned through their price, so buying one succeeds but writes nothing to
    // the record.
    EXPECT_TRUE(journey.data.wallet.owned.count("pose_sit") == 0);

    EXPECT_TRUE(wallet.earn_once("place:X", 50, "First visit"));
    // The key marks the reward as paid, so the repeat returns false and adds nothing: 650 + 50
    // stays 700.
    EXPECT_FALSE(wallet.earn_once("place:X", 50, "First visit"));
    EXPECT_EQ(wallet.balance(), 700);

    EXPECT_FALSE(wallet.spend(701, "Boat"));
    EXPECT_EQ(wallet.balance(), 700);
    // Zero and negative amounts succeed but move no coins: after them, spending 690 of 700 leaves
    // exactly 10.
    EXPECT_TRUE(wallet.spend(0, "Boat"));
    EXPECT_TRUE(wallet.spend(-5, "Boat"));
    EXPECT_TRUE(wallet.spend(690, "Boat"));
    EXPECT_EQ(wallet.balance(), 10);
    EXPECT_FALSE(wallet.spend(50, "Boat"));
    EXPECT_EQ(wallet.balance(), 10);
    // Total spending joins the 600 stored for char_emma with the 690 of plain spending.
    EXPECT_EQ(Wallet::spent_of(journey.data.wallet), 600 + 690);

    // Nothing earned for nothing, and the ceiling holds.
    heard.clear();
    wallet.earn(0, "x");
    wallet.earn(-3, "x");
    EXPECT_TRUE(heard.empty());
    wallet.earn(Wallet::MAX_EARNED, "Lots");
    // The total is already at the ceiling, and adding INT64_MAX to it would overflow, so the limit
    // has to hold without forming that sum.
    wallet.earn(INT64_MAX, "More");
    EXPECT_EQ(wallet.total_earned(), Wallet::MAX_EARNED);
}

TEST_F(WalletTest, EquipsOnlyOwnedItemsInTheirOwnSlot) {
    wallet.earn(5000, "Test");
    ASSERT_EQ(wallet.buy("hat_topi"), "");
    EXPECT_FALSE(wallet.equip("head", "hat_sun"));     // not owned
    EXPECT_FALSE(wallet.equip("head", "char_nobody")); // not in the shop
    EXPECT_FALSE(wallet.equip("hat", "hat_topi"));     // no such slot
    EXPECT_FALSE(wallet.equip("paint", "hat_topi"));   // not that item's slot
    EXPECT_TRUE(wallet.equip("head", "hat_topi"));
    EXPECT_TRUE(wallet.equip("ride_car", "veh_suv")); // free items are owned
    EXPECT_EQ(wallet.equipped("head"), "hat_topi");
    // An empty id clears the slot, which then reads the same as one that was never set.
    EXPECT_TRUE(wallet.equip("head", ""));
    EXPECT_EQ(wallet.equipped("head"), "");
    EXPECT_EQ(wallet.equipped("glow"), "");
}

TEST_F(WalletTest, DailyBonusFollowsTheStreak) {
    struct Step {
        int64_t day;
        int64_t pays;
    };
    // The next day lengthens the streak, a gap restarts it at 20, and the same or an earlier day
    // pays nothing.
    const std::vector<Step> steps = {{100, 20}, {100, 0}, {101, 30}, {105, 20}, {99, 0}};
    const int64_t before = wallet.balance();
    for (const Step& s : steps)
        EXPECT_EQ(wallet.daily(s.day), s.pays) << "day " << s.day;
    EXPECT_EQ(wallet.balance(), before + 70);
    // Day 99 must not move the stored day back, or day 105 could be paid twice.
    EXPECT_EQ(journey.data.wallet.day, 105);

    std::vector<int64_t> week;
    for (int64_t d = 200; d < 208; ++d)
        week.push_back(wallet.daily(d));
    // Day 200 follows a gap, so the ladder starts afresh. The pay stops rising at 150 on the
    // seventh day, while the streak itself counts on to 8.
    EXPECT_EQ(week, (std::vector<int64_t>{20, 30, 40, 60, 80, 100, 150, 150}));
    EXPECT_EQ(journey.data.wallet.streak, 8);
}

TEST(WalletDay, LocalDateCountsNotTheUtcOne) {
    const char* old = std::getenv("TZ");
    // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
    const std::string keep = old ? old : "";
    // 2026-01-01 20:00 UTC is already 2 January in India (UTC+5:30).
    const int64_t t = 1767297600;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    const int64_t utc_day = Wallet::local_day_number(t);
    ::setenv("TZ", "IST-5:30", 1);
    ::tzset();
    // POSIX zone strings count hours west of UTC, so minus 5:30 means east. Adding it to 20:00
    // passes midnight, and the day number goes from 20454 to 20455.
    const int64_t india_day = Wallet::local_day_number(t);
    // The zone belongs to the whole process, so it is put back for later tests; a variable that
    // was unset is removed again, not left empty.
    if (old)
        ::setenv("TZ", keep.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(utc_day, 20454);
    EXPECT_EQ(india_day, 20455);
}

TEST(WalletRecord, CleaningRebuildsHostileValues) {
    const json raw = json::parse(R"({
        "earned": -5, "owned": "x", "streak": "a", "rides": 1e30, "stars": true, "spent": 12.7,
        "equipped": {"paint": "char_emma", "hat": "x", "head": "hat_sun", "ride_bike": "veh_jeep", "glow": 7},
        "firsts": {"place:A": 1, "0123456789012345678901234567890123456789012345678901234567890": 1},
        "extra": 1})");
    const Wallet::Record r = Wallet::clean(raw);
    EXPECT_EQ(r.earned, 0);
    EXPECT_TRUE(r.owned.empty());
    EXPECT_EQ(r.streak, 0);
    // 1e30 does not fit in any 64-bit integer, so it must be limited before it is converted.
    EXPECT_EQ(r.rides, Wallet::MAX_RIDES);
    EXPECT_EQ(r.stars, 0);
    EXPECT_EQ(r.spent, 12);
    // Only the hat passes: the other entries name an item from another slot, an unknown slot or a
    // value that is not a string. Ownership is not checked here, since owned is empty and hat_sun
    // still stays.
    EXPECT_EQ(r.equipped, (std::map<std::string, std::string>{{"head", "hat_sun"}}));
    EXPECT_EQ(r.firsts, (std::vector<std::string>{"place:A"}));

    for (const char* not_a_record : {"[]", "3", "\"wallet\"", "null"}) {
        const Wallet::Record b = Wallet::clean(json::parse(not_a_record));
        EXPECT_EQ(Wallet::to_json(b), Wallet::to_json(Wallet::blank())) << not_a_record;
    }
}

TEST_F(WalletTest, MergingNeverDoublesCoinsOrDropsItems) {
    wallet.earn(1050, "Test"); // 1300 in all
    ASSERT_EQ(wallet.buy("char_emma"), "");
    ASSERT_EQ(wallet.buy("hat_sun"), "");
    ASSERT_TRUE(wallet.equip("head", "hat_sun"));
    const Wallet::Record mine = journey.data.wallet;

    // A copy of itself, through JSON text and back.
    const Wallet::Record self = Wallet::merge(mine, Wallet::clean(json::parse(Json::dump(Wallet::to_json(mine)))));
    // Earned takes the larger side, not the sum, so merging a copy gives 1300 and not 2600.
    EXPECT_EQ(self.earned, 1300);
    EXPECT_EQ(Wallet::spent_of(self), 850);
    EXPECT_EQ(Wallet::to_json(self), Wallet::to_json(mine));

    // Another device: fewer coins earned, another item, an id this build does not sell.
    const json other = {{"earned", 900},
                        {"owned", {{"paint_pearl", 300}, {"char_emma", 550}, {"gold_bar", 1}}},
                        {"equipped", {{"head", "hat_topi"}, {"paint", "paint_pearl"}}},
                        {"firsts", {{"place:B", 1}}},
                        {"spent", 40}};
    for (bool mine_first : {true, false}) {
        const Wallet::Record m =
            mine_first ? Wallet::merge(Wallet::to_json(mine), other) : Wallet::merge(other, Wallet::to_json(mine));
        EXPECT_EQ(m.earned, 1300);
        EXPECT_EQ(m.spent, 40);
        // Owned items are united, and one held by both sides keeps the lower price, 550 over 600.
        // The unknown gold_bar is dropped.
        EXPECT_EQ(m.owned,
                  (std::map<std::string, int64_t>{{"char_emma", 550}, {"hat_sun", 250}, {"paint_pearl", 300}}));
        EXPECT_EQ(Wallet::balance_of(m), 1300 - 40 - 550 - 250 - 300);
        EXPECT_EQ(m.firsts.size(), 1u);
        EXPECT_EQ(m.equipped.at("paint"), "paint_pearl");
        // When both sides fill a slot, the first argument wins; this is the one field here that
        // depends on the order.
        EXPECT_EQ(m.equipped.at("head"), mine_first ? "hat_sun" : "hat_topi");
        // Merging the result again with either side adds nothing.
        EXPECT_EQ(Wallet::to_json(Wallet::merge(m, Wallet::clean(other))), Wallet::to_json(m));
        // The merged record goes first so that its own head item is kept.
        EXPECT_EQ(Wallet::to_json(Wallet::merge(m, mine)), Wallet::to_json(m));
    }
}

TEST(WalletRecord, DaysAndStreaksMergeByTheLaterDay) {
    struct Case {
        int64_t day_a, streak_a, day_b, streak_b, day, streak;
    };
    // The later day brings its own streak even when that is shorter, as in the first case; on
    // equal days the longer streak wins, so 2 and 5 give 5.
    const std::vector<Case> cases = {
        {10, 3, 12, 1, 12, 1}, {12, 1, 10, 3, 12, 1}, {12, 2, 12, 5, 12, 5}, {0, 0, 7, 2, 7, 2}};
    for (const Case& c : cases) {
        const Wallet::Record m = Wallet::merge(json{{"day", c.day_a}, {"streak", c.streak_a}},
                                               json{{"day", c.day_b}, {"streak", c.streak_b}});
        EXPECT_EQ(m.day, c.day);
        EXPECT_EQ(m.streak, c.streak);
    }
}

TEST_F(WalletTest, LooksSurviveTheFileForm) {
    wallet.earn(10000, "Test");
    for (const char* id : {"jk_leather", "veh_cruiser", "plate_gold"})
        ASSERT_EQ(wallet.buy(id), "") << id;
    ASSERT_TRUE(wallet.equip("jacket", "jk_leather"));
    ASSERT_TRUE(wallet.equip("ride_bike", "veh_cruiser"));
    ASSERT_TRUE(wallet.equip("plate", "plate_gold"));
    // Goes through text and cleaning as a loaded record would, so an equipped item must still
    // match its slot to survive.
    const Wallet::Record back = Wallet::clean(json::parse(Json::dump(Wallet::to_json(journey.data.wallet))));
    EXPECT_EQ(back.equipped, journey.data.wallet.equipped);
    EXPECT_EQ(Wallet::balance_of(back), wallet.balance());
}
