#pragma once
// A world booted from the baked data folders in a scene tree of its own, stepped
// at 60 frames a second with the UI laid out and drawn into a draw list.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/SceneTree.h"
#include "engine/core/UserDir.h"
#include "engine/core/Vfs.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gui.h"
#include "game/core/Lang.h"

#include "support/BakedFolders.h"

namespace hvtest {

// The game's UI as a booted world expects it: languages reset, the default font
// loaded and a 1280 x 720 window. The tree's draw handler lays it out.
inline std::unique_ptr<hv::Gui> start_test_gui(hv::SceneTree& tree, std::function<void()> on_draw = {}) {
    hv::Lang::reset_for_tests();
    hv::Font::load_default();
    auto gui = std::make_unique<hv::Gui>(tree);
    gui->set_window_size({1280, 720});
    hv::Gui* g = gui.get();
    tree.set_draw_handler([g, on_draw]() {
        g->build_draw_list();
        if (on_draw) on_draw();
    });
    return gui;
}

class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui = start_test_gui(tree, [this]() {
            if (on_draw) on_draw();
        });
    }
    void TearDown() override { hv::Lang::reset_for_tests(); }
    // Writes the player's settings file before the world reads it.
    void settings_file(const std::string& text) { ASSERT_TRUE(hv::UserDir::write("settings.cfg", text)); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            tree.iteration_dt(hv::SceneTree::PHYSICS_DT);
    }
    // Steps until `done` holds, at most `limit` frames; false when it never did.
    bool frames_until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            tree.iteration_dt(hv::SceneTree::PHYSICS_DT);
        }
        return done();
    }

    UserDirOverride user;
    LogCapture log;
    BakedFolders baked;
    hv::SceneTree tree;
    std::unique_ptr<hv::Gui> gui;
    std::function<void()> on_draw;
};

} // namespace hvtest
