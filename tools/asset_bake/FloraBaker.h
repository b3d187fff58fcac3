#pragma once
// The pictures of the small plants: the flower sheet (six kinds side by side),
// the palm frond and the meadow's grass sheet, each with a transparent
// background so the shaders cut their shapes out.
#include <vector>

#include "TextureBaker.h"

namespace hv {

class FloraBaker {
public:
    static constexpr int FLOWER_KINDS = 6;
    static constexpr int FLOWER_CELL = 64;
    // nature/flowers.png, nature/palm_frond.png and nature/meadow.png, in that order.
    static std::vector<BakedTexture> bake_all();
};

} // namespace hv
