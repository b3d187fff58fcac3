#pragma once
// Validates a data folder (and optionally the baked assets) against everything the
// game's loaders and builders rely on, and works out the figures of the world.
#include <string>
#include <vector>

namespace hv {

struct WorldFigures {
    double main_length_m = 0;
    double mall_length_m = 0;
    double start_height_m = 0;
    double lake_level_m = 0;
    double max_grade = 0; // rise over run
    int main_points = 0;
    int sections = 0;
    int hairpins = 0;
    int places = 0;
    int stops = 0;
    int fine_chunks = 0;
    double closest_pass_m = 0; // nearest approach of two stretches of road far apart along it
    double gentle_banks =
        0; // share of main-road sections whose ground under the centre and at the corridor edges meets the bed
};

class WorldCheck {
public:
    // assets_dir may be empty: the atlas, minimap and lake model are then not looked at.
    static bool run(const std::string& data_dir, const std::string& assets_dir, std::vector<std::string>& failures,
                    WorldFigures& figures);
    static std::string describe(const WorldFigures& f);
};

} // namespace hv
