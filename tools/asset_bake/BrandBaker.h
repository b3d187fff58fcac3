#pragma once
// The brand pictures: the loading screen's mark and the little car that rides its
// bar, and the title's square emblem (the mark's disc without the name). All are
// drawn here from shapes, with soft edges.
#include <string>
#include <vector>

#include "TextureBaker.h"

namespace hv {

class BrandBaker {
public:
    static constexpr const char* MARK = "brand/mark.png";
    static constexpr const char* CAR = "brand/car.png";
    static constexpr const char* ICON = "brand/icon.png";
    // Every picture, in RGBA with a clear background.
    static std::vector<BakedTexture> bake_all();
    // Writes them into the assets folder; false with `error` naming the picture.
    static bool write(const std::string& assets_dir, std::string& error);
};

} // namespace hv
