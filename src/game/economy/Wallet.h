#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"

namespace hv {

class Journey;

// The player's coins, the shop items bought and the looks in use. The record
// lives inside the travel log, so it is saved, merged and synced with it. The
// balance is never stored: it is always what was earned less what was spent,
// and since every coin field only grows and the items form a set, two copies
// merge by maxima and unions without ever counting a coin twice.
class Wallet : public Node {
public:
    struct Record {
        int64_t earned = 0;
        std::map<std::string, int64_t> owned;        // item id -> price paid
        std::map<std::string, std::string> equipped; // slot -> item id
        int64_t day = 0;
        int64_t streak = 0;
        int64_t rides = 0;
        int64_t stars = 0;
        std::vector<std::string> firsts; // one-time rewards already paid, in the order paid
        int64_t spent = 0;
    };

    static constexpr int64_t GIFT = 250;
    static constexpr int64_t MAX_EARNED = 1000000000;
    static constexpr std::array<int64_t, 7> DAILY = {20, 30, 40, 60, 80, 100, 150};
    static constexpr size_t MAX_OWNED = 500;
    static constexpr size_t MAX_FIRSTS = 300;
    static constexpr size_t FIRST_KEY_MAX = 60;
    static constexpr int64_t MAX_STREAK = 100000;
    static constexpr int64_t MAX_RIDES = 10000000;
    static constexpr int64_t MAX_STARS = 50000000;

    Wallet() : Node("Wallet") {}

    static Record blank() { return Record{}; }
    // A valid record from any value; anything but an object gives a blank one.
    static Record clean(const json& raw);
    static json to_json(const Record& r);
    static Record merge(const json& a, const json& b);
    static Record merge(const Record& a, const Record& b) { return merge(to_json(a), to_json(b)); }
    static int64_t spent_of(const Record& r);
    static int64_t balance_of(const Record& r);

    // Binds to the travel log and gives a new player the first coins.
    void setup(Journey* journey);
    int64_t balance() const;
    int64_t total_earned() const;
    bool owns(const std::string& id) const;
    void earn(int64_t amount, const std::string& why);
    bool earn_once(const std::string& key, int64_t amount, const std::string& why);
    // "" when bought or already owned, else the message to show.
    std::string buy(const std::string& id);
    bool spend(int64_t amount, const std::string& why);
    std::string equipped(const std::string& slot) const;
    bool equip(const std::string& slot, const std::string& id);
    void add_ride(int stars);
    int64_t rides() const;
    double rating() const;
    // Pays the daily bonus when due; `today` < 0 means the device's local date.
    int64_t daily(int64_t today = -1);
    // Unix day number of a local calendar date, the date read as if it were UTC.
    static int64_t local_day_number(int64_t unix_time);

    // changed() after every change of coins, items or looks; earned(amount, why) before it on earnings.
    Signal<> changed;
    Signal<int64_t, std::string> earned;

private:
    Record* _rec() const;
    void _touch();
    Journey* _journey = nullptr;
};

} // namespace hv
