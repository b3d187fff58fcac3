#pragma once
// Small worlds for driving: a height function over the grid and a few straight
// roads, written as data files and loaded the way the game loads its bake.
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/MeshInstance.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/terrain/TerrainFixture.h"

namespace hvtest {

constexpr double STEP = 1.0 / 60.0;

class Ground {
public:
    // Roads: each a list of sections; the first is the main road.
    Ground(const std::function<float(float, float)>& h, const std::vector<std::vector<Sec>>& roads) {
        _data.write("heights.bin", grid_bytes([&](int c, int r) {
                        return h(c * hv::TerrainData::CELL_X, r * hv::TerrainData::CELL_Z);
                    }));
        std::vector<Sec> all;
        std::vector<std::pair<int, int>> ranges;
        for (const auto& road : roads) {
            ranges.emplace_back(static_cast<int>(all.size()), static_cast<int>(road.size()));
            all.insert(all.end(), road.begin(), road.end());
        }
        _data.write("road_surface.json", hv::Json::dump(surface_meta(ranges)));
        _data.write("road_surface.bin", sections_bytes(all));
        ok = t.load_heights("data/heights.bin") &&
             t.load_road_surface("data/road_surface.json", "data/road_surface.bin");
    }
    hv::TerrainData t;
    bool ok = false;

private:
    DataFolder _data;
};

// A model with wheels only where a real one has them, so the body rests on four
// (car) or two (bike) contacts.
inline std::unique_ptr<hv::Node3D> wheel_model(bool bike) {
    auto root = std::make_unique<hv::Node3D>("Model");
    auto wheel = [&](const char* name, glm::vec3 at) {
        auto* w = root->add<hv::MeshInstance>(name);
        w->set_position(at);
    };
    if (bike) {
        wheel("Wheel_F", {0.0f, 0.31f, -0.7f});
        wheel("Wheel_R", {0.0f, 0.31f, 0.7f});
    } else {
        wheel("Wheel_FL", {-0.8f, 0.33f, -1.3f});
        wheel("Wheel_FR", {0.8f, 0.33f, -1.3f});
        wheel("Wheel_RL", {-0.8f, 0.33f, 1.3f});
        wheel("Wheel_RR", {0.8f, 0.33f, 1.3f});
    }
    return root;
}

inline std::unique_ptr<hv::Vehicle> make_vehicle(const hv::TerrainData& t, bool bike) {
    auto v = std::make_unique<hv::Vehicle>(bike ? "Bike" : "Car");
    v->kin_wheelbase = hv::VehicleCatalog::kin_wheelbase(bike ? "bike" : "car");
    v->setup(wheel_model(bike), &t, bike);
    v->active = true;
    return v;
}

inline void run(hv::Vehicle& v, int steps) {
    for (int i = 0; i < steps; ++i)
        v.physics_process(STEP);
}

// Scripted input: throttle, steering, turbo.
inline void script(hv::Vehicle& v, float throttle, float steer = 0.0f, bool turbo = false) {
    v.use_debug_input = true;
    v.debug_throttle = throttle;
    v.debug_steer = steer;
    v.debug_turbo = turbo;
}

// Heading along +x (forward = (-sin yaw, 0, -cos yaw)).
constexpr float EAST = -1.5707963f;

} // namespace hvtest
