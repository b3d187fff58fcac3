#pragma once
// The roadside and viewpoint furniture the places stand up many times over:
// three hill houses, the view decks' bench and telescope. Each model is one
// node with a few flat-coloured surfaces, its origin on the ground at its
// middle (the telescope's and bench's at their feet), front toward +z.
#include <string>
#include <vector>

#include "GlbWriter.h"
#include "TextureBaker.h"

namespace hv {

class PlaceBaker {
public:
    // File names under models/ of the asset folder, without ".glb".
    static const std::vector<std::string>& ids();
    static bool build(const std::string& id, GlbWriter& w);

    // The name boards of the roadside shops and the viewpoints, one tile of
    // TILE_W x TILE_H a row in the order of board_names(): shops dark with cream
    // letters, viewpoints green.
    static constexpr const char* NAME_BOARDS = "places/name_boards.png";
    static constexpr int TILE_W = 512, TILE_H = 128;
    static const std::vector<std::string>& board_names();
    static BakeImage name_boards();
    static std::vector<BakedTexture> bake_all();
};

} // namespace hv
