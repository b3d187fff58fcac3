/*
 * Bakes the assets once per test program and reads the resulting GLB models back for checks. The
 * first suite to start runs the bake into a temporary folder held by file-level state, and later
 * suites reuse that folder and its result. LoadedGlb::load must succeed before the other queries,
 * which index the model together with the parent and world arrays it fills.
 */
#include "BakeFixture.h"

#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "AssetBake.h"

namespace hvtest {

namespace {
std::unique_ptr<TempDir> g_dir;
std::string g_path;
bool g_ok = false;
} // namespace

void BakedAssets::SetUpTestSuite() {
    // Every suite derived from this fixture comes through here. An existing folder means the bake
    // has been tried, so a failed one is not repeated and baked() stays false.
    if (g_dir) return;
    g_dir = std::make_unique<TempDir>();
    hv::AssetBakeOptions o;
    g_path = g_dir->file("assets");
    o.out_dir = g_path;
    o.texture_size = 64; // small and quick; the generators do not depend on the size
    std::string error;
    LogCapture quiet;
    g_ok = hv::AssetBake::run(o, error);
    EXPECT_TRUE(g_ok) << error;
}

// The folder stays, because later suites read the same bake; g_dir is destroyed at program exit.
void BakedAssets::TearDownTestSuite() {}

const std::string& BakedAssets::dir() { return g_path; }

bool BakedAssets::baked() { return g_ok; }

// Six centre bones, then per side 8 limb bones, 4 fingers of 4 joints and 3 thumb joints: 6 + 2 *
// (8 + 16 + 3) = 60 names, such as "index_01_l".
std::set<std::string> rig_bone_names() {
    std::set<std::string> s = {"pelvis", "spine_01", "spine_02", "spine_03", "neck_01", "head"};
    for (const char* side : {"_l", "_r"}) {
        for (const char* b : {"clavicle", "upperarm", "lowerarm", "hand", "thigh", "calf", "foot", "ball"})
            s.insert(std::string(b) + side);
        for (const char* f : {"index", "middle", "ring", "pinky"})
            for (int j = 1; j <= 4; ++j)
                s.insert(std::string(f) + "_0" + std::to_string(j) + side);
        for (int j = 1; j <= 3; ++j)
            s.insert("thumb_0" + std::to_string(j) + side);
    }
    return s;
}

bool LoadedGlb::load(const std::string& path) {
    tinygltf::TinyGLTF gltf;
    std::string warn;
    if (!gltf.LoadBinaryFromFile(&model, &error, &warn, path)) return false;
    size_t n = model.nodes.size();
    world.assign(n, glm::mat4(1.0f));
    parent.assign(n, -1);
    for (size_t i = 0; i < n; ++i)
        for (int c : model.nodes[i].children)
            parent[size_t(c)] = int(i);
    // A node is composed only once its parent is done, otherwise it waits for a later pass. Three
    // nodes stored as leaf, middle, root take three passes, so n passes cover the deepest chain.
    std::vector<bool> done(n, false);
    // Parents come before children in our files, but do not rely on it.
    for (size_t pass = 0; pass < n; ++pass)
        for (size_t i = 0; i < n; ++i) {
            if (done[i]) continue;
            int p = parent[i];
            if (p >= 0 && !done[size_t(p)]) continue;
            const auto& nd = model.nodes[i];
            glm::mat4 l(1.0f);
            if (nd.translation.size() == 3)
                l = glm::translate(l, glm::vec3(nd.translation[0], nd.translation[1], nd.translation[2]));
            // glTF stores a quaternion as x, y, z, w, while glm's constructor takes w first.
            if (nd.rotation.size() == 4)
                l = l * glm::mat4_cast(glm::quat(float(nd.rotation[3]), float(nd.rotation[0]), float(nd.rotation[1]),
                                                 float(nd.rotation[2])));
            if (nd.scale.size() == 3) l = glm::scale(l, glm::vec3(nd.scale[0], nd.scale[1], nd.scale[2]));
            world[i] = (p >= 0 ? world[size_t(p)] : glm::mat4(1.0f)) * l;
            done[i] = true;
        }
    return true;
}

int LoadedGlb::find(const std::string& name) const {
    for (size_t i = 0; i < model.nodes.size(); ++i)
        if (model.nodes[i].name == name) return int(i);
    return -1;
}

int LoadedGlb::count(const std::string& name) const {
    int c = 0;
    for (const auto& n : model.nodes)
        c += n.name == name;
    return c;
}

bool LoadedGlb::is_below(int node, int ancestor) const {
    // The walk starts at the parent, so a node is not below itself; a root's parent of -1 ends it.
    for (int p = parent[size_t(node)]; p >= 0; p = parent[size_t(p)])
        if (p == ancestor) return true;
    return false;
}

std::vector<glm::vec3> LoadedGlb::vertices(int node, bool in_model_frame) const {
    std::vector<glm::vec3> out;
    const auto& nd = model.nodes[size_t(node)];
    if (nd.mesh < 0) return out;
    for (const auto& prim : model.meshes[size_t(nd.mesh)].primitives) {
        const auto& acc = model.accessors[size_t(prim.attributes.at("POSITION"))];
        const auto& view = model.bufferViews[size_t(acc.bufferView)];
        const auto* p =
            reinterpret_cast<const float*>(&model.buffers[size_t(view.buffer)].data[view.byteOffset + acc.byteOffset]);
        for (size_t i = 0; i < acc.count; ++i) {
            glm::vec3 v(p[i * 3], p[i * 3 + 1], p[i * 3 + 2]);
            // Without the world transform the points stay relative to the node's own pivot, or in
            // skeleton space for a skinned mesh.
            out.push_back(in_model_frame ? glm::vec3(world[size_t(node)] * glm::vec4(v, 1.0f)) : v);
        }
    }
    return out;
}

// Gives one entry per primitive, in order and with repeats, so index 0 is the first surface's
// material; "" stands for a primitive without one.
std::vector<std::string> LoadedGlb::materials_of(int node) const {
    std::vector<std::string> out;
    const auto& nd = model.nodes[size_t(node)];
    if (nd.mesh < 0) return out;
    for (const auto& prim : model.meshes[size_t(nd.mesh)].primitives)
        out.push_back(prim.material >= 0 ? model.materials[size_t(prim.material)].name : "");
    return out;
}

} // namespace hvtest
