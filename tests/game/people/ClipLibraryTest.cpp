#include <cmath>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "PeopleFixture.h"
#include "TestUtil.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"

using namespace hv;
using namespace hvtest;

namespace {

float yaw_of(const glm::quat& q) { return 2.0f * std::atan2(q.y, q.w); }

// The library reads "assets/anim/clips.bin" from a scratch folder mounted for the test.
class ClipLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        Clips::reset();
        ASSERT_TRUE(Vfs::main().mount_dir(_dir.path(), "assets"));
    }
    void TearDown() override {
        Vfs::main().unmount(_dir.path());
        Clips::reset();
    }
    void install(const ClipMap& m) { ASSERT_TRUE(_dir.write("anim/clips.bin", ClipFile::write(m))); }
    void install_bytes(const std::string& b) { ASSERT_TRUE(_dir.write("anim/clips.bin", b)); }
    TempDir _dir;
};

} // namespace

TEST(ClipFileFormat, RoundTripsEveryField) {
    ClipMap in;
    in["spin"] = turning_clip(3, true);
    in["spin"].speed = 1.25f;
    in["spin"].phase0 = 0.5f;
    in["spin"].cycles = 2;
    in["once"] = turning_clip(2, false);
    ClipMap out;
    std::string why;
    ASSERT_TRUE(ClipFile::read(ClipFile::write(in), out, why)) << why;
    ASSERT_EQ(out.size(), 2u);
    const ClipData& c = out.at("spin");
    EXPECT_EQ(c.n, 3);
    EXPECT_TRUE(c.loop);
    EXPECT_FALSE(out.at("once").loop);
    EXPECT_FLOAT_EQ(c.speed, 1.25f);
    EXPECT_FLOAT_EQ(c.phase0, 0.5f);
    EXPECT_EQ(c.cycles, 2);
    EXPECT_EQ(*c.bones, *in["spin"].bones);
    ASSERT_EQ(c.rot.size(), in["spin"].rot.size());
    for (size_t i = 0; i < c.rot.size(); ++i)
        EXPECT_NEAR(c.rot[i], in["spin"].rot[i], 1e-6f);
    EXPECT_EQ(c.hips, in["spin"].hips);
}

// A file that is damaged anywhere is refused whole, never half read.
TEST(ClipFileFormat, RefusesDamagedFiles) {
    ClipMap m;
    m["walk"] = turning_clip(4, true);
    const std::string good = ClipFile::write(m);
    auto patch_f32 = [&](size_t at, float v) {
        std::string b = good;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    // Offsets: magic 0, version 8, count 12, name 16 (2 + 4), n 22, fps 26, loop 30, speed 31, phase0 35.
    const size_t first_rot = 16 + 6 + 4 + 4 + 1 + 4 + 4 + 4 + 4 + (2 + 6) + (2 + 4);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"bad magic", "HVCLIPX" + good.substr(7)},
        {"other version",
         [&] {
             std::string b = good;
             b[8] = 2;
             return b;
         }()},
        {"header only", good.substr(0, 16)},
        {"short body", good.substr(0, good.size() - 5)},
        {"cut in the rotations", good.substr(0, first_rot + 10)},
        {"trailing bytes", good + "x"},
        {"clip count too high",
         [&] {
             std::string b = good;
             b[12] = 2;
             return b;
         }()},
        {"no frames",
         [&] {
             std::string b = good;
             b[22] = 0;
             return b;
         }()},
        {"negative speed", patch_f32(31, -1.0f)},
        {"phase0 of one", patch_f32(35, 1.0f)},
        {"rotation not finite", patch_f32(first_rot, NAN)},
        {"rotation not unit", patch_f32(first_rot + 12, 3.0f)},
    };
    for (const auto& c : cases) {
        ClipMap out;
        std::string why;
        EXPECT_FALSE(ClipFile::read(c.bytes, out, why)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST_F(ClipLibrary, SamplesBetweenTwoKeys) {
    ClipMap m;
    m["spin"] = turning_clip(4, true, 0.4f);
    m["once"] = turning_clip(3, false, 0.4f);
    install(m);
    ASSERT_TRUE(Clips::has("spin"));
    EXPECT_FLOAT_EQ(Clips::length("spin"), 4.0f / 30.0f);
    struct Case {
        const char* clip;
        float phase;
        float yaw, hips_y;
    } cases[] = {
        {"spin", 0.125f, 0.2f, 1.05f},   // halfway between frames 0 and 1
        {"spin", 0.3125f, 0.5f, 1.125f}, // a quarter from frame 1 to 2
        {"spin", 0.875f, 0.6f, 1.15f},   // between the last frame and frame 0 (yaw 1.2 back to 0)
        {"spin", 1.0f, 0.0f, 1.0f},      // a loop's phase 1 is its frame 0
        {"spin", -0.25f, 1.2f, 1.3f},    // wraps: like 0.75
        {"once", 0.25f, 0.2f, 1.05f},    // a one-shot spreads its frames over 0..1
        {"once", 1.0f, 0.8f, 1.2f},      // and ends on its last frame
        {"once", -0.5f, 0.0f, 1.0f},     // clamped to the first
    };
    for (const auto& c : cases) {
        auto s = Clips::at_phase(c.clip, c.phase);
        ASSERT_TRUE(s) << c.clip << " " << c.phase;
        ASSERT_EQ(s->q.size(), 2u);
        EXPECT_NEAR(yaw_of(s->q[0]), c.yaw, 1e-4f) << c.clip << " " << c.phase;
        EXPECT_NEAR(s->hips.y, c.hips_y, 1e-5f) << c.clip << " " << c.phase;
    }
    // A one-shot holds its end pose after its length.
    auto late = Clips::at_time("once", 5.0f);
    EXPECT_NEAR(yaw_of(late->q[0]), 0.8f, 1e-4f);
    // Sync shifts by the clip's phase0.
    m["spin"].phase0 = 0.25f;
    Clips::reset();
    install(m);
    EXPECT_NEAR(yaw_of(Clips::at_phase("spin", 0.0f, true)->q[0]), 0.4f, 1e-4f);
}

TEST_F(ClipLibrary, MixesAlongTheShorterArc) {
    ClipMap m;
    m["spin"] = turning_clip(4, true, 0.4f);
    install(m);
    auto a = Clips::at_phase("spin", 0.0f);
    auto b = Clips::at_phase("spin", 0.5f); // yaw 0.8, hips 1.2
    EXPECT_EQ(Clips::mix(a, b, 0.001f), a);
    EXPECT_EQ(Clips::mix(a, b, 0.999f), b);
    auto h = Clips::mix(a, b, 0.25f);
    EXPECT_NEAR(yaw_of(h->q[0]), 0.2f, 1e-4f);
    EXPECT_NEAR(h->hips.y, 1.05f, 1e-5f);
    EXPECT_EQ(h->bones, a->bones);
    // The same turn written with the opposite sign still blends the short way.
    auto neg = std::make_shared<ClipSample>(*b);
    for (auto& q : neg->q)
        q = -q;
    glm::quat half = Clips::mix(a, neg, 0.5f)->q[0];
    if (half.w < 0.0f) half = -half;
    EXPECT_NEAR(yaw_of(half), 0.4f, 1e-3f);
}

TEST_F(ClipLibrary, WithoutAFileTheLibraryStaysEmpty) {
    LogCapture log;
    EXPECT_FALSE(Clips::has("idle"));
    EXPECT_EQ(Clips::length("idle"), 0.0f);
    EXPECT_EQ(Clips::speed("walk"), 0.0f);
    EXPECT_FALSE(log.contains("clips:"));
    // A file that appears later is not looked for again during the run.
    ClipMap m;
    m["idle"] = turning_clip(2, true);
    install(m);
    EXPECT_FALSE(Clips::has("idle"));
}

TEST_F(ClipLibrary, ARefusedFileLeavesItEmptyAndSaysSo) {
    ClipMap m;
    m["idle"] = turning_clip(2, true);
    install_bytes(ClipFile::write(m).substr(0, 30));
    LogCapture log;
    EXPECT_FALSE(Clips::has("idle"));
    EXPECT_TRUE(log.contains("clips: 0 loaded"));
    EXPECT_TRUE(log.contains("clips: clips.bin refused"));
}

TEST(BakedClips, HoldEveryClipTheGamePlays) {
    MountedAssets assets;
    if (!assets.ok()) GTEST_SKIP() << "no baked assets";
    Clips::reset();
    LogCapture log;
    const char* names[] = {"idle",   "walk",   "jog",  "run",   "sit_idle", "sit_down", "stand_up",
                           "wave",   "salute", "pray", "clap",  "cheer",    "dance1",   "dance2",
                           "dance3", "phone",  "text", "drink", "sleep",    "swim",     "tread"};
    for (const char* n : names) {
        EXPECT_TRUE(Clips::has(n)) << n;
        EXPECT_GT(Clips::length(n), 0.2f) << n;
        EXPECT_EQ(Clips::at_phase(n, 0.3f)->q.size(), 20u) << n;
    }
    EXPECT_TRUE(log.contains("clips: 21 loaded"));
    // Travelling clips travel faster in order; the rest stay in place.
    EXPECT_GT(Clips::speed("walk"), 0.8f);
    EXPECT_GT(Clips::speed("jog"), Clips::speed("walk"));
    EXPECT_GT(Clips::speed("run"), Clips::speed("jog"));
    EXPECT_EQ(Clips::speed("idle"), 0.0f);
    Clips::reset();
}

// Each emote the walker and the shop play, struck on a baked character: where the
// hands and the head are against the chest and the head, so a clip keyed into the
// wrong shape (hands apart beside the head for a namaste, an arm flung out and
// dropped for a salute) fails. Points are the rig's: right +x, up +y, forward -z.
TEST(BakedClips, EmotesTakeTheirShapes) {
    MountedAssets assets;
    if (!assets.ok()) GTEST_SKIP() << "no baked assets";
    Clips::reset();
    LogCapture log;
    auto model = character_model("arjun");
    ASSERT_TRUE(model);
    DriverRig rig;
    ASSERT_TRUE(rig.setup(*model, 1.0f));
    struct Body {
        glm::vec3 chest, head, hl, hr, hips;
        float ahead(const glm::vec3& p) const { return chest.z - p.z; } // in front of the chest, m
    };
    struct Row {
        const char* clip;
        float t; // seconds into the clip: a one-shot past its end shows its held frame
        std::function<void(const Body&)> check;
    };
    auto hangs = [](const Body& b, const glm::vec3& h) { EXPECT_LT(h.y, b.hips.y + 0.2f) << "the other arm hangs"; };
    auto together = [](const Body& b, float gap) {
        EXPECT_LT(glm::distance(b.hl, b.hr), gap) << "hands together";
        const glm::vec3 mid = 0.5f * (b.hl + b.hr);
        EXPECT_LT(std::fabs(mid.x - b.chest.x), 0.08f) << "on the centre line";
        return mid;
    };
    const Row rows[] = {
        {"pray", 0.5f,
         [&](const Body& b) {
             const glm::vec3 mid = together(b, 0.16f);
             EXPECT_GT(b.ahead(mid), 0.1f) << "before the chest";
             EXPECT_LT(b.ahead(mid), 0.4f);
             EXPECT_GT(mid.y, b.chest.y - 0.3f) << "at the chest, not the belly";
             EXPECT_LT(mid.y, b.chest.y + 0.1f) << "at the chest, not beside the head";
         }},
        {"pray", 1.7f,
         [&](const Body& b) {
             const glm::vec3 mid = together(b, 0.16f);
             EXPECT_GT(b.ahead(mid), 0.1f);
             EXPECT_LT(mid.y, b.chest.y + 0.1f);
         }},
        {"salute", 3.0f,
         [&](const Body& b) {
             const glm::vec3 brow = b.head + glm::vec3(0.0f, 0.1f, -0.08f);
             EXPECT_LT(glm::distance(b.hr, brow), 0.2f) << "the right hand held at the brow";
             EXPECT_GT(b.hr.x, b.head.x) << "on the right";
             EXPECT_GT(b.hr.y, b.head.y - 0.05f);
             hangs(b, b.hl);
         }},
        {"wave", 1.2f,
         [&](const Body& b) {
             EXPECT_GT(b.hr.y, b.head.y - 0.15f) << "the right hand up by the head";
             EXPECT_GT(b.hr.x - b.head.x, 0.15f) << "out to the right";
             hangs(b, b.hl);
         }},
        {"cheer", 1.2f,
         [&](const Body& b) {
             EXPECT_GT(b.hl.y, b.head.y + 0.2f) << "both arms up";
             EXPECT_GT(b.hr.y, b.head.y + 0.2f);
             EXPECT_LT(b.hl.x, b.head.x) << "the left hand on the left";
             EXPECT_GT(b.hr.x, b.head.x);
         }},
        {"clap", 0.333f,
         [&](const Body& b) { // a third of a second in: the hands meet
             const glm::vec3 mid = together(b, 0.14f);
             EXPECT_GT(b.ahead(mid), 0.15f) << "before the chest";
             EXPECT_NEAR(mid.y, b.chest.y - 0.05f, 0.2f);
         }},
        {"phone", 1.2f,
         [&](const Body& b) {
             EXPECT_LT(glm::distance(b.hr, b.head), 0.2f) << "the phone at the ear";
             EXPECT_GT(b.hr.x, b.head.x);
             hangs(b, b.hl);
         }},
        {"text", 1.2f,
         [&](const Body& b) {
             const glm::vec3 mid = together(b, 0.22f);
             EXPECT_GT(b.ahead(mid), 0.15f) << "the phone before the body";
             EXPECT_LT(mid.y, b.chest.y) << "held low, looked down at";
             EXPECT_GT(mid.y, b.hips.y);
         }},
        {"drink", 1.35f,
         [&](const Body& b) {
             const glm::vec3 lips = b.head + glm::vec3(0.0f, -0.02f, -0.12f);
             EXPECT_LT(glm::distance(b.hr, lips), 0.16f) << "the cup at the lips";
         }},
        {"drink", 8.0f,
         [&](const Body& b) {
             EXPECT_GT(b.ahead(b.hr), 0.12f) << "the cup held before the chest";
             EXPECT_LT(b.hr.y, b.chest.y);
             EXPECT_GT(b.hr.y, b.hips.y);
         }},
    };
    const char* dances[] = {"dance1", "dance2", "dance3"};
    auto pose = [&](const char* clip, float t) {
        PoseRecord rec;
        rec.clip = Clips::at_time(clip, t);
        rig.pose_at(rec, 0, 0.0);
        return Body{rig.bone_pos("Chest"), rig.bone_pos("Head"), rig.bone_pos("Hand.L"), rig.bone_pos("Hand.R"),
                    rig.bone_pos("Hips")};
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.clip << " at " << r.t);
        ASSERT_TRUE(Clips::has(r.clip));
        const Body b = pose(r.clip, r.t);
        EXPECT_GT(b.head.y, b.chest.y + 0.15f) << "standing upright";
        r.check(b);
    }
    // The dances move everywhere, but never with a hand behind the back or down at the knee.
    for (const char* d : dances)
        for (float t : {0.2f, 0.7f, 1.1f}) {
            SCOPED_TRACE(testing::Message() << d << " at " << t);
            const Body b = pose(d, t);
            for (const glm::vec3& h : {b.hl, b.hr}) {
                EXPECT_GT(b.ahead(h), -0.1f);
                EXPECT_GT(h.y, b.hips.y - 0.3f);
            }
        }
    Clips::reset();
}
