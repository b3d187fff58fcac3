/*
 * Opens an SDL2 window with an OpenGL context and turns SDL's event queue into the engine's
 * InputEvents. init brings up video, window, context and sensor in that order, and shutdown
 * releases whichever of them exist, so a half-finished init and the destructor can both use it.
 * poll_events drains the queue into the caller's list and calls the resize and focus callbacks on
 * the way. end_frame sleeps off what is left of the frame's time, measured from _frame_start,
 * which init sets first.
 */
#include "engine/platform/SdlPlatform.h"

#include <SDL.h>

#include <cctype>
#include <cmath>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/UrlCheck.h"

namespace hv {

namespace {

struct KeyPair {
    SDL_Keycode sdl;
    int32_t key;
};

// Keys that the range tests in map_keycode do not catch, searched in order. SDL's Delete is 127,
// just past the printable range, so it has to be listed. Left and right modifiers share one game
// key.
const KeyPair SPECIAL_KEYS[] = {
    {SDLK_ESCAPE, Key::ESCAPE}, {SDLK_TAB, Key::TAB},           {SDLK_BACKSPACE, Key::BACKSPACE},
    {SDLK_RETURN, Key::ENTER},  {SDLK_KP_ENTER, Key::KP_ENTER}, {SDLK_INSERT, Key::INSERT},
    {SDLK_DELETE, Key::DELETE}, {SDLK_PAUSE, Key::PAUSE},       {SDLK_PRINTSCREEN, Key::PRINT},
    {SDLK_HOME, Key::HOME},     {SDLK_END, Key::END},           {SDLK_LEFT, Key::LEFT},
    {SDLK_UP, Key::UP},         {SDLK_RIGHT, Key::RIGHT},       {SDLK_DOWN, Key::DOWN},
    {SDLK_PAGEUP, Key::PAGEUP}, {SDLK_PAGEDOWN, Key::PAGEDOWN}, {SDLK_LSHIFT, Key::SHIFT},
    {SDLK_RSHIFT, Key::SHIFT},  {SDLK_LCTRL, Key::CTRL},        {SDLK_RCTRL, Key::CTRL},
    {SDLK_LGUI, Key::META},     {SDLK_RGUI, Key::META},         {SDLK_LALT, Key::ALT},
    {SDLK_RALT, Key::ALT},      {SDLK_CAPSLOCK, Key::CAPSLOCK}, {SDLK_KP_PLUS, Key::KP_ADD},
    {SDLK_KP_MINUS, Key::KP_SUBTRACT},
};

// The KMOD masks used here hold a left and a right bit each, so either side sets the flag;
// comparing for equality would demand both sides at once.
void fill_mods(InputEvent& e, uint16_t mod) {
    e.shift = (mod & KMOD_SHIFT) != 0;
    e.ctrl = (mod & KMOD_CTRL) != 0;
    e.alt = (mod & KMOD_ALT) != 0;
    e.meta = (mod & KMOD_GUI) != 0;
}

// 0 stands for a button the game has no number for, such as the side buttons; poll_events drops
// those events.
int map_button(uint8_t b) {
    switch (b) {
    case SDL_BUTTON_LEFT:
        return MouseButton::LEFT;
    case SDL_BUTTON_RIGHT:
        return MouseButton::RIGHT;
    case SDL_BUTTON_MIDDLE:
        return MouseButton::MIDDLE;
    default:
        return 0;
    }
}

// The game keeps button n at bit n - 1. SDL counts middle as 2 and right as 3, so its state word
// is translated bit by bit rather than copied.
int button_mask(uint32_t state) {
    int m = 0;
    if (state & SDL_BUTTON_LMASK) m |= 1 << (MouseButton::LEFT - 1);
    if (state & SDL_BUTTON_RMASK) m |= 1 << (MouseButton::RIGHT - 1);
    if (state & SDL_BUTTON_MMASK) m |= 1 << (MouseButton::MIDDLE - 1);
    return m;
}

} // namespace

int32_t SdlPlatform::map_keycode(int32_t k) {
    // SDL names letter keys by their lower-case ASCII code, the game by upper case: 'a' is 97 and
    // gives 65. This must come before the printable range below, which would pass lower case
    // through unchanged.
    if (k >= 'a' && k <= 'z') return k - 32;
    if (k >= 32 && k < 127) return k;
    // SDL numbers F1 to F12 in a row, so F5 is 4 past SDLK_F1 and gives Key::f(5).
    if (k >= SDLK_F1 && k <= SDLK_F12) return Key::f(int(k - SDLK_F1) + 1);
    for (const auto& p : SPECIAL_KEYS)
        if (p.sdl == k) return p.key;
    return Key::NONE;
}

int32_t SdlPlatform::map_scancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key::A + (sc - SDL_SCANCODE_A);
    // Scancodes run 1 to 9 and then 0, unlike ASCII, so 0 needs a test of its own.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return Key::K1 + (sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return Key::K0;
    // Letters and digits above keep their place on any layout. The rest go through the current
    // layout's key code, so punctuation follows the layout.
    return map_keycode(SDL_GetKeyFromScancode(SDL_Scancode(sc)));
}

SdlPlatform::~SdlPlatform() { shutdown(); }

// On failure the error is logged, whatever was already created is released and false comes back. A
// missing sensor does not count as failure.
bool SdlPlatform::init(const WindowConfig& c) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::error(std::string("platform: could not start the video system: ") + SDL_GetError());
        return false;
    }
    // Set once SDL_Init has succeeded, so that shutdown gives back just what was taken; the
    // clipboard methods test it too.
    _sdl_up = true;
    // With high DPI allowed, the drawable may have more pixels than the window has units, so
    // window_size and drawable_size can differ.
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (c.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (c.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (c.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int pos = c.centered ? int(SDL_WINDOWPOS_CENTERED) : int(SDL_WINDOWPOS_UNDEFINED);
    // Width and height fall back separately: 800 by 0 becomes 800 by 720.
    int w = c.width > 0 ? c.width : 1280, h = c.height > 0 ? c.height : 720;

    // Desktop GL 3.3 core first, then OpenGL ES 3.0 (both run the same shaders).
    struct Try {
        int profile, major, minor;
    } tries[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
    // SDL reads these attributes when it creates the window, so they are set first, and a failed
    // context means destroying the window before the next profile is tried. A window that cannot
    // be created at all ends the tries.
    for (const Try& t : tries) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, t.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, t.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, t.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // No depth in the window: the 3D views draw into targets with a depth of
        // their own and the window only takes their picture and the UI over it.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        _window = SDL_CreateWindow(c.title.c_str(), pos, pos, w, h, flags);
        if (!_window) break;
        _gl = SDL_GL_CreateContext(_window);
        if (_gl) {
            _es = t.profile == SDL_GL_CONTEXT_PROFILE_ES;
            break;
        }
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    // The error text is read before shutdown, whose own SDL calls could replace it.
    if (!_window || !_gl) {
        Log::error(std::string("platform: could not open a window with OpenGL 3.3 or ES 3.0: ") + SDL_GetError());
        shutdown();
        return false;
    }
    SDL_GL_MakeCurrent(_window, _gl);
    _fullscreen = c.fullscreen;
    // Needs the context made current above, since the swap interval belongs to the current
    // context.
    set_vsync(c.vsync);
    set_max_fps(c.max_fps);
    _frame_start = SDL_GetPerformanceCounter();
    // SDL may start with text input on; turned off here, TEXT events wait for
    // set_text_input(true).
    SDL_StopTextInput();
    // The accelerometer steers by tilt on phones and tablets; most desktops have none.
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
        _sensor_up = true;
        // Stops at the first accelerometer that opens; one that fails to open leaves _accel null
        // and the search goes on.
        for (int i = 0; i < SDL_NumSensors() && !_accel; ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) _accel = SDL_SensorOpen(i);
    }
    return true;
}

// Direct devices are screens touched where the picture is. Trackpads report another type and do
// not count.
bool SdlPlatform::has_touch_screen() const {
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    return false;
}

// A zero vector means there is no reading: no sensor, a failed read or a value that is not finite.
// A single bad axis discards all three.
glm::vec3 SdlPlatform::accel_reading() const {
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (!_accel || SDL_SensorGetData(_accel, v, 3) != 0) return glm::vec3(0.0f);
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return glm::vec3(0.0f);
    return {v[0], v[1], v[2]};
}

// The context goes before its window and the sensor before its subsystem. Handles and flags are
// cleared on the way, so a second call, such as the destructor's after an explicit shutdown, does
// nothing.
void SdlPlatform::shutdown() {
    if (_gl) SDL_GL_DeleteContext(_gl);
    _gl = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
    if (_accel) SDL_SensorClose(_accel);
    _accel = nullptr;
    if (_sensor_up) SDL_QuitSubSystem(SDL_INIT_SENSOR);
    _sensor_up = false;
    if (_sdl_up) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    _sdl_up = false;
}

// Events are appended to out, which is not cleared here, while quit is reset on entry and so
// speaks for this call alone.
void SdlPlatform::poll_events(std::vector<InputEvent>& out, bool& quit) {
    quit = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            // SDL sends this event for changes made by the player and by the program alike, with
            // the size in window units rather than pixels.
            if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && on_resized)
                on_resized(glm::ivec2(ev.window.data1, ev.window.data2));
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                _focus = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                if (on_focus_changed) on_focus_changed(_focus);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            InputEvent e = InputEvent::key(map_keycode(ev.key.keysym.sym), ev.type == SDL_KEYDOWN, ev.key.repeat != 0);
            e.physical_keycode = map_scancode(ev.key.keysym.scancode);
            fill_mods(e, ev.key.keysym.mod);
            // One known code is enough. On a French layout the key giving é has key code 233,
            // which maps to NONE, but its scancode is that of the 2 key, so the event is kept.
            if (e.keycode != Key::NONE || e.physical_keycode != Key::NONE) out.push_back(e);
            break;
        }
        case SDL_TEXTINPUT: {
            InputEvent e;
            e.type = InputEvent::Type::TEXT;
            e.text = ev.text.text;
            out.push_back(e);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID) break; // touches come as touches
            int b = map_button(ev.button.button);
            if (!b) break;
            InputEvent e = InputEvent::mouse_button(b, ev.type == SDL_MOUSEBUTTONDOWN,
                                                    glm::vec2(float(ev.button.x), float(ev.button.y)));
            // A third quick click has a count of 3 and is marked as well; releases are not.
            e.double_click = ev.button.clicks >= 2 && e.pressed;
            // SDL's mouse button events carry no modifiers, so the current keyboard state is asked
            // instead.
            fill_mods(e, uint16_t(SDL_GetModState()));
            out.push_back(e);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
            int x = 0, y = 0;
            // Wheel events are placed at the pointer's current position, asked for separately.
            SDL_GetMouseState(&x, &y);
            // A scroll becomes a press and a release of a wheel button, so it leaves no button
            // held. The distance travels in factor on both.
            auto wheel = [&](int button, float amount) {
                InputEvent e = InputEvent::mouse_button(button, true, glm::vec2(float(x), float(y)));
                e.factor = amount;
                out.push_back(e);
                e.pressed = false;
                out.push_back(e);
            };
            // Undoes the sign change of systems with reversed scrolling: a flipped y of -3 becomes
            // 3 and gives WHEEL_UP with factor 3.
            int dy = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
            if (dy > 0) wheel(MouseButton::WHEEL_UP, float(dy));
            if (dy < 0) wheel(MouseButton::WHEEL_DOWN, float(-dy));
            if (ev.wheel.x > 0) wheel(MouseButton::WHEEL_RIGHT, float(ev.wheel.x));
            if (ev.wheel.x < 0) wheel(MouseButton::WHEEL_LEFT, float(-ev.wheel.x));
            break;
        }
        case SDL_MOUSEMOTION: {
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            InputEvent e = InputEvent::motion(glm::vec2(float(ev.motion.x), float(ev.motion.y)),
                                              glm::vec2(float(ev.motion.xrel), float(ev.motion.yrel)));
            e.button_mask = button_mask(ev.motion.state);
            out.push_back(e);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            // SDL gives finger positions and moves as fractions of the window. At a width of 1280,
            // x of 0.25 becomes 320, the same units as the mouse.
            glm::vec2 size(window_size());
            glm::vec2 pos(ev.tfinger.x * size.x, ev.tfinger.y * size.y);
            // Finger ids are 64 bits wide; keeping the low 31 makes an index that is not negative.
            int index = int(ev.tfinger.fingerId & 0x7fffffff);
            if (ev.type == SDL_FINGERMOTION)
                out.push_back(InputEvent::drag(index, pos, glm::vec2(ev.tfinger.dx * size.x, ev.tfinger.dy * size.y)));
            else
                out.push_back(InputEvent::touch(index, ev.type == SDL_FINGERDOWN, pos));
            break;
        }
        default:
            break;
        }
    }
}

void SdlPlatform::swap_buffers() {
    if (_window) SDL_GL_SwapWindow(_window);
}

// With a cap of 60 the budget is about 16.67 ms; a frame that took 10 ms leaves 6.67, cut to a
// sleep of 6 whole milliseconds. A cap of 0 or less means no sleep.
void SdlPlatform::end_frame() {
    uint64_t freq = SDL_GetPerformanceFrequency();
    if (_max_fps > 0 && freq > 0) {
        double budget = 1.0 / double(_max_fps);
        double spent = double(SDL_GetPerformanceCounter() - _frame_start) / double(freq);
        if (spent < budget) SDL_Delay(uint32_t((budget - spent) * 1000.0));
    }
    // The clock restarts after the sleep, so lateness in one frame is not taken out of the next.
    _frame_start = SDL_GetPerformanceCounter();
}

// Window units, as used by mouse positions; zero by zero without a window.
glm::ivec2 SdlPlatform::window_size() const {
    int w = 0, h = 0;
    if (_window) SDL_GetWindowSize(_window, &w, &h);
    return {w, h};
}

// Real pixels, the measure GL viewports need. On a display with a scale of 2, a window of 1280 by
// 720 can give 2560 by 1440.
glm::ivec2 SdlPlatform::drawable_size() const {
    int w = 0, h = 0;
    if (_window) SDL_GL_GetDrawableSize(_window, &w, &h);
    return {w, h};
}

// The desktop's video mode is kept and the window stretched over it. _fullscreen changes only when
// SDL agrees, so is_fullscreen stays true to the window after a refusal.
void SdlPlatform::set_fullscreen(bool on) {
    if (!_window) return;
    if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        _fullscreen = on;
    else
        Log::warning(std::string("platform: could not change full screen: ") + SDL_GetError());
}

void SdlPlatform::set_window_size(int w, int h) {
    if (_window && w > 0 && h > 0) SDL_SetWindowSize(_window, w, h);
}

void SdlPlatform::center_window() {
    if (_window) SDL_SetWindowPosition(_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// With an interval of -1 a frame that misses the refresh is shown at once instead of waiting for
// the next one.
void SdlPlatform::set_vsync(bool on) {
    if (!_gl) return;
    // Adaptive vsync first; plain vsync where the driver lacks it.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

// Relative mode hides the pointer and keeps motion coming at the window's edge. _captured keeps
// its old value if SDL refuses.
void SdlPlatform::set_mouse_captured(bool on) {
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0) _captured = on;
}

void SdlPlatform::set_text_input(bool on) {
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

// The own copy lets copy and paste work inside the game before SDL is up or when the system holds
// no text.
void SdlPlatform::set_clipboard(const std::string& text) {
    _clipboard = text;
    if (_sdl_up) SDL_SetClipboardText(text.c_str());
}

std::string SdlPlatform::clipboard() const {
    if (!_sdl_up || !SDL_HasClipboardText()) return _clipboard;
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    // SDL allocated the text, so SDL has to free it; s already holds a copy.
    SDL_free(t);
    return s;
}

bool SdlPlatform::open_url(const std::string& url) {
    // The check comes first, so a refused text does not reach the system's link handler.
    if (!is_openable_url(url)) {
        Log::warning("platform: refusing to open a link that is not plain http(s)");
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::warning(std::string("platform: could not open the link: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool SdlPlatform::open_file(const std::string& path) {
    // Only an absolute path to a plain file, handed on as a file link with every byte
    // outside the safe set escaped, so no part of a name reads as anything else.
    if (path.empty() || path[0] != '/' || path.size() > 2048 || !Files::exists(path) || Files::is_dir(path))
        return false;
    std::string url = "file://";
    // The bytes are taken as unsigned: std::isalnum must not get a negative value, and c >> 4 has
    // to stay within 0 to 15 to index HEX.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            // A space, 0x20, becomes %20, and the two UTF-8 bytes of é become %C3%A9.
            static const char* HEX = "0123456789ABCDEF";
            url += '%';
            url += HEX[c >> 4];
            url += HEX[c & 15];
        }
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::warning(std::string("platform: could not open the file: ") + SDL_GetError());
        return false;
    }
    return true;
}

} // namespace hv
