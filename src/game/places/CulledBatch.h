#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Aabb.h"
#include "engine/render/InstancedBatch.h"

namespace hv {

// An instanced batch whose copies stand far apart: the houses of a stretch of
// town, the benches of every deck. Each view draws only the copies within the
// batch's draw range and inside the view, so a town behind the camera or a
// house beyond the range costs no vertex work though its batch still draws
// the rest. Until a view has looked, every copy is drawn.
class CulledBatch : public InstancedBatch {
public:
    // Each copy's box is grown by this much for the view test, so a house just
    // beside the view still casts its shadow into it.
    static constexpr float VIEW_MARGIN = 40.0f;

    explicit CulledBatch(std::string name = "CulledBatch", std::shared_ptr<Mesh> mesh = nullptr)
        : InstancedBatch(std::move(name), std::move(mesh)) {}

    // One more copy, placed in the batch's frame.
    void add_copy(const glm::mat4& xf);
    size_t copy_count() const { return _copies.size(); }
    // Picks the copies this view sees.
    void prepare_view(const glm::vec3& camera_pos, const glm::mat4& view_proj) override;

private:
    std::vector<glm::mat4> _copies;
    std::vector<Aabb> _boxes; // each copy's box in the batch's frame
    std::vector<uint32_t> _shown, _want;
};

} // namespace hv
