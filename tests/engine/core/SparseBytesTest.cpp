#include <gtest/gtest.h>

#include "engine/core/SparseBytes.h"

namespace hv {

TEST(SparseBytes, ReadsFillUntilWrittenAndHoldsOnlyWrittenTiles) {
    // 70 x 40: the last column and row of tiles are partial.
    SparseBytes g(70, 40, 255);
    EXPECT_EQ(g.at(0, 0), 255);
    EXPECT_EQ(g.at(69, 39), 255);
    EXPECT_EQ(g.tile_bytes(), 0u);
    g.edit(69, 39) = 7;
    g.edit(64, 32) = 9; // the same tile
    g.edit(0, 0) = 1;
    EXPECT_EQ(g.tile_bytes(), size_t(2) * SparseBytes::TILE * SparseBytes::TILE);
    EXPECT_EQ(g.at(69, 39), 7);
    EXPECT_EQ(g.at(64, 32), 9);
    EXPECT_EQ(g.at(0, 0), 1);
    // The rest of a made tile, and tiles never written, still read the fill.
    EXPECT_EQ(g.at(65, 32), 255);
    EXPECT_EQ(g.at(31, 31), 255);
    EXPECT_EQ(g.at(32, 0), 255);
    // Outside the grid reads the fill, whatever a neighbouring tile holds.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {70, 39}, {69, 40}, {1 << 30, 5}})
        EXPECT_EQ(g.at(x, y), 255) << x << "," << y;
    // A grid of nothing reads the fill everywhere.
    EXPECT_EQ(SparseBytes(0, 0, 3).at(0, 0), 3);
    EXPECT_EQ(SparseBytes().at(5, 5), 0);
}

} // namespace hv
