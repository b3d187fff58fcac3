// The terrain's normal map and forest mask: flat ground faces up, a slope tilts
// its normal downhill, and the mask lights up where trees stand and nowhere else.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "GroundMaps.h"
#include "WorldGeo.h"

using namespace hv;

TEST(GroundMaps, NormalsFaceUpOnFlatGroundAndLeanDownhill) {
    std::vector<float> h(size_t(WorldGeo::GRID) * WorldGeo::GRID, 100.0f);
    // A slope rising along +x over columns 400..500: ten metres per cell.
    for (int r = 0; r < WorldGeo::GRID; ++r)
        for (int c = 400; c < WorldGeo::GRID; ++c)
            h[size_t(r) * WorldGeo::GRID + size_t(c)] = 100.0f + 10.0f * float(std::min(c, 500) - 400);
    const Image n = GroundMaps::normals(h);
    ASSERT_EQ(n.width(), WorldGeo::GRID);
    ASSERT_EQ(n.height(), WorldGeo::GRID);
    const Rgba flat = n.get(100, 100);
    EXPECT_NEAR(flat.r, 0.5, 0.01);
    EXPECT_NEAR(flat.g, 1.0, 0.01);
    EXPECT_NEAR(flat.b, 0.5, 0.01);
    const Rgba slope = n.get(450, 300);
    EXPECT_LT(slope.r, 0.5 - 0.02) << "the normal leans towards -x, downhill";
    EXPECT_NEAR(slope.b, 0.5, 0.01);
    // Wrong-sized heights give flat ground rather than garbage.
    EXPECT_NEAR(GroundMaps::normals({1.0f, 2.0f}).get(3, 3).g, 1.0, 0.01);
}

TEST(GroundMaps, ForestMaskShowsTreesNotGroundCover) {
    ForestBake forest;
    const auto& kinds = ForestBake::kinds();
    auto kind = [&](const char* k) { return int(std::find(kinds.begin(), kinds.end(), k) - kinds.begin()); };
    // A stand of broadleaves 4 m apart over 80 m at one spot, ferns and grass at another.
    for (int i = 0; i < 400; ++i) {
        ForestBake::Plant p;
        p.kind = kind("broadleaf_a");
        p.x = 4976.0f + float(i % 20) * 4.0f;
        p.z = 5968.0f + float(i / 20) * 4.0f;
        forest.plants.push_back(p);
        p.kind = i % 2 ? kind("fern") : kind("grass");
        p.x += 3000.0f;
        forest.plants.push_back(p);
    }
    const Image m = GroundMaps::forest_mask(forest);
    const double tw = WorldGeo::WORLD_W / GroundMaps::MASK_PX, td = WorldGeo::WORLD_D / GroundMaps::MASK_PX;
    EXPECT_GT(m.get(int(5016 / tw), int(6008 / td)).r, 0.5);
    EXPECT_NEAR(m.get(int(8016 / tw), int(6008 / td)).r, 0.0, 1e-6) << "ferns and grass are no forest";
    EXPECT_NEAR(m.get(10, 10).r, 0.0, 1e-6);
}
