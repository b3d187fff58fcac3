// The loading screen on its own: the bar's numbers, the tip it picks, how it
// closes, and what it draws at small sizes.
#include <cmath>

#include "BootFixture.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Texture.h"
#include "game/world/BootScreen.h"
#include "game/world/World.h"
#include "support/PageStandIn.h"

using namespace hv;
using hvtest::BootTest;

TEST(BootScreenBar, PercentOf) {
    struct Case {
        float base, fraction;
        int percent;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},
        {0.0f, 1.0f, 100},
        {0.0f, 0.5f, 50},
        {0.0f, 0.289f, 28},
        {0.0f, -1.0f, 0},
        {0.0f, 7.0f, 100},
        {0.0f, NAN, 0},
        {BootScreen::WEB_SHARE, 0.0f, 60},
        {BootScreen::WEB_SHARE, 0.5f, 80},
        {BootScreen::WEB_SHARE, 1.0f, 100},
    };
    for (const Case& c : cases) {
        BootScreen s;
        s.base = c.base;
        EXPECT_EQ(s.percent_of(c.fraction), c.percent) << c.base << " " << c.fraction;
    }
}

TEST(BootScreenBar, ProgressNeverGoesBackButTheTextChanges) {
    BootScreen s;
    s.set_progress(0.4f, "Planting the forest");
    s.set_progress(0.2f, "Building the houses");
    EXPECT_FLOAT_EQ(s.target, 0.4f);
    EXPECT_EQ(s.label, "Building the houses");
    s.set_progress(3.0f, "Ready");
    EXPECT_FLOAT_EQ(s.target, 1.0f);
    s.set_progress(NAN, "Ready");
    EXPECT_FLOAT_EQ(s.target, 1.0f);
}

// "Ready" waits for the bar: while the shown bar still climbs to 100 % the last
// stage's text stays under it.
TEST(BootScreenBar, ReadyShowsOnlyAtAHundredPercent) {
    BootScreen s;
    s.set_progress(0.7f, "Lighting the lamps");
    for (int i = 0; i < 240; ++i)
        s.process(1.0 / 60.0);
    EXPECT_EQ(s.percent_of(s.shown), 70);
    s.set_progress(1.0f, "Ready");
    EXPECT_EQ(s.shown_label(), "Lighting the lamps");
    int frames = 0;
    for (; frames < 600 && s.percent_of(s.shown) < 100; ++frames) {
        EXPECT_EQ(s.shown_label(), "Lighting the lamps") << s.percent_of(s.shown) << " %";
        s.process(1.0 / 60.0);
    }
    EXPECT_GT(frames, 0);
    EXPECT_EQ(s.percent_of(s.shown), 100);
    EXPECT_EQ(s.shown_label(), "Ready");
    // Stage texts before the end show at once.
    BootScreen t;
    t.set_progress(0.3f, "Planting the forest");
    EXPECT_EQ(t.shown_label(), "Planting the forest");
}

TEST(BootScreenBar, ShownEasesTowardsTheTargetAndNeverPassesIt) {
    BootScreen s;
    s.set_progress(0.5f, "Raising the Himalaya");
    float last = 0.0f;
    for (int i = 0; i < 240; ++i) {
        s.process(1.0 / 60.0);
        EXPECT_GE(s.shown, last);
        EXPECT_LE(s.shown, s.target);
        last = s.shown;
    }
    EXPECT_FLOAT_EQ(s.shown, 0.5f);
    // A long frame moves it at most to the target, never beyond.
    s.set_progress(0.6f, "Raising the Himalaya");
    s.process(10.0);
    EXPECT_FLOAT_EQ(s.shown, 0.6f);
}

TEST(BootScreenTips, ChoiceByTimeAndScreen) {
    struct Case {
        int64_t unix_time;
        bool touch;
        int tip;
    };
    const Case cases[] = {{1000, false, 0}, {1000, true, 4}, {1001, false, 1}, {1007, false, 7},
                          {1003, true, 7},  {1004, true, 4}, {0, false, 0},    {-3, true, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(BootScreen::choose_tip(c.unix_time, c.touch), c.tip) << c.unix_time << " " << c.touch;
    // On a touch screen the tips that name keys never come up.
    for (int64_t t = 0; t < 64; ++t)
        EXPECT_GE(BootScreen::choose_tip(t, true), BootScreen::KEY_TIPS);
    BootScreen s(1000, true);
    EXPECT_EQ(s.tip, BootScreen::TIPS[4]);
}

TEST(BootScreenTips, PageTipMustBeExactlyOneOfTheTips) {
    EXPECT_EQ(BootScreen::page_tip("Naini Lake has boats for hire at the docks."), 4);
    for (const char* other :
         {"", "Naini Lake has boats for hire at the docks", "naini lake has boats for hire at the docks.",
          " Hold Shift for turbo on the straights.", "<b>Tip</b>"})
        EXPECT_EQ(BootScreen::page_tip(other), -1) << other;
    EXPECT_EQ(BootScreen::page_js(), "if (window.hvGameUp) { window.hvGameUp(); }");
}

TEST(BootScreenTips, TheHostingPageMayChooseOneOfOurTips) {
    hvtest::PageStandIn page;
    page.answers["window.hvTip || ''"] = BootScreen::TIPS[6];
    EXPECT_EQ(std::string(BootScreen(1000, false).tip), BootScreen::TIPS[6]);
    page.answers["window.hvTip || ''"] = "Drive at 300 km/h!";
    EXPECT_EQ(std::string(BootScreen(1000, false).tip), BootScreen::TIPS[0]);
}

TEST(BootScreenTips, EveryShownTextHasATranslation) {
    for (const char* tip : BootScreen::TIPS)
        EXPECT_TRUE(Lang::has_key(tip)) << tip;
    for (const auto& step : World::_boot_steps())
        EXPECT_TRUE(Lang::has_key(step.text)) << step.text;
    EXPECT_TRUE(Lang::has_key("Ready"));
    EXPECT_TRUE(Lang::has_key("Tip"));
}

TEST(BootScreenLook, StarsAreTheSameEveryRun) {
    BootScreen a, b;
    ASSERT_EQ(a.stars.size(), 70u);
    for (size_t i = 0; i < a.stars.size(); ++i) {
        EXPECT_EQ(a.stars[i], b.stars[i]);
        EXPECT_GE(a.stars[i].x, 0.0f);
        EXPECT_LT(a.stars[i].x, 1.0f);
        EXPECT_GE(a.stars[i].y, 0.0f);
        EXPECT_LT(a.stars[i].y, 0.62f);
    }
}

class BootScreenInTree : public BootTest {};

TEST_F(BootScreenInTree, FinishFadesAndFreesWellWithinNinetyFrames) {
    // While the screen is opaque the running renderer draws no 3D behind it; it
    // draws again from the frame the screen is told to finish, before the fade.
    NullRenderer r;
    Renderer::set_current(&r);
    auto* s = tree.root()->add<BootScreen>();
    s->set_progress(0.3f, "Planting the forest");
    frames(5);
    EXPECT_FALSE(r.main_view().enabled) << "covered while loading";
    bool gone = false;
    s->tree_exiting.connect([&gone]() { gone = true; });
    s->finish();
    frames(1);
    EXPECT_TRUE(r.main_view().enabled) << "drawn again as the bar fills";
    EXPECT_GT(s->fade, 0.99f) << "before the fade starts";
    for (int i = 0; i < 90 && !gone; ++i)
        frames(1);
    EXPECT_TRUE(gone);
    EXPECT_EQ(tree.root()->find_child("BootScreen"), nullptr);
    EXPECT_TRUE(r.main_view().enabled);

    // A screen freed before it finished gives the picture back; one that finds
    // the picture already switched off by someone else leaves it off.
    auto* early = tree.root()->add<BootScreen>();
    frames(2);
    EXPECT_FALSE(r.main_view().enabled);
    early->queue_free();
    frames(1);
    EXPECT_TRUE(r.main_view().enabled);
    r.main_view().enabled = false;
    auto* other = tree.root()->add<BootScreen>();
    frames(2);
    other->finish();
    frames(2);
    EXPECT_FALSE(r.main_view().enabled) << "not this screen's to switch on";
    Renderer::set_current(nullptr);
}

TEST_F(BootScreenInTree, KeepsRunningWhileTheGameIsPaused) {
    auto* s = tree.root()->add<BootScreen>();
    s->set_progress(1.0f, "Ready");
    tree.set_paused(true);
    frames(30);
    EXPECT_GT(s->shown, 0.4f);
}

// The tip line is left out of a short view: the same screen draws the same
// geometry whatever its tip once the view is 400 px high, and different
// geometry at 720.
TEST_F(BootScreenInTree, TipLineOnlyInViewsTallerThan420) {
    ASSERT_FALSE(Font::default_font()->faces().empty()) << "the baked fonts are missing";
    auto* s = tree.root()->add<BootScreen>(1000, false);
    s->set_progress(0.5f, "Planting the forest");
    auto vertices_with_tip = [&](const char* tip, glm::ivec2 size) {
        gui->set_window_size(size);
        s->tip = tip;
        return gui->build_draw_list().vertices().size();
    };
    const char* short_tip = BootScreen::TIPS[6];
    const char* long_tip = BootScreen::TIPS[1];
    EXPECT_EQ(vertices_with_tip(short_tip, {711, 400}), vertices_with_tip(long_tip, {711, 400}));
    EXPECT_NE(vertices_with_tip(short_tip, {1280, 720}), vertices_with_tip(long_tip, {1280, 720}));
}

// The two baked pictures stand on a clear background, so the sky shows around them.
TEST(BootScreenLook, BrandPicturesAreBakedWithClearCorners) {
    hvtest::BakedFolders baked;
    for (const char* path : {BootScreen::MARK_PATH, BootScreen::CAR_PATH}) {
        auto tex = Texture::load(path, false);
        ASSERT_TRUE(tex) << path;
        const Image& img = tex->image();
        EXPECT_GT(img.width, img.height) << path;
        EXPECT_EQ(img.pixel(0, 0).a, 0) << path;
        EXPECT_EQ(img.pixel(img.width - 1, img.height - 1).a, 0) << path;
        EXPECT_EQ(img.pixel(img.width / 2, img.height / 2).a, 255) << path;
    }
}
