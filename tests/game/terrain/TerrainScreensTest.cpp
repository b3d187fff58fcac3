// The baked world drawn on software GL from fixed cameras: the pictures are
// saved in the build tree (terrain_views/) for a person to look at, and their
// pixels checked: sky above, ground below, and asphalt in the lanes at points
// all along the stretch of road the camera looks at.
// Runs under Xvfb; skips without a display or without the baked data.
#include <gtest/gtest.h>

#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Files.h"
#include "engine/core/Vfs.h"
#include "engine/render/Camera.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Light.h"
#include "game/terrain/RoadView.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"

using namespace hv;

namespace {

constexpr int W = 480, H = 270;

struct Shot {
    const char* file;
    glm::vec3 eye, target;
    std::vector<glm::vec3> asphalt; // points in the lanes that must show as dark asphalt
    bool sky;                       // sky must show in the top rows
};

bool greyish(glm::u8vec4 c) {
    int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi - lo < 28 && hi > 25;
}
// Asphalt, not the pale worn verge or gravel the ground shows beside the road:
// a ground drawn over the ribbon is grey too, but far lighter.
bool asphalt(glm::u8vec4 c) { return greyish(c) && std::max({c.r, c.g, c.b}) < 150; }
bool same(glm::u8vec4 a, glm::u8vec4 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 6; }

class TerrainScreens : public testing::Test {
protected:
    void SetUp() override {
        HV_NEED_GL();
        _data = Files::join(HV_BUILD_DIR, "data");
        _assets = Files::join(HV_BUILD_DIR, "assets");
        if (!Files::exists(Files::join(_data, "heights.bin")) ||
            !Files::exists(Files::join(_assets, "nature/terrain.vert.glsl")))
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

glm::vec3 on_road(const TerrainData& t, int sec, float ahead, float side = 0.0f) {
    const float* s = t.section(sec);
    glm::vec2 c(s[TerrainData::CX], s[TerrainData::CZ]), tan(s[TerrainData::TX], s[TerrainData::TZ]);
    glm::vec2 p = c + tan * ahead + glm::vec2(-tan.y, tan.x) * side;
    return {p.x, t.height_at(p.x, p.y), p.y};
}

} // namespace

TEST_F(TerrainScreens, FixedCamerasShowGroundRoadAndSky) {
    TerrainData t;
    ASSERT_TRUE(t.load_heights("data/heights.bin"));
    ASSERT_TRUE(t.load_road_surface("data/road_surface.json", "data/road_surface.bin"));
    json info;
    ASSERT_TRUE(Json::load_vfs("data/world_info.json", info, "test"));

    Node3D world("World");
    auto* terrain = world.add<TerrainView>();
    terrain->build(t);
    auto* roads = world.add<RoadView>();
    roads->terrain = &t;
    roads->build();
    RoadView::GuardrailFile rails = RoadView::read_guardrails("data/guardrails.json");
    ASSERT_GT(roads->build_guardrails(rails.segments), 0);
    auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({0.3f, -0.7f, -0.5f});
    sun->energy = 2.2f;
    auto* cam = world.add<Camera>("Cam");
    cam->fov = 1.0f;

    // Kathgodam: behind the first section of the main road, looking up it.
    const int start = int(Json::integer(Json::array(t.road_meta, "roads")[0], "start", 0));
    glm::vec3 s0 = on_road(t, start, -12.0f);
    // A hairpin: above the inside of the first guardrail span.
    const json& span = rails.segments[0];
    const json& mps = t.road_meta["main_point_section"];
    const int mid = int((mps[size_t(Json::integer(span, "start_idx"))].get<int>() +
                         mps[size_t(Json::integer(span, "end_idx"))].get<int>()) /
                        2);
    const float inside = Json::str(span, "side", "right") == "right" ? -1.0f : 1.0f;
    glm::vec3 hp = on_road(t, mid, 0.0f);
    // The lake from above Tallital.
    const json& tal = Json::object(info, "tallital");
    const json& lake = Json::object(info, "lake");
    glm::vec3 tallital(Json::finite(tal, "x"), 0, Json::finite(tal, "z"));
    tallital.y = t.ground_at(tallital.x, tallital.z);
    glm::vec3 lake_c(Json::finite(lake, "center_x"), Json::finite(lake, "water_y"), Json::finite(lake, "center_z"));
    auto near_tal = t.nearest_road(tallital.x, tallital.z);
    ASSERT_TRUE(near_tal.has_value());
    const glm::vec3 tal_road = on_road(t, near_tal->index, 0.0f);

    // Lane points along the road itself (following its bends), clear of the
    // painted lines: the whole ribbon must show, not a patch of it.
    auto lanes = [&](int first, std::initializer_list<int> steps) {
        std::vector<glm::vec3> pts;
        for (int k : steps)
            for (float side : {-1.75f, 1.75f})
                pts.push_back(on_road(t, first + k, 0.0f, side));
        return pts;
    };
    const Shot shots[] = {
        {"kathgodam_start.png", s0 + glm::vec3(0, 4.0f, 0), on_road(t, start, 40.0f) + glm::vec3(0, 3.0f, 0),
         lanes(start, {2, 4, 7, 11, 16}), true},
        {"hairpin.png", on_road(t, mid, -10.0f, inside * 26.0f) + glm::vec3(0, 14.0f, 0), hp,
         lanes(mid, {-3, -1, 1, 3, 5}), false},
        {"lake_from_tallital.png",
         tal_road + glm::vec3(0, 120.0f, 0) - glm::normalize(lake_c - tal_road) * 60.0f,
         lake_c,
         {},
         true},
    };

    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    r.main_view().world = &world;
    r.main_view().camera = cam;
    const std::string out = Files::join(HV_BUILD_DIR, "terrain_views");
    Files::make_dirs(out);
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.file);
        cam->set_position(s.eye);
        cam->look_at(s.target);
        auto draw = [&]() {
            Image img;
            r.request_screenshot([&](const Image& i) { img = i; });
            r.draw_frame();
            return img;
        };
        terrain->set_visible(false);
        roads->set_visible(false);
        Image sky = draw();
        terrain->set_visible(true);
        roads->set_visible(true);
        Image img = draw();
        ASSERT_EQ(img.width, W);
        ASSERT_EQ(sky.width, W);
        img.save_png(Files::join(out, s.file));

        // Ground: most of the lower half is drawn over the sky, and not all of it road-grey.
        int drawn = 0, coloured = 0, total = 0;
        for (int y = H / 2; y < H; y += 3)
            for (int x = 0; x < W; x += 3, ++total)
                if (!same(img.pixel(x, y), sky.pixel(x, y))) {
                    ++drawn;
                    coloured += !greyish(img.pixel(x, y));
                }
        EXPECT_GT(drawn, total * 9 / 10);
        EXPECT_GT(coloured, total / 4);
        // Sky: the top rows are left as the sky drew them.
        if (s.sky) {
            int clear = 0, top = 0;
            for (int y = 0; y < H / 10; ++y)
                for (int x = 0; x < W; x += 2, ++top)
                    clear += same(img.pixel(x, y), sky.pixel(x, y));
            EXPECT_GT(clear, top / 3);
        }
        const glm::mat4 vp = cam->projection(float(W) / H) * cam->view_matrix();
        for (const glm::vec3& q : s.asphalt) {
            glm::vec4 clip = vp * glm::vec4(q, 1.0f);
            ASSERT_GT(clip.w, 0.0f);
            const int px = int((clip.x / clip.w * 0.5f + 0.5f) * W), py = int((0.5f - clip.y / clip.w * 0.5f) * H);
            ASSERT_TRUE(px >= 1 && px < W - 1 && py >= 1 && py < H - 1) << px << "," << py;
            int dark = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    dark += asphalt(img.pixel(px + dx, py + dy));
            EXPECT_GE(dark, 6) << "no asphalt at " << px << "," << py << " for (" << q.x << ", " << q.z << ")";
        }
    }
}

// From the driver's seat the road's shoulders and verges, a few centimetres
// above or beside the ground they replace, must stay in front of it at every
// distance from the bonnet to 40 m ahead, in both depth paths: the picture
// there is the road's own, the same as with the ground left out.
TEST_F(TerrainScreens, RoadVergeStaysAboveTheGroundNearTheCamera) {
    TerrainData t;
    ASSERT_TRUE(t.load_heights("data/heights.bin"));
    ASSERT_TRUE(t.load_road_surface("data/road_surface.json", "data/road_surface.bin"));
    Node3D world("World");
    auto* terrain = world.add<TerrainView>();
    terrain->build(t);
    auto* roads = world.add<RoadView>();
    roads->terrain = &t;
    roads->build();
    auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({0.3f, -0.7f, -0.5f});
    sun->energy = 2.2f;
    auto* cam = world.add<Camera>("Cam");
    cam->fov = glm::radians(72.0f);
    const int sec = int(Json::integer(Json::array(t.road_meta, "roads")[0], "start", 0)) + 30;
    cam->set_position(on_road(t, sec, 0.0f, -1.75f) + glm::vec3(0, 1.2f, 0));
    cam->look_at(on_road(t, sec, 40.0f, -1.75f) + glm::vec3(0, 0.6f, 0));
    const float* s = t.section(sec);
    const float hl = s[TerrainData::HW_LEFT], hr = s[TerrainData::HW_RIGHT], sh = t.road_shoulder;
    std::vector<glm::vec3> pts;
    for (float ahead : {3.0f, 6.0f, 10.0f, 15.0f, 25.0f, 40.0f})
        for (float side : {-(hl + 1.0f), -(hl + sh + 0.6f), hr + 1.0f, hr + sh + 0.6f})
            pts.push_back(on_road(t, sec, ahead, side));

    const std::string out = Files::join(HV_BUILD_DIR, "terrain_views");
    Files::make_dirs(out);
    for (bool two_ranges : {false, true}) {
        SCOPED_TRACE(two_ranges ? "two depth ranges" : "reversed depth");
        GlRenderer r;
        ASSERT_TRUE(r.init());
        r.force_two_ranges(two_ranges);
        r.set_screen_size({W, H});
        r.main_view().world = &world;
        r.main_view().camera = cam;
        auto draw = [&]() {
            Image img;
            r.request_screenshot([&](const Image& i) { img = i; });
            r.draw_frame();
            return img;
        };
        terrain->set_visible(false);
        Image road_only = draw();
        terrain->set_visible(true);
        Image img = draw();
        ASSERT_EQ(img.width, W);
        img.save_png(Files::join(out, two_ranges ? "verge_two_ranges.png" : "verge_reversed.png"));
        const glm::mat4 vp = cam->projection(float(W) / H) * cam->view_matrix();
        for (const glm::vec3& q : pts) {
            glm::vec4 clip = vp * glm::vec4(q, 1.0f);
            ASSERT_GT(clip.w, 0.0f);
            const int px = int((clip.x / clip.w * 0.5f + 0.5f) * W), py = int((0.5f - clip.y / clip.w * 0.5f) * H);
            if (px < 1 || px >= W - 1 || py < 1 || py >= H - 1) continue; // beside the picture
            int kept = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    kept += same(img.pixel(px + dx, py + dy), road_only.pixel(px + dx, py + dy));
            EXPECT_GE(kept, 6) << "ground over the road at " << px << "," << py << " (" << q.x << ", " << q.z << ")";
        }
    }
}
