// Every solid the builder makes faces outward: a flipped face would vanish
// under back-face culling or light from inside.
#include <functional>

#include <gtest/gtest.h>

#include "MeshBuilder.h"

namespace {

// Builds solids with hv::MeshBuilder and checks the triangles that come out. The first test gives
// each shape in a table a fresh builder and compares its face normals with the direction away from
// the shape's centre. The second shifts a box by a transform, then adds a triangle without area
// and expects the count to stay put.
struct Shape {
    const char* name;
    std::function<void(hv::MeshBuilder&)> make;
    glm::vec3 centre;
};

TEST(MeshBuilder, ClosedSolidsFaceOutward) {
    const Shape shapes[] = {
        {"box", [](hv::MeshBuilder& b) { b.box(glm::vec3(1, 2, 3), glm::vec3(0.5f, 1, 2)); }, glm::vec3(1, 2, 3)},
        {"frustum",
         [](hv::MeshBuilder& b) { b.frustum(glm::vec3(0), glm::vec2(1, 0.5f), 1.0f, glm::vec2(0.5f, 0.3f)); },
         glm::vec3(0, 0.5f, 0)},
        {"beam", [](hv::MeshBuilder& b) { b.beam(glm::vec3(0), glm::vec3(1, 2, -1), 0.2f, 0.3f); },
         glm::vec3(0.5f, 1, -0.5f)},
        {"cylinder", [](hv::MeshBuilder& b) { b.cylinder(glm::vec3(0, 0, 0), glm::vec3(0, 0, 2), 0.5f, 0.4f, 12); },
         glm::vec3(0, 0, 1)},
        {"ellipsoid", [](hv::MeshBuilder& b) { b.ellipsoid(glm::vec3(0, 1, 0), glm::vec3(1, 0.5f, 0.7f), 10, 6); },
         glm::vec3(0, 1, 0)},
        {"loft",
         [](hv::MeshBuilder& b) {
             hv::LoftRing a{{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}};
             hv::LoftRing c{{{1, 0, 2}, {0, 1, 2}, {-1, 0, 2}, {0, -1, 2}}};
             b.loft({a, c});
         },
         glm::vec3(0, 0, 1)},
    };
    for (const auto& s : shapes) {
        hv::MeshBuilder b;
        s.make(b);
        ASSERT_FALSE(b.empty()) << s.name;
        for (const auto& g : b.groups()) {
            const auto& v = g.second;
            for (size_t i = 0; i + 2 < v.size(); i += 3) {
                glm::vec3 mid = (v[i].pos + v[i + 1].pos + v[i + 2].pos) / 3.0f;
                // This holds for convex solids with the centre inside, so a new shape must be
                // convex too. For the box's top, normal (0, 1, 0) and a height of 2.5 against the
                // centre's 2 give 0.5.
                EXPECT_GT(glm::dot(v[i].normal, mid - s.centre), 0.0f) << s.name << " face " << i / 3;
            }
        }
    }
}

TEST(MeshBuilder, TransformPlacesGeometryAndDropsDegenerateFaces) {
    hv::MeshBuilder b;
    // Adding 5 to the x of the last column turns the identity into a shift along x, so a box of
    // width 1 spans 4.5 to 5.5.
    b.set_transform(glm::mat4(1.0f) + glm::mat4(glm::vec4(0), glm::vec4(0), glm::vec4(0), glm::vec4(5, 0, 0, 0)));
    b.box(glm::vec3(0), glm::vec3(1));
    glm::vec3 lo, hi;
    ASSERT_TRUE(b.bounds(lo, hi));
    EXPECT_NEAR(lo.x, 4.5f, 1e-5f);
    EXPECT_NEAR(hi.x, 5.5f, 1e-5f);
    size_t before = b.triangle_count();
    b.tri(glm::vec3(0), glm::vec3(1, 0, 0), glm::vec3(2, 0, 0)); // collinear
    EXPECT_EQ(b.triangle_count(), before);
}

} // namespace
