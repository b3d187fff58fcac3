// The view decks, a roadside shop and Mall Road with its walkers in the booted
// world, drawn on software GL; the pictures stay in the build tree (site_views/)
// for a person to look at. Also a stone wall drawn with the world-projected
// stone material: its texture shows on faces that have no texture coordinates.
// Runs under Xvfb; skips without a display (or, for the world, the baked data).
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "../world/BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Texture.h"
#include "game/places/Houses.h"
#include "game/people/DriverRig.h"
#include "game/people/Townsfolk.h"
#include "game/places/ViewDeck.h"
#include "game/terrain/Stonework.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

double detail(const Image& img, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x + 1 < x1; x += 2) {
            const glm::u8vec4 a = img.pixel(x, y), b = img.pixel(x + 1, y);
            sum += std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g));
            ++n;
        }
    return sum / std::max(n, 1);
}

class SitesScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
    }
};

} // namespace

TEST_F(SitesScreens, StoneWallShowsItsWorldProjectedTexture) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({320, 240});
    Node3D world("World");
    auto* cam = world.add<Camera>("Cam");
    cam->set_position({0.0f, 1.0f, 6.0f});
    cam->look_at({0.0f, 1.0f, 0.0f});
    auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({0.2f, -0.4f, -1.0f});
    sun->energy = 2.0f;
    auto* site = world.add<Node3D>("Site");
    Stonework sw;
    sw.box("sample_wall", {6.0f, 3.0f, 0.5f}, {0.0f, 1.0f, 0.0f});
    const auto made = sw.commit(site, 500.0f);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->name(), "Stone_sample_wall");
    Material* m = made[0]->active_material();
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->triplanar_scale, 1.6f);
    // A black and white checker of 8 x 8 squares stands in for the masonry, so the
    // stripes across the wall come from the projection alone (the box has no uvs).
    Image checker;
    checker.width = checker.height = 64;
    checker.pixels.assign(64 * 64 * 4, 255);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (((x / 8) + (y / 8)) % 2) checker.set_pixel(x, y, {20, 20, 20, 255});
    auto own = m->duplicate();
    auto tex = std::make_shared<Texture>(checker);
    tex->set_repeat(true);
    own->albedo_texture = tex;
    own->unshaded = true;
    made[0]->set_material_override(own);
    r.main_view().world = &world;
    r.main_view().camera = cam;
    r.main_view().size = {320, 240};
    Image img;
    r.request_screenshot([&](const Image& i) { img = i; });
    r.draw_frame();
    ASSERT_EQ(img.width, 320);
    const double textured = detail(img, 100, 80, 220, 160);
    // The same wall sampled by its (absent) texture coordinates is one flat tone.
    own->triplanar_scale = 0.0f;
    Image plain;
    r.request_screenshot([&](const Image& i) { plain = i; });
    r.draw_frame();
    const double flat = detail(plain, 100, 80, 220, 160);
    EXPECT_GT(textured, 8.0) << "the checker shows on the wall";
    EXPECT_LT(flat, 1.0);
    const std::string out = Files::join(HV_BUILD_DIR, "site_views");
    Files::make_dirs(out);
    img.save_png(Files::join(out, "stone_wall.png"));
}

TEST_F(SitesScreens, DecksShopAndMallRoad) {
    if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    world->set_time_of_day(11.0f);
    frames(2);
    auto* cam = world->add<Camera>("SitesCam");
    cam->fov = 1.1f;
    r.main_view().world = tree.root();
    r.main_view().camera = cam;
    const std::string out = Files::join(HV_BUILD_DIR, "site_views");
    Files::make_dirs(out);
    auto shot = [&](const std::string& file, glm::vec3 from, glm::vec3 at) {
        cam->set_position(from);
        cam->look_at(at);
        frames(1);
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        img.save_png(Files::join(out, file));
        return img;
    };
    for (ViewDeck* d : world->view_decks) {
        const glm::mat4 xf = d->global_transform();
        // From the road, a little up, looking across the deck toward the view.
        const glm::vec3 from(xf * glm::vec4(-7.0f, 3.2f, -9.0f, 1.0f));
        const glm::vec3 at(xf * glm::vec4(0.0f, 0.6f, 0.5f, 1.0f));
        const Image img = shot(d->name() + ".png", from, at);
        EXPECT_GT(detail(img, W / 4, H / 3, W * 3 / 4, H * 5 / 6), 3.0) << d->name();
    }
    ASSERT_FALSE(world->houses->shops.empty());
    {
        const Houses::Placed s = world->houses->shops[0];
        const glm::mat4 xf = glm::rotate(glm::translate(glm::mat4(1.0f), s.pos), s.yaw, glm::vec3(0, 1, 0));
        const glm::vec3 from(xf * glm::vec4(3.0f, 2.4f, 13.0f, 1.0f));
        const glm::vec3 at(xf * glm::vec4(0.0f, 2.2f, 0.0f, 1.0f));
        const Image img = shot("shop_chai_point.png", from, at);
        EXPECT_GT(detail(img, W / 4, H / 4, W * 3 / 4, H * 3 / 4), 3.0);
    }
    ASSERT_FALSE(world->townsfolk->walkers.empty());
    {
        const Townsfolk::Walker& w = world->townsfolk->walkers[0];
        const glm::vec3 p = w.rig->global_position();
        const glm::vec3 ahead = world->townsfolk->path_point(w.offset + 8.0f * w.dir);
        const glm::vec3 from = p + (p - ahead) * 0.6f + glm::vec3(0.0f, 2.6f, 0.0f) + glm::vec3(2.0f, 0, 2.0f);
        shot("mall_road_walkers.png", from, p + glm::vec3(0.0f, 1.0f, 0.0f));
    }
    Renderer::set_current(nullptr);
}
