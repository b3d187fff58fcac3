#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"

namespace hv {

// The browser backend: the page's <canvas id="canvas"> with a WebGL 2 context,
// keys, mouse, wheel, touch, focus, full screen, pointer lock and the device's
// motion sensor, all through emscripten's html5 events. The browser paces the
// frames, so end_frame never waits. Only built into the browser build.
class WebPlatform : public Platform {
public:
    WebPlatform() = default;
    ~WebPlatform() override;

    bool init(const WindowConfig& config) override;
    void shutdown() override;
    bool has_window() const override { return _context != 0; }
    bool has_gl_context() const override { return _context != 0; }
    void poll_events(std::vector<InputEvent>& out, bool& quit) override;
    glm::ivec2 window_size() const override { return _css_size; }
    glm::ivec2 drawable_size() const override { return _pixel_size; }
    void set_fullscreen(bool on) override;
    bool is_fullscreen() const override;
    void set_mouse_captured(bool on) override;
    bool is_mouse_captured() const override;
    void set_text_input(bool on) override { _text_input = on; }
    void set_clipboard(const std::string& text) override;
    bool open_url(const std::string& url) override;
    bool has_focus() const override { return _focus; }
    bool has_touch_screen() const override;
    glm::vec3 gravity_reading() const override { return _gravity; }
    glm::vec3 accel_reading() const override { return _accel; }
    std::string name() const override { return "web"; }

    // Event handlers (called by the html5 callbacks).
    bool on_key(int type, const void* ev);
    bool on_mouse(int type, const void* ev);
    bool on_wheel(const void* ev);
    bool on_touch(int type, const void* ev);
    void on_focus(bool focus);
    void on_motion(const void* ev);

private:
    void update_size(bool notify);
    int finger_slot(long id, bool claim);

    intptr_t _context = 0;
    glm::ivec2 _css_size{0};
    glm::ivec2 _pixel_size{0};
    bool _focus = true;
    bool _text_input = false;
    bool _focus_changed = false;
    glm::vec2 _mouse{0.0f};
    glm::vec3 _gravity{0.0f};
    glm::vec3 _accel{0.0f};
    std::vector<InputEvent> _pending;
    std::vector<long> _fingers; // browser touch ids by the game's finger index (-1 free)
};

} // namespace hv
