/*
 * Builds simple solids out of flat facets and collects them as vertex lists, one per material. The
 * shape functions work out corners in the caller's local space and pass them down through quad()
 * to tri(), the one place where the transform is applied and vertices are stored. Material, joint,
 * transform and fixed uv are read at that moment, so they must be set before the shape they are
 * meant for. Vertices are stored as loose triples with no index, which the counting and bounds
 * code relies on.
 */
#include "MeshBuilder.h"

#include <cmath>

namespace hv {

namespace {
constexpr float TAU = 6.28318530718f;

// Any vector perpendicular to d.
glm::vec3 perpendicular(const glm::vec3& d) {
    // Crossing d with a nearly parallel axis gives almost zero, which cannot be normalised, so a
    // steep d switches to the x axis. The 0.9 test expects d to have unit length.
    glm::vec3 other = std::fabs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    return glm::normalize(glm::cross(d, other));
}
} // namespace

void MeshBuilder::tri(const glm::vec3& a0, const glm::vec3& b0, const glm::vec3& c0) {
    // Corners are placed before the normal is taken from them, so the normal stays right under
    // uneven scaling without a separate normal matrix.
    glm::vec3 a = _p(a0), b = _p(b0), c = _p(c0);
    glm::vec3 n = glm::cross(b - a, c - a);
    float len = glm::length(n);
    if (len < 1e-12f) return; // degenerate facets add nothing but trouble for normals
    n /= len;
    // The lookup creates the group on first use. It comes after the degenerate test, so a material
    // whose facets are all dropped leaves no empty group behind.
    auto& g = _groups[_material];
    for (const glm::vec3* p : {&a, &b, &c}) {
        MeshVertex v;
        v.pos = *p;
        v.normal = n;
        // A simple planar projection is enough for the few textured parts.
        if (_fixed_uv)
            v.uv = _uv;
        else if (std::fabs(n.y) > 0.7f)
            v.uv = glm::vec2(p->x, p->z);
        else if (std::fabs(n.x) > std::fabs(n.z))
            v.uv = glm::vec2(p->z, p->y);
        else
            v.uv = glm::vec2(p->x, p->y);
        v.joint = _joint;
        g.push_back(v);
    }
}

void MeshBuilder::quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
    // Split along a-c, each half with its own normal: a bent quad shows a crease there, and if two
    // neighbouring corners coincide tri() drops the empty half.
    tri(a, b, c);
    tri(a, c, d);
}

void MeshBuilder::box(const glm::vec3& c, const glm::vec3& s) {
    // frustum() measures from the bottom face, so the centre moves down by half the height: centre
    // y 0.2 with height 0.4 starts at 0.
    frustum(c - glm::vec3(0, s.y * 0.5f, 0), glm::vec2(s.x, s.z) * 0.5f, s.y, glm::vec2(s.x, s.z) * 0.5f);
}

void MeshBuilder::frustum(const glm::vec3& b, const glm::vec2& bh, float h, const glm::vec2& th,
                          const glm::vec2& shift) {
    glm::vec3 p[8] = {
        b + glm::vec3(-bh.x, 0, -bh.y),
        b + glm::vec3(bh.x, 0, -bh.y),
        b + glm::vec3(bh.x, 0, bh.y),
        b + glm::vec3(-bh.x, 0, bh.y),
    };
    glm::vec3 t = b + glm::vec3(shift.x, h, shift.y);
    p[4] = t + glm::vec3(-th.x, 0, -th.y);
    p[5] = t + glm::vec3(th.x, 0, -th.y);
    p[6] = t + glm::vec3(th.x, 0, th.y);
    p[7] = t + glm::vec3(-th.x, 0, th.y);
    hexahedron(p);
}

void MeshBuilder::hexahedron(const glm::vec3 p[8]) {
    // Each corner order runs counter-clockwise seen from outside; swapping two corners turns that
    // face's normal inward.
    quad(p[4], p[7], p[6], p[5]); // top
    quad(p[0], p[1], p[2], p[3]); // bottom
    quad(p[1], p[5], p[6], p[2]); // +x
    quad(p[0], p[3], p[7], p[4]); // -x
    quad(p[3], p[2], p[6], p[7]); // +z
    quad(p[0], p[4], p[5], p[1]); // -z
}

void MeshBuilder::beam(const glm::vec3& a, const glm::vec3& b, float w, float h) {
    glm::vec3 d = b - a;
    float len = glm::length(d);
    if (len < 1e-6f) return;
    d /= len;
    // Unless the beam is nearly vertical, u is horizontal, so w is its level width and h its
    // thickness across that.
    glm::vec3 u = perpendicular(d);
    glm::vec3 v = glm::cross(d, u);
    u *= w * 0.5f;
    v *= h * 0.5f;
    glm::vec3 ra[4] = {a - u - v, a + u - v, a + u + v, a - u + v};
    glm::vec3 rb[4] = {b - u - v, b + u - v, b + u + v, b - u + v};
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        quad(ra[i], ra[j], rb[j], rb[i]);
    }
    // The start cap runs backwards through the ring so that it faces away from b.
    quad(ra[3], ra[2], ra[1], ra[0]);
    quad(rb[0], rb[1], rb[2], rb[3]);
}

void MeshBuilder::cylinder(const glm::vec3& a, const glm::vec3& b, float ra, float rb, int sides, bool caps) {
    glm::vec3 d = b - a;
    float len = glm::length(d);
    if (len < 1e-6f || sides < 3) return;
    d /= len;
    glm::vec3 u = perpendicular(d);
    glm::vec3 v = glm::cross(d, u);
    std::vector<glm::vec3> pa(sides), pb(sides);
    for (int i = 0; i < sides; ++i) {
        // The half step centres a flat side on u instead of an edge; four sides put the corners at
        // 45, 135, 225 and 315 degrees.
        float t = TAU * (float(i) + 0.5f) / float(sides);
        glm::vec3 r = u * std::cos(t) + v * std::sin(t);
        pa[i] = a + r * ra;
        pb[i] = b + r * rb;
    }
    for (int i = 0; i < sides; ++i) {
        int j = (i + 1) % sides;
        quad(pa[i], pa[j], pb[j], pb[i]);
    }
    if (caps) {
        for (int i = 1; i + 1 < sides; ++i) {
            tri(pa[0], pa[i + 1], pa[i]);
            tri(pb[0], pb[i], pb[i + 1]);
        }
    }
}

void MeshBuilder::ellipsoid(const glm::vec3& c, const glm::vec3& r, int sides, int rings, int cap_rings) {
    if (sides < 3 || rings < 2) return;
    // Zero, negative or too large cap_rings means the whole ellipsoid. With 2 of 3 rings the
    // surface stops at 120 degrees, half a radius below the centre.
    int last = cap_rings > 0 && cap_rings < rings ? cap_rings : rings;
    auto at = [&](int ring, int side) {
        float phi = 3.14159265f * float(ring) / float(rings);
        float th = TAU * float(side) / float(sides);
        return c +
               glm::vec3(std::sin(phi) * std::cos(th) * r.x, std::cos(phi) * r.y, std::sin(phi) * std::sin(th) * r.z);
    };
    for (int i = 0; i < last; ++i) {
        for (int j = 0; j < sides; ++j) {
            glm::vec3 a = at(i, j), b = at(i, j + 1), cc = at(i + 1, j + 1), d = at(i + 1, j);
            // At the top a and b are the same point, at the bottom cc and d are, so one triangle
            // replaces the quad there.
            if (i == 0)
                tri(a, cc, d);
            else if (i == rings - 1)
                tri(a, b, d);
            else
                quad(a, b, cc, d);
        }
    }
}

void MeshBuilder::torus(const glm::vec3& c, const glm::vec3& axis, float radius, float tube, int sides,
                        int tube_sides) {
    // The axis may have any length except zero.
    glm::vec3 n = glm::normalize(axis);
    glm::vec3 u = perpendicular(n);
    glm::vec3 v = glm::cross(n, u);
    auto at = [&](int i, int j) {
        float a = TAU * float(i) / float(sides);
        float b = TAU * float(j) / float(tube_sides);
        glm::vec3 dir = u * std::cos(a) + v * std::sin(a);
        return c + dir * (radius + tube * std::cos(b)) + n * (tube * std::sin(b));
    };
    for (int i = 0; i < sides; ++i)
        for (int j = 0; j < tube_sides; ++j)
            quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
}

void MeshBuilder::loft(const std::vector<LoftRing>& rings, bool cap_start, bool cap_end) {
    if (rings.size() < 2) return;
    size_t n = rings[0].points.size();
    // All rings are checked before any face is added, so a mismatch adds nothing at all. For
    // outward faces the points must run counter-clockwise seen from the last ring looking back to
    // the first.
    for (const auto& r : rings)
        if (r.points.size() != n || n < 3) return;
    for (size_t k = 0; k + 1 < rings.size(); ++k) {
        const auto& a = rings[k].points;
        const auto& b = rings[k + 1].points;
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            quad(a[i], a[j], b[j], b[i]);
        }
    }
    if (cap_start) {
        const auto& a = rings.front().points;
        for (size_t i = 1; i + 1 < n; ++i)
            tri(a[0], a[i + 1], a[i]);
    }
    if (cap_end) {
        const auto& b = rings.back().points;
        for (size_t i = 1; i + 1 < n; ++i)
            tri(b[0], b[i], b[i + 1]);
    }
}

size_t MeshBuilder::triangle_count() const {
    size_t n = 0;
    for (const auto& g : _groups)
        n += g.second.size() / 3;
    return n;
}

// With no vertices it returns false and leaves lo and hi as they were.
bool MeshBuilder::bounds(glm::vec3& lo, glm::vec3& hi) const {
    bool any = false;
    for (const auto& g : _groups)
        for (const auto& v : g.second) {
            if (!any) {
                lo = hi = v.pos;
                any = true;
            }
            lo = glm::min(lo, v.pos);
            hi = glm::max(hi, v.pos);
        }
    return any;
}

} // namespace hv
