// Every baked model drawn by the game's renderer at a fixed camera, saved as a
// picture in the build tree for a person to look at, and checked by its pixels:
// the model must cover a sensible part of the frame. Runs under Xvfb.
#include <gtest/gtest.h>

#include "BakeFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Light.h"
#include "engine/render/Model.h"

using namespace hv;

namespace {

// Draws each listed model twice through one renderer, first the scene without it and then with it,
// and counts the pixels that changed. The share of changed pixels must fall between the two limits
// in the model's table row. Each pass goes through draw(), which points the renderer's main view
// at the given world and returns the frame as an Image.
constexpr int W = 320, H = 240;

// One row of the table: eye and target place the camera, and the cover limits are fractions of the
// frame, so 0.05 of 320 x 240 means 3840 pixels.
struct Shot {
    const char* file;
    glm::vec3 eye;
    glm::vec3 target;
    double min_cover, max_cover;
};

Image draw(Node3D& world, GlRenderer& r) {
    r.main_view().world = &world;
    r.main_view().size = {W, H};
    Image shot;
    // The request goes in before the frame it is to capture. The callback fills a local by
    // reference, so it has to run before draw() returns.
    r.request_screenshot([&](const Image& img) { shot = img; });
    r.draw_frame();
    return shot;
}

} // namespace

class ModelPictures : public hvtest::BakedAssets {};

TEST_F(ModelPictures, EachModelFillsItsFrame) {
    HV_NEED_GL();
    ASSERT_TRUE(baked());
    // Three-quarter views from the front-left (vehicles face -z, the rider faces +z).
    const Shot shots[] = {
        {"models/suv.glb", {-4.2f, 2.0f, -5.2f}, {0, 0.8f, 0}, 0.07, 0.80},
        {"models/jeep.glb", {-4.2f, 2.0f, -5.2f}, {0, 0.8f, 0}, 0.05, 0.80},
        {"models/roadster.glb", {-1.8f, 1.1f, -2.3f}, {0, 0.55f, 0}, 0.04, 0.80},
        {"models/scooty.glb", {-1.8f, 1.1f, -2.3f}, {0, 0.55f, 0}, 0.04, 0.80},
        {"models/cruiser.glb", {-1.8f, 1.1f, -2.3f}, {0, 0.55f, 0}, 0.04, 0.80},
        {"models/taxi_jeep.glb", {-4.6f, 2.2f, -5.6f}, {0, 0.9f, 0}, 0.07, 0.80},
        {"models/truck.glb", {-6.2f, 3.0f, -7.4f}, {0, 1.3f, 0}, 0.07, 0.80},
        {"models/bus.glb", {-7.0f, 3.2f, -8.4f}, {0, 1.4f, 0}, 0.07, 0.80},
        {"models/hatch.glb", {-3.9f, 1.8f, -4.7f}, {0, 0.7f, 0}, 0.07, 0.80},
        {"models/sedan.glb", {-4.2f, 1.8f, -5.0f}, {0, 0.7f, 0}, 0.07, 0.80},
        {"models/traffic_bike.glb", {-1.9f, 1.3f, -2.4f}, {0, 0.8f, 0}, 0.04, 0.80},
        {"models/scooter.glb", {-1.9f, 1.3f, -2.4f}, {0, 0.8f, 0}, 0.04, 0.80},
        {"characters/arjun.glb", {0.6f, 1.1f, 2.6f}, {0, 0.95f, 0}, 0.03, 0.70},
        {"models/boat.glb", {-3.6f, 2.4f, -4.4f}, {0, 0.2f, 0}, 0.04, 0.80},
        {"models/pedal_swan.glb", {-3.4f, 2.4f, -4.2f}, {0, 0.6f, 0}, 0.04, 0.80},
        {"models/pedal_duck.glb", {-3.4f, 2.4f, -4.2f}, {0, 0.5f, 0}, 0.04, 0.80},
        {"models/pedal_classic.glb", {-3.4f, 2.4f, -4.2f}, {0, 0.6f, 0}, 0.04, 0.80},
        {"models/animals/cow.glb", {-2.4f, 1.5f, -2.6f}, {0, 0.7f, 0}, 0.05, 0.80},
        {"models/animals/buffalo.glb", {-2.6f, 1.6f, -2.9f}, {0, 0.75f, 0}, 0.05, 0.80},
    };
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    const std::string out_dir = Files::join(HV_BUILD_DIR, "asset_previews");
    Files::make_dirs(out_dir);

    for (const Shot& s : shots) {
        SCOPED_TRACE(s.file);
        std::string bytes;
        ASSERT_TRUE(Files::read(Files::join(dir(), s.file), bytes));
        auto model = Model::from_glb(bytes, s.file);
        ASSERT_NE(model, nullptr);

        // A new world for each model keeps the previous one out of the empty picture, which would
        // otherwise hide part of the difference.
        Node3D world("World");
        auto* cam = world.add<Camera>("Cam");
        cam->fov = 0.9f;
        cam->set_position(s.eye);
        cam->look_at(s.target);
        auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
        sun->look_at({0.4f, -0.8f, -0.5f});
        sun->energy = 2.0f;
        // The empty scene first: whatever differs from it is the model.
        Image empty = draw(world, r);
        world.add_child(model->instantiate());
        Image img = draw(world, r);
        // The loop below reads both pictures over W x H, so one of another width must stop the
        // test here.
        ASSERT_EQ(img.width, W);
        ASSERT_EQ(empty.width, W);

        int covered = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                glm::ivec4 a(img.pixel(x, y)), b(empty.pixel(x, y));
                // The three channel differences are summed: 8 in each gives 24 and is ignored,
                // while 9, 8 and 8 give 25 and count as model.
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24) ++covered;
            }
        double cover = double(covered) / (W * H);
        std::string name = Files::basename(s.file);
        // Cutting four characters assumes a three-letter extension: suv.glb becomes suv.png.
        // Folders are dropped, so base names in the table must differ or pictures overwrite each
        // other. Saving comes before the cover checks, so a model that fails them still leaves its
        // picture.
        EXPECT_TRUE(img.save_png(Files::join(out_dir, name.substr(0, name.size() - 4) + ".png")));
        EXPECT_GE(cover, s.min_cover);
        EXPECT_LE(cover, s.max_cover);
    }
}
