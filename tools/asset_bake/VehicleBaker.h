#pragma once
// The five player vehicles: low-poly models that keep the vehicle model
// contract (part, marker, lamp and material names; front toward -z, +x right,
// origin on the ground).
#include <string>
#include <vector>

#include "GlbWriter.h"

namespace hv {

class VehicleBaker {
public:
    static const std::vector<std::string>& ids();
    // Fills the writer with the model of the id; false for an id it does not know.
    static bool build(const std::string& id, GlbWriter& out);
};

} // namespace hv
