// The road at Kathgodam with its furniture and the town's board, drawn on
// software GL by day and by night: the pictures go to the build tree
// (roadside_views/) for a person to look at, and their pixels are checked: the
// furniture shows over the bare road by day, and by night the lamps light the
// scene far beyond what the same night shows with them off.
// Runs under Xvfb; skips without a display or without the baked data.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Files.h"
#include "engine/core/Vfs.h"
#include "engine/render/Camera.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Light.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/RoadFurniture.h"
#include "game/terrain/RoadView.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"

using namespace hv;

namespace {

constexpr int W = 640, H = 360;

int differing(const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const glm::ivec4 p(a.pixel(x, y)), q(b.pixel(x, y));
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        }
    return n;
}

double brightness(const Image& img) {
    double sum = 0.0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const glm::ivec4 p(img.pixel(x, y));
            sum += p.r + p.g + p.b;
        }
    return sum / (3.0 * W * H);
}

class RoadsideScreens : public testing::Test {
protected:
    void SetUp() override {
        HV_NEED_GL();
        _data = Files::join(HV_BUILD_DIR, "data");
        _assets = Files::join(HV_BUILD_DIR, "assets");
        if (!Files::exists(Files::join(_data, "places.json")) ||
            !Files::exists(Files::join(_assets, "road/retro.frag.glsl")))
            GTEST_SKIP() << "no baked data or assets in the build tree";
        Vfs::main().mount_dir(_data, "data");
        Vfs::main().mount_dir(_assets, "assets");
        _mounted = true;
    }
    void TearDown() override {
        if (!_mounted) return;
        Vfs::main().unmount(_assets);
        Vfs::main().unmount(_data);
    }
    std::string _data, _assets;
    bool _mounted = false;
};

} // namespace

TEST_F(RoadsideScreens, FurnitureByDayLampsByNight) {
    TerrainData t;
    ASSERT_TRUE(t.load_heights("data/heights.bin"));
    ASSERT_TRUE(t.load_road_surface("data/road_surface.json", "data/road_surface.bin"));
    Node3D world("World");
    world.add<TerrainView>()->build(t);
    auto* roads = world.add<RoadView>();
    roads->terrain = &t;
    roads->build();
    const json spans = RoadView::read_guardrails("data/guardrails.json").segments;
    roads->build_guardrails(spans);
    auto* rf = world.add<RoadFurniture>();
    rf->terrain = &t;
    rf->build(spans);
    auto* ps = world.add<PlaceSigns>();
    ps->build(rf, &t);
    ASSERT_FALSE(ps->stops.empty());
    auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({0.3f, -0.7f, -0.5f});
    auto* cam = world.add<Camera>("Cam");
    cam->fov = 1.0f;

    // A driver's eye a little before Kathgodam's board, looking up the road past it.
    const PlaceSigns::Place& town = ps->stops.front();
    const int i = rf->main_index(std::max(town.board_m - 28.0f, 5.0f));
    const glm::vec3 d = rf->dir_at(i);
    const glm::vec3 eye = rf->side_point(i, -1, -1.9f) + glm::vec3(0.0f, 2.0f, 0.0f);
    const glm::vec3 target = town.sign_pos + glm::vec3(0.0f, 1.6f, 0.0f) + d * 30.0f;
    cam->set_position(eye);
    cam->look_at(target);

    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    r.main_view().world = &world;
    r.main_view().camera = cam;
    auto draw = [&]() {
        Image img;
        r.request_screenshot([&](const Image& im) { img = im; });
        r.draw_frame();
        return img;
    };
    const std::string out = Files::join(HV_BUILD_DIR, "roadside_views");
    Files::make_dirs(out);

    // By day.
    sun->energy = 2.2f;
    rf->set_night(0.0f);
    rf->update(0.016f, eye, d, false, eye);
    rf->set_visible(false);
    ps->set_visible(false);
    const Image bare = draw();
    rf->set_visible(true);
    ps->set_visible(true);
    const Image day = draw();
    ASSERT_EQ(day.width, W);
    EXPECT_TRUE(day.save_png(Files::join(out, "roadside_day.png")));
    EXPECT_GT(differing(day, bare), W * H / 200) << "the furniture and the board must show";

    // The board close up: its tile (green, the town's name in both scripts) fills the middle.
    cam->set_position(town.sign_pos - d * 7.0f + rf->_right(i) * 1.2f + glm::vec3(0.0f, 2.3f, 0.0f));
    cam->look_at(town.sign_pos + glm::vec3(0.0f, PlaceSigns::CENTRE_Y, 0.0f));
    const Image board = draw();
    EXPECT_TRUE(board.save_png(Files::join(out, "place_board.png")));
    int green = 0;
    for (int y = H / 3; y < 2 * H / 3; ++y)
        for (int x = W / 3; x < 2 * W / 3; ++x) {
            const glm::ivec4 p(board.pixel(x, y));
            green += p.g > p.r + 30 && p.g > p.b + 10 && p.r < 90;
        }
    EXPECT_GT(green, W * H / 30) << "the board's tile must show";

    // The first kilometre stone up the road, close up from the climbers' side.
    const float km_at = rf->total_length - 1000.0f * std::floor(rf->total_length / 1000.0f);
    const int ks = rf->main_index(km_at < 30.0f ? km_at + 1000.0f : km_at);
    const glm::vec3 stone = rf->side_point(ks, -1, 1.25f);
    cam->set_position(stone - rf->dir_at(ks) * 2.2f + rf->_right(ks) * 0.6f + glm::vec3(0.0f, 0.7f, 0.0f));
    cam->look_at(stone + glm::vec3(0.0f, 0.42f, 0.0f));
    const Image km = draw();
    EXPECT_TRUE(km.save_png(Files::join(out, "km_stone.png")));
    int ink = 0, yellow = 0;
    for (int y = 0; y < H; ++y)
        for (int x = W / 4; x < 3 * W / 4; ++x) {
            const glm::ivec4 p(km.pixel(x, y));
            ink += p.r < 40 && p.g < 40 && p.b < 40;
            yellow += p.r > 150 && p.g > 90 && p.b < 60;
        }
    EXPECT_GT(ink, 200) << "the painted kilometres must show";
    EXPECT_GT(yellow, 2000) << "the yellow head must show";
    cam->set_position(eye);
    cam->look_at(target);

    // By night: a dark sky and ground, the lamps lit, the headlights on.
    Environment& env = r.main_view().environment;
    env.sky_energy = 0.08f;
    env.ambient_energy = 0.05f;
    sun->energy = 0.02f;
    rf->set_night(0.0f);
    rf->update(1.0f, eye - glm::vec3(0.0f, 1.4f, 0.0f), glm::normalize(target - eye), true, eye);
    const Image dark = draw();
    rf->set_night(1.0f);
    rf->update(1.0f, eye - glm::vec3(0.0f, 1.4f, 0.0f), glm::normalize(target - eye), true, eye);
    const Image night = draw();
    EXPECT_TRUE(night.save_png(Files::join(out, "roadside_night.png")));
    EXPECT_GT(brightness(night), brightness(dark) * 1.08) << brightness(night) << " vs " << brightness(dark);
    EXPECT_GT(differing(night, dark), W * H / 100);
}
