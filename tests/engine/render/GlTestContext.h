#pragma once
// A hidden window with a GL context for render tests. Without a display the
// tests skip, unless HV_REQUIRE_GL is set (the Xvfb run sets it), then they fail.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "engine/platform/SdlPlatform.h"
#include "engine/render/GlRenderer.h"

namespace hvtest {

class GlTestContext {
public:
    static GlTestContext& get() {
        static GlTestContext ctx;
        return ctx;
    }
    bool ok() const { return _ok; }
    hv::SdlPlatform& platform() { return _platform; }

private:
    GlTestContext() {
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) return;
        hv::WindowConfig wc;
        wc.width = 320;
        wc.height = 240;
        wc.hidden = true;
        wc.vsync = false;
        _ok = _platform.init(wc);
    }
    hv::SdlPlatform _platform;
    bool _ok = false;
};

// Skips (or fails under HV_REQUIRE_GL) when no GL context can be had.
#define HV_NEED_GL()                                                                                                   \
    do {                                                                                                               \
        if (!hvtest::GlTestContext::get().ok()) {                                                                      \
            if (std::getenv("HV_REQUIRE_GL")) FAIL() << "no GL context";                                               \
            GTEST_SKIP() << "no display for GL";                                                                       \
        }                                                                                                              \
    } while (0)

} // namespace hvtest
