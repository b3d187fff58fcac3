// road.json and world_info.json in one input (split at the first NUL), loaded by
// the world's first boot stage, then the conversions between places and distances.
#include <cmath>

#include "FuzzSupport.h"
#include "game/world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hvfuzz::quiet_start();
    const std::string in = hvfuzz::bytes_of(data, size);
    std::string road, info;
    hvfuzz::split_two(in, road, info);
    hvfuzz::data_folder().files = {{"road.json", road}, {"world_info.json", info}};
    static hv::World* world = new hv::World();
    world->_load_data();
    const std::vector<float> p = hvfuzz::points_from(in, 6);
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        const float d = world->_road_dist_of(glm::vec3(p[i], 0.0f, p[i + 1]));
        if (!std::isfinite(d)) __builtin_trap();
        for (float at : {d, p[i], world->road_total + p[i + 1]}) {
            if (auto rp = world->road_point_at(at)) {
                if (!std::isfinite(rp->pos.x) || !std::isfinite(rp->pos.y) || !std::isfinite(rp->pos.z))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
