#pragma once
// One bake into a scratch folder shared by the suite, and glTF helpers to read
// the baked models back the way a loader sees them.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include "TestUtil.h"

namespace hvtest {

class BakedAssets : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static const std::string& dir();
    static bool baked();
};

// The character rig's bone list, spelled out from its naming rule.
std::set<std::string> rig_bone_names();

// A loaded model with every node's transform composed up to the scene root.
struct LoadedGlb {
    tinygltf::Model model;
    std::vector<glm::mat4> world;
    std::vector<int> parent;
    std::string error;

    bool load(const std::string& path);
    int find(const std::string& name) const; // first node of that name, -1 if none
    int count(const std::string& name) const;
    bool is_below(int node, int ancestor) const;
    glm::vec3 position(int node) const { return glm::vec3(world[size_t(node)][3]); }
    // Positions of a node's mesh vertices in the model's frame.
    std::vector<glm::vec3> vertices(int node, bool in_model_frame = true) const;
    std::vector<std::string> materials_of(int node) const;
};

} // namespace hvtest
