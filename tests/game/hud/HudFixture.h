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
#include "game/Lang.h"
#include "game/UiKit.h"

namespace hvtest {

class HudFolders {
public:
    HudFolders() {
        for (const char* f : {"data", "assets"}) {
            const std::string dir = std::string(HV_BUILD_DIR) + "/" + f;
            if (hv::Files::is_dir(dir) && hv::Vfs::main().mount_dir(dir, f)) _mounted.push_back(dir);
        }
    }
    ~HudFolders() {
        for (auto& d : _mounted)
            hv::Vfs::main().unmount(d);
    }
    bool have_assets() const { return hv::Vfs::main().exists("assets/ui/icons/gear.png"); }
    bool have_world() const { return hv::Vfs::main().exists("data/heights.bin"); }

private:
    std::vector<std::string> _mounted;
};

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
