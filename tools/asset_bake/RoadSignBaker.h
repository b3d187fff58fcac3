#pragma once
// The road furniture's pictures: the sign atlas (warning signs, speed limits,
// chevrons and the wide boards of the climb painted on one 1024 x 2048 sheet, in
// the tile grid the game reads, and kept at half that size) and the soft glow of the street lamps' pools and
// halos. Drawn from shapes and a built-in stroke font, so they need no font file.
#include <string>
#include <vector>

#include "TextureBaker.h"

namespace hv {

class RoadSignBaker {
public:
    static constexpr int ATLAS_W = 1024, ATLAS_H = 2048;
    static constexpr const char* SIGN_ATLAS = "road/signs.png";
    static constexpr const char* LAMP_GLOW = "road/lamp_glow.png";
    // The painted faces of the kilometre stones: tile 64 x face + km (face 0 the
    // climbers' "NAINITAL", 1 the descenders' "KATHGODAM"), 16 tiles of 64 x 96 a row.
    static constexpr const char* KM_FACES = "road/km_faces.png";
    static constexpr int KM_TILE_W = 64, KM_TILE_H = 96, KM_COLS = 16, KM_MAX = 64;

    // The boat-hire stations' board, both faces: "BOAT HIRE" over the fee and the key.
    static constexpr const char* HIRE_BOARD = "road/boat_hire.png";

    static BakeImage sign_atlas();
    static BakeImage hire_board();
    static BakeImage lamp_glow();
    static BakeImage km_faces();
    static std::vector<BakedTexture> bake_all();
};

} // namespace hv
