/*
 * Scatters the plants of the world around the roads and packs them for the game. Building first
 * indexes the road points, then places trees, island trees by the lake and roadside plants into
 * one working list, testing each spot against roads, water and slope. That list is regrouped by
 * kind and map square, which fixes the final plant order, and the collision circles and showcase
 * fir are taken along the way. The JSON document and the binary records both describe that final
 * order, so they must come from the same build.
 */
#include "ForestBake.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <map>

namespace hv {

using namespace WorldGeo;

namespace {

// The order carries meaning: the values index the names in kinds(), those up to YOUNG are cards,
// and build() treats FIR_HERO and above as full models when it scales a tree. A new kind has to
// keep these ranges and be added to both lists at the same place.
enum Kind {
    CONIFER_A,
    CONIFER_B,
    BROADLEAF_A,
    BROADLEAF_B,
    YOUNG,
    FIR_HERO,
    FIR_MID,
    ISLAND,
    BOULDER,
    ROCK_MOSS,
    LOG,
    FERN,
    GRASS,
    KIND_COUNT
};

// SplitMix64: one running state, so every draw shifts the ones after it. Adding, removing or
// reordering a draw in build() changes the plants that follow.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, giving 0 up
    // to but not including 1.
    double uni() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double a, double b) { return a + (b - a) * uni(); }
};

constexpr double COARSE = 30.0;
constexpr double HASH = 60.0;
constexpr double CAP = 2000.0;

bool is_card(int k) { return k <= YOUNG; }

} // namespace

const std::vector<std::string>& ForestBake::kinds() {
    static const std::vector<std::string> k = {"conifer_a",   "conifer_b",  "broadleaf_a", "broadleaf_b", "young",
                                               "ph_fir_hero", "ph_fir_mid", "ph_island",   "boulder",     "rock_moss",
                                               "log",         "fern",       "grass"};
    return k;
}

// Sal low down, chir pine up the climb, deodar with oak and rhododendron up by
// the lake; a soft edge of a hundred metres between the bands.
int ForestBake::tree_kind_at(double y, double u) {
    // u is a roll from 0 to 1 that picks within the mix of each height band: at 800 m a roll of
    // 0.5 gives BROADLEAF_A and 0.9 gives CONIFER_B.
    if (y < 750.0) return BROADLEAF_A; // the sal forest of the foothills
    if (y < 850.0) return u < 0.85 ? BROADLEAF_A : CONIFER_B;
    if (y < 950.0) return u < 0.5 ? BROADLEAF_A : CONIFER_B;
    if (y < 1650.0) return u < 0.8 ? CONIFER_B : BROADLEAF_A;
    if (y < 1750.0) return u < 0.5 ? CONIFER_B : (u < 0.75 ? CONIFER_A : BROADLEAF_B);
    return u < 0.55 ? CONIFER_A : BROADLEAF_B;
}

// Builds two aids for road_distance: exact road points sorted into 60 m squares, and a 30 m grid
// of rough distances for farther off. The tree lattice reads the rough grid directly too, so this
// runs before any planting.
void ForestBake::index_roads(const RoadPlan& roads) {
    const int hw = int(std::ceil(WORLD_W / HASH)), hd = int(std::ceil(WORLD_D / HASH));
    _cells.assign(size_t(hw) * hd, {});
    _cw = int(std::ceil(WORLD_W / COARSE));
    _ch = int(std::ceil(WORLD_D / COARSE));
    _coarse.assign(size_t(_cw) * _ch, float(CAP));
    const int reach = int(std::ceil((REACH + 60.0) / COARSE));
    for (const RoadLine* line : {&roads.main, &roads.mall}) {
        for (size_t i = 0; i < line->sec.size(); ++i) {
            const RoadSection& s = line->sec[i];
            const int hx = int(std::floor(s.x / HASH)), hz = int(std::floor(s.z / HASH));
            if (hx >= 0 && hz >= 0 && hx < hw && hz < hd) _cells[size_t(hz) * hw + hx].push_back({s.x, s.z});
            if (i % 4 != 0) continue; // the coarse field only needs every 16 m
            const int cx = int(std::floor(s.x / COARSE)), cz = int(std::floor(s.z / COARSE));
            for (int j = std::max(0, cz - reach); j <= std::min(_ch - 1, cz + reach); ++j)
                for (int k = std::max(0, cx - reach); k <= std::min(_cw - 1, cx + reach); ++k) {
                    const double d = std::hypot((k + 0.5) * COARSE - s.x, (j + 0.5) * COARSE - s.z);
                    float& v = _coarse[size_t(j) * _cw + k];
                    if (d < v) v = float(d);
                }
        }
    }
}

double ForestBake::road_distance(double x, double z) const {
    const int hw = int(std::ceil(WORLD_W / HASH)), hd = int(std::ceil(WORLD_D / HASH));
    const int hx = int(std::floor(x / HASH)), hz = int(std::floor(z / HASH));
    double best = CAP;
    for (int j = hz - 1; j <= hz + 1; ++j)
        for (int k = hx - 1; k <= hx + 1; ++k) {
            if (j < 0 || k < 0 || j >= hd || k >= hw) continue;
            for (const V2& p : _cells[size_t(j) * hw + k])
                best = std::min(best, std::hypot(p.x - x, p.z - z));
        }
    // The nine squares hold the indexed points within 60 m of here, so a result below that is
    // exact. A larger one may not be, as a nearer point could lie just outside the nine, so the
    // rough grid answers instead.
    if (best < HASH) return best;
    const int cx = int(std::floor(x / COARSE)), cz = int(std::floor(z / COARSE));
    if (cx < 0 || cz < 0 || cx >= _cw || cz >= _ch) return CAP;
    // The coarse field is measured from square centres: take off half a diagonal.
    return std::max(HASH, double(_coarse[size_t(cz) * _cw + cx]) - COARSE * 0.71);
}

void ForestBake::build(const RoadPlan& roads, const TerrainBake& terrain) {
    plants.clear();
    groups.clear();
    rocks.clear();
    trunks.clear();
    index_roads(roads);
    Rng rng(SEED ^ 0xF0E57ull);
    std::vector<Plant> all;

    auto slope = [&](double x, double z) {
        const double e = 4.0;
        const double gx = (terrain.sample(x + e, z) - terrain.sample(x - e, z)) / (2 * e);
        const double gz = (terrain.sample(x, z + e) - terrain.sample(x, z - e)) / (2 * e);
        return std::hypot(gx, gz);
    };
    // Each call takes four draws, one for the yaw and three for the tint. The tint shares one
    // brightness t, with red and blue shifted a little from green, and is capped at 1.
    auto plant = [&](int kind, double x, double z, double scale) {
        Plant p;
        p.kind = kind;
        p.x = float(x);
        p.z = float(z);
        p.y = float(terrain.sample(x, z));
        p.scale = float(scale);
        p.yaw = float(rng.range(0.0, 6.283185307));
        const double t = rng.range(0.85, 1.1);
        p.r = float(std::min(1.0, t * rng.range(0.92, 1.05)));
        p.g = float(std::min(1.0, t));
        p.b = float(std::min(1.0, t * rng.range(0.9, 1.02)));
        all.push_back(p);
    };
    // Ground a plant may stand on: off every road corridor, out of the lake and
    // its beach, not on a cliff, inside the world.
    auto free_ground = [&](double x, double z, double clear) {
        // This margin also keeps the slope samples, taken 4 m to each side, inside the world.
        if (x < 50 || z < 50 || x > WORLD_W - 50 || z > WORLD_D - 50) return false;
        if (lake_q(x, z) < 1.06) return false;
        if (road_distance(x, z) < clear) return false;
        if (terrain.sample(x, z) < WATER_Y + 1.0 && in_lake_zone(x, z)) return false;
        return slope(x, z) < CLIFF_SLOPE;
    };

    // Trees: a jittered 11 m lattice, thick near the road and thinning out.
    const double step = 11.0;
    for (int j = 0; j * step < WORLD_D; ++j) {
        const double z0 = j * step;
        for (int i = 0; i * step < WORLD_W; ++i) {
            const double x0 = i * step;
            const int cx = int(x0 / COARSE), cz = int(z0 / COARSE);
            // Tests the rough grid before any draw, so far squares cost little and use up no
            // random numbers.
            if (cx >= _cw || cz >= _ch || _coarse[size_t(cz) * _cw + cx] > REACH) continue;
            // Offsets of 0.5 to 10.5 m keep trees of neighbouring squares at least 1 m apart.
            const double x = x0 + rng.range(0.5, step - 0.5), z = z0 + rng.range(0.5, step - 0.5);
            // Separate rolls for thinning, species and youth: reusing u would skew the species,
            // since the trees kept near the road all have u of 0.72 or less.
            const double u = rng.uni(), v = rng.uni(), w = rng.uni();
            const double d = road_distance(x, z);
            const double keep = d < 250.0 ? 0.72 : (d < 500.0 ? 0.45 : 0.25);
            if (u > keep || d > REACH) continue;
            if (!free_ground(x, z, CLEAR)) continue;
            const double y = terrain.sample(x, z);
            if (w < 0.12) {
                plant(YOUNG, x, z, rng.range(0.8, 1.4));
                continue;
            }
            int k = tree_kind_at(y, v);
            // Near the road above the plains some conifers are full models.
            if (d < 45.0 && y > 1200.0 && (k == CONIFER_A || k == CONIFER_B) && rng.uni() < 0.35)
                k = rng.uni() < 0.3 ? FIR_HERO : FIR_MID;
            plant(k, x, z, k >= FIR_HERO ? rng.range(0.8, 1.15) : rng.range(0.75, 1.35));
        }
    }
    // The lake shore: island trees in a broken ring just above the water.
    for (int i = 0; i < 260; ++i) {
        const V2 s = lake_shore(i / 260.0 * 6.283185307);
        const V2 out = norm(s - V2{LAKE_CX, LAKE_CZ});
        const V2 p = s + out * rng.range(14.0, 60.0);
        // Nearly half the 260 spots are dropped by chance, which breaks up the ring.
        if (rng.uni() < 0.45 || !free_ground(p.x, p.z, CLEAR + 2.0)) continue;
        plant(ISLAND, p.x, p.z, rng.range(0.85, 1.2));
    }
    // The roadside floor: ferns, grass clumps, mossy rocks, boulders and logs
    // within sixty metres of the road, on both sides.
    for (const RoadLine* line : {&roads.main, &roads.mall}) {
        for (size_t i = 0; i < line->sec.size(); i += 2) {
            const RoadSection& s = line->sec[i];
            const V2 r = right_of(norm(V2{s.tx, s.tz}));
            for (int n = 0; n < 2; ++n) {
                const double side = rng.uni() < 0.5 ? -1.0 : 1.0;
                const double off = rng.range(CLEAR + 0.5, 60.0);
                const V2 p = V2{s.x, s.z} + r * (side * off) + V2{rng.range(-3, 3), rng.range(-3, 3)};
                const double u = rng.uni();
                const int k = u < 0.42 ? FERN : (u < 0.8 ? GRASS : (u < 0.9 ? ROCK_MOSS : (u < 0.96 ? BOULDER : LOG)));
                // The 3 m jitter can carry a spot back towards the road, or a bend can bring the
                // road to it, so the clearance is measured afresh.
                if (!free_ground(p.x, p.z, CLEAR)) continue;
                const double sc = k == BOULDER ? rng.range(0.7, 1.6) : rng.range(0.8, 1.3);
                plant(k, p.x, p.z, sc);
                if (k == BOULDER) rocks.push_back({float(p.x), float(p.z), float(0.9 * sc)});
            }
        }
    }

    // Groups: one per kind and square, the cards in big squares and the rest in
    // small ones; squares in row order, kinds in table order.
    std::map<std::array<int, 3>, std::vector<size_t>> by;
    for (size_t i = 0; i < all.size(); ++i) {
        const Plant& p = all[i];
        // ISLAND comes after YOUNG and is no card by is_card, so it is named here to get the big
        // squares.
        const double cell = is_card(p.kind) || p.kind == ISLAND ? CARD_CELL : NEAR_CELL;
        by[{int(std::floor(p.z / cell)), int(std::floor(p.x / cell)), p.kind}].push_back(i);
    }
    // Row keys differ in size between the two cell sizes; order them by kind
    // first so the file reads kind by kind.
    std::vector<std::pair<std::array<int, 3>, std::vector<size_t>>> ordered(by.begin(), by.end());
    // A stable sort keeps the map's order of row, then column, within each kind.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first[2] < b.first[2]; });
    for (const auto& g : ordered) {
        Group grp;
        grp.kind = g.first[2];
        // first and count are a range in plants, which records() writes in the same order, so a
        // group can be found in the binary data by position.
        grp.first = plants.size();
        grp.count = g.second.size();
        for (size_t i : g.second) {
            plants.push_back(all[i]);
            grp.cx += all[i].x;
            grp.cz += all[i].z;
        }
        grp.cx = std::round(grp.cx / double(grp.count) * 10.0) / 10.0;
        grp.cz = std::round(grp.cz / double(grp.count) * 10.0) / 10.0;
        groups.push_back(grp);
    }
    // The showcase: the model fir nearest Kathgodam's end of the climb, else the
    // first tree.
    double best = 1e18;
    for (const Plant& p : plants) {
        if (p.kind == FIR_HERO || p.kind == FIR_MID) {
            // The trunk's collision radius: 0.3 at scale 1.
            trunks.push_back({p.x, p.z, float(std::clamp(0.3 * p.scale, 0.18, 0.7))});
            const double d = std::hypot(p.x - KATHGODAM_X, p.z - KATHGODAM_Z);
            if (d < best) {
                best = d;
                show_x = p.x;
                show_y = p.y;
                show_z = p.z;
                show_h = float(8.83 * p.scale);
            }
        }
    }
}

json ForestBake::doc() const {
    json d = json::object();
    json k = json::array();
    for (const std::string& s : kinds())
        k.push_back(s);
    d["kinds"] = k;
    d["record_floats"] = RECORD_FLOATS;
    json g = json::array();
    for (const Group& grp : groups)
        g.push_back(json::array({grp.kind, grp.cx, grp.cz, int64_t(grp.first), int64_t(grp.count)}));
    d["groups"] = g;
    auto circles = [](const std::vector<std::array<float, 3>>& list) {
        json a = json::array();
        // Rounds to hundredths: 12.3456 is written as 12.35.
        for (const auto& c : list)
            a.push_back(json::array({std::round(c[0] * 100.0) / 100.0, std::round(c[1] * 100.0) / 100.0,
                                     std::round(c[2] * 100.0) / 100.0}));
        return a;
    };
    d["collide_rocks"] = circles(rocks);
    d["collide_trees"] = circles(trunks);
    json s = json::object();
    s["x"] = show_x;
    s["y"] = show_y;
    s["z"] = show_z;
    s["height"] = show_h;
    d["showcase"] = s;
    return d;
}

std::string ForestBake::records() const {
    std::string out(plants.size() * RECORD_FLOATS * sizeof(float), '\0');
    char* w = out.data();
    for (const Plant& p : plants) {
        // The field order is the file format; a reader must take the floats in this sequence.
        const float f[RECORD_FLOATS] = {p.x, p.y, p.z, p.scale, p.yaw, p.r, p.g, p.b};
        std::memcpy(w, f, sizeof(f)); // the game reads little-endian floats, as this machine writes them
        w += sizeof(f);
    }
    return out;
}

} // namespace hv
