#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/FrameStats.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderView.h"

namespace hv {

// Draws views. `draw_frame` draws every enabled off-screen view, then the main
// view (while it is switched off, the screen is only cleared); statistics are
// the sum. Screenshots are taken of the main view after
// the next drawn frame. Two kinds: GlRenderer (a GL 3.3 / ES 3.0 context) and
// NullRenderer (no GPU, same lists and statistics).
class Renderer {
public:
    using ScreenshotFn = std::function<void(const Image&)>;
    virtual ~Renderer() {
        if (_current == this) _current = nullptr;
    }

    virtual bool init() { return true; }
    virtual std::string name() const = 0;

    // The renderer that draws the running game's frames, for code that needs its views
    // (render scale, off-screen previews, photos). The program sets it; tests may.
    static Renderer* current() { return _current; }
    static void set_current(Renderer* r) { _current = r; }

    RenderView& main_view() { return _main; }
    // Off-screen views are owned by the caller; remove them before they go.
    void add_view(RenderView* v);
    void remove_view(RenderView* v);

    // Seconds given to shaders as u_time.
    void set_time(double t) { _time = t; }
    void draw_frame();
    const FrameStats& stats() const { return _stats; }

    // Calls `fn` with the main view's picture once the next frame is drawn.
    void request_screenshot(ScreenshotFn fn) { _shots.push_back(std::move(fn)); }
    // Same, written as a PNG to a real path; `done` (optional) hears whether it worked.
    void request_screenshot_png(const std::string& path, std::function<void(bool)> done = nullptr);

    // Cheap shading for slow machines (the Low preset): shaders built with
    // LOW_DETAIL take their short paths (one ground texture, fog of one colour).
    void set_low_detail(bool on) { _low_detail = on; }
    bool low_detail() const { return _low_detail; }

    // Once the world is built: meshes that give up their arrays go to the GPU a
    // few at a time after each frame instead of at their first draw, so no copy
    // of them waits on the CPU for the place to come into view.
    void set_uploads_ahead(bool on) { _uploads_ahead = on; }

    // The material used for meshes without one.
    const Material& default_material() const { return _default_material; }

protected:
    virtual void draw_view(RenderView& v, RenderList& list, bool is_main) = 0;
    // The screen with no 3D picture, ready for the UI (the main view switched off).
    virtual void clear_main_view() {}
    virtual Image read_main_view() = 0;
    virtual void end_frame() {}
    // Sends up waiting meshes of about `bytes` on the CPU between them.
    virtual void upload_ahead(size_t bytes) { (void)bytes; }

    RenderView _main;
    std::vector<RenderView*> _views;
    double _time = 0.0;
    FrameStats _stats;
    Material _default_material;
    bool _low_detail = false;
    bool _uploads_ahead = false;

private:
    static inline Renderer* _current = nullptr;
    RenderList _list;
    std::vector<ScreenshotFn> _shots;
};

} // namespace hv
