#pragma once
#include <cstdint>

#include "engine/platform/Platform.h"

struct SDL_Window;
struct _SDL_Sensor;

namespace hv {

// The desktop backend: an SDL2 window with a GL 3.3 core context (falling back
// to OpenGL ES 3.0), keyboard, mouse, touch, text input, clipboard and links.
class SdlPlatform : public Platform {
public:
    SdlPlatform() = default;
    ~SdlPlatform() override;

    // False (and a log line) when there is no display or no suitable GL.
    bool init(const WindowConfig& config) override;
    void shutdown() override;
    bool has_window() const override { return _window != nullptr; }
    bool has_gl_context() const override { return _gl != nullptr; }
    bool is_gl_es() const { return _es; }
    void poll_events(std::vector<InputEvent>& out, bool& quit) override;
    void swap_buffers() override;
    void end_frame() override;
    glm::ivec2 window_size() const override;
    glm::ivec2 drawable_size() const override;
    void set_fullscreen(bool on) override;
    bool is_fullscreen() const override { return _fullscreen; }
    void set_window_size(int w, int h) override;
    void center_window() override;
    void set_vsync(bool on) override;
    void set_mouse_captured(bool on) override;
    bool is_mouse_captured() const override { return _captured; }
    void set_text_input(bool on) override;
    void set_clipboard(const std::string& text) override;
    std::string clipboard() const override;
    bool open_url(const std::string& url) override;
    bool open_file(const std::string& path) override;
    bool has_focus() const override { return _focus; }
    bool has_touch_screen() const override;
    glm::vec3 accel_reading() const override;
    std::string name() const override { return "sdl"; }

    // SDL key codes to the game's (exposed for tests).
    static int32_t map_keycode(int32_t sdl_key);
    static int32_t map_scancode(int sdl_scancode);

private:
    SDL_Window* _window = nullptr;
    void* _gl = nullptr;
    bool _es = false;
    bool _fullscreen = false;
    bool _captured = false;
    bool _focus = true;
    bool _sdl_up = false;
    bool _sensor_up = false;
    ::_SDL_Sensor* _accel = nullptr;
    uint64_t _frame_start = 0;
};

} // namespace hv
