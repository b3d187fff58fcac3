#pragma once
// The road crew's kit for clearing a landslide: a wheel loader with its arm,
// bucket, four wheels and beacon; a flagman with his flag arm; a traffic cone
// and a striped barricade. Low-poly and flat-shaded, front toward -z, +x right,
// origin on the ground; the parts the game moves carry their names ("LoaderArm",
// "Bucket", "Wheel_FL" ... "Beacon", "FlagArm").
#include <string>
#include <vector>

#include "GlbWriter.h"

namespace hv {

class RoadWorksBaker {
public:
    // loader, worker, cone, barricade (files under models/).
    static const std::vector<std::string>& ids();
    // Fills the writer with the model of the id; false for an id it does not know.
    static bool build(const std::string& id, GlbWriter& out);
};

} // namespace hv
