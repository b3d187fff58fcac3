#pragma once
// The lake's boats: the wooden rowing boat and the three pedal boats (a swan, a
// duck and a plain canopy boat). Low-poly, a few materials each so the game can
// tint a copy, and the seat markers the game seats people at. Bow toward -z,
// +x right, origin at the waterline.
#include <string>
#include <vector>

#include "GlbWriter.h"

namespace hv {

class BoatBaker {
public:
    // "boat" (the rowing boat), "pedal_swan", "pedal_duck", "pedal_classic".
    static const std::vector<std::string>& ids();
    // Fills the writer with the model of the id; false for an id it does not know.
    static bool build(const std::string& id, GlbWriter& out);
};

} // namespace hv
