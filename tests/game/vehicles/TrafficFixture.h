#pragma once
// A small pair of roads for the traffic, written and loaded as a real road bake
// on flat ground at 100 m: "main" runs 200 sections east, turns about through a
// 14 m hairpin and runs 200 sections back west; "mall" is a straight of its own
// far to the south. The traffic's models come from the build tree's assets.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../terrain/TerrainFixture.h"
#include "engine/core/Files.h"
#include "engine/core/Vfs.h"
#include "game/vehicles/Traffic.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleCatalog.h"

namespace hvtest {

struct TrafficRoads {
    static constexpr float X0 = 3000.0f, Z0 = 3000.0f, R = 14.0f;
    static constexpr int LEG = 200;
    int main_count = 0;
    int hairpin_first = 0, hairpin_last = 0;

    std::vector<Sec> build() {
        std::vector<Sec> s = straight(X0, Z0, LEG, 100.0f);
        hairpin_first = LEG;
        // The hairpin turns right-hand from east to west round (X0 + 4 * LEG, Z0 + R),
        // sections 4 m apart along its arc.
        const float cx = X0 + 4.0f * LEG, cz = Z0 + R;
        const int arc = static_cast<int>(std::round(3.14159265f * R / 4.0f));
        for (int k = 1; k < arc; ++k) {
            const float a = 3.14159265f * float(k) / float(arc);
            const float x = cx + R * std::sin(a), z = cz - R * std::cos(a);
            s.push_back({x, z, std::cos(a), std::sin(a), 3.5f, 3.5f, 100.0f, 0, 0, 4.0f * float(s.size()), R});
        }
        hairpin_last = static_cast<int>(s.size()) - 1;
        for (int i = 0; i < LEG; ++i)
            s.push_back({cx - 4.0f * float(i), cz + R, -1, 0, 3.5f, 3.5f, 100.0f, 0, 0, 4.0f * float(s.size()), 10000});
        main_count = static_cast<int>(s.size());
        for (const Sec& m : straight(X0, Z0 + 3000.0f, 100, 100.0f))
            s.push_back(m);
        return s;
    }
};

class TrafficTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string assets = hv::Files::join(HV_BUILD_DIR, "assets");
        if (!hv::Files::exists(hv::Files::join(assets, "models/taxi_jeep.glb"))) GTEST_SKIP() << "no baked models";
        hv::Vfs::main().mount_dir(assets, "assets");
        _assets = assets;
        auto secs = roads.build();
        ASSERT_TRUE(
            load_world(terrain, data, 100.0f, secs, surface_meta({{0, roads.main_count}, {roads.main_count, 100}})));
        traffic = std::make_unique<hv::Traffic>();
        traffic->obstacles = &obstacles;
        player = std::make_unique<hv::Vehicle>("Car");
        player->kin_wheelbase = hv::VehicleCatalog::kin_wheelbase("car");
        player->setup(nullptr, &terrain, false);
        // The player starts far from both roads.
        player->place_at({12000.0f, 0.0f, 12000.0f}, 0.0f);
        traffic->player = player.get();
        traffic->build(nullptr, &terrain);
        ASSERT_EQ(traffic->vehicle_count(), 18);
    }
    void TearDown() override {
        if (!_assets.empty()) hv::Vfs::main().unmount(_assets);
    }
    // Leaves only the vehicles listed on the road; the others are hidden.
    void only(std::initializer_list<int> keep) {
        for (auto& v : traffic->vehicles)
            v.off = true;
        for (int i : keep)
            traffic->vehicles[size_t(i)].off = false;
    }
    // The player's car standing at section fi of main facing along dir, lat metres right of the centre.
    void put_player(float fi, float dir, float lat) {
        const auto& road = traffic->_roads[0];
        const hv::Traffic::Pose p = traffic->_pose_at(road, fi);
        const glm::vec2 at = p.c + p.right * lat;
        const glm::vec2 f = p.dir * dir;
        player->place_at({at.x, 100.0f, at.y}, std::atan2(-f.x, -f.y));
        player->speed = 0.0f;
    }
    // Centre-line metres from vehicle a's front to b's back, along a's direction.
    float gap(int a, int b) const {
        const auto& va = traffic->vehicles[size_t(a)];
        const auto& vb = traffic->vehicles[size_t(b)];
        return (vb.fi - va.fi) * va.dir_sign * hv::Traffic::STEP - (va.len + vb.len) * 0.5f;
    }

    DataFolder data;
    LogCapture log;
    TrafficRoads roads;
    hv::TerrainData terrain;
    hv::Vehicle::Obstacles obstacles;
    std::unique_ptr<hv::Vehicle> player;
    std::unique_ptr<hv::Traffic> traffic;
    std::string _assets;
};

} // namespace hvtest
