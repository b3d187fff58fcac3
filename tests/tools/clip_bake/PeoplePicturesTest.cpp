// The player's body in the SUV and on the roadster, and the whole cast in a
// row, drawn by the game's renderer and saved in the build tree for a person
// to look at; the pixels show that each figure is there. Runs under Xvfb.
#include <gtest/gtest.h>

#include "ClipBake.h"
#include "engine/core/Files.h"
#include "engine/core/Vfs.h"
#include "engine/render/Camera.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Light.h"
#include "engine/render/Model.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/people/Clips.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"

using namespace hv;

namespace {

constexpr int W = 480, H = 320;

std::string assets() { return Files::join(HV_BUILD_DIR, "assets"); }

Image draw(Node3D& world, GlRenderer& r) {
    r.main_view().world = &world;
    r.main_view().size = {W, H};
    Image shot;
    r.request_screenshot([&](const Image& img) { shot = img; });
    r.draw_frame();
    return shot;
}

// Share of pixels that differ between two pictures, over a column range.
double changed(const Image& a, const Image& b, int x0 = 0, int x1 = W) {
    int n = 0;
    for (int y = 0; y < H; ++y)
        for (int x = x0; x < x1; ++x) {
            glm::ivec4 p(a.pixel(x, y)), q(b.pixel(x, y));
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++n;
        }
    return double(n) / double((x1 - x0) * H);
}

std::shared_ptr<Model> load(const std::string& rel) {
    std::string bytes;
    if (!Files::read(Files::join(assets(), rel), bytes)) return nullptr;
    return Model::from_glb(bytes, rel);
}

struct Stage {
    Node3D world{"World"};
    Camera* cam = nullptr;
    Stage(const glm::vec3& eye, const glm::vec3& at) {
        cam = world.add<Camera>("Cam");
        cam->fov = 0.8f;
        cam->set_position(eye);
        cam->look_at(at);
        auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
        sun->look_at({0.3f, -0.8f, 0.5f});
        sun->energy = 2.2f;
    }
};

} // namespace

class PeoplePictures : public ::testing::Test {
protected:
    void SetUp() override {
        HV_NEED_GL();
        if (!Files::exists(Files::join(assets(), "characters/pinky.glb"))) GTEST_SKIP() << "no baked assets";
        ASSERT_TRUE(Vfs::main().mount_dir(assets(), "assets"));
        _mounted = true;
        _out = Files::join(HV_BUILD_DIR, "people_previews");
        Files::make_dirs(_out);
        ASSERT_TRUE(_r.init());
        _r.set_screen_size({W, H});
    }
    void TearDown() override {
        if (_mounted) Vfs::main().unmount(assets());
        Clips::reset();
    }
    bool _mounted = false;
    std::string _out;
    GlRenderer _r;
};

TEST_F(PeoplePictures, DriverInTheSuvAndOnTheRoadster) {
    struct Shot {
        const char* model;
        glm::vec3 eye, at;
        const char* file;
        double min_change; // in the car the body shows only through the windows
    } shots[] = {
        {"suv", {3.2f, 1.7f, -2.2f}, {0.35f, 1.05f, 0.1f}, "driver_suv.png", 0.004},
        {"roadster", {-2.2f, 1.5f, -2.6f}, {0.0f, 0.9f, 0.2f}, "driver_roadster.png", 0.02},
    };
    auto arjun = load("characters/arjun.glb");
    ASSERT_TRUE(arjun);
    for (const auto& s : shots) {
        SCOPED_TRACE(s.model);
        Stage st(s.eye, s.at);
        auto tmpl = VehicleCatalog::scene(s.model);
        ASSERT_TRUE(tmpl);
        const auto& row = VehicleCatalog::spec(s.model);
        auto* v = st.world.add<Vehicle>("Vehicle");
        v->ride = row.ride;
        v->kin_wheelbase = VehicleCatalog::kin_wheelbase(row.slot);
        v->setup(tmpl->instantiate(), nullptr, row.slot == "bike");
        v->steer_angle = 0.15f;
        Image empty = draw(st.world, _r);
        auto* d = st.world.add<Driver>("Driver");
        ASSERT_TRUE(d->setup(*arjun, "arjun"));
        d->attach(v);
        d->update(1.0f / 60.0f, 0.0);
        Image img = draw(st.world, _r);
        EXPECT_TRUE(img.save_png(Files::join(_out, s.file)));
        // The body shows: a good part of the picture changes when it sits in.
        EXPECT_GT(changed(img, empty), s.min_change);
    }
}

TEST_F(PeoplePictures, TheWholeCastInARow) {
    std::vector<std::string> ids = {"arjun"};
    for (const auto& l : ClipBake::cast())
        ids.push_back(l.id);
    ASSERT_EQ(ids.size(), 14u);
    const float gap = 0.8f;
    const float half = gap * float(ids.size() - 1) * 0.5f;
    // The rigs face -z, so the camera stands on that side.
    Stage st({0.0f, 1.2f, -10.5f}, {0.0f, 0.85f, 0.0f});
    Image empty = draw(st.world, _r);
    Clips::reset();
    ASSERT_TRUE(Clips::has("idle"));
    for (size_t i = 0; i < ids.size(); ++i) {
        auto m = load("characters/" + ids[i] + ".glb");
        ASSERT_TRUE(m) << ids[i];
        auto* rig = st.world.add<DriverRig>("Rig_" + ids[i]);
        ASSERT_TRUE(rig->setup(*m, 1.0f)) << ids[i];
        rig->add_hair();
        rig->set_position({half - gap * float(i), 0.0f, 0.0f});
        PoseRecord p;
        p.clip = Clips::at_phase("idle", 0.1f * float(i));
        p.ground = [](const glm::vec3&) { return 0.0f; };
        rig->pose(p);
    }
    Image img = draw(st.world, _r);
    EXPECT_TRUE(img.save_png(Files::join(_out, "cast_row.png")));
    EXPECT_GT(changed(img, empty), 0.05);
    // Every figure stands in its own slice of the picture.
    const int left = int(W * 0.08f), right = int(W * 0.92f);
    const int slice = (right - left) / int(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        int x0 = left + int(i) * slice;
        EXPECT_GT(changed(img, empty, x0, x0 + slice), 0.015) << "slice " << i;
    }
}
