#pragma once
// Writes the game's data folder and the baked assets from the fixed seed: the same
// bytes on every run.
//
// road_cut.bin: one byte per pixel for every refined chunk, in the order of
// road_surface.json "cut_maps" / "chunks". A chunk's map covers its 810 x 926.67 m
// rectangle, row 0 at the chunk's low z, column 0 at its low x, pixel centres at
// (i + 0.5) / width and (j + 0.5) / height of it. The byte is the horizontal
// distance from the pixel centre to the nearest road centre line, over twice the
// corridor half-width: v = round(255 * min(d / (2 * cut), 1)). So 0 is the centre
// line, about 128 is the corridor's edge ("cut_dist"), and 255 is open ground; the
// terrain shader reads d = v / 255 * 2 * cut_dist.
#include <array>
#include <string>
#include <vector>

#include "ForestBake.h"
#include "PlaceBake.h"
#include "RoadPlan.h"
#include "TerrainBake.h"

namespace hv {

struct BakeOptions {
    std::string data_dir;
    std::string assets_dir;
    std::string preview_png; // empty: no preview
    std::string font_dir;    // holds NotoSans-Regular.ttf and NotoSansDevanagari-Regular.ttf
};

class WorldBake {
public:
    static constexpr int CUT_W = 256, CUT_H = 256;
    static constexpr int POINT_EVERY_2 = 11; // road.json points every 5.5 sections (22 m)

    // Bakes everything; false with a message on the first write that fails.
    bool run(const BakeOptions& options, std::string& error);

    RoadPlan roads;
    TerrainBake terrain;
    RoadPoints main_points, mall_points;
    std::vector<std::array<int, 2>> fine_chunks;
    std::vector<uint8_t> cut_bytes;
    PlaceBake places;
    ForestBake forest;

    static RoadPoints pick_points(const RoadLine& line);
    static std::string water_obj(int segments);

private:
    void make_cut_maps();
    json road_surface_json() const;
    std::string road_surface_bin() const;
    json road_json() const;
    json guardrails_json() const;
    static json world_info_json();
};

} // namespace hv
