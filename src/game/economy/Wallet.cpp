/*
 * Keeps a player's coins, owned items, equipped slots, ride totals and daily streak in a record
 * that lives inside the Journey, so setup must run before the rest has anything to act on. Stored
 * or foreign JSON passes through clean, which bounds numbers and drops unknown ids, and merge
 * joins two such copies. The balance is not stored: it is worked out from coins earned less prices
 * paid and other spending. Changes go straight into the Journey's record, which is then touched,
 * and coin or outfit changes also emit a signal.
 */
#include "game/economy/Wallet.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "game/economy/Journey.h"
#include "game/core/Lang.h"
#include "game/economy/ShopCatalog.h"

namespace hv {

namespace {

// A stored number held to [lo, hi]; anything that is not a number counts as 0.
int64_t whole(const json& obj, const char* key, double lo, double hi) {
    // The clamp comes before the cast because converting a double outside the int64 range is
    // undefined. NaN is replaced first since it would pass through the clamp. With limits 0 and
    // 100, 2.9 gives 2, -5 gives 0 and 1e300 gives 100.
    auto it = obj.find(key);
    double v = 0.0;
    if (it != obj.end() && it->is_number()) v = it->get<double>();
    if (std::isnan(v)) v = 0.0;
    return static_cast<int64_t>(std::floor(std::clamp(v, lo, hi)));
}

int64_t whole_value(const json& v, double lo, double hi) {
    double d = v.is_number() ? v.get<double>() : 0.0;
    if (std::isnan(d)) d = 0.0;
    return static_cast<int64_t>(std::floor(std::clamp(d, lo, hi)));
}

// Counts code points by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: "é" is two
// bytes but counts as 1.
size_t utf8_length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Day numbers and Unix times far beyond any real date still fit an int64.
constexpr double DAY_MAX = 1e12;

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, so a leap day
// falls at the end and January and February belong to the year before. 1970-01-01 becomes year
// 1969, era 4, yoe 369, doy 306, doe 135080; 4 * 146097 + 135080 - 719468 = 0.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Integer division rounds toward zero, so negative years are shifted by 399 to round down and
    // keep yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

} // namespace

Wallet::Record Wallet::clean(const json& raw) {
    Record r;
    if (!raw.is_object()) return r;
    const double top = static_cast<double>(MAX_EARNED);
    r.earned = whole(raw, "earned", 0.0, top);
    r.day = whole(raw, "day", 0.0, DAY_MAX);
    r.streak = whole(raw, "streak", 0.0, static_cast<double>(MAX_STREAK));
    r.rides = whole(raw, "rides", 0.0, static_cast<double>(MAX_RIDES));
    r.stars = whole(raw, "stars", 0.0, static_cast<double>(MAX_STARS));
    r.spent = whole(raw, "spent", 0.0, top);

    const json& owned = Json::object(raw, "owned");
    for (auto it = owned.begin(); it != owned.end() && r.owned.size() < MAX_OWNED; ++it) {
        if (ShopCatalog::find(it.key()).empty()) continue;
        r.owned[it.key()] = whole_value(it.value(), 0.0, top);
    }

    const json& equipped = Json::object(raw, "equipped");
    for (const char* slot : ShopCatalog::SLOTS) {
        auto it = equipped.find(slot);
        if (it == equipped.end() || !it->is_string()) continue;
        const std::string id = it->get<std::string>();
        // An id is kept only under the slot the catalog gives it, so a vehicle stored under
        // another slot is dropped.
        if (!id.empty() && ShopCatalog::slot_of(id) == slot) r.equipped[slot] = id;
    }

    const json& firsts = Json::object(raw, "firsts");
    // Keys that are too long are skipped and do not count toward the limit.
    for (auto it = firsts.begin(); it != firsts.end() && r.firsts.size() < MAX_FIRSTS; ++it)
        if (utf8_length(it.key()) <= FIRST_KEY_MAX) r.firsts.push_back(it.key());
    return r;
}

json Wallet::to_json(const Record& r) {
    json owned = json::object(), equipped = json::object(), firsts = json::object();
    for (const auto& [id, paid] : r.owned)
        owned[id] = paid;
    for (const auto& [slot, id] : r.equipped)
        equipped[slot] = id;
    // Only the keys carry meaning; clean reads them back and ignores the 1.
    for (const std::string& k : r.firsts)
        firsts[k] = 1;
    return json{{"earned", r.earned}, {"owned", owned},     {"equipped", equipped},
                {"day", r.day},       {"streak", r.streak}, {"rides", r.rides},
                {"stars", r.stars},   {"firsts", firsts},   {"spent", r.spent}};
}

// Counters take the larger side rather than the sum, since both copies may hold the same history:
// 500 and 700 earned give 700, not 1200.
Wallet::Record Wallet::merge(const json& a_raw, const json& b_raw) {
    const Record a = clean(a_raw), b = clean(b_raw);
    Record m;
    m.earned = std::max(a.earned, b.earned);
    m.rides = std::max(a.rides, b.rides);
    m.stars = std::max(a.stars, b.stars);
    m.spent = std::max(a.spent, b.spent);
    // The streak travels with its day. Day 100 with streak 6 and day 102 with streak 1 give day
    // 102, streak 1; separate maximums would invent a streak of 6.
    if (b.day > a.day) {
        m.day = b.day;
        m.streak = b.streak;
    } else if (a.day > b.day) {
        m.day = a.day;
        m.streak = a.streak;
    } else {
        m.day = a.day;
        m.streak = std::max(a.streak, b.streak);
    }
    // An item bought on both devices was bought once; the lower price is what it cost.
    m.owned = a.owned;
    for (const auto& [id, paid] : b.owned) {
        auto it = m.owned.find(id);
        if (it == m.owned.end())
            m.owned[id] = paid;
        else
            it->second = std::min(it->second, paid);
    }
    m.firsts = a.firsts;
    for (const std::string& k : b.firsts)
        if (std::find(m.firsts.begin(), m.firsts.end(), k) == m.firsts.end()) m.firsts.push_back(k);
    m.equipped = a.equipped;
    // emplace leaves a filled slot alone, so a's choice wins and b fills only the gaps.
    for (const auto& [slot, id] : b.equipped)
        m.equipped.emplace(slot, id);
    return m;
}

int64_t Wallet::spent_of(const Record& r) {
    int64_t total = r.spent;
    for (const auto& [id, paid] : r.owned)
        total += paid;
    return total;
}

// Held at 0 because a merge can leave more paid than earned: two copies with 500 earned, one
// owning a 400 item and the other a different 300 item, join to 500 - 700.
int64_t Wallet::balance_of(const Record& r) { return std::max<int64_t>(r.earned - spent_of(r), 0); }

Wallet::Record* Wallet::_rec() const { return _journey ? &_journey->data.wallet : nullptr; }

void Wallet::_touch() {
    if (_journey) _journey->_touch();
}

void Wallet::setup(Journey* journey) {
    _journey = journey;
    Record* r = _rec();
    if (r && r->earned == 0 && r->owned.empty()) {
        r->earned = GIFT;
        _touch();
    }
}

int64_t Wallet::balance() const { return _rec() ? balance_of(*_rec()) : 0; }

int64_t Wallet::total_earned() const { return _rec() ? _rec()->earned : 0; }

bool Wallet::owns(const std::string& id) const {
    const ShopCatalog::Item& item = ShopCatalog::find(id);
    if (item.empty()) return false;
    if (item.price <= 0) return true;
    return _rec() && _rec()->owned.count(id) > 0;
}

void Wallet::earn(int64_t amount, const std::string& why) {
    Record* r = _rec();
    if (!r || amount <= 0) return;
    // Compares against the room left instead of adding first, so a huge amount cannot overflow the
    // sum.
    r->earned = amount >= MAX_EARNED - r->earned ? MAX_EARNED : r->earned + amount;
    _touch();
    earned.emit(amount, why);
    changed.emit();
}

bool Wallet::earn_once(const std::string& key, int64_t amount, const std::string& why) {
    Record* r = _rec();
    if (!r || std::find(r->firsts.begin(), r->firsts.end(), key) != r->firsts.end()) return false;
    // The key is recorded before earn emits its signals, so a listener that calls back with the
    // same key gets false.
    r->firsts.push_back(key);
    earn(amount, why);
    return true;
}

// Returns "" on success, otherwise a message for the player. An item already owned succeeds
// without a charge.
std::string Wallet::buy(const std::string& id) {
    const ShopCatalog::Item& item = ShopCatalog::find(id);
    if (item.empty()) return "That item is not in the shop.";
    if (owns(id)) return "";
    Record* r = _rec();
    if (!r) return "That item is not in the shop.";
    const int64_t have = balance();
    if (have < item.price) return Lang::tf("You need %d more coins.", {static_cast<long long>(item.price - have)});
    // Recording the price is the payment, as spent_of adds it up. Later catalog price changes
    // leave this amount alone.
    r->owned[id] = item.price;
    _touch();
    changed.emit();
    return "";
}

bool Wallet::spend(int64_t amount, const std::string& /*why*/) {
    if (amount <= 0) return true;
    Record* r = _rec();
    if (!r || balance() < amount) return false;
    r->spent = std::min(r->spent + amount, MAX_EARNED);
    _touch();
    changed.emit();
    return true;
}

std::string Wallet::equipped(const std::string& slot) const {
    const Record* r = _rec();
    if (!r) return "";
    auto it = r->equipped.find(slot);
    return it == r->equipped.end() ? "" : it->second;
}

bool Wallet::equip(const std::string& slot, const std::string& id) {
    Record* r = _rec();
    if (!r || !ShopCatalog::is_slot(slot)) return false;
    // An empty id skips these checks because it means clearing the slot.
    if (!id.empty() && (!owns(id) || ShopCatalog::slot_of(id) != slot)) return false;
    if (id.empty())
        r->equipped.erase(slot);
    else
        r->equipped[slot] = id;
    _touch();
    changed.emit();
    return true;
}

void Wallet::add_ride(int stars) {
    Record* r = _rec();
    if (!r) return;
    r->rides = std::min(r->rides + 1, MAX_RIDES);
    // Each ride adds 1 to 5 stars: a 0 counts as 1 and a 7 as 5.
    r->stars = std::min<int64_t>(r->stars + std::clamp(stars, 1, 5), MAX_STARS);
    _touch();
}

int64_t Wallet::rides() const { return _rec() ? _rec()->rides : 0; }

double Wallet::rating() const {
    const Record* r = _rec();
    return r && r->rides > 0 ? static_cast<double>(r->stars) / static_cast<double>(r->rides) : 0.0;
}

// Uses the local calendar date, so the day number changes at local midnight; if the conversion
// fails it falls back to UTC days.
int64_t Wallet::local_day_number(int64_t unix_time) {
    const std::time_t t = static_cast<std::time_t>(unix_time);
    std::tm local{};
    if (!localtime_r(&t, &local)) return unix_time / 86400;
    return days_from_civil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                           static_cast<unsigned>(local.tm_mday));
}

// A negative today means "read the Journey's clock". Returns the coins due, or 0 when there are
// none.
int64_t Wallet::daily(int64_t today) {
    Record* r = _rec();
    if (!r) return 0;
    if (today < 0) today = local_day_number(_journey->now_unix());
    // Not after the last paid day (also when the device's clock went back): nothing due.
    if (today <= r->day) return 0;
    // Must run before r->day is overwritten. Last paid on day 200 with streak 3, day 201 gives 4
    // and day 203 starts again at 1.
    r->streak = today == r->day + 1 ? std::min(r->streak + 1, MAX_STREAK) : 1;
    r->day = today;
    // The streak is at least 1 here, so the index starts at 0; streaks longer than the table keep
    // drawing its last entry.
    const size_t idx = static_cast<size_t>(std::min<int64_t>(r->streak, static_cast<int64_t>(DAILY.size())) - 1);
    const int64_t pay = DAILY[idx];
    earn(pay, Lang::tf("Day %d bonus", {static_cast<long long>(r->streak)}));
    return pay;
}

} // namespace hv
