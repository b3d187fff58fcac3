// The graphics settings put in force: each preset on the renderer's main view,
// the sun and the object batches; draw ranges that come back exactly however
// often the preset changes; and the HUD's arrangement for touch or keys.
#include <memory>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/UserDir.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/ui/Button.h"
#include "engine/ui/Font.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiLayer.h"
#include "game/places/Houses.h"
#include "game/core/Lang.h"
#include "game/terrain/TerrainView.h"
#include "game/world/SettingsApply.h"
#include "game/world/World.h"

#include "support/BakedFolders.h"

using namespace hv;

namespace {

// A world that is not booted (it is in no scene tree), with a settings object, a
// sun, a forest and road furniture holding batches, and a null renderer in use.
class GraphicsApply : public ::testing::Test {
protected:
    void SetUp() override {
        Renderer::set_current(&renderer);
        renderer.main_view().size = {1280, 720};
        world.settings = std::make_unique<GameSettings>();
        world.sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
        world.forest = world.add<Node3D>("Forest");
        trees = batch(world.forest->add<Node3D>("Chunk_3"), "Pines", 240.0f);
        grass = batch(world.forest, "Grass", 0.0f); // unlimited
        auto* furniture = world.add<Node3D>("RoadFurniture");
        stones = batch(furniture, "stone_12", 517.3f);
        world.houses = world.add<Houses>();
        houses = batch(world.houses->add<Node3D>("HouseBatch0_6_4"), "HouseBatch0_6_4_0", Houses::BATCH_SEE);
    }
    void TearDown() override { Renderer::set_current(nullptr); }

    static InstancedBatch* batch(Node* parent, const char* name, float range_end) {
        auto* b = parent->add<InstancedBatch>(name, Primitives::box({1, 1, 1}));
        b->set_instance_count(2);
        b->set_visibility_range(10.0f, range_end);
        return b;
    }
    // The settings menu's road: store the value, then the notification applies it.
    void choose(const char* key, int value) {
        world.settings->set_value(key, value);
        world.on_setting_changed(key);
    }

    hvtest::UserDirOverride user;
    hvtest::LogCapture log;
    NullRenderer renderer;
    World world;
    InstancedBatch* trees = nullptr;
    InstancedBatch* grass = nullptr;
    InstancedBatch* stones = nullptr;
    InstancedBatch* houses = nullptr;
};

TEST_F(GraphicsApply, EachPresetPutsItsDetailsInForce) {
    struct Case {
        const char* what;
        int preset;
        glm::ivec2 view;
        int render_scale; // percent, as the record keeps it
        int msaa;
        bool shadows;
        float shadow_reach;
        float range_factor;
        bool phone;
    };
    const Case cases[] = {
        {"low, 1280 x 720", GameSettings::LOW, {1280, 720}, 75, 1, false, 0, 0.62f, true},
        {"medium", GameSettings::MEDIUM, {1280, 720}, 85, 1, true, 140, 0.8f, false},
        {"low, 1920 x 1080", GameSettings::LOW, {1920, 1080}, 60, 1, false, 0, 0.62f, true},
        // 1600 x 1000 is exactly 1,600,000 pixels: not over, so 75.
        {"high", GameSettings::HIGH, {1600, 1000}, 100, 1, true, 350, 1.0f, false},
        {"low, exactly the limit", GameSettings::LOW, {1600, 1000}, 75, 1, false, 0, 0.62f, true},
        {"auto on a desktop is high", GameSettings::AUTO, {1280, 720}, 100, 1, true, 350, 1.0f, false},
        {"custom 60 / off / 70 / 4x", GameSettings::CUSTOM, {1280, 720}, 60, 4, false, 0, 0.7f, false},
        {"high after custom", GameSettings::HIGH, {1280, 720}, 100, 1, true, 350, 1.0f, false},
    };
    world.settings->set_value("graphics/render_scale", 60);
    world.settings->set_value("graphics/shadows", 0);
    world.settings->set_value("graphics/view_distance", 70);
    world.settings->set_value("graphics/antialias", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer.main_view().size = c.view;
        // The same preset again changes no value; the view size still counts when applied.
        choose("graphics/preset", c.preset);
        world._apply_quality();
        const RenderView& v = renderer.main_view();
        EXPECT_FLOAT_EQ(v.render_scale, c.render_scale / 100.0f);
        EXPECT_EQ(v.msaa, c.msaa);
        EXPECT_EQ(world.sun->shadows, c.shadows);
        if (c.shadows) {
            EXPECT_FLOAT_EQ(world.sun->shadow_distance, c.shadow_reach);
        }
        EXPECT_FLOAT_EQ(trees->visibility_range_end(), 240.0f * c.range_factor);
        EXPECT_FLOAT_EQ(stones->visibility_range_end(), 517.3f * c.range_factor);
        EXPECT_FLOAT_EQ(houses->visibility_range_end(), Houses::BATCH_SEE * c.range_factor);
        EXPECT_FLOAT_EQ(trees->visibility_range_begin(), 10.0f);
        EXPECT_FLOAT_EQ(grass->visibility_range_end(), 0.0f); // unlimited stays unlimited
        EXPECT_EQ(world.phone_mode, c.phone);
        EXPECT_EQ(world.graphics_in_force.render_scale, c.render_scale);
        EXPECT_EQ(world.graphics_in_force.view_distance, int(std::lround(c.range_factor * 100.0f)));
        EXPECT_EQ(world.graphics_in_force.shadows > 0, c.shadows);
    }
    EXPECT_TRUE(log.contains("world: quality High — render scale 100%, shadows 2, detail distance 100%, edge "
                             "smoothing 0, phone mode off"));
}

TEST_F(GraphicsApply, LowAndHighAgainAndAgainGiveBackTheBuiltRanges) {
    for (int i = 0; i < 6; ++i) {
        choose("graphics/preset", GameSettings::LOW);
        choose("graphics/preset", GameSettings::HIGH);
    }
    EXPECT_EQ(trees->visibility_range_end(), 240.0f);
    EXPECT_EQ(stones->visibility_range_end(), 517.3f);
    EXPECT_EQ(trees->get_meta(SettingsApply::RANGE0), double(240.0f));

    // A batch made after the first application is remembered as it is when first met.
    auto* late = batch(world.forest, "Oaks", 333.3f);
    choose("graphics/preset", GameSettings::MEDIUM);
    EXPECT_FLOAT_EQ(late->visibility_range_end(), 333.3f * 0.8f);
    choose("graphics/preset", GameSettings::HIGH);
    EXPECT_EQ(late->visibility_range_end(), 333.3f);
}

TEST_F(GraphicsApply, SettingsChangeOnlyOnARealChangeAndTheOlderChoiceMapsToPresets) {
    struct Case {
        int choice, preset, quality_choice;
        bool phone;
    };
    const Case cases[] = {{2, GameSettings::LOW, 2, true},
                          {1, GameSettings::HIGH, 1, false},
                          {0, GameSettings::AUTO, 0, false},
                          {7, GameSettings::LOW, 2, true}}; // clamped to 2
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        world.set_quality_choice(c.choice);
        EXPECT_EQ(world.settings->geti("graphics/preset"), c.preset);
        EXPECT_EQ(world.quality_choice, c.quality_choice);
        EXPECT_EQ(world.phone_mode, c.phone);
    }
    // The choice was saved; the same value again is neither applied nor saved.
    std::string saved;
    ASSERT_TRUE(UserDir::read(GameSettings::FILE_NAME, saved));
    EXPECT_NE(saved.find("preset=1"), std::string::npos);
    ASSERT_TRUE(UserDir::remove(GameSettings::FILE_NAME));
    renderer.main_view().render_scale = 0.5f;
    world.set_setting("graphics/preset", GameSettings::LOW);
    EXPECT_FLOAT_EQ(renderer.main_view().render_scale, 0.5f);
    EXPECT_FALSE(UserDir::exists(GameSettings::FILE_NAME));
    // Without saving, a real change still applies.
    world.set_setting("graphics/preset", GameSettings::HIGH, false);
    EXPECT_FLOAT_EQ(renderer.main_view().render_scale, 1.0f);
    EXPECT_FALSE(UserDir::exists(GameSettings::FILE_NAME));
}

TEST_F(GraphicsApply, WithoutRendererSunOrBatchesTheRecordStillFollows) {
    Renderer::set_current(nullptr);
    World bare;
    bare.settings = std::make_unique<GameSettings>();
    bare.settings->set_value("graphics/preset", GameSettings::LOW);
    SettingsApply::graphics(bare);
    // With no view to measure, the design canvas counts.
    EXPECT_EQ(bare.graphics_in_force, (GraphicsDetails{75, 0, 62, 0}));
    EXPECT_TRUE(bare.phone_mode);
}

// The ground's detail follows the preset: Low draws a refined chunk's nearest
// quarters at two quads a cell with a coarser tolerance than the roads; High
// gets the finest grid back, at the ground's own tolerance.
TEST_F(GraphicsApply, TheGroundTakesLowsCoarserGridAndGivesItBackAtHigh) {
    world.terrain_view = world.add<TerrainView>();
    choose("graphics/preset", GameSettings::LOW);
    EXPECT_EQ(world.terrain_view->finest(), 1);
    EXPECT_GT(world.terrain_view->lod_pixels(), SettingsApply::GROUND_LOW.lod_pixels);
    choose("graphics/preset", GameSettings::HIGH);
    EXPECT_EQ(world.terrain_view->finest(), 0);
    EXPECT_FLOAT_EQ(world.terrain_view->lod_pixels(), SettingsApply::GROUND_HIGH.ground_pixels);
    EXPECT_FLOAT_EQ(world.terrain_view->near_zone(), SettingsApply::GROUND_HIGH.near_zone);
}

// The HUD switched between its touch and key arrangements.
class HudArrangement : public GraphicsApply {
protected:
    void SetUp() override {
        GraphicsApply::SetUp();
        Lang::reset_for_tests();
        Font::load_default();
        world._build_hud();
        ASSERT_TRUE(world.hud);
    }
    void TearDown() override {
        Lang::reset_for_tests();
        GraphicsApply::TearDown();
    }
    hvtest::BakedFolders baked;
};

TEST_F(HudArrangement, TouchOrKeysMovesTheLinesAndShowsTheirButtons) {
    // The HUD's build makes the touch controls, hidden until touch is wanted.
    Control* touch = world.hud->find<Control>("TouchControls");
    ASSERT_TRUE(touch);
    EXPECT_FALSE(touch->visible());
    // Speed, vehicle and mode lines: centred above the bottom edge with touch, in
    // the bottom-right corner with keys.
    struct Arrangement {
        glm::vec4 speed, vehicle, mode;
        HAlign align;
        const char* vehicle_text;
    };
    const Arrangement with_touch = {
        {-140, -70, 140, -14}, {-140, -98, 140, -72}, {-140, -120, 140, -96}, HAlign::CENTER, "SWAP for the"};
    const Arrangement with_keys = {
        {-280, -110, -24, -54}, {-280, -138, -24, -112}, {-280, -160, -24, -136}, HAlign::RIGHT, "press V for the"};
    struct Case {
        bool touch, key_hints;
    };
    const Case cases[] = {{true, true}, {false, true}, {false, false}, {true, false}};
    Control probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "touch " << c.touch << ", key hints " << c.key_hints);
        world.force_touch = c.touch;
        world.settings->set_value("hud/key_hints", c.key_hints);
        world._apply_quality();
        EXPECT_EQ(touch->visible(), c.touch);
        EXPECT_EQ(world.back_button->visible(), !c.touch);
        EXPECT_EQ(world.help_label->visible(), !c.touch && c.key_hints);
        probe.set_anchors_preset(c.touch ? Control::Preset::BOTTOM_CENTER : Control::Preset::BOTTOM_RIGHT);
        const Arrangement& a = c.touch ? with_touch : with_keys;
        for (Label* l : {world.speed_label, world.vehicle_label, world.mode_label}) {
            EXPECT_EQ(l->anchors(), probe.anchors()) << l->name();
            EXPECT_EQ(l->horizontal_alignment, a.align) << l->name();
        }
        EXPECT_EQ(world.speed_label->offsets(), a.speed);
        EXPECT_EQ(world.vehicle_label->offsets(), a.vehicle);
        EXPECT_EQ(world.mode_label->offsets(), a.mode);
        EXPECT_NE(world.vehicle_label->text.find(a.vehicle_text), std::string::npos) << world.vehicle_label->text;
    }
}

} // namespace
