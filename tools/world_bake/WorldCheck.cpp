/*
 * Reads back the baked files and tests them against fixed limits and against each other, adding a
 * plain sentence to a list for each fault it reports. run() loads the heights, road points and
 * road sections first, then checks the cut maps, guardrails, places and lake. Tests that index or
 * compare across files wait for the earlier ones: some ask for a filled height grid or a valid
 * main road, others for an empty failure list, so the order of the blocks matters. describe() puts
 * the figures gathered on the way into one line.
 */
#include "WorldCheck.h"

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "WorldGeo.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace hv {

using namespace WorldGeo;

namespace {

// Writes straight into the caller's list, so the failures.empty() tests in run() see at once what
// was reported here. A failure is noted and the check goes on, which lets one run show several
// faults.
struct Checker {
    std::vector<std::string>& out;
    void fail(const std::string& s) { out.push_back(s); }

    // Answers false after adding one failure, and callers then skip their block. Requiring an
    // object at the top lets them look up keys without testing the type again.
    bool load_json(const std::string& dir, const char* name, json& j) {
        std::string text;
        if (!Files::read(Files::join(dir, name), text)) {
            fail(std::string(name) + ": missing");
            return false;
        }
        if (!Json::parse(text, j) || !j.is_object()) {
            fail(std::string(name) + ": not a JSON object");
            return false;
        }
        return true;
    }
};

// Finite is required because comparisons with NaN are false, so such a value would pass a range
// test written as below 0 or above the limit.
bool is_num(const json& j) { return j.is_number() && std::isfinite(j.get<double>()); }
bool is_int(const json& j) { return j.is_number_integer(); }

// Appends to pts and stops at the first bad entry, so after false the points before it are still
// there and go into the counts and lengths below.
bool read_points(const json& arr, std::vector<std::array<double, 3>>& pts) {
    if (!arr.is_array()) return false;
    for (const json& p : arr) {
        if (!p.is_array() || p.size() != 3 || !is_num(p[0]) || !is_num(p[1]) || !is_num(p[2])) return false;
        pts.push_back({p[0].get<double>(), p[1].get<double>(), p[2].get<double>()});
    }
    return true;
}

// Running distance on the ground plane, one value for each point with 0 for the first: (0, 0), (3,
// 4), (3, 10) in x and z give 0, 5, 11. No points give an empty list, so callers test before
// taking the last.
std::vector<double> cumdist(const std::vector<std::array<double, 3>>& p) {
    std::vector<double> c;
    for (size_t i = 0; i < p.size(); ++i)
        c.push_back(i ? c.back() + std::hypot(p[i][0] - p[i - 1][0], p[i][2] - p[i - 1][2]) : 0.0);
    return c;
}

// Counts the edges crossed by a ray toward +x; an odd number means inside. In a square from 0 to
// 10 the point (5, 5) crosses just the edge at x = 10. Testing both ends with the same > makes a
// shared corner count once and passes over level edges, so the division has no zero. An empty
// outline gives false.
bool inside_polygon(const std::vector<V2>& poly, double x, double z) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if ((poly[i].z > z) != (poly[j].z > z) &&
            x < (poly[j].x - poly[i].x) * (z - poly[i].z) / (poly[j].z - poly[i].z) + poly[i].x)
            in = !in;
    }
    return in;
}

} // namespace

// Fills failures and fig from scratch and answers true when the list stays empty. An empty assets
// path skips the checks on the board atlas, the minimap and the water model, and with them the
// test of the ground around the lake.
bool WorldCheck::run(const std::string& data, const std::string& assets, std::vector<std::string>& failures,
                     WorldFigures& fig) {
    failures.clear();
    fig = WorldFigures{};
    Checker ck{failures};

    // heights.bin
    std::vector<float> heights;
    {
        std::string raw;
        if (!Files::read(Files::join(data, "heights.bin"), raw)) {
            ck.fail("heights.bin: missing");
        } else if (raw.size() != (size_t)GRID * GRID * 4) {
            ck.fail(strf("heights.bin: %lld samples, expected %d (%d x %d float32)", (long long)raw.size() / 4,
                         GRID * GRID, GRID, GRID));
        } else {
            heights.resize((size_t)GRID * GRID);
            std::memcpy(heights.data(), raw.data(), raw.size());
            for (size_t i = 0; i < heights.size(); ++i)
                if (!std::isfinite(heights[i])) {
                    ck.fail(strf("heights.bin: sample %zu is not a finite number", i));
                    // The grid is either full and finite or empty, and the ground checks further
                    // down rely on that by testing for empty.
                    heights.clear();
                    break;
                }
        }
    }

    // road.json
    std::vector<std::array<double, 3>> main_pts, mall_pts;
    json road;
    if (ck.load_json(data, "road.json", road)) {
        if (!read_points(Json::array(road, "main"), main_pts))
            ck.fail("road.json: \"main\" is not a list of [x, y, z] numbers");
        if (road.contains("mall") && !read_points(road["mall"], mall_pts))
            ck.fail("road.json: \"mall\" is not a list of [x, y, z] numbers");
        if (main_pts.size() <= 1450)
            ck.fail(strf("road.json: the main road has %zu points, needs more than 1450", main_pts.size()));
        if (mall_pts.size() < 3) ck.fail("road.json: Mall Road needs at least 3 points");
        for (auto* pts : {&main_pts, &mall_pts}) {
            const char* name = pts == &main_pts ? "main" : "mall";
            for (size_t i = 0; i < pts->size(); ++i) {
                auto& p = (*pts)[i];
                if (p[0] < 0 || p[0] > WORLD_W || p[2] < 0 || p[2] > WORLD_D) {
                    ck.fail(strf("road.json: %s point %zu lies outside the world", name, i));
                    break;
                }
                if (i) {
                    double d = std::hypot(p[0] - (*pts)[i - 1][0], p[2] - (*pts)[i - 1][2]);
                    // The bake picks points 5 or 6 sections apart, 20 or 24 m at 4 m each, while
                    // the last gap depends on the road's length. A gap of exactly 10 or 30 m
                    // passes, and the first fault ends the search in that road.
                    if (d < 10.0 || d > 30.0) {
                        ck.fail(strf("road.json: %s points %zu and %zu are %.1f m apart (10 to 30 m wanted)", name,
                                     i - 1, i, d));
                        break;
                    }
                }
            }
        }
    }
    auto main_cum = cumdist(main_pts), mall_cum = cumdist(mall_pts);
    fig.main_points = (int)main_pts.size();
    fig.main_length_m = main_cum.empty() ? 0 : main_cum.back();
    fig.mall_length_m = mall_cum.empty() ? 0 : mall_cum.back();
    fig.start_height_m = main_pts.empty() ? 0 : main_pts[0][1];
    if (!mall_pts.empty() && fig.mall_length_m < 1400)
        ck.fail(strf("road.json: Mall Road is %.0f m long, at least 1400 wanted", fig.mall_length_m));

    // road_surface.json / .bin
    json rs;
    std::vector<float> sec;
    struct Range {
        std::string name;
        long long start, count;
    };
    std::vector<Range> ranges;
    double cut = ROAD_CUT, step = ROAD_STEP;
    if (ck.load_json(data, "road_surface.json", rs)) {
        for (const char* k : {"cut", "shoulder", "step"})
            if (!rs.contains(k) || !is_num(rs[k]) || rs[k].get<double>() <= 0)
                ck.fail(strf("road_surface.json: \"%s\" missing or not a positive number", k));
        cut = Json::finite(rs, "cut", ROAD_CUT);
        step = Json::finite(rs, "step", ROAD_STEP);
        if (!rs.contains("roads") || !rs["roads"].is_array() || rs["roads"].empty())
            ck.fail("road_surface.json: \"roads\" missing or empty");
        for (const json& r : Json::array(rs, "roads")) {
            if (!r.is_object() || !r.contains("start") || !is_int(r["start"]) || !r.contains("count") ||
                !is_int(r["count"]) || !r.contains("name") || !r["name"].is_string() || !r.contains("width") ||
                !is_num(r["width"])) {
                ck.fail("road_surface.json: a road lacks \"name\", \"start\", \"count\" or \"width\"");
                continue;
            }
            ranges.push_back({r["name"].get<std::string>(), r["start"].get<long long>(), r["count"].get<long long>()});
        }
    }
    {
        std::string raw;
        if (!Files::read(Files::join(data, "road_surface.bin"), raw)) {
            ck.fail("road_surface.bin: missing");
        } else {
            if (raw.size() % (SECTION_FLOATS * 4))
                ck.fail(strf("road_surface.bin: %zu bytes is not a whole number of sections", raw.size()));
            // Dividing first drops a partial section at the end, so the copy stays within raw.
            // With 11 floats a section is 44 bytes: 100 bytes give 2 sections, and 12 bytes are
            // left out.
            sec.resize(raw.size() / (SECTION_FLOATS * 4) * SECTION_FLOATS);
            // An empty file leaves no buffer to copy into (memcpy wants one even for 0 bytes).
            if (!sec.empty()) std::memcpy(sec.data(), raw.data(), sec.size() * 4);
        }
    }
    long long nsec = (long long)sec.size() / SECTION_FLOATS;
    fig.sections = (int)nsec;
    // Field f of section i, in the order the bake writes: 0 x, 1 z, 2 and 3 tangent, 4 and 5 half
    // widths, 6 y, 7 and 8 el and er, 9 dist, 10 radius. The index is not tested, so callers must
    // keep i from 0 to nsec - 1.
    auto S = [&](long long i, int f) { return (double)sec[i * SECTION_FLOATS + f]; };
    // The roads must fill the table end to end in the listed order: a first road with 8000
    // sections from 0 makes 8000 the one start allowed for the second.
    long long expect_start = 0;
    const Range* main_range = nullptr;
    for (const Range& r : ranges) {
        if (r.start != expect_start)
            ck.fail(strf("road_surface.json: road \"%s\" starts at %lld, expected %lld", r.name.c_str(), r.start,
                         expect_start));
        // Compared without adding: start + count could overflow and wrap past the check.
        if (r.count < 2 || r.start < 0 || r.start > nsec || r.count > nsec - r.start) {
            ck.fail(strf(
                "road_surface.json: road \"%s\" (%lld + %lld sections) runs past the %lld sections of road_surface.bin",
                r.name.c_str(), r.start, r.count, nsec));
            // Nothing of this road is read, and it cannot become main_range. That pointer being
            // set therefore means its whole span can be passed to S.
            continue;
        }
        expect_start = r.start + r.count;
        if (r.name == "main") main_range = &r;
        int reported = 0;
        auto bad = [&](const std::string& s) {
            // Three messages for a road are enough: one wrong field could otherwise fill the list
            // with thousands of lines. Further faults are counted but not listed.
            if (reported++ < 3) ck.fail(s);
        };
        for (long long i = r.start; i < r.start + r.count; ++i) {
            bool finite = true;
            for (int f = 0; f < SECTION_FLOATS; ++f)
                finite &= std::isfinite(S(i, f));
            if (!finite) {
                bad(strf("road_surface.bin: section %lld holds a value that is not a finite number", i));
                continue;
            }
            if (S(i, 0) < 0 || S(i, 0) > WORLD_W || S(i, 1) < 0 || S(i, 1) > WORLD_D) {
                bad(strf("road_surface.bin: section %lld lies outside the world", i));
                continue;
            }
            double tl = std::hypot(S(i, 2), S(i, 3));
            if (std::fabs(tl - 1.0) > 0.01)
                bad(strf("road_surface.bin: section %lld has a tangent of length %.3f, not a unit tangent", i, tl));
            if (S(i, 4) <= 0 || S(i, 5) <= 0)
                bad(strf("road_surface.bin: section %lld has a half width of %.2f / %.2f m, must be above 0", i,
                         S(i, 4), S(i, 5)));
            if (S(i, 10) == 0) bad(strf("road_surface.bin: section %lld has a bend radius of 0", i));
            if (i == r.start && std::fabs(S(i, 9)) > 1e-3)
                bad(strf("road_surface.bin: road \"%s\" starts at distance %.2f, not 0", r.name.c_str(), S(i, 9)));
            if (i > r.start) {
                double dd = S(i, 9) - S(i - 1, 9);
                if (dd <= 0)
                    bad(strf(
                        "road_surface.bin: section %lld distance %.2f does not grow past %.2f of the section before", i,
                        S(i, 9), S(i - 1, 9)));
                double gap = std::hypot(S(i, 0) - S(i - 1, 0), S(i, 1) - S(i - 1, 1));
                // With a step of 4 m a gap of up to 6 m passes. Direction is tested only once the
                // gap is plausible: the dot product of the move to this section and the last
                // tangent must be above 0, meaning less than a right angle between them.
                if (gap > 1.5 * step || gap < 0.05)
                    bad(strf("road_surface.bin: section %lld lies %.2f m from the one before (step %.1f)", i, gap,
                             step));
                else if ((S(i, 0) - S(i - 1, 0)) * S(i - 1, 2) + (S(i, 1) - S(i - 1, 1)) * S(i - 1, 3) <= 0)
                    bad(strf("road_surface.bin: section %lld tangent points away from the next section", i - 1));
                // The grade is taken across both neighbours, which evens out small rounding in y:
                // 0.8 m of rise over 8 m of road is 0.1. A road's two end sections lack a
                // neighbour on one side and are left out, and only the main road is measured.
                if (i - r.start >= 1 && i + 1 < r.start + r.count) {
                    double a = S(i + 1, 9) - S(i - 1, 9);
                    if (a > 0.01 && r.name == "main")
                        fig.max_grade = std::max(fig.max_grade, std::fabs(S(i + 1, 6) - S(i - 1, 6)) / a);
                }
            }
        }
    }
    // Reported just when nothing else failed, since a skipped road already leaves the sum short
    // and would be named twice.
    if (expect_start != nsec && !ranges.empty() && failures.empty())
        ck.fail(strf("road_surface.json: the roads cover %lld of %lld sections", expect_start, nsec));
    if (fig.max_grade > 0.105)
        ck.fail(strf("road_surface.bin: the main road is %.1f %% steep somewhere, 10 %% at most", fig.max_grade * 100));
    if (!main_range && !ranges.empty()) ck.fail("road_surface.json: no road named \"main\"");

    // main_point_section
    if (rs.is_object() && main_range) {
        const json& mps = Json::array(rs, "main_point_section");
        if (mps.size() != main_pts.size()) {
            ck.fail(strf("road_surface.json: \"main_point_section\" has %zu entries for %zu main points", mps.size(),
                         main_pts.size()));
        } else {
            long long prev = -1;
            for (size_t k = 0; k < mps.size(); ++k) {
                // A value that is not a whole number becomes -1, below the main road's start, so
                // the range test that follows catches it too. Equal neighbours are allowed,
                // falling ones are not.
                long long i = is_int(mps[k]) ? mps[k].get<long long>() : -1;
                if (i < main_range->start || i >= main_range->start + main_range->count || i < prev) {
                    ck.fail(strf("road_surface.json: \"main_point_section\" entry %zu (%lld) is not a main-road "
                                 "section in order",
                                 k, i));
                    break;
                }
                prev = i;
                double d = std::hypot(S(i, 0) - main_pts[k][0], S(i, 1) - main_pts[k][2]);
                if (d > 1.0) {
                    ck.fail(strf("road.json: main point %zu lies %.1f m from its section %lld", k, d, i));
                    break;
                }
            }
        }
    }

    // Two stretches of road far apart along it must not run into each other.
    if (nsec > 0 && failures.empty()) {
        std::map<long long, std::vector<long long>> cells;
        // Cells are as wide as the smallest distance allowed, so two sections closer than that lie
        // in the same cell or in neighbours, and looking at 3 x 3 cells finds them without
        // comparing every pair.
        const double cell = 2 * cut;
        for (long long i = 0; i < nsec; ++i)
            cells[(long long)std::floor(S(i, 0) / cell) * 100000 + (long long)std::floor(S(i, 1) / cell)].push_back(i);
        double best = 1e9;
        long long bi = -1, bj = -1;
        auto road_of = [&](long long i) {
            for (size_t k = 0; k < ranges.size(); ++k)
                if (i >= ranges[k].start && i < ranges[k].start + ranges[k].count) return (int)k;
            return -1;
        };
        for (long long i = 0; i < nsec; ++i) {
            long long cx = (long long)std::floor(S(i, 0) / cell), cz = (long long)std::floor(S(i, 1) / cell);
            for (long long a = cx - 1; a <= cx + 1; ++a)
                for (long long b = cz - 1; b <= cz + 1; ++b) {
                    auto it = cells.find(a * 100000 + b);
                    if (it == cells.end()) continue;
                    for (long long j : it->second) {
                        // Taking j > i visits a pair once and makes the distance difference
                        // positive on one road. Stretches less than 150 m apart along the road are
                        // close by nature, such as the two legs of a hairpin, and sections of
                        // different roads are not compared.
                        if (j <= i || road_of(i) != road_of(j) || S(j, 9) - S(i, 9) < 150.0) continue;
                        double d = std::hypot(S(i, 0) - S(j, 0), S(i, 1) - S(j, 1));
                        if (d < best) best = d, bi = i, bj = j;
                    }
                }
        }
        // Stays at 1e9 when no pair was found, which describe() recognises. A value above 2 * cut
        // is the closest pair among neighbouring cells, not the result of a search over the whole
        // road.
        fig.closest_pass_m = best;
        if (best < 2 * cut)
            ck.fail(strf("road_surface.bin: sections %lld and %lld pass %.1f m apart, their corridors overlap", bi, bj,
                         best));
    }

    // cut maps
    const json& cm = Json::object(rs, "cut_maps");
    if (rs.is_object() && rs.contains("cut_maps")) {
        long long w = Json::integer(cm, "width"), h = Json::integer(cm, "height");
        if (Json::integer(cm, "chunk_cells") != VIEW_CHUNK)
            ck.fail("road_surface.json: \"cut_maps\" / \"chunk_cells\" is not 30");
        if (w <= 0 || h <= 0 || w > 4096 || h > 4096)
            ck.fail("road_surface.json: \"cut_maps\" width and height must be 1 to 4096");
        std::set<int> seen;
        bool ok = true;
        for (const json& c : Json::array(cm, "chunks")) {
            // The tests run left to right: type and range first, then the insert, which fails on a
            // repeat. With 30 chunks a side, [3, 2] is stored as 2 * 30 + 3 = 63.
            if (!c.is_array() || c.size() != 2 || !is_int(c[0]) || !is_int(c[1]) || c[0].get<int>() < 0 ||
                c[0].get<int>() >= CHUNKS || c[1].get<int>() < 0 || c[1].get<int>() >= CHUNKS ||
                !seen.insert(c[1].get<int>() * CHUNKS + c[0].get<int>()).second) {
                ck.fail("road_surface.json: \"cut_maps\" / \"chunks\" holds a pair that is not a new chunk in 0..29");
                ok = false;
                break;
            }
        }
        fig.fine_chunks = (int)seen.size();
        // One byte for each pixel: 200 maps of 256 x 256 make 13107200 bytes. A wrong count would
        // shift the maps behind it, since a map is found by its chunk's place in the list.
        long long sz = Files::size(Files::join(data, "road_cut.bin"));
        if (sz != (long long)seen.size() * w * h)
            ck.fail(strf("road_cut.bin: %lld bytes, expected %zu maps of %lld x %lld", sz, seen.size(), w, h));
        // Not run after a bad list, where seen is incomplete and would blame chunks that are
        // present.
        for (long long i = 0; ok && i < nsec; ++i) {
            int cx = (int)clamp(S(i, 0) / CHUNK_W, 0, CHUNKS - 1), cz = (int)clamp(S(i, 1) / CHUNK_D, 0, CHUNKS - 1);
            if (!seen.count(cz * CHUNKS + cx)) {
                ck.fail(
                    strf("road_surface.json: section %lld crosses chunk [%d, %d], which has no cut map", i, cx, cz));
                break;
            }
        }
    }

    // guardrails.json
    json gr;
    if (ck.load_json(data, "guardrails.json", gr)) {
        const json& segs = Json::array(gr, "segments");
        for (size_t k = 0; k < segs.size(); ++k) {
            const json& s = segs[k];
            if (!s.is_object()) {
                ck.fail(strf("guardrails.json: span %zu is not an object", k));
                continue;
            }
            long long a = Json::integer(s, "start_idx", -1), b = Json::integer(s, "end_idx", -1);
            std::string side = Json::str(s, "side");
            // A missing key falls back to null here, which is not a whole number, so missing keys
            // and wrong types share a message. The chain gives at most one message on the indexes;
            // the side is judged on its own.
            if (!is_int(s.value("start_idx", json())) || !is_int(s.value("end_idx", json())))
                ck.fail(strf("guardrails.json: span %zu lacks whole-number \"start_idx\" and \"end_idx\"", k));
            else if (b <= a)
                ck.fail(strf("guardrails.json: span %zu ends at point %lld, not after its start %lld", k, b, a));
            else if (a < 0 || b >= (long long)main_pts.size())
                ck.fail(strf("guardrails.json: span %zu (%lld..%lld) is outside the %zu main points", k, a, b,
                             main_pts.size()));
            if (side != "left" && side != "right")
                ck.fail(strf("guardrails.json: span %zu has side \"%s\", not \"left\" or \"right\"", k, side.c_str()));
        }
        fig.hairpins = (int)segs.size();
    }

    // world_info.json
    json wi;
    V2 lake_c{0, 0};
    if (ck.load_json(data, "world_info.json", wi)) {
        const json& lake = Json::object(wi, "lake");
        for (const char* k : {"center_x", "center_z", "water_y"})
            if (!lake.contains(k) || !is_num(lake[k])) ck.fail(strf("world_info.json: \"lake\" / \"%s\" missing", k));
        lake_c = {Json::finite(lake, "center_x"), Json::finite(lake, "center_z")};
        fig.lake_level_m = Json::finite(lake, "water_y");
        for (const char* k : {"nainital_town", "tallital", "kathgodam"}) {
            const json& p = Json::object(wi, k);
            if (!p.contains("x") || !p.contains("z") || !is_num(p["x"]) || !is_num(p["z"]))
                ck.fail(strf("world_info.json: \"%s\" needs \"x\" and \"z\"", k));
        }
    }

    // places.json
    json pl;
    if (ck.load_json(data, "places.json", pl)) {
        const json& atlas = Json::object(pl, "atlas");
        long long cols = Json::integer(atlas, "cols"), rows = Json::integer(atlas, "rows");
        const json& tile = Json::array(atlas, "tile");
        if (Json::str(atlas, "file").empty() || cols <= 0 || rows <= 0 || tile.size() != 2)
            ck.fail("places.json: \"atlas\" needs \"file\", \"tile\" [w, h], \"cols\" and \"rows\"");
        else if (!assets.empty()) {
            std::string f = Json::str(atlas, "file");
            // The bake's path starts with assets/, 7 characters, while the assets argument already
            // names that folder. A path holding .. is reported as missing without being looked up.
            if (f.rfind("assets/", 0) == 0) f = f.substr(7);
            if (f.find("..") != std::string::npos || !Files::exists(Files::join(assets, f)))
                ck.fail("places.json: the board atlas " + Json::str(atlas, "file") + " is missing");
        }
        long long tiles = cols * rows;
        const json& places = Json::array(pl, "places");
        fig.places = (int)places.size();
        if (places.size() <= 20) ck.fail(strf("places.json: %zu places, more than 20 wanted", places.size()));
        double prev = -1e18, last_stop = -1e18;
        std::string prev_name;
        std::vector<std::string> stop_names;
        for (size_t k = 0; k < places.size(); ++k) {
            const json& p = places[k];
            std::string name = Json::str(p, "name");
            // Keys are looked for before they are read, because [] on a const json needs the key
            // to be there. An incomplete place is reported once and then skipped, so it counts in
            // fig.places but not as a stop.
            bool ok = !name.empty() && p.contains("kind") && p["kind"].is_string() && p.contains("x") &&
                      is_num(p["x"]) && p.contains("z") && is_num(p["z"]) && p.contains("dist_m") &&
                      is_num(p["dist_m"]) && p.contains("off_m") && is_num(p["off_m"]) && p.contains("board") &&
                      p["board"].is_boolean() && p.contains("road") && p["road"].is_string();
            if (!ok) {
                ck.fail(strf("places.json: place %zu lacks a required key", k));
                continue;
            }
            double d = p["dist_m"].get<double>();
            if (d < prev)
                ck.fail(strf("places.json: \"%s\" at %.1f m comes after \"%s\" at %.1f m: out of road order",
                             name.c_str(), d, prev_name.c_str(), prev));
            // Moves on even after a fault, so distances 100, 900, 200, 300 give one message, at
            // 200.
            prev = d;
            prev_name = name;
            if (p["board"].get<bool>()) {
                long long t = Json::integer(p, "tile", -1);
                if (!is_int(p.value("tile", json())) || t < 0 || t >= tiles)
                    ck.fail(strf("places.json: stop \"%s\" has no tile in the atlas", name.c_str()));
                if (d - last_stop < 900.0)
                    ck.fail(strf("places.json: stop \"%s\" is only %.0f m past the stop before", name.c_str(),
                                 d - last_stop));
                last_stop = d;
                stop_names.push_back(name);
            }
        }
        fig.stops = (int)stop_names.size();
        size_t at = 0;
        for (const char* want : {"Kathgodam", "Ranibagh", "Jeolikote", "Tallital", "Nainital"}) {
            // One cursor moves forward through the stops, so the five names must appear in this
            // order, with others allowed between them. After a missing name the cursor is at the
            // end and later names would fail too, hence the break.
            while (at < stop_names.size() && stop_names[at] != want)
                ++at;
            if (at == stop_names.size()) {
                ck.fail(std::string("places.json: \"") + want + "\" is not a named stop in its place along the road");
                break;
            }
        }
        const json& boards = Json::array(pl, "direction_boards");
        for (size_t k = 0; k < boards.size(); ++k) {
            const json& b = boards[k];
            bool ok = b.contains("key") && b["key"].is_string() && b.contains("dist_m") && is_num(b["dist_m"]) &&
                      b.contains("tile") && is_int(b["tile"]) && b["tile"].get<long long>() >= 0 &&
                      b["tile"].get<long long>() < tiles && b.contains("lines") && b["lines"].is_array();
            for (const json& l : Json::array(b, "lines")) {
                int km = 0;
                char extra = 0;
                ok = ok && l.is_array() && l.size() == 2 && l[0].is_string() && l[1].is_string() &&
                     std::sscanf(l[1].get<std::string>().c_str(), "%d km%c", &km, &extra) == 1;
            }
            if (!ok) ck.fail(strf("places.json: direction board %zu is incomplete", k));
        }
        if (!boards.empty() && !main_cum.empty()) {
            const json& lines = Json::array(boards[0], "lines");
            // A road of 33640 m gives 33490 / 1000 = 33.49 and so 33 km. The length is that of the
            // points in road.json, not the dist of the sections.
            std::string want = strf("%d km", (int)std::lround((fig.main_length_m - 150.0) / 1000.0));
            if (lines.empty() || !lines.back().is_array() || lines.back().size() != 2 ||
                lines.back()[0] != "Nainital" || lines.back()[1] != want)
                ck.fail("places.json: the start board's last line must be Nainital at " + want);
        }
        // The credit says where the names and roads come from; ours are made by this bake.
        if (Json::str(pl, "credit").empty()) ck.fail("places.json: \"credit\" must say where the place data come from");
    }

    // The lake: the water model and a bed below the water inside its outline only.
    if (!assets.empty()) {
        std::string obj;
        std::vector<V2> outline;
        if (!Files::read(Files::join(assets, "models/water.obj"), obj)) {
            ck.fail("models/water.obj: missing");
        } else {
            std::istringstream in(obj);
            std::string line;
            bool first = true;
            while (std::getline(in, line)) {
                double x, y, z;
                if (std::sscanf(line.c_str(), "v %lf %lf %lf", &x, &y, &z) != 3) continue;
                if (std::fabs(y - fig.lake_level_m) > 0.01) {
                    ck.fail("models/water.obj: a vertex is not at the lake level");
                    break;
                }
                // The bake writes the fan's centre as the first vertex; taken as an outline point
                // it would pull the polygon in to the middle.
                if (!first) outline.push_back({x, z});
                first = false;
            }
            if (outline.size() < 8) ck.fail("models/water.obj: fewer than 8 outline vertices");
        }
        if (!Files::exists(Files::join(assets, "minimap.png"))) ck.fail("minimap.png: missing");
        if (outline.size() >= 8 && !heights.empty()) {
            if (!inside_polygon(outline, lake_c.x, lake_c.z))
                ck.fail("models/water.obj: the lake centre lies outside the outline");
            // Inside the lake zone (the outline's box grown by 90 m) only the lake itself
            // may lie below the water, or the game's water fill would spill out of it.
            double x0 = 1e18, z0 = 1e18, x1 = -1e18, z1 = -1e18;
            for (V2 p : outline) {
                x0 = std::min(x0, p.x - 90);
                z0 = std::min(z0, p.z - 90);
                x1 = std::max(x1, p.x + 90);
                z1 = std::max(z1, p.z + 90);
            }
            for (int r = 0; r < GRID; ++r)
                for (int c = 0; c < GRID; ++c) {
                    double x = c * CELL_X, z = r * CELL_Z;
                    if (x < x0 || x > x1 || z < z0 || z > z1) continue;
                    bool in = inside_polygon(outline, x, z);
                    float h = heights[r * GRID + c];
                    if (!in && h < fig.lake_level_m) {
                        ck.fail(
                            strf("heights.bin: ground at (%.0f, %.0f) lies below the lake outside its outline", x, z));
                        // Ends the outer loop as well, so low ground gives one message rather than
                        // one for each sample.
                        r = GRID;
                        break;
                    }
                }
        }
    }

    // The ground beside the main road meets the road bed at the corridor's edge.
    if (!heights.empty() && main_range && failures.empty()) {
        std::vector<char> fine(CHUNKS * CHUNKS, 0);
        for (const json& c : Json::array(cm, "chunks"))
            fine[c[1].get<int>() * CHUNKS + c[0].get<int>()] = 1;
        long long good = 0;
        for (long long i = main_range->start; i < main_range->start + main_range->count; ++i) {
            int ccx = (int)clamp(S(i, 0) / CHUNK_W, 0, CHUNKS - 1), ccz = (int)clamp(S(i, 1) / CHUNK_D, 0, CHUNKS - 1);
            // The ground under the centre line carries the road bed.
            bool ok = std::fabs(drawn_h(heights, fine[ccz * CHUNKS + ccx], S(i, 0), S(i, 1)) - S(i, 6)) < 1.5;
            for (int side : {-1, 1}) {
                double hw = side < 0 ? S(i, 4) : S(i, 5), e = side < 0 ? S(i, 7) : S(i, 8);
                // Steps sideways from the centre line by cut, at right angles to the tangent. For
                // a road heading along +z, tangent (0, 1), side -1 lands at x + cut and side 1 at
                // x - cut.
                double x = S(i, 0) - S(i, 3) * side * cut, z = S(i, 1) + S(i, 2) * side * cut;
                int cx = (int)clamp(x / CHUNK_W, 0, CHUNKS - 1), cz = (int)clamp(z / CHUNK_D, 0, CHUNKS - 1);
                double g = drawn_h(heights, fine[cz * CHUNKS + cx], x, z);
                double shoulder = S(i, 6) + e - 0.12;
                // The bed falls from the shoulder to the ground over what is left of the corridor.
                double slope = std::fabs(g - shoulder) / std::max(cut - hw - ROAD_SHOULDER, 0.1);
                ok &= slope < 0.6;
            }
            good += ok;
        }
        // The count is at least 2, as shorter roads never became main_range. With 880 good
        // sections out of 1000 the share is 0.88, which fails and is reported as 12 %.
        fig.gentle_banks = (double)good / main_range->count;
        if (fig.gentle_banks < 0.9)
            ck.fail(strf("heights.bin: the ground under or beside the main road misses its bed at %.0f %% of it",
                         100 * (1 - fig.gentle_banks)));
    }
    return failures.empty();
}

// Turns the figures run() collected into one line, with lengths in km and shares in percent. A
// closest pass of 1e8 or more stands for the search's start value, so no pair was found.
std::string WorldCheck::describe(const WorldFigures& f) {
    std::string pass = f.closest_pass_m >= 1e8 ? std::string("none within 51 m") : strf("%.1f m", f.closest_pass_m);
    return strf("main road %.2f km (%d points, %d sections in all), Mall Road %.2f km, start %.1f m, lake %.1f m, "
                "max grade %.1f %%, %d hairpins, %d places, %d stops, %d refined chunks, closest pass %s, "
                "gentle banks %.1f %%",
                f.main_length_m / 1000, f.main_points, f.sections, f.mall_length_m / 1000, f.start_height_m,
                f.lake_level_m, f.max_grade * 100, f.hairpins, f.places, f.stops, f.fine_chunks, pass.c_str(),
                f.gentle_banks * 100);
}

} // namespace hv
