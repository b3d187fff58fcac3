/*
 * Gathers a scene as plain records and turns them into one tinygltf model when it is serialised.
 * The integers handed out are positions in the record lists, and they become the glTF indices
 * unchanged, so records are appended or replaced in place but not removed or reordered. Mesh
 * groups name their materials, and the names are resolved during serialising, so a material may be
 * added after the mesh that uses it. to_bytes builds the model afresh from the records on each
 * call, and write puts its result on disk.
 */
#include "GlbWriter.h"

#include <cstring>
#include <map>
#include <sstream>

#include <tiny_gltf.h>

#include "engine/core/Files.h"

namespace hv {

namespace {

// Appends raw bytes to the single buffer, keeping 4-byte alignment for every view.
int push_view(tinygltf::Model& m, const void* data, size_t bytes, int target) {
    auto& buf = m.buffers[0].data;
    // glTF wants an accessor's data aligned to its component size, and 4 covers the floats and
    // 32-bit indices used here. A buffer of 70 bytes gets two zeros and the view starts at 72; the
    // padding belongs to no view.
    while (buf.size() % 4)
        buf.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    // Has to be read after the padding and before the data is appended.
    view.byteOffset = buf.size();
    view.byteLength = bytes;
    // Callers pass 0 for data that is neither vertices nor indices: the PNG images and the inverse
    // bind matrices.
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + bytes);
    m.bufferViews.push_back(view);
    return int(m.bufferViews.size() - 1);
}

// Each accessor covers its own view from the start. The count is in elements, not numbers: three
// positions are 9 floats but a count of 3.
int push_accessor(tinygltf::Model& m, int view, int component, int type, size_t count, bool normalized = false) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.byteOffset = 0;
    a.componentType = component;
    a.type = type;
    a.count = count;
    a.normalized = normalized;
    m.accessors.push_back(a);
    return int(m.accessors.size() - 1);
}

} // namespace

void GlbWriter::add_material(const BakeMaterial& m) {
    for (auto& e : _materials)
        if (e.name == m.name) {
            // A second material of the same name replaces the first at its old position, so names
            // stay unique for the lookup in to_bytes.
            e = m;
            return;
        }
    _materials.push_back(m);
}

bool GlbWriter::has_material(const std::string& name) const {
    for (auto& e : _materials)
        if (e.name == name) return true;
    return false;
}

// The returned index is what BakeMaterial::texture expects. The bytes go into the file as given,
// with no decoding or check here.
int GlbWriter::add_png_texture(const std::string& name, const std::string& png_bytes) {
    _textures.push_back({name, png_bytes});
    return int(_textures.size() - 1);
}

// Parents have to be added before their children, because the child is entered in its parent's
// list right here.
int GlbWriter::add_node(const std::string& name, int parent, const glm::vec3& t, const glm::quat& r,
                        const glm::vec3& s) {
    NodeRec n;
    n.name = name;
    n.parent = parent;
    n.t = t;
    n.r = r;
    n.s = s;
    _nodes.push_back(n);
    int idx = int(_nodes.size() - 1);
    if (parent >= 0 && parent < idx) _nodes[size_t(parent)].children.push_back(idx);
    return idx;
}

// Stores its own copy of the builder, so triangles added to the caller's builder afterwards do not
// reach the file. The mesh takes the node's name. A bad node index or an empty builder returns
// false and changes nothing.
bool GlbWriter::set_mesh(int node, const MeshBuilder& mesh, bool skinned) {
    if (node < 0 || size_t(node) >= _nodes.size() || mesh.empty()) return false;
    _meshes.push_back({_nodes[size_t(node)].name, mesh});
    _nodes[size_t(node)].mesh = int(_meshes.size() - 1);
    _nodes[size_t(node)].skinned = skinned;
    return true;
}

bool GlbWriter::share_mesh(int node, int from_node) {
    if (node < 0 || size_t(node) >= _nodes.size() || from_node < 0 || size_t(from_node) >= _nodes.size()) return false;
    // The source node needs its mesh first, so set_mesh on it has to come before this call.
    if (_nodes[size_t(from_node)].mesh < 0) return false;
    _nodes[size_t(node)].mesh = _nodes[size_t(from_node)].mesh;
    return true;
}

// Both lists run in the same order, with matrix i belonging to joint i. The joint numbers in the
// vertices count within this list, not among the nodes. A second call replaces the skin, and an
// empty joint list means none is written.
void GlbWriter::set_skin(const std::vector<int>& joints, const std::vector<glm::mat4>& inverse_binds,
                         int skeleton_root) {
    _joints = joints;
    _inverse_binds = inverse_binds;
    _skeleton_root = skeleton_root;
}

// Counts stored meshes, not draws: a mesh of 100 triangles shared by three nodes adds 100.
size_t GlbWriter::triangle_count() const {
    size_t n = 0;
    for (auto& m : _meshes)
        n += m.builder.triangle_count();
    return n;
}

// Sets out only on success and error only on failure. Materials come before meshes because
// primitives need their indices.
bool GlbWriter::to_bytes(std::string& out, std::string& error) const {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = "Hillvane Drive asset_bake";
    m.buffers.resize(1);

    std::map<std::string, int> mat_index;
    for (auto& bm : _materials) {
        tinygltf::Material mat;
        mat.name = bm.name;
        mat.pbrMetallicRoughness.baseColorFactor = {bm.colour.r, bm.colour.g, bm.colour.b, bm.colour.a};
        mat.pbrMetallicRoughness.metallicFactor = bm.metallic;
        mat.pbrMetallicRoughness.roughnessFactor = bm.roughness;
        mat.emissiveFactor = {bm.emissive.r, bm.emissive.g, bm.emissive.b};
        mat.doubleSided = bm.double_sided;
        // Only the base colour's alpha decides this, not the texture's: 0.5 blends, while 1.0
        // keeps the default opaque mode.
        if (bm.colour.a < 0.999f) mat.alphaMode = "BLEND";
        if (bm.texture >= 0) {
            // The index is written as it stands, which works because the loop over _textures below
            // emits one image and one texture per record in the same order.
            if (size_t(bm.texture) >= _textures.size()) {
                error = "material " + bm.name + " names a missing texture";
                return false;
            }
            mat.pbrMetallicRoughness.baseColorTexture.index = bm.texture;
        }
        mat_index[bm.name] = int(m.materials.size());
        m.materials.push_back(mat);
    }
    if (!_textures.empty()) {
        // One sampler, index 0, serves all textures, and it is left out when there are none.
        tinygltf::Sampler smp;
        smp.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
        smp.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
        m.samplers.push_back(smp);
    }
    for (auto& t : _textures) {
        tinygltf::Image img;
        img.name = t.name;
        // glTF requires the type for an image that lives in a buffer view, as there is no file
        // name to tell it.
        img.mimeType = "image/png";
        img.bufferView = push_view(m, t.png.data(), t.png.size(), 0);
        m.images.push_back(img);
        tinygltf::Texture tex;
        tex.name = t.name;
        tex.sampler = 0;
        tex.source = int(m.images.size() - 1);
        m.textures.push_back(tex);
    }

    // The loop must hold a reference: the mesh's index is worked out from the address of mr inside
    // _meshes, and a copy would have another address.
    for (auto& mr : _meshes) {
        tinygltf::Mesh mesh;
        mesh.name = mr.name;
        bool skinned = false;
        for (auto& n : _nodes)
            if (n.mesh == int(&mr - _meshes.data())) skinned = n.skinned;
        for (auto& g : mr.builder.groups()) {
            auto it = mat_index.find(g.first);
            if (it == mat_index.end()) {
                error = "mesh " + mr.name + " uses unknown material " + g.first;
                return false;
            }
            const auto& verts = g.second;
            std::vector<float> pos, nor, uv;
            std::vector<uint16_t> joints;
            std::vector<float> weights;
            // The box starts inside out, so the first vertex sets both corners.
            glm::vec3 lo(1e30f), hi(-1e30f);
            for (auto& v : verts) {
                pos.insert(pos.end(), {v.pos.x, v.pos.y, v.pos.z});
                nor.insert(nor.end(), {v.normal.x, v.normal.y, v.normal.z});
                uv.insert(uv.end(), {v.uv.x, v.uv.y});
                lo = glm::min(lo, v.pos);
                hi = glm::max(hi, v.pos);
                if (skinned) {
                    // Skinning is rigid: one joint carries the full weight, and the other three
                    // slots glTF asks for are filled with zeros.
                    joints.insert(joints.end(), {uint16_t(v.joint), 0, 0, 0});
                    weights.insert(weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
                }
            }
            // Vertices are not shared between triangles, so the indices just count up: 6 vertices
            // give 0 to 5, two triangles.
            std::vector<uint32_t> idx(verts.size());
            for (size_t i = 0; i < idx.size(); ++i)
                idx[i] = uint32_t(i);
            tinygltf::Primitive prim;
            prim.mode = TINYGLTF_MODE_TRIANGLES;
            prim.material = it->second;
            int pa = push_accessor(m, push_view(m, pos.data(), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, verts.size());
            // glTF demands bounds on the position accessor.
            m.accessors[size_t(pa)].minValues = {lo.x, lo.y, lo.z};
            m.accessors[size_t(pa)].maxValues = {hi.x, hi.y, hi.z};
            prim.attributes["POSITION"] = pa;
            prim.attributes["NORMAL"] =
                push_accessor(m, push_view(m, nor.data(), nor.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                              TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, verts.size());
            prim.attributes["TEXCOORD_0"] =
                push_accessor(m, push_view(m, uv.data(), uv.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                              TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, verts.size());
            if (skinned) {
                // Four 16-bit numbers make 8 bytes per vertex, so the size is multiplied by 2 here
                // and not by 4.
                prim.attributes["JOINTS_0"] =
                    push_accessor(m, push_view(m, joints.data(), joints.size() * 2, TINYGLTF_TARGET_ARRAY_BUFFER),
                                  TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, verts.size());
                prim.attributes["WEIGHTS_0"] =
                    push_accessor(m, push_view(m, weights.data(), weights.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                                  TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, verts.size());
            }
            prim.indices =
                push_accessor(m, push_view(m, idx.data(), idx.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                              TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, idx.size());
            mesh.primitives.push_back(prim);
        }
        m.meshes.push_back(mesh);
    }

    bool has_skin = !_joints.empty();
    if (has_skin) {
        std::vector<float> ib;
        for (auto& mat : _inverse_binds) {
            // glm stores matrices column by column, as glTF does, so the 16 floats are copied
            // without transposing.
            const float* p = &mat[0][0];
            ib.insert(ib.end(), p, p + 16);
        }
        tinygltf::Skin skin;
        skin.name = "Skeleton";
        skin.joints = _joints;
        skin.skeleton = _skeleton_root;
        skin.inverseBindMatrices =
            push_accessor(m, push_view(m, ib.data(), ib.size() * 4, 0), TINYGLTF_COMPONENT_TYPE_FLOAT,
                          TINYGLTF_TYPE_MAT4, _inverse_binds.size());
        m.skins.push_back(skin);
    }

    tinygltf::Scene scene;
    scene.name = "Scene";
    // Nodes keep their order, so the child lists, joints and skeleton root stay valid as they are.
    for (size_t i = 0; i < _nodes.size(); ++i) {
        const auto& n = _nodes[i];
        tinygltf::Node node;
        node.name = n.name;
        node.children = n.children;
        node.mesh = n.mesh;
        if (n.skinned && has_skin) node.skin = 0;
        if (n.t != glm::vec3(0.0f)) node.translation = {n.t.x, n.t.y, n.t.z};
        // glTF stores x, y, z, w, while glm's constructor takes w first; (1, 0, 0, 0) is therefore
        // the identity, which is left out like a zero move or unit scale.
        if (n.r != glm::quat(1, 0, 0, 0)) node.rotation = {n.r.x, n.r.y, n.r.z, n.r.w};
        if (n.s != glm::vec3(1.0f)) node.scale = {n.s.x, n.s.y, n.s.z};
        m.nodes.push_back(node);
        // Only roots are listed in the scene; the others are reached through their parents'
        // children.
        if (n.parent < 0) scene.nodes.push_back(int(i));
    }
    m.scenes.push_back(scene);
    m.defaultScene = 0;

    tinygltf::TinyGLTF gltf;
    std::ostringstream os;
    // The two flags ask for no pretty printing and for the binary form.
    if (!gltf.WriteGltfSceneToStream(&m, os, false, true)) {
        error = "glTF serialiser failed";
        return false;
    }
    out = os.str();
    return true;
}

// The whole model is serialised in memory first, so a bad material or texture reference fails
// before the disk is touched.
bool GlbWriter::write(const std::string& path, std::string& error) const {
    std::string bytes;
    if (!to_bytes(bytes, error)) return false;
    Files::make_dirs(Files::dirname(path));
    if (!Files::write_atomic(path, bytes)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace hv
