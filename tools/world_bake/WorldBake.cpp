/*
 * Turns the road layout, terrain, places and forest into the game's data files and baked images.
 * run() drives it: it solves the roads, builds the terrain from them, thins both roads to point
 * lists, makes the cut maps and then writes file after file, stopping at the first failure. The
 * JSON and binary helpers read members that run() has filled by then. Indexes tie the files
 * together: road points name sections, and guardrail spans name road points.
 */
#include "WorldBake.h"

#include "GroundMaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "MapBake.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

using namespace WorldGeo;

namespace {
double r3(double v) { return std::round(v * 1000.0) / 1000.0; }

// Creates the parent folder first, so a subfolder such as models need not exist beforehand. On
// failure the error names the path.
bool write(const std::string& path, const std::string& data, std::string& error) {
    Files::make_dirs(Files::dirname(path));
    if (Files::write_atomic(path, data)) return true;
    error = "cannot write " + path;
    return false;
}
} // namespace

// Thins a road to about one point in 5.5 sections and keeps each point's section index, so it can
// be traced back. The line needs at least one section, because n - 1 is taken as the last index.
RoadPoints WorldBake::pick_points(const RoadLine& line) {
    RoadPoints p;
    int n = (int)line.sec.size();
    for (int k = 0;; ++k) {
        // Halves are kept in whole numbers: k = 0, 1, 2, 3, 4 gives 0, 6, 11, 17, 22, steps of 6
        // and 5 in turn. Working from k rather than adding to i stops the rounding from building
        // up.
        int i = (k * POINT_EVERY_2 + 1) / 2;
        if (i >= n - 1) break;
        p.section.push_back(i);
    }
    // The road's last section ends the list; a pick too close before it gives way.
    if (!p.section.empty() && n - 1 - p.section.back() < 3) p.section.pop_back();
    // With 13 sections the picks are 0, 6, 11; 11 is one short of the end at 12, so it is dropped
    // and the list becomes 0, 6, 12.
    p.section.push_back(n - 1);
    double d = 0;
    for (size_t k = 0; k < p.section.size(); ++k) {
        if (k) {
            const auto &a = line.sec[p.section[k - 1]], &b = line.sec[p.section[k]];
            d += std::hypot(b.x - a.x, b.z - a.z);
        }
        p.cumdist.push_back(d);
    }
    return p;
}

// Fills fine_chunks and cut_bytes together: the n-th chunk in the one owns the n-th block of CUT_W
// x CUT_H bytes in the other. For each road piece it visits just the pixels in the piece's box
// grown by reach, and keeps the smallest distance.
void WorldBake::make_cut_maps() {
    // Distance from every pixel of every chunk to the nearest centre-line piece.
    const double reach = 2 * ROAD_CUT;
    std::vector<std::vector<float>> dist(CHUNKS * CHUNKS);
    auto chunk_map = [&](int cx, int cz) -> std::vector<float>& {
        auto& m = dist[cz * CHUNKS + cx];
        // A map is allocated the first time a piece comes near its chunk, so an empty vector means
        // no road there. The huge start value gives way to a measured distance, or else ends up as
        // byte 255.
        if (m.empty()) m.assign(CUT_W * CUT_H, 1e9f);
        return m;
    };
    const double pw = CHUNK_W / CUT_W, ph = CHUNK_D / CUT_H;
    for (const RoadLine* line : {&roads.main, &roads.mall}) {
        const auto& s = line->sec;
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            V2 a{s[i].x, s[i].z}, b{s[i + 1].x, s[i + 1].z};
            V2 ab = b - a;
            // Two sections on the same spot would give a length of 0; the floor avoids dividing by
            // it, and t becomes 0, which measures to the point a.
            double l2 = std::max(dot(ab, ab), 1e-9);
            double x0 = std::min(a.x, b.x) - reach, x1 = std::max(a.x, b.x) + reach;
            double z0 = std::min(a.z, b.z) - reach, z1 = std::max(a.z, b.z) + reach;
            for (int cz = std::max(0, (int)(z0 / CHUNK_D)); cz <= std::min(CHUNKS - 1, (int)(z1 / CHUNK_D)); ++cz)
                for (int cx = std::max(0, (int)(x0 / CHUNK_W)); cx <= std::min(CHUNKS - 1, (int)(x1 / CHUNK_W)); ++cx) {
                    double ox = cx * CHUNK_W, oz = cz * CHUNK_D;
                    int i0 = std::max(0, (int)std::floor((x0 - ox) / pw)),
                        i1 = std::min(CUT_W - 1, (int)((x1 - ox) / pw));
                    int j0 = std::max(0, (int)std::floor((z0 - oz) / ph)),
                        j1 = std::min(CUT_H - 1, (int)((z1 - oz) / ph));
                    if (i0 > i1 || j0 > j1) continue;
                    auto& m = chunk_map(cx, cz);
                    for (int j = j0; j <= j1; ++j)
                        for (int ii = i0; ii <= i1; ++ii) {
                            V2 p{ox + (ii + 0.5) * pw, oz + (j + 0.5) * ph};
                            double t = clamp(dot(p - a, ab) / l2, 0, 1);
                            double d = len(p - (a + ab * t));
                            float& cell = m[j * CUT_W + ii];
                            if (d < cell) cell = (float)d;
                        }
                }
        }
    }
    fine_chunks.clear();
    cut_bytes.clear();
    for (int cz = 0; cz < CHUNKS; ++cz)
        for (int cx = 0; cx < CHUNKS; ++cx) {
            const auto& m = dist[cz * CHUNKS + cx];
            if (m.empty()) continue;
            // The grown box has corners farther from the road than reach. A chunk touched just
            // there would hold nothing but 255, so it is left out.
            bool touched = false;
            for (float d : m)
                touched |= d < reach;
            if (!touched) continue;
            fine_chunks.push_back({cx, cz});
            for (float d : m)
                cut_bytes.push_back((uint8_t)std::lround(255.0 * std::min(d / reach, 1.0)));
        }
}

json WorldBake::road_surface_json() const {
    json j;
    j["cut"] = ROAD_CUT;
    j["shoulder"] = ROAD_SHOULDER;
    j["step"] = ROAD_STEP;
    int n_main = (int)roads.main.sec.size();
    // The ranges repeat the order in which road_surface_bin() writes: main from 0, then mall right
    // behind it. With 8000 main sections the mall starts at 8000.
    j["roads"] = json::array(
        {{{"name", "main"}, {"start", 0}, {"count", n_main}, {"width", roads.main.width}},
         {{"name", "mall"}, {"start", n_main}, {"count", (int)roads.mall.sec.size()}, {"width", roads.mall.width}}});
    j["main_point_section"] = main_points.section;
    json chunks = json::array();
    for (auto& c : fine_chunks)
        chunks.push_back(json::array({c[0], c[1]}));
    j["cut_maps"] = {{"chunk_cells", VIEW_CHUNK}, {"width", CUT_W}, {"height", CUT_H}, {"chunks", chunks}};
    return j;
}

std::string WorldBake::road_surface_bin() const {
    std::string out;
    for (const RoadLine* line : {&roads.main, &roads.mall})
        for (const RoadSection& s : line->sec) {
            // The field order is part of the format: WorldCheck reads these by position, with x at
            // 0, the tangent at 2 and 3, y at 6, dist at 9 and radius at 10.
            const float f[SECTION_FLOATS] = {(float)s.x,  (float)s.z,    (float)s.tx,    (float)s.tz,
                                             (float)s.hl, (float)s.hr,   (float)s.y,     (float)s.el,
                                             (float)s.er, (float)s.dist, (float)s.radius};
            out.append(reinterpret_cast<const char*>(f), sizeof f); // little-endian hosts only, as the game
        }
    return out;
}

json WorldBake::road_json() const {
    json j;
    auto pts = [](const RoadLine& line, const RoadPoints& p) {
        json a = json::array();
        for (int i : p.section) {
            const auto& s = line.sec[i];
            a.push_back(json::array({r3(s.x), r3(s.y + ROAD_LIFT), r3(s.z)}));
        }
        return a;
    };
    j["main"] = pts(roads.main, main_points);
    j["mall"] = pts(roads.mall, mall_points);
    return j;
}

// Puts a rail on the outer side of each hairpin, so a left turn gets its rail on the right. The
// span is given as positions in main_points, not as section indexes.
json WorldBake::guardrails_json() const {
    json segs = json::array();
    const auto& sec = main_points.section;
    for (const auto& hp : roads.hairpins) {
        // The span runs from the last point before the hairpin to the first after it.
        int a = 0, b = (int)sec.size() - 1;
        // Relies on the picks ascending. For a hairpin over sections 20 to 30 and picks 0, 6, 11,
        // 17, 22, 28, 33, a ends at 3 (17 <= 17) and b at 6 (33 >= 33). Near a road end the first
        // or last point stays as the default.
        for (int k = 0; k < (int)sec.size(); ++k) {
            if (sec[k] <= hp.first - 3) a = k;
            if (sec[k] >= hp.last + 3) {
                b = k;
                break;
            }
        }
        segs.push_back({{"start_idx", a}, {"end_idx", b}, {"side", hp.turns_left ? "right" : "left"}});
    }
    return {{"segments", segs}};
}

json WorldBake::world_info_json() {
    // The lake's reach: the farthest shore point from the centre, to the next 10 m.
    double reach = 0.0;
    for (int i = 0; i < 720; ++i)
        reach = std::max(reach, len(lake_shore(2 * M_PI * i / 720) - V2{LAKE_CX, LAKE_CZ}));
    reach = std::ceil(reach / 10.0) * 10.0;
    return {{"lake", {{"center_x", LAKE_CX}, {"center_z", LAKE_CZ}, {"water_y", WATER_Y}, {"radius", reach}}},
            {"nainital_town", {{"x", 11180.0}, {"z", 7720.0}}},
            {"tallital", {{"x", TALLITAL_X}, {"z", TALLITAL_Z}}},
            {"kathgodam", {{"x", KATHGODAM_X}, {"z", KATHGODAM_Z}}}};
}

std::string WorldBake::water_obj(int segments) {
    // The lake's outline as a fan at the water level, faces up.
    std::string s = "# Nainital lake outline at the water level\no Lake\n";
    s += strf("v %.3f %.3f %.3f\n", LAKE_CX, WATER_Y, LAKE_CZ);
    for (int i = 0; i < segments; ++i) {
        V2 p = lake_shore(2 * M_PI * i / segments);
        s += strf("v %.3f %.3f %.3f\n", p.x, WATER_Y, p.z);
    }
    s += "vn 0 1 0\n";
    for (int i = 0; i < segments; ++i) {
        // OBJ counts vertices from 1 and the centre is number 1, so the shore starts at 2. The
        // remainder closes the ring: with 160 segments the last triangle joins 161 to 2.
        int a = 2 + i, b = 2 + (i + 1) % segments;
        V2 pa = lake_shore(2 * M_PI * i / segments), pb = lake_shore(2 * M_PI * ((i + 1) % segments) / segments);
        // Counter-clockwise seen from above: the cross product's y must point up.
        double cy = (pa.z - LAKE_CZ) * (pb.x - LAKE_CX) - (pa.x - LAKE_CX) * (pb.z - LAKE_CZ);
        // For shore offsets (1, 0) and (0, 1) in x and z, cy is 0 * 0 - 1 * 1 = -1, so the pair is
        // swapped.
        if (cy > 0)
            s += strf("f 1//1 %d//1 %d//1\n", a, b);
        else
            s += strf("f 1//1 %d//1 %d//1\n", b, a);
    }
    return s;
}

// Files written before a failure stay on disk, so after false the folder may hold a mix of new and
// old data.
bool WorldBake::run(const BakeOptions& o, std::string& error) {
    if (!roads.build()) {
        error = "the road layout could not be solved";
        return false;
    }
    // The order follows what each step reads: terrain needs the roads, places needs the point
    // lists, road_surface.json needs the points and the cut map chunks, and the forest further
    // down needs the finished terrain.
    terrain.build(roads);
    main_points = pick_points(roads.main);
    mall_points = pick_points(roads.mall);
    make_cut_maps();
    TextRaster text;
    if (!text.load(Files::join(o.font_dir, "NotoSans-Regular.ttf"),
                   Files::join(o.font_dir, "NotoSansDevanagari-Regular.ttf")))
        Log::warning("world_bake: Noto fonts not found in " + o.font_dir + " — boards use the plain stroke font");
    places.build(roads, main_points, mall_points, text);

    const std::string& d = o.data_dir;
    std::string heights(reinterpret_cast<const char*>(terrain.heights.data()), terrain.heights.size() * sizeof(float));
    if (!write(Files::join(d, "heights.bin"), heights, error)) return false;
    if (!write(Files::join(d, "road_surface.json"), Json::dump(road_surface_json(), 1), error)) return false;
    if (!write(Files::join(d, "road_surface.bin"), road_surface_bin(), error)) return false;
    if (!write(Files::join(d, "road_cut.bin"), std::string(cut_bytes.begin(), cut_bytes.end()), error)) return false;
    if (!write(Files::join(d, "road.json"), Json::dump(road_json()), error)) return false;
    if (!write(Files::join(d, "guardrails.json"), Json::dump(guardrails_json(), 1), error)) return false;
    if (!write(Files::join(d, "world_info.json"), Json::dump(world_info_json(), 1), error)) return false;
    if (!write(Files::join(d, "places.json"), Json::dump(places.doc, 1), error)) return false;
    forest.build(roads, terrain);
    if (!write(Files::join(d, "forest.json"), Json::dump(forest.doc()), error)) return false;
    if (!write(Files::join(d, "forest.bin"), forest.records(), error)) return false;
    const std::string& a = o.assets_dir;
    if (!write(Files::join(a, "models/water.obj"), water_obj(160), error)) return false;
    std::string atlas_path = Files::join(a, std::string(PlaceBake::ATLAS_FILE).substr(std::strlen("assets/")));
    // The boards are painted on their full tile grid and kept at half: read from
    // the road, a tile of 256 x 128 is more than a board covers on screen.
    if (!places.atlas.halved().write_png(atlas_path)) {
        error = "cannot write " + atlas_path;
        return false;
    }
    for (const auto& [name, img] : {std::pair<const char*, Image>{"nature/terrain_normal.png", GroundMaps::normals(terrain.heights)},
                                    std::pair<const char*, Image>{"nature/forest_mask.png", GroundMaps::forest_mask(forest)}}) {
        const std::string path = Files::join(a, name);
        if (!Files::make_dirs(Files::dirname(path)) || !img.write_png(path)) {
            error = "cannot write " + path;
            return false;
        }
    }
    if (!MapBake::relief(terrain, MapBake::MAP_W, MapBake::MAP_H).write_png(Files::join(a, "minimap.png"))) {
        error = "cannot write " + Files::join(a, "minimap.png");
        return false;
    }
    if (!o.preview_png.empty() && !MapBake::preview(terrain, roads, places.doc, text).write_png(o.preview_png)) {
        error = "cannot write " + o.preview_png;
        return false;
    }
    return true;
}

} // namespace hv
