// Models made to hurt the loader: deep JSON, long node and joint chains, huge
// primitive counts and an image that claims gigabytes. Each is refused (or its
// image left blank) with a "render:" line, fast and without running out of stack.
#include <cstring>
#include <string>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "GlbFixture.h"
#include "TestUtil.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"

using namespace hv;
using hvtest::GlbBuilder;

namespace {

// Packs JSON text as it stands (no re-dump) with an empty binary chunk.
std::string pack_raw(std::string js) {
    while (js.size() % 4)
        js.push_back(' ');
    std::string out = "glTF";
    auto u32 = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    u32(2);
    u32(uint32_t(12 + 8 + js.size()));
    u32(uint32_t(js.size()));
    out += "JSON";
    out += js;
    return out;
}

// One triangle, used by every primitive of the tests' meshes.
GlbBuilder triangle_builder() {
    GlbBuilder b;
    std::vector<glm::vec3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    b.add_floats(p, "VEC3");
    return b;
}

// A chain of `n` nodes, each the only child of the one before.
std::string node_chain(int n) {
    GlbBuilder b = triangle_builder();
    nlohmann::json nodes = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        nlohmann::json node = {{"name", "n" + std::to_string(i)}};
        if (i + 1 < n) node["children"] = {i + 1};
        nodes.push_back(node);
    }
    b.j["nodes"] = nodes;
    b.j["scenes"] = {{{"nodes", {0}}}};
    b.j["scene"] = 0;
    return b.build();
}

} // namespace

TEST(ModelHostile, DeeplyNestedExtrasAreRefusedBeforeParsing) {
    hvtest::LogCapture log;
    const int depth = 100000;
    const std::string js =
        R"({"asset": {"version": "2.0"}, "extras": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
    EXPECT_EQ(Model::from_glb(pack_raw(js), "deep.glb"), nullptr);
    EXPECT_TRUE(log.contains("render: refusing deep.glb: its JSON nests deeper than 64 levels"));
    // A little nesting is fine.
    const std::string ok = R"({"asset": {"version": "2.0"}, "extras": [[[1]]]})";
    EXPECT_NE(Model::from_glb(pack_raw(ok), "shallow.glb"), nullptr);
}

TEST(ModelHostile, LongNodeChainsAreRefusedByDepthOrCount) {
    hvtest::LogCapture log;
    EXPECT_EQ(Model::from_glb(node_chain(100000), "chain.glb"), nullptr);
    EXPECT_TRUE(log.contains("more than 65536 nodes"));
    EXPECT_EQ(Model::from_glb(node_chain(Model::MAX_NODE_DEPTH + 2), "deep.glb"), nullptr);
    EXPECT_TRUE(log.contains("node tree deeper than 128 levels"));
    // Right at the limit the chain still loads and instantiates.
    auto m = Model::from_glb(node_chain(Model::MAX_NODE_DEPTH + 1), "fine.glb");
    ASSERT_NE(m, nullptr);
    auto root = m->instantiate();
    EXPECT_NE(root->find_child("n128"), nullptr);
}

TEST(ModelHostile, LongJointChainIsRefused) {
    hvtest::LogCapture log;
    auto skin_chain = [](int n) {
        GlbBuilder b = triangle_builder();
        nlohmann::json nodes = nlohmann::json::array(), joints = nlohmann::json::array();
        for (int i = 0; i < n; ++i) {
            nlohmann::json node = {{"name", "j" + std::to_string(i)}};
            if (i + 1 < n) node["children"] = {i + 1};
            nodes.push_back(node);
            joints.push_back(i);
        }
        b.j["nodes"] = nodes;
        b.j["skins"] = {{{"name", "Rig"}, {"joints", joints}}};
        b.j["scenes"] = {{{"nodes", {0}}}};
        return b.build();
    };
    EXPECT_EQ(Model::from_glb(skin_chain(50000), "joints.glb"), nullptr);
    EXPECT_TRUE(log.contains("a skin has more than 1024 joints"));
    // A chain within the limits builds its bones parents first.
    auto m = Model::from_glb(skin_chain(100), "rig.glb");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->skins().size(), 1u);
    const auto& bones = m->skins()[0].bone_parent;
    ASSERT_EQ(bones.size(), 100u);
    EXPECT_EQ(bones[0], -1);
    EXPECT_EQ(bones[99], 98);
}

TEST(ModelHostile, ManyPrimitivesAreCappedAndUniqueNamesStayFast) {
    hvtest::LogCapture log;
    auto prims = [](int n) {
        GlbBuilder b = triangle_builder();
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            list.push_back({{"attributes", {{"POSITION", 0}}}});
        b.j["meshes"] = {{{"name", "m"}, {"primitives", list}}};
        b.j["nodes"] = {{{"name", "Part"}, {"mesh", 0}}};
        b.j["scenes"] = {{{"nodes", {0}}}};
        return b.build();
    };
    EXPECT_EQ(Model::from_glb(prims(200000), "many.glb"), nullptr);
    EXPECT_TRUE(log.contains("more than 65536 primitives"));
    // 20,000 surfaces under one node: each extra one gets its own name at once.
    auto m = Model::from_glb(prims(20000), "parts.glb");
    ASSERT_NE(m, nullptr);
    auto root = m->instantiate();
    Node* part = root->find_child("Part", false);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->child_count(), 19999u);
    EXPECT_NE(part->find_child("Part_surface19999", false), nullptr);
}

TEST(ModelHostile, HugeEmbeddedImageIsLeftBlank) {
    hvtest::LogCapture log;
    // A small PNG whose header claims 16384 x 16384 pixels (1 GB once decoded).
    hv::Image img;
    img.create(4, 4, glm::u8vec4(255, 0, 0, 255));
    std::string png = img.encode_png();
    auto be32 = [&png](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + size_t(i)] = char((v >> (24 - 8 * i)) & 0xff);
    };
    be32(16, 16384);
    be32(20, 16384);
    GlbBuilder b = triangle_builder();
    const int view = b.add_view(png.data(), png.size());
    b.j["images"] = {{{"bufferView", view}, {"mimeType", "image/png"}}};
    b.j["textures"] = {{{"source", 0}}};
    b.j["materials"] = {{{"name", "Paint"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
    b.j["meshes"] = {{{"name", "m"}, {"primitives", {{{"attributes", {{"POSITION", 0}}}, {"material", 0}}}}}};
    b.j["nodes"] = {{{"name", "Body"}, {"mesh", 0}}};
    auto m = Model::from_glb(b.build(), "poster.glb");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->material("Paint"), nullptr);
    EXPECT_EQ(m->material("Paint")->albedo_texture, nullptr);
    EXPECT_TRUE(log.contains("render: poster.glb: texture 0 is missing or broken; left blank"));
}
