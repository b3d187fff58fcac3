#pragma once
// The GL entry points the renderer and the UI drawer use. On the desktop they
// come through libepoxy (GL 3.3 core or ES 3.0, whichever the window got); in the
// browser WebGL 2 is ES 3.0 and the functions are emscripten's own.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include <cstring>

namespace hv {

// True on desktop GL, false on OpenGL ES (and WebGL).
inline bool gl_is_desktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

// The context's version as major * 10 + minor (33 for 3.3).
inline int gl_version() {
#ifdef __EMSCRIPTEN__
    return 30;
#else
    return epoxy_gl_version();
#endif
}

inline bool gl_has_extension(const char* name) {
#ifdef __EMSCRIPTEN__
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
#else
    return epoxy_has_gl_extension(name);
#endif
}

// True for a rasteriser that runs on the processor (Mesa's llvmpipe and
// softpipe, SwiftShader), by the context's GL_RENDERER string.
inline bool software_rasteriser(const char* gl_renderer) {
    for (const char* name : {"llvmpipe", "softpipe", "SwiftShader", "swrast"})
        if (std::strstr(gl_renderer, name)) return true;
    return false;
}

// Depth clear value: ES has only the float form, desktop GL 3.3 only the double one.
inline void gl_clear_depth(float d) {
#ifdef __EMSCRIPTEN__
    glClearDepthf(d);
#else
    glClearDepth(double(d));
#endif
}

} // namespace hv
