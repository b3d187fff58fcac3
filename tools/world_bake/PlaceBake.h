#pragma once
// The named places along the road (places.json) and the board atlas they name.
#include <string>
#include <vector>

#include "Image.h"
#include "RoadPlan.h"
#include "TextRaster.h"
#include "engine/core/Json.h"

namespace hv {

// A road's points as road.json lists them, with their horizontal running length.
struct RoadPoints {
    std::vector<int> section;    // section index in its road
    std::vector<double> cumdist; // metres from the road's first point
};

class PlaceBake {
public:
    static constexpr int TILE_W = 512, TILE_H = 256, COLS = 4;
    static constexpr const char* ATLAS_FILE = "assets/nature/place_boards.png";

    // Fills `doc` (the content of places.json) and draws `atlas`.
    void build(const RoadPlan& roads, const RoadPoints& main_pts, const RoadPoints& mall_pts, TextRaster& text);

    json doc;
    Image atlas;

private:
    void draw_stop(int tile, const std::string& name, const std::string& name_hi, TextRaster& text);
    void draw_direction(int tile, const json& lines, TextRaster& text);
};

} // namespace hv
