// Two villages by day with their cows and buffaloes in the yards, a hill camp
// and a village fire at night, drawn from the booted world on software GL; the pictures stay
// in the build tree (village_views/) for a person to look at. Runs under Xvfb;
// skips without a display or the baked data.
#include <cmath>
#include <string>
#include <vector>

#include "../world/BootFixture.h"
#include "engine/core/Files.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GlTestContext.h"
#include "engine/render/Image.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "game/people/Tourists.h"
#include "game/places/Hamlets.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr int W = 960, H = 540;

class HamletsScreens : public hvtest::BootTest {
protected:
    void SetUp() override {
        HV_NEED_GL();
        BootTest::SetUp();
    }
};

// Share of pixels that differ between two pictures of the same view.
double changed(const Image& a, const Image& b) {
    int n = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const glm::ivec4 p(a.pixel(x, y)), q(b.pixel(x, y));
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 24) ++n;
        }
    return double(n) / (W * H);
}

double brightness(const Image& img, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const glm::u8vec4 p = img.pixel(x, y);
            sum += (p.r + p.g + p.b) / 3.0;
            ++n;
        }
    return sum / std::max(n, 1);
}

} // namespace

TEST_F(HamletsScreens, TwoVillagesAndACampByDayAndAFireAtNight) {
    if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    GlRenderer r;
    ASSERT_TRUE(r.init());
    r.set_screen_size({W, H});
    Renderer::set_current(&r);
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    Hamlets* ham = world->hamlets;
    ASSERT_NE(ham, nullptr);
    ASSERT_GE(ham->villages.size(), 2u);
    world->set_time_of_day(11.0f);
    frames(2);
    auto* cam = world->add<Camera>("VillageCam");
    cam->fov = 1.0f;
    r.main_view().world = tree.root();
    r.main_view().camera = cam;
    ham->camera_pos = [cam]() { return std::optional<glm::vec3>(cam->global_position()); };
    // The villagers are shown and posed round this camera too.
    ASSERT_NE(world->tourists, nullptr);
    world->tourists->camera_pos = ham->camera_pos;
    const std::string out = Files::join(HV_BUILD_DIR, "village_views");
    Files::make_dirs(out);
    auto draw = [&]() {
        Image img;
        r.request_screenshot([&](const Image& i) { img = i; });
        r.draw_frame();
        return img;
    };
    auto herds = [&](size_t v, bool on) {
        Node* root = ham->find_child("Village_" + std::to_string(v));
        for (const char* kind : {"Cow", "Buffalo"})
            if (auto* n = root ? dynamic_cast<Node3D*>(root->find_child(kind)) : nullptr) n->set_visible(on);
    };
    for (size_t v = 0; v < 2; ++v) {
        SCOPED_TRACE(ham->villages[v].name);
        // From the lane in front of the first house, over its yard wall toward
        // its cow (the first house always has one) and the house behind.
        const Hamlets::Site& site = ham->villages[v];
        size_t first = 0;
        for (size_t k = 0; k < v; ++k)
            for (size_t i = 0; i < ham->villages[k].houses.size(); ++i)
                if (i % 3 != 2) ++first;
        ASSERT_LT(first, ham->cattle.size());
        const Hamlets::Cattle* c = &ham->cattle[first];
        ASSERT_EQ(c->kind, "cow");
        const glm::vec3 at(c->xf[3]);
        const Hamlets::House& h = site.houses[0];
        const glm::vec3 ahead(-std::sin(h.yaw), 0.0f, -std::cos(h.yaw)), right(std::cos(h.yaw), 0.0f, -std::sin(h.yaw));
        const glm::vec3 from = h.pos + ahead * 14.0f - right * 2.0f + glm::vec3(0.0f, 4.0f, 0.0f);
        cam->set_position(from);
        cam->look_at(at + glm::vec3(0.0f, 0.6f, 0.0f));
        frames(1);
        const Image img = draw();
        img.save_png(Files::join(out, "village_" + std::to_string(v + 1) + "_day.png"));
        herds(v, false);
        const Image bare = draw();
        herds(v, true);
        // The heads and tails of the cow and its yard mates show in the view
        // (their still bodies are drawn with the houses).
        EXPECT_GT(changed(img, bare), 0.001);
    }
    // Down the first village's lane, its house fronts on both sides, and close
    // to its second house's veranda under the tin roof.
    {
        const Hamlets::Site& site = ham->villages[0];
        const glm::vec3 c = site.centre;
        cam->set_position(c - site.lane * 20.0f + glm::vec3(0.0f, 3.0f, 0.0f));
        cam->look_at(c + site.lane * 6.0f + glm::vec3(0.0f, 1.5f, 0.0f));
        frames(1);
        draw().save_png(Files::join(out, "village_1_lane.png"));
        ASSERT_GE(site.houses.size(), 2u);
        const Hamlets::House& h = site.houses[1];
        const glm::vec3 front = ham->_front(h, 5.5f);
        cam->set_position(front + glm::vec3(0.0f, 2.0f, 0.0f));
        cam->look_at(h.pos + glm::vec3(0.0f, 2.0f, 0.0f));
        frames(1);
        draw().save_png(Files::join(out, "village_1_house_front.png"));
    }
    // The first hill camp by day, from its track: tents round the fire.
    ASSERT_FALSE(ham->camps.empty());
    {
        const Hamlets::Site& camp = ham->camps[0];
        const glm::vec3 in = camp.track.size() >= 2 ? camp.track[camp.track.size() - 2] : camp.centre;
        glm::vec3 back = in - camp.centre;
        back.y = 0.0f;
        back = glm::length(back) > 0.1f ? glm::normalize(back) : glm::vec3(0.0f, 0.0f, 1.0f);
        glm::vec3 eye = camp.centre + back * 11.0f;
        eye.y = std::max(world->terrain.ground_at(eye.x, eye.z), camp.centre.y) + 3.5f;
        cam->set_position(eye);
        cam->look_at(camp.centre + glm::vec3(0.0f, 0.5f, 0.0f));
        frames(1);
        const Image img = draw();
        img.save_png(Files::join(out, "camp_1_day.png"));
        auto* root = dynamic_cast<Node3D*>(ham->find_child("Camp_0"));
        ASSERT_NE(root, nullptr);
        root->set_visible(false);
        const Image bare = draw();
        root->set_visible(true);
        EXPECT_GT(changed(img, bare), 0.02) << "the tents fill part of the view";
    }
    // Village one's fire after dark, from beside its sitters.
    world->set_time_of_day(21.5f);
    const glm::vec3 fire = ham->fires[0].pos;
    glm::vec3 side = ham->villages[0].centre - fire;
    side.y = 0.0f;
    if (glm::length(side) < 0.1f) side = {1.0f, 0.0f, 0.0f};
    cam->set_position(fire + glm::normalize(side) * 6.0f + glm::vec3(0.0f, 2.2f, 0.0f));
    cam->look_at(fire + glm::vec3(0.0f, 0.6f, 0.0f));
    frames(3);
    const Image night = draw();
    night.save_png(Files::join(out, "village_1_night.png"));
    EXPECT_TRUE(ham->fires[0].light && ham->fires[0].light->visible());
    // The fire is the brightest thing in a dark view.
    const double middle = brightness(night, W / 2 - 60, H / 2 - 60, W / 2 + 60, H / 2 + 60);
    const double edge = brightness(night, 0, 0, W, H / 6);
    EXPECT_GT(middle, edge + 20.0) << "middle " << middle << " top " << edge;
    // The flames alone (the view with them less the view without), a third of a
    // second apart: their tongues have risen and swayed, so the shape differs.
    auto* flames = dynamic_cast<Node3D*>(ham->find_child("Flames"));
    ASSERT_NE(flames, nullptr);
    auto flame_shape = [&](double game_sec) {
        // The glow on the ground beneath, drawn with the flames, is put out; the
        // shaders see the game's time, as the running game hands it on (here the
        // frames stepped, never the wall clock).
        ham->fires[0].flame->set_vec("glow", glm::vec4(0.0f));
        r.set_time(game_sec);
        const Image lit = draw();
        flames->set_visible(false);
        const Image bare = draw();
        flames->set_visible(true);
        std::vector<bool> mask(size_t(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const glm::ivec4 p(lit.pixel(x, y)), q(bare.pixel(x, y));
                mask[size_t(y) * W + x] = std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 40;
            }
        return mask;
    };
    const double t0 = 100.0;
    const std::vector<bool> before = flame_shape(t0);
    frames(20);
    const std::vector<bool> after = flame_shape(t0 + 20 * SceneTree::PHYSICS_DT);
    size_t either = 0, moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        either += before[i] || after[i];
        moved += before[i] != after[i];
    }
    EXPECT_GT(either, 400u) << "the flames show";
    // Still flames change no pixel at all; swaying ones about a twelfth of them
    // in a third of a second.
    EXPECT_GT(double(moved) / double(std::max<size_t>(either, 1)), 0.04) << "the flames stand still";
}
