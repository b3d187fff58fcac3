#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace hv {

// Procedural meshes, centred on the origin, with normals and uvs, counter-clockwise
// front faces. Sizes are full extents.
namespace Primitives {
std::shared_ptr<Mesh> box(const glm::vec3& size);
// Axis along +Y; `sides` is clamped to at least 3. Caps included when `caps`.
std::shared_ptr<Mesh> cylinder(float radius_top, float radius_bottom, float height, int sides, bool caps = true);
std::shared_ptr<Mesh> sphere(float radius, int segments = 24, int rings = 12);
// Flat in XZ, facing +Y.
std::shared_ptr<Mesh> plane(const glm::vec2& size, int subdivide = 0);
// Flat in XZ, facing +Y, between two radii.
std::shared_ptr<Mesh> ring(float inner_radius, float outer_radius, int sides);
} // namespace Primitives

} // namespace hv
