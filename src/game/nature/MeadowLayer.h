#pragma once
// One layer of the meadow ("Near" or "Far"): the clumps of its lattice round
// the camera that lie within its reach and in the view, one instance each,
// picked again for every view drawn. Where each clump of the world lattice
// stands, how big it grows and whether it grows at all is worked out once, the
// first time the lattice round the camera reaches its cell, and kept in a ring
// of cells that slides with the camera; the vertex stage only fades the clump
// towards the reach and sways it.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/InstancedBatch.h"

namespace hv {

class Meadow;

class MeadowLayer : public InstancedBatch {
public:
    struct Shape {
        float cell, reach, size, inner;
    };
    // One cell of the world lattice as the grass fills it: the foot of its
    // clump on the drawn ground (`grows` false where no grass may grow), its
    // height and width before the fade at the reach, its turn and its tint.
    struct Clump {
        glm::vec3 foot{0.0f};
        float tall = 0.0f, wide = 0.0f, turn = 0.0f;
        glm::vec3 tint{1.0f};
        bool grows = false;
    };

    MeadowLayer(std::string name, std::shared_ptr<Mesh> mesh) : InstancedBatch(std::move(name), std::move(mesh)) {}

    // The meadow whose ground the clumps stand on, and the layer's spacing,
    // reach and size; the cells worked out so far are dropped.
    void setup(const Meadow* meadow, const Shape& shape);
    const Shape& shape() const { return _shape; }
    // Drops the cells worked out so far (the sites or the paint changed).
    void forget();
    // Drops the cells whose clumps stand within `radius` of (x, z).
    void forget_near(float x, float z, float radius);
    // Offsets of the lattice round the camera's cell, nearest first, so the
    // clumps draw front to back.
    const std::vector<glm::ivec2>& offsets() const { return _offsets; }
    // Cells worked out since setup (each at most once while the camera stays near).
    uint64_t cells_worked() const { return _worked; }

    void prepare_view(const glm::vec3& camera_pos, const glm::mat4& view_proj) override;

private:
    struct Slot {
        glm::ivec2 cell{0};
        bool known = false;
        Clump clump;
    };
    const Clump& _cell(int ix, int iz);

    const Meadow* _meadow = nullptr;
    Shape _shape{1.0f, 0.0f, 1.0f, 0.0f};
    std::vector<glm::ivec2> _offsets;
    std::vector<Slot> _ring;
    int _side = 0;
    uint64_t _worked = 0;
};

} // namespace hv
