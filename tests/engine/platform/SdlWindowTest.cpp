// The desktop backend with a real (hidden) window. Runs under Xvfb through the
// platform smoke test; skipped without a display.
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/platform/SdlPlatform.h"

using namespace hv;

namespace {

TEST(SdlWindow, OpensWithGlAndAppliesWindowSettings) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) {
        // With HV_REQUIRE_GL set, a run that is meant to have a display fails instead of passing
        // by a skip. Both macros return from the test.
        if (std::getenv("HV_REQUIRE_GL")) FAIL() << "no display";
        GTEST_SKIP() << "no display";
    }
    SdlPlatform p;
    WindowConfig wc;
    wc.width = 400;
    wc.height = 300;
    wc.hidden = true;
    ASSERT_TRUE(p.init(wc));
    EXPECT_TRUE(p.has_window());
    EXPECT_TRUE(p.has_gl_context());
    EXPECT_EQ(p.window_size(), glm::ivec2(400, 300));
    // Zero stands for "no resize seen yet" and keeps the loop below polling.
    glm::ivec2 resized(0);
    p.on_resized = [&](glm::ivec2 s) { resized = s; };
    p.set_window_size(320, 200);
    std::vector<InputEvent> evs;
    bool quit = false;
    // The window system may report the new size late, so up to 20 polls are allowed, ending at the
    // first callback.
    for (int i = 0; i < 20 && resized == glm::ivec2(0); ++i)
        p.poll_events(evs, quit);
    EXPECT_EQ(p.window_size(), glm::ivec2(320, 200));
    p.set_clipboard("invite 4821");
    EXPECT_EQ(p.clipboard(), "invite 4821");
    EXPECT_FALSE(p.open_url("file:///etc/passwd"));
    p.set_max_fps(1000);
    p.end_frame();
    p.swap_buffers();
    // Called by hand, not left to the destructor, so that has_window() can be asked afterwards.
    p.shutdown();
    EXPECT_FALSE(p.has_window());
}

} // namespace
