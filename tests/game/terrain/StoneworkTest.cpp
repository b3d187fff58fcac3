/*
 * Checks the masonry builder by giving it boxes, walls and loose triangles and reading back the
 * meshes that commit() returns, without drawing anything. Geometry goes in under a key, the
 * builder gathers one batch per key, and commit() turns each batch into a mesh named Stone_ plus
 * the key. The helpers cut such a mesh back into boxes, so that wall pieces can be measured one at
 * a time. Materials are shared by name beyond any one builder, which is why the tests use names of
 * their own: a name already taken would keep its earlier colour.
 */
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "game/terrain/Stonework.h"

using namespace hv;

namespace {

struct Bounds {
    glm::vec3 lo{1e9f}, hi{-1e9f};
};

// Bounds of the boxes of one mesh, box by box (24 vertices each).
std::vector<Bounds> boxes_of(const Stonework::Mesh& m) {
    std::vector<Bounds> out;
    const auto& p = m.geometry.positions;
    for (size_t b = 0; b + 24 <= p.size(); b += 24) {
        Bounds bb;
        for (size_t i = b; i < b + 24; ++i) {
            bb.lo = glm::min(bb.lo, p[i]);
            bb.hi = glm::max(bb.hi, p[i]);
        }
        out.push_back(bb);
    }
    return out;
}

// The pointer leads into the caller's vector and lasts no longer than it does; null when no mesh
// has the name.
const Stonework::Mesh* find(const std::vector<Stonework::Mesh>& meshes, const std::string& name) {
    for (auto& m : meshes)
        if (m.name == name) return &m;
    return nullptr;
}

} // namespace

TEST(Stonework, SharedMaterialsAreFirstComeByName) {
    auto a = Stonework::flat_mat("coping-test", {0.2f, 0.3f, 0.4f, 1});
    // The name is taken, so this colour and glow are ignored and the first material comes back.
    auto b = Stonework::flat_mat("coping-test", {0.9f, 0.1f, 0.1f, 1}, 0.1f, 2.0f);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->albedo, glm::vec4(0.2f, 0.3f, 0.4f, 1));
    EXPECT_FALSE(b->emission_enabled);
    // stone_mat looks among the same names, so it hands back the flat material, not a textured
    // one.
    EXPECT_EQ(Stonework::stone_mat("coping-test"), a);

    struct Case {
        const char* key;
        const char* texture;
        glm::vec4 tint;
        float repeat;
    };
    // A key without a look of its own, here wall-test, gets the same masonry as stone.
    const Case cases[] = {
        {"paving", Stonework::PAVING, {0.86f, 0.84f, 0.80f, 1}, 2.4f},
        {"step", Stonework::PAVING, {0.95f, 0.93f, 0.90f, 1}, 2.4f},
        {"stone", Stonework::MASONRY, {0.80f, 0.78f, 0.74f, 1}, 1.6f},
        {"wall-test", Stonework::MASONRY, {0.80f, 0.78f, 0.74f, 1}, 1.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto m = Stonework::stone_mat(c.key);
        EXPECT_EQ(m->texture, c.texture);
        EXPECT_EQ(m->albedo, c.tint);
        EXPECT_FLOAT_EQ(m->texture_repeat, c.repeat);
        EXPECT_TRUE(m->triplanar_world);
        EXPECT_FLOAT_EQ(m->roughness, 0.92f);
    }
    auto glow = Stonework::flat_mat("lamp-test", {1, 0.8f, 0.5f, 1}, 0.5f, 3.0f, 0.2f);
    EXPECT_TRUE(glow->emission_enabled);
    EXPECT_EQ(glow->emission, glm::vec3(1, 0.8f, 0.5f));
    EXPECT_FLOAT_EQ(glow->emission_energy, 3.0f);
    EXPECT_FLOAT_EQ(glow->metallic, 0.2f);
}

TEST(Stonework, BoxFacesLookOutwardWhenTurned) {
    Stonework sw;
    const glm::vec3 at(5, 1, -2), size(2, 1, 4);
    const float yaw = 0.7f;
    sw.box("stone", size, at, yaw);
    auto meshes = sw.commit();
    ASSERT_EQ(meshes.size(), 1u);
    const auto& g = meshes[0].geometry;
    ASSERT_EQ(g.positions.size(), 24u);
    ASSERT_EQ(g.indices.size(), 36u);
    EXPECT_TRUE(g.uvs.empty());
    // Order: top, bottom, +x, -x, +z, -z, each turned by yaw.
    const glm::vec3 turned_x(std::cos(yaw), 0, -std::sin(yaw)), turned_z(std::sin(yaw), 0, std::cos(yaw));
    const glm::vec3 want_n[6] = {{0, 1, 0}, {0, -1, 0}, turned_x, -turned_x, turned_z, -turned_z};
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 4; ++v)
            EXPECT_LT(glm::distance(g.normals[f * 4 + v], want_n[f]), 1e-5f) << f;
    for (size_t t = 0; t < 36; t += 3) {
        glm::vec3 a = g.positions[g.indices[t]], b = g.positions[g.indices[t + 1]], c = g.positions[g.indices[t + 2]];
        glm::vec3 n = g.normals[g.indices[t]];
        // The winding must agree with the normal, and the next check wants the normal to lead away
        // from the box's centre. This one alone would pass a box with both turned inward.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n), 0.0f) << "triangle " << t / 3;
        EXPECT_GT(glm::dot((a + b + c) / 3.0f - at, n), 0.0f);
    }
    // Every corner sits at the half extents in the turned frame.
    for (const glm::vec3& p : g.positions) {
        // Size (2, 1, 4) has half extents 1, 0.5 and 2, and along the turned axes they stay the
        // same whatever the yaw.
        glm::vec3 l = p - at;
        EXPECT_NEAR(std::fabs(glm::dot(l, turned_x)), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(l.y), 0.5f, 1e-5f);
        EXPECT_NEAR(std::fabs(glm::dot(l, turned_z)), 2.0f, 1e-5f);
    }
}

TEST(Stonework, WallPiecesStepWithTheGround) {
    auto level = [](glm::vec2) { return 0.0f; };
    struct Case {
        float length;
        float above;
        size_t pieces;
        float top;
    };
    // Pieces are at most 1.25 m long: 1.3 m takes two of 0.65 m, 5 m takes four, and a wall of
    // 0.04 m is left out altogether. On level ground the top is 0 + 0.15 + 0.8 = 0.95, rounded to
    // 1.0; with nothing above it is 0.15, rounded to 0.25.
    const Case cases[] = {{0.04f, 0.8f, 0, 0}, {1.25f, 0.8f, 1, 1.0f}, {1.3f, 0.8f, 2, 1.0f}, {5.0f, 0.0f, 4, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Stonework sw;
        sw.ground_wall("wall", "cap", {0, 0}, {c.length, 0}, 0.0f, level, 0.5f, c.above);
        auto meshes = sw.commit();
        if (c.pieces == 0) {
            EXPECT_TRUE(meshes.empty());
            continue;
        }
        auto walls = boxes_of(*find(meshes, "Stone_wall"));
        auto caps = boxes_of(*find(meshes, "Stone_cap"));
        ASSERT_EQ(walls.size(), c.pieces);
        ASSERT_EQ(caps.size(), c.pieces);
        for (size_t i = 0; i < c.pieces; ++i) {
            EXPECT_NEAR(walls[i].hi.y, c.top, 1e-5f);
            EXPECT_NEAR(walls[i].lo.y, -1.0f, 1e-5f);
            EXPECT_NEAR(caps[i].lo.y, c.top, 1e-5f);
            EXPECT_NEAR(caps[i].hi.y, c.top + 0.1f, 1e-5f);
            EXPECT_NEAR(walls[i].hi.z - walls[i].lo.z, 0.5f, 1e-5f);
            EXPECT_NEAR(caps[i].hi.z - caps[i].lo.z, 0.62f, 1e-5f);
            // Each piece is 2 cm longer than its share of the wall, so that neighbours overlap
            // instead of leaving a gap.
            EXPECT_NEAR(walls[i].hi.x - walls[i].lo.x, c.length / c.pieces + 0.02f, 1e-5f);
        }
    }
    // On a slope each piece stands over its own higher end, rounded to 0.25 m,
    // and its foot reaches 1 m below the lower of floor and ground.
    Stonework sw;
    sw.ground_wall("wall", "cap", {0, 0}, {0, 2.5f}, 0.2f, [](glm::vec2 p) { return p.y * 0.4f; });
    auto walls = boxes_of(*find(sw.commit(), "Stone_wall"));
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_NEAR(walls[0].hi.y, 1.5f, 1e-5f); // max(0.2, 0.5 + 0.15) + 0.8 = 1.45
    // Here the ground at 0 is lower than the floor at 0.2, so the foot is 0 - 1. The second piece
    // starts on ground at 0.5, so the floor counts and its foot is 0.2 - 1 = -0.8.
    EXPECT_NEAR(walls[0].lo.y, -1.0f, 1e-5f);
    EXPECT_NEAR(walls[1].hi.y, 2.0f, 1e-5f); // 1.0 + 0.15 + 0.8 = 1.95
    EXPECT_NEAR(walls[1].lo.y, -0.8f, 1e-5f);
    EXPECT_NEAR(walls[1].hi.x - walls[1].lo.x, 0.5f, 1e-5f); // length runs along z
}

TEST(Stonework, BatchesFollowKeysAndCommits) {
    Stonework sw;
    auto red = Stonework::flat_mat("red-test", {1, 0, 0, 1});
    auto blue = Stonework::flat_mat("blue-test", {0, 0, 1, 1});
    sw.box("paving", {1, 1, 1}, {0, 0, 0});
    sw.box("trim", {1, 1, 1}, {0, 0, 0});
    // The trim box is already in its batch and must still turn red: a material belongs to the
    // whole batch, not to the boxes that follow.
    sw.use("trim", red);
    sw.box("paving", {1, 1, 1}, {3, 0, 0});
    auto first = sw.commit(300.0f);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].name, "Stone_paving");
    EXPECT_EQ(first[0].material, Stonework::stone_mat("paving"));
    EXPECT_EQ(first[0].geometry.positions.size(), 48u);
    EXPECT_EQ(first[1].name, "Stone_trim");
    EXPECT_EQ(first[1].material, red);
    EXPECT_FLOAT_EQ(first[1].visible_to, 300.0f);
    EXPECT_EQ(sw.open_batches(), 0u);

    // commit() emptied the builder, so the same key starts afresh, with another material and
    // without the first box.
    sw.use("trim", blue);
    sw.box("trim", {1, 1, 1}, {0, 0, 0});
    auto second = sw.commit();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].name, "Stone_trim");
    EXPECT_EQ(second[0].material, blue);
    EXPECT_EQ(second[0].geometry.positions.size(), 24u);
    EXPECT_FLOAT_EQ(second[0].visible_to, 1200.0f);
    EXPECT_EQ(first[1].geometry.positions.size(), 24u);
}

// Ready-made triangles join a painted batch: placed by their transform, their
// colours beside the white of untinted boxes, and a two-sided sheet also faces
// the other way with its normal turned round. Out-of-range indices are dropped.
TEST(Stonework, AddedTrianglesJoinTheBatch) {
    Stonework sw;
    sw.use("paint", Stonework::paint_mat("test_paint_add"));
    sw.box("paint", {1, 1, 1}, {0, 0, 0});
    const std::vector<glm::vec3> pos = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    const std::vector<glm::vec3> nrm(3, glm::vec3(0, 1, 0));
    const std::vector<glm::vec4> col(3, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    const glm::mat4 xf = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
    // The second triangle names vertex 9 of 3 and is dropped whole. The first is two-sided and so
    // written twice: 3 + 3 vertices and 3 + 3 indices after the box's 24 and 36.
    sw.add_triangles("paint", pos, nrm, col, {0, 1, 2, 0, 1, 9}, xf, true);
    const auto meshes = sw.commit();
    ASSERT_EQ(meshes.size(), 1u);
    const Stonework::Geometry& g = meshes[0].geometry;
    ASSERT_EQ(g.positions.size(), 24u + 6u);
    ASSERT_EQ(g.colors.size(), g.positions.size());
    EXPECT_EQ(g.colors[0], glm::vec4(1.0f));
    EXPECT_EQ(g.colors[24], col[0]);
    EXPECT_EQ(g.positions[25], glm::vec3(11, 0, 0));
    EXPECT_EQ(g.normals[24], glm::vec3(0, 1, 0));
    EXPECT_EQ(g.normals[27], glm::vec3(0, -1, 0));
    ASSERT_EQ(g.indices.size(), 36u + 6u);
    // The y of the cross product tells the winding: positive for a triangle facing up, negative
    // for its copy underneath.
    auto facing = [&](size_t t) {
        const glm::vec3 a = g.positions[g.indices[t]], b = g.positions[g.indices[t + 1]],
                        c = g.positions[g.indices[t + 2]];
        return glm::cross(b - a, c - a).y;
    };
    EXPECT_GT(facing(36), 0.0f);
    EXPECT_LT(facing(39), 0.0f);
}
