#pragma once
// What the shop's garage fits onto the vehicles: the roof carrier with its load,
// the bike's top box and the pennant's whip (models/extras.glb), the flags'
// cloth shader (wear/flag.*.glsl), and the HUD's shop and settings pictures.
#include <string>

namespace hv {

class GlbWriter;

class ShopBaker {
public:
    static constexpr const char* EXTRAS = "models/extras.glb";
    static constexpr const char* FLAG_FRAG = "wear/flag.frag.glsl";
    static constexpr const char* FLAG_VERT = "wear/flag.vert.glsl";
    static constexpr const char* ICON_SHOP = "ui/icon_shop.png";
    static constexpr const char* ICON_SETTINGS = "ui/icon_settings.png";
    // The extras model: mesh objects "RoofCarrier", "TailBox" and "FlagPole".
    static void build_extras(GlbWriter& out);
    static const char* flag_fragment();
    static const char* flag_vertex();
    // False with `error` naming the file that could not be made or written.
    static bool write(const std::string& assets_dir, std::string& error);
};

} // namespace hv
