#pragma once
// One world for a whole suite: booted before the suite's first case and freed
// after its last. For cases that only look at what the boot built; a case that
// changes the world belongs in a fixture of its own (BootTest). The game's
// suites run a process a suite, so such a suite boots the world once.
#include <memory>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "game/world/World.h"

namespace hvtest {

class SharedWorldTest : public ::testing::Test {
protected:
    struct Booted {
        UserDirOverride user;
        LogCapture log;
        BakedFolders baked;
        hv::SceneTree tree;
        std::unique_ptr<hv::Gui> gui;
        hv::World* world = nullptr;
    };
    static void SetUpTestSuite() {
        booted() = new Booted();
        Booted& b = *booted();
        b.gui = start_test_gui(b.tree);
        if (b.baked.have_world()) b.world = b.tree.root()->add<hv::Node>("Scene")->add<hv::World>();
    }
    static void TearDownTestSuite() {
        delete booted();
        booted() = nullptr;
        hv::Lang::reset_for_tests();
    }
    void SetUp() override {
        if (!booted() || !booted()->world) GTEST_SKIP() << "no baked world data";
        world = booted()->world;
        ASSERT_TRUE(world->is_booted());
    }
    static Booted*& booted() {
        static Booted* b = nullptr;
        return b;
    }

    hv::World* world = nullptr;
};

} // namespace hvtest
