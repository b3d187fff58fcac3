/*
 * Collects raw bytes in one buffer and describes them in a JSON document, then packs both into a
 * GLB string. Each add call returns the index of the entry it made, and later JSON refers to data
 * by these indices, so data goes in before whatever uses it. Nothing is validated, which lets a
 * caller leave the JSON and the bytes in disagreement. The ready-made model applies its chosen
 * fault either to a source array before it is copied in or to the JSON before packing.
 */
#pragma once
// Builds small glTF binaries by hand, so tests control every byte (and can
// break them on purpose).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Image.h"

namespace hvtest {

class GlbBuilder {
public:
    nlohmann::json j = {{"asset", {{"version", "2.0"}}}};
    std::string bin;

    // Pads to a multiple of 4 before taking the offset, so each view starts aligned: after a
    // 12-byte view and a 5-byte one, the next starts at 20, not 17. The recorded length leaves the
    // padding out.
    int add_view(const void* data, size_t bytes) {
        while (bin.size() % 4)
            bin.push_back(0);
        size_t off = bin.size();
        bin.append(static_cast<const char*>(data), bytes);
        j["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", off}, {"byteLength", bytes}});
        return int(j["bufferViews"].size()) - 1;
    }
    int add_accessor(int view, int component, size_t count, const char* type, bool normalized = false) {
        nlohmann::json a = {{"bufferView", view}, {"componentType", component}, {"count", count}, {"type", type}};
        if (normalized) a["normalized"] = true;
        j["accessors"].push_back(a);
        return int(j["accessors"].size()) - 1;
    }
    // The count is in elements of T, so `type` must match T, such as "VEC3" for glm::vec3.
    template <typename T> int add_floats(const std::vector<T>& v, const char* type) {
        return add_accessor(add_view(v.data(), v.size() * sizeof(T)), 5126, v.size(), type);
    }
    std::string build() {
        // Padding comes before the length is recorded, so the JSON and the chunk header give the
        // same size.
        while (bin.size() % 4)
            bin.push_back(0);
        j["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
        std::string js = j.dump();
        // Spaces keep the padded chunk valid JSON.
        while (js.size() % 4)
            js.push_back(' ');
        std::string out = "glTF";
        auto u32 = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
        u32(2);
        // The total counts the 12-byte header and 8 bytes ahead of each chunk: 100 bytes of JSON
        // and 40 of data give 168.
        u32(uint32_t(12 + 8 + js.size() + 8 + bin.size()));
        u32(uint32_t(js.size()));
        out += "JSON";
        out += js;
        u32(uint32_t(bin.size()));
        // The explicit length keeps the trailing zero byte, which appending a plain C string would
        // drop.
        out.append("BIN\0", 4);
        out += bin;
        return out;
    }
};

// What to break in the test model.
enum class GlbFault { NONE, INDEX_PAST_VERTICES, ACCESSOR_PAST_VIEW, BAD_NODE_CHILD, CHILD_CYCLE, BAD_JOINT };

// A 2 x 2 m quad "Body" facing +Z with material "Paint" textured in `texel`,
// a marker node "Marker_Lamp" at (0, 1.5, 0), and a skinned vertical strip
// "Arm" (0.2 m wide, 2 m tall, material "Chrome") on joints "root" and "tip"
// ("tip" 2 m above "root"; the strip's top follows "tip"). All under "Car".
inline std::string make_test_glb(glm::u8vec4 texel = {0, 0, 255, 255}, GlbFault fault = GlbFault::NONE) {
    GlbBuilder b;
    std::vector<glm::vec3> qp = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    std::vector<glm::vec3> qn(4, glm::vec3(0, 0, 1));
    // glTF's v runs downwards, so the bottom corners get v = 1.
    std::vector<glm::vec2> quv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    std::vector<uint16_t> qi = {0, 1, 2, 0, 2, 3};
    // Only vertices 0 to 3 exist.
    if (fault == GlbFault::INDEX_PAST_VERTICES) qi[4] = 9;
    int a_pos = b.add_floats(qp, "VEC3");
    int a_nrm = b.add_floats(qn, "VEC3");
    int a_uv = b.add_floats(quv, "VEC2");
    int a_idx = b.add_accessor(b.add_view(qi.data(), qi.size() * 2), 5123, qi.size(), "SCALAR");
    // 400 positions need 4800 bytes, but the view holds 48.
    if (fault == GlbFault::ACCESSOR_PAST_VIEW) b.j["accessors"][a_pos]["count"] = 400;

    std::vector<glm::vec3> ap = {{-0.1f, 0, 0}, {0.1f, 0, 0}, {0.1f, 2, 0}, {-0.1f, 2, 0}};
    std::vector<glm::vec3> an(4, glm::vec3(0, 0, 1));
    std::vector<uint16_t> ai = {0, 1, 2, 0, 2, 3};
    // Four joint slots per vertex: the bottom two vertices name joint 0 in their first slot, the
    // top two joint 1. Entry 8 is the third vertex's first slot, so the fault there names joint 7
    // of a two-joint skin.
    std::vector<uint8_t> aj = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    if (fault == GlbFault::BAD_JOINT) aj[8] = 7;
    std::vector<glm::vec4> aw(4, glm::vec4(1, 0, 0, 0));
    int b_pos = b.add_floats(ap, "VEC3");
    int b_nrm = b.add_floats(an, "VEC3");
    int b_idx = b.add_accessor(b.add_view(ai.data(), ai.size() * 2), 5123, ai.size(), "SCALAR");
    int b_j = b.add_accessor(b.add_view(aj.data(), aj.size()), 5121, 4, "VEC4");
    int b_w = b.add_floats(aw, "VEC4");
    // Inverse binds: root at the origin, tip 2 m up.
    glm::mat4 ib[2] = {glm::mat4(1.0f), glm::mat4(1.0f)};
    // glm indexes by column first, so this is the y translation.
    ib[1][3][1] = -2.0f;
    int b_ib = b.add_accessor(b.add_view(ib, sizeof ib), 5126, 2, "MAT4");

    hv::Image img;
    img.create(4, 4, texel);
    std::string png = img.encode_png();
    int img_view = b.add_view(png.data(), png.size());

    b.j["images"] = {{{"bufferView", img_view}, {"mimeType", "image/png"}}};
    b.j["samplers"] = {{{"magFilter", 9728}}};
    b.j["textures"] = {{{"source", 0}, {"sampler", 0}}};
    b.j["materials"] = {
        {{"name", "Paint"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}, {"metallicFactor", 0.0}}}},
        {{"name", "Chrome"},
         {"pbrMetallicRoughness", {{"baseColorFactor", {0.8, 0.8, 0.8, 1.0}}, {"metallicFactor", 1.0}}}}};
    b.j["meshes"] = {
        {{"name", "body"},
         {"primitives",
          {{{"attributes", {{"POSITION", a_pos}, {"NORMAL", a_nrm}, {"TEXCOORD_0", a_uv}}},
            {"indices", a_idx},
            {"material", 0}}}}},
        {{"name", "arm"},
         {"primitives",
          {{{"attributes", {{"POSITION", b_pos}, {"NORMAL", b_nrm}, {"JOINTS_0", b_j}, {"WEIGHTS_0", b_w}}},
            {"indices", b_idx},
            {"material", 1}}}}}};
    b.j["skins"] = {{{"name", "Rig"}, {"joints", {3, 4}}, {"inverseBindMatrices", b_ib}}};
    // Children, joints and the scene refer to nodes by position here, so inserting or reordering
    // one means renumbering them all.
    b.j["nodes"] = {
        {{"name", "Car"}, {"children", {1, 2, 3, 5}}},
        {{"name", "Body"}, {"mesh", 0}},
        {{"name", "Marker_Lamp"}, {"translation", {0.0, 1.5, 0.0}}},
        {{"name", "root"}, {"children", {4}}},
        {{"name", "tip"}, {"translation", {0.0, 2.0, 0.0}}},
        {{"name", "Arm"}, {"mesh", 1}, {"skin", 0}},
    };
    if (fault == GlbFault::BAD_NODE_CHILD) b.j["nodes"][0]["children"].push_back(42);
    // Makes "root" (3) a child of "tip" (4), which is already its child.
    if (fault == GlbFault::CHILD_CYCLE) b.j["nodes"][4]["children"] = {3};
    b.j["scenes"] = {{{"nodes", {0}}}};
    b.j["scene"] = 0;
    return b.build();
}

} // namespace hvtest
