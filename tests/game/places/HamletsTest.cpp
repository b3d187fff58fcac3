// The villages and camps on the baked world: where the plan puts them, what
// stands there, the plan file and its damage, the fires by night and the boards.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "../world/SharedWorldFixture.h"
#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioStreamSample.h"
#include "engine/core/Files.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "game/nature/Forest.h"
#include "game/places/Hamlets.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/RoadFurniture.h"
#include "game/terrain/TerrainView.h"
#include "game/vehicles/Vehicle.h"
#include "game/world/World.h"

using namespace hv;

namespace {

float flat_dist(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// A world point in a house's own frame (origin at the house, its front toward -z).
glm::vec2 in_house(const Hamlets::House& h, float x, float z) {
    const float dx = x - h.pos.x, dz = z - h.pos.z, c = std::cos(h.yaw), s = std::sin(h.yaw);
    return {dx * c - dz * s, dx * s + dz * c};
}

// How far a point lies outside a rectangle (0 inside).
float outside(glm::vec2 p, glm::vec2 lo, glm::vec2 hi) {
    return glm::length(glm::max(glm::max(lo - p, p - hi), glm::vec2(0.0f)));
}

// The head's nod in an animal's head instance, negative down (the models'
// parts stand unturned at rest, so the head's own z axis tips only by it).
float head_pitch(const Hamlets::Cattle& c) {
    const glm::vec3 z = glm::normalize(glm::vec3(c.head->instance(c.slot).transform[2]));
    return std::asin(std::clamp(-z.y, -1.0f, 1.0f));
}

// What the boot built, looked at and left as it is: one world for the suite.
class HamletsPlan : public hvtest::SharedWorldTest {
protected:
    void SetUp() override {
        SharedWorldTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ham = world->hamlets;
        ASSERT_NE(ham, nullptr);
    }
    Hamlets* ham = nullptr;
};

// Cases that change the world (its time, its files) boot one of their own.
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

TEST_F(HamletsPlan, PlanPutsVillagesAtNamedStopsWithTracksFromTheRoad) {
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

TEST_F(HamletsPlan, HousesStandOffTheRoadOutOfTheLakeOnGentleGround) {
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

TEST_F(HamletsPlan, EveryHouseFrontFacesItsLaneWithItsYardBetween) {
    // A lane house's door looks at the lane's centre line, a far-side house's
    // at the village centre; its door, yard and animal stand on that side of it.
    int lane_houses = 0;
    for (const Hamlets::Site& v : ham->villages) {
        size_t animal = 0;
        for (const Hamlets::Site& w : ham->villages) {
            if (&w == &v) break;
            for (size_t i = 0; i < w.houses.size(); ++i)
                animal += i % 3 != 2 ? 1 : 0;
        }
        for (size_t i = 0; i < v.houses.size(); ++i) {
            const Hamlets::House& h = v.houses[i];
            // Where the house looks to: the foot on the lane's line, or the centre.
            glm::vec3 goal = v.centre;
            if (h.side != 0) {
                goal = v.centre + glm::dot(h.pos - v.centre, v.lane) * v.lane;
                ++lane_houses;
            }
            auto closer = [&](const glm::vec3& p) { return flat_dist(p, goal) < flat_dist(h.pos, goal) - 1.0f; };
            glm::vec3 to = goal - h.pos;
            to.y = 0.0f;
            to = glm::normalize(to);
            const glm::vec3 door_normal(-std::sin(h.yaw), 0.0f, -std::cos(h.yaw));
            EXPECT_GT(glm::dot(door_normal, to), 0.7f) << v.name << " house " << i << " side " << h.side;
            const glm::vec3 door = h.pos + glm::vec3(glm::rotate(glm::mat4(1.0f), h.yaw, glm::vec3(0, 1, 0)) *
                                                     glm::vec4(1.6f, 0.0f, -2.26f, 0.0f));
            EXPECT_TRUE(closer(door)) << v.name << " house " << i;
            EXPECT_TRUE(closer(ham->_front(h, 3.0f))) << v.name << " house " << i;
            if (i % 3 != 2) {
                ASSERT_LT(animal, ham->cattle.size());
                EXPECT_TRUE(closer(glm::vec3(ham->cattle[animal++].xf[3]))) << v.name << " house " << i;
            }
        }
    }
    EXPECT_GE(lane_houses, 4);
}

TEST_F(HamletsPlan, TracksAndYardsArePaintedIntoTheGround) {
    ASSERT_NE(ham->paint_tex, nullptr);
    EXPECT_EQ(ham->paint_rects.size(), 4 * (ham->villages.size() + ham->camps.size()));
    ASSERT_NE(world->terrain_view, nullptr);
    EXPECT_EQ(world->terrain_view->paint_tex, ham->paint_tex);
    // Red and green go to the GPU, and only they stay on the CPU once it is
    // up, for the meadow and earth_at.
    EXPECT_EQ(ham->paint_tex->gpu_channels(), 2);
    EXPECT_TRUE(ham->paint_tex->drops_pixels());
    EXPECT_EQ(ham->paint_tex->cpu_channels(), 2);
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

TEST_F(HamletsPlan, CowsAndBuffaloesStandTetheredInTheirYards) {
    // An animal in every yard whose index is not 2 more than a multiple of 3: a
    // cow at an even index, a buffalo at an odd one, inside the yard's walls.
    size_t expected = 0, at = 0;
    for (const Hamlets::Site& v : ham->villages) {
        size_t here = 0;
        for (size_t i = 0; i < v.houses.size(); ++i) {
            if (i % 3 == 2) continue;
            ++expected;
            ++here;
            ASSERT_LT(at, ham->cattle.size());
            const Hamlets::Cattle& c = ham->cattle[at++];
            EXPECT_EQ(c.kind, i % 2 == 0 ? "cow" : "buffalo") << v.name << " house " << i;
            EXPECT_EQ(c.graze, i % 2 == 0);
            const glm::vec2 p = in_house(v.houses[i], c.xf[3].x, c.xf[3].z);
            EXPECT_EQ(outside(p, {-5.6f, -9.0f}, {5.6f, -2.2f}), 0.0f) << v.name << " house " << i;
            EXPECT_NEAR(c.xf[3].y, world->terrain.height_at(c.xf[3].x, c.xf[3].z), 0.05f);
            ASSERT_NE(c.head, nullptr);
            ASSERT_NE(c.tail, nullptr);
            // Something solid stands where it is.
            bool solid = false;
            for (const glm::vec3& o : world->obstacles)
                solid = solid || (flat_dist({o.x, 0, o.y}, glm::vec3(c.xf[3])) < 0.01f && o.z >= 1.0f);
            EXPECT_TRUE(solid) << v.name << " house " << i;
        }
        EXPECT_GE(here, 2u) << v.name;
    }
    EXPECT_EQ(ham->cattle.size(), expected);
    // Each village draws its painted work, roofs and the animals' still bodies
    // as one batch: every mesh straight under its root has a material of its
    // own, and the herds add only a head and a tail batch per kind.
    for (size_t i = 0; i < ham->villages.size(); ++i) {
        auto* root = ham->find_child("Village_" + std::to_string(i));
        ASSERT_NE(root, nullptr);
        std::set<std::string> mats;
        for (const auto& n : root->children())
            if (auto* mi = dynamic_cast<MeshInstance*>(n.get())) {
                ASSERT_TRUE(mi->mesh() && mi->mesh()->material) << mi->name();
                EXPECT_TRUE(mats.insert(mi->mesh()->material->name).second) << i << " " << mi->name();
            }
        EXPECT_EQ(mats.count("ham_paint"), 1u) << i;
        for (const char* kind : {"Cow", "Buffalo"}) {
            auto* herd = root->find_child(kind);
            ASSERT_NE(herd, nullptr) << i << " " << kind;
            EXPECT_EQ(herd->child_count(), 2u) << i << " " << kind;
            for (const char* part : {"Head", "Tail"}) {
                auto* b = dynamic_cast<InstancedBatch*>(herd->find_child(part));
                ASSERT_NE(b, nullptr) << kind << " " << part;
                EXPECT_GE(b->instance_count(), 1u);
                EXPECT_FLOAT_EQ(b->visibility_range_end(), Hamlets::CATTLE_M);
            }
        }
    }
}

// The painted work is lit from the side it faces: each triangle is wound to face
// where its corners' normals point (a roof wound against its normal is drawn
// from above with the normal of its underside, dark in full sun).
TEST_F(HamletsWorld, PaintedWorkFacesTheWayItIsLit) {
    for (size_t i = 0; i < ham->villages.size(); ++i) {
        auto* root = ham->find_child("Village_" + std::to_string(i));
        ASSERT_NE(root, nullptr);
        for (const auto& n : root->children()) {
            auto* mi = dynamic_cast<MeshInstance*>(n.get());
            if (!mi || !mi->mesh() || !mi->mesh()->material || mi->mesh()->material->name != "ham_paint") continue;
            const Mesh& m = *mi->mesh();
            ASSERT_FALSE(m.indices.empty());
            size_t against = 0;
            for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
                const uint32_t a = m.indices[t], b = m.indices[t + 1], c = m.indices[t + 2];
                const glm::vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
                if (glm::dot(face, m.normals[a] + m.normals[b] + m.normals[c]) < 0.0f) ++against;
            }
            EXPECT_EQ(against, 0u) << "village " << i << ": of " << m.indices.size() / 3 << " triangles";
        }
    }
}

TEST_F(HamletsWorld, NearCowsGrazeNowAndThenBuffaloesOnlyLookAbout) {
    ASSERT_FALSE(ham->cattle.empty());
    const Hamlets::Cattle* cow = nullptr;
    const Hamlets::Cattle* buffalo = nullptr;
    for (const Hamlets::Cattle& c : ham->cattle) {
        if (!cow && c.graze) cow = &c;
        if (!buffalo && !c.graze && cow && flat_dist(glm::vec3(c.xf[3]), glm::vec3(cow->xf[3])) < 60.0f) buffalo = &c;
    }
    ASSERT_NE(cow, nullptr);
    ASSERT_NE(buffalo, nullptr);
    // A far animal keeps its pose; the camera sits by the cow.
    const Hamlets::Cattle* far = nullptr;
    for (const Hamlets::Cattle& c : ham->cattle)
        if (flat_dist(glm::vec3(c.xf[3]), glm::vec3(cow->xf[3])) > 500.0f) far = &c;
    ASSERT_NE(far, nullptr);
    const glm::vec3 at = glm::vec3(cow->xf[3]) + glm::vec3(2.0f, 1.6f, 0.0f);
    ham->camera_pos = [at]() { return std::optional<glm::vec3>(at); };
    const glm::mat4 far_before = far->head->instance(far->slot).transform;
    const glm::mat4 tail_before = cow->tail->instance(cow->slot).transform;
    float cow_low = 0.0f, buf_low = 0.0f;
    bool tail_moved = false;
    // A minute of frames at 10 a second covers a whole grazing cycle (30 s).
    for (int i = 0; i < 600; ++i) {
        ham->update(0.1f);
        cow_low = std::min(cow_low, head_pitch(*cow));
        buf_low = std::min(buf_low, head_pitch(*buffalo));
        tail_moved = tail_moved || cow->tail->instance(cow->slot).transform != tail_before;
    }
    EXPECT_LT(cow_low, -0.6f) << "the cow's head goes down to graze";
    EXPECT_GT(buf_low, -0.05f) << "the buffalo only nods";
    EXPECT_TRUE(tail_moved);
    EXPECT_EQ(far->head->instance(far->slot).transform, far_before);
}

TEST_F(HamletsWorld, EveryFireCracklesOnTheAmbienceBusWithinItsRange) {
    ASSERT_FALSE(ham->fires.empty());
    EXPECT_EQ(ham->fire_sounds, static_cast<int>(ham->fires.size()));
    std::vector<AudioPlayer3D*> sounds;
    for (const auto& n : ham->children())
        if (auto* p = dynamic_cast<AudioPlayer3D*>(n.get())) sounds.push_back(p);
    ASSERT_EQ(sounds.size(), ham->fires.size());
    for (size_t i = 0; i < sounds.size(); ++i) {
        AudioPlayer3D* p = sounds[i];
        EXPECT_EQ(p->name().rfind("FireSound", 0), 0u) << p->name();
        EXPECT_EQ(p->bus(), "Ambience");
        EXPECT_TRUE(p->is_playing());
        auto* s = dynamic_cast<AudioStreamSample*>(p->stream().get());
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->loops());
        // Heard beside the fire, not beyond its reach.
        const glm::vec3 f = ham->fires[i].pos;
        EXPECT_NEAR(glm::distance(p->global_position(), f + glm::vec3(0, 0.4f, 0)), 0.0f, 1e-3f);
        float l = 0.0f, r = 0.0f;
        EXPECT_TRUE(p->gains_for(glm::translate(glm::mat4(1.0f), f + glm::vec3(4.0f, 1.6f, 0.0f)), l, r));
        EXPECT_GT(l + r, 0.1f);
        EXPECT_FALSE(p->gains_for(glm::translate(glm::mat4(1.0f), f + glm::vec3(50.0f, 1.6f, 0.0f)), l, r));
    }
}

TEST_F(HamletsPlan, NoTreeStandsInAHouseAYardAFireOrOnTroddenGround) {
    ASSERT_FALSE(world->tree_grid.empty());
    size_t near_village = 0;
    for (const auto& cell : world->tree_grid) {
        const TrunkGrid::Floats t = cell.floats;
        for (size_t k = 0; k + 2 < t.size(); k += 3) {
            const float x = t[k], z = t[k + 1], r = t[k + 2];
            for (const Hamlets::Site& v : ham->villages) {
                if (flat_dist({x, 0, z}, v.centre) > 70.0f) continue;
                ++near_village;
                for (size_t i = 0; i < v.houses.size(); ++i) {
                    const glm::vec2 p = in_house(v.houses[i], x, z);
                    // The plinth, and the yard out to its front wall.
                    EXPECT_GT(outside(p, {-3.8f, -4.0f}, {3.8f, 3.0f}), r) << v.name << " house " << i;
                    EXPECT_GT(outside(p, {-5.6f, -9.0f}, {5.6f, -2.2f}), r) << v.name << " yard " << i;
                }
            }
            for (const Hamlets::Fire& f : ham->fires)
                EXPECT_GT(flat_dist({x, 0, z}, f.pos), 2.5f + r);
        }
    }
    // Nor a tree on a track, from the road up to the village or camp (the road's
    // own posts at the track's mouth are not the forest's), nor on a lane, a
    // door path or a trodden yard.
    const auto* forest = dynamic_cast<const Forest*>(world->forest);
    ASSERT_NE(forest, nullptr);
    // The grid the forest thinned also holds the road furniture's solids.
    std::set<std::pair<float, float>> furniture;
    if (world->road_furniture)
        for (const glm::vec3& s : world->road_furniture->solids)
            furniture.insert({s.x, s.y});
    auto clear_of = [&](const glm::vec3& from, const glm::vec3& to, float r, const std::string& what) {
        const glm::vec2 a(from.x, from.z), b(to.x, to.z), ab = b - a;
        const float reach = glm::length(ab) + r;
        const int c0x = int(std::floor((std::min(a.x, b.x) - r) / Vehicle::TREE_CELL)) - 1;
        const int c1x = int(std::floor((std::max(a.x, b.x) + r) / Vehicle::TREE_CELL)) + 1;
        const int c0z = int(std::floor((std::min(a.y, b.y) - r) / Vehicle::TREE_CELL)) - 1;
        const int c1z = int(std::floor((std::max(a.y, b.y) + r) / Vehicle::TREE_CELL)) + 1;
        ASSERT_LT(reach, 200.0f);
        for (int cx = c0x; cx <= c1x; ++cx)
            for (int cz = c0z; cz <= c1z; ++cz) {
                const TrunkGrid::Floats t = forest->trunk_grid().find(cx, cz);
                for (size_t k = 0; k + 2 < t.size(); k += 3) {
                    if (furniture.count({t[k], t[k + 1]})) continue;
                    const glm::vec2 p(t[k], t[k + 1]);
                    const float u = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
                    EXPECT_GT(glm::length(p - (a + u * ab)), r + t[k + 2]) << what;
                }
            }
    };
    for (const auto* list : {&ham->villages, &ham->camps})
        for (const Hamlets::Site& v : *list) {
            const std::vector<glm::vec3> line = Hamlets::_smooth(v.track);
            for (size_t i = 0; i + 1 < line.size(); ++i)
                clear_of(line[i], line[i + 1], Hamlets::TRACK_W / 2.0f,
                         (v.name.empty() ? "camp" : v.name) + " track point " + std::to_string(i));
        }
    ASSERT_FALSE(ham->strokes.empty());
    for (size_t i = 0; i < ham->strokes.size(); ++i) {
        const Hamlets::Stroke& st = ham->strokes[i];
        clear_of(st.a, st.b, st.r, "site " + std::to_string(st.site) + " stroke " + std::to_string(i));
    }
}

TEST_F(HamletsPlan, BoardsShowTheVillageNameInEachLanguage) {
    for (const Hamlets::Site& v : ham->villages) {
        auto* board = ham->find_child("Board_" + v.name);
        ASSERT_NE(board, nullptr) << v.name;
        auto* face = dynamic_cast<MeshInstance*>(board->find_child("Name"));
        ASSERT_NE(face, nullptr) << v.name;
        // One draw of its own, the face: the post and the plank are in the
        // village's painted batch.
        EXPECT_EQ(board->child_count(), 1u) << v.name;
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
    const Hamlets::Inputs in = world->hamlets_inputs();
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
    ASSERT_TRUE(Files::write_atomic(dir.path() + "/hamlets_plan.bin",
                                    Hamlets::encode_plan("v1|other", ham->villages, ham->camps)));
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
        const auto own =
            std::count_if(ham->camps.begin(), ham->camps.end(), [](const Hamlets::Site& s) { return !s.bikers; });
        EXPECT_LT(static_cast<size_t>(own), ham->camps.size());
        EXPECT_EQ(h.camps.size(), static_cast<size_t>(own));
    }
    Vfs::main().unmount(dir.path());
}

TEST_F(HamletsWorld, BakingWritesThePlanBesideTheWorldDataOrWarns) {
    const Hamlets::Inputs in = world->hamlets_inputs();
    // A data folder of its own, over the baked one: the plan goes beside its heights.
    hvtest::TempDir dir;
    ASSERT_TRUE(dir.write("heights.bin", "stand-in"));
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "data"));
    ::setenv("BAKE_HAMLETS", "1", 1);
    log.lines.clear();
    {
        Hamlets h;
        h.plan(in);
        EXPECT_FALSE(h.from_file);
        EXPECT_TRUE(log.contains("hamlets: baked ")) << "baked";
        std::string bytes, print, why;
        std::vector<Hamlets::Site> v, c;
        ASSERT_TRUE(Files::read(dir.file("hamlets_plan.bin"), bytes));
        ASSERT_TRUE(Hamlets::decode_plan(bytes, print, v, c, why)) << why;
        EXPECT_EQ(print, Hamlets::data_print(in));
        ASSERT_EQ(v.size(), ham->villages.size());
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(v[i].name, ham->villages[i].name);
    }
    // A plan file that cannot be written: the searched plan is used and the
    // failure is told.
    ASSERT_TRUE(Files::remove_tree(dir.file("hamlets_plan.bin")));
    ASSERT_TRUE(Files::make_dirs(dir.file("hamlets_plan.bin/in_the_way")));
    log.lines.clear();
    {
        Hamlets h;
        h.plan(in);
        EXPECT_EQ(h.villages.size(), ham->villages.size());
        EXPECT_TRUE(log.contains("hamlets: could not write the village plan file")) << "not writable";
        EXPECT_FALSE(log.contains("hamlets: baked "));
    }
    ::unsetenv("BAKE_HAMLETS");
    Vfs::main().unmount(dir.path());
}
