/*
 * Builds simple triangle meshes by formula, appending positions, normals and uvs in step so that
 * one index addresses all three. Round shapes sweep an angle from +Z towards +X and repeat the
 * first column at the end, because the seam needs both u = 0 and u = 1 at the same place. Index
 * loops then join neighbouring columns or rows, with two triangles per cell. Each builder calls
 * finalize once its arrays are full and returns a new mesh.
 */
#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>

namespace hv {
namespace Primitives {

namespace {
constexpr float TAU = 6.28318530718f;

void quad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
    // Taken before the insert, so the six indices point at this quad's own corners; the two
    // triangles share the a-c diagonal.
    uint32_t base = uint32_t(m.positions.size());
    m.positions.insert(m.positions.end(), {a, b, c, d});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uvs.insert(m.uvs.end(), {{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}
} // namespace

std::shared_ptr<Mesh> box(const glm::vec3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "box";
    // Faces share no vertices, since a corner needs a different normal on each of its three faces:
    // 24 vertices, 12 triangles.
    glm::vec3 h = size * 0.5f;
    // Each face: corners counter-clockwise seen from outside.
    quad(*m, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1});
    quad(*m, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {0, 0, -1});
    quad(*m, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {1, 0, 0});
    quad(*m, {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-1, 0, 0});
    quad(*m, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}, {0, 1, 0});
    quad(*m, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {0, -1, 0});
    m->finalize();
    return m;
}

std::shared_ptr<Mesh> cylinder(float rt, float rb, float height, int sides, bool caps) {
    sides = std::max(3, sides);
    auto m = std::make_shared<Mesh>();
    m->name = "cylinder";
    float hy = height * 0.5f;
    // Tilts the side normals by the taper: radii 0 over 1 at height 1 give slope 1, a normal 45
    // degrees upwards. The floor on height avoids dividing by zero.
    float slope = (rb - rt) / std::max(height, 1e-6f);
    for (int i = 0; i <= sides; ++i) {
        float a = TAU * float(i) / float(sides);
        float s = std::sin(a), c = std::cos(a);
        glm::vec3 n = glm::normalize(glm::vec3(s, slope, c));
        m->positions.push_back({s * rb, -hy, c * rb});
        m->positions.push_back({s * rt, hy, c * rt});
        m->normals.insert(m->normals.end(), {n, n});
        float u = float(i) / float(sides);
        m->uvs.insert(m->uvs.end(), {{u, 1}, {u, 0}});
    }
    for (int i = 0; i < sides; ++i) {
        // Each column holds bottom then top, so b and b + 1 are this column and b + 2 and b + 3
        // the next.
        uint32_t b = uint32_t(i * 2);
        m->indices.insert(m->indices.end(), {b, b + 2, b + 3, b, b + 3, b + 1});
    }
    if (caps) {
        for (int top = 0; top < 2; ++top) {
            float y = top ? hy : -hy, r = top ? rt : rb;
            // A cone's tip has no area to cap.
            if (r <= 0.0f) continue;
            glm::vec3 n(0, top ? 1.0f : -1.0f, 0);
            // Caps get their own rim vertices because their normals point along the axis, unlike
            // those of the side.
            uint32_t centre = uint32_t(m->positions.size());
            m->positions.push_back({0, y, 0});
            m->normals.push_back(n);
            m->uvs.push_back({0.5f, 0.5f});
            for (int i = 0; i <= sides; ++i) {
                float a = TAU * float(i) / float(sides);
                m->positions.push_back({std::sin(a) * r, y, std::cos(a) * r});
                m->normals.push_back(n);
                m->uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
            }
            for (int i = 0; i < sides; ++i) {
                uint32_t a = centre + 1 + uint32_t(i), b = a + 1;
                // The rim runs counter-clockwise seen from above, so the bottom fan swaps a and b
                // to face down.
                if (top)
                    m->indices.insert(m->indices.end(), {centre, a, b});
                else
                    m->indices.insert(m->indices.end(), {centre, b, a});
            }
        }
    }
    m->finalize();
    return m;
}

std::shared_ptr<Mesh> sphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    auto m = std::make_shared<Mesh>();
    m->name = "sphere";
    for (int r = 0; r <= rings; ++r) {
        float v = float(r) / float(rings);
        // Half a turn from the top pole (v = 0) to the bottom one; each pole is a full row of
        // coincident points, each with its own u.
        float phi = v * TAU * 0.5f;
        for (int s = 0; s <= segments; ++s) {
            float u = float(s) / float(segments);
            float th = u * TAU;
            glm::vec3 n(std::sin(phi) * std::sin(th), std::cos(phi), std::sin(phi) * std::cos(th));
            m->positions.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({u, v});
        }
    }
    uint32_t row = uint32_t(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = uint32_t(r) * row + uint32_t(s), b = a + row;
            m->indices.insert(m->indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    m->finalize();
    return m;
}

std::shared_ptr<Mesh> plane(const glm::vec2& size, int subdivide) {
    // `subdivide` counts the extra cuts per side: 0 gives one cell, 3 gives 4 by 4 cells with 25
    // vertices. Negative values also give one cell.
    int cells = std::max(1, subdivide + 1);
    auto m = std::make_shared<Mesh>();
    m->name = "plane";
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float u = float(x) / float(cells), v = float(z) / float(cells);
            m->positions.push_back({(u - 0.5f) * size.x, 0.0f, (v - 0.5f) * size.y});
            m->normals.push_back({0, 1, 0});
            m->uvs.push_back({u, v});
        }
    uint32_t row = uint32_t(cells + 1);
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // b is the vertex one row further along +Z, and this winding faces +Y.
            uint32_t a = uint32_t(z) * row + uint32_t(x), b = a + row;
            m->indices.insert(m->indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    m->finalize();
    return m;
}

std::shared_ptr<Mesh> ring(float inner, float outer, int sides) {
    sides = std::max(3, sides);
    auto m = std::make_shared<Mesh>();
    m->name = "ring";
    for (int i = 0; i <= sides; ++i) {
        float a = TAU * float(i) / float(sides);
        float s = std::sin(a), c = std::cos(a);
        m->positions.push_back({s * inner, 0, c * inner});
        m->positions.push_back({s * outer, 0, c * outer});
        m->normals.insert(m->normals.end(), {{0, 1, 0}, {0, 1, 0}});
        float u = float(i) / float(sides);
        m->uvs.insert(m->uvs.end(), {{u, 0}, {u, 1}});
    }
    for (int i = 0; i < sides; ++i) {
        uint32_t b = uint32_t(i * 2);
        // Inner and outer points alternate. The faces point up only while `outer` exceeds `inner`;
        // swapped radii would reverse the winding but leave the normals up.
        m->indices.insert(m->indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    m->finalize();
    return m;
}

} // namespace Primitives
} // namespace hv
