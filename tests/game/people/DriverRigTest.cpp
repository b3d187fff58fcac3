/*
 * Checks how a DriverRig measures a baked character, poses it and blends one pose into the next. A
 * model goes through setup, a PoseRecord then goes in through pose, or through pose_at with an
 * explicit frame number and time, and the joints are read back in rig space with right +x, up +y
 * and forward -z. A record carries joint targets and angles or a sampled clip. The clip library is
 * shared by the whole process, so the tests that use it reset it before and after.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "PeopleFixture.h"
#include "TestUtil.h"
#include "engine/core/SceneTree.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Skeleton.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"

using namespace hv;
using namespace hvtest;

namespace {

const char* PLAYABLE[] = {"arjun", "meera", "kabir", "tara", "rocky", "gopal",
                          "emma",  "jack",  "wei",   "lin",  "kofi",  "amara"};

class Rig : public ::testing::Test {
protected:
    // GTEST_SKIP here also keeps the test body from running, as does the fatal ASSERT, so the
    // bodies can use _arjun without a null check.
    void SetUp() override {
        if (!_assets.ok()) GTEST_SKIP() << "no baked assets";
        _arjun = character_model("arjun");
        ASSERT_TRUE(_arjun);
    }
    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value; a
    // failed setup is reported and the rig is still handed back. Each call builds a new rig, with
    // no earlier pose to fade from.
    std::unique_ptr<DriverRig> make(float scale = 1.0f) {
        auto r = std::make_unique<DriverRig>();
        EXPECT_TRUE(r->setup(*_arjun, scale));
        return r;
    }
    MountedAssets _assets;
    std::shared_ptr<Model> _arjun;
};

// A skeleton with only some of the bones the rig needs.
std::unique_ptr<Node3D> bare_skeleton(const std::vector<std::string>& names) {
    auto root = std::make_unique<Node3D>("Model");
    auto* s = root->add<Skeleton>("Skeleton");
    // The first name becomes the root, with parent -1, and every later one hangs directly off bone
    // 0. Identity matrices will do, since the test is about missing names and not about
    // measurements.
    for (size_t i = 0; i < names.size(); ++i)
        s->add_bone(names[i], i == 0 ? -1 : 0, glm::mat4(1.0f));
    return root;
}

} // namespace

TEST_F(Rig, MeasuresArjun) {
    // The reference character's rest skeleton, measured in rig space.
    struct Case {
        // The height does not scale like the lengths: 1.84 x 0.94 would be 1.7296, but the second
        // row wants 1.7428. Both rows fit 1.62 x scale + 0.22, so 0.22 m of it stays fixed.
        float scale, hip, leg, arm, ankle, height;
    } cases[] = {
        {1.0f, 0.95f, 0.8264f, 0.5604f, 0.085f, 1.84f},
        {0.94f, 0.893f, 0.7768f, 0.5268f, 0.0799f, 1.7428f},
    };
    for (const auto& c : cases) {
        auto r = make(c.scale);
        EXPECT_NEAR(r->hip_height, c.hip, 1e-3f) << c.scale;
        EXPECT_NEAR(r->leg_len, c.leg, 1e-3f) << c.scale;
        EXPECT_NEAR(r->arm_len, c.arm, 1e-3f) << c.scale;
        EXPECT_NEAR(r->ankle_height, c.ankle, 1e-3f) << c.scale;
        EXPECT_NEAR(r->height, c.height, 1e-3f) << c.scale;
        // Derived from the ankle and hip heights: at scale 1 it is 0.085 - 0.0865 x 0.95 + 0.012 =
        // 0.0148.
        EXPECT_NEAR(r->clip_ground, c.ankle - 0.0865f * c.hip + 0.012f, 1e-4f);
        // Turned half a turn: the person's left hand is on the rig's -x side.
        EXPECT_LT(r->bone_pos("Hand.L").x, -0.5f * c.scale);
        // A bone answers to the model's own name as well as to the rig's. An unknown name gives
        // the origin instead of failing, so a misspelt bone in a test reads as a zero position.
        EXPECT_NEAR(glm::length(r->bone_pos("hand_l") - r->bone_pos("Hand.L")), 0.0f, 1e-6f);
        EXPECT_EQ(r->bone_pos("NoSuchBone"), glm::vec3(0.0f));
    }
}

TEST_F(Rig, EveryCharacterSetsUp) {
    std::vector<std::string> ids(std::begin(PLAYABLE), std::end(PLAYABLE));
    ids.push_back("chintu");
    ids.push_back("pinky");
    float smallest = 10.0f, tallest = 0.0f;
    for (const auto& id : ids) {
        auto m = character_model(id);
        ASSERT_TRUE(m) << id;
        DriverRig r;
        ASSERT_TRUE(r.setup(*m, 1.0f)) << id;
        r.add_hair();
        EXPECT_NE(r.hair, nullptr) << id;
        smallest = std::min(smallest, r.height);
        tallest = std::max(tallest, r.height);
    }
    EXPECT_LT(smallest, 1.3f); // the children
    EXPECT_GT(tallest, 1.85f);
}

TEST(RigSetup, RefusesModelsItCannotPose) {
    LogCapture log;
    DriverRig none;
    EXPECT_FALSE(none.setup(std::make_unique<Node3D>("Empty")));
    EXPECT_TRUE(log.contains("has no skeleton"));
    DriverRig partial;
    // These four are found under their model names, so the log has to name a bone further down the
    // arm. One missing bone is enough for a refusal.
    EXPECT_FALSE(partial.setup(bare_skeleton({"pelvis", "spine_03", "head", "upperarm_l"})));
    EXPECT_TRUE(log.contains("DriverRig: bone missing: LowerArm.L"));
    // Posing a rig that never set up does nothing.
    partial.pose(PoseRecord());
    EXPECT_EQ(partial.bone_pos("Hips"), glm::vec3(0.0f));
}

TEST_F(Rig, ReachesItsTargets) {
    auto r = make(0.94f);
    struct Case {
        glm::vec3 hand_l, hand_r, foot_l, foot_r;
    } cases[] = {
        {{-0.3f, 1.1f, -0.35f}, {0.3f, 1.1f, -0.35f}, {-0.12f, 0.05f, -0.1f}, {0.12f, 0.05f, 0.05f}},
        {{-0.2f, 1.55f, -0.1f}, {0.45f, 0.9f, 0.05f}, {-0.15f, 0.3f, -0.3f}, {0.1f, 0.08f, 0.0f}},
        {{-0.05f, 1.2f, -0.4f}, {0.05f, 1.2f, -0.4f}, {-0.2f, 0.12f, -0.35f}, {0.25f, 0.12f, -0.35f}},
    };
    for (const auto& c : cases) {
        PoseRecord p;
        // Below the standing hip height of 0.893 at this scale, which leaves the legs slack to
        // bend towards raised or forward feet.
        p.hips = glm::vec3(0.0f, 0.82f, 0.0f);
        p.hand_l = c.hand_l;
        p.hand_r = c.hand_r;
        p.foot_l = c.foot_l;
        p.foot_r = c.foot_r;
        r->pose(p);
        EXPECT_LT(glm::length(r->bone_pos("Hand.L") - c.hand_l), 0.003f);
        EXPECT_LT(glm::length(r->bone_pos("Hand.R") - c.hand_r), 0.003f);
        EXPECT_LT(glm::length(r->bone_pos("Foot.L") - c.foot_l), 0.003f);
        EXPECT_LT(glm::length(r->bone_pos("Foot.R") - c.foot_r), 0.003f);
        EXPECT_LT(glm::length(r->bone_pos("Hips") - *p.hips), 1e-4f);
        // The bones keep their lengths.
        EXPECT_NEAR(glm::length(r->bone_pos("LowerArm.L") - r->bone_pos("UpperArm.L")) +
                        glm::length(r->bone_pos("Hand.L") - r->bone_pos("LowerArm.L")),
                    r->arm_len, 1e-3f);
    }
    // Out of reach: the arm stretches to 0.999 of its length towards the target.
    PoseRecord far;
    // Metres away from a 0.5268 m arm, so the hand has to stop about 0.5263 m from the shoulder.
    // The dot product limit of 0.999 allows roughly 2.6 degrees off the line to the target.
    far.hand_r = glm::vec3(2.0f, 1.4f, -2.0f);
    r->pose(far);
    glm::vec3 sh = r->bone_pos("UpperArm.R"), hand = r->bone_pos("Hand.R");
    EXPECT_NEAR(glm::length(hand - sh), 0.999f * r->arm_len, 2e-3f);
    EXPECT_GT(glm::dot(glm::normalize(hand - sh), glm::normalize(*far.hand_r - sh)), 0.999f);
}

TEST_F(Rig, AnEmptyRecordStandsStraight) {
    auto r = make(1.0f);
    r->pose(PoseRecord());
    EXPECT_NEAR(r->bone_pos("Hips").y, r->hip_height, 1e-4f);
    for (const char* side : {"L", "R"}) {
        const std::string s = side;
        glm::vec3 hand = r->bone_pos("Hand." + s), shoulder = r->bone_pos("UpperArm." + s);
        EXPECT_LT(hand.y, shoulder.y - 0.8f * r->arm_len) << side; // hanging
        // The ankle aims at the ground below the hip and the leg stands straight.
        EXPECT_NEAR(std::fabs(r->bone_pos("Foot." + s).x), 0.1f, 0.01f) << side;
        EXPECT_NEAR(r->bone_pos("Foot." + s).y, r->ankle_height, 0.01f) << side;
        // Fingers slightly curled: the finger tip ends below the knuckle.
        EXPECT_LT(r->bone_pos("Index4." + s).y, r->bone_pos("Index1." + s).y - 0.005f) << side;
    }
    EXPECT_LT(r->bone_pos("Hand.L").x, 0.0f);
    EXPECT_GT(r->bone_pos("Hand.R").x, 0.0f);
}

TEST_F(Rig, TurnsTheHeadAndBodyTheWayTheKeysSay) {
    auto r = make(1.0f);
    // Poses the rig as a side effect. The zero w drops the head's translation, so what is left is
    // the direction of the face.
    auto nose = [&](const PoseRecord& p) {
        r->pose(p);
        glm::mat4 h = r->bone_rig_transform("Head");
        // The model faces +z in its own axes; in the rig that became -z.
        return glm::normalize(glm::vec3(h * glm::vec4(0, 0, 1, 0)));
    };
    PoseRecord left;
    left.head_yaw = 0.8f;
    EXPECT_LT(nose(left).x, -0.5f); // turned to the person's left
    PoseRecord up;
    up.head_pitch = 0.6f;
    EXPECT_GT(nose(up).y, 0.4f);
    PoseRecord lean;
    lean.lean = 0.5f;
    r->pose(lean);
    EXPECT_LT(r->bone_pos("Head").z, -0.3f); // the top goes forward
    PoseRecord roll;
    roll.roll = 0.4f;
    r->pose(roll);
    EXPECT_GT(r->bone_pos("Head").x, 0.2f); // and to the right
}

TEST_F(Rig, CrossFadesForTwoHundredThirtyMilliseconds) {
    MountedAssets assets;
    // The library loads once and remembers even an empty result, so without this reset an earlier
    // test could leave it with no clips.
    Clips::reset();
    ASSERT_TRUE(Clips::has("idle"));
    auto idle = Clips::at_phase("idle", 0.0f);
    PoseRecord clip;
    clip.clip = idle;
    PoseRecord arms_up;
    // A reach is an offset, not a point in rig space: 0.6 taken as a height would lie below the
    // hips, yet the hands end above 1.6.
    arms_up.reach_l = glm::vec3(0.05f, 0.6f, -0.05f);
    arms_up.reach_r = glm::vec3(-0.05f, 0.6f, -0.05f);

    // A second rig goes straight into the raised arms to give the end position. Its first pose has
    // nothing to fade from, so it lands there at once.
    auto target = make(1.0f);
    target->pose_at(arms_up, 1, 0.0);
    const glm::vec3 final_r = target->bone_pos("Hand.R");

    auto r = make(1.0f);
    const double dt = 1000.0 / 60.0;
    int64_t frame = 0;
    for (; frame < 10; ++frame)
        r->pose_at(clip, frame, double(frame) * dt);
    const glm::vec3 start_r = r->bone_pos("Hand.R");
    const double t0 = double(frame) * dt;
    r->pose_at(arms_up, frame, t0);
    EXPECT_LT(glm::length(r->bone_pos("Hand.R") - start_r), 0.05f);
    EXPECT_TRUE(r->fading());
    const float whole = glm::length(start_r - final_r);
    // The bounds fit an eased fade and rule out a linear one. At 57.5 ms a quarter of the 230 ms
    // is gone: a linear blend would leave 0.75 of the way, while a smoothstep leaves 1 - 0.156 =
    // 0.84, inside 0.8 to 0.9.
    struct Step {
        double ms;
        bool fading;
        float left_lo, left_hi; // share of the way still to go
    } steps[] = {{57.5, true, 0.8f, 0.9f},
                 {115.0, true, 0.45f, 0.55f},
                 {229.0, true, 0.0f, 0.01f},
                 {230.0, false, 0.0f, 1e-4f},
                 {640.0, false, 0.0f, 1e-4f}};
    for (const auto& s : steps) {
        // The frame number rises by one per step however far the time jumps. The first jump is
        // worth over three frames at 60 Hz, yet the fade goes on, because a pause is counted in
        // frames.
        r->pose_at(arms_up, ++frame, t0 + s.ms);
        EXPECT_EQ(r->fading(), s.fading) << s.ms;
        float left = glm::length(r->bone_pos("Hand.R") - final_r) / whole;
        EXPECT_GE(left, s.left_lo) << s.ms;
        EXPECT_LE(left, s.left_hi) << s.ms;
    }
    EXPECT_GT(r->bone_pos("Hand.L").y, 1.6f);
    EXPECT_GT(r->bone_pos("Hand.R").y, 1.6f);

    // After a pause of more than two frames the new kind of pose snaps in.
    frame += 3;
    r->pose_at(clip, frame, t0 + 700.0);
    EXPECT_FALSE(r->fading());
    EXPECT_LT(r->bone_pos("Hand.R").y, 1.2f);
    Clips::reset();
}

// A rig in the tree fades by the frames stepped, not by the machine's clock:
// frames stepped with a fixed dt give the same pose however fast the clock runs.
TEST_F(Rig, FadesByGameTimeInTheTree) {
    MountedAssets assets;
    Clips::reset();
    ASSERT_TRUE(Clips::has("idle"));
    PoseRecord clip;
    clip.clip = Clips::at_phase("idle", 0.0f);
    PoseRecord arms_up;
    arms_up.reach_l = glm::vec3(0.05f, 0.6f, -0.05f);
    arms_up.reach_r = glm::vec3(-0.05f, 0.6f, -0.05f);

    StepClock clock;
    SceneTree tree(&clock);
    auto* in_tree = static_cast<DriverRig*>(tree.root()->add_child(make(1.0f)));
    auto alone = make(1.0f);
    const double dt = 1.0 / 60.0;
    for (int i = 0; i < 24; ++i) {
        // The clock stalls and leaps as a busy machine's would.
        clock.advance(i % 3 == 0 ? 0.0 : 0.4);
        tree.iteration_dt(dt);
        const PoseRecord& rec = i < 10 ? clip : arms_up;
        in_tree->pose(rec);
        // Both rigs get the same frame count and game time, so they must agree. The switch comes
        // at i = 10 and the loop ends 13 frames later, at about 217 ms, which keeps the whole
        // comparison inside the 230 ms fade.
        alone->pose_at(rec, int64_t(tree.process_frames()), double(tree.process_frames()) * dt * 1000.0);
        EXPECT_EQ(in_tree->fading(), alone->fading()) << "frame " << i;
        for (const char* bone : {"Hand.R", "Hand.L", "Head"})
            EXPECT_LT(glm::length(in_tree->bone_pos(bone) - alone->bone_pos(bone)), 1e-4f) << bone << ", frame " << i;
    }
    Clips::reset();
}

TEST_F(Rig, PlantsClipFeetOnTheGround) {
    Clips::reset();
    ASSERT_TRUE(Clips::has("idle"));
    struct Case {
        const char* what;
        std::function<float(const glm::vec3&)> ground;
        float tolerance;
        bool uneven;
    } cases[] = {
        {"flat", [](const glm::vec3&) { return 0.0f; }, 0.05f, false},
        {"hillside", [](const glm::vec3& p) { return -0.35f * p.z; }, 0.05f, false},
        {"across a slope", [](const glm::vec3& p) { return 0.3f * p.x; }, 0.07f, true},
    };
    for (const auto& c : cases) {
        auto r = make(0.94f);
        PoseRecord p;
        p.clip = Clips::at_phase("idle", 0.2f);
        p.ground = c.ground;
        r->pose(p);
        for (const char* s : {"Foot.L", "Foot.R"}) {
            glm::vec3 a = r->bone_pos(s);
            EXPECT_NEAR(a.y, c.ground(a) + r->ankle_height, c.tolerance) << c.what << " " << s;
        }
        if (c.uneven) {
            // Feet 0.2 m apart across a slope of 0.3 need heights 0.06 m apart, so one offset
            // shared by both feet could not plant them.
            EXPECT_GT(std::fabs(r->feet_offset.x - r->feet_offset.y), 0.03f) << c.what;
        }
    }
    Clips::reset();
}

TEST_F(Rig, HidesOnlyTheHeadParts) {
    auto r = make(1.0f);
    r->set_head_visible(false);
    std::vector<std::string> hidden, shown;
    std::function<void(Node*)> walk = [&](Node* n) {
        if (auto* mi = dynamic_cast<MeshInstance*>(n)) (mi->visible() ? shown : hidden).push_back(mi->name());
        for (const auto& c : n->children())
            walk(c.get());
    };
    walk(r->model);
    // Sorted so the result does not depend on the order of the nodes in the tree. The exact match
    // fails on an extra hidden part as well as on a missing one.
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ(hidden, (std::vector<std::string>{"Brows", "Eyes", "Hair", "Lashes", "Teeth"}));
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Body"), shown.end());
    r->set_head_visible(true);
    hidden.clear();
    shown.clear();
    walk(r->model);
    EXPECT_TRUE(hidden.empty());
}

TEST_F(Rig, HairFollowsTheWindAndTheHat) {
    auto r = make(1.0f);
    r->add_hair();
    ASSERT_NE(r->hair, nullptr);
    Hair& h = *r->hair;
    EXPECT_EQ(h.material->get_vec("hat_plane"), glm::vec4(0, 1, 0, -100000.0f));
    // The wind is held constant for 60 steps of 1/60 s, so the expected speed is 10 x 0.9933 =
    // 9.93.
    for (int i = 0; i < 60; ++i)
        h.set_air(r->head_global(), glm::vec3(10.0f, 0.0f, 0.0f), 1.0f / 60.0f);
    // Smoothed at rate 5: after one second 1 - e^-5 of the way.
    EXPECT_NEAR(h.air_speed, 10.0f * (1.0f - std::exp(-5.0f)), 0.05f);
    EXPECT_NEAR(h.material->get_vec("head_up").y, 1.0f, 1e-3f);
    h.set_hat(glm::vec3(0, 1, 0), -1.7f);
    EXPECT_EQ(h.material->get_vec("hat_plane"), glm::vec4(0, 1, 0, -1.7f));
}
