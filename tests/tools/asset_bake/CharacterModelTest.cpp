// The reference character: one skeleton with the rig's bones, skinned meshes by
// the names the rig and the outfits look for, a body the outfits can measure.
#include <algorithm>
#include <set>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "BakeFixture.h"
#include "CharacterBaker.h"
#include "GlbWriter.h"

using namespace hvtest;

namespace {

class Character : public BakedAssets {
protected:
    void SetUp() override {
        ASSERT_TRUE(baked());
        ASSERT_TRUE(glb.load(dir() + "/characters/arjun.glb")) << glb.error;
        ASSERT_EQ(glb.model.skins.size(), 1u);
    }
    glm::vec3 bone(const std::string& n) const {
        int i = glb.find(n);
        EXPECT_GE(i, 0) << n;
        return i >= 0 ? glb.position(i) : glm::vec3(0);
    }
    // Bounds of a mesh's vertices (skinned meshes keep skeleton-space positions).
    void bounds(const std::string& mesh, glm::vec3& lo, glm::vec3& hi) const {
        lo = glm::vec3(1e9f), hi = glm::vec3(-1e9f);
        for (const auto& v : glb.vertices(glb.find(mesh), false))
            lo = glm::min(lo, v), hi = glm::max(hi, v);
    }
    LoadedGlb glb;
};

TEST_F(Character, SkeletonIsExactlyTheRigsBoneSetAtRestRotations) {
    const auto& skin = glb.model.skins[0];
    std::set<std::string> names;
    for (int j : skin.joints) {
        const auto& n = glb.model.nodes[size_t(j)];
        names.insert(n.name);
        // Every character shares the reference rest orientations: none are turned.
        EXPECT_TRUE(n.rotation.empty()) << n.name;
        EXPECT_TRUE(n.scale.empty()) << n.name;
    }
    EXPECT_EQ(names.size(), skin.joints.size()) << "bone names are unique";
    EXPECT_EQ(names, rig_bone_names());
    // The inverse binds undo each joint's rest place.
    const auto& acc = glb.model.accessors[size_t(skin.inverseBindMatrices)];
    const auto& view = glb.model.bufferViews[size_t(acc.bufferView)];
    const float* m = reinterpret_cast<const float*>(&glb.model.buffers[0].data[view.byteOffset + acc.byteOffset]);
    ASSERT_EQ(acc.count, skin.joints.size());
    for (size_t i = 0; i < skin.joints.size(); ++i) {
        glm::mat4 ib;
        std::copy(m + i * 16, m + i * 16 + 16, &ib[0][0]);
        glm::mat4 id = ib * glb.world[size_t(skin.joints[i])];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(id[c][r], c == r ? 1.0f : 0.0f, 1e-4f);
    }
}

TEST_F(Character, FacesPlusZInAnUprightTPose) {
    EXPECT_NEAR(bone("pelvis").y, 0.95f, 0.03f);
    EXPECT_GT(bone("head").y, 1.55f);
    EXPECT_LT(bone("head").y, 1.7f);
    EXPECT_NEAR(bone("foot_l").y, 0.085f, 0.02f) << "ankle height";
    // The person's left is +x when facing +z; toes and face point to +z.
    EXPECT_GT(bone("hand_l").x, 0.6f);
    EXPECT_LT(bone("hand_r").x, -0.6f);
    EXPECT_GT(bone("ball_l").z, bone("foot_l").z + 0.08f);
    glm::vec3 lo, hi;
    bounds("Eyes", lo, hi);
    EXPECT_GT(lo.z, bone("head").z + 0.05f) << "eyes on the front of the head";
    // Fingers point along the arm (the rig's finger curl assumes it).
    glm::vec3 finger = bone("middle_04_l") - bone("middle_01_l");
    EXPECT_GT(finger.x, 0.05f);
    EXPECT_LT(std::abs(finger.y) + std::abs(finger.z), 0.2f * finger.x);
    // Limb lengths the rig measures.
    float leg = glm::length(bone("calf_l") - bone("thigh_l")) + glm::length(bone("foot_l") - bone("calf_l"));
    float arm = glm::length(bone("lowerarm_l") - bone("upperarm_l")) + glm::length(bone("hand_l") - bone("lowerarm_l"));
    EXPECT_NEAR(leg, 0.85f, 0.06f);
    EXPECT_NEAR(arm, 0.57f, 0.05f);
}

TEST_F(Character, MeshesAreSkinnedAndNamedForTheRigAndOutfits) {
    for (const char* name : {"Body", "Clothes", "Eyes", "Brows", "Lashes", "Teeth", "Hair"}) {
        int n = glb.find(name);
        ASSERT_GE(n, 0) << name;
        const auto& node = glb.model.nodes[size_t(n)];
        EXPECT_EQ(node.skin, 0) << name;
        ASSERT_GE(node.mesh, 0) << name;
        // The rig hides, tints and measures these by exact name, so each stays one surface.
        EXPECT_EQ(glb.model.meshes[size_t(node.mesh)].primitives.size(), 1u) << name;
        for (const auto& prim : glb.model.meshes[size_t(node.mesh)].primitives) {
            ASSERT_TRUE(prim.attributes.count("JOINTS_0") && prim.attributes.count("WEIGHTS_0")) << name;
            const auto& acc = glb.model.accessors[size_t(prim.attributes.at("JOINTS_0"))];
            const auto& view = glb.model.bufferViews[size_t(acc.bufferView)];
            const auto* j = reinterpret_cast<const uint16_t*>(&glb.model.buffers[0].data[view.byteOffset]);
            for (size_t i = 0; i < acc.count * 4; ++i)
                EXPECT_LT(j[i], glb.model.skins[0].joints.size()) << name;
        }
    }
    // The hair object needs a textured material on the hair's first surface; the
    // rig tints every surface of the body alike, so their colours live in textures.
    auto textured = [&](const std::string& mat) {
        for (const auto& m : glb.model.materials)
            if (m.name == mat) return m.pbrMetallicRoughness.baseColorTexture.index >= 0;
        return false;
    };
    auto hair = glb.materials_of(glb.find("Hair"));
    ASSERT_FALSE(hair.empty());
    EXPECT_TRUE(textured(hair[0]));
    for (const auto& m : glb.materials_of(glb.find("Body")))
        EXPECT_TRUE(textured(m)) << m;
    // No mesh may be hidden with the head by accident.
    for (const auto& n : glb.model.nodes)
        if (n.mesh >= 0) {
            EXPECT_EQ(n.name.find("Head"), std::string::npos) << n.name;
        }
}

TEST_F(Character, OutfitMeasuresMatchTheStandardBody) {
    // Hats and glasses are modelled for the standard eye spacing and trunk.
    glm::vec3 lo, hi;
    bounds("Eyes", lo, hi);
    EXPECT_NEAR((hi.x - lo.x) * 0.5f, 0.045f, 0.005f);
    EXPECT_NEAR((hi.y + lo.y) * 0.5f, 1.68f, 0.06f);
    float size = (bone("neck_01").y - bone("pelvis").y) / 0.595f;
    EXPECT_NEAR(size, 1.0f, 0.03f);
    // The chest depth a bag is sized by, measured as the outfits measure it.
    float bag_y = bone("spine_03").y + 0.125f * size;
    float back = 1e9f, front = -1e9f;
    for (const char* mesh : {"Body", "Clothes"})
        for (const auto& v : glb.vertices(glb.find(mesh), false)) {
            float dy = (v.y - bag_y) / size;
            if (std::abs(v.x) < 0.1f * size && dy > -0.16f && dy < 0.1f) back = std::min(back, v.z);
            if (std::abs(v.x) > 0.06f * size && std::abs(v.x) < 0.15f * size && dy > -0.1f && dy < 0.06f)
                front = std::max(front, v.z);
        }
    float depth = (front - back + 0.012f) / 0.215f;
    EXPECT_GT(depth, 0.85f);
    EXPECT_LT(depth, 1.3f);
    EXPECT_LT(back, 0.0f);
    EXPECT_GT(front, 0.0f);
}

TEST(CharacterGenerator, OtherLooksKeepBonesAndRestRotations) {
    const auto ref = hv::CharacterBaker::skeleton(hv::CharacterBaker::arjun());
    struct Case {
        float stature, shoulders, girth;
    };
    for (const Case& c : {Case{0.92f, 0.9f, 1.1f}, Case{1.06f, 1.1f, 0.95f}}) {
        hv::CharacterLook look = hv::CharacterBaker::arjun();
        look.id = "other";
        look.stature = c.stature;
        look.shoulders = c.shoulders;
        look.girth = c.girth;
        const auto bones = hv::CharacterBaker::skeleton(look);
        ASSERT_EQ(bones.size(), ref.size());
        for (size_t i = 0; i < bones.size(); ++i) {
            EXPECT_EQ(bones[i].name, ref[i].name);
            EXPECT_EQ(bones[i].parent, ref[i].parent);
        }
        EXPECT_NEAR(bones[0].pos.y, ref[0].pos.y * c.stature, 1e-4f);
        hv::GlbWriter w;
        ASSERT_TRUE(hv::CharacterBaker::build(look, w));
        std::string bytes, error;
        EXPECT_TRUE(w.to_bytes(bytes, error)) << error;
    }
}

} // namespace
