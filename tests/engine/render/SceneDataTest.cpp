// Scene data on the CPU: primitives, mesh checks, materials, skeletons.
#include <array>
#include <functional>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "TestUtil.h"
#include "engine/render/BoneAttachment.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/Skeleton.h"
#include "engine/render/Texture.h"

using namespace hv;

namespace {

// The mesh is built by a function, so each one is made inside the traced loop body. The corners lo
// and hi are the bounds expected of it.
struct PrimCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    glm::vec3 lo, hi;
};

TEST(Primitives, FacesPointOutwardAndBoundsFit) {
    const PrimCase cases[] = {
        {"box",
         [] {
             // The argument is the full size, centred on the origin, so {2, 4, 6} reaches 1, 2 and
             // 3 units each way.
             return Primitives::box({2, 4, 6});
         },
         {-1, -2, -3},
         {1, 2, 3}},
        {"cylinder", [] { return Primitives::cylinder(1, 1, 2, 8); }, {-1, -1, -1}, {1, 1, 1}},
        {"cone", [] { return Primitives::cylinder(0, 1, 2, 4); }, {-1, -1, -1}, {1, 1, 1}},
        {"sphere", [] { return Primitives::sphere(2, 16, 8); }, {-2, -2, -2}, {2, 2, 2}},
        {"plane",
         [] {
             // The two sizes run along X and Z and the sheet lies at y = 0, so its bounds have no
             // height.
             return Primitives::plane({4, 2}, 3);
         },
         {-2, 0, -1},
         {2, 0, 1}},
        {"ring", [] { return Primitives::ring(1, 2, 12); }, {-2, 0, -2}, {2, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        // An empty mesh would skip the triangle loop and pass unseen, so this has to stop the test
        // first.
        ASSERT_FALSE(m->empty());
        // Normals and uvs run parallel to positions and are read by the same index, so unequal
        // lengths would make the reads below go out of range.
        ASSERT_EQ(m->normals.size(), m->positions.size());
        ASSERT_EQ(m->uvs.size(), m->positions.size());
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m->aabb().min[k], c.lo[k], 0.02f);
            EXPECT_NEAR(m->aabb().max[k], c.hi[k], 0.02f);
        }
        // Counter-clockwise winding must agree with the stored normals.
        for (size_t t = 0; t < m->indices.size(); t += 3) {
            glm::vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]],
                      d = m->positions[m->indices[t + 2]];
            // For counter-clockwise corners the cross product points at the viewer: (0,0,0),
            // (1,0,0), (0,1,0) give (0,0,1).
            glm::vec3 fn = glm::cross(b - a, d - a);
            // A triangle with no area has no direction, and its dot product near zero would fail
            // the strict test below.
            if (glm::length(fn) < 1e-7f) continue; // pole slivers
            // The sum is not divided by three because only the sign of the dot product matters. It
            // also works for smooth shapes, whose three normals differ.
            glm::vec3 vn = m->normals[m->indices[t]] + m->normals[m->indices[t + 1]] + m->normals[m->indices[t + 2]];
            ASSERT_GT(glm::dot(fn, vn), 0.0f) << "triangle " << t / 3;
        }
    }
}

TEST(Primitives, CylinderSidesAreKept) {
    for (int sides : {3, 6, 17}) {
        auto m = Primitives::cylinder(1, 1, 1, sides, false);
        // With the last argument false there are no caps, and each side is a quad of two
        // triangles: 17 sides give 34.
        EXPECT_EQ(m->triangle_count(), size_t(sides) * 2) << sides;
    }
    // One side is raised to three, hence 3 × 2 = 6 triangles.
    EXPECT_EQ(Primitives::cylinder(1, 1, 1, 1, false)->triangle_count(), 6u); // at least three sides
}

TEST(Mesh, MalformedArraysAreDroppedNotRead) {
    struct Case {
        const char* name;
        // Each function damages a valid box in one way, so a refusal can be traced to that damage
        // alone.
        std::function<void(Mesh&)> spoil;
    };
    const Case cases[] = {
        {"index past the end", [](Mesh& m) { m.indices[2] = 99; }},
        {"index count not triangles", [](Mesh& m) { m.indices.pop_back(); }},
        {"short normals", [](Mesh& m) { m.normals.pop_back(); }},
        {"joints without weights", [](Mesh& m) { m.joints.assign(m.positions.size(), glm::u16vec4(0)); }},
        {"nan position", [](Mesh& m) { m.positions[0].x = std::nanf(""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hvtest::LogCapture log;
        auto m = Primitives::box({1, 1, 1});
        c.spoil(*m);
        // The box was sound when built, so finalize has to check the arrays again as they stand
        // now. On failure it empties the mesh, which leaves later code nothing to index wrongly.
        EXPECT_FALSE(m->finalize());
        EXPECT_TRUE(m->empty());
        EXPECT_EQ(m->triangle_count(), 0u);
        EXPECT_TRUE(m->aabb().empty());
        EXPECT_TRUE(log.contains("render: mesh"));
    }
}

// Each triangle as its three corner positions, in order.
std::vector<std::array<glm::vec3, 3>> corner_positions(const Mesh& m) {
    std::vector<std::array<glm::vec3, 3>> out;
    // Writing t + 2 < size instead of t < size - 2 matters because the size is unsigned and would
    // wrap round on an empty list. It also skips an incomplete last triangle.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
        out.push_back({m.positions[m.indices[t]], m.positions[m.indices[t + 1]], m.positions[m.indices[t + 2]]});
    return out;
}

TEST(Mesh, FlatShadedCornersAreSharedOnceTheNormalsAreSetAside) {
    // A box without uvs: 24 corners, 8 places, each face its own normal.
    auto plain_box = [] {
        auto m = Primitives::box({1, 2, 3});
        // The uvs differ from face to face and would keep corners at one place apart, as the "uvs
        // per face" case below shows.
        m->uvs.clear();
        // One colour for every vertex gives the weld no reason to keep corners apart, while still
        // showing that colours shrink along with positions.
        m->colors.assign(m->positions.size(), glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
        return m;
    };
    {
        auto m = plain_box();
        // Triangles are kept as positions, not indices, because welding renumbers the vertices
        // while the shape must stay identical.
        const auto before = corner_positions(*m);
        const Aabb box = m->aabb();
        ASSERT_TRUE(m->weld_flat());
        EXPECT_TRUE(m->flat_normals);
        // Three faces meet at each box corner, so 24 vertices fall to 24 / 3 = 8, and the arrays
        // beside them must shrink to the same length.
        EXPECT_EQ(m->positions.size(), 8u);
        EXPECT_EQ(m->normals.size(), 8u);
        EXPECT_EQ(m->colors.size(), 8u);
        // The same triangles, wound the same way, in the same box.
        EXPECT_EQ(corner_positions(*m), before);
        EXPECT_EQ(m->aabb().min, box.min);
        EXPECT_EQ(m->aabb().max, box.max);
        EXPECT_FALSE(m->weld_flat()); // once is enough
    }
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Mesh>()> make;
    };
    const Case kept[] = {
        // Smooth: its corners already share normals, faceting it would show.
        {"smooth sphere", [] { return Primitives::sphere(1.0f, 8, 4); }},
        {"one face's normal turned", [&] {
             auto m = plain_box();
             // This normal no longer matches the plane of its face, so setting the stored normals
             // aside would change the shading. One such vertex is enough to refuse the whole mesh.
             m->normals[0] = glm::normalize(glm::vec3(1, 1, 1));
             return m;
         }},
        {"normal map tangents", [&] {
             auto m = plain_box();
             m->tangents.assign(m->positions.size(), glm::vec4(1, 0, 0, 1));
             return m;
         }},
        // Each face's own uvs: no corner is shared, nothing to gain.
        {"uvs per face", [] { return Primitives::box({1, 1, 1}); }},
        {"colour per face", [&] {
             auto m = plain_box();
             // Integer division gives the four vertices of a face one red value: 0 to 3 get 0, 4
             // to 7 get 0.125, and 20 to 23 get 0.625. Corners at the same place then differ in
             // colour and can't merge.
             for (size_t v = 0; v < m->colors.size(); ++v)
                 m->colors[v].r = float(v / 4) / 8.0f;
             return m;
         }},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.name);
        auto m = c.make();
        const size_t n = m->positions.size();
        // The list is copied because the weld works in place. A refusal must leave the mesh
        // exactly as it was, not half changed.
        const auto indices = m->indices;
        EXPECT_FALSE(m->weld_flat());
        EXPECT_FALSE(m->flat_normals);
        EXPECT_EQ(m->positions.size(), n);
        EXPECT_EQ(m->indices, indices);
    }
}

TEST(Material, NamedParametersReadBackAndCopiesAreIndependent) {
    auto tex = std::make_shared<Texture>();
    auto m = Material::shader("water", "void fragment(inout vec3 a, inout float al, inout vec3 e, inout float r) {}");
    m->set_float("wave", 0.5f);
    m->set_color("tint", {0.1f, 0.2f, 0.3f, 1.0f});
    m->set_texture("ripples", tex);
    m->set_float_array("heights", {1, 2, 3});
    // The copy is taken after the values are set, so it starts with them. Writing to it afterwards
    // must not reach the original.
    auto copy = m->duplicate();
    copy->set_float("wave", 2.0f);
    EXPECT_FLOAT_EQ(m->get_float("wave"), 0.5f);
    EXPECT_FLOAT_EQ(copy->get_float("wave"), 2.0f);
    EXPECT_EQ(m->get_vec("tint"), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(m->get_texture("ripples"), tex);
    EXPECT_EQ(m->get_float_array("heights"), (std::vector<float>{1, 2, 3}));
    // Reading with the wrong type or a missing name gives the fallback.
    EXPECT_FLOAT_EQ(m->get_float("tint", -1.0f), -1.0f);
    // The name exists but holds a float, so asking for a texture gives null and no conversion.
    EXPECT_EQ(m->get_texture("wave"), nullptr);
    EXPECT_FLOAT_EQ(m->get_float("nothing", 7.0f), 7.0f);
    // Only a change of name, type or array length changes the shader's layout.
    uint64_t v = m->layout_version();
    m->set_float("wave", 3.0f);
    m->set_float_array("heights", {4, 5, 6});
    EXPECT_EQ(m->layout_version(), v);
    // Going from three elements to two changes the declared array, so the version must move.
    m->set_float_array("heights", {4, 5});
    EXPECT_NE(m->layout_version(), v);
}

// The angle is in radians, and a positive one turns +Y towards -X.
glm::mat4 rot_z(float a) { return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0, 0, 1)); }
glm::mat4 move(glm::vec3 t) { return glm::translate(glm::mat4(1.0f), t); }

TEST(Skeleton, PosesOverridesAndAttachments) {
    Skeleton sk;
    // Bones are added parents first, with -1 for a root. Each transform is relative to the parent,
    // so the head rests at 1 + 0.5 + 0.5 = 2.
    ASSERT_TRUE(sk.add_bone("hip", -1, move({0, 1, 0})));
    ASSERT_TRUE(sk.add_bone("spine", 0, move({0, 0.5f, 0})));
    ASSERT_TRUE(sk.add_bone("head", 1, move({0, 0.5f, 0})));
    // A parent must already be in the list. With three bones present, 7 is out of range, and 3 is
    // the index the next bone itself would get.
    EXPECT_FALSE(sk.add_bone("loose", 7, glm::mat4(1.0f)));
    EXPECT_FALSE(sk.add_bone("self", 3, glm::mat4(1.0f)));
    auto* hat = sk.add<BoneAttachment>("Hat", "head");

    EXPECT_NEAR(glm::vec3(sk.bone_global(2)[3]).y, 2.0f, 1e-5f);
    // Bend the spine a quarter turn: the head swings to -X.
    sk.set_bone_pose(1, move({0, 0.5f, 0}) * rot_z(1.5707963f));
    glm::vec3 head(sk.bone_global(2)[3]);
    EXPECT_NEAR(head.x, -0.5f, 1e-5f);
    EXPECT_NEAR(head.y, 1.5f, 1e-5f);
    // Attached nodes get their transform from the bone here, so this comes after posing and before
    // the hat's position is read.
    sk.update_attachments();
    EXPECT_NEAR(hat->position().x, -0.5f, 1e-5f);

    // A whole-pose override wins while set and leaves the local poses alone.
    sk.set_pose_override({move({0, 2, 0}), move({0, 0, 0}), move({0, 0, 0})});
    EXPECT_NEAR(glm::vec3(sk.bone_global(2)[3]).y, 2.0f, 1e-5f);
    EXPECT_NEAR(glm::vec3(sk.bone_global(2)[3]).x, 0.0f, 1e-5f);
    sk.set_pose_override({glm::mat4(1.0f)}); // wrong size: ignored
    EXPECT_NEAR(glm::vec3(sk.bone_global(2)[3]).y, 2.0f, 1e-5f);
    // The bent spine comes back without being posed again, because the override was kept apart
    // from the local poses.
    sk.clear_pose_override();
    EXPECT_NEAR(glm::vec3(sk.bone_global(2)[3]).x, -0.5f, 1e-5f);

    // Skin matrices carry bind-pose vertices to the posed bone.
    std::vector<glm::mat4> out;
    // The inverse bind undoes the head's rest position, so a vertex at y = 2.1 becomes 0.1 above
    // the bone. The posed bone turns that to -0.1 along X and adds its own place: -0.5 - 0.1 =
    // -0.6, at height 1.5.
    glm::mat4 ib = glm::inverse(move({0, 2, 0}));
    sk.skin_matrices({2}, {ib}, out);
    glm::vec3 v(out[0] * glm::vec4(0, 2.1f, 0, 1));
    EXPECT_NEAR(v.x, -0.6f, 1e-5f);
    EXPECT_NEAR(v.y, 1.5f, 1e-5f);
}

TEST(Image, PngRoundTripAndBrokenBytes) {
    Image img;
    img.create(3, 2, {10, 20, 30, 255});
    // The last pixel of an image that isn't square shows up swapped axes, flipped rows or a wrong
    // row length.
    img.set_pixel(2, 1, {200, 100, 50, 255});
    Image back = Image::decode(img.encode_png(), "test");
    ASSERT_EQ(back.width, 3);
    ASSERT_EQ(back.height, 2);
    EXPECT_EQ(back.pixel(2, 1), glm::u8vec4(200, 100, 50, 255));
    EXPECT_EQ(back.pixel(0, 0), glm::u8vec4(10, 20, 30, 255));
    hvtest::LogCapture log;
    // The inputs are no bytes at all, a PNG start followed by junk, and a real file cut after 30
    // bytes. Each must give an empty image.
    for (std::string bad : {std::string(), std::string("\x89PNG\r\n\x1a\n garbage"), img.encode_png().substr(0, 30)}) {
        EXPECT_TRUE(Image::decode(bad, "broken.png").empty());
    }
    EXPECT_TRUE(log.contains("render: "));
    EXPECT_EQ(Texture::load("assets/none/missing.png"), nullptr);
    EXPECT_TRUE(log.contains("render: texture assets/none/missing.png not found"));
}

} // namespace

namespace {

TEST(Camera, ViewOffsetShiftsThePictureOnly) {
    struct Case {
        glm::vec2 offset;
    };
    const Case cases[] = {{{0, 0}}, {{0.25f, 0}}, {{0, -0.1f}}, {{-0.3f, 0.2f}}};
    for (const auto& c : cases) {
        Camera cam;
        cam.set_position({3, 2, 1});
        cam.view_offset = c.offset;
        // An unrotated camera looks along -Z, so this point lies on its axis and would project to
        // the centre without an offset.
        glm::vec3 ahead = cam.global_position() + glm::vec3(0, 0, -50);
        glm::vec4 clip = cam.projection(16.0f / 9.0f) * cam.view_matrix() * glm::vec4(ahead, 1);
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        // The offset is a fraction of the whole picture, while clip space spans two units from -1
        // to 1. An offset of 0.25 therefore moves the point by 0.5.
        EXPECT_NEAR(ndc.x, 2.0f * c.offset.x, 1e-5f);
        EXPECT_NEAR(ndc.y, 2.0f * c.offset.y, 1e-5f);
        // Aiming is unchanged: the centre ray still points straight ahead.
        glm::vec3 ray = cam.ray_direction({0.5f, 0.5f}, 16.0f / 9.0f);
        // The ray comes back with unit length, so a z of -1 leaves no room for any sideways part.
        EXPECT_NEAR(ray.z, -1.0f, 1e-5f);
    }
}

} // namespace
