#pragma once
// Lays out the two roads of the world: the climb from Kathgodam to Tallital and
// Mall Road along the lake. The result is the baked road surface in its final form
// (sections every ROAD_STEP metres with tangents, widths, camber and bend radius).
#include <cstdint>
#include <string>
#include <vector>

#include "WorldGeo.h"

namespace hv {

struct RoadSection {
    double x = 0, z = 0, tx = 0, tz = -1, hl = 3.5, hr = 3.5, y = 0, el = 0, er = 0, dist = 0, radius = 5000;
};

struct RoadLine {
    std::string name;
    double width = 7.0;
    std::vector<RoadSection> sec;
};

// A hairpin as sections of the main road; the guardrail goes on its outside.
struct HairpinSpan {
    int first = 0, last = 0;
    bool turns_left = false;
};

class RoadPlan {
public:
    static constexpr double TARGET_LENGTH = 33930.0;
    static constexpr double MAX_RADIUS = 5000.0;

    // Builds both roads from the fixed seed; false when the layout cannot be solved.
    bool build();

    RoadLine main, mall;
    std::vector<HairpinSpan> hairpins;

    // Height of the main road at a distance along it (the designed climb).
    double profile_height(double dist) const;

    // Fills tangents, distances, bend radii, widths and camber from the centre points.
    static void finish_line(RoadLine& line, double half_width, const std::vector<char>& hairpin_flags);

private:
    struct Trace {
        std::vector<WorldGeo::V2> pts; // every metre
        std::vector<char> hairpin;
    };
    Trace trace(double leg_scale, uint64_t stream) const;
    void build_main(const Trace& t, double scale);
    void build_mall();
    void make_weights();
    std::vector<double> _hairpin_mid;
    std::vector<double> _cumw; // cumulative climb weight per metre // distances of the hairpins, for the climb's easing
    double _length = 0;
};

} // namespace hv
