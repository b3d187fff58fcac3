// The visitors' registry: characters handed out in turn, people hidden and
// frozen far from the camera and taken up again near it, handles that never
// reach a freed figure, feet on the floor and props in the hand for every kind.
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "PeopleFixture.h"
#include "TestUtil.h"
#include "engine/render/MeshInstance.h"
#include "game/people/DriverRig.h"
#include "game/people/Tourists.h"
#include "game/world/World.h"

using namespace hv;
using namespace hvtest;

namespace {

class TouristsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!_assets.ok()) GTEST_SKIP() << "no baked assets";
        reg = _root.add<Tourists>();
        reg->setup(std::vector<std::string>(World::VISITORS.begin(), World::VISITORS.end()));
        reg->camera_pos = [this]() { return std::optional<glm::vec3>(camera); };
    }
    // The distance of a point from the line through a along dir.
    static float off_line(const glm::vec3& p, const glm::vec3& a, const glm::vec3& dir) {
        const glm::vec3 d = p - a;
        return glm::length(d - dir * glm::dot(d, dir));
    }

    MountedAssets _assets;
    LogCapture _quiet;
    Node3D _root{"Root"};
    Tourists* reg = nullptr;
    glm::vec3 camera{0.0f, 1.6f, 5.0f};
};

} // namespace

TEST_F(TouristsTest, CharactersComeInTurnAndKidsFallBackToAdults) {
    std::set<std::string> ids;
    for (int i = 0; i < 8; ++i) {
        VisitorHandle h = reg->add("bench", {float(i), 0.0f, 0.0f}, 0.0f);
        ASSERT_TRUE(reg->entry(h));
        ids.insert(reg->entry(h)->id);
        EXPECT_FLOAT_EQ(reg->entry(h)->t0, 1.7f * float(i)) << "neighbours do not move in step";
    }
    EXPECT_EQ(ids.size(), 8u);
    // No child ids: the next adult in turn.
    VisitorHandle kid = reg->add("kid_clip", {}, 0.0f);
    ASSERT_TRUE(reg->entry(kid));
    EXPECT_EQ(reg->entry(kid)->id, World::VISITORS[8]);
    reg->kid_ids = {"chintu", "pinky"};
    VisitorHandle k2 = reg->add("kid_run", {}, 0.0f);
    ASSERT_TRUE(reg->entry(k2));
    EXPECT_EQ(reg->entry(k2)->id, "chintu");
    // Without ids nobody is made.
    Tourists empty;
    EXPECT_FALSE(empty.add("bench", {}, 0.0f).valid());
}

// A mover far away is hidden and stands still; at a middle distance it is shown
// and walks but keeps its pose; near the camera it is posed again.
TEST_F(TouristsTest, HiddenAndFrozenPastTheirDistanceThenShownAgain) {
    VisitorHandle h = reg->add_mover("stroll", {{0, 0, 0}, {20, 0, 0}}, 1.2f);
    ASSERT_TRUE(reg->entry(h));
    Tourists::Person& p = *reg->entry(h);
    DriverRig* rig = p.rig;
    struct Case {
        float dist;
        bool shown, walks, posed;
    } cases[] = {{5.0f, true, true, true},
                 {200.0f, false, false, false},
                 {100.0f, true, true, false},
                 {200.0f, false, false, false},
                 {10.0f, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dist);
        camera = rig->global_position() + glm::vec3(0.0f, 0.0f, c.dist);
        const float along = p.along;
        const glm::vec3 at = rig->global_position();
        const uint64_t posed = reg->poses_done;
        reg->update(0.5f);
        EXPECT_EQ(rig->visible(), c.shown);
        EXPECT_EQ(p.along != along, c.walks);
        EXPECT_EQ(glm::distance(rig->global_position(), at) > 0.1f, c.walks);
        EXPECT_EQ(reg->poses_done > posed, c.posed);
    }
    // A loop of two points walks there and back: 1.25 of the way round starts a quarter in.
    VisitorHandle q = reg->add_mover("stroll", {{0, 0, 0}, {20, 0, 0}}, 1.2f, 1.25f);
    ASSERT_TRUE(reg->entry(q));
    EXPECT_NEAR(reg->entry(q)->along, 10.0f, 1e-3f);
    EXPECT_NEAR(reg->rig(q)->global_position().x, 10.0f, 1e-3f);
    EXPECT_FALSE(reg->add_mover("stroll", {{0, 0, 0}}, 1.0f).valid());
}

// Removed, or gone with its boat, a visitor is never touched again, and an old
// handle never reaches the next visitor in its slot.
TEST_F(TouristsTest, AFreedVisitorIsNeverUpdated) {
    VisitorHandle a = reg->add("rail", {0, 0, 0}, 0.0f);
    VisitorHandle b = reg->add("chai", {1, 0, 0}, 0.0f);
    auto* boat = _root.add<Node3D>("Boat");
    VisitorHandle c = reg->add("row", {0, 0.1f, 0}, 0.0f, 0.46f, boat);
    ASSERT_TRUE(reg->alive(a) && reg->alive(b) && reg->alive(c));
    EXPECT_EQ(reg->rig(c)->parent(), boat);
    std::weak_ptr<void> a_life = reg->rig(a)->life();

    reg->remove(a);
    EXPECT_TRUE(a_life.expired()) << "outside a tree the rig goes at once";
    EXPECT_EQ(reg->entry(a), nullptr);
    reg->remove(a);           // twice: nothing
    _root.remove_child(boat); // the boat goes, its rower with it
    EXPECT_EQ(reg->entry(c), nullptr);

    const uint64_t before = reg->poses_done;
    reg->update(1.0f / 60.0f);
    EXPECT_EQ(reg->poses_done - before, 1u) << "only the one left is posed";
    EXPECT_EQ(reg->count(), 1u);

    VisitorHandle d = reg->add("pray", {2, 0, 0}, 0.0f);
    ASSERT_TRUE(reg->alive(d));
    EXPECT_TRUE(d.slot == a.slot || d.slot == c.slot) << "a freed slot is used again";
    EXPECT_EQ(reg->entry(a), nullptr);
    EXPECT_EQ(reg->entry(c), nullptr);
    EXPECT_NE(reg->entry(d), nullptr);
    const std::vector<VisitorHandle> order = reg->people();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], b);
    EXPECT_EQ(order[1], d);
}

// Every kind on a floor keeps its ankles just above it (boat kinds on the boat's
// floor or pedals), and what a person holds is in the hand that holds it.
TEST_F(TouristsTest, FeetOnTheFloorAndPropsInHand) {
    reg->kid_ids = {"chintu", "pinky"};
    const char* kinds[] = {"selfie", "photographer", "subject", "bench",  "rail", "warm",   "warm_stand",
                           "sweep",  "chop",         "hail",    "vendor", "chai", "pray",   "clip",
                           "row",    "boat_sit",     "pedal",   "stroll", "ride", "pillion"};
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        VisitorHandle h = reg->add(kind, {0, 0, 0}, 0.3f);
        ASSERT_TRUE(reg->entry(h));
        Tourists::Person& p = *reg->entry(h);
        for (float t : {0.0f, 1.3f, 4.4f, 7.9f}) {
            p.rig->pose(reg->pose_of(p, t));
            const std::string k = kind;
            if (k == "ride" || k == "pillion") continue;
            const bool boat = k == "row" || k == "boat_sit" || k == "pedal";
            for (const char* foot : {"Foot.L", "Foot.R"}) {
                const float y = p.rig->bone_pos(foot).y;
                EXPECT_GE(y, boat ? 0.1f : 0.03f) << foot << " at " << t;
                EXPECT_LE(y, boat ? 0.3f : 0.12f) << foot << " at " << t;
            }
        }
        reg->update(0.0f);
        if (!p.prop) continue;
        const glm::vec3 hr = p.rig->bone_pos("Hand.R"), hl = p.rig->bone_pos("Hand.L");
        const glm::vec3 prop = glm::vec3(p.prop->transform()[3]);
        const std::string k = kind;
        if (k == "sweep" || k == "chop") {
            const glm::vec3 axis = glm::normalize(glm::vec3(p.prop->transform()[1]));
            EXPECT_LT(off_line(hr, prop, axis), 0.12f);
            EXPECT_LT(off_line(hl, prop, axis), 0.12f);
        } else {
            EXPECT_LT(glm::distance(prop, k == "vendor" ? hl : hr), 0.12f);
        }
    }
}

// Given a parent, a person sits at its point of the parent's frame and moves with it.
TEST_F(TouristsTest, APersonOnABoatMovesWithIt) {
    auto* boat = _root.add<Node3D>("Boat");
    boat->set_position({50, 0, 0});
    VisitorHandle h = reg->add("boat_sit", {0.4f, 0.1f, 0.0f}, 0.0f, 0.46f, boat);
    ASSERT_TRUE(reg->alive(h));
    EXPECT_NEAR(glm::distance(reg->rig(h)->global_position(), glm::vec3(50.4f, 0.1f, 0.0f)), 0.0f, 1e-4f);
    boat->set_position({60, 0, 5});
    EXPECT_NEAR(glm::distance(reg->rig(h)->global_position(), glm::vec3(60.4f, 0.1f, 5.0f)), 0.0f, 1e-4f);
}

// Past the detail distance a person draws as body and clothes alone: hair and
// the prop in the hand are capped, every piece keeps its own range under the
// cap, and lifting the cap gives the old ranges back, for people made later too.
TEST_F(TouristsTest, DetailDistanceCapsHairAndPropsNotTheFigure) {
    VisitorHandle a = reg->add("chai", {0, 0, 0}, 0.0f);
    ASSERT_TRUE(reg->entry(a));
    auto parts = [&](VisitorHandle h) {
        std::map<std::string, VisualInstance*> out;
        std::function<void(Node*)> walk = [&](Node* n) {
            if (auto* mi = dynamic_cast<MeshInstance*>(n)) out[mi->name()] = mi;
            for (const auto& c : n->children())
                walk(c.get());
        };
        walk(reg->rig(h));
        return out;
    };
    auto drawn_at = [](VisualInstance* v, float d) { return v->in_visibility_range(d); };
    std::map<std::string, VisualInstance*> m = parts(a);
    ASSERT_TRUE(m.count("Body") && m.count("Hair") && m.count("Glass"));
    EXPECT_TRUE(drawn_at(m["Hair"], 60.0f));
    EXPECT_TRUE(drawn_at(m["Glass"], 30.0f));
    EXPECT_FALSE(drawn_at(m["Glass"], 45.0f)) << "the prop's own range";

    reg->set_detail_m(25.0f);
    VisitorHandle b = reg->add("chai", {3, 0, 0}, 0.0f);
    for (VisitorHandle h : {a, b}) {
        m = parts(h);
        struct Case {
            const char* part;
            float at;
            bool drawn;
        } cases[] = {{"Body", 60.0f, true}, {"Clothes", 60.0f, true}, {"Hair", 20.0f, true},
                     {"Hair", 30.0f, false}, {"Glass", 20.0f, true},   {"Glass", 30.0f, false}};
        for (const Case& c : cases) {
            ASSERT_TRUE(m.count(c.part)) << c.part;
            EXPECT_EQ(drawn_at(m[c.part], c.at), c.drawn) << c.part << " at " << c.at;
        }
        if (m.count("Eyes")) EXPECT_FALSE(drawn_at(m["Eyes"], 15.0f)) << "the face keeps its own closer range";
    }

    reg->set_detail_m(0.0f);
    for (VisitorHandle h : {a, b}) {
        m = parts(h);
        EXPECT_TRUE(drawn_at(m["Hair"], 60.0f));
        EXPECT_TRUE(drawn_at(m["Glass"], 30.0f));
        EXPECT_FALSE(drawn_at(m["Glass"], 45.0f));
    }
}
