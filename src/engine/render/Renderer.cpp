#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

namespace {

// A frame's worth: a village's masonry or a few of the ground's regions.
constexpr size_t UPLOAD_AHEAD_BYTES = 2u << 20;

} // namespace

void Renderer::add_view(RenderView* v) {
    if (v && v != &_main && std::find(_views.begin(), _views.end(), v) == _views.end()) _views.push_back(v);
}

void Renderer::remove_view(RenderView* v) { _views.erase(std::remove(_views.begin(), _views.end(), v), _views.end()); }

void Renderer::draw_frame() {
    _stats = FrameStats();
    for (RenderView* v : _views) {
        if (!v->enabled) continue;
        _list.build(*v, _default_material);
        draw_view(*v, _list, false);
        _stats.add(_list.stats);
    }
    if (!_main.enabled) {
        // Something opaque covers the whole 3D picture (the loading screen): the
        // world is not walked or drawn, the screen is only cleared for the UI,
        // and screenshots wait for a frame that draws it.
        _list.clear();
        clear_main_view();
        end_frame();
        return;
    }
    _list.build(_main, _default_material);
    draw_view(_main, _list, true);
    _stats.add(_list.stats);
    if (!_shots.empty()) {
        Image img = read_main_view();
        std::vector<ScreenshotFn> shots;
        shots.swap(_shots);
        for (auto& fn : shots)
            fn(img);
    }
    if (_uploads_ahead) upload_ahead(UPLOAD_AHEAD_BYTES);
    end_frame();
}

void Renderer::request_screenshot_png(const std::string& path, std::function<void(bool)> done) {
    request_screenshot([path, done](const Image& img) {
        bool ok = !img.empty() && img.save_png(path);
        if (ok) Log::info("render: screenshot saved to " + Files::basename(path));
        if (done) done(ok);
    });
}

} // namespace hv
