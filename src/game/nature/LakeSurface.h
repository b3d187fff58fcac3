#pragma once
#include <functional>
#include <memory>

#include <glm/glm.hpp>

namespace hv {

class Mesh;

// The lake's drawn surface: a flood fill of low ground from the lake's centre
// over a grid of 13.5 m squares, so the water fills the basin the ground
// really has and never spills into a hollow the basin does not reach. Every
// wet square is drawn, and one more ring of squares over the shore, which the
// rising ground hides, so the water always meets the bank.
class LakeSurface {
public:
    static constexpr float SQUARE = 13.5f;
    static constexpr int MAX_CELLS = 40000;
    static constexpr float REACH = 900.0f;

    using GroundFn = std::function<float(float x, float z)>;

    struct Result {
        std::shared_ptr<Mesh> mesh; // null when nothing was drawn or the grid was refused
        int squares = 0;
        int nx = 0, nz = 0;
    };

    // `zone` is min x, min z, max x, max z. A grid under 2 squares on a side
    // or over MAX_CELLS squares is refused.
    static Result fill(const glm::vec4& zone, const glm::vec2& centre, float water_y, const GroundFn& ground);
};

} // namespace hv
