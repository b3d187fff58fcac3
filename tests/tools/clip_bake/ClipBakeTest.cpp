#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "ClipBake.h"
#include "GlbWriter.h"
#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Model.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"

using namespace hv;

TEST(ClipBake, WritesAFileTheLibraryReads) {
    hvtest::TempDir dir;
    std::string error;
    {
        hvtest::LogCapture quiet;
        ASSERT_TRUE(ClipBake::run(dir.path(), error)) << error;
    }
    std::string bytes, why;
    ASSERT_TRUE(Files::read(dir.file("anim/clips.bin"), bytes));
    ClipMap clips;
    ASSERT_TRUE(ClipFile::read(bytes, clips, why)) << why;
    EXPECT_EQ(clips.size(), ClipBake::clip_names().size());
    const std::set<std::string> travel = {"walk", "jog", "run"};
    const std::set<std::string> once = {"sit_down", "stand_up", "salute", "drink"};
    for (const auto& name : ClipBake::clip_names()) {
        ASSERT_TRUE(clips.count(name)) << name;
        const ClipData& c = clips.at(name);
        EXPECT_EQ(*c.bones, ClipBake::bone_names()) << name;
        EXPECT_EQ(c.bones->size(), 20u);
        EXPECT_FLOAT_EQ(c.fps, 30.0f);
        EXPECT_EQ(c.loop, once.count(name) == 0) << name;
        EXPECT_EQ(c.speed > 0.0f, travel.count(name) == 1) << name;
    }
    for (const auto& l : ClipBake::cast())
        EXPECT_TRUE(Files::exists(dir.file("characters/" + l.id + ".glb"))) << l.id;
}

TEST(ClipBake, CastLooksDistinct) {
    auto cast = ClipBake::cast();
    std::set<std::string> ids;
    std::set<std::tuple<float, float, float, float, float, float>> looks;
    for (const auto& l : cast) {
        EXPECT_NE(l.id, "arjun");
        ids.insert(l.id);
        looks.insert({l.skin.r, l.shirt.r, l.shirt.g, l.trousers.b, l.hair.r, l.stature});
    }
    EXPECT_EQ(ids, (std::set<std::string>{"meera", "kabir", "tara", "rocky", "gopal", "emma", "jack", "wei", "lin",
                                          "kofi", "amara", "chintu", "pinky"}));
    EXPECT_EQ(looks.size(), cast.size());
}

// Played on the reference character with its feet on flat ground, the gaits
// keep the lower ankle near its standing height, and in step: at the shared
// phase 0 the left foot is ahead.
TEST(ClipBake, GaitsStepOnTheGroundInStep) {
    GlbWriter w;
    ASSERT_TRUE(CharacterBaker::build(CharacterBaker::arjun(), w));
    hvtest::TempDir dir;
    std::string why;
    ASSERT_TRUE(w.write(dir.file("arjun.glb"), why)) << why;
    std::string bytes;
    ASSERT_TRUE(Files::read(dir.file("arjun.glb"), bytes));
    auto model = Model::from_glb(bytes, "arjun");
    ASSERT_TRUE(model);
    ClipMap clips = ClipBake::make_all();
    struct Case {
        const char* name;
        float below, above; // how far the lower ankle may leave its standing height
    } cases[] = {{"walk", 0.02f, 0.02f}, {"jog", 0.02f, 0.12f}, {"run", 0.02f, 0.12f}};
    for (const auto& k : cases) {
        const char* name = k.name;
        DriverRig rig;
        ASSERT_TRUE(rig.setup(*model, 0.94f));
        const ClipData& c = clips.at(name);
        auto lead = Clips::sample(c, 0.0f, true);
        PoseRecord p;
        p.clip = lead;
        rig.pose(p);
        EXPECT_LT(rig.bone_pos("Foot.L").z, rig.bone_pos("Foot.R").z - 0.1f) << name; // forward is -z
        float lowest = 1.0f, highest = -1.0f;
        for (int i = 0; i < 20; ++i) {
            p.clip = Clips::sample(c, float(i) / 20.0f);
            p.ground = [](const glm::vec3&) { return 0.0f; };
            rig.pose(p);
            float low = std::min(rig.bone_pos("Foot.L").y, rig.bone_pos("Foot.R").y);
            lowest = std::min(lowest, low - rig.ankle_height);
            highest = std::max(highest, low - rig.ankle_height);
        }
        EXPECT_GT(lowest, -k.below) << name;
        EXPECT_LT(highest, k.above) << name;
    }
}

// The bake takes a travelling clip's travel out of its hips and keeps it as the
// speed; a clip that does not travel keeps its offsets.
TEST(ClipBake, TravelComesOutOfTheHipsAndBecomesTheSpeed) {
    ClipData c;
    c.n = 30;
    for (int f = 0; f < c.n; ++f) // 0.9 hip heights over the loop, a little drift left, a bob
        c.hips.insert(c.hips.end(), {0.2f + 0.003f * f, 1.0f + 0.01f * std::sin(f * 0.4f), 0.5f + 0.03f * f});
    const std::vector<float> before = c.hips;
    ClipBake::remove_travel(c);
    EXPECT_NEAR(c.speed, 0.9f, 1e-4f); // 0.03 a frame for 30 frames, in one second
    EXPECT_NEAR(c.hips[2], 0.0f, 1e-6f);
    for (int f = 0; f < c.n; ++f) {
        EXPECT_NEAR(c.hips[size_t(f) * 3 + 2], 0.0f, 1e-4f) << f; // no steady forward drift
        EXPECT_NEAR(c.hips[size_t(f) * 3], 0.2f + 0.003f * f - 0.087f * f / 30.0f, 1e-4f) << f;
        EXPECT_FLOAT_EQ(c.hips[size_t(f) * 3 + 1], before[size_t(f) * 3 + 1]); // the bob stays
    }
    ClipMap clips = ClipBake::make_all();
    for (const char* name : {"walk", "jog", "run"}) {
        const ClipData& g = clips.at(name);
        EXPECT_GT(g.speed, 0.5f) << name;
        EXPECT_NEAR(g.hips[2], 0.0f, 1e-6f) << name;
        EXPECT_NEAR(g.hips[size_t(g.n - 1) * 3 + 2], 0.0f, 1e-3f) << name;
        EXPECT_EQ(g.cycles, 1) << name; // one left stride a loop
    }
    for (const char* name : {"idle", "wave", "sit_down"}) {
        const ClipData& g = clips.at(name);
        EXPECT_EQ(g.speed, 0.0f) << name;
        EXPECT_EQ(g.phase0, 0.0f) << name;
        EXPECT_EQ(g.cycles, 1) << name;
    }
}

// Strides are the lead's peaks that reach most of the way to the largest one;
// the frame of the largest lead gives the phase.
TEST(ClipBake, StridesAreCountedFromTheLeadsPeaks) {
    struct Case {
        std::vector<float> lead;
        int cycles;
        float phase0;
    } cases[] = {
        {{0.0f, 0.3f, 0.5f, 0.3f, 0.0f, -0.3f, -0.5f, -0.3f}, 1, 2.0f / 8.0f},
        {{0.5f, 0.2f, -0.5f, 0.2f, 0.45f, 0.1f, -0.4f, 0.1f}, 2, 0.0f},            // the peak at frame 0 wraps
        {{0.5f, 0.2f, 0.25f, 0.2f, -0.5f, 0.0f}, 1, 0.0f},                         // a small bump is no stride
        {{0.1f, 0.1f, 0.1f, 0.1f}, 1, 0.0f},                                       // flat: at least one
        {{0.2f, 0.4f, 0.4f, 0.1f, 0.0f, 0.38f, 0.1f, 0.0f, 0.3f, 0.05f}, 3, 0.1f}, // a plateau counts once
    };
    for (const Case& k : cases) {
        ClipData c;
        c.n = int(k.lead.size());
        ClipBake::measure_steps(c, k.lead);
        EXPECT_EQ(c.cycles, k.cycles);
        EXPECT_FLOAT_EQ(c.phase0, k.phase0);
    }
    ClipData walk = ClipBake::make_all().at("walk");
    EXPECT_EQ(ClipBake::report_line("walk", walk).rfind("bake: walk      Standard Walk            ", 0), 0u)
        << ClipBake::report_line("walk", walk);
    EXPECT_NE(ClipBake::report_line("walk", walk).find(strf("%3d frames  speed", walk.n)), std::string::npos);
}
