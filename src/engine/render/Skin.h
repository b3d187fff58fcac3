#pragma once
#include <vector>

#include <glm/glm.hpp>

namespace hv {

// How a skinned mesh binds to a skeleton: for each joint slot the mesh's
// vertices name, the skeleton bone and the inverse bind matrix.
struct Skin {
    std::vector<int> bones;
    std::vector<glm::mat4> inverse_binds;
};

} // namespace hv
