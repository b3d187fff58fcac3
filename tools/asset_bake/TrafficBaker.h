#pragma once
// The seven traffic vehicles: low-poly models drawn many times over as
// instances, so each keeps to a few materials the game recolours per vehicle
// ("BodyPaint", the rider's "Jacket") and the lamp, wheel and rider names the
// traffic reads. Front toward -z, +x right, origin on the ground.
#include <string>
#include <vector>

#include "GlbWriter.h"

namespace hv {

class TrafficBaker {
public:
    // taxi_jeep, truck, bus, hatch, sedan, traffic_bike, scooter.
    static const std::vector<std::string>& ids();
    // Fills the writer with the model of the id; false for an id it does not know.
    static bool build(const std::string& id, GlbWriter& out);
};

} // namespace hv
