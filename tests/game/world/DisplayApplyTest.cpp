// The window settings put in force on the platform: full screen, the window size
// by the resolution table, vsync and the frame cap, and the title's button text.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/platform/Platform.h"
#include "game/world/SettingsApply.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// A window that only remembers what it was told.
class RecordingPlatform : public HeadlessPlatform {
public:
    bool has_window() const override { return true; }
    void set_fullscreen(bool on) override { full = on; }
    bool is_fullscreen() const override { return full; }
    void set_window_size(int w, int h) override { size = {w, h}; }
    void center_window() override { ++centred; }
    void set_vsync(bool on) override { vsync = on; }
    bool full = false;
    glm::ivec2 size{0};
    int centred = 0;
    bool vsync = true;
};

class DisplayApply : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::set_current(&platform);
        world.settings = std::make_unique<GameSettings>();
    }
    void TearDown() override { Platform::set_current(nullptr); }

    hvtest::UserDirOverride user;
    hvtest::LogCapture log;
    RecordingPlatform platform;
    World world;
};

} // namespace

TEST_F(DisplayApply, FullScreenAndWindowSizesReachThePlatform) {
    world.set_resolution_index(2);
    EXPECT_EQ(world.res_index, 2);
    EXPECT_EQ(platform.size, glm::ivec2(1920, 1080));
    EXPECT_GE(platform.centred, 1);
    EXPECT_FALSE(platform.full);

    world.set_fullscreen(true);
    EXPECT_TRUE(world.fullscreen);
    EXPECT_TRUE(platform.full);
    EXPECT_TRUE(world.settings->getb("display/fullscreen"));
    // Saved: a new settings object reads it back.
    GameSettings again;
    PlayerRecord player;
    ASSERT_TRUE(again.load_file(player, World::CHARACTER_COUNT));
    EXPECT_TRUE(again.getb("display/fullscreen"));
    EXPECT_EQ(again.geti("display/resolution"), 2);

    world.set_fullscreen(false);
    EXPECT_FALSE(platform.full);
    EXPECT_EQ(platform.size, glm::ivec2(1920, 1080));
    // Out of the table's range the index is held to its ends.
    world.set_resolution_index(99);
    EXPECT_EQ(platform.size, glm::ivec2(3840, 2160));
    EXPECT_TRUE(log.contains("settings: display applied — size 3840x2160, windowed, res_index 4, fullscreen false"));
}

TEST_F(DisplayApply, VsyncAndFrameCap) {
    world.set_setting("display/vsync", false);
    EXPECT_FALSE(platform.vsync);
    const int limits[] = {0, 30, 60, 120};
    for (int i = 0; i < 4; ++i) {
        world.set_setting("display/fps_limit", i);
        EXPECT_EQ(platform.max_fps(), limits[i]) << i;
    }
}
