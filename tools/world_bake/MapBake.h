#pragma once
// The minimap's base image (shaded relief with the lake; the game draws the roads
// itself) and a preview picture of the whole bake for people to look at.
#include "Image.h"
#include "PlaceBake.h"
#include "RoadPlan.h"
#include "TerrainBake.h"
#include "TextRaster.h"

namespace hv {

class MapBake {
public:
    static constexpr int MAP_W = 972, MAP_H = 1112; // 25 m a pixel, the world's aspect

    static Image relief(const TerrainBake& terrain, int w, int h);
    static Image preview(const TerrainBake& terrain, const RoadPlan& roads, const json& places, TextRaster& text);
};

} // namespace hv
