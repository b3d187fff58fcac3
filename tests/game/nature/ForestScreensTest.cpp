// An island tree model beside its far card, just either side of the hand-over
// distance, drawn on software GL with the baked models and card pictures; the
// picture stays in build/forest_views/ for a person to look at. Runs under Xvfb.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Vfs.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Light.h"
#include "game/nature/Forest.h"

using namespace hv;

TEST(ForestScreens, IslandTreeModelBesideItsCard) {
    HV_NEED_GL();
    const char* assets = std::getenv("HILLVANE_ASSETS_DIR");
    if (!assets || !Files::exists(Files::join(assets, "polyhaven/island_tree.glb")) ||
        !Files::exists(Files::join(assets, "nature/card_broadleaf_b.png")))
        GTEST_SKIP() << "no baked models or cards";
    hvtest::TempDir dir;
    json d = json::object();
    d["kinds"] = json::array({"ph_island"});
    d["record_floats"] = 8;
    // Two one-tree groups: one just inside the hand-over from the camera, one just beyond.
    d["groups"] = json::array({json::array({0, -3.0, 0.0, 0, 1}), json::array({0, 3.0, -4.0, 1, 1})});
    const float recs[16] = {-3, 0, 0, 1, 0, 1, 1, 1, 3, 0, -4, 1, 0.6f, 1, 1, 1};
    ASSERT_TRUE(dir.write("data/forest.json", Json::dump(d)));
    ASSERT_TRUE(dir.write("data/forest.bin", std::string(reinterpret_cast<const char*>(recs), sizeof(recs))));
    Vfs::main().mount_dir(dir.file("data"), "data");
    Vfs::main().mount_dir(assets, "assets");

    Node3D world("World");
    auto* f = world.add<Forest>();
    f->build({});
    auto* cam = world.add<Camera>("Cam");
    cam->fov = 0.05f;
    cam->set_position({0.0f, 2.5f, 148.0f}); // 148 m to the first tree, 152 m to the second
    cam->look_at({0.0f, 2.5f, -2.0f});
    auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({0.4f, -0.8f, -0.5f});
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({640, 480});
    r.main_view().size = {640, 480};
    r.main_view().world = &world;
    r.main_view().camera = cam;
    Image img;
    r.request_screenshot([&](const Image& i) { img = i; });
    r.draw_frame();
    const std::string out = Files::join(HV_BUILD_DIR, "forest_views");
    Files::make_dirs(out);
    EXPECT_TRUE(img.save_png(Files::join(out, "model_and_card.png")));
    // Both halves of the frame show a tree (green well above the sky's).
    auto greenish = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = x0; x < x1; ++x) {
                const glm::u8vec4 p = img.pixel(x, y);
                if (p.g > p.b + 20 && p.g > p.r) ++n;
            }
        return n;
    };
    EXPECT_GT(greenish(0, 320), 2000);
    EXPECT_GT(greenish(320, 640), 2000);
    Vfs::main().unmount(assets);
    Vfs::main().unmount(dir.file("data"));
}
