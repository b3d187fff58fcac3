// The road furniture's pictures as the bake writes them: the sign atlas in the
// tile grid the game reads, the kilometre faces with clear ground around their
// paint, and the lamps' glow fading from the middle to nothing at the edges.
#include <gtest/gtest.h>
#include <stb_image.h>

#include "BakeFixture.h"
#include "RoadSignBaker.h"
#include "engine/core/Files.h"

using namespace hvtest;

namespace {

struct Decoded {
    int w = 0, h = 0, c = 0;
    std::vector<unsigned char> px;
    glm::ivec4 at(int x, int y) const {
        const unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * size_t(c)];
        return {p[0], p[1], p[2], c == 4 ? p[3] : 255};
    }
};

Decoded load(const std::string& path) {
    Decoded d;
    std::string bytes;
    if (!hv::Files::read(path, bytes)) return d;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                              &d.w, &d.h, &d.c, 0);
    if (!px) return d;
    d.px.assign(px, px + size_t(d.w) * size_t(d.h) * size_t(d.c));
    stbi_image_free(px);
    return d;
}

bool red(glm::ivec4 p) { return p.r > 150 && p.g < 60 && p.b < 60; }
bool white(glm::ivec4 p) { return p.r > 220 && p.g > 220 && p.b > 220; }

class RoadSigns : public BakedAssets {};

} // namespace

TEST_F(RoadSigns, SignAtlasFollowsTheTileGrid) {
    ASSERT_TRUE(baked());
    const Decoded a = load(dir() + "/" + hv::RoadSignBaker::SIGN_ATLAS);
    // Kept at half the grid it is painted on: `at` reads in the grid's units.
    ASSERT_EQ(a.w, hv::RoadSignBaker::ATLAS_W / 2);
    ASSERT_EQ(a.h, hv::RoadSignBaker::ATLAS_H / 2);
    auto at = [&](int x, int y) { return a.at(x / 2, y / 2); };
    // The speed limits (square tiles 4 and 5): a white middle in a red ring.
    for (int x0 : {0, 256}) {
        EXPECT_TRUE(white(at(x0 + 128, 256 + 60))) << x0;
        EXPECT_TRUE(red(at(x0 + 128, 256 + 34))) << x0;
    }
    // The hairpin warnings (tiles 0 and 1): a red triangle's edge.
    EXPECT_TRUE(red(at(128, 30)));
    EXPECT_TRUE(red(at(256 + 128, 30)));
    // Wide boards from y 512 in 512 x 256 tiles, each framed in its letters' colour.
    for (int i = 0; i < 12; ++i) {
        const int x0 = 512 * (i % 2), y0 = 512 + 256 * (i / 2);
        const glm::ivec4 frame = at(x0 + 4, y0 + 128), ground = at(x0 + 14, y0 + 128);
        EXPECT_GT(std::abs(frame.r - ground.r) + std::abs(frame.g - ground.g) + std::abs(frame.b - ground.b), 150)
            << "board " << i;
    }
}

TEST_F(RoadSigns, KilometreFacesAndLampGlow) {
    ASSERT_TRUE(baked());
    using B = hv::RoadSignBaker;
    const Decoded km = load(dir() + "/" + B::KM_FACES);
    ASSERT_EQ(km.c, 4);
    ASSERT_EQ(km.w, B::KM_COLS * B::KM_TILE_W);
    ASSERT_EQ(km.h, 2 * B::KM_MAX / B::KM_COLS * B::KM_TILE_H);
    // Every tile has paint and clear ground.
    for (int t = 0; t < 2 * B::KM_MAX; t += 13) {
        const int x0 = (t % B::KM_COLS) * B::KM_TILE_W, y0 = (t / B::KM_COLS) * B::KM_TILE_H;
        int paint = 0, clear = 0;
        for (int y = y0; y < y0 + B::KM_TILE_H; ++y)
            for (int x = x0; x < x0 + B::KM_TILE_W; ++x)
                (km.at(x, y).a > 128 ? paint : clear) += 1;
        EXPECT_GT(paint, 100) << t;
        EXPECT_GT(clear, paint) << t;
    }
    const Decoded glow = load(dir() + "/" + B::LAMP_GLOW);
    ASSERT_EQ(glow.w, 64);
    ASSERT_EQ(glow.h, 64);
    EXPECT_GT(glow.at(32, 32).a, 240);
    EXPECT_EQ(glow.at(32, 0).a, 0);
    EXPECT_EQ(glow.at(0, 0).a, 0);
}
