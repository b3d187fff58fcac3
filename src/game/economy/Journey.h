#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "game/economy/Wallet.h"

namespace hv {

class Clock;

// The travel log: time and distance driven, drives begun, the named places
// reached and the timed climb from Kathgodam to the end of the main road, with
// the wallet inside. It lives in journey.cfg in the per-user folder; every
// change is written at once, atomically, and a backup copy is kept so that a
// damaged file never costs the player coins or purchases.
class Journey : public Node {
public:
    struct Place {
        double first_s = 0.0;
        double best_s = 0.0;
        int64_t times = 1;
        int64_t at = 0;
    };
    struct Record {
        double total_seconds = 0.0;
        double total_m = 0.0;
        int64_t trips = 0;
        double best_climb_s = 0.0;
        int64_t climbs = 0;
        std::vector<std::pair<std::string, Place>> places; // in the order first taken
        int64_t updated = 0;
        Wallet::Record wallet;

        const Place* place(const std::string& name) const;
        Place* place(const std::string& name);
    };
    struct Stop {
        std::string name;
        float dist_m = 0.0f;
    };
    struct Row {
        std::string name;
        double km = 0.0;
        bool seen = false;
        double first_s = 0.0;
        double best_s = 0.0;
        int64_t times = 0;
    };

    static constexpr float REACH_M = 150.0f;
    static constexpr float CLIMB_START_M = 500.0f;
    static constexpr float JUMP_M = 400.0f;
    static constexpr float CLIMB_END_SHORT_M = 60.0f;
    static constexpr double SAVE_EVERY_S = 10.0;
    static constexpr const char* PATH = "journey.cfg";
    // The same log, written just before the main file, so one of the two is always whole.
    static constexpr const char* BACKUP_PATH = "journey.cfg.bak";
    static constexpr size_t MAX_PLACES = 200;
    static constexpr size_t PLACE_NAME_MAX = 60;
    static constexpr double MAX_SECONDS = 300000000.0;
    static constexpr double MAX_METRES = 10000000000.0;
    static constexpr int64_t MAX_COUNT = 10000000;
    static constexpr double MAX_CLIMB_S = 1000000.0;

    Journey() : Node("Journey") {}

    Record data;
    bool dirty = false;
    bool persist = true;
    // Unix time for the stamps; the scene tree's clock when null and in a tree.
    Clock* time_source = nullptr;

    // Trip state of the current drive, never stored.
    double trip_seconds = 0.0;
    double trip_m = 0.0;
    bool trip_full = false;
    std::vector<std::string> trip_places;

    static Record blank() { return Record{}; }
    static Record clean(const json& raw);
    static json to_json(const Record& r);
    static Record merge(const json& a, const json& b);
    static Record merge(const Record& a, const Record& b) { return merge(to_json(a), to_json(b)); }
    static std::string clock(double seconds);

    void setup(const std::vector<Stop>& stops, float road_total);
    void load_local();
    // False when the file could not be written (or the log keeps no file).
    bool save_local();
    void begin_trip(float road_dist);
    void update(double dt, float road_dist, float speed);
    void adopt(const Record& d);
    std::vector<Row> rows() const;
    void _touch();
    int64_t now_unix() const;

    const std::vector<Stop>& stops() const { return _stops; }

    // place_reached(name, seconds into this drive); climb_finished(seconds, whether a new best).
    Signal<std::string, double> place_reached;
    Signal<double, bool> climb_finished;

private:
    bool _read_file(const std::string& rel, Record& out, bool& present) const;
    void _keep_aside(const std::string& rel);
    void _reach(const std::string& name);

    std::vector<Stop> _stops;
    float _road_total = 0.0f;
    double _last_dist = -1.0;
    double _save_timer = 0.0;
    bool _climb_passed = false;
};

} // namespace hv
