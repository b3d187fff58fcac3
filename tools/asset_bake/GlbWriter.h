#pragma once
// Collects named nodes, meshes, materials and one optional skin, and writes them
// as a glTF binary through tinygltf's serialiser.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "MeshBuilder.h"

namespace hv {

struct BakeMaterial {
    std::string name;
    glm::vec4 colour{1.0f};
    float metallic = 0.0f;
    float roughness = 0.8f;
    glm::vec3 emissive{0.0f};
    bool double_sided = false;
    int texture = -1; // index into the writer's textures, or -1
};

class GlbWriter {
public:
    // Materials are referenced by name from the mesh builders.
    void add_material(const BakeMaterial& m);
    bool has_material(const std::string& name) const;
    // A PNG image embedded in the file; returns its texture index.
    int add_png_texture(const std::string& name, const std::string& png_bytes);

    // A node at a place relative to its parent (-1 = a root of the scene).
    int add_node(const std::string& name, int parent, const glm::vec3& translation,
                 const glm::quat& rotation = glm::quat(1, 0, 0, 0), const glm::vec3& scale = glm::vec3(1.0f));
    // The builder's groups become the primitives of the node's mesh.
    bool set_mesh(int node, const MeshBuilder& mesh, bool skinned = false);
    // The node draws the mesh another node already has (one mesh in the file, so
    // the game can draw both as instances of it).
    bool share_mesh(int node, int from_node);
    // One skin over the given joint nodes; inverse binds from their rest places.
    void set_skin(const std::vector<int>& joints, const std::vector<glm::mat4>& inverse_binds, int skeleton_root);

    // Serialises the model; false with a message when a mesh names an unknown
    // material or the file cannot be written.
    bool write(const std::string& path, std::string& error) const;
    // The glTF binary as bytes (for tests and for writing).
    bool to_bytes(std::string& out, std::string& error) const;

    size_t node_count() const { return _nodes.size(); }
    const std::string& node_name(int i) const { return _nodes[size_t(i)].name; }
    size_t triangle_count() const;

private:
    struct NodeRec {
        std::string name;
        int parent = -1;
        glm::vec3 t{0.0f};
        glm::quat r{1, 0, 0, 0};
        glm::vec3 s{1.0f};
        std::vector<int> children;
        int mesh = -1;
        bool skinned = false;
    };
    struct MeshRec {
        std::string name;
        MeshBuilder builder;
    };
    struct TexRec {
        std::string name;
        std::string png;
    };
    std::vector<BakeMaterial> _materials;
    std::vector<TexRec> _textures;
    std::vector<NodeRec> _nodes;
    std::vector<MeshRec> _meshes;
    std::vector<int> _joints;
    std::vector<glm::mat4> _inverse_binds;
    int _skeleton_root = -1;
};

} // namespace hv
