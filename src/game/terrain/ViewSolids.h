#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/CellTable.h"

namespace hv {

// What the outside camera must not stand inside: the solid boxes of the built
// places (walls, plinths, roofs) and the crowns of the trees. The chase camera
// asks how far it may go out along its ray before it meets one of them.
class ViewSolids {
public:
    // Crowns are kept in square cells of this size (metres), as the trunks are.
    static constexpr float CELL = 20.0f;

    struct Box {
        glm::mat4 inv{1.0f}; // world to the box's own frame, centred on it
        glm::vec3 half{0.0f};
    };
    using CrownGrid = CellTable<5>; // x, y, z, radius, half height

    std::vector<Box> boxes;
    CrownGrid crowns;

    // A box of `size` centred at `at` in a frame `xf` (to the world), turned by
    // `yaw` about that frame's up axis.
    void add_box(const glm::mat4& xf, const glm::vec3& size, const glm::vec3& at, float yaw = 0.0f);
    // A tree's crown: an upright spheroid about `centre`, `radius` across and
    // `half_height` up and down.
    void add_crown(const glm::vec3& centre, float radius, float half_height);
    // Takes out the crowns standing on any of these trunks (x, z, radius).
    void drop_crowns(const std::vector<glm::vec3>& trunks);

    // Along the unit direction `dir` from `from`: the distance to the first box
    // (or, with `crowns_too`, the first crown) the ray enters within `reach`, or
    // `reach` when it meets none. A solid the ray starts inside does not count:
    // the camera is never pulled onto what it follows.
    float first_box(const glm::vec3& from, const glm::vec3& dir, float reach) const;
    float first_crown(const glm::vec3& from, const glm::vec3& dir, float reach) const;
};

} // namespace hv
