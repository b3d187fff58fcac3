#pragma once
// A whole world built from the baked data inside a scene tree of its own, with a
// window that remembers what the game asked of it (size, vsync, frame cap, the
// pointer), stepped at 60 frames a second, and helpers to press the menus' keys
// and buttons as a player would.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/InputEvent.h"
#include "engine/core/SceneTree.h"
#include "engine/core/UserDir.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gui.h"
#include "game/core/UiKit.h"
#include "game/core/Lang.h"
#include "game/world/World.h"
#include "support/BakedFolders.h"

namespace hvtest {

class RecordingWindow : public hv::HeadlessPlatform {
public:
    bool has_window() const override { return true; }
    void set_fullscreen(bool on) override { full = on; }
    bool is_fullscreen() const override { return full; }
    void set_vsync(bool on) override { vsync = on; }
    void set_mouse_captured(bool on) override { captured = on; }
    bool is_mouse_captured() const override { return captured; }
    bool full = false;
    bool vsync = true;
    bool captured = false;
};

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        hv::Lang::reset_for_tests();
        hv::Font::load_default();
        hv::Platform::set_current(&window);
        gui = std::make_unique<hv::Gui>(tree, &window);
        gui->set_window_size({1280, 720});
        tree.set_draw_handler([this]() { gui->build_draw_list(); });
    }
    void TearDown() override {
        // The world goes before the window it talks to.
        if (scene) scene->queue_free();
        tree.iteration_dt(hv::SceneTree::PHYSICS_DT);
        hv::Platform::set_current(nullptr);
        hv::Lang::reset_for_tests();
    }
    void settings_file(const std::string& text) { ASSERT_TRUE(hv::UserDir::write("settings.cfg", text)); }
    // A new world, built all at once from the settings file as it stands: a restart.
    hv::World* start_world() {
        if (scene) {
            scene->queue_free();
            tree.iteration_dt(hv::SceneTree::PHYSICS_DT);
        }
        scene = tree.root()->add<hv::Node>("Scene");
        world = scene->add<hv::World>();
        frames(2);
        return world;
    }
    // The world as the running game has it: the scene itself, booted behind the
    // loading screen, keeping its ride and travel log on disk.
    hv::World* start_running_world() {
        world = tree.root()->add<hv::World>();
        scene = world;
        for (int i = 0; i < 900 && !(world->is_booted() && !world->boot); ++i)
            tree.iteration_dt(hv::SceneTree::PHYSICS_DT);
        EXPECT_TRUE(world->is_booted());
        return world;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            tree.iteration_dt(hv::SceneTree::PHYSICS_DT);
    }
    void key(int32_t code) {
        tree.push_input(hv::InputEvent::key(code, true));
        tree.push_input(hv::InputEvent::key(code, false));
        frames(1);
    }
    void window_size(int w, int h) {
        gui->set_window_size({w, h});
        hv::UiKit::apply_scale(gui.get());
        frames(2);
        gui->layout();
    }
    // A button of a screen by its name, pressed as a click would.
    static void press(hv::Button* b) {
        ASSERT_TRUE(b);
        b->pressed.emit();
    }
    static hv::Button* button_in(hv::Node* under, const std::string& name) {
        return under ? under->find<hv::Button>(name) : nullptr;
    }

    UserDirOverride user;
    LogCapture log;
    BakedFolders baked;
    RecordingWindow window;
    hv::SceneTree tree;
    std::unique_ptr<hv::Gui> gui;
    hv::Node* scene = nullptr;
    hv::World* world = nullptr;
};

} // namespace hvtest
