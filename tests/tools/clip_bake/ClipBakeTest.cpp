#include <set>

#include <gtest/gtest.h>

#include "ClipBake.h"
#include "GlbWriter.h"
#include "TestUtil.h"
#include "engine/core/Files.h"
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
