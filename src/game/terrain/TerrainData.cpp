/*
 * Loads the height grid and the optional road bake, then answers ground heights, road heights,
 * normals and distances to roads from them. Road data is checked in locals, moved into the members
 * in one go and indexed, and `_baked` switches the road queries on. height_at() looks up a packed
 * per-cell index, hands what the index cannot settle to height_at_unindexed(), and uses
 * ground_at() away from roads. The indexed and the plain route are meant to give the same number,
 * so their formulas and thresholds have to change together.
 */
#include "game/terrain/TerrainData.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "engine/core/BinaryData.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"

namespace hv {

namespace {

constexpr size_t GRID_SAMPLES = static_cast<size_t>(TerrainData::GRID) * TerrainData::GRID;
constexpr float LAST = static_cast<float>(TerrainData::GRID - 1);

// NaN goes to the low end, so a bad coordinate can never index outside the grid.
inline float clamp_coord(float v, float hi) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > hi ? hi : v;
}

inline float at(const std::vector<float>& g, int c, int r) {
    return g[static_cast<size_t>(r) * TerrainData::GRID + static_cast<size_t>(c)];
}

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Leaves `out` untouched when it returns false. A missing key, a value of another type and a
// number that is not finite all count as failure.
bool finite_number(const json& obj, const char* key, float& out) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return false;
    double v = it->get<double>();
    if (!std::isfinite(v)) return false;
    out = static_cast<float>(v);
    return true;
}

// A number stored as a float, such as 3.0, is refused even though its value is whole.
bool whole_number(const json& v, long long& out) {
    if (!v.is_number_integer()) return false;
    out = v.get<long long>();
    return true;
}

// Widest carriageway half (and largest edge rise) a section may claim, metres.
constexpr float MAX_HALF_WIDTH = 50.0f;

const char* NO_BAKE = "TerrainData: no road surface bake — roads follow the raw ground";

} // namespace

// Each failing path of load_heights() ends here, so a false result still leaves a grid of full
// size.
void TerrainData::_flatten(const std::string& why) {
    // A missing grid must still answer every query from inside 901 x 901 samples.
    heights.assign(GRID_SAMPLES, 0.0f);
    Log::warning("TerrainData: " + why + " — the ground is flat at 0");
}

bool TerrainData::load_heights(const std::string& path) {
    std::string bytes;
    // Measured before it is read: a file of gigabytes is refused without reading it.
    const long long size = Vfs::main().size(path);
    // A negative size skips this test and leaves the decision to the read below.
    if (size >= 0 && static_cast<unsigned long long>(size) != GRID_SAMPLES * sizeof(float)) {
        Log::error(strf("TerrainData: unexpected sample count %lld", size / static_cast<long long>(sizeof(float))));
        _flatten("height field refused");
        return false;
    }
    if (!Vfs::main().read(path, bytes, GRID_SAMPLES * sizeof(float) + sizeof(float))) {
        Log::error("TerrainData: cannot open " + path);
        _flatten("no height field");
        return false;
    }
    size_t count = bytes.size() / sizeof(float);
    // The remainder test catches stray bytes that the division drops: two bytes beyond the last
    // float would still give the right count.
    if (count != GRID_SAMPLES || bytes.size() % sizeof(float) != 0) {
        Log::error(strf("TerrainData: unexpected sample count %lld", static_cast<long long>(count)));
        _flatten("height field refused");
        return false;
    }
    std::vector<float> grid;
    BinaryReader::all_f32(bytes, grid);
    size_t bad = 0, wild = 0;
    for (float h : grid) {
        if (!std::isfinite(h))
            ++bad;
        else if (!sane_altitude(h))
            ++wild;
    }
    if (bad) {
        Log::error(
            strf("TerrainData: %s holds %lld samples that are not numbers", path.c_str(), static_cast<long long>(bad)));
        _flatten("height field refused");
        return false;
    }
    // Finite but absurd heights (3e38, say) turn every height sum into infinity.
    if (wild) {
        Log::error(strf("TerrainData: %s holds %lld samples outside %.0f .. %.0f m", path.c_str(),
                        static_cast<long long>(wild), MIN_ALTITUDE, MAX_ALTITUDE));
        _flatten("height field refused");
        return false;
    }
    // Replaces the buffer, so pointers taken into the old heights end here; TerrainBody::build()
    // has to run after this.
    heights = std::move(grid);
    return true;
}

// Members are written only after the last refusal, so a failed load leaves the earlier road state
// as it was.
bool TerrainData::load_road_surface(const std::string& json_path, const std::string& bin_path) {
    std::string text, bytes;
    if (!Vfs::main().read(json_path, text, MAX_ROAD_JSON_BYTES) ||
        !Vfs::main().read(bin_path, bytes, MAX_ROAD_BIN_BYTES)) {
        Log::warning(NO_BAKE);
        return false;
    }
    // Everything is checked before anything is kept: a damaged bake counts as no bake.
    auto refuse = [](const std::string& why) {
        Log::warning(std::string(NO_BAKE) + " (" + why + ")");
        return false;
    };
    json meta;
    if (!Json::parse(text, meta) || !meta.is_object()) return refuse(json_path + " is not a JSON object");
    float cut = 0, shoulder = 0, step = 0;
    if (!finite_number(meta, "cut", cut) || !finite_number(meta, "shoulder", shoulder) ||
        !finite_number(meta, "step", step))
        return refuse("cut, shoulder or step missing");
    // A shoulder of 0 is allowed although the bed divides by it: past the carriageway a > hw
    // holds, so a <= hw + 0 fails and the shoulder branch is not entered. Cut and step must be
    // above 0, or no point could pass the strict tests in on_road().
    if (cut <= 0.0f || shoulder < 0.0f || step <= 0.0f || cut > 1000.0f || shoulder > 1000.0f || step > 1000.0f)
        return refuse("cut, shoulder or step out of range");
    auto roads_it = meta.find("roads");
    if (roads_it == meta.end() || !roads_it->is_array()) return refuse("roads missing");

    std::vector<float> body;
    // Whole sections only: a trailing fragment is cut off, not refused. An empty body gives n = 0,
    // which can still load as a bake without roads.
    size_t n = bytes.size() / sizeof(float) / SECTION_FLOATS;
    bytes.resize(n * SECTION_FLOATS * sizeof(float));
    BinaryReader::all_f32(bytes, body);
    for (size_t i = 0; i < n; ++i) {
        const float* s = body.data() + i * SECTION_FLOATS;
        for (int f = 0; f < SECTION_FLOATS; ++f)
            if (!std::isfinite(s[f])) return refuse(strf("section %lld is not finite", static_cast<long long>(i)));
        // The bed divides by the half width, so 0 would give 0 / 0 on the centre line. Written as
        // !(v > 0) like the other range tests that must not let an odd value through.
        if (!(s[HW_LEFT] > 0.0f) || !(s[HW_RIGHT] > 0.0f))
            return refuse(strf("section %lld has no width", static_cast<long long>(i)));
        // Finite is not enough: a centre at 1e30 or a height of 3e38 overflows the
        // queries' sums into infinity and the car into NaN.
        const float tl = std::sqrt(s[TX] * s[TX] + s[TZ] * s[TZ]);
        if (!inside_world(s[CX], s[CZ]) || !sane_altitude(s[CY]) || s[HW_LEFT] > MAX_HALF_WIDTH ||
            s[HW_RIGHT] > MAX_HALF_WIDTH || std::fabs(s[RISE_LEFT]) > MAX_HALF_WIDTH ||
            std::fabs(s[RISE_RIGHT]) > MAX_HALF_WIDTH || !(tl > 0.5f && tl < 1.5f) || std::fabs(s[DIST]) > 1e7f)
            return refuse(strf("section %lld lies outside the world or out of range", static_cast<long long>(i)));
    }

    std::vector<float> grade(n, 0.0f);
    // Roads are numbered from 1, so sections no road claims keep 0 and count as one road among
    // themselves. Where two ranges overlap, the later road overwrites number and grade.
    std::vector<int32_t> sec_road(n, 0);
    int k = 0;
    for (const json& road : *roads_it) {
        ++k;
        long long start = -1, count = -1;
        if (!road.is_object() || !road.contains("start") || !road.contains("count") ||
            !whole_number(road["start"], start) || !whole_number(road["count"], count))
            return refuse(strf("road %d has no range", k));
        // Compared without adding: start + count could overflow and wrap past the check.
        const long long sections = static_cast<long long>(n);
        if (start < 0 || count < 0 || start > sections || count > sections - start)
            return refuse(strf("road %d runs past the body", k));
        for (long long i = 0; i < count; ++i) {
            size_t idx = static_cast<size_t>(start + i);
            sec_road[idx] = k;
            // Grade is the rise between the two neighbours over their distance along the road,
            // with the ends held inside the range. For start 10 and count 5, section 10 uses 10
            // and 11, section 12 uses 11 and 13, section 14 uses 13 and 14. A road of one section
            // compares it with itself and gets grade 0.
            const float* a = body.data() + static_cast<size_t>(start + std::max(i - 1, 0LL)) * SECTION_FLOATS;
            const float* b = body.data() + static_cast<size_t>(start + std::min(i + 1, count - 1)) * SECTION_FLOATS;
            float dd = b[DIST] - a[DIST];
            grade[idx] = dd > 0.01f ? (b[CY] - a[CY]) / dd : 0.0f;
        }
    }

    // `own` files a section under its own cell, `near` under that cell and the eight around it, so
    // a height query needs one lookup instead of nine. The rank records the visiting order: a
    // section in cell (5, 5) is filed under (4, 5) with dx = 1, dz = 0 and rank 2 * 3 + 1 = 7.
    std::vector<RoadHash::Entry> own, near;
    own.reserve(n);
    near.reserve(n * 9);
    for (size_t i = 0; i < n; ++i) {
        const float* s = body.data() + i * SECTION_FLOATS;
        Cell c;
        if (!cell_of(s[CX], s[CZ], c)) continue;
        own.push_back({c, 0, static_cast<int>(i)});
        // Cell q visits its neighbour q + (dx, dz) at rank (dx + 1) * 3 + (dz + 1):
        // cell x outer, cell z inner.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                near.push_back({{c.first - dx, c.second - dz}, (dx + 1) * 3 + (dz + 1), static_cast<int>(i)});
    }
    RoadHash hash, near_hash;
    hash.build(std::move(own));
    near_hash.build(std::move(near));

    std::vector<uint8_t> fine(static_cast<size_t>(CHUNKS) * CHUNKS, 0);
    const json& cut_maps = Json::object(meta, "cut_maps");
    // Refinement is optional: a different chunk size leaves the whole ground coarse, and a
    // malformed or outlying pair is skipped without refusing the bake.
    if (Json::integer(cut_maps, "chunk_cells", -1) == VIEW_CHUNK) {
        for (const json& pair : Json::array(cut_maps, "chunks")) {
            long long cx = -1, cz = -1;
            if (!pair.is_array() || pair.size() != 2 || !whole_number(pair[0], cx) || !whole_number(pair[1], cz))
                continue;
            if (cx < 0 || cx >= CHUNKS || cz < 0 || cz >= CHUNKS) continue;
            fine[static_cast<size_t>(cz) * CHUNKS + static_cast<size_t>(cx)] = 1;
        }
    }

    // From here on nothing can refuse. `roads_it` points into `meta`, so the loops that read it
    // have to be finished before this move.
    road_meta = std::move(meta);
    road_sections = std::move(body);
    road_grade = std::move(grade);
    _sec_road = std::move(sec_road);
    road_cut = cut;
    road_shoulder = shoulder;
    road_step = step;
    _road_hash = std::move(hash);
    _road_near = std::move(near_hash);
    // Reads the sections, road numbers, step and near hash from the members, so it has to follow
    // their assignment.
    _build_height_index();
    _fine = std::move(fine);
    // Drops the cached texture so that the next fine_texture() call rebuilds it from the new
    // marks; references handed out earlier end here.
    _fine_tex.reset();
    _baked = true;
    return true;
}

// Bilinear height, held at the border value outside the grid. On the last column fx = 900, so c0
// and c1 are both 900 and tx is 0, and no sample past the edge is read. A grid of the wrong size
// answers 0.
float TerrainData::sample_h(const std::vector<float>& grid, float x, float z) {
    if (grid.size() != GRID_SAMPLES) return 0.0f;
    float fx = clamp_coord(x / CELL_X, LAST);
    float fz = clamp_coord(z / CELL_Z, LAST);
    int c0 = static_cast<int>(std::floor(fx)), r0 = static_cast<int>(std::floor(fz));
    float tx = fx - c0, tz = fz - r0;
    int c1 = std::min(c0 + 1, GRID - 1), r1 = std::min(r0 + 1, GRID - 1);
    return lerp(lerp(at(grid, c0, r0), at(grid, c1, r0), tx), lerp(at(grid, c0, r1), at(grid, c1, r1), tx), tz);
}

// Central difference over 14 units, wide enough to smooth out single samples. At the border one
// side is clamped while the divisor stays 14: on the x = 0 edge of ground rising 1 per unit the
// result is 7 / 14 = 0.5.
glm::vec2 TerrainData::gradient_h(const std::vector<float>& grid, float x, float z) {
    const float e = 7.0f;
    return {(sample_h(grid, x + e, z) - sample_h(grid, x - e, z)) / (2 * e),
            (sample_h(grid, x, z + e) - sample_h(grid, x, z - e)) / (2 * e)};
}

// Before a bake is loaded `_fine` is empty and every chunk counts as coarse. The row is cz,
// matching the order the loader writes.
bool TerrainData::chunk_refined(int cx, int cz) const {
    if (_fine.empty() || cx < 0 || cz < 0 || cx >= CHUNKS || cz >= CHUNKS) return false;
    return _fine[static_cast<size_t>(cz) * CHUNKS + static_cast<size_t>(cx)] != 0;
}

// Height on the two flat triangles of a cell, which differs from the bilinear sample_h(). In a
// coarse cell with corners A = B = C = 0 and D = 4, the centre gives 0 here and 1 there.
float TerrainData::drawn_h(float x, float z) const {
    if (heights.size() != GRID_SAMPLES) return 0.0f;
    const float hi = LAST - 0.0001f;
    float fx = clamp_coord(x / CELL_X, hi);
    float fz = clamp_coord(z / CELL_Z, hi);
    // Both are at least 0 here, where cutting off the fraction is the floor.
    int c0 = static_cast<int>(fx), r0 = static_cast<int>(fz);
    // Float rounding near the clamp may still land on 900; keep the cell inside.
    c0 = std::min(c0, GRID - 2);
    r0 = std::min(r0, GRID - 2);
    float tx = fx - c0, tz = fz - r0;
    float A = at(heights, c0, r0), B = at(heights, c0 + 1, r0);
    float C = at(heights, c0, r0 + 1), D = at(heights, c0 + 1, r0 + 1);
    // A refined cell is cut into VIEW_FINE x VIEW_FINE parts whose corners lie on the bilinear
    // surface. A, B, C and D become the corners of the part holding the point, and tx, tz its
    // place within it, so the triangle step below serves both cases. With 4 parts, tx = 0.6 would
    // give u = 2.4, su = 2 and a new tx of 0.4.
    if (chunk_refined(c0 / VIEW_CHUNK, r0 / VIEW_CHUNK)) {
        const float q = 1.0f / VIEW_FINE;
        float u = VIEW_FINE * tx, v = VIEW_FINE * tz;
        // tx can be exactly 1 when c0 was pulled back to GRID - 2; the cap then keeps the last
        // part with a leftover of 1 instead of stepping into the next cell.
        int su = std::min(static_cast<int>(u), VIEW_FINE - 1);
        int sv = std::min(static_cast<int>(v), VIEW_FINE - 1);
        float top0 = lerp(A, B, su * q), top1 = lerp(A, B, (su + 1) * q);
        float bot0 = lerp(C, D, su * q), bot1 = lerp(C, D, (su + 1) * q);
        A = lerp(top0, bot0, sv * q);
        B = lerp(top1, bot1, sv * q);
        C = lerp(top0, bot0, (sv + 1) * q);
        D = lerp(top1, bot1, (sv + 1) * q);
        tx = u - su;
        tz = v - sv;
    }
    // The split runs from B to C. Where tx + tz = 1 both formulas reduce to B * tx + C * tz, so
    // the surface has no step along the diagonal.
    if (tx + tz <= 1.0f) return A + (B - A) * tx + (C - A) * tz;
    return D + (C - D) * (1.0f - tx) + (B - D) * (1.0f - tz);
}

// The table index takes only the low bits, so the shift folds higher bits down into them. Negative
// cells wrap to large unsigned values, which is well defined.
uint64_t TerrainData::RoadHash::mix(const Cell& c) {
    uint64_t h = static_cast<uint64_t>(c.first) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<uint64_t>(c.second) * 0xC2B2AE3D27D4EB4FULL;
    return h ^ (h >> 29);
}

// Builds an open-addressing table whose slots point at runs in `lists`. The sort has to bring
// equal cells together, as each cell becomes one run, and the order inside a run is the order
// find() hands out, which decides ties in _nearest_hashed().
void TerrainData::RoadHash::build(std::vector<Entry> entries) {
    std::sort(entries.begin(), entries.end());
    size_t cells = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (i == 0 || entries[i].cell != entries[i - 1].cell) ++cells;
    size_t size = 16;
    // A power of two lets a mask replace the remainder, and at least twice the cells leaves free
    // slots to end each probe. 8 cells fit in 16 slots, 9 need 32.
    while (size < cells * 2)
        size *= 2;
    // Without entries the table stays empty, which find() tests before it forms its mask.
    slots.assign(cells ? size : 0, Slot{});
    lists.clear();
    lists.reserve(entries.size());
    for (size_t i = 0; i < entries.size();) {
        size_t j = i;
        while (j < entries.size() && entries[j].cell == entries[i].cell)
            lists.push_back(entries[j++].index);
        size_t at = mix(entries[i].cell) & (slots.size() - 1);
        while (slots[at].used())
            at = (at + 1) & (slots.size() - 1);
        slots[at] = {entries[i].cell, static_cast<uint32_t>(lists.size() - (j - i)), static_cast<uint32_t>(j - i)};
        i = j;
    }
}

// Precomputes what height_at() would otherwise work out per query: compact section records, the
// neighbour tests as link bits, and for each cell the sections that can be nearest. `_hfast` is
// set only at the very end, so giving up midway leaves the queries on the plain search. It has to
// be rebuilt when sections, road numbers, step or near hash change.
void TerrainData::_build_height_index() {
    _hslots.clear();
    _hlists.clear();
    _hsec.clear();
    _hfast = false;
    const int n = section_count();
    _hsec.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float* s = section(i);
        // The same test the plain search makes at every query, made once.
        auto blends = [&](int j) {
            if (j < 0 || j >= n || _sec_road[size_t(j)] != _sec_road[size_t(i)]) return false;
            const float* t = section(j);
            float dx = t[CX] - s[CX], dz = t[CZ] - s[CZ];
            float L = dx * dx + dz * dz;
            // L is a squared distance: with a step of 2 the limit is 24, so neighbours up to about
            // 4.9 apart blend. The lower bound keeps the blend from dividing by almost nothing.
            // _height_on() repeats these limits and must keep the same values.
            return !(L < 0.01f || L > 6.0f * road_step * road_step);
        };
        _hsec[size_t(i)] = {s[CX],     s[CZ], s[TX],        s[TZ],         s[HW_LEFT],
                            s[HW_RIGHT], s[CY], s[RISE_LEFT], s[RISE_RIGHT], 0u};
        _hsec[size_t(i)].links = (blends(i + 1) ? HL_NEXT : 0u) | (blends(i - 1) ? HL_PREV : 0u);
    }
    size_t used = 0;
    for (const RoadHash::Slot& s : _road_near.slots)
        used += s.used() ? 1 : 0;
    size_t size = 16;
    while (size < used * 2)
        size *= 2;
    // At least 16 slots exist even without roads, so the query's mask is valid, and a lookup then
    // meets val 0 and answers with the ground.
    _hslots.assign(size, HeightSlot{});
    for (const RoadHash::Slot& s : _road_near.slots) {
        if (!s.used()) continue;
        const int64_t kx = s.cell.first + HS_BIAS, kz = s.cell.second + HS_BIAS;
        // A cell the packed key cannot hold leaves the query on the plain search.
        if (kx < 0 || kx > 0xFFFF || kz < 0 || kz > 0xFFFF) return;
        // x fills the high half and z the low one: kx = 3 and kz = 5 pack to 0x00030005. The range
        // test above keeps the halves from overlapping.
        const uint32_t key = uint32_t(kx) << 16 | uint32_t(kz);
        const int* first = _road_near.lists.data() + s.start;
        int lo = first[0], hi = first[0];
        for (uint32_t k = 0; k < s.count; ++k) {
            lo = std::min(lo, first[k]);
            hi = std::max(hi, first[k]);
        }
        const std::vector<int> keep = _height_candidates(s.cell, first, first + s.count);
        // `keep` is not empty here. The section that sets best_far passes the first filter, and
        // since being beaten means farther by a margin at all four corners, the sections cannot
        // all beat one another in a circle.
        int klo = keep[0], khi = keep[0];
        for (int k : keep) {
            klo = std::min(klo, k);
            khi = std::max(khi, k);
        }
        uint32_t val = HS_PLAIN;
        // Spots lists that are one unbroken run of indices, which works because a section appears
        // at most once per cell: 7, 5, 6 has lo 5, hi 7 and 7 - 5 + 1 = 3 entries. The count must
        // fit 7 bits and the start 24.
        if (s.count <= 127 && uint32_t(hi - lo + 1) == s.count && lo < (1 << 24)) {
            // The list is one run: the query scans the centres in index order,
            // from the first to the last that can be the nearest.
            val = uint32_t(klo) | uint32_t(khi - klo + 1) << 24;
        } else if (keep.size() <= 127 && _hlists.size() < (1u << 24)) {
            // Scattered sections are copied in their original order, so the first of equals still
            // wins as in the plain search. If this form does not fit either, the cell stays
            // HS_PLAIN.
            val = HS_LIST | uint32_t(_hlists.size()) | uint32_t(keep.size()) << 24;
            _hlists.insert(_hlists.end(), keep.begin(), keep.end());
        }
        size_t at = _hs_mix(key) & (size - 1);
        while (_hslots[at].val != 0)
            at = (at + 1) & (size - 1);
        _hslots[at] = {key, val};
    }
    _hfast = true;
}

// Drops the sections that cannot be nearest for any point of the cell, keeping the rest in their
// given order. The first pass compares each one's closest approach with the best worst case, the
// second compares them pair by pair. It errs on the side of keeping: a spare candidate costs time,
// a lost one changes the height.
std::vector<int> TerrainData::_height_candidates(const Cell& c, const int* first, const int* last) const {
    const double x0 = double(c.first) * ROAD_CELL, z0 = double(c.second) * ROAD_CELL;
    const double x1 = x0 + ROAD_CELL, z1 = z0 + ROAD_CELL;
    // Farther by this much everywhere in the cell, a section cannot come out
    // nearest or tie, whatever the rounding of the query's own sums.
    const double room = 0.25;
    double best_far = std::numeric_limits<double>::infinity();
    for (const int* it = first; it != last; ++it) {
        const double cx = section(*it)[CX], cz = section(*it)[CZ];
        // The farthest point of the cell lies at a corner, so the larger of the two side distances
        // counts on each axis.
        const double fx = std::max(std::fabs(cx - x0), std::fabs(cx - x1));
        const double fz = std::max(std::fabs(cz - z0), std::fabs(cz - z1));
        best_far = std::min(best_far, std::sqrt(fx * fx + fz * fz));
    }
    std::vector<int> keep;
    for (const int* it = first; it != last; ++it) {
        const double cx = section(*it)[CX], cz = section(*it)[CZ];
        // Distance to the closest point of the cell, 0 on an axis where the centre lies within its
        // span. If the best far distance is 30, a section no closer than 31 is dropped and one at
        // 30.2 stays.
        const double nx = std::max({x0 - cx, 0.0, cx - x1}), nz = std::max({z0 - cz, 0.0, cz - z1});
        if (std::sqrt(nx * nx + nz * nz) <= best_far + room) keep.push_back(*it);
    }
    // A section another one beats everywhere in the cell cannot come out nearest
    // either. How much nearer k is than j, in squares, changes linearly across
    // the cell, so the corners tell; the margin is far above the query's rounding.
    const double margin = 0.05;
    const double corners[4][2] = {{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1}};
    auto beaten = [&](int j) {
        const double jx = section(j)[CX], jz = section(j)[CZ];
        // Testing against all of `keep`, including sections that are beaten themselves, loses
        // nothing: whatever beats k by the margin at the corners beats j as well.
        for (int k : keep) {
            if (k == j) continue;
            const double kx = section(k)[CX], kz = section(k)[CZ];
            bool everywhere = true;
            for (const auto& p : corners) {
                const double dj = (p[0] - jx) * (p[0] - jx) + (p[1] - jz) * (p[1] - jz);
                const double dk = (p[0] - kx) * (p[0] - kx) + (p[1] - kz) * (p[1] - kz);
                if (!(dj - dk > margin)) {
                    everywhere = false;
                    break;
                }
            }
            if (everywhere) return true;
        }
        return false;
    };
    std::vector<int> out;
    for (int j : keep)
        if (!beaten(j)) out.push_back(j);
    return out;
}

// Probes from the hashed slot until the cell or a free slot turns up; a free slot proves absence
// because entries are never removed singly. A miss gives two null pointers, an empty range callers
// can loop over. The pointers hold until the next build().
std::pair<const int*, const int*> TerrainData::RoadHash::find(const Cell& c) const {
    if (slots.empty()) return {nullptr, nullptr};
    const size_t mask = slots.size() - 1;
    for (size_t at = mix(c) & mask;; at = (at + 1) & mask) {
        const Slot& s = slots[at];
        if (!s.used()) return {nullptr, nullptr};
        if (s.cell == c) {
            const int* first = lists.data() + s.start;
            return {first, first + s.count};
        }
    }
}

bool TerrainData::cell_of(float x, float z, Cell& out) {
    if (!std::isfinite(x) || !std::isfinite(z)) return false;
    // Far beyond any world size; keeps the conversion to whole numbers defined.
    const double lim = 1e15;
    // Floor, not truncation, so cells keep their size across zero: a point just below 0 falls in
    // cell -1, not in cell 0.
    double cx = std::clamp(std::floor(static_cast<double>(x) / ROAD_CELL), -lim, lim);
    double cz = std::clamp(std::floor(static_cast<double>(z) / ROAD_CELL), -lim, lim);
    out = {static_cast<int64_t>(cx), static_cast<int64_t>(cz)};
    return true;
}

// Sees only the sections filed for the point's cell, that is those in it and the eight around it.
// So -1 means none that near, not that there is no road.
int TerrainData::_nearest_hashed(float x, float z) const {
    Cell c;
    if (_road_near.empty() || !cell_of(x, z, c)) return -1;
    int best = -1;
    float best_d2 = 0.0f;
    auto range = _road_near.find(c);
    if (range.first == range.second) return -1;
    for (const int* it = range.first; it != range.second; ++it) {
        const float* s = section(*it);
        const float px = x - s[CX], pz = z - s[CZ];
        const float d2 = px * px + pz * pz;
        // Only a strictly nearer section replaces the kept one: on a tie the first visited wins.
        if (best < 0 || d2 < best_d2) {
            best = *it;
            best_d2 = d2;
        }
    }
    return best;
}

bool TerrainData::on_road(float x, float z) const {
    if (!_baked) return false;
    int i = _nearest_hashed(x, z);
    if (i < 0) return false;
    const float* s = section(i);
    float px = x - s[CX], pz = z - s[CZ];
    // The offset is split along the section's direction and across it; negative lateral is the
    // left side. With direction (1, 0), an offset of (0.5, 2) gives along 0.5 and lateral 2.
    float along = px * s[TX] + pz * s[TZ];
    float lateral = -px * s[TZ] + pz * s[TX];
    return std::fabs(lateral) < road_cut && std::fabs(along) < road_step;
}

// Cross-section of the road: a straight tilt to the edge, a shoulder falling by 0.12, then a ramp
// that meets the ground `g` at road_cut. With yc = 10, e = 0.2, hw = 4, shoulder 1, cut 9 and g =
// 8, a = 2 gives 10.1, a = 4.5 gives 10.14, and a = 7 gives k = 0.5 and 9.04.
float TerrainData::_bed(int i, float x, float z, float g) const {
    const float* s = section(i);
    float px = x - s[CX], pz = z - s[CZ];
    float lateral = -px * s[TZ] + pz * s[TX];
    float a = std::fabs(lateral);
    bool left = lateral < 0.0f;
    float hw = left ? s[HW_LEFT] : s[HW_RIGHT];
    float e = left ? s[RISE_LEFT] : s[RISE_RIGHT];
    float yc = s[CY] + ROAD_LIFT;
    if (a <= hw) return yc + e * a / hw;
    if (a <= hw + road_shoulder) return yc + e - 0.12f * (a - hw) / road_shoulder;
    float outer = yc + e - 0.12f;
    // The floor of 0.1 keeps the divisor positive when carriageway and shoulder reach as far as
    // the cut or beyond.
    float k = std::clamp((a - hw - road_shoulder) / std::max(road_cut - hw - road_shoulder, 0.1f), 0.0f, 1.0f);
    return outer + (g - outer) * k;
}

float TerrainData::_bed_lazy(int i, float x, float z, float& g) const {
    const float* s = section(i);
    float px = x - s[CX], pz = z - s[CZ];
    float a = std::fabs(-px * s[TZ] + pz * s[TX]);
    float hw = (-px * s[TZ] + pz * s[TX]) < 0.0f ? s[HW_LEFT] : s[HW_RIGHT];
    // NaN marks ground not read yet. The test has to match the branches of _bed(): a NaN may only
    // get through where the bed ignores g. As g is a reference, the neighbour's call reuses the
    // value.
    if (a > hw + road_shoulder && std::isnan(g)) g = ground_at(x, z);
    return _bed(i, x, z, g);
}

float TerrainData::height_at(float x, float z) const {
    if (!_baked) return ground_at(x, z);
    if (!_hfast) return height_at_unindexed(x, z);
    Cell c;
    if (!cell_of(x, z, c)) return ground_at(x, z);
    const int64_t kx = c.first + HS_BIAS, kz = c.second + HS_BIAS;
    // Safe to answer with the ground: the index is only in use if every cell holding sections
    // fitted the key, so no road is filed out here.
    if (kx < 0 || kx > 0xFFFF || kz < 0 || kz > 0xFFFF) return ground_at(x, z);
    const uint32_t key = uint32_t(kx) << 16 | uint32_t(kz);
    const size_t mask = _hslots.size() - 1;
    size_t at = _hs_mix(key) & mask;
    while (_hslots[at].val != 0 && _hslots[at].key != key)
        at = (at + 1) & mask;
    const uint32_t val = _hslots[at].val;
    if (val == 0) return ground_at(x, z);
    if (val == HS_PLAIN) return height_at_unindexed(x, z);
    // Undoes the packing of _build_height_index(): without the list flag, 0x03000010 means 3
    // records from section 16. With it, the start is a place in `_hlists`.
    const uint32_t count = (val >> 24) & 0x7Fu, start = val & 0xFFFFFFu;
    // The sums are finite (the point and every centre are), so the first
    // distance always replaces the infinite start. The scans pick with selects,
    // not jumps: which section wins changes from one point to the next.
    int best = 0;
    float best_d2 = std::numeric_limits<float>::infinity();
    if (val & HS_LIST) {
        // Not one run: the list in its own order, as the plain search visits it.
        const int32_t* l = _hlists.data() + start;
        for (uint32_t k = 0; k < count; ++k) {
            const HeightSec& h = _hsec[size_t(l[k])];
            const float px = x - h.cx, pz = z - h.cz;
            const float d2 = px * px + pz * pz;
            const bool nearer = d2 < best_d2;
            best = nearer ? l[k] : best;
            best_d2 = nearer ? d2 : best_d2;
        }
        return _height_packed(best, x, z);
    }
    // One run scanned in index order. The plain search visits the same sections in
    // another order and keeps the first of equals, so a tie for the nearest is
    // left to it; anything else gives the same section.
    bool tie = false;
    // The run's records lie side by side, and the winner's neighbour with them.
    const HeightSec* h = _hsec.data() + start;
    for (uint32_t k = 0; k < count; ++k) {
        const float px = x - h[k].cx, pz = z - h[k].cz;
        const float d2 = px * px + pz * pz;
        const bool nearer = d2 < best_d2;
        // A strictly nearer section clears the tie, so only a tie for the final minimum counts:
        // distances 9, 4, 4, 1 raise it at the second 4 and clear it at 1.
        tie = nearer ? false : (tie || d2 == best_d2);
        best = nearer ? int(start + k) : best;
        best_d2 = nearer ? d2 : best_d2;
    }
    if (tie) return height_at_unindexed(x, z);
    return _height_packed(best, x, z);
}

float TerrainData::_bed_packed(const HeightSec& s, float x, float z, float& g) const {
    // The sums of _bed_lazy and _bed, term for term, on the packed record.
    float px = x - s.cx, pz = z - s.cz;
    float lateral = -px * s.tz + pz * s.tx;
    float a = std::fabs(lateral);
    bool left = lateral < 0.0f;
    float hw = left ? s.hw_left : s.hw_right;
    float e = left ? s.rise_left : s.rise_right;
    float yc = s.cy + ROAD_LIFT;
    if (a <= hw) return yc + e * a / hw;
    if (a <= hw + road_shoulder) return yc + e - 0.12f * (a - hw) / road_shoulder;
    if (std::isnan(g)) g = ground_at(x, z);
    float outer = yc + e - 0.12f;
    float k = std::clamp((a - hw - road_shoulder) / std::max(road_cut - hw - road_shoulder, 0.1f), 0.0f, 1.0f);
    return outer + (g - outer) * k;
}

// Counterpart of _height_on() on packed records. The link bits stand for the neighbour's range,
// road and spacing tests, so i + 1 or i - 1 is a valid record once the bit is set.
float TerrainData::_height_packed(int i, float x, float z) const {
    const HeightSec& s = _hsec[size_t(i)];
    float px = x - s.cx, pz = z - s.cz;
    float along = px * s.tx + pz * s.tz;
    float lateral = -px * s.tz + pz * s.tx;
    if (!(std::fabs(lateral) < road_cut && std::fabs(along) < road_step)) return ground_at(x, z);
    float g = std::numeric_limits<float>::quiet_NaN();
    float here = _bed_packed(s, x, z, g);
    const bool ahead = along >= 0.0f;
    if (!(s.links & (ahead ? HL_NEXT : HL_PREV))) return here;
    const HeightSec& t = _hsec[size_t(ahead ? i + 1 : i - 1)];
    float dx = t.cx - s.cx, dz = t.cz - s.cz;
    float L = dx * dx + dz * dz;
    // How far the point lies from this centre towards the neighbour's: with dx = 2, dz = 0 and px
    // = 0.5, w = 1 / 4. Halfway, both beds weigh the same, so the height does not jump when the
    // neighbour becomes the nearest section.
    float w = std::clamp((px * dx + pz * dz) / L, 0.0f, 1.0f);
    return here + (_bed_packed(t, x, z, g) - here) * w;
}

// The plain search, used without an index, for cells marked HS_PLAIN and for ties. Its result is
// the one the index has to reproduce.
float TerrainData::height_at_unindexed(float x, float z) const {
    if (!_baked) return ground_at(x, z);
    int i = _nearest_hashed(x, z);
    if (i < 0) return ground_at(x, z);
    return _height_on(i, x, z);
}

float TerrainData::_height_on(int i, float x, float z) const {
    const float* s = section(i);
    float px = x - s[CX], pz = z - s[CZ];
    float along = px * s[TX] + pz * s[TZ];
    float lateral = -px * s[TZ] + pz * s[TX];
    if (!(std::fabs(lateral) < road_cut && std::fabs(along) < road_step)) return ground_at(x, z);
    // On the carriageway and the shoulders the bed alone answers: the ground
    // under it is only read where the bed eases into it.
    float g = std::numeric_limits<float>::quiet_NaN();
    float here = _bed_lazy(i, x, z, g);
    int j = along >= 0.0f ? i + 1 : i - 1;
    // Consecutive indices may belong to different roads; without the number test the end of one
    // road would blend into the start of the next.
    if (j < 0 || j >= section_count() || _sec_road[j] != _sec_road[i]) return here;
    const float* t = section(j);
    float dx = t[CX] - s[CX], dz = t[CZ] - s[CZ];
    float L = dx * dx + dz * dz;
    if (L < 0.01f || L > 6.0f * road_step * road_step) return here;
    float w = std::clamp((px * dx + pz * dz) / L, 0.0f, 1.0f);
    return here + (_bed_lazy(j, x, z, g) - here) * w;
}

// Scans all sections, so the cost grows with the network but distance is no limit. The lowest
// index wins a tie. The returned position has y = 0, not the road's height.
std::optional<TerrainData::NearestRoad> TerrainData::nearest_road(float x, float z) const {
    int n = section_count();
    if (n == 0) return std::nullopt;
    int best = 0;
    float best_d2 = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float* s = section(i);
        float px = x - s[CX], pz = z - s[CZ];
        float d2 = px * px + pz * pz;
        if (i == 0 || d2 < best_d2) {
            best = i;
            best_d2 = d2;
        }
    }
    const float* s = section(best);
    NearestRoad r;
    r.pos = {s[CX], 0.0f, s[CZ]};
    glm::vec3 t{s[TX], 0.0f, s[TZ]};
    float len = glm::length(t);
    r.dir = len < 0.001f ? glm::vec3(0.0f, 0.0f, -1.0f) : t / len;
    r.dist = std::sqrt(best_d2);
    r.index = best;
    return r;
}

// True if a section centre lies strictly closer than r; the width of the road plays no part. A NaN
// reach fails r <= MAX_REACH and ends as false in the full search.
bool TerrainData::road_within(float x, float z, float r) const {
    // Only a short reach is worth the cell walk; farther, or without the cells,
    // the whole search answers.
    constexpr float MAX_REACH = 4.0f * ROAD_CELL;
    if (!_baked || _road_hash.empty() || !(r <= MAX_REACH) || !std::isfinite(x) || !std::isfinite(z)) {
        const auto near = nearest_road(x, z);
        return near && near->dist < r;
    }
    // A little wider than the reach, so rounding at its edge misses no cell.
    const float w = r + 0.01f;
    Cell lo, hi;
    if (!cell_of(x - w, z - w, lo) || !cell_of(x + w, z + w, hi)) return false;
    for (int64_t cx = lo.first; cx <= hi.first; ++cx)
        for (int64_t cz = lo.second; cz <= hi.second; ++cz) {
            // Uses the hash by own cell: in the near hash this walk would meet the same section up
            // to nine times.
            const auto range = _road_hash.find({cx, cz});
            for (const int* it = range.first; it != range.second; ++it) {
                const float* s = section(*it);
                const float px = s[CX] - x, pz = s[CZ] - z;
                if (std::sqrt(px * px + pz * pz) < r) return true;
            }
        }
    return false;
}

// Normal of the surface y = h(x, z), built as (-dh/dx, 1, -dh/dz); a rise of 1 per unit along x
// gives about (-0.71, 0.71, 0). With a bake the slope comes from height_at(), so roads shape it,
// and the shorter reach of 2 picks up their profile.
glm::vec3 TerrainData::normal_at(float x, float z) const {
    if (!_baked) {
        glm::vec2 g = gradient_h(heights, x, z);
        return glm::normalize(glm::vec3(-g.x, 1.0f, -g.y));
    }
    const float e = 2.0f;
    float dx = (height_at(x + e, z) - height_at(x - e, z)) / (2 * e);
    float dz = (height_at(x, z + e) - height_at(x, z - e)) / (2 * e);
    return glm::normalize(glm::vec3(-dx, 1.0f, -dz));
}

// Rise over run of the raw grid, so 1 means 45 degrees; road beds do not count.
float TerrainData::slope_at(float x, float z) const { return glm::length(gradient_h(heights, x, z)); }

// Built on first use and kept. That first call writes the cache although the method is const, so
// it must not overlap with another call on a second thread.
const TerrainData::FineTexture& TerrainData::fine_texture() const {
    if (!_fine_tex) {
        _fine_tex = std::make_unique<FineTexture>();
        _fine_tex->texels.assign(static_cast<size_t>(CHUNKS) * CHUNKS, 0);
        // Without a bake `_fine` is empty, the loop does nothing and all texels stay 0.
        for (size_t i = 0; i < _fine.size() && i < _fine_tex->texels.size(); ++i)
            _fine_tex->texels[i] = _fine[i] ? 255 : 0;
    }
    return *_fine_tex;
}

} // namespace hv
