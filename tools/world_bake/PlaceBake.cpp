/*
 * Places the villages along the baked roads and paints their signs into one atlas picture. build
 * walks the place table, snaps each entry to a road point, moves it sideways and records it in
 * doc, then adds the direction boards from the distances it has just gathered. A single tile
 * counter numbers stop signs first and direction boards after them, and the atlas is sized once
 * that count is final. The drawing methods then fill the numbered tiles, so they need the atlas
 * allocated beforehand.
 */
#include "PlaceBake.h"

#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Rng.h"

namespace hv {

using namespace WorldGeo;

namespace {

// One row of the place table. `stop` gives the place a sign and an atlas tile, `off` is the
// sideways distance in metres before random variation, and `mall` measures `dist` along the mall
// road, where it is not rescaled.
struct PlaceDef {
    const char* name;
    const char* name_hi;
    const char* kind;
    double dist; // nominal road distance on a 33.9 km climb; < 0 counts back from the road's end
    bool stop;
    double off;
    bool mall;
};

// In road order, as the villages follow one another on the climb.
const PlaceDef PLACES[] = {
    {"Kathgodam", "काठगोदाम", "town", 60, true, 40, false},
    {"Byura", "ब्यूरा", "village", 1150, false, 90, false},
    {"Harigarh Dalipsingh", "हरिगढ़ दलीपसिंह", "village", 1800, false, 120, false},
    {"Balueti", "बलुएटी", "village", 2350, false, 80, false},
    {"Ranibagh", "रानीबाग", "village", 3000, true, 30, false},
    {"Baliyanala", "बलियानाला", "village", 4700, false, 70, false},
    {"Basutiya", "बसुटिया", "village", 6200, true, 60, false},
    {"Bhujiyaghat", "भुजियाघाट", "village", 7900, true, 40, false},
    {"Dogra", "डोगरा", "hamlet", 9300, false, 110, false},
    {"Dogaon", "दोगाँव", "village", 10900, true, 50, false},
    {"Matiyali Thok", "मटियाली थोक", "hamlet", 12900, false, 130, false},
    {"Jeolikote", "ज्योलीकोट", "village", 15400, true, 35, false},
    {"Belwakhan", "बेलवाखान", "village", 17500, true, 60, false},
    {"Riya", "रिया", "hamlet", 19500, false, 100, false},
    {"Naikhana", "नैखाना", "village", 21600, true, 50, false},
    {"Aurakhan", "औराखान", "hamlet", 23700, false, 90, false},
    {"Maneri", "मनेरी", "village", 26000, true, 60, false},
    {"Durgapur", "दुर्गापुर", "village", 28700, true, 50, false},
    {"Tallital", "तल्लीताल", "suburb", -40, true, 20, false},
    {"Hydel", "हाइडल", "neighbourhood", 380, false, 30, true},
    {"Nainital", "नैनीताल", "town", 950, true, 60, true},
    {"Mallital", "मल्लीताल", "suburb", -40, false, 25, true},
};

// Built once on first use from the table, plus two towns that appear on direction boards without
// being places here. A name that is missing is drawn on one line by draw_direction.
const std::map<std::string, std::string>& hindi_names() {
    static const std::map<std::string, std::string> m = [] {
        std::map<std::string, std::string> r;
        for (const auto& p : PLACES)
            r[p.name] = p.name_hi;
        r["Bhimtal"] = "भीमताल";
        r["Bhowali"] = "भवाली";
        return r;
    }();
    return m;
}

// Scans the whole list; on a tie the earlier point wins. An empty list returns 0, which is not a
// valid index, so callers need at least one point.
size_t nearest_index(const std::vector<double>& cum, double d) {
    size_t best = 0;
    for (size_t i = 0; i < cum.size(); ++i)
        if (std::fabs(cum[i] - d) < std::fabs(cum[best] - d)) best = i;
    return best;
}

// Rounds to whole kilometres but never below 1, so 400 m reads "1 km". The 1L matches lround's
// long, as std::max needs both arguments of one type.
std::string km_text(double metres) { return strf("%d km", (int)std::max(1L, std::lround(metres / 1000.0))); }

double round_to(double v, double step) { return std::round(v / step) * step; }

} // namespace

// Both point lists must be non-empty, since their last cumulative distance is read at once, and
// `section` must run parallel to `cumdist`. The generator is seeded here, so the random placement
// does not depend on earlier calls.
void PlaceBake::build(const RoadPlan& roads, const RoadPoints& main_pts, const RoadPoints& mall_pts, TextRaster& text) {
    Rng rng(SEED, 131);
    const double total = main_pts.cumdist.back();
    const double mall_total = mall_pts.cumdist.back();
    // Stretches the nominal distances to the road as baked. With a 30510 m road the scale is 0.9,
    // so a place at 3000 lands near 2700, while -40 stays 40 m before the end.
    const double scale = total / 33900.0;
    doc = json::object();
    doc["credit"] = "Place names, roads and ground made by the Hillvane Drive world bake";
    doc["source"] = "Hillvane world bake, seed 20261119";
    json places = json::array();
    int tile = 0;
    std::vector<std::pair<std::string, std::string>> stop_tiles;
    std::map<std::string, double> at;
    for (const PlaceDef& p : PLACES) {
        const RoadLine& line = p.mall ? roads.mall : roads.main;
        const RoadPoints& pts = p.mall ? mall_pts : main_pts;
        double along =
            p.mall ? (p.dist < 0 ? mall_total + p.dist : p.dist) : (p.dist < 0 ? total + p.dist : p.dist * scale);
        size_t j = nearest_index(pts.cumdist, along);
        const RoadSection& s = line.sec[pts.section[j]];
        // Drawn for mall places too, though their side is replaced below. Each place makes the
        // same two random calls in table order, so inserting or moving a row shifts the side and
        // offset of those after it.
        double side = rng.randf() < 0.5 ? -1.0 : 1.0;
        if (p.mall) {
            // Mall Road places lie on the town side, away from the water.
            V2 r = right_of({s.tx, s.tz});
            // lake_q grows away from the water, so comparing it 30 m to one side with its value on
            // the road picks the side that leads away.
            side = lake_q(s.x + r.x * 30, s.z + r.z * 30) > lake_q(s.x, s.z) ? 1.0 : -1.0;
        }
        double off = p.off * rng.randf_range(0.8, 1.2);
        V2 r = right_of({s.tx, s.tz});
        json e;
        e["name"] = p.name;
        e["name_hi"] = p.name_hi;
        e["kind"] = p.kind;
        // Clamping keeps a place at least 1 m inside the world even when the road runs near the
        // border.
        e["x"] = round_to(clamp(s.x + r.x * side * off, 1, WORLD_W - 1), 0.1);
        e["z"] = round_to(clamp(s.z + r.z * side * off, 1, WORLD_D - 1), 0.1);
        // The distance is that of the snapped road point, not the requested one. Mall places
        // continue from the main road's end: 950 m along the mall is total + 950.
        double dist = (p.mall ? total : 0.0) + pts.cumdist[j];
        e["dist_m"] = round_to(dist, 0.1);
        e["off_m"] = round_to(off, 0.1);
        e["board"] = p.stop;
        e["road"] = p.mall ? "mall" : "main";
        if (p.stop) {
            e["tile"] = tile++;
            stop_tiles.push_back({p.name, p.name_hi});
        }
        at[p.name] = dist;
        places.push_back(e);
    }
    doc["places"] = places;

    // `to` holds distances from the start of the main road, and the board at d shows the
    // difference. Each call takes the next tile, so the order of the calls below fixes the tile
    // numbers.
    auto board = [&](const std::string& key, double d, std::vector<std::pair<std::string, double>> to) {
        json lines = json::array();
        for (auto& t : to)
            lines.push_back(json::array({t.first, km_text(t.second - d)}));
        json b;
        b["key"] = key;
        b["dist_m"] = round_to(d, 0.1);
        b["tile"] = tile++;
        b["lines"] = lines;
        return b;
    };
    json boards = json::array();
    // The start board counts Nainital from 150 m up the road, where it stands.
    boards.push_back(
        board("start", 150.0, {{"Ranibagh", at["Ranibagh"]}, {"Jeolikote", at["Jeolikote"]}, {"Nainital", total}}));
    // This fork hangs on the name in the table: at[] on an unknown name would quietly insert 0 and
    // shift the board. Bhimtal is not on the baked roads, so its 19 km is added to the fork's own
    // position.
    double fork = at["Ranibagh"] + 320.0;
    boards.push_back(board("ranibagh_fork", fork, {{"Bhimtal", fork + 19000.0}, {"Nainital", total}}));
    double bh = at["Jeolikote"] + 380.0;
    boards.push_back(board("bhowali_fork", bh, {{"Bhowali", bh + 11600.0}, {"Nainital", total}}));
    doc["direction_boards"] = boards;

    // Rounds up, so a partly filled last row still gets space. The 12 stops and 3 boards make 15
    // tiles, which in 4 columns would need 4 rows.
    int rows = (tile + COLS - 1) / COLS;
    doc["atlas"] = {{"file", ATLAS_FILE}, {"tile", json::array({TILE_W, TILE_H})}, {"cols", COLS}, {"rows", rows}};
    atlas = Image(COLS * TILE_W, rows * TILE_H, {0.05, 0.3, 0.16, 1});
    // The list index serves as the tile number because stops took their tiles from 0 in this same
    // order, before the boards took any.
    for (size_t i = 0; i < stop_tiles.size(); ++i)
        draw_stop((int)i, stop_tiles[i].first, stop_tiles[i].second, text);
    for (const json& b : boards)
        draw_direction(b["tile"].get<int>(), b["lines"], text);
}

namespace {
// Paints the tile's background and a white border 6 pixels thick, set 8 pixels in. It covers the
// whole tile, so it must run before the text.
void frame(Image& img, int x0, int y0) {
    Rgba green{0.05, 0.34, 0.17, 1}, white{0.97, 0.97, 0.95, 1};
    img.fill_rect(x0, y0, x0 + PlaceBake::TILE_W, y0 + PlaceBake::TILE_H, green);
    img.fill_rect(x0 + 8, y0 + 8, x0 + PlaceBake::TILE_W - 8, y0 + 14, white);
    img.fill_rect(x0 + 8, y0 + PlaceBake::TILE_H - 14, x0 + PlaceBake::TILE_W - 8, y0 + PlaceBake::TILE_H - 8, white);
    img.fill_rect(x0 + 8, y0 + 8, x0 + 14, y0 + PlaceBake::TILE_H - 8, white);
    img.fill_rect(x0 + PlaceBake::TILE_W - 14, y0 + 8, x0 + PlaceBake::TILE_W - 8, y0 + PlaceBake::TILE_H - 8, white);
}

// The largest size up to `px` at which the text fits `room` pixels.
double fit(TextRaster& text, const std::string& s, double px, double room) {
    double w = text.width(s, px);
    // Takes width as proportional to size: text 500 wide at 84 with room for 250 comes out at 42.
    // Text that already fits is not enlarged.
    return w > room ? px * room / w : px;
}
} // namespace

// Tiles run left to right, then down. Each name is fitted separately, so a long one shrinks
// without changing the other, and its width is measured again at the fitted size to centre it.
void PlaceBake::draw_stop(int t, const std::string& name, const std::string& name_hi, TextRaster& text) {
    int x0 = (t % COLS) * TILE_W, y0 = (t / COLS) * TILE_H;
    frame(atlas, x0, y0);
    Rgba white{0.97, 0.97, 0.95, 1};
    double room = TILE_W - 60;
    double ph = fit(text, name_hi, 84, room);
    text.draw(atlas, name_hi, x0 + (TILE_W - text.width(name_hi, ph)) / 2, y0 + 118, ph, white);
    double pe = fit(text, name, 66, room);
    text.draw(atlas, name, x0 + (TILE_W - text.width(name, pe)) / 2, y0 + 212, pe, white);
}

void PlaceBake::draw_direction(int t, const json& lines, TextRaster& text) {
    int x0 = (t % COLS) * TILE_W, y0 = (t / COLS) * TILE_H;
    frame(atlas, x0, y0);
    Rgba white{0.97, 0.97, 0.95, 1};
    // At least 1, so an empty list does not divide by zero below; the tile then shows just its
    // frame.
    int n = std::max<int>(1, (int)lines.size());
    double row = (TILE_H - 36.0) / n;
    for (int i = 0; i < (int)lines.size(); ++i) {
        std::string name = lines[i][0].get<std::string>(), km = lines[i][1].get<std::string>();
        double top = y0 + 18 + row * i;
        // Text sizes follow the row height up to a cap, so more lines mean smaller text: a 60
        // pixel row gives 33 for the distance and 24 for the name.
        double pk = std::min(46.0, row * 0.55);
        double kw = text.width(km, pk);
        text.draw(atlas, km, x0 + TILE_W - 30 - kw, top + row * 0.5 + pk * 0.36, pk, white);
        auto hi = hindi_names().find(name);
        // The distance is measured first because the name gets what it leaves: 30 pixels of margin
        // on each side and a gap of 20 between them.
        double room = TILE_W - 80 - kw;
        double px = std::min(34.0, row * 0.4);
        // With a Hindi name the row is split, Hindi above and Latin below. Otherwise the single
        // name is drawn 1.2 times larger near the middle of the row.
        if (hi != hindi_names().end()) {
            text.draw(atlas, hi->second, x0 + 30, top + row * 0.44, fit(text, hi->second, px, room), white);
            text.draw(atlas, name, x0 + 30, top + row * 0.9, fit(text, name, px, room), white);
        } else {
            text.draw(atlas, name, x0 + 30, top + row * 0.66, fit(text, name, px * 1.2, room), white);
        }
    }
}

} // namespace hv
