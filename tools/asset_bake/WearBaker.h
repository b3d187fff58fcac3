#pragma once
// The hats, glasses and bags the shop sells, one mesh object per look in one
// model. Hats and glasses are modelled in the frame of a standard head: the
// origin at the centre of the eyes, -z forward, +y up. Bags hang from the back:
// the origin on the back at strap height, +z away from the body, the straps
// reaching round to the chest at -z.
#include <string>
#include <vector>

#include "GlbWriter.h"

namespace hv {

class WearBaker {
public:
    // The mesh objects the shop's catalogue asks for, by name.
    static std::vector<std::string> mesh_names();
    static bool build(GlbWriter& out);
    // The jacket shells' shader ("wear/jacket.frag.glsl"): the cloth patterns of the shop's jackets.
    static const char* jacket_fragment();
};

} // namespace hv
