#pragma once
// Flat-shaded low-poly geometry, grouped by material name. Each face carries its
// own vertices so every facet reads crisply under the sun.
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

struct MeshVertex {
    glm::vec3 pos{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    int joint = 0;
};

// One closed cross-section of a loft: a ring of points at a given station.
struct LoftRing {
    std::vector<glm::vec3> points;
};

class MeshBuilder {
public:
    void set_material(const std::string& name) { _material = name; }
    const std::string& material() const { return _material; }
    // Bone index the following vertices are bound to (skinned meshes only).
    void set_joint(int joint) { _joint = joint; }
    // Placement applied to the following geometry (points and normals).
    void set_transform(const glm::mat4& m) { _xf = m; }
    void reset_transform() { _xf = glm::mat4(1.0f); }
    // Every following vertex takes this texture coordinate (a cell of a palette
    // texture), so one material can carry many flat colours.
    void set_uv(const glm::vec2& uv) {
        _fixed_uv = true;
        _uv = uv;
    }
    void clear_uv() { _fixed_uv = false; }

    void tri(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
    // Counter-clockwise seen from the front.
    void quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d);
    void box(const glm::vec3& centre, const glm::vec3& size);
    // A box between two points with a square-ish cross-section (for limbs, rails, spokes).
    void beam(const glm::vec3& a, const glm::vec3& b, float width, float height);
    // Six-faced solid from eight corners: bottom (-x-z, +x-z, +x+z, -x+z), then top in the same order.
    void hexahedron(const glm::vec3 corners[8]);
    // Prism whose bottom and top rectangles may differ in size and be offset.
    void frustum(const glm::vec3& bottom_centre, const glm::vec2& bottom_half, float height, const glm::vec2& top_half,
                 const glm::vec2& top_shift = glm::vec2(0.0f));
    // Cylinder from a to b with radii ra and rb; caps closed when asked.
    void cylinder(const glm::vec3& a, const glm::vec3& b, float ra, float rb, int sides, bool caps = true);
    // Ellipsoid made of rings; few sides keep it faceted.
    // With cap_rings < rings only the top cap_rings rings are made (an open dome).
    void ellipsoid(const glm::vec3& centre, const glm::vec3& radii, int sides, int rings, int cap_rings = -1);
    // Torus in the plane normal to axis.
    void torus(const glm::vec3& centre, const glm::vec3& axis, float radius, float tube, int sides, int tube_sides);
    // Connects rings of equal point count in order; end rings are capped as fans.
    void loft(const std::vector<LoftRing>& rings, bool cap_start = true, bool cap_end = true);

    const std::map<std::string, std::vector<MeshVertex>>& groups() const { return _groups; }
    bool empty() const { return _groups.empty(); }
    size_t triangle_count() const;
    // Bounds of everything added so far (in the builder's output space).
    bool bounds(glm::vec3& lo, glm::vec3& hi) const;

private:
    glm::vec3 _p(const glm::vec3& v) const { return glm::vec3(_xf * glm::vec4(v, 1.0f)); }

    std::string _material = "Default";
    int _joint = 0;
    glm::mat4 _xf{1.0f};
    bool _fixed_uv = false;
    glm::vec2 _uv{0.0f};
    std::map<std::string, std::vector<MeshVertex>> _groups;
};

} // namespace hv
