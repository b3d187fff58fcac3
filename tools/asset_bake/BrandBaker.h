#pragma once
// The two pictures of the loading screen: the brand mark and the little car that
// rides the loading bar. Both are drawn here from shapes, with soft edges.
#include <string>
#include <vector>

#include "TextureBaker.h"

namespace hv {

class BrandBaker {
public:
    static constexpr const char* MARK = "brand/mark.png";
    static constexpr const char* CAR = "brand/car.png";
    // Both pictures, in RGBA with a clear background.
    static std::vector<BakedTexture> bake_all();
    // Writes them into the assets folder; false with `error` naming the picture.
    static bool write(const std::string& assets_dir, std::string& error);
};

} // namespace hv
