#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/InputEvent.h"

namespace hv {

struct WindowConfig {
    std::string title = "Hillvane Drive";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
    bool centered = true;
    bool resizable = true;
    int max_fps = 0; // 0: no cap beyond vsync
    // Hidden windows still get a GL context (tests draw into them under Xvfb).
    bool hidden = false;
};

// Everything the game needs from the machine it runs on: a window with a GL
// context, events, the clipboard, opening links. The desktop backend sits on
// SDL2; the headless one has no window at all. Nothing else in the engine or
// the game calls the system for these.
class Platform {
public:
    virtual ~Platform() {
        if (_current == this) _current = nullptr;
    }
    // The platform the running game's window lives on, for the settings that change
    // the window (full screen, size, vsync, frame cap). The program sets it; tests may.
    static Platform* current() { return _current; }
    static void set_current(Platform* p) { _current = p; }
    virtual bool init(const WindowConfig& config) = 0;
    virtual void shutdown() {}
    virtual bool has_window() const = 0;
    // Collects pending events; sets `quit` when the user closed the window.
    virtual void poll_events(std::vector<InputEvent>& out, bool& quit) = 0;
    virtual void swap_buffers() {}
    virtual glm::ivec2 window_size() const = 0;
    virtual glm::ivec2 drawable_size() const { return window_size(); }
    virtual void set_fullscreen(bool /*on*/) {}
    virtual bool is_fullscreen() const { return false; }
    virtual void set_window_size(int /*w*/, int /*h*/) {}
    virtual void center_window() {}
    virtual void set_vsync(bool /*on*/) {}
    virtual void set_mouse_captured(bool /*on*/) {}
    virtual bool is_mouse_captured() const { return false; }
    virtual void set_text_input(bool /*on*/) {}
    virtual void set_clipboard(const std::string& text) { _clipboard = text; }
    virtual std::string clipboard() const { return _clipboard; }
    // Opens an http(s) link in the user's browser; anything else is refused
    // (see is_openable_url). Headless: refused.
    virtual bool open_url(const std::string& /*url*/) { return false; }
    // Opens a file of the player's own (a saved photo) in the system's viewer; false
    // where the platform has none (headless, phones) or the file is not a plain file.
    virtual bool open_file(const std::string& /*path*/) { return false; }
    virtual bool has_focus() const { return true; }
    virtual std::string name() const = 0;
    // Caps the frame rate (0 = no cap); `end_frame` waits out the rest of the frame.
    virtual void set_max_fps(int fps) { _max_fps = fps > 0 ? fps : 0; }
    int max_fps() const { return _max_fps; }
    virtual void end_frame() {}
    // True when a GL 3.3 core (or ES 3.0) context is current.
    virtual bool has_gl_context() const { return false; }
    // Whether a touch screen is attached (phones, tablets, touch laptops).
    virtual bool has_touch_screen() const { return false; }
    // The device's gravity and accelerometer readings in its own axes (x across the
    // screen, y along it, z out of it), m/s^2; zero where the device has no such sensor.
    virtual glm::vec3 gravity_reading() const { return glm::vec3(0.0f); }
    virtual glm::vec3 accel_reading() const { return glm::vec3(0.0f); }

    // Window changes, heard during poll_events.
    std::function<void(glm::ivec2)> on_resized;
    std::function<void(bool)> on_focus_changed;

protected:
    std::string _clipboard;
    int _max_fps = 0;

private:
    static inline Platform* _current = nullptr;
};

// No window, no events: tests, benchmarks and `--headless` runs.
class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(int w = 1280, int h = 720) : _size(w, h) {}
    bool init(const WindowConfig& config) override {
        _size = {config.width, config.height};
        return true;
    }
    bool has_window() const override { return false; }
    void poll_events(std::vector<InputEvent>& out, bool& quit) override {
        out.insert(out.end(), _queued.begin(), _queued.end());
        _queued.clear();
        quit = false;
    }
    glm::ivec2 window_size() const override { return _size; }
    void set_window_size(int w, int h) override { _size = {w, h}; }
    std::string name() const override { return "headless"; }
    // Tests feed events as if a user made them.
    void queue_event(const InputEvent& ev) { _queued.push_back(ev); }

private:
    glm::ivec2 _size;
    std::vector<InputEvent> _queued;
};

} // namespace hv
