/*
 * Turns the text of an OBJ file into a flat lake mesh with upward normals and its extent in x and
 * z. load reads the file and hands the text to parse, which gathers vertices and triangles line by
 * line and builds the mesh only once the whole text has passed. Every early return gives an empty
 * LakeModel, so ok() tells whether mesh and bounds can be used.
 */
#include "game/nature/LakeModel.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/core/Vfs.h"
#include "engine/render/Mesh.h"

namespace hv {

namespace {

// One face corner "i", "i/t", "i//n" or "i/t/n": the vertex index, 1-based or
// negative from the end; -1 when it is not a number in range.
long corner_index(const std::string& tok, size_t count) {
    // With 10 vertices read, "10/3/2" gives 9 and "-1" also gives 9, while "0", "11" and "-11"
    // give -1.
    const std::string head = tok.substr(0, tok.find('/'));
    if (head.empty()) return -1;
    char* end = nullptr;
    const long v = std::strtol(head.c_str(), &end, 10);
    if (!end || *end != '\0') return -1;
    const long n = long(count);
    const long i = v > 0 ? v - 1 : v < 0 ? n + v : -1;
    return i >= 0 && i < n ? i : -1;
}

} // namespace

LakeModel LakeModel::load(const std::string& game_path) {
    std::string text;
    if (!Vfs::main().read(game_path, text)) return {};
    return parse(text);
}

LakeModel LakeModel::parse(const std::string& text) {
    std::vector<glm::vec3> verts;
    std::vector<uint32_t> tris;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string kind;
        ls >> kind;
        if (kind == "v") {
            double x = NAN, y = NAN, z = NAN;
            ls >> x >> y >> z;
            if (ls.fail() || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return {};
            if (verts.size() >= MAX_VERTICES) return {};
            verts.emplace_back(float(x), float(y), float(z));
        } else if (kind == "f") {
            std::vector<long> idx;
            std::string tok;
            while (ls >> tok) {
                // The count is of the vertices read so far, so a face that names a vertex defined
                // further down refuses the whole file.
                const long i = corner_index(tok, verts.size());
                if (i < 0) return {};
                idx.push_back(i);
            }
            if (idx.size() < 3) return {};
            // Fans the face from its first corner: corners 4 5 6 7 become 4 5 6 and 4 6 7.
            for (size_t k = 1; k + 1 < idx.size(); ++k) {
                if (tris.size() / 3 >= MAX_TRIANGLES) return {};
                tris.push_back(uint32_t(idx[0]));
                tris.push_back(uint32_t(idx[k]));
                tris.push_back(uint32_t(idx[k + 1]));
            }
        }
    }
    if (tris.empty()) return {};

    LakeModel out;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Lake";
    mesh->positions = verts;
    mesh->normals.assign(verts.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    mesh->indices = std::move(tris);
    if (!mesh->finalize()) return {};
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (const glm::vec3& v : verts) {
        lo = glm::min(lo, glm::vec2(v.x, v.z));
        hi = glm::max(hi, glm::vec2(v.x, v.z));
    }
    out.bounds = glm::vec4(lo.x, lo.y, hi.x, hi.y);
    out.mesh = std::move(mesh);
    return out;
}

} // namespace hv
