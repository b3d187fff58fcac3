#pragma once
// The forest's near models: firs, a fir sapling, the round island tree, a
// boulder, a mossy rock, a dead trunk, a fern and a grass clump. Low-poly and
// flat-shaded; foliage materials carry the names the forest's wind picks out
// ("twigs", "leaves", "fern", "grass").
#include <string>
#include <vector>

#include "GlbWriter.h"

namespace hv {

class NatureBaker {
public:
    // File names under polyhaven/ of the asset folder.
    static const std::vector<std::string>& ids();
    static bool build(const std::string& id, GlbWriter& w);
};

} // namespace hv
