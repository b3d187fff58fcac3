#pragma once
// The renderer a drawing benchmark measures: GL in a hidden window when there is
// a display (run the bench under tests/run_xvfb.sh for software-GL figures), else
// the null renderer, which walks the same scene and counts the same draws.
#include <cstdlib>
#include <memory>

#include "engine/platform/Platform.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/NullRenderer.h"

namespace hvbench {

// `gl_ok` tells which one came back.
inline std::unique_ptr<hv::Renderer> open_renderer(hv::SdlPlatform& platform, int w, int h, bool& gl_ok) {
    gl_ok = false;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        hv::WindowConfig wc;
        wc.width = w;
        wc.height = h;
        wc.hidden = true;
        wc.vsync = false;
        gl_ok = platform.init(wc);
    }
    std::unique_ptr<hv::Renderer> r;
    if (gl_ok) {
        auto gl = std::make_unique<hv::GlRenderer>();
        gl_ok = gl->init();
        gl->set_screen_size({w, h});
        r = std::move(gl);
    }
    if (!gl_ok) r = std::make_unique<hv::NullRenderer>();
    r->main_view().size = {w, h};
    return r;
}

} // namespace hvbench
