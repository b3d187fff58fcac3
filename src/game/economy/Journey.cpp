/*
 * Counts a player's driving and keeps the result on disk in two copies. `setup` stores the stops
 * and loads the log, `begin_trip` resets the drive's state, and `update` then runs once per step,
 * finding stops and the end of the climb by comparing the road distance with the previous one.
 * Finds go out through signals and are saved at once; the rest waits for a timed save. Whatever
 * comes from disk or from a merge passes through `clean`, so `data` starts within its limits.
 */
#include "game/economy/Journey.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

#include "engine/core/Clock.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/UserDir.h"

namespace hv {

namespace {

// A missing key or a value that is not a number reads as 0 and is then clamped, so it can still
// come out as `lo`. NaN is replaced first because clamping would let it through.
double real(const json& obj, const char* key, double lo, double hi) {
    auto it = obj.find(key);
    double v = 0.0;
    if (it != obj.end() && it->is_number()) v = it->get<double>();
    if (std::isnan(v)) v = 0.0;
    return std::clamp(v, lo, hi);
}

// Clamping comes before the cast, so the bounds passed in must themselves fit an int64. Floor
// rounds down: 2.9 gives 2, -1.5 gives -2.
int64_t whole(const json& obj, const char* key, double lo, double hi) {
    return static_cast<int64_t>(std::floor(real(obj, key, lo, hi)));
}

// Counts the bytes that do not continue a character (10xxxxxx in binary), so a two-byte letter
// counts once.
size_t utf8_length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Times of day far beyond any real date still fit an int64; seconds into a drive likewise.
constexpr double STAMP_MAX = 1e15;
constexpr double SECONDS_MAX = 1e12;

// Smaller when both are set, else whichever is set: a time beats none.
double best_of(double a, double b) { return a > 0.0 && b > 0.0 ? std::min(a, b) : std::max(a, b); }

// The whole log is one JSON string under a single key; `_read_file` looks for that same section,
// key and string type.
std::string file_text(const Journey::Record& r) {
    ConfigFile file;
    file.set_value("journey", "json", Json::dump(Journey::to_json(r)));
    return file.to_text();
}

} // namespace

// Null when the place is not in the log. The pointer goes into the vector, so adding a place can
// invalidate it.
const Journey::Place* Journey::Record::place(const std::string& name) const {
    for (const auto& [n, p] : places)
        if (n == name) return &p;
    return nullptr;
}

Journey::Place* Journey::Record::place(const std::string& name) {
    for (auto& [n, p] : places)
        if (n == name) return &p;
    return nullptr;
}

// Builds a fresh record from untrusted JSON, field by field, so unknown keys fall away and each
// number is brought into range. Anything but an object gives a blank record.
Journey::Record Journey::clean(const json& raw) {
    Record r;
    if (!raw.is_object()) return r;
    r.total_seconds = real(raw, "total_seconds", 0.0, MAX_SECONDS);
    r.total_m = real(raw, "total_m", 0.0, MAX_METRES);
    r.trips = whole(raw, "trips", 0.0, static_cast<double>(MAX_COUNT));
    r.best_climb_s = real(raw, "best_climb_s", 0.0, MAX_CLIMB_S);
    r.climbs = whole(raw, "climbs", 0.0, static_cast<double>(MAX_COUNT));
    r.updated = whole(raw, "updated", -STAMP_MAX, STAMP_MAX);
    auto w = raw.find("wallet");
    r.wallet = Wallet::clean(w == raw.end() ? json() : *w);
    const json& places = Json::object(raw, "places");
    for (auto it = places.begin(); it != places.end() && r.places.size() < MAX_PLACES; ++it) {
        const json& v = it.value();
        // A skipped entry does not use up the cap, which counts only the places kept.
        if (!v.is_object() || utf8_length(it.key()) > PLACE_NAME_MAX) continue;
        Place p;
        p.first_s = real(v, "first_s", 0.0, SECONDS_MAX);
        p.best_s = real(v, "best_s", 0.0, SECONDS_MAX);
        // A place in the log was visited at least once, so a missing, zero or unreadable count
        // becomes 1.
        p.times = v.contains("times") ? whole(v, "times", 1.0, static_cast<double>(MAX_COUNT)) : 1;
        p.at = whole(v, "at", -STAMP_MAX, STAMP_MAX);
        r.places.emplace_back(it.key(), p);
    }
    return r;
}

// The keys must match those `clean` reads, or a field is lost on the next load.
json Journey::to_json(const Record& r) {
    json places = json::object();
    for (const auto& [name, p] : r.places)
        places[name] = json{{"first_s", p.first_s}, {"best_s", p.best_s}, {"times", p.times}, {"at", p.at}};
    return json{{"v", 1},
                {"total_seconds", r.total_seconds},
                {"total_m", r.total_m},
                {"trips", r.trips},
                {"best_climb_s", r.best_climb_s},
                {"climbs", r.climbs},
                {"places", places},
                {"updated", r.updated},
                {"wallet", Wallet::to_json(r.wallet)}};
}

// Takes the larger of each total and does not add them, so merging the same log again changes
// nothing: 100 and 120 trips give 120. The order of the arguments matters for places, which keep
// the first copy's order with the second's new ones after.
Journey::Record Journey::merge(const json& a_raw, const json& b_raw) {
    const Record a = clean(a_raw), b = clean(b_raw);
    Record m;
    m.total_seconds = std::max(a.total_seconds, b.total_seconds);
    m.total_m = std::max(a.total_m, b.total_m);
    m.trips = std::max(a.trips, b.trips);
    m.climbs = std::max(a.climbs, b.climbs);
    m.updated = std::max(a.updated, b.updated);
    m.best_climb_s = best_of(a.best_climb_s, b.best_climb_s);
    m.wallet = Wallet::merge(a.wallet, b.wallet);
    m.places = a.places;
    for (const auto& [name, in] : b.places) {
        Place* held = m.place(name);
        if (!held) {
            m.places.emplace_back(name, in);
            continue;
        }
        held->times = std::max(held->times, in.times);
        held->best_s = best_of(held->best_s, in.best_s);
        // The earliest known first visit wins; on equal stamps the first copy's stays.
        if (in.at > 0 && (held->at == 0 || held->at > in.at)) {
            // Stamp and seconds move together because they describe the same visit.
            held->at = in.at;
            held->first_s = in.first_s;
        }
    }
    return m;
}

// 3725 seconds gives "1 h 02 min" and 125 gives "2 min 05 s". Negative and non-finite input shows
// as zero, and the upper limit keeps the cast within range.
std::string Journey::clock(double seconds) {
    const int64_t s = std::isfinite(seconds) && seconds > 0.0 ? static_cast<int64_t>(std::min(seconds, 1e15)) : 0;
    if (s >= 3600)
        return strf("%lld h %02lld min", static_cast<long long>(s / 3600), static_cast<long long>(s % 3600 / 60));
    return strf("%lld min %02lld s", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
}

int64_t Journey::now_unix() const {
    if (time_source) return time_source->unix_time();
    if (tree()) return tree()->clock().unix_time();
    return static_cast<int64_t>(std::time(nullptr));
}

void Journey::setup(const std::vector<Stop>& stops, float road_total) {
    _stops.clear();
    for (const Stop& s : stops)
        if (std::isfinite(s.dist_m)) _stops.push_back(s);
    _road_total = std::isfinite(road_total) ? road_total : 0.0f;
    load_local();
}

// `present` is set even when reading fails, which lets the caller tell a damaged file from a
// missing one. `out` changes only on success.
bool Journey::_read_file(const std::string& rel, Record& out, bool& present) const {
    present = UserDir::exists(rel);
    std::string text;
    if (!present || !UserDir::read(rel, text)) return false;
    ConfigFile file;
    if (!file.parse(text)) return false;
    const ConfigValue v = file.get_value("journey", "json");
    if (v.type() != ConfigValue::Type::STRING) return false;
    json parsed;
    if (!Json::parse(v.as_string(), parsed) || !parsed.is_object()) return false;
    out = clean(parsed);
    return true;
}

// Keeps a file we cannot read under another name, so that no later save writes over it.
void Journey::_keep_aside(const std::string& rel) {
    std::string bytes, aside;
    // Numbered, so a second damaged file never writes over the first one kept.
    if (UserDir::read(rel, bytes) && !(aside = UserDir::keep_aside(rel, bytes)).empty()) {
        // Removed only once the copy has a name, so a failed copy leaves the original where it
        // was.
        UserDir::remove(rel);
        Log::warning("journey: " + rel + " cannot be read; kept aside as " + aside);
    } else {
        Log::warning("journey: " + rel + " cannot be read, nor kept aside");
    }
}

// Tries the main file, then the backup. If neither can be read, `data` stays as it was.
void Journey::load_local() {
    if (!persist) return;
    Record r, b;
    bool main_present = false, backup_present = false;
    if (_read_file(PATH, r, main_present)) {
        // The backup is written first, so after a crash between the two writes it is
        // the newer one. Merging never adds the two together; the newer goes first,
        // so its looks and choices win where the two differ.
        if (_read_file(BACKUP_PATH, b, backup_present)) {
            // Both records have been cleaned already, so a difference here is one of content, not
            // of stray fields.
            const json main_j = to_json(r), backup_j = to_json(b);
            if (main_j != backup_j) {
                // On equal stamps the backup counts as newer, since each save writes it first.
                const bool backup_newer = b.updated >= r.updated;
                data = clean(to_json(backup_newer ? merge(backup_j, main_j) : merge(main_j, backup_j)));
                Log::warning(std::string("journey: ") + PATH + " and " + BACKUP_PATH +
                             " differ (a save was cut short); both are taken in");
                save_local();
                return;
            }
        }
        data = std::move(r);
        return;
    }
    // Must come before the restore below, whose save writes to the same path.
    if (main_present) _keep_aside(PATH);
    if (_read_file(BACKUP_PATH, r, backup_present)) {
        data = std::move(r);
        Log::warning(std::string("journey: the travel log was restored from ") + BACKUP_PATH);
        save_local();
        return;
    }
    if (backup_present) _keep_aside(BACKUP_PATH);
    if (main_present || backup_present) Log::warning("journey: no readable travel log left; starting a blank one");
}

// The result speaks for the main file alone.
bool Journey::save_local() {
    if (!persist) return false;
    const std::string text = file_text(data);
    // The backup first: whatever happens to either write, one whole copy is on disk.
    UserDir::write(BACKUP_PATH, text);
    return UserDir::write(PATH, text);
}

// The stamp is set before saving because `load_local` uses it to decide which copy is newer.
void Journey::_touch() {
    data.updated = now_unix();
    dirty = true;
    save_local();
}

// Saves without `_touch`, so the record keeps its own `updated` stamp.
void Journey::adopt(const Record& d) {
    // A merge can hold up to twice the cap. The file keeps its places by name, so
    // the cap is applied here, before that order is lost: the earliest visits
    // stay (a visit with no stamp counts as the latest), and among equal stamps
    // the merge's order, the first copy's places first.
    Record capped = d;
    if (capped.places.size() > MAX_PLACES) {
        std::vector<size_t> order(capped.places.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        auto stamp = [&](size_t i) {
            const int64_t at = capped.places[i].second.at;
            return at > 0 ? at : std::numeric_limits<int64_t>::max();
        };
        std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return stamp(x) < stamp(y); });
        order.resize(MAX_PLACES);
        // Puts the surviving indices back in the merge's order; the sort by stamp only chose which
        // ones stay.
        std::sort(order.begin(), order.end());
        std::vector<std::pair<std::string, Place>> kept;
        kept.reserve(MAX_PLACES);
        for (size_t i : order)
            kept.push_back(std::move(capped.places[i]));
        capped.places = std::move(kept);
    }
    data = clean(to_json(capped));
    save_local();
}

// Only a drive begun below `CLIMB_START_M` can set best times: 120 m qualifies, 900 m does not.
void Journey::begin_trip(float road_dist) {
    if (!std::isfinite(road_dist)) road_dist = 0.0f;
    trip_seconds = 0.0;
    trip_m = 0.0;
    trip_places.clear();
    trip_full = road_dist < CLIMB_START_M;
    _climb_passed = false;
    _last_dist = road_dist;
    _save_timer = 0.0;
    data.trips = std::min(data.trips + 1, MAX_COUNT);
    _touch();
}

// The name is noted first, so `update` skips this stop for the rest of the drive. A `best_s` of 0
// means no full drive has reached the place yet.
void Journey::_reach(const std::string& name) {
    trip_places.push_back(name);
    if (Place* p = data.place(name)) {
        p->times = std::min(p->times + 1, MAX_COUNT);
        if (trip_full && (p->best_s <= 0.0 || trip_seconds < p->best_s)) p->best_s = trip_seconds;
    } else {
        Place fresh;
        fresh.first_s = trip_seconds;
        fresh.best_s = trip_full ? trip_seconds : 0.0;
        fresh.times = 1;
        fresh.at = now_unix();
        data.places.emplace_back(name, fresh);
    }
    // Emitted before saving, so whatever a listener changes in `data` goes into the same write.
    place_reached.emit(name, trip_seconds);
    _touch();
}

// Bad time or position drops the whole step, while a bad speed only counts as standing still.
// Reversing adds distance too.
void Journey::update(double dt, float road_dist, float speed) {
    if (!std::isfinite(dt) || dt < 0.0 || !std::isfinite(road_dist)) return;
    if (!std::isfinite(speed)) speed = 0.0f;
    const double moved = std::fabs(static_cast<double>(speed)) * dt;
    trip_seconds += dt;
    trip_m += moved;
    data.total_seconds = std::min(data.total_seconds + dt, MAX_SECONDS);
    data.total_m = std::min(data.total_m + moved, MAX_METRES);

    const double cur = road_dist;
    const double last = _last_dist;
    // A negative last distance, as before the first drive, means there is nothing to compare with.
    const bool known = last >= 0.0;
    const double step = known ? std::fabs(cur - last) : 0.0;
    // A jump spoils the full climb until the next `begin_trip`.
    if (step > JUMP_M) trip_full = false;

    if (step <= JUMP_M) {
        for (const Stop& s : _stops) {
            if (std::find(trip_places.begin(), trip_places.end(), s.name) != trip_places.end()) continue;
            const double at = s.dist_m;
            // Crossing counts in both directions and catches fast steps: from 4800 to 5190 m
            // passes a stop at 5000 m, though neither end is within 150 m of it.
            const bool passed = known && ((cur >= at && last < at) || (cur <= at && last > at));
            if (passed || std::fabs(cur - at) < REACH_M) _reach(s.name);
        }
    }

    const double end = static_cast<double>(_road_total) - CLIMB_END_SHORT_M;
    if (!_climb_passed && known && last < end && cur >= end) {
        // Set even when the drive is not a full one, so turning back and crossing again does not
        // count.
        _climb_passed = true;
        if (trip_full) {
            const bool best = data.best_climb_s <= 0.0 || trip_seconds < data.best_climb_s;
            if (best) data.best_climb_s = std::min(trip_seconds, MAX_CLIMB_S);
            data.climbs = std::min(data.climbs + 1, MAX_COUNT);
            climb_finished.emit(trip_seconds, best);
            // A finished climb is worth keeping at once, not at the next timed save.
            _touch();
        }
    }

    // Stays after both checks, which need the previous position.
    _last_dist = cur;
    dirty = true;
    _save_timer += dt;
    if (_save_timer > SAVE_EVERY_S) {
        _save_timer = 0.0;
        _touch();
    }
}

// One row per stop, in the order given to `setup`; a stop not yet visited keeps `seen` false and
// zero times.
std::vector<Journey::Row> Journey::rows() const {
    std::vector<Row> out;
    for (const Stop& s : _stops) {
        Row row;
        row.name = s.name;
        row.km = s.dist_m / 1000.0;
        if (const Place* p = data.place(s.name)) {
            row.seen = true;
            row.first_s = p->first_s;
            row.best_s = p->best_s;
            row.times = p->times;
        }
        out.push_back(row);
    }
    return out;
}

} // namespace hv
