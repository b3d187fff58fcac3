// The temple in the world booted from the baked data: its holes in the ground,
// the radio by distance, the bell, the walk-in targets and the television menu.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "../world/SharedWorldFixture.h"
#include "engine/core/InputEvent.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/audio/AudioPlayer3D.h"
#include "game/people/OnFoot.h"
#include "game/places/Temple.h"
#include "game/people/DriverRig.h"
#include "game/people/Tourists.h"
#include "game/places/TempleHall.h"
#include "game/places/TempleWalk.h"
#include "game/places/LakeFront.h"
#include "game/places/PassengerShed.h"
#include "game/places/ViewDeck.h"
#include "game/terrain/TerrainView.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"
#include "support/PageStandIn.h"

using namespace hv;

namespace {

class TempleWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_NE(world->temple, nullptr);
        ASSERT_NE(world->on_foot, nullptr);
        t = world->temple;
    }
    glm::vec3 at(float x, float z, float y = 0.0f) const {
        return glm::vec3(t->global_transform() * glm::vec4(x, y, z, 1.0f));
    }
    // The walker's yaw that faces the frame's direction (dx, dz).
    float facing(float dx, float dz) const {
        const glm::vec3 d = glm::vec3(t->global_transform() * glm::vec4(dx, 0.0f, dz, 0.0f));
        return std::atan2(-d.x, -d.z);
    }
    World* world = nullptr;
    Temple* t = nullptr;
};

// What the boot built round the temple, looked at and left as it is: one world
// for the suite.
class TemplePlan : public hvtest::SharedWorldTest {
protected:
    void SetUp() override {
        SharedWorldTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NE(world->temple, nullptr);
        ASSERT_NE(world->on_foot, nullptr);
        t = world->temple;
    }
    glm::vec3 at(float x, float z, float y = 0.0f) const {
        return glm::vec3(t->global_transform() * glm::vec4(x, y, z, 1.0f));
    }
    Temple* t = nullptr;
};

// The same world hosted by a web page.
class TempleOnThePage : public TempleWorld {
protected:
    hvtest::PageStandIn page;
};

} // namespace

TEST_F(TemplePlan, EveryGroundHoleIsGrantedOnTheBakedWorld) {
    EXPECT_GE(t->hall->holes_asked, 1);
    EXPECT_EQ(t->hall->holes_cut, t->hall->holes_asked);
    int decks = 0;
    for (const auto& c : world->children())
        if (auto* d = dynamic_cast<ViewDeck*>(c.get())) decks += d->hole_cut ? 1 : 0;
    // Decks, the passenger shed and the lakefront cut theirs where the ground
    // would show through; with room left under the limit, no place was refused one.
    if (world->yatri_shed) EXPECT_TRUE(world->yatri_shed->hole_cut);
    ASSERT_NE(world->terrain_view, nullptr);
    EXPECT_GE(world->terrain_view->holes().size() / 6, size_t(t->hall->holes_cut + decks));
    EXPECT_LT(world->terrain_view->holes().size() / 6, size_t(TerrainView::MAX_HOLES));
    EXPECT_EQ(t->hall->bells.size(), 5u);
    EXPECT_GE(t->hall->stairs_steps, 3);
}

TEST_F(TemplePlan, NoGrassOrTreeOnTheCourtTheStairsOrTheLanding) {
    // The grass keeps 0.3 m off every site hole; a tree keeps its trunk off the stone.
    const std::vector<float>& holes = world->terrain_view->holes();
    auto bare = [&](const glm::vec3& p) {
        for (size_t o = 0; o + 6 <= holes.size(); o += 6) {
            const glm::vec2 d(p.x - holes[o], p.z - holes[o + 1]), ax(holes[o + 2], holes[o + 3]);
            if (std::fabs(glm::dot(d, ax)) <= holes[o + 4] + 0.3f &&
                std::fabs(glm::dot(d, glm::vec2(-ax.y, ax.x))) <= holes[o + 5] + 0.3f)
                return true;
        }
        return false;
    };
    struct Paved {
        const char* what;
        glm::vec2 lo, hi;
    };
    const TempleHall& h = *t->hall;
    ASSERT_GE(h.stairs_steps, 3);
    const float foot = h.stairs_foot.z;
    const Paved paved[] = {{"court", {-7.5f, -9.5f}, {17.5f, 7.5f}},
                           {"stairs", {-1.9f, foot}, {1.9f, -9.5f}},
                           {"landing", {-2.4f, foot - 1.8f}, {2.4f, foot}}};
    for (const Paved& pv : paved) {
        int n = 0;
        for (float x = pv.lo.x; x <= pv.hi.x + 1e-3f; x += 0.3f)
            for (float z = pv.lo.y; z <= pv.hi.y + 1e-3f; z += 0.3f, ++n)
                ASSERT_TRUE(bare(at(x, z))) << pv.what << " has grass at (" << x << ", " << z << ")";
        EXPECT_GT(n, 20) << pv.what;
        const glm::mat4 to_local = glm::inverse(t->global_transform());
        for (const auto& cell : world->tree_grid)
            for (size_t i = 0; i + 3 <= cell.floats.size(); i += 3) {
                const glm::vec3 q(to_local * glm::vec4(cell.floats[i], 0.0f, cell.floats[i + 1], 1.0f));
                const float r = cell.floats[i + 2];
                EXPECT_FALSE(q.x > pv.lo.x - r && q.x < pv.hi.x + r && q.z > pv.lo.y - r && q.z < pv.hi.y + r)
                    << "a tree on the " << pv.what << " at (" << q.x << ", " << q.z << ")";
            }
    }
    // The flag is a pennant: 0.9 m deep at the pole, coming to a point 1.4 m out.
    ASSERT_NE(h.flag, nullptr);
    float near_lo = 1e9f, near_hi = -1e9f, far_lo = 1e9f, far_hi = -1e9f, reach = 0.0f;
    for (const auto& c : h.flag->children())
        if (auto* mi = dynamic_cast<MeshInstance*>(c.get()))
            for (const glm::vec3& p : mi->mesh()->positions)
                reach = std::max(reach, p.x);
    for (const auto& c : h.flag->children())
        if (auto* mi = dynamic_cast<MeshInstance*>(c.get()))
            for (const glm::vec3& p : mi->mesh()->positions) {
                if (p.x < 0.1f) near_lo = std::min(near_lo, p.y), near_hi = std::max(near_hi, p.y);
                if (p.x > reach - 0.01f) far_lo = std::min(far_lo, p.y), far_hi = std::max(far_hi, p.y);
            }
    EXPECT_NEAR(reach, 1.42f, 0.02f);
    EXPECT_NEAR(near_hi - near_lo, 0.9f, 0.02f);
    EXPECT_LT(far_hi - far_lo, 0.02f);
}

TEST_F(TempleWorld, TheRadioPlaysInRangeOnlyAndChangesTrack) {
    const glm::vec3 o = t->global_position();
    t->update(0.016f, o + glm::vec3(900.0f, 0.0f, 0.0f));
    EXPECT_EQ(t->radio_track(), -1);
    t->update(0.016f, o + glm::vec3(250.0f, 0.0f, 0.0f));
    EXPECT_EQ(t->radio_track(), 0);
    EXPECT_FALSE(t->panel_shown);
    // Nearer is louder, and beyond the hearing range it is silent.
    auto gain = [&](float d) {
        float l = 0.0f, r = 0.0f;
        glm::mat4 m(1.0f);
        m[3] = glm::vec4(t->radio->global_position() + glm::vec3(d, 0.0f, 0.0f), 1.0f);
        t->radio->gains_for(m, l, r);
        return l + r;
    };
    EXPECT_GT(gain(40.0f), gain(200.0f));
    EXPECT_GT(gain(200.0f), 0.0f);
    EXPECT_FLOAT_EQ(gain(400.0f), 0.0f);
    t->next_track();
    EXPECT_EQ(t->radio_track(), 1);
    EXPECT_EQ(t->hall->tv_label, "Evening Flute");
    t->play_track(7);
    EXPECT_EQ(t->radio_track(), 2);
    t->toggle_music();
    EXPECT_EQ(t->radio_track(), -1);
    t->toggle_music();
    EXPECT_EQ(t->radio_track(), 2);
    t->leave();
    EXPECT_EQ(t->radio_track(), -1);
}

TEST_F(TempleWorld, EachWalkTargetHasItsPromptAndAction) {
    TempleWalk* w = world->on_foot;
    struct Case {
        glm::vec2 pos, face;
        const char* target;
        const char* prompt;
    } cases[] = {
        {{0.0f, -3.4f}, {0.0f, 1.0f}, "shrine_bell", "E  —  ring the bell"},
        {{11.5f, 1.3f}, {0.0f, 1.0f}, "tv", "E  —  television"},
        {{14.4f, 3.0f}, {0.0f, 1.0f}, "radio", "E  —  radio: next track"},
        {{0.0f, -8.6f}, {0.0f, -1.0f}, "bell", "E  —  ring the bell"},
        {{-5.0f, 3.0f}, {0.0f, 1.0f}, "", ""},
    };
    for (const Case& c : cases) {
        w->walk_update(0.016f, at(c.pos.x, c.pos.y), facing(c.face.x, c.face.y));
        EXPECT_EQ(w->target, c.target) << c.target;
        EXPECT_EQ(w->prompt, c.prompt) << c.target;
    }
    // A target behind the walker beyond 0.8 m never counts.
    w->walk_update(0.016f, at(11.5f, 1.3f), facing(0.0f, -1.0f));
    EXPECT_EQ(w->target, "");

    // E at the porch bell rings it.
    t->update(0.016f, at(0.0f, -3.4f));
    w->walk_update(0.016f, at(0.0f, -3.4f), facing(0.0f, 1.0f));
    EXPECT_TRUE(w->handle_key(InputEvent::key(Key::E, true)));
    EXPECT_GT(t->bell_swing, 0.9f);
    EXPECT_GT(t->hall->kick(), 0.9f);
    EXPECT_TRUE(t->bell->is_playing());

    // The radio set moves the radio on.
    t->update(0.016f, at(14.4f, 3.0f));
    w->walk_update(0.016f, at(14.4f, 3.0f), facing(0.0f, 1.0f));
    const int before = t->track;
    EXPECT_TRUE(w->use_target());
    EXPECT_EQ(t->track, (before + 1) % 3);

    // The television opens its menu; with it open the prompt is empty; Escape closes it.
    w->walk_update(0.016f, at(11.5f, 1.3f), facing(0.0f, 1.0f));
    EXPECT_TRUE(w->use_target());
    EXPECT_TRUE(w->tv_open);
    w->walk_update(0.016f, at(11.5f, 1.3f), facing(0.0f, 1.0f));
    EXPECT_EQ(w->prompt, "");
    EXPECT_TRUE(w->handle_key(InputEvent::key(Key::ESCAPE, true)));
    EXPECT_FALSE(w->tv_open);
    w->cancel();
    EXPECT_FALSE(w->active);
}

TEST_F(TempleWorld, TheTelevisionMenuFitsTheSmallestWindow) {
    TempleWalk* w = world->on_foot;
    const glm::vec4 o = w->menu->offsets();
    EXPECT_LE(o.z - o.x, 800.0f);
    EXPECT_LE(o.w - o.y, 450.0f);
    EXPECT_GE(o.x, -400.0f);
}

TEST_F(TempleWorld, DigitsTypedIntoTheLinkFieldStrikeNoPose) {
    world->begin_drive();
    world->exit_vehicle();
    world->_driver_to_onfoot(at(11.5f, 1.3f, 0.25f), facing(0.0f, 1.0f));
    ASSERT_EQ(world->state, World::State::ONFOOT);
    ASSERT_NE(world->onfoot, nullptr);
    TempleWalk* w = world->on_foot;
    w->walk_update(0.016f, world->onfoot->pos, facing(0.0f, 1.0f));
    ASSERT_EQ(w->target, "tv");
    w->open_tv();
    ASSERT_TRUE(w->tv_open);
    w->link->grab_focus();
    for (int32_t k : {Key::K1, Key::K2, Key::K3, Key::K4}) {
        InputEvent ev = InputEvent::key(k, true);
        ev.unicode = uint32_t(k);
        tree.route_input(ev);
        InputEvent typed;
        typed.type = InputEvent::Type::TEXT;
        typed.text = std::string(1, char(k));
        tree.route_input(typed);
        tree.route_input(InputEvent::key(k, false));
    }
    EXPECT_EQ(world->onfoot->pose_id, 0);
    EXPECT_EQ(w->link->text(), "1234");
    // With the menu closed the same keys are the poses again.
    w->close_tv();
    EXPECT_FALSE(world->onfoot->input_locked);
    tree.route_input(InputEvent::key(Key::K3, true));
    tree.route_input(InputEvent::key(Key::K3, false));
    EXPECT_NE(world->onfoot->pose_id, 0);
}

TEST(TempleScript, OutsideTextTravelsOnlyAsAJsonString) {
    EXPECT_EQ(Temple::json_string("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\u000a\\u0001\"");
    EXPECT_EQ(Temple::json_string("x\xE2\x80\xA8y\xE2\x80\xA9</script>"), "\"x\\u2028y\\u2029\\u003c/script>\"");
    const std::string js = Temple::youtube_js("');alert(1);//");
    EXPECT_NE(js.find("var link=\"');alert(1);//\";"), std::string::npos);
    EXPECT_NE(Temple::open_tab_js(" \"x ").find("var link=\"\\\"x\";"), std::string::npos);
    EXPECT_EQ(Temple::video_id("https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=1"), "dQw4w9WgXcQ");
    EXPECT_EQ(Temple::video_id("https://youtu.be/dQw4w9WgXcQ"), "dQw4w9WgXcQ");
    EXPECT_EQ(Temple::video_id("  dQw4w9WgXcQ "), "dQw4w9WgXcQ");
    EXPECT_EQ(Temple::video_id("https://example.com/nothing"), "");
}

TEST_F(TempleWorld, ThePanelShowsDrivingByAndTakesItsKeysButNotTheTaxis) {
    world->begin_drive();
    const glm::vec3 near = at(0.0f, -17.0f);
    t->update(0.016f, near);
    EXPECT_TRUE(t->panel_shown);
    ASSERT_NE(t->panel, nullptr);
    EXPECT_TRUE(t->panel->visible());
    EXPECT_EQ(t->music_button->text, "  Stop (K)  ");
    EXPECT_FALSE(t->handle_key(InputEvent::key(Key::J, true)));
    EXPECT_FALSE(t->handle_key(InputEvent::key(Key::K, true, true))) << "a repeat";
    EXPECT_TRUE(t->handle_key(InputEvent::key(Key::K, true)));
    EXPECT_FALSE(t->music_on);
    EXPECT_EQ(t->music_button->text, "  Play (K)  ");
    EXPECT_EQ(t->track_line->text, "Music stopped");
    EXPECT_TRUE(t->handle_key(InputEvent::key(Key::N, true)));
    EXPECT_TRUE(t->music_on);
    EXPECT_EQ(t->track_line->text, "Now playing: Evening Flute  (2 of 3)");
    // Not the web build: the video answers say so and the radio plays on.
    EXPECT_EQ(t->play_youtube("  "), "Paste a YouTube link first.");
    EXPECT_NE(t->play_youtube("dQw4w9WgXcQ").find("browser version"), std::string::npos);
    EXPECT_EQ(t->radio_track(), 1);
    // On foot the panel hides even this near.
    world->exit_vehicle();
    t->update(0.016f, near);
    EXPECT_FALSE(t->panel_shown);
}

TEST_F(TempleWorld, TheScreenIsSeenFromTheHallAndNotFromBehindItsWall) {
    auto* cam = world->add<Camera>("TvCam");
    cam->fov = 1.2f;
    const glm::vec2 view(1280.0f, 720.0f);
    // Standing in the hall at (11.5, 1.3), eyes 1.65 m above the hall floor.
    cam->set_position(at(11.5f, 1.3f, 1.9f));
    cam->look_at(t->hall->screen_centre());
    const glm::vec4 r = t->screen_rect(cam, view);
    EXPECT_GT(r.z, 0.05f);
    EXPECT_GT(r.w, 0.04f);
    EXPECT_GE(r.x, 0.0f);
    EXPECT_GE(r.y, 0.0f);
    EXPECT_LE(r.x + r.z, 1.0f);
    EXPECT_LE(r.y + r.w, 1.0f);
    cam->set_position(at(11.5f, 8.3f, 2.0f));
    cam->look_at(t->hall->screen_centre());
    EXPECT_EQ(t->screen_rect(cam, view), glm::vec4(0.0f));
    cam->set_position(at(11.5f, -80.0f, 2.0f));
    cam->look_at(t->hall->screen_centre());
    EXPECT_EQ(t->screen_rect(cam, view), glm::vec4(0.0f));
}

TEST_F(TemplePlan, TheBuiltFloorsStandAtTheirHeights) {
    const float o = t->global_position().y;
    struct Case {
        glm::vec2 at;
        float near, want;
    } cases[] = {
        {{-4.0f, 6.5f}, 0.06f, 0.06f}, // the court
        {{0.0f, 2.6f}, 1.29f, 1.29f},  // in the sanctum, before the altar rail
        {{5.0f, -4.0f}, 0.06f, 0.06f}, // the court beside the plinth
        {{11.5f, 1.3f}, 0.25f, 0.25f}, // the hall
    };
    for (const Case& c : cases) {
        const glm::vec3 p = at(c.at.x, c.at.y);
        EXPECT_NEAR(world->walk.height(p.x, p.z, o + c.near) - o, c.want, 0.06f) << c.at.x << " " << c.at.y;
    }
    // The stairs' outer end meets the ground outside the gate.
    const glm::vec3 foot = glm::vec3(t->global_transform() * glm::vec4(t->hall->stairs_foot, 1.0f));
    EXPECT_NEAR(foot.y, world->terrain.ground_at(foot.x, foot.z), 0.25f);
    // Its name board stands out toward the road, its text turned to the road.
    const auto* sign = world->find<Node3D>("Sign_Hanuman Temple", true);
    ASSERT_TRUE(sign);
    EXPECT_TRUE(sign->find_child("NameBoard_Hanuman Temple", true)) << "the board with the temple's name on it";
    const glm::vec3 sp = sign->global_position();
    const glm::vec3 road_dir = glm::vec3(t->global_transform() * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
    EXPECT_NEAR(glm::dot(glm::vec3(sp.x, 0.0f, sp.z) - glm::vec3(at(0.0f, 0.0f).x, 0.0f, at(0.0f, 0.0f).z), road_dir),
                14.5f, 0.1f);
    const glm::vec3 text_faces = glm::vec3(sign->global_transform() * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_GT(glm::dot(text_faces, road_dir), 0.99f);
    // Someone prays on the court before the shrine; someone sits on the court's bench.
    const Tourists::Person *prayer = nullptr, *sitter = nullptr;
    for (VisitorHandle h : world->tourists->people()) {
        const Tourists::Person* p = world->tourists->entry(h);
        if (!p || !p->rig) continue;
        const glm::vec3 q = p->rig->global_position();
        if (p->kind == "pray" && glm::distance(q, at(1.0f, -7.7f, 0.06f)) < 0.05f) prayer = p;
        if (p->kind == "bench" && glm::distance(q, at(-6.65f, 2.9f, 0.06f)) < 0.05f) sitter = p;
    }
    ASSERT_TRUE(prayer && sitter);
    const glm::vec3 sits = sitter->rig->global_position();
    for (const WalkSpace::Seat& seat : world->walk.seats)
        EXPECT_GT(glm::length(glm::vec2(seat.pos.x - sits.x, seat.pos.z - sits.z)), 0.3f)
            << "the player's seat is free";
    const glm::vec3 shrine_way = glm::vec3(prayer->rig->global_transform() * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
    EXPECT_LT(glm::dot(shrine_way, road_dir), -0.99f) << "facing the shrine, back to the road";
    sitter->rig->pose(world->tourists->pose_of(*sitter, 1.0f));
    const float hips = sitter->rig->bone_rig_transform("Hips")[3].y; // above the figure's feet
    EXPECT_GT(hips, 0.42f) << "on the bench, not on the floor";
    EXPECT_LT(hips, 0.75f);
}

TEST_F(TempleOnThePage, TheVideoPlaysOverTheTelevisionUntilTheRadioComesBack) {
    const std::string link = "https://youtu.be/dQw4w9WgXcQ";
    t->update(0.016f, at(11.5f, 1.3f));
    ASSERT_EQ(t->radio_track(), 0);

    // What the page answers decides what happens; only "frame" puts it on the television.
    page.answers[Temple::youtube_js("not a video")] = "bad";
    EXPECT_EQ(t->play_youtube("not a video"), "That does not look like a YouTube link.");
    page.answers[Temple::youtube_js(link)] = "oops";
    EXPECT_EQ(t->play_youtube(link), "The television could not start YouTube here. Try \"Open in a new tab\".");
    EXPECT_FALSE(t->youtube_on);
    EXPECT_EQ(t->radio_track(), 0);
    page.answers[Temple::youtube_js(link)] = "frame";
    EXPECT_EQ(t->play_youtube(" " + link + " ").rfind("Playing on the television.", 0), 0u);
    EXPECT_TRUE(t->youtube_on);
    EXPECT_EQ(t->radio_track(), -1);
    EXPECT_EQ(t->hall->tv_label, "");
    EXPECT_EQ(t->track_line->text, "Playing from YouTube  \u2022  Y stops it");
    // A bad link later leaves the video playing.
    EXPECT_EQ(t->play_youtube("not a video"), "That does not look like a YouTube link.");
    EXPECT_TRUE(t->youtube_on);

    // While driving, every frame lays the page's frame over the television as the camera sees it.
    auto* cam = world->add<Camera>("TvCam");
    cam->fov = 1.2f;
    cam->set_position(at(11.5f, 1.3f, 1.9f));
    cam->look_at(t->hall->screen_centre());
    const glm::vec4 r = t->screen_rect(cam, {1280.0f, 720.0f});
    t->set_screen_clickable(true);
    t->track_screen(cam, {1280.0f, 720.0f});
    char want[200];
    std::snprintf(want, sizeof want, "window.hdTempleTv(%.6f,%.6f,%.6f,%.6f,true,true)", double(r.x), double(r.y),
                  double(r.z), double(r.w));
    EXPECT_EQ(page.count_having(want), 1) << want;
    cam->set_position(at(11.5f, 8.3f, 2.0f));
    cam->look_at(t->hall->screen_centre());
    t->track_screen(cam, {1280.0f, 720.0f});
    EXPECT_EQ(page.count_having("0.000000,0.000000,0.000000,0.000000,false,true)"), 1);
    world->begin_drive();
    const int before = page.count_having("window.hdTempleTv(");
    for (int i = 0; i < 3; ++i)
        t->update(0.016f, at(11.5f, 1.3f));
    EXPECT_EQ(page.count_having("window.hdTempleTv("), before + 3);

    // Music off leaves the video on; the next track takes it off the page.
    t->toggle_music();
    EXPECT_TRUE(t->youtube_on);
    t->next_track();
    EXPECT_FALSE(t->youtube_on);
    EXPECT_EQ(page.count_having("getElementById('hd-temple-yt');if(b)b.remove()"), 1);
    EXPECT_EQ(t->radio_track(), 1);
    t->update(0.016f, at(11.5f, 1.3f));
    EXPECT_EQ(page.count_having("window.hdTempleTv("), before + 3) << "no frame to place once it stopped";

    // A browser without frame support opens a tab instead and the radio stays off.
    page.answers[Temple::youtube_js(link)] = "tab";
    EXPECT_EQ(t->play_youtube(link), "This browser cannot show YouTube inside the game, so it opened in a new tab.");
    EXPECT_FALSE(t->youtube_on);
    EXPECT_FALSE(t->music_on);
    EXPECT_EQ(t->radio_track(), -1);

    EXPECT_EQ(t->open_youtube_tab(""), "Paste a YouTube link first.");
    page.answers[Temple::open_tab_js(link)] = "tab";
    EXPECT_EQ(t->open_youtube_tab(link), "Opened on YouTube in a new tab.");
    EXPECT_EQ(t->open_youtube_site().rfind("YouTube opened in a new tab.", 0), 0u);
    EXPECT_EQ(page.count_having("window.open('https://www.youtube.com/','_blank','noopener')"), 1);
    page.answers
        ["(function(){try{return localStorage.getItem('hillvane_temple_youtube')||'';}catch(e){return '';}})()"] = link;
    EXPECT_EQ(t->last_link(), link);
}

// A camera of the test's own over the world's solids, following a point backed
// up against the temple's masonry: a walker behind the shrine and a bike parked
// in the court behind the hall, each facing away from the wall.
TEST_F(TemplePlan, TheCameraStaysOutOfTheShrineAndTheHallWalls) {
    struct Case {
        const char* what;
        glm::vec2 at;
        bool on_foot;
        float wall_face;   // local z of the wall's outer face, towards the followed point
        float plinth_back; // and of the plinth under it, if any (walls above its top)
    } cases[] = {
        {"walker behind the shrine", {0.0f, 6.8f}, true, 5.0f, TempleHall::SHRINE_MAX.y},
        {"bike behind the hall", {11.5f, 6.6f}, false, 4.65f, 0.0f},
    };
    const glm::mat4 inv = glm::inverse(t->global_transform());
    const glm::vec3 away = glm::vec3(t->global_transform()[2]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node3D body("Body");
        glm::vec3 p = at(c.at.x, c.at.y);
        p.y = world->walk.height(p.x, p.z);
        body.set_position(p);
        ChaseCam cam;
        cam.solids = &world->view_solids;
        cam.set_follow_node(&body, c.on_foot ? 3.2f : 7.5f, c.on_foot);
        cam.node_yaw = std::atan2(-away.x, -away.z);
        cam.node_terrain = &world->terrain;
        for (int i = 0; i < 30; ++i) {
            cam.update(1.0f / 60.0f);
            const glm::vec3 eye = glm::vec3(inv * glm::vec4(cam.global_position(), 1.0f));
            EXPECT_GT(eye.z, c.wall_face + 0.2f) << "frame " << i;
            if (c.plinth_back > 0.0f && eye.z < c.plinth_back + 0.2f) {
                EXPECT_GT(eye.y, TempleHall::SHRINE_FLOOR + 0.2f);
            }
        }
    }
}
