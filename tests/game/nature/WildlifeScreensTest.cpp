// The animals and birds drawn on software GL in the world built from the baked
// data: a macaque troop on its stretch of parapet, a goat herd by the road and a
// flock over the valley. The pictures stay in the build tree (wildlife_views/)
// for a person to look at; each must differ from the same view without them.
// Runs under Xvfb; skips without a display or data.
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "../world/BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "game/nature/Birds.h"
#include "game/nature/Weather.h"
#include "game/nature/Wildlife.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

int changed(const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const glm::u8vec4 p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(int(p.r) - int(q.r)) + std::abs(int(p.g) - int(q.g)) + std::abs(int(p.b) - int(q.b)) > 30) ++n;
        }
    return n;
}

class WildlifeScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
        if (!baked.have_world() || !baked.have_assets()) GTEST_SKIP() << "no baked world data";
    }
};

} // namespace

TEST_F(WildlifeScreens, MonkeysGoatsAndAFlock) {
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted() && world->wildlife && world->birds && world->cam);
    r.main_view().world = tree.root();
    Wildlife* wl = world->wildlife;
    Birds* birds = world->birds;
    wl->frozen = true;
    birds->frozen = true;
    world->time_paused = true;
    if (world->weather) {
        world->weather->frozen = true;
        world->weather->auto_enabled = false;
        world->weather->set_state(Weather::CLEAR, true);
    }
    world->set_time_of_day(11.0f);
    const std::string out = Files::join(HV_BUILD_DIR, "wildlife_views");
    Files::make_dirs(out);
    auto* cam = world->add<Camera>("WildCam");
    cam->fov = glm::radians(55.0f);
    r.main_view().camera = cam;
    auto look = [&](const glm::vec3& eye, const glm::vec3& at) {
        cam->set_global_transform(glm::inverse(glm::lookAt(eye, at, glm::vec3(0, 1, 0))));
        world->cam->set_global_transform(cam->global_transform());
    };
    auto draw = [&](const std::string& file) {
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        if (!file.empty()) img.save_png(Files::join(out, file));
        return img;
    };
    // A view of a group from the road, a few metres off; with and without the animals.
    auto group_view = [&](const std::string& kind, float back, float up, const std::string& file) {
        const Wildlife::Group* g = nullptr;
        for (const auto& gr : wl->groups)
            if (gr->kind == kind && gr->members.size() >= 4 && glm::length(gr->along) > 0.5f) {
                g = gr.get();
                break;
            }
        ASSERT_TRUE(g) << kind;
        // Seat some, let the others stand and look about.
        for (size_t i = 0; i < g->members.size(); ++i) {
            Wildlife::Animal* a = g->members[i];
            a->sit = (kind != "goat" && i % 2 == 0) ? 1.0f : 0.0f;
            a->graze = kind == "goat" && i % 2 == 0 ? 1.0f : 0.0f;
            a->moving = false;
            wl->_pose(*a, 0.0f);
        }
        glm::vec3 c(0.0f);
        for (const auto* a : g->members)
            c += a->pos;
        c /= float(g->members.size());
        const glm::vec3 eye = c - g->away * back + g->along * (back * 0.6f) + glm::vec3(0.0f, up, 0.0f);
        look(eye, c + glm::vec3(0.0f, 0.3f, 0.0f));
        const size_t n = wl->draw_near(eye);
        std::printf("%s: %zu drawn near (%.1f %.1f %.1f), first at (%.1f %.1f %.1f)\n", kind.c_str(), n, eye.x, eye.y,
                    eye.z, g->members[0]->pos.x, g->members[0]->pos.y, g->members[0]->pos.z);
        wl->set_visible(true);
        const Image with = draw(file);
        wl->set_visible(false);
        const Image without = draw("");
        wl->set_visible(true);
        EXPECT_GT(changed(with, without), 300) << file;
    };
    group_view("macaque", 5.0f, 1.6f, "monkeys_on_parapet.png");
    group_view("goat", 14.0f, 2.5f, "goats_by_the_road.png");

    // Flock 0 over the lake valley, seen from below: its V against the sky.
    birds->advance(1.0f);
    glm::vec3 c(0.0f);
    for (int i = 0; i < 7; ++i)
        c += birds->flock_bird_pos(0, i);
    c /= 7.0f;
    const glm::vec3 lead = birds->flock_bird_pos(0, 0);
    glm::vec3 dir = lead - c;
    dir.y = 0.0f;
    dir = glm::length(dir) > 0.01f ? glm::normalize(dir) : glm::vec3(0, 0, -1);
    const glm::vec3 eye = c - dir * 14.0f + glm::vec3(0.0f, -30.0f, 0.0f);
    cam->fov = glm::radians(60.0f);
    look(eye, c);
    birds->draw();
    const Image with = draw("flock_over_valley.png");
    birds->set_flying_visible(false);
    birds->draw();
    const Image without = draw("");
    EXPECT_GT(changed(with, without), 25) << "a handful of birds against the sky";
}
