#pragma once
// The village cattle tethered in the yards: a small hill cow with a hump and a
// dewlap, and a heavier black buffalo with swept-back horns. Low-poly and
// flat-shaded, with the parts the game poses: "Body", "Head" (pivoting at the
// withers, so the neck swings down to graze), "Tail" (hanging from the rump),
// hips "LegFL" ... and shins "ShinFL" ... under them, the four hips sharing one
// mesh and the four shins another. Coats are "Hide" and "HideLight" surfaces,
// horns "Horn", muzzle and hooves "Dark". They face -z with +y up and stand on
// y = 0.
#include <string>
#include <vector>

#include "GlbWriter.h"

namespace hv {

class CattleBaker {
public:
    // Kinds under models/animals/ (file "<kind>.glb"): "cow", "buffalo".
    static const std::vector<std::string>& kinds();
    static bool build(const std::string& kind, GlbWriter& w);
};

} // namespace hv
