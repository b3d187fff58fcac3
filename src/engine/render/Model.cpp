/*
 * Turns the bytes of a binary glTF file into a Model, then builds scene nodes from it on request.
 * Bytes pass a header and JSON nesting check, go through tinygltf with its file access switched
 * off, and reach GltfReader, which copies textures, materials, meshes, nodes and skins into the
 * Model in that order, each stage indexing what earlier ones stored. The first failed check drops
 * the whole model, while a broken texture only leaves an empty slot. Instances share the meshes
 * and skins but get material copies of their own, and skeletons are tied to skinned meshes only
 * after the whole tree exists.
 */
#include "engine/render/Model.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/BoneAttachment.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Skeleton.h"

namespace hv {

// Turns a parsed tinygltf model into a Model, checking every index and byte
// range on the way: an update pack can replace any model, so nothing in the
// file is trusted.
class GltfReader {
public:
    // Holds references to both the parsed file and the model being filled, so the two must outlive
    // the reader.
    GltfReader(const tinygltf::Model& g, Model& out, const std::string& what) : _g(g), _m(out), _what(what) {}

    // The order matters: materials look up textures, meshes look up materials, nodes check their
    // mesh index, and skins climb the node parents. The first stage that fails stops the chain and
    // leaves the model half filled, so the caller must throw it away.
    bool read() {
        return check_counts() && read_textures() && read_materials() && read_meshes() && read_nodes() && read_skins();
    }
    // Why `read` returned false; `from_glb` puts it in the log. Empty until a check fails.
    std::string error;

private:
    // Returns false so that a check can record its reason and leave in a single statement.
    bool fail(const std::string& why) {
        error = why;
        return false;
    }

    // Runs before anything is copied, so an oversized file costs no further work. Primitives are
    // totalled over the meshes, while joints are limited for each skin on its own.
    bool check_counts() {
        if (_g.nodes.size() > Model::MAX_NODES) return fail(strf("more than %zu nodes", Model::MAX_NODES));
        size_t prims = 0;
        for (const auto& m : _g.meshes)
            prims += m.primitives.size();
        if (prims > Model::MAX_PRIMITIVES) return fail(strf("more than %zu primitives", Model::MAX_PRIMITIVES));
        for (const auto& s : _g.skins)
            if (s.joints.size() > Model::MAX_JOINTS)
                return fail(strf("a skin has more than %zu joints", Model::MAX_JOINTS));
        return true;
    }

    // Reads `comps` components per element as floats (normalised integers scaled
    // to 0..1, plain integers as they are).
    bool read_accessor(int index, int comps, std::vector<float>& out, size_t& count) {
        // The chain accessor, buffer view, buffer is checked link by link, each index before it is
        // used. On failure `out` and `count` may hold anything, so callers stop at once.
        if (index < 0 || size_t(index) >= _g.accessors.size()) return fail("accessor index out of range");
        const tinygltf::Accessor& a = _g.accessors[size_t(index)];
        if (a.sparse.isSparse) return fail("sparse accessors are not supported");
        int have = tinygltf::GetNumComponentsInType(uint32_t(a.type));
        if (have != comps) return fail("accessor has the wrong element type");
        int csize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
        if (csize <= 0) return fail("accessor has a bad component type");
        if (a.bufferView < 0 || size_t(a.bufferView) >= _g.bufferViews.size())
            return fail("accessor buffer view out of range");
        const tinygltf::BufferView& bv = _g.bufferViews[size_t(a.bufferView)];
        if (bv.buffer < 0 || size_t(bv.buffer) >= _g.buffers.size()) return fail("buffer index out of range");
        const tinygltf::Buffer& buf = _g.buffers[size_t(bv.buffer)];
        // Bytes in one packed element: three floats take 12. A stride of zero in the file means
        // the elements follow each other with no gap.
        size_t elem = size_t(csize) * size_t(comps);
        size_t stride = bv.byteStride ? bv.byteStride : elem;
        if (stride < elem) return fail("buffer view stride too small");
        // The element cap also bounds the output: 2^24 elements of three floats come to about 200
        // MB.
        if (a.count > (1u << 24)) return fail("accessor too large");
        // The offset is tested first so that the subtraction cannot wrap; adding offset and length
        // instead could overflow to a small number and pass.
        if (bv.byteOffset > buf.data.size() || bv.byteLength > buf.data.size() - bv.byteOffset)
            return fail("buffer view outside its buffer");
        count = a.count;
        // An empty accessor is valid, and has to leave here because `count - 1` below would wrap.
        if (count == 0) {
            out.clear();
            return true;
        }
        // The last element needs only its own bytes, not a full stride. Three vec3 float elements
        // at stride 16 and offset 0 need 16 * 2 + 12 = 44 bytes, not 48.
        size_t need = a.byteOffset + stride * (count - 1) + elem;
        // The offset is tested apart from the sum, since a huge offset could wrap `need` round to
        // something small.
        if (a.byteOffset > bv.byteLength || need > bv.byteLength) return fail("accessor reads past its buffer view");
        const uint8_t* base = buf.data.data() + bv.byteOffset + a.byteOffset;
        out.resize(count * size_t(comps));
        for (size_t i = 0; i < count; ++i) {
            // The source may interleave attributes, so elements are found by stride; the output is
            // packed, with element i starting at `i * comps`.
            const uint8_t* e = base + i * stride;
            for (int c = 0; c < comps; ++c) {
                const uint8_t* p = e + size_t(c) * size_t(csize);
                float v = 0.0f;
                switch (a.componentType) {
                case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                    // Copied rather than read through a float pointer, because the file may place
                    // the value at an address not aligned for one. The wider integers below do the
                    // same.
                    std::memcpy(&v, p, 4);
                    if (!std::isfinite(v)) return fail("accessor holds a non-finite number");
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                    // Normalised, 255 becomes 1.0 and 51 becomes 0.2; otherwise 51 stays 51.0, as
                    // joint indices need.
                    v = a.normalized ? float(*p) / 255.0f : float(*p);
                    break;
                case TINYGLTF_COMPONENT_TYPE_BYTE: {
                    int8_t s;
                    std::memcpy(&s, p, 1);
                    // Signed bytes reach one step further down than up: -128 / 127 is about
                    // -1.008, so it is clamped to -1. Shorts have the same case at -32768.
                    v = a.normalized ? std::max(float(s) / 127.0f, -1.0f) : float(s);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, p, 2);
                    v = a.normalized ? float(s) / 65535.0f : float(s);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    int16_t s;
                    std::memcpy(&s, p, 2);
                    v = a.normalized ? std::max(float(s) / 32767.0f, -1.0f) : float(s);
                    break;
                }
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                    uint32_t s;
                    std::memcpy(&s, p, 4);
                    v = float(s);
                    break;
                }
                default:
                    return fail("accessor has a bad component type");
                }
                out[i * size_t(comps) + size_t(c)] = v;
            }
        }
        return true;
    }

    // Indices as exact integers (floats lose them above 2^24).
    bool read_indices(int index, std::vector<uint32_t>& out) {
        // 32-bit indices get a reader of their own, with the same range checks as `read_accessor`.
        // Whether an index points at an existing vertex is left to `read_meshes`, which knows the
        // vertex count.
        if (index < 0 || size_t(index) >= _g.accessors.size()) return fail("index accessor out of range");
        const tinygltf::Accessor& a = _g.accessors[size_t(index)];
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            if (a.sparse.isSparse || a.type != TINYGLTF_TYPE_SCALAR) return fail("bad index accessor");
            if (a.bufferView < 0 || size_t(a.bufferView) >= _g.bufferViews.size())
                return fail("index buffer view out of range");
            const tinygltf::BufferView& bv = _g.bufferViews[size_t(a.bufferView)];
            if (bv.buffer < 0 || size_t(bv.buffer) >= _g.buffers.size()) return fail("buffer index out of range");
            const tinygltf::Buffer& buf = _g.buffers[size_t(bv.buffer)];
            size_t stride = bv.byteStride ? bv.byteStride : 4;
            if (stride < 4 || a.count > (1u << 26)) return fail("bad index accessor");
            if (bv.byteOffset > buf.data.size() || bv.byteLength > buf.data.size() - bv.byteOffset)
                return fail("buffer view outside its buffer");
            // The count is tested first, since with no indices `a.count - 1` would wrap. With 6
            // indices at stride 4 and offset 0 the sum is 4 * 5 + 4 = 24 bytes.
            if (a.count && (a.byteOffset > bv.byteLength || a.byteOffset + stride * (a.count - 1) + 4 > bv.byteLength))
                return fail("index accessor reads past its buffer view");
            out.resize(a.count);
            const uint8_t* base = buf.data.data() + bv.byteOffset + a.byteOffset;
            for (size_t i = 0; i < a.count; ++i)
                std::memcpy(&out[i], base + i * stride, 4);
            return true;
        }
        if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE)
            return fail("indices must be unsigned integers");
        // 8 and 16-bit values go no higher than 65535, which a float holds exactly, so the general
        // reader can fetch and range check them.
        std::vector<float> f;
        size_t n = 0;
        if (!read_accessor(index, 1, f, n)) return false;
        out.resize(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = uint32_t(f[i]);
        return true;
    }

    // One slot is pushed for each glTF texture, null when its image is unusable, so that a
    // material's texture index still finds the right one. This stage therefore never fails the
    // model.
    bool read_textures() {
        for (size_t i = 0; i < _g.textures.size(); ++i) {
            const auto& t = _g.textures[i];
            std::shared_ptr<Texture> tex;
            if (t.source >= 0 && size_t(t.source) < _g.images.size()) {
                const tinygltf::Image& im = _g.images[size_t(t.source)];
                int comps = im.component;
                // The pixel array must be exactly width * height * components bytes, because the
                // loop below trusts those numbers for its reads. An image refused for its size
                // arrives with width 0 and is turned down here too.
                if (im.width > 0 && im.height > 0 && im.bits == 8 && comps >= 1 && comps <= 4 &&
                    im.image.size() == size_t(im.width) * im.height * size_t(comps)) {
                    Image img;
                    img.create(im.width, im.height);
                    // Widens each pixel to four channels. One or two components are grey, copied
                    // to red, green and blue, with the second as alpha: (80, 128) becomes (80, 80,
                    // 80, 128). Without an alpha component the pixel is opaque.
                    for (size_t p = 0; p < size_t(im.width) * im.height; ++p) {
                        const uint8_t* s = &im.image[p * size_t(comps)];
                        uint8_t* d = &img.pixels[p * 4];
                        d[0] = s[0];
                        d[1] = comps >= 3 ? s[1] : s[0];
                        d[2] = comps >= 3 ? s[2] : s[0];
                        d[3] = comps == 4 ? s[3] : (comps == 2 ? s[1] : 255);
                    }
                    tex = std::make_shared<Texture>(std::move(img));
                    tex->set_drops_pixels(true);
                }
            }
            if (!tex) Log::warning(strf("render: %s: texture %zu is missing or broken; left blank", _what.c_str(), i));
            _m._textures.push_back(tex);
        }
        return true;
    }

    // Null for -1 (the material names no texture), for an index past the end and for a slot left
    // blank, so a bad texture index does not refuse the model.
    std::shared_ptr<Texture> texture(int index) {
        if (index < 0 || size_t(index) >= _m._textures.size()) return nullptr;
        return _m._textures[size_t(index)];
    }

    // Materials are stored in file order, since primitives refer to them by index.
    bool read_materials() {
        for (const auto& gm : _g.materials) {
            auto m = Material::standard();
            m->name = gm.name;
            const auto& pbr = gm.pbrMetallicRoughness;
            // Any other number of components leaves the standard material's own albedo in place.
            if (pbr.baseColorFactor.size() == 4)
                m->albedo = glm::vec4(float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]),
                                      float(pbr.baseColorFactor[2]), float(pbr.baseColorFactor[3]));
            m->albedo_texture = texture(pbr.baseColorTexture.index);
            m->metallic = float(pbr.metallicFactor);
            m->roughness = float(pbr.roughnessFactor);
            if (gm.emissiveFactor.size() == 3) {
                m->emission =
                    glm::vec3(float(gm.emissiveFactor[0]), float(gm.emissiveFactor[1]), float(gm.emissiveFactor[2]));
                // Black emission gets strength 0, any other colour 1. The extension read next may
                // replace this, so it has to come after.
                m->emission_strength = glm::length(m->emission) > 0.0f ? 1.0f : 0.0f;
            }
            auto es = gm.extensions.find("KHR_materials_emissive_strength");
            if (es != gm.extensions.end() && es->second.Has("emissiveStrength"))
                m->emission_strength = float(es->second.Get("emissiveStrength").GetNumberAsDouble());
            if (gm.extensions.count("KHR_materials_unlit")) m->unshaded = true;
            // Only BLEND changes the blend setting; with any other alpha mode the standard
            // material's own stays.
            if (gm.alphaMode == "BLEND") m->blend = Material::Blend::ALPHA;
            m->double_sided = gm.doubleSided;
            _m._materials.push_back(m);
        }
        return true;
    }

    // Each glTF mesh becomes a list of Mesh objects, one for each triangle primitive, beside a
    // list of their material indices. Both lists are pushed even when every primitive was skipped,
    // so that a node's mesh index still matches.
    bool read_meshes() {
        for (const auto& gm : _g.meshes) {
            std::vector<std::shared_ptr<Mesh>> prims;
            std::vector<int> mats;
            for (size_t pi = 0; pi < gm.primitives.size(); ++pi) {
                const auto& pr = gm.primitives[pi];
                // -1 means the file gave no mode, which glTF defines as triangles.
                if (pr.mode != -1 && pr.mode != TINYGLTF_MODE_TRIANGLES) {
                    Log::warning("render: " + _what + ": mesh '" + gm.name + "' has non-triangle primitives; skipped");
                    continue;
                }
                auto mesh = std::make_shared<Mesh>();
                // The number is the primitive's place in the file, so the surfaces of "rock" are
                // "rock", "rock_1", "rock_2", with a gap where one was skipped.
                mesh->name = pi == 0 ? gm.name : gm.name + "_" + std::to_string(pi);
                // Gives the accessor index of a named attribute, or -1 when the primitive lacks
                // it.
                auto attr = [&](const char* key) {
                    auto it = pr.attributes.find(key);
                    return it == pr.attributes.end() ? -1 : it->second;
                };
                // One scratch buffer serves all the attributes below; each read overwrites it, so
                // its contents must be copied into the mesh before the next read.
                std::vector<float> f;
                size_t n = 0, vn = 0;
                if (attr("POSITION") < 0) return fail("mesh '" + gm.name + "' has no positions");
                if (!read_accessor(attr("POSITION"), 3, f, vn)) return false;
                mesh->positions.resize(vn);
                // 12 bytes a vertex: this relies on `glm::vec3` being three packed floats. The
                // copies of 8 and 16 bytes below rely on the same for vec2 and vec4.
                std::memcpy(mesh->positions.data(), f.data(), vn * 12);
                // Holds each attribute to one entry per position. It passes on the false from
                // `fail`, so it can end the same condition as the read before it.
                auto sized = [&](size_t got) {
                    return got == vn ? true : fail("attribute count differs from positions");
                };
                if (attr("NORMAL") >= 0) {
                    if (!read_accessor(attr("NORMAL"), 3, f, n) || !sized(n)) return false;
                    mesh->normals.resize(n);
                    std::memcpy(mesh->normals.data(), f.data(), n * 12);
                }
                if (attr("TEXCOORD_0") >= 0) {
                    if (!read_accessor(attr("TEXCOORD_0"), 2, f, n) || !sized(n)) return false;
                    mesh->uvs.resize(n);
                    std::memcpy(mesh->uvs.data(), f.data(), n * 8);
                }
                if (attr("COLOR_0") >= 0) {
                    // Colours may have three or four components. The index is checked before the
                    // type is looked at; one out of range falls to 4 and is then reported by
                    // `read_accessor`. Three-component colours get alpha 1.
                    int c = _g.accessors.size() > size_t(attr("COLOR_0")) &&
                                    _g.accessors[size_t(attr("COLOR_0"))].type == TINYGLTF_TYPE_VEC3
                                ? 3
                                : 4;
                    if (!read_accessor(attr("COLOR_0"), c, f, n) || !sized(n)) return false;
                    mesh->colors.resize(n);
                    for (size_t i = 0; i < n; ++i)
                        mesh->colors[i] = glm::vec4(f[i * size_t(c)], f[i * size_t(c) + 1], f[i * size_t(c) + 2],
                                                    c == 4 ? f[i * 4 + 3] : 1.0f);
                }
                if (attr("TANGENT") >= 0) {
                    if (!read_accessor(attr("TANGENT"), 4, f, n) || !sized(n)) return false;
                    mesh->tangents.resize(n);
                    std::memcpy(mesh->tangents.data(), f.data(), n * 16);
                }
                // Joints and weights come together or not at all, as `Mesh::skinned` needs both
                // arrays at equal length.
                if (attr("JOINTS_0") >= 0 || attr("WEIGHTS_0") >= 0) {
                    if (attr("JOINTS_0") < 0 || attr("WEIGHTS_0") < 0) return fail("joints without weights");
                    if (!read_accessor(attr("JOINTS_0"), 4, f, n) || !sized(n)) return false;
                    mesh->joints.resize(n);
                    for (size_t i = 0; i < n * 4; ++i) {
                        // Checked while still a float, because converting a value outside the
                        // range of `uint16_t` is undefined. Whether the skin has such a joint is
                        // checked at the end of `read_skins`.
                        if (f[i] < 0.0f || f[i] > 65535.0f) return fail("joint index out of range");
                        mesh->joints[i / 4][int(i % 4)] = uint16_t(f[i]);
                    }
                    if (!read_accessor(attr("WEIGHTS_0"), 4, f, n) || !sized(n)) return false;
                    mesh->weights.resize(n);
                    std::memcpy(mesh->weights.data(), f.data(), n * 16);
                }
                if (pr.indices >= 0 && !read_indices(pr.indices, mesh->indices)) return false;
                // Checked ahead of the two calls below: `generate_normals` would quietly skip a
                // triangle with a bad index, and `finalize` would clear the mesh with a less exact
                // message.
                for (uint32_t i : mesh->indices)
                    if (i >= vn) return fail("mesh '" + gm.name + "' has an index past its vertices");
                // Needs the indices already read, since it adds up face normals through them, and
                // must come before `finalize`, which checks the normals' length and sets the
                // bounds.
                if (mesh->normals.empty()) mesh->generate_normals();
                // Still catches what was not checked above, such as an index count that is not a
                // multiple of three. Here that refuses the whole model, not just this mesh.
                if (!mesh->finalize()) return fail("mesh '" + gm.name + "' is malformed");
                int mat = pr.material;
                if (mat >= int(_m._materials.size())) return fail("material index out of range");
                // A primitive without a material has -1; its mesh pointer stays null and
                // `instantiate` sets no override.
                if (mat >= 0) {
                    mesh->material = _m._materials[size_t(mat)];
                    // Set on the shared material, so it holds for each primitive that uses it, and
                    // for the copies `instantiate` makes later.
                    if (!mesh->colors.empty()) mesh->material->vertex_color = true;
                }
                // Pushed together so that `prims[k]` and `mats[k]` always describe the same
                // surface, even after a skipped primitive.
                prims.push_back(mesh);
                mats.push_back(mat);
            }
            _m._meshes.push_back(std::move(prims));
            _m._mesh_materials.push_back(std::move(mats));
        }
        return true;
    }

    // Fills in each node's own data first, then links parents and children, then picks the roots
    // and proves that the links form trees.
    bool read_nodes() {
        size_t count = _g.nodes.size();
        _m._nodes.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const auto& gn = _g.nodes[i];
            Model::NodeInfo& n = _m._nodes[i];
            n.name = gn.name.empty() ? "node_" + std::to_string(i) : gn.name;
            // Compared as signed numbers so that -1, meaning none, passes both this check and the
            // next.
            if (gn.mesh >= int(_m._meshes.size())) return fail("node mesh index out of range");
            if (gn.skin >= int(_g.skins.size())) return fail("node skin index out of range");
            n.mesh = gn.mesh;
            n.skin = gn.skin;
            // A node gives either a full matrix or separate translation, rotation and scale. glTF
            // and glm both store matrices by column, so the 16 numbers are copied straight across.
            if (gn.matrix.size() == 16) {
                for (int k = 0; k < 16; ++k)
                    glm::value_ptr(n.local)[k] = float(gn.matrix[size_t(k)]);
            } else {
                glm::vec3 t(0.0f), s(1.0f);
                glm::quat r(1, 0, 0, 0);
                if (gn.translation.size() == 3)
                    t = glm::vec3(float(gn.translation[0]), float(gn.translation[1]), float(gn.translation[2]));
                // glTF stores a quaternion as x, y, z, w, while this glm constructor takes w
                // first, hence index 3 in front.
                if (gn.rotation.size() == 4)
                    r = glm::quat(float(gn.rotation[3]), float(gn.rotation[0]), float(gn.rotation[1]),
                                  float(gn.rotation[2]));
                if (gn.scale.size() == 3) s = glm::vec3(float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2]));
                // Scale applies first, then rotation, then translation. The quaternion is
                // normalised so that a length slightly off 1 does not scale the node as well.
                n.local = glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(glm::normalize(r)) *
                          glm::scale(glm::mat4(1.0f), s);
            }
            // The file's numbers are doubles, and one like 1e300 turns into infinity as a float.
            // Caught here, it cannot spread to the nodes below.
            for (int k = 0; k < 16; ++k)
                if (!std::isfinite(glm::value_ptr(n.local)[k])) return fail("node has a non-finite transform");
        }
        for (size_t i = 0; i < count; ++i)
            for (int c : _g.nodes[i].children) {
                if (c < 0 || size_t(c) >= count || size_t(c) == i) return fail("node child index out of range");
                // Also refuses a child that one parent lists twice: the first mention has already
                // set its parent.
                if (_m._nodes[size_t(c)].parent != -1) return fail("a node has two parents");
                _m._nodes[size_t(c)].parent = int(i);
                _m._nodes[i].children.push_back(c);
            }
        // Roots: the scene's nodes, or every parentless node. Walking down from
        // them reaches each node once; anything left over sits in a cycle.
        std::vector<int> roots;
        // With no default scene named, the first one is used.
        int scene = _g.defaultScene >= 0 ? _g.defaultScene : 0;
        if (size_t(scene) < _g.scenes.size()) {
            // Entries out of range, or naming a node that has a parent, are left out without
            // failing. The latter would be built twice, once as a root and once under its parent.
            for (int r : _g.scenes[size_t(scene)].nodes)
                if (r >= 0 && size_t(r) < count && _m._nodes[size_t(r)].parent == -1) roots.push_back(r);
        } else {
            // A file without a usable scene shows all its parentless nodes.
            for (size_t i = 0; i < count; ++i)
                if (_m._nodes[i].parent == -1) roots.push_back(int(i));
        }
        // Every node has at most one parent, so the nodes form trees hanging from the
        // parentless ones, plus cycles; a walk down from every parentless node, without
        // recursion, reaches each tree node once and finds each one's depth.
        std::vector<int> depth(count, -1);
        std::vector<int> stack;
        // Starts from all parentless nodes, not just `roots`, so trees outside the chosen scene
        // are checked for depth as well.
        for (size_t i = 0; i < count; ++i) {
            if (_m._nodes[i].parent != -1) continue;
            depth[i] = 0;
            stack.push_back(int(i));
            while (!stack.empty()) {
                const int n = stack.back();
                stack.pop_back();
                for (int c : _m._nodes[size_t(n)].children) {
                    // A root has depth 0 and its children 1. The limit matters later, because
                    // `instantiate` and `find_material` walk the tree by recursion.
                    depth[size_t(c)] = depth[size_t(n)] + 1;
                    if (depth[size_t(c)] > Model::MAX_NODE_DEPTH)
                        return fail(strf("node tree deeper than %d levels", Model::MAX_NODE_DEPTH));
                    stack.push_back(c);
                }
            }
        }
        // If node 1 has child 2 and node 2 has child 1, both have a parent, no walk starts at
        // either, and their depth stays -1.
        for (size_t i = 0; i < count; ++i)
            if (depth[i] < 0) return fail("node tree has a cycle");
        // Counts how often each root was named: the first time finds 0 and passes, the second
        // finds 1 and fails. A repeat would otherwise be built twice.
        std::vector<char> listed(count, 0);
        for (int r : roots)
            if (listed[size_t(r)]++) return fail("the scene lists a node twice");
        _m._roots = roots;
        return true;
    }

    // For each skin, marks its joint nodes, reads the bind matrices, and orders the bones so that
    // parents come before children. `_joint_skin` gives the skin each node is a joint of, or -1,
    // and `instantiate` uses it to tell bones from plain nodes.
    bool read_skins() {
        _m._joint_skin.assign(_m._nodes.size(), -1);
        for (size_t si = 0; si < _g.skins.size(); ++si) {
            const auto& gs = _g.skins[si];
            Model::SkinInfo info;
            info.name = gs.name.empty() ? "Skeleton" : gs.name;
            info.skin = std::make_shared<Skin>();
            for (int j : gs.joints) {
                if (j < 0 || size_t(j) >= _m._nodes.size()) return fail("skin joint index out of range");
                // One node can stand for only one bone, so this also refuses a joint listed twice
                // in the same skin.
                if (_m._joint_skin[size_t(j)] != -1) return fail("a node is a joint of two skins");
                _m._joint_skin[size_t(j)] = int(si);
                info.joints.push_back(j);
            }
            if (info.joints.empty()) return fail("skin without joints");
            // Without matrices in the file each joint keeps the identity, which is glTF's default.
            std::vector<glm::mat4> ibm(info.joints.size(), glm::mat4(1.0f));
            if (gs.inverseBindMatrices >= 0) {
                std::vector<float> f;
                size_t n = 0;
                if (!read_accessor(gs.inverseBindMatrices, 16, f, n)) return false;
                if (n != info.joints.size()) return fail("inverse bind matrices do not match the joints");
                for (size_t k = 0; k < n; ++k)
                    std::memcpy(glm::value_ptr(ibm[k]), &f[k * 16], 64);
            }
            // Bones in parent-first order; a joint's bone parent is its nearest joint ancestor.
            std::map<int, int> bone_of;
            // The nearest ancestor that is a joint of this skin, or -1.
            auto parent_joint = [&](int node) {
                // Climbs past nodes that are not joints of this skin. It relies on the skin's
                // joints all being marked above, and it ends because `read_nodes` has refused
                // cycles.
                int p = _m._nodes[size_t(node)].parent;
                while (p != -1 && _m._joint_skin[size_t(p)] != int(si))
                    p = _m._nodes[size_t(p)].parent;
                return p;
            };
            // Without recursion: climb to the first joint that already has a bone,
            // then add the joints passed on the way, parents first.
            std::vector<int> chain;
            // Suppose the file lists hand, arm, shoulder, with the shoulder at the top. Starting
            // from the hand, the chain is hand, arm, shoulder; taken backwards it makes shoulder
            // bone 0, arm 1 and hand 2. The other two joints then have their bones already and add
            // nothing.
            for (int j : info.joints) {
                chain.clear();
                for (int node = j; node != -1 && !bone_of.count(node); node = parent_joint(node))
                    chain.push_back(node);
                for (size_t c = chain.size(); c-- > 0;) {
                    const int node = chain[c];
                    const int p = parent_joint(node);
                    bone_of[node] = int(info.bone_nodes.size());
                    info.bone_nodes.push_back(node);
                    // The parent's bone always exists by now: it was either added just before in
                    // this chain or is where the climb stopped.
                    info.bone_parent.push_back(p == -1 ? -1 : bone_of[p]);
                }
            }
            // Vertices name joints by their place in the file's list, while bones have been
            // reordered, so `bones` maps one to the other. In the example above it holds 2, 1, 0.
            // The inverse binds stay in the file's order beside it.
            for (size_t k = 0; k < info.joints.size(); ++k) {
                info.skin->bones.push_back(bone_of[info.joints[k]]);
                info.skin->inverse_binds.push_back(ibm[k]);
            }
            _m._skins.push_back(std::move(info));
        }
        // Vertices must name joint slots the skin has.
        for (size_t i = 0; i < _m._nodes.size(); ++i) {
            // Runs after all skins are read, and goes by node because only a node pairs a mesh
            // with a skin. With 20 joints, slots 0 to 19 are allowed; all four slots of a vertex
            // are checked, even those with zero weight.
            const auto& n = _m._nodes[i];
            if (n.mesh < 0 || n.skin < 0) continue;
            size_t slots = _m._skins[size_t(n.skin)].joints.size();
            for (const auto& mesh : _m._meshes[size_t(n.mesh)])
                for (const auto& j : mesh->joints)
                    for (int c = 0; c < 4; ++c)
                        if (j[c] >= slots) return fail("vertex names a joint the skin lacks");
        }
        return true;
    }

    // The parsed file, only read from.
    const tinygltf::Model& _g;
    // The model being filled; its private lists are written directly.
    Model& _m;
    // Names the model in log messages.
    std::string _what;
};

// Null when the file is not found or `from_glb` refuses it; the reason is logged in both cases.
// Each call parses the file anew.
std::shared_ptr<Model> Model::load(const std::string& game_path) {
    std::string bytes;
    if (!Vfs::main().read(game_path, bytes)) {
        Log::warning("render: model " + game_path + " not found");
        return nullptr;
    }
    return from_glb(bytes, game_path);
}

std::shared_ptr<Model> Model::load_shared(const std::string& game_path) {
    // Weak pointers, so the map does not keep a model alive: it goes with its last user and is
    // loaded again on the next request.
    static std::map<std::string, std::weak_ptr<Model>> held;
    std::weak_ptr<Model>& slot = held[game_path];
    if (std::shared_ptr<Model> m = slot.lock()) return m;
    std::shared_ptr<Model> m = load(game_path);
    // After a failed load this stores an empty pointer, so the next call tries again rather than
    // remembering the failure.
    slot = m;
    return m;
}

namespace {

// Looks at an embedded image's size before decoding it: a small file can claim a
// picture of gigabytes. A refused image is left empty, so its texture stays blank.
bool load_image_capped(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int req_w,
                       int req_h, const unsigned char* bytes, int size, void*) {
    // `stbi_info_from_memory` reads only the header, without decoding pixels. If it cannot tell
    // the size, the image goes on to the normal loader, which does its own error handling.
    int w = 0, h = 0, comp = 0;
    if (stbi_info_from_memory(bytes, size, &w, &h, &comp) &&
        (w > Model::MAX_IMAGE_SIDE || h > Model::MAX_IMAGE_SIDE ||
         static_cast<long long>(w) * h > Model::MAX_IMAGE_PIXELS)) {
        if (warn) *warn += strf("image %d is %d x %d pixels, too large; left out\n", index, w, h);
        image->width = image->height = 0;
        image->image.clear();
        // True although nothing was decoded: false would fail the whole model, when only this
        // texture should stay blank.
        return true;
    }
    return tinygltf::LoadImageData(image, index, err, warn, req_w, req_h, bytes, size, nullptr);
}

} // namespace

std::shared_ptr<Model> Model::from_glb(const std::string& bytes, const std::string& what) {
    // 20 bytes are the 12-byte file header and the 8-byte header of the first chunk, so the reads
    // below stay inside the data. The upper limit keeps the size within a signed 32-bit integer.
    if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0 || bytes.size() > 0x7fffffff) {
        Log::warning("render: " + what + " is not a glTF binary");
        return nullptr;
    }
    // The JSON chunk is read by a recursive parser: its nesting is checked first.
    {
        uint32_t chunk = 0;
        // The JSON chunk's length sits at byte 12 and its text starts at byte 20.
        std::memcpy(&chunk, bytes.data() + 12, 4);
        // The stated length is cut to what is really there: in 1000 bytes that claim a chunk of
        // 5000, only 980 are scanned.
        const size_t len = std::min<size_t>(chunk, bytes.size() - 20);
        if (!Json::nesting_within(bytes.data() + 20, len, MAX_JSON_DEPTH)) {
            Log::warning(
                strf("render: refusing %s: its JSON nests deeper than %zu levels", what.c_str(), MAX_JSON_DEPTH));
            return nullptr;
        }
    }
    tinygltf::TinyGLTF loader;
    tinygltf::Model g;
    std::string err, warn;
    // External files (buffers or images by URI) are not followed: a model is one file.
    tinygltf::FsCallbacks fs;
    // All of these callbacks refuse, so a path in the file can reach neither the disk nor the
    // game's own files.
    fs.FileExists = [](const std::string&, void*) { return false; };
    fs.ExpandFilePath = [](const std::string& p, void*) { return p; };
    fs.ReadWholeFile = [](std::vector<unsigned char>*, std::string* e, const std::string&, void*) {
        if (e) *e = "external files are not read";
        return false;
    };
    fs.WriteWholeFile = [](std::string* e, const std::string&, const std::vector<unsigned char>&, void*) {
        if (e) *e = "writing is not allowed";
        return false;
    };
    fs.user_data = nullptr;
    loader.SetFsCallbacks(fs);
    // Both the callbacks and the image loader must be set before the load call, which is what uses
    // them.
    loader.SetImageLoader(load_image_capped, nullptr);
    bool ok = loader.LoadBinaryFromMemory(&g, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                          unsigned(bytes.size()), "");
    if (!ok) {
        Log::warning("render: could not read " + what + ": " + (err.empty() ? "malformed glTF" : err));
        return nullptr;
    }
    auto model = std::make_shared<Model>();
    model->_source = what;
    // The reader fills the model in place. If it refuses, returning null frees the half-filled
    // model, so no caller ever sees one.
    GltfReader reader(g, *model, what);
    if (!reader.read()) {
        Log::warning("render: refusing " + what + ": " + reader.error);
        return nullptr;
    }
    return model;
}

// The index of the first node with this name, or -1; names may repeat. A node unnamed in the file
// is found as "node_" and its index, such as "node_3".
int Model::find_node(const std::string& name) const {
    for (size_t i = 0; i < _nodes.size(); ++i)
        if (_nodes[i].name == name) return int(i);
    return -1;
}

// Gives the model's own material, not the copy an instance draws with; for that, use
// `find_material` on the instance.
std::shared_ptr<Material> Model::material(const std::string& name) const {
    for (const auto& m : _materials)
        if (m->name == name) return m;
    return nullptr;
}

// Searches the root and everything below it, depth first, for a material that is really in use: an
// override hides the mesh's own material, even when only the hidden one has the name.
std::shared_ptr<Material> Model::find_material(const Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (auto* mi = dynamic_cast<const MeshInstance*>(root)) {
        if (mi->material_override() && mi->material_override()->name == name) return mi->material_override();
        if (!mi->material_override() && mi->mesh() && mi->mesh()->material && mi->mesh()->material->name == name)
            return mi->mesh()->material;
    }
    for (const auto& c : root->children())
        if (auto m = find_material(c.get(), name)) return m;
    return nullptr;
}

// Builds a fresh node tree that the caller owns. The root is named after the file, so
// "models/rock.glb" gives "rock"; a leading dot is not taken for an extension.
std::unique_ptr<Node3D> Model::instantiate() const {
    std::string base = _source;
    size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    auto root = std::make_unique<Node3D>(base.empty() ? "Model" : base);

    // One copy of each material, in the same order so that the stored indices fit. Surfaces that
    // shared a material still share its copy, while changing it leaves other instances alone.
    std::vector<std::shared_ptr<Material>> copies;
    for (const auto& m : _materials)
        copies.push_back(m->duplicate());

    std::vector<Skeleton*> skeletons(_skins.size(), nullptr);
    std::vector<Node3D*> made(_nodes.size(), nullptr);
    // Meshes waiting for their skeleton. The walk may meet a skinned mesh before the first joint
    // of its skin, so they are joined at the end.
    std::vector<std::pair<MeshInstance*, int>> skinned;

    // Builds node `ni` and everything under it. Joints become bones of a skeleton instead of
    // nodes; the recursion is kept shallow by the depth limit in `read_nodes`.
    std::function<void(int, Node3D*)> build = [&](int ni, Node3D* parent) {
        const NodeInfo& n = _nodes[size_t(ni)];
        int js = _joint_skin.empty() ? -1 : _joint_skin[size_t(ni)];
        Node3D* self = nullptr;
        if (js >= 0) {
            // A joint lives on as a bone; its skeleton hangs where the first joint's parent is.
            if (!skeletons[size_t(js)]) {
                // The first joint met creates the skeleton with all its bones at once. They go in
                // parent-first order, so each `bone_parent` number refers to a bone already added.
                const SkinInfo& si = _skins[size_t(js)];
                auto* sk = parent->add<Skeleton>(si.name);
                for (size_t b = 0; b < si.bone_nodes.size(); ++b)
                    sk->add_bone(_nodes[size_t(si.bone_nodes[b])].name, si.bone_parent[b],
                                 _nodes[size_t(si.bone_nodes[b])].local);
                skeletons[size_t(js)] = sk;
            }
            Skeleton* sk = skeletons[size_t(js)];
            // Only children that are not joints of this skin, such as a sword under a hand bone,
            // need a node that follows the bone. Joints without them get no attachment.
            bool has_other = false;
            for (int c : n.children)
                if (_joint_skin[size_t(c)] != js) has_other = true;
            Node3D* holder = sk;
            if (has_other) {
                auto* att = sk->add<BoneAttachment>(n.name, n.name);
                int b = sk->find_bone(n.name);
                // Places the attachment at the bone's present pose straight away.
                if (b >= 0) att->set_transform(sk->bone_global(b));
                holder = att;
            }
            // Joints of the same skin already have their bones and are visited only for what hangs
            // from them; other children go under the attachment.
            for (int c : n.children)
                build(c, _joint_skin[size_t(c)] == js ? parent : holder);
            return;
        }
        // A mesh whose primitives were all skipped has an empty list; its node is built as a plain
        // one, so its children keep their place.
        if (n.mesh >= 0 && !_meshes[size_t(n.mesh)].empty()) {
            const auto& prims = _meshes[size_t(n.mesh)];
            const auto& mats = _mesh_materials[size_t(n.mesh)];
            // The first surface takes the node's name and place. Further ones become its children
            // with no transform set here, so they follow it.
            MeshInstance* mi = parent->add<MeshInstance>(n.name, prims[0]);
            if (mats[0] >= 0) mi->set_material_override(copies[size_t(mats[0])]);
            if (n.skin >= 0) skinned.push_back({mi, n.skin});
            for (size_t p = 1; p < prims.size(); ++p) {
                auto* extra = mi->add<MeshInstance>(n.name + "_surface" + std::to_string(p), prims[p]);
                if (mats[p] >= 0) extra->set_material_override(copies[size_t(mats[p])]);
                if (n.skin >= 0) skinned.push_back({extra, n.skin});
            }
            self = mi;
        } else {
            self = parent->add<Node3D>(n.name);
        }
        // For joints this line is not reached: their local transform went into the bone.
        self->set_transform(n.local);
        made[size_t(ni)] = self;
        for (int c : n.children)
            build(c, self);
    };
    for (int r : _roots)
        build(r, root.get());
    // A skeleton is missing when none of the skin's joints lies under the roots; the mesh is then
    // left without a skin.
    for (auto& [mi, s] : skinned)
        if (skeletons[size_t(s)]) mi->set_skin(skeletons[size_t(s)], _skins[size_t(s)].skin);
    return root;
}

} // namespace hv
