// The lake's surface: the fill of the basin from its centre, the rim over the
// shore, the grids it refuses, and the outline model it starts from.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/Mesh.h"
#include "game/nature/LakeModel.h"
#include "game/nature/LakeSurface.h"

using namespace hv;

namespace {

// A round basin 200 m across around (500, 500), and a separate hollow to the east.
float bowl(float x, float z) {
    const float d = glm::length(glm::vec2(x, z) - glm::vec2(500, 500));
    const float h = glm::length(glm::vec2(x, z) - glm::vec2(800, 500));
    if (h < 40.0f) return 90.0f;
    return d < 100.0f ? 90.0f : 110.0f;
}

} // namespace

TEST(LakeSurface, FillsTheBasinAndARimButNotTheOtherHollow) {
    const glm::vec4 zone(300, 300, 900, 700);
    const LakeSurface::Result r = LakeSurface::fill(zone, {500, 500}, 100.0f, bowl);
    ASSERT_TRUE(r.mesh);
    EXPECT_EQ(r.nx, int(std::ceil(600 / 13.5)));
    EXPECT_EQ(r.nz, int(std::ceil(400 / 13.5)));
    // The basin is about pi * 100^2 / 13.5^2 = 172 squares, plus its rim.
    EXPECT_GT(r.squares, 150);
    EXPECT_LT(r.squares, 320);
    EXPECT_EQ(r.mesh->indices.size(), size_t(r.squares) * 6);
    // Neighbouring squares share their corners: a square's four, and fewer for each beside it.
    EXPECT_LT(r.mesh->positions.size(), size_t(r.squares) * 2);
    EXPECT_GT(r.mesh->positions.size(), size_t(r.squares));
    bool east = false;
    for (const glm::vec3& p : r.mesh->positions) {
        EXPECT_FLOAT_EQ(p.y, 100.0f);
        east = east || p.x > 760.0f;
    }
    EXPECT_FALSE(east) << "the hollow beyond the dry ground stays dry";
    for (const glm::vec3& n : r.mesh->normals)
        EXPECT_EQ(n, glm::vec3(0, 1, 0));
}

TEST(LakeSurface, StopsAtNineHundredMetres) {
    // Low ground everywhere: the fill reaches out to 900 m from the centre and no further.
    const LakeSurface::Result r =
        LakeSurface::fill({0, 0, 2600, 400}, {100, 200}, 100.0f, [](float, float) { return 0.0f; });
    ASSERT_TRUE(r.mesh);
    float far = 0;
    for (const glm::vec3& p : r.mesh->positions)
        far = std::max(far, p.x);
    EXPECT_LT(far, 100 + 900 + 2 * 13.5f + 1);
    EXPECT_GT(far, 100 + 900 - 13.5f);
}

TEST(LakeSurface, RefusesGridsTooSmallOrTooLarge) {
    auto low = [](float, float) { return 0.0f; };
    EXPECT_FALSE(LakeSurface::fill({0, 0, 10, 500}, {10, 10}, 1, low).mesh) << "one square wide";
    EXPECT_FALSE(LakeSurface::fill({0, 0, 3000, 3000}, {10, 10}, 1, low).mesh) << "over 40000 squares";
    EXPECT_FALSE(LakeSurface::fill({0, 0, -5, 100}, {10, 10}, 1, low).mesh);
    EXPECT_FALSE(LakeSurface::fill({0, 0, NAN, 100}, {10, 10}, 1, low).mesh);
    // A dry centre still gets its own square and the ring around it.
    const LakeSurface::Result dry = LakeSurface::fill({0, 0, 135, 135}, {60, 60}, 1, [](float, float) { return 5.0f; });
    EXPECT_EQ(dry.squares, 5);
}

TEST(LakeModel, ReadsFacesAndTheBox) {
    const LakeModel m = LakeModel::parse("# lake\no Lake\nv 0 5 0\nv 10 5 0\nv 10 5 20\nv -4 5 20\nvn 0 1 0\n"
                                         "f 1//1 2//1 3//1 4//1\n");
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m.mesh->triangle_count(), 2u);
    EXPECT_EQ(m.bounds, glm::vec4(-4, 0, 10, 20));
    EXPECT_TRUE(LakeModel::parse("v 0 0 0\nv 1 0 0\nv 0 0 1\nf -3 -2 -1\n").ok()) << "indices from the end";
}

TEST(LakeModel, RefusesBrokenFiles) {
    const char* bad[] = {
        "",                                       // nothing
        "v 0 0 0\nv 1 0 0\nv 0 0 1\n",            // no face
        "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 4\n",   // index past the end
        "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 0 1 2\n",   // OBJ counts from 1
        "v 0 nan 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n", // not a number
        "v 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n",     // short vertex
        "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2\n",     // short face
        "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 x\n",   // not an index
    };
    for (const char* text : bad)
        EXPECT_FALSE(LakeModel::parse(text).ok()) << text;
}
