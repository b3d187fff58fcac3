#pragma once
// The interface icons: one white picture per name (the buttons tint them with
// their text colour), and the gold coin the HUD puts into its texts. Drawn here
// from simple shapes with soft edges.
#include <string>
#include <vector>

#include "TextureBaker.h"

namespace hv {

class IconBaker {
public:
    static constexpr int SIZE = 64;
    static constexpr const char* DIR = "ui/icons/";
    static constexpr const char* COIN = "ui/bf_coin.png";
    // The names the widget kit's button table uses.
    static const std::vector<std::string>& names();
    static std::vector<BakedTexture> bake_all();
    // Writes every icon into the assets folder; false with `error` naming the picture.
    static bool write(const std::string& assets_dir, std::string& error);
};

} // namespace hv
