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
#include "game/world/Lang.h"

#include "support/BakedFolders.h"

namespace hvtest {



class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        hv::Lang::reset_for_tests();
        hv::Font::load_default();
        gui = std::make_unique<hv::Gui>(tree);
        gui->set_window_size({1280, 720});
        tree.set_draw_handler([this]() {
            gui->build_draw_list();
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
