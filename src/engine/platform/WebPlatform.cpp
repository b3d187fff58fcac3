/*
 * Runs the platform layer inside a browser page through Emscripten, with WebGL 2 on the canvas.
 * init registers the callbacks with this object as their user data; they forward to the on_
 * methods, which queue InputEvents in _pending until poll_events hands them over and empties the
 * queue. Focus changes wait for the poll as a flag, and the canvas size is compared there too, so
 * the game's callbacks run from its own poll. The object must stay at its address until shutdown
 * has removed the listeners.
 */
#include "engine/platform/WebPlatform.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/UrlCheck.h"
#include "engine/platform/WebKeys.h"

namespace hv {

namespace {

const char* CANVAS = "#canvas";
// Past this many device pixels per CSS pixel the picture gains little and a
// software-drawn frame costs a great deal.
constexpr double MAX_PIXEL_RATIO = 2.0;

// The browser counts left 0, middle 1, right 2. A result of 0 means no game button, and on_mouse
// then leaves the event to the browser.
int map_button(unsigned short b) {
    switch (b) {
    case 0:
        return MouseButton::LEFT;
    case 1:
        return MouseButton::MIDDLE;
    case 2:
        return MouseButton::RIGHT;
    default:
        return 0;
    }
}

// The browser's mask has right at 2 and middle at 4, another order than the button numbers in
// map_button, so the two cannot share a table.
int button_mask(unsigned short buttons) {
    int m = 0;
    if (buttons & 1) m |= 1 << (MouseButton::LEFT - 1);
    if (buttons & 2) m |= 1 << (MouseButton::RIGHT - 1);
    if (buttons & 4) m |= 1 << (MouseButton::MIDDLE - 1);
    return m;
}

// A template because the key and mouse events are unrelated structs that happen to name these four
// fields alike.
template <class E> void fill_mods(InputEvent& e, const E& ev) {
    e.shift = ev.shiftKey;
    e.ctrl = ev.ctrlKey;
    e.alt = ev.altKey;
    e.meta = ev.metaKey;
}

WebPlatform* self(void* user) { return static_cast<WebPlatform*>(user); }

// The returned value tells Emscripten whether the event was used up; true stops the browser's
// default action for it.
EM_BOOL key_cb(int type, const EmscriptenKeyboardEvent* ev, void* user) { return self(user)->on_key(type, ev); }
EM_BOOL mouse_cb(int type, const EmscriptenMouseEvent* ev, void* user) { return self(user)->on_mouse(type, ev); }
EM_BOOL wheel_cb(int, const EmscriptenWheelEvent* ev, void* user) { return self(user)->on_wheel(ev); }
EM_BOOL touch_cb(int type, const EmscriptenTouchEvent* ev, void* user) { return self(user)->on_touch(type, ev); }
EM_BOOL focus_cb(int type, const EmscriptenFocusEvent*, void* user) {
    self(user)->on_focus(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
}
EM_BOOL motion_cb(int, const EmscriptenDeviceMotionEvent* ev, void* user) {
    self(user)->on_motion(ev);
    return EM_FALSE;
}
EM_BOOL context_lost_cb(int, const void*, void*) {
    Log::warning("platform: the browser took the graphics context away; reload the page to go on");
    return EM_TRUE;
}

} // namespace

EM_JS(int, hv_web_touch_screen, (), {
    return (navigator.maxTouchPoints > 0 || ("ontouchstart" in window)) ? 1 : 0;
});
// The write finishes later and the browser may refuse it, for instance without a recent click. The
// empty catch keeps that from surfacing as an unhandled error; the game still has its own copy in
// _clipboard.
EM_JS(void, hv_web_copy_text, (const char* text), {
    var t = UTF8ToString(text);
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(t).catch(function() {});
});
EM_JS(int, hv_web_open_link, (const char* url), {
    var w = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return w === null ? 0 : 1;
});

WebPlatform::~WebPlatform() { shutdown(); }

bool WebPlatform::init(const WindowConfig& c) {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 2;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.depth = EM_TRUE;
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;
    // Keeps the last frame readable, so the page (and its checks) can take a picture.
    a.preserveDrawingBuffer = EM_TRUE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    _context = emscripten_webgl_create_context(CANVAS, &a);
    // Failure comes back as zero or a negative number. It is stored as 0 because shutdown takes a
    // nonzero _context as a live one.
    if (_context <= 0) {
        _context = 0;
        Log::error("platform: this browser cannot give the page WebGL 2");
        return false;
    }
    emscripten_webgl_make_context_current(_context);
    emscripten_set_window_title(c.title.c_str());
    // Sets the first size without calling on_resized, which is kept for later changes.
    update_size(false);

    // Keys and focus are heard on the window, so keys arrive whichever element of the page has the
    // focus. The pointer is heard on the canvas, so its positions count from the canvas corner.
    const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(win, this, EM_TRUE, key_cb);
    emscripten_set_keyup_callback(win, this, EM_TRUE, key_cb);
    emscripten_set_mousedown_callback(CANVAS, this, EM_TRUE, mouse_cb);
    emscripten_set_mouseup_callback(CANVAS, this, EM_TRUE, mouse_cb);
    emscripten_set_mousemove_callback(CANVAS, this, EM_TRUE, mouse_cb);
    emscripten_set_dblclick_callback(CANVAS, this, EM_TRUE, mouse_cb);
    emscripten_set_wheel_callback(CANVAS, this, EM_TRUE, wheel_cb);
    emscripten_set_touchstart_callback(CANVAS, this, EM_TRUE, touch_cb);
    emscripten_set_touchend_callback(CANVAS, this, EM_TRUE, touch_cb);
    emscripten_set_touchmove_callback(CANVAS, this, EM_TRUE, touch_cb);
    emscripten_set_touchcancel_callback(CANVAS, this, EM_TRUE, touch_cb);
    emscripten_set_focus_callback(win, this, EM_TRUE, focus_cb);
    emscripten_set_blur_callback(win, this, EM_TRUE, focus_cb);
    emscripten_set_devicemotion_callback(this, EM_TRUE, motion_cb);
    emscripten_set_webglcontextlost_callback(CANVAS, this, EM_TRUE,
                                             reinterpret_cast<em_webgl_context_callback>(context_lost_cb));
    return true;
}

// Listeners go first, so that no callback reaches the object once it is shut down. The call
// removes all listeners set through this Emscripten interface, not just the ones from init. With
// _context at 0 a second call returns at once.
void WebPlatform::shutdown() {
    if (!_context) return;
    emscripten_html5_remove_all_event_listeners();
    emscripten_webgl_destroy_context(_context);
    _context = 0;
}

// Keeps two sizes: CSS units for layout and pointer positions, pixels for drawing. A canvas of 800
// by 600 at a device ratio of 3 is held to 2 and drawn at 1600 by 1200.
void WebPlatform::update_size(bool notify) {
    double w = 0.0, h = 0.0;
    emscripten_get_element_css_size(CANVAS, &w, &h);
    if (w < 1.0 || h < 1.0) {
        w = 1280.0;
        h = 720.0;
    }
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, MAX_PIXEL_RATIO);
    const glm::ivec2 css(int(std::lround(w)), int(std::lround(h)));
    const glm::ivec2 px(int(std::lround(w * ratio)), int(std::lround(h * ratio)));
    // Setting a canvas size clears its picture, even to the same numbers, so it is done on a real
    // change only.
    if (css == _css_size && px == _pixel_size) return;
    _css_size = css;
    _pixel_size = px;
    emscripten_set_canvas_element_size(CANVAS, px.x, px.y);
    // The listener gets the CSS size, and is also called when just the pixel ratio has changed.
    if (notify && on_resized) on_resized(css);
}

// Size and focus callbacks run before the queued input is handed over. quit stays false, as
// nothing here ends the game.
void WebPlatform::poll_events(std::vector<InputEvent>& out, bool& quit) {
    quit = false;
    update_size(true);
    if (_focus_changed) {
        // Cleared before the callback, so a change raised during it is kept for the next poll.
        // Focus lost and regained between two polls gives one call, with the final state.
        _focus_changed = false;
        if (on_focus_changed) on_focus_changed(_focus);
    }
    out.insert(out.end(), _pending.begin(), _pending.end());
    _pending.clear();
}

// Queues the key and perhaps a TEXT event after it, then returns whether the browser should leave
// the key alone.
bool WebPlatform::on_key(int type, const void* p) {
    const auto& ev = *static_cast<const EmscriptenKeyboardEvent*>(p);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    int32_t key = WebKeys::key(ev.key);
    const int32_t place = WebKeys::code(ev.code);
    // A key whose meaning has no game code goes by its place: é on a French layout sits at
    // "Digit2" and gives the code for 2.
    if (key == Key::NONE) key = place;
    // Shifted digits keep their digit, as a desktop key code does.
    if (place >= Key::K0 && place <= Key::K9 && ev.shiftKey) key = place;
    if (key == Key::NONE && place == Key::NONE) return EM_FALSE;
    InputEvent e = InputEvent::key(key, down, ev.repeat);
    // Some keyboards, on-screen ones among them, send no place; the meaning then serves for both.
    e.physical_keycode = place != Key::NONE ? place : key;
    fill_mods(e, ev);
    _pending.push_back(e);
    // Text comes from presses, including repeats, while text input is on. Names such as "Enter"
    // are not one code point and give 0, so they type nothing, and shortcuts with Ctrl or Meta are
    // left out.
    if (down && _text_input && !ev.ctrlKey && !ev.metaKey) {
        const uint32_t c = WebKeys::single_code_point(ev.key);
        if (c >= 32 && c != 127) {
            InputEvent t;
            t.type = InputEvent::Type::TEXT;
            t.text = ev.key;
            _pending.push_back(t);
        }
    }
    // The browser keeps its own shortcuts (reload, its tools, full screen by F11).
    if (ev.ctrlKey || ev.metaKey) return EM_FALSE;
    // The game has already been given these keys above; returning false just lets the browser act
    // on them as well.
    if (key == Key::f(5) || key == Key::f(11) || key == Key::f(12)) return EM_FALSE;
    return EM_TRUE;
}

bool WebPlatform::on_mouse(int type, const void* p) {
    const auto& ev = *static_cast<const EmscriptenMouseEvent*>(p);
    const glm::vec2 pos(float(ev.targetX), float(ev.targetY));
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        const glm::vec2 rel(float(ev.movementX), float(ev.movementY));
        // Under pointer lock the pointer stays put and only moves count.
        const glm::vec2 at = is_mouse_captured() ? _mouse : pos;
        // _mouse holds the last free position, which moves and clicks go on reporting while the
        // pointer is locked.
        if (!is_mouse_captured()) _mouse = pos;
        InputEvent e = InputEvent::motion(at, rel);
        e.button_mask = button_mask(ev.buttons);
        fill_mods(e, ev);
        _pending.push_back(e);
        return EM_TRUE;
    }
    const int b = map_button(ev.button);
    if (!b) return EM_FALSE;
    if (!is_mouse_captured()) _mouse = pos;
    if (type == EMSCRIPTEN_EVENT_DBLCLICK) {
        // The browser's own second click has already come as down and up; the game
        // hears the double click on a press, as on the desktop.
        InputEvent e = InputEvent::mouse_button(b, true, _mouse);
        // A double click thus reaches the game as two ordinary clicks and then this marked press
        // with its release, which leaves the button up.
        e.double_click = true;
        fill_mods(e, ev);
        _pending.push_back(e);
        e.pressed = false;
        e.double_click = false;
        _pending.push_back(e);
        return EM_TRUE;
    }
    InputEvent e = InputEvent::mouse_button(b, type == EMSCRIPTEN_EVENT_MOUSEDOWN, _mouse);
    fill_mods(e, ev);
    _pending.push_back(e);
    return EM_TRUE;
}

bool WebPlatform::on_wheel(const void* p) {
    const auto& ev = *static_cast<const EmscriptenWheelEvent*>(p);
    const glm::vec2 pos(float(ev.mouse.targetX), float(ev.mouse.targetY));
    // A press and a release together, so no wheel button stays down. A diagonal scroll sends one
    // pair for each axis.
    auto wheel = [&](int button, float amount) {
        InputEvent e = InputEvent::mouse_button(button, true, pos);
        e.factor = amount;
        _pending.push_back(e);
        e.pressed = false;
        _pending.push_back(e);
    };
    // One notch of a mouse wheel is one step whatever the browser's unit.
    if (ev.deltaY < 0.0) wheel(MouseButton::WHEEL_UP, 1.0f);
    if (ev.deltaY > 0.0) wheel(MouseButton::WHEEL_DOWN, 1.0f);
    if (ev.deltaX > 0.0) wheel(MouseButton::WHEEL_RIGHT, 1.0f);
    if (ev.deltaX < 0.0) wheel(MouseButton::WHEEL_LEFT, 1.0f);
    return EM_TRUE;
}

// Browser touch ids can be any number, while the game gets small slots that are used again.
// Fingers 7 and 9 take slots 0 and 1; when 7 lifts, a new finger 12 takes slot 0 and 9 keeps slot
// 1. Without claim an unknown finger gives -1.
int WebPlatform::finger_slot(long id, bool claim) {
    for (size_t i = 0; i < _fingers.size(); ++i)
        if (_fingers[i] == id) return int(i);
    if (!claim) return -1;
    for (size_t i = 0; i < _fingers.size(); ++i)
        if (_fingers[i] == -1) {
            _fingers[i] = id;
            return int(i);
        }
    _fingers.push_back(id);
    return int(_fingers.size() - 1);
}

bool WebPlatform::on_touch(int type, const void* p) {
    const auto& ev = *static_cast<const EmscriptenTouchEvent*>(p);
    // Emscripten's event holds at most 32 touches, so the count is kept within the array.
    const int n = std::clamp(ev.numTouches, 0, 32);
    for (int i = 0; i < n; ++i) {
        const EmscriptenTouchPoint& t = ev.touches[i];
        // The list also holds fingers that did not cause this event; without this test a second
        // finger landing would press the first one again.
        if (!t.isChanged) continue;
        const glm::vec2 pos(float(t.targetX), float(t.targetY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            const int slot = finger_slot(t.identifier, true);
            _pending.push_back(InputEvent::touch(slot, true, pos));
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            const int slot = finger_slot(t.identifier, false);
            // A finger whose start was not seen has no slot, and its moves are ignored.
            if (slot < 0) continue;
            // The browser gives no per-finger move; the last place known gives it.
            glm::vec2 rel(0.0f);
            for (auto it = _pending.rbegin(); it != _pending.rend(); ++it)
                if ((it->type == InputEvent::Type::DRAG || it->type == InputEvent::Type::TOUCH) && it->index == slot) {
                    rel = pos - it->position;
                    break;
                }
            InputEvent d = InputEvent::drag(slot, pos, rel);
            _pending.push_back(d);
        } else {
            // Both the end and the cancel of a touch come here, so a touch the system takes away
            // still reaches the game as a release.
            const int slot = finger_slot(t.identifier, false);
            if (slot < 0) continue;
            // The entry is marked free rather than erased, since erasing would renumber the
            // fingers still down.
            _fingers[size_t(slot)] = -1;
            _pending.push_back(InputEvent::touch(slot, false, pos));
        }
    }
    // No emulated mouse, no page scroll or zoom under the fingers.
    return EM_TRUE;
}

// Notes the change and leaves on_focus_changed to poll_events. Repeated events with the same state
// are dropped.
void WebPlatform::on_focus(bool focus) {
    if (focus == _focus) return;
    _focus = focus;
    _focus_changed = true;
}

void WebPlatform::on_motion(const void* p) {
    const auto& ev = *static_cast<const EmscriptenDeviceMotionEvent*>(p);
    const glm::vec3 all(float(ev.accelerationIncludingGravityX), float(ev.accelerationIncludingGravityY),
                        float(ev.accelerationIncludingGravityZ));
    const glm::vec3 own(float(ev.accelerationX), float(ev.accelerationY), float(ev.accelerationZ));
    const bool all_ok = std::isfinite(all.x) && std::isfinite(all.y) && std::isfinite(all.z);
    const bool own_ok = std::isfinite(own.x) && std::isfinite(own.y) && std::isfinite(own.z);
    _accel = all_ok ? all : glm::vec3(0.0f);
    // The reading with gravity minus the device's own movement leaves gravity: 12 less 2 on an
    // axis gives 10. Without a usable movement part the whole reading stands in, and a bad reading
    // gives zero for both.
    _gravity = all_ok && own_ok ? all - own : _accel;
}

void WebPlatform::set_fullscreen(bool on) {
    if (on == is_fullscreen()) return;
    if (on) {
        EmscriptenFullscreenStrategy s;
        // Zeroing also clears the strategy's callback pointers, which are not set here.
        std::memset(&s, 0, sizeof s);
        s.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_STRETCH;
        // Leaves the canvas resolution alone; the next poll sees the new CSS size and update_size
        // sets the pixels.
        s.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
        s.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
        // Browsers allow full screen only from a click or key: the request waits for the next one.
        emscripten_request_fullscreen_strategy(CANVAS, EM_TRUE, &s);
    } else {
        emscripten_exit_fullscreen();
    }
}

// Asks the browser instead of keeping a flag, because the player can leave full screen with Escape
// without the game being told.
bool WebPlatform::is_fullscreen() const {
    EmscriptenFullscreenChangeEvent s;
    return emscripten_get_fullscreen_status(&s) == EMSCRIPTEN_RESULT_SUCCESS && s.isFullscreen;
}

// The lock may wait for the next click or key, so is_mouse_captured can still be false right after
// this call; it reads the browser's state.
void WebPlatform::set_mouse_captured(bool on) {
    if (on)
        emscripten_request_pointerlock(CANVAS, EM_TRUE);
    else
        emscripten_exit_pointerlock();
}

bool WebPlatform::is_mouse_captured() const {
    EmscriptenPointerlockChangeEvent s;
    return emscripten_get_pointerlock_status(&s) == EMSCRIPTEN_RESULT_SUCCESS && s.isActive;
}

void WebPlatform::set_clipboard(const std::string& text) {
    _clipboard = text;
    hv_web_copy_text(text.c_str());
}

bool WebPlatform::open_url(const std::string& url) {
    if (!is_openable_url(url)) {
        Log::warning("platform: refusing to open a link that is not plain http(s)");
        return false;
    }
    if (!hv_web_open_link(url.c_str())) {
        Log::warning("platform: the browser did not open the link (a pop-up blocker?)");
        return false;
    }
    return true;
}

bool WebPlatform::has_touch_screen() const { return hv_web_touch_screen() != 0; }

} // namespace hv

#endif
