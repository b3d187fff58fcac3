#pragma once
// The hill road's animals and its one bird, low-poly and flat-shaded. Every
// animal has the parts the game poses: "Body", "Head", "Tail", hips "LegFL",
// "LegFR", "LegRL", "LegRR" and shins "ShinFL" ... under them. The four hips
// share one mesh and the four shins another, so the game draws each as one
// instanced batch. Coats are "Fur" and "FurLight" surfaces. The bird has
// "Body", "Head" (with its "HeadBall") and "WingL" / "WingR" (each with a
// "WingMesh"). All face -z with +y up.
#include <string>
#include <vector>

#include "GlbWriter.h"

namespace hv {

class AnimalBaker {
public:
    // Kinds under models/animals/ (file "<kind>.glb").
    static const std::vector<std::string>& kinds();
    static bool build_animal(const std::string& kind, GlbWriter& w);
    // models/bird.glb
    static void build_bird(GlbWriter& w);
};

} // namespace hv
