#pragma once
// A scene tree with a UI of its own, the baked data and assets mounted, and the
// per-user folder in a temp folder; optionally a world built inside it with its HUD.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/ui/Font.h"
#include "engine/ui/Gui.h"
#include "game/core/Lang.h"
#include "game/core/UiKit.h"

#include "support/BakedFolders.h"

namespace hvtest {

using HudFolders = BakedFolders;

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        hv::Lang::reset_for_tests();
        hv::Font::load_default();
        gui = std::make_unique<hv::Gui>(tree);
        gui->set_window_size({1280, 720});
    }
    void TearDown() override { hv::Lang::reset_for_tests(); }
    void window(int w, int h) {
        gui->set_window_size({w, h});
        hv::UiKit::apply_scale(gui.get());
        tree.iteration_dt(hv::SceneTree::PHYSICS_DT);
        gui->layout();
    }

    UserDirOverride user;
    LogCapture log;
    HudFolders baked;
    hv::SceneTree tree;
    std::unique_ptr<hv::Gui> gui;
};

} // namespace hvtest
