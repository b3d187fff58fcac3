// The villages and camps on the baked world: where the plan puts them, what
// stands there, the plan file and its damage, the fires by night and the boards.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Light.h"
#include "engine/render/MeshInstance.h"
#include "game/places/Hamlets.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/TerrainView.h"
#include "game/world/World.h"

using namespace hv;

namespace {

float flat_dist(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

class HamletsWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ham = world->hamlets;
        ASSERT_NE(ham, nullptr);
    }
    World* world = nullptr;
    Hamlets* ham = nullptr;
};

} // namespace

TEST_F(HamletsWorld, PlanPutsVillagesAtNamedStopsWithTracksFromTheRoad) {
    EXPECT_TRUE(ham->from_file) << "the world bake writes the plan file";
    ASSERT_GE(ham->villages.size(), 4u);
    EXPECT_GE(ham->camps.size(), 2u);
    std::vector<std::string> stops;
    for (const auto& s : world->place_signs->stops)
        stops.push_back(s.name);
    const TerrainData& t = world->terrain;
    float last = -1e9f;
    for (const Hamlets::Site& v : ham->villages) {
        EXPECT_NE(std::find(stops.begin(), stops.end(), v.name), stops.end()) << v.name;
        EXPECT_GE(v.dist, last + 1500.0f) << v.name;
        last = v.dist;
        ASSERT_GE(v.track.size(), 19u);
        ASSERT_LE(v.track.size(), 55u);
        // It starts on the road and climbs no leg steeper than the grade allows.
        EXPECT_TRUE(t.on_road(v.track[0].x, v.track[0].z)) << v.name;
        for (size_t i = 2; i < v.track.size(); ++i) {
            const float run = flat_dist(v.track[i], v.track[i - 1]);
            EXPECT_LE(std::fabs(v.track[i].y - v.track[i - 1].y) / run, Hamlets::MAX_GRADE + 1e-3f) << v.name;
            if (i > 5) EXPECT_FALSE(t.on_road(v.track[i].x, v.track[i].z)) << v.name << " point " << i;
        }
        // The village has room: gentle ground, well off the road and above the lake.
        EXPECT_LT(ham->_relief(v.centre, 21.0f), 6.5f) << v.name;
        EXPECT_GT(t.nearest_road(v.centre.x, v.centre.z)->dist, 37.0f + t.road_cut - 0.5f) << v.name;
    }
    for (size_t j = 0; j < ham->camps.size(); ++j)
        for (const Hamlets::Site& v : ham->villages)
            EXPECT_GE(glm::distance(ham->camps[j].centre, v.centre), 120.0f);
}

TEST_F(HamletsWorld, HousesStandOffTheRoadOutOfTheLakeOnGentleGround) {
    const TerrainData& t = world->terrain;
    int houses = 0;
    for (const Hamlets::Site& v : ham->villages) {
        EXPECT_GE(v.houses.size(), 4u) << v.name;
        for (size_t i = 0; i < v.houses.size(); ++i) {
            const Hamlets::House& h = v.houses[i];
            ++houses;
            EXPECT_FALSE(t.on_road(h.pos.x, h.pos.z)) << v.name;
            EXPECT_GT(t.nearest_road(h.pos.x, h.pos.z)->dist, t.road_cut + 4.0f) << v.name;
            EXPECT_FALSE(h.pos.y < world->lake_water_y + 3.0f &&
                         glm::length(glm::vec2(h.pos.x, h.pos.z) - world->lake_center) < 1500.0f)
                << v.name;
            EXPECT_LE(ham->_relief(h.pos, 3.6f), 2.6f) << v.name;
            for (size_t k = 0; k < i; ++k)
                EXPECT_GE(glm::distance(v.houses[k].pos, h.pos), 10.5f);
        }
    }
    EXPECT_EQ(houses, ham->houses_built);
    EXPECT_EQ(ham->walls, 3 * houses);
    // One fire for every village and camp.
    EXPECT_EQ(ham->fires.size(), ham->villages.size() + ham->camps.size());
}

TEST_F(HamletsWorld, TracksAndYardsArePaintedIntoTheGround) {
    ASSERT_NE(ham->paint_tex, nullptr);
    EXPECT_EQ(ham->paint_rects.size(), 4 * (ham->villages.size() + ham->camps.size()));
    ASSERT_NE(world->terrain_view, nullptr);
    EXPECT_EQ(world->terrain_view->paint_tex, ham->paint_tex);
    for (const Hamlets::Site& v : ham->villages) {
        const std::vector<glm::vec3> line = Hamlets::_smooth(v.track);
        float on = 0.0f, off = 0.0f;
        int n = 0;
        for (size_t i = 8; i + 8 < line.size(); ++i, ++n) {
            glm::vec3 d = line[i + 1] - line[i];
            d.y = 0.0f;
            const glm::vec3 side = glm::normalize(glm::vec3(d.z, 0.0f, -d.x));
            const glm::vec3 a = line[i] + 0.8f * side, b = line[i] + 9.0f * side;
            on += ham->earth_at(a.x, a.z);
            off += ham->earth_at(b.x, b.z);
        }
        ASSERT_GT(n, 0);
        EXPECT_GT(on / n, 0.9f) << v.name;
        EXPECT_LT(off / n, 0.1f) << v.name;
        const glm::vec3 yard = ham->_front(v.houses[0], 2.4f);
        EXPECT_GT(ham->earth_at(yard.x, yard.z), 0.5f) << v.name;
    }
    for (const Hamlets::Site& c : ham->camps)
        EXPECT_GT(ham->earth_at(c.centre.x, c.centre.z), 0.5f);
}

TEST_F(HamletsWorld, TheNearestFiresLightAfterDarkAndNoneByDay) {
    ASSERT_FALSE(ham->fires.empty());
    const glm::vec3 at = ham->villages[0].centre + glm::vec3(0.0f, 2.0f, 0.0f);
    float bright = 1.0f;
    ham->camera_pos = [at]() { return std::optional<glm::vec3>(at); };
    ham->daylight = [&bright]() { return bright; };
    auto lit = [&]() {
        int n = 0;
        for (const Hamlets::Fire& f : ham->fires)
            if (f.light && f.light->visible()) {
                ++n;
                EXPECT_GT(f.light->energy, 0.0f);
                EXPECT_LT(f.d, Hamlets::LIGHT_M);
            }
        return n;
    };
    struct Case {
        float daylight;
        int lo, hi;
    };
    for (const Case& c : {Case{1.0f, 0, 0}, Case{0.85f, 0, 0}, Case{0.25f, 1, 2}, Case{0.3f, 1, 2}}) {
        bright = c.daylight;
        ham->update(1.0f / 60.0f);
        const int n = lit();
        EXPECT_GE(n, c.lo) << c.daylight;
        EXPECT_LE(n, c.hi) << c.daylight;
    }
    // Far from every fire, none lights even at night.
    const glm::vec3 far = ham->villages[0].centre + glm::vec3(0.0f, 400.0f, 0.0f);
    ham->camera_pos = [far]() { return std::optional<glm::vec3>(far); };
    bright = 0.25f;
    ham->update(1.0f / 60.0f);
    EXPECT_EQ(lit(), 0);
}

TEST_F(HamletsWorld, BoardsShowTheVillageNameInEachLanguage) {
    for (const Hamlets::Site& v : ham->villages) {
        auto* board = ham->find_child("Board_" + v.name);
        ASSERT_NE(board, nullptr) << v.name;
        auto* face = dynamic_cast<MeshInstance*>(board->find_child("Name"));
        ASSERT_NE(face, nullptr) << v.name;
        // The face is the stop's own tile of the board atlas: the Devanagari name
        // (Hindi) over the Latin one (English and Hinglish).
        const PlaceSigns::Place* stop = nullptr;
        for (const auto& s : world->place_signs->stops)
            if (s.name == v.name) stop = &s;
        ASSERT_NE(stop, nullptr);
        EXPECT_FALSE(stop->name_hi.empty()) << v.name;
        ASSERT_GE(stop->tile, 0);
        const int cols = world->place_signs->atlas_cols();
        const float u0 = float(stop->tile % cols) / float(cols);
        ASSERT_FALSE(face->mesh()->uvs.empty());
        float umin = 1.0f;
        for (const glm::vec2& uv : face->mesh()->uvs)
            umin = std::min(umin, uv.x);
        EXPECT_NEAR(umin, u0, 1e-4f) << v.name;
    }
}

// --- the plan file ------------------------------------------------------------

TEST_F(HamletsWorld, DamagedPlanFileFallsBackToTheSearch) {
    const Hamlets::Inputs in = Hamlets::inputs_of(world);
    const std::string print = Hamlets::data_print(in);
    const std::string good = Hamlets::encode_plan(print, ham->villages, ham->camps);
    {
        std::string p;
        std::vector<Hamlets::Site> v, c;
        std::string why;
        ASSERT_TRUE(Hamlets::decode_plan(good, p, v, c, why)) << why;
        EXPECT_EQ(p, print);
        EXPECT_EQ(v.size(), ham->villages.size());
    }
    auto with_track = [&](size_t points) {
        std::vector<Hamlets::Site> v = ham->villages;
        v[0].track.resize(points);
        return Hamlets::encode_plan(print, v, ham->camps);
    };
    auto with_nan = [&]() {
        std::vector<Hamlets::Site> v = ham->villages;
        v[0].track[3].y = NAN;
        return Hamlets::encode_plan(print, v, ham->camps);
    };
    auto no_name = [&]() {
        std::vector<Hamlets::Site> v = ham->villages;
        v[0].name.clear();
        return Hamlets::encode_plan(print, v, ham->camps);
    };
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"cut short", good.substr(0, good.size() / 2)},
        {"one point track", with_track(1)},
        {"empty track", with_track(0)},
        {"not a number", with_nan()},
        {"no name", no_name()},
        {"trailing", good + "x"},
        {"garbage", std::string(64, '\x7f')},
        {"empty", ""},
    };
    hvtest::TempDir dir;
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "data"));
    for (const auto& d : damaged) {
        ASSERT_TRUE(Files::write_atomic(dir.path() + "/hamlets_plan.bin", d.second));
        log.lines.clear();
        Hamlets h;
        h.plan(in);
        EXPECT_FALSE(h.from_file) << d.first;
        EXPECT_TRUE(log.contains("searching again")) << d.first;
        ASSERT_EQ(h.villages.size(), ham->villages.size()) << d.first;
        for (size_t i = 0; i < h.villages.size(); ++i) {
            EXPECT_EQ(h.villages[i].name, ham->villages[i].name);
            EXPECT_EQ(h.villages[i].centre, ham->villages[i].centre);
        }
    }
    // A good file made from other data is searched again too; a matching one is taken.
    ASSERT_TRUE(Files::write_atomic(dir.path() + "/hamlets_plan.bin", Hamlets::encode_plan("v1|other", ham->villages,
                                                                                           ham->camps)));
    log.lines.clear();
    {
        Hamlets h;
        h.plan(in);
        EXPECT_FALSE(h.from_file);
        EXPECT_TRUE(log.contains("was made from other data"));
    }
    ASSERT_TRUE(Files::write_atomic(dir.path() + "/hamlets_plan.bin", good));
    {
        Hamlets h;
        h.plan(in);
        EXPECT_TRUE(h.from_file);
        // The file keeps the villages' own camps; the biker camps joined later are found again.
        const auto own = std::count_if(ham->camps.begin(), ham->camps.end(), [](const Hamlets::Site& s) { return !s.bikers; });
        EXPECT_LT(static_cast<size_t>(own), ham->camps.size());
        EXPECT_EQ(h.camps.size(), static_cast<size_t>(own));
    }
    Vfs::main().unmount(dir.path());
}
