#pragma once
// A hidden window's GL context drawing into an off-screen picture, for the
// suites that draw a whole screen and check its pixels.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Files.h"
#include "engine/render/Image.h"

// Mesa, X and SDL keep some allocations for the life of the process. Weak, so each
// suite that includes this may carry it and the linker keeps one.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libGLX\nleak:libGL.so\nleak:libEGL\nleak:libgallium\nleak:libLLVM\nleak:libSDL2\nleak:libX11\n"
           "leak:libxcb\nleak:libdbus\nleak:libglapi\nleak:dri\n";
}

namespace hvtest {

// How many pixels of the rectangle (x, y, width, height) pass the test.
inline int count_if(const hv::Image& img, glm::vec4 r, const std::function<bool(glm::u8vec4)>& f) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.w); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.z); ++x)
            n += f(img.pixel(x, y));
    return n;
}

// Saves a screen's English and Hindi pictures as screenshots/<stem>_en.png and
// <stem>_hi.png in the build tree; false when either could not be written.
inline bool save_screenshots(const std::string& stem, const hv::Image& en, const hv::Image& hi) {
    const std::string dir = std::string(HV_BUILD_DIR) + "/screenshots";
    if (!hv::Files::make_dirs(dir)) return false;
    const bool a = en.save_png(dir + "/" + stem + "_en.png");
    const bool b = hi.save_png(dir + "/" + stem + "_hi.png");
    return a && b;
}

class GlCanvas {
public:
    explicit GlCanvas(int w = 1280, int h = 720) : _w(w), _h(h) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        _win = SDL_CreateWindow("test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!_win) return;
        _ctx = SDL_GL_CreateContext(_win);
        if (!_ctx) return;
        glGenFramebuffers(1, &_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glGenRenderbuffers(1, &_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, _rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _rb);
        _ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~GlCanvas() {
        if (_ctx) {
            glDeleteRenderbuffers(1, &_rb);
            glDeleteFramebuffers(1, &_fbo);
            SDL_GL_DeleteContext(_ctx);
        }
        if (_win) SDL_DestroyWindow(_win);
        // SDL_Quit is left out on purpose: it unloads the GL driver, and the leak
        // checker could then no longer tell the driver's own leftovers from ours.
    }
    GlCanvas(const GlCanvas&) = delete;
    GlCanvas& operator=(const GlCanvas&) = delete;

    bool ok() const { return _ok; }
    // The picture drawn so far, top row first.
    hv::Image read() const {
        hv::Image shot;
        shot.create(_w, _h);
        std::vector<uint8_t> rows(static_cast<size_t>(_w) * _h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, _w, _h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        for (int y = 0; y < _h; ++y)
            for (int x = 0; x < _w; ++x) {
                const uint8_t* p = &rows[(static_cast<size_t>(_h - 1 - y) * _w + x) * 4];
                shot.set_pixel(x, y, {p[0], p[1], p[2], 255});
            }
        return shot;
    }

private:
    int _w, _h;
    SDL_Window* _win = nullptr;
    SDL_GLContext _ctx = nullptr;
    GLuint _fbo = 0, _rb = 0;
    bool _ok = false;
};

} // namespace hvtest
