// The baked textures decode, tile without a seam, and the normal maps are normal maps.
#include <cmath>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "BakeFixture.h"
#include "TextureBaker.h"
#include "engine/core/Files.h"

using namespace hvtest;

namespace {

// Decodes each texture in a table and measures its first channel: the steps across the wrapped
// edges against steps in the middle, and the spread around the mean. Rows marked as normal maps
// also have their pixels unpacked into vectors and checked for length and direction. A separate
// test calls the baker's tile_noise directly and compares values one period apart.
struct TexCase {
    const char* path;
    int channels;
    bool normal_map;
};

const TexCase TEXTURES[] = {
    {"nature/noise.png", 4, false},    {"nature/grass_diff.jpg", 3, false},
    {"nature/grass_nor.jpg", 3, true}, {"nature/rock_diff.jpg", 3, false},
    {"nature/rock_nor.jpg", 3, true},  {"polyhaven/forest_floor_diff.jpg", 3, false},
    {"temple/masonry.png", 3, false},  {"temple/paving.png", 3, false},
};

class BakedTexture : public BakedAssets, public ::testing::WithParamInterface<TexCase> {};

TEST_P(BakedTexture, DecodesTilesAndHasDetail) {
    ASSERT_TRUE(baked());
    std::string bytes;
    ASSERT_TRUE(hv::Files::read(dir() + "/" + GetParam().path, bytes));
    int w = 0, h = 0, c = 0;
    // The final 0 keeps the file's own channel count, which the check below needs and which `at`
    // uses as its stride.
    unsigned char* px =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), &w, &h, &c, 0);
    ASSERT_NE(px, nullptr) << GetParam().path;
    EXPECT_EQ(c, GetParam().channels);
    EXPECT_GE(w, 32);
    EXPECT_EQ(w, h);
    auto at = [&](int x, int y, int k) {
        return float(px[(size_t(y) * size_t(w) + size_t(x)) * size_t(c) + size_t(k)]);
    };
    // A seam shows when the wrap-around step is much larger than the steps inside.
    double inner = 0, wrap = 0, mean = 0, var = 0;
    // Each row adds one step between the two middle columns and one from the last column round to
    // the first; the next loop does the same for the columns.
    for (int y = 0; y < h; ++y) {
        inner += std::fabs(at(w / 2, y, 0) - at(w / 2 - 1, y, 0));
        wrap += std::fabs(at(0, y, 0) - at(w - 1, y, 0));
    }
    for (int x = 0; x < w; ++x) {
        inner += std::fabs(at(x, h / 2, 0) - at(x, h / 2 - 1, 0));
        wrap += std::fabs(at(x, 0, 0) - at(x, h - 1, 0));
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mean += at(x, y, 0);
    mean /= double(w) * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            var += (at(x, y, 0) - mean) * (at(x, y, 0) - mean);
    var /= double(w) * h;
    // Both sums hold w + h steps, so this limits the average wrap step to twice the inner one plus
    // 4 levels. With an inner average of 3, the wrap average must stay below 10. The fixed 4 keeps
    // very smooth textures from failing over tiny steps.
    EXPECT_LT(wrap, inner * 2.0 + 4.0 * (w + h)) << GetParam().path << " has a seam";
    EXPECT_GT(std::sqrt(var), 4.0) << GetParam().path << " is flat";
    if (GetParam().normal_map) {
        double blue = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Bytes 0 to 255 map to -1 to 1, so (128, 128, 255) unpacks to nearly (0, 0, 1).
                // Rounding keeps lengths from being exactly 1, hence the tolerance.
                float nx = at(x, y, 0) / 127.5f - 1, ny = at(x, y, 1) / 127.5f - 1, nz = at(x, y, 2) / 127.5f - 1;
                EXPECT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 1.0f, 0.12f);
                blue += nz;
            }
        EXPECT_GT(blue / (double(w) * h), 0.7) << "normals mostly face out of the surface";
    }
    // The checks since the decode are EXPECTs, which carry on after a failure, so this is reached;
    // an ASSERT among them would leak the pixels.
    stbi_image_free(px);
}

INSTANTIATE_TEST_SUITE_P(All, BakedTexture, ::testing::ValuesIn(TEXTURES),
                         [](const ::testing::TestParamInfo<TexCase>& i) {
                             // Test names may not hold slashes or dots, so nature/noise.png
                             // becomes nature_noise_png. The results must stay unique.
                             std::string s = i.param.path;
                             for (auto& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST(TileNoise, RepeatsOverItsPeriodAndStaysInRange) {
    for (int period : {2, 4, 8}) {
        for (float x : {0.0f, 0.37f, 1.5f}) {
            for (float y : {0.0f, 0.8f, 1.25f}) {
                float a = hv::TextureBaker::tile_noise(x, y, period, 4, 7);
                // The shifted coordinate rounds differently as a float, so the values are compared
                // within a tolerance.
                EXPECT_NEAR(a, hv::TextureBaker::tile_noise(x + float(period), y, period, 4, 7), 1e-4f);
                EXPECT_NEAR(a, hv::TextureBaker::tile_noise(x, y + float(period), period, 4, 7), 1e-4f);
                EXPECT_GE(a, 0.0f);
                EXPECT_LE(a, 1.0f);
            }
        }
    }
}

} // namespace
