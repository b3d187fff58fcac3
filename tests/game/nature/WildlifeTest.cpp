// The animals by the road, in a world built from the baked data: where each
// kind is placed on our road, the keep-off rule, fleeing from the player's car
// and coming back, monkeys staying on their stretch of parapet, the horn, the
// "Animals" setting, and kinds whose model is missing or has no body.
#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Model.h"
#include "game/nature/Wildlife.h"
#include "game/terrain/RoadFurniture.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Our baked main road is about 33.9 km long; the tables' repeated steps give it
// this many hill langur troops, roadside troops (each with its squirrels) and deer herds.
constexpr int FIGURE_HILL = 8, FIGURE_ROADSIDE = 42, FIGURE_DEER = 7;

float flat(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class WildlifeTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world() || !baked.have_assets()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->wildlife && world->road_furniture);
        w = world->wildlife;
        w->frozen = true; // the tests step it by hand
    }
    // The first animal of this kind in a group of that kind (by placement order).
    Wildlife::Animal* first(const std::string& kind, const std::string& group_kind) {
        for (auto& g : w->groups)
            if (g->kind == group_kind)
                for (auto* a : g->members)
                    if (a->kind == kind) return a;
        return nullptr;
    }
    // A point from the animal toward the road, `d` metres away.
    glm::vec3 toward_road(const Wildlife::Animal& a, float d) {
        const glm::vec3 away = a.group->away;
        return a.pos - away * d;
    }
    World* world = nullptr;
    Wildlife* w = nullptr;
};

} // namespace

// Our main road is shorter than the climb the tables were drawn for: the repeated
// troops and herds stop where the road ends, the fixed ones past its end come
// back to 200 m inside it.
TEST_F(WildlifeTest, EveryKindPlacedByItsTableOnOurRoad) {
    const float total = world->road_furniture->total_length;
    ASSERT_GT(total, 1000.0f);
    int hill = 0, roadside = 0, deer = 0;
    for (float d = 8600.0f; d < total - 2500.0f; d += 3100.0f)
        ++hill;
    for (float d = 380.0f; d < total - 300.0f; d += 800.0f)
        ++roadside;
    for (float d = 7400.0f; d < total - 1800.0f; d += 3600.0f)
        ++deer;
    const bool temple = world->temple_pos != glm::vec3(0.0f);
    const bool lake = world->lakefront_site.has_value();
    std::printf("road %.0f m: %d hill langur troops, %d roadside troops (each with squirrels), %d deer herds, "
                "temple %d, lakeside %d; %zu animals in %zu groups\n",
                total, hill, roadside, deer, int(temple), int(lake), w->animals.size(), w->groups.size());
    for (const auto& [k, n] : w->counts)
        std::printf("  %s %d\n", k.c_str(), n);
    // The figures of our road.
    EXPECT_EQ(hill, FIGURE_HILL);
    EXPECT_EQ(roadside, FIGURE_ROADSIDE);
    EXPECT_EQ(deer, FIGURE_DEER);
    const size_t groups = size_t(hill + 2 * roadside + 3 + (temple ? 1 : 0) + (lake ? 3 : 0) + 4 + deer + 3);
    EXPECT_EQ(w->groups.size(), groups);
    for (const char* k : {"langur", "macaque", "squirrel", "goat", "boar"})
        EXPECT_GT(w->counts[k], 0) << k;
    if (deer > 0) {
        EXPECT_GT(w->counts["deer"] + w->counts["stag"], 0);
    }
    EXPECT_EQ(w->counts["goat"] >= 16 && w->counts["goat"] <= 24, true) << "four herds of four to six";
    EXPECT_EQ(w->counts["boar"], 6);
    EXPECT_GE(w->counts["squirrel"], 2 * roadside);
    EXPECT_LE(w->counts["squirrel"], 3 * roadside);
    EXPECT_GE(int(w->animals.size()), 50);
    EXPECT_TRUE(log.contains("wildlife: " + std::to_string(w->animals.size()) + " animals in " +
                             std::to_string(w->groups.size()) + " groups"));
    // Near the start of the climb, Kathgodam's monkeys and squirrels.
    int mac = 0, sq = 0;
    for (const auto& a : w->animals) {
        bool near = false;
        for (size_t i = 40; i < 140 && i < world->road_points.size(); ++i)
            if (flat(a->pos, world->road_points[i]) < 30.0f) near = true;
        if (!near) continue;
        mac += a->kind == "macaque";
        sq += a->kind == "squirrel";
    }
    EXPECT_GE(mac, 8);
    EXPECT_GE(sq, 3);
    // The fixed troops: 620 m, the road's end less 420 m and half way.
    for (float d : {620.0f, total - 420.0f, 0.52f * total}) {
        const glm::vec3 p = world->road_furniture->side_point(world->road_furniture->main_index(d), 1, 0.0f);
        bool found = false;
        for (const auto& g : w->groups)
            if (g->kind == "macaque" && flat(g->home, p) < 40.0f) found = true;
        EXPECT_TRUE(found) << d;
    }
}

TEST_F(WildlifeTest, NoAnimalStartsOnTheRoad) {
    for (const auto& a : w->animals) {
        const auto n = world->terrain.nearest_road(a->pos.x, a->pos.z);
        ASSERT_TRUE(n.has_value());
        EXPECT_GE(flat(a->pos, n->pos), 3.4f) << a->kind;
        EXPECT_NEAR(a->pos.y, world->terrain.height_at(a->pos.x, a->pos.z), 1e-3f);
    }
    // A point right on a section centre goes 5.4 m out along its right-hand normal.
    const auto n = world->terrain.nearest_road(world->road_points[300].x, world->road_points[300].z);
    ASSERT_TRUE(n.has_value());
    const glm::vec3 moved = w->_off_road(n->pos);
    const glm::vec3 want = n->pos + glm::vec3(-n->dir.z, 0.0f, n->dir.x) * Wildlife::KEEP_OFF_M;
    EXPECT_NEAR(moved.x, want.x, 1e-2f);
    EXPECT_NEAR(moved.z, want.z, 1e-2f);
}

TEST_F(WildlifeTest, AnAnimalFleesThePlayersCarAndComesBack) {
    for (const char* kind : {"goat", "macaque"}) {
        SCOPED_TRACE(kind);
        Wildlife::Animal* a = first(kind, kind);
        ASSERT_TRUE(a);
        const Wildlife::Species& sp = *a->sp;
        ASSERT_EQ(a->state, Wildlife::IDLE);
        const glm::vec3 car = toward_road(*a, 0.5f * sp.flee);
        int steps = 0;
        while (a->state != Wildlife::FLEE && steps < 5) {
            w->step(float(Wildlife::STEP_DT), car, 17.0f, false);
            ++steps;
        }
        EXPECT_EQ(a->state, Wildlife::FLEE);
        const float start = flat(a->pos, car);
        w->advance(8.0f, car, 17.0f);
        EXPECT_GT(flat(a->pos, car) - start, 0.45f * sp.flee_dist);
        EXPECT_TRUE(a->state == Wildlife::FLEE || a->state == Wildlife::WATCH);
        // The car drives on: 260 m from home and standing, the animal walks home.
        const glm::vec3 far = a->home + a->group->along * 260.0f;
        w->advance(90.0f, far, 0.0f);
        EXPECT_EQ(a->state, Wildlife::IDLE);
        EXPECT_LE(flat(a->pos, a->home), a->group->radius + 4.0f);
    }
}

// Each step's flee radius: a standing car is ignored at arm's length, the horn
// sends them off from far away.
TEST_F(WildlifeTest, TheHornWidensTheFleeRadius) {
    Wildlife::Animal* a = first("macaque", "macaque");
    ASSERT_TRUE(a);
    const glm::vec3 car = toward_road(*a, 1.9f * a->sp->flee);
    w->advance(0.25f, car, 0.0f);
    EXPECT_NE(a->state, Wildlife::FLEE);
    w->advance(0.25f, car, 0.0f, true);
    EXPECT_EQ(a->state, Wildlife::FLEE);

    Wildlife::Animal* m = first("macaque", "macaque");
    for (auto& g : w->groups)
        if (g->kind == "macaque" && g.get() != a->group) {
            m = g->members[0];
            break;
        }
    m->state = Wildlife::IDLE;
    const glm::vec3 close = m->pos + glm::vec3(2.6f, 0.0f, 0.0f);
    w->advance(0.3f, close, 0.0f);
    EXPECT_NE(m->state, Wildlife::FLEE) << "0.7 x 3.6 = 2.52 m";
}

TEST_F(WildlifeTest, MonkeysStayOnTheirParapets) {
    // A roadside troop with the car standing on the road just behind it.
    Wildlife::Group* troop = nullptr;
    for (auto& g : w->groups)
        if (g->kind == "macaque" && g->members.size() >= 4 && glm::length(g->along) > 0.5f) {
            troop = g.get();
            break;
        }
    ASSERT_TRUE(troop);
    const auto n = world->terrain.nearest_road(troop->home.x, troop->home.z);
    ASSERT_TRUE(n.has_value());
    const glm::vec3 left(n->dir.z, 0.0f, -n->dir.x);
    const glm::vec3 car = n->pos - n->dir * 14.0f + left * 1.9f;
    w->advance(30.0f, car, 0.0f);
    for (auto* a : troop->members) {
        EXPECT_NE(a->state, Wildlife::FLEE);
        EXPECT_LE(flat(a->pos, troop->home), troop->radius + 4.0f);
    }
    // Two minutes of calm: every monkey of every troop near the start still by its road.
    w->advance(120.0f, world->road_points[0], 0.0f);
    for (auto& g : w->groups) {
        if (g->kind != "macaque" && g->kind != "langur") continue;
        if (flat(g->home, world->road_points[0]) > Wildlife::STEP_M) continue;
        for (auto* a : g->members)
            EXPECT_LE(flat(a->pos, a->home), g->radius + 4.0f);
    }
}

TEST_F(WildlifeTest, FarGroupsDoNotChangeAtAll) {
    Wildlife::Animal* a = first("boar", "boar");
    ASSERT_TRUE(a);
    const float t = a->t, yaw = a->yaw;
    const glm::vec3 pos = a->pos;
    w->advance(5.0f, a->group->home + glm::vec3(400.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(a->t, t);
    EXPECT_EQ(a->yaw, yaw);
    EXPECT_EQ(a->pos, pos);
    // advance runs whole steps only.
    const float before = a->t;
    w->advance(0.04f, a->group->home, 50.0f);
    EXPECT_EQ(a->t, before);
}

TEST_F(WildlifeTest, PosedPartsAndTheAnimalsSetting) {
    Wildlife::Animal* a = first("macaque", "macaque");
    ASSERT_TRUE(a && a->rig);
    EXPECT_GE(a->rig->body, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_GE(a->rig->legs[size_t(k)], 0);
    // Seated, the body drops and pitches nose-up.
    a->sit = 1.0f;
    a->moving = false;
    w->_pose(*a, 0.0f);
    const glm::vec3 seated = glm::vec3(a->parts[size_t(a->rig->body)][3]);
    a->sit = 0.0f;
    w->_pose(*a, 0.0f);
    const glm::vec3 standing = glm::vec3(a->parts[size_t(a->rig->body)][3]);
    EXPECT_NEAR(standing.y - seated.y, a->sp->hip - 1.05f * a->sp->rump, 0.01f);
    // Drawn near the camera only, each part mesh one batch per kind.
    EXPECT_GT(w->draw_near(a->pos), 0u);
    EXPECT_LT(w->draw_near(glm::vec3(-5000.0f)), 1u);
    EXPECT_LE(w->batch_count(), size_t(7 * 7)) << "the legs of a kind share their meshes";

    world->set_setting("world/animals", false, false);
    EXPECT_FALSE(w->enabled());
    EXPECT_FALSE(w->visible());
    const glm::vec3 at = a->pos;
    w->frozen = false;
    frames(30);
    EXPECT_EQ(a->pos, at);
    world->set_setting("world/animals", true, false);
    EXPECT_TRUE(w->enabled());
    EXPECT_TRUE(w->visible());
}

// A model that does not load, or has no "Body", leaves its kind out with a
// warning; the other kinds stand.
TEST_F(WildlifeTest, AMissingModelIsSkipped) {
    auto* other = world->add<Wildlife>();
    other->model_source = [](const std::string& kind) -> std::shared_ptr<Model> {
        if (kind == "boar") return nullptr;
        if (kind == "goat") return Model::load("assets/polyhaven/fern.glb");
        return Model::load(std::string(Wildlife::DIR) + kind + ".glb");
    };
    // The world's temple and lakeside terrace, as the world's own animals had them.
    Wildlife::Surroundings around;
    if (world->temple_pos != glm::vec3(0.0f)) around.temple = world->temple_pos;
    if (world->lakefront_site)
        around.lakefront = std::make_pair(world->lakefront_site->pos, world->lakefront_site->yaw);
    other->build(around, &world->terrain, world->road_furniture);
    EXPECT_EQ(other->counts.count("boar"), 0u);
    EXPECT_EQ(other->counts.count("goat"), 0u);
    EXPECT_GT(other->counts["macaque"], 0);
    EXPECT_TRUE(log.contains("wildlife: boar.glb does not load - no boar"));
    EXPECT_TRUE(log.contains("wildlife: goat.glb no \"Body\" part - no goat"));
    EXPECT_EQ(other->skipped_kinds, (std::vector<std::string>{"goat", "boar"}));
    // No road furniture: nothing at all.
    auto* none = world->add<Wildlife>();
    none->build(around, &world->terrain, nullptr);
    EXPECT_TRUE(none->animals.empty());
    EXPECT_TRUE(log.contains("wildlife: no road data - no animals"));
}

// How near the car may come before an animal runs, by its speed and the horn.
TEST_F(WildlifeTest, FleeRadiusBySpeedAndHorn) {
    Wildlife::Animal* deer = first("deer", "deer");
    if (!deer) deer = first("stag", "deer");
    ASSERT_TRUE(deer);
    struct Case {
        float dist, speed;
        bool horn;
        int want;
    };
    // 2.3 x 38 = 87.4 m at 28.8 m/s and above; 2.2 x 38 + 20 = 103.6 m with the horn;
    // a slower car inside the alert distance (70 m) only makes it look up.
    const Case cases[] = {
        {80.0f, 30.0f, false, Wildlife::FLEE},
        {95.0f, 30.0f, false, Wildlife::IDLE},
        {100.0f, 0.0f, true, Wildlife::FLEE},
        {60.0f, 5.0f, false, Wildlife::ALERT},
        {60.0f, 0.0f, false, Wildlife::IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dist);
        deer->state = Wildlife::IDLE;
        deer->act = "stand";
        deer->t = 10.0f;
        const glm::vec3 car = toward_road(*deer, c.dist);
        w->step(float(Wildlife::STEP_DT), car, c.speed, c.horn);
        EXPECT_EQ(deer->state, c.want);
    }
}

TEST_F(WildlifeTest, AWatchingAnimalStaysWhileTheCarStandsNear) {
    Wildlife::Animal* a = first("goat", "goat");
    ASSERT_TRUE(a);
    a->state = Wildlife::WATCH;
    a->t = 0.5f;
    // Standing 12 m off: outside its flee radius (4.2 m), inside its alert distance (16 m).
    const glm::vec3 car = toward_road(*a, 12.0f);
    w->advance(30.0, car, 0.0f);
    EXPECT_EQ(a->state, Wildlife::WATCH);
}
