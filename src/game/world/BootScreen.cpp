/*
 * Draws the loading screen and moves its bar. Callers only set a goal through set_progress or
 * finish; process eases the displayed share towards that goal each frame, and paint and the
 * percentage read the displayed share, so a jump in reported progress appears as motion. The
 * constructor fixes the stars and the tip once, then hooks paint to a full-window canvas. After
 * finish, the bar has to fill before the fade starts, and the end of the fade queues the object
 * for deletion.
 */
#include "game/world/BootScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/platform/PageScript.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas2D.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextShaper.h"
#include "engine/ui/UiPainter.h"
#include "game/core/Lang.h"

namespace hv {

namespace {

constexpr glm::vec4 rgb(uint32_t hex, float a = 1.0f) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, a};
}
// Multiplies the colour's own alpha instead of replacing it, so an already translucent colour gets
// fainter still.
glm::vec4 with_alpha(glm::vec4 c, float a) { return {c.r, c.g, c.b, c.a * a}; }
float frac(float v) { return v - std::floor(v); }

} // namespace

const glm::vec4 BootScreen::NAVY = rgb(0x0B1E33);
const glm::vec4 BootScreen::DEEP = rgb(0x103A52);
const glm::vec4 BootScreen::GOLD = rgb(0xF2C14E);
const glm::vec4 BootScreen::CREAM = rgb(0xFFF3D6);

// Order matters: the first KEY_TIPS entries are the ones choose_tip skips on touch screens. The
// wording matters too, since page_tip compares whole strings and paint passes the text to Lang::t.
const std::array<const char*, BootScreen::TIP_COUNT> BootScreen::TIPS = {
    "Hold Shift for turbo on the straights.",
    "Press F to get out and walk. F again by the car to get back in.",
    "Press R to return to the road if you get stuck.",
    "Mouse wheel zooms the camera in and out.",
    "Naini Lake has boats for hire at the docks.",
    "Stop at a taxi stand to earn coins as a driver.",
    "The whole climb is 33.9 km of real road.",
    "Tap the corner map to open the big map.",
};

BootScreen::BootScreen(int64_t unix_time, bool touch_screen) : UiLayer("BootScreen", LAYER) {
    set_process_mode(ProcessMode::ALWAYS);
    _mark = Texture::load(MARK_PATH, false);
    _car = Texture::load(CAR_PATH, false);
#ifdef __EMSCRIPTEN__
    base = WEB_SHARE;
#endif
    // The fixed seed gives the same sky on every run. Each star takes its three draws in separate
    // statements because C++ leaves the evaluation order of call arguments open.
    Rng rng(STAR_SEED);
    stars.reserve(STAR_COUNT);
    for (int i = 0; i < STAR_COUNT; ++i) {
        const float x = static_cast<float>(rng.randf());
        // Stars stay in the top 62 % of the window, above the far ridge, whose peaks reach up to
        // 75 % of the height.
        const float y = static_cast<float>(rng.randf()) * 0.62f;
        const float z = static_cast<float>(rng.randf());
        stars.emplace_back(x, y, z);
    }
    tip = TIPS[static_cast<size_t>(choose_tip(unix_time, touch_screen))];
    // The hosting page may choose the tip, but only one of ours.
    if (PageScript::available()) {
        const int chosen = page_tip(PageScript::ask("window.hvTip || ''"));
        if (chosen >= 0) tip = TIPS[static_cast<size_t>(chosen)];
    }

    _canvas = add<Canvas2D>("Screen");
    _canvas->set_full_rect();
    // Nothing under the loading screen may be clicked while it lives.
    _canvas->mouse_filter = MouseFilter::STOP;
    _canvas->on_draw = [this](UiPainter& p, glm::vec2 size) { paint(p, size); };
}

int BootScreen::choose_tip(int64_t unix_time, bool touch_screen) {
    // On a touch screen, time 10 gives 4 + 10 % 4 = tip 6; otherwise it gives tip 2.
    const int first = touch_screen ? KEY_TIPS : 0;
    const int64_t span = TIP_COUNT - first;
    int64_t k = unix_time % span;
    // The remainder of a negative time is negative in C++, so -1 with eight tips becomes 7 instead
    // of an index before the array.
    if (k < 0) k += span;
    return first + static_cast<int>(k);
}

int BootScreen::page_tip(const std::string& answer) {
    for (int i = 0; i < TIP_COUNT; ++i)
        if (answer == TIPS[static_cast<size_t>(i)]) return i;
    return -1;
}

void BootScreen::set_progress(float fraction, const std::string& text) {
    const bool was_done = target >= 1.0f;
    // A lower fraction leaves the goal alone, and NaN or infinity is ignored, though the text
    // below still changes.
    if (std::isfinite(fraction)) target = std::min(std::max(target, fraction), 1.0f);
    // Must run before label is overwritten. It happens only on the call that first completes the
    // bar, so later calls at 100 % don't replace the saved stage text.
    if (!was_done && target >= 1.0f) _before_done = label;
    label = text;
}

std::string BootScreen::shown_label() const {
    const bool catching_up = target >= 1.0f && percent_of(shown) < 100;
    return catching_up && !_before_done.empty() ? _before_done : label;
}

int BootScreen::percent_of(float fraction) const {
    const float f = std::isfinite(fraction) ? std::min(std::max(fraction, 0.0f), 1.0f) : 0.0f;
    // The part after base is squeezed into what remains: with base 0.6, a fraction of 0.5 shows
    // 80. The small addition stops a product just under a whole number from being floored one too
    // low.
    return static_cast<int>(std::floor((base + (1.0f - base) * f) * 100.0f + 0.0001f));
}

void BootScreen::finish() {
    target = 1.0f;
    closing = true;
}

std::string BootScreen::page_js() { return "if (window.hvGameUp) { window.hvGameUp(); }"; }

void BootScreen::_cover(bool on) {
    Renderer* r = Renderer::current();
    // Acting only on a change lets process call this every frame.
    if (!r || on == _covering) return;
    if (on && !r->main_view().enabled) return; // someone else switched it off
    r->main_view().enabled = !on;
    _covering = on;
}

// Gives the 3D picture back even if the screen is removed before finish was called.
void BootScreen::exit_tree() { _cover(false); }

void BootScreen::process(double dt) {
    time += dt;
    // The half-built world behind the screen costs nothing while it cannot be
    // seen; it is drawn again while the bar fills up, before the fade shows it.
    _cover(!closing);
    const float fdt = static_cast<float>(dt);
    // The step is proportional to the gap, with a floor of 0.9 per second that takes over once the
    // gap is below 0.15; without it the bar would creep ever more slowly and not arrive.
    const float step = std::max(0.9f * fdt, 6.0f * fdt * (target - shown));
    shown = std::min(target, shown + step);
    if (closing && shown >= 0.999f) {
        // Fading from 1 at 2.2 per second takes about 0.45 s.
        fade -= 2.2f * fdt;
        if (fade <= 0.0f) {
            _canvas->modulate.a = 0.0f;
            queue_free();
            return;
        }
    }
    _canvas->modulate.a = std::min(std::max(fade, 0.0f), 1.0f);
}

// Everything is measured in window pixels, as the look was drawn; the painter
// works in design units, so each length is divided by the unit size on the way.
void BootScreen::paint(UiPainter& p, glm::vec2 size_units) {
    const float s = std::max(p.scale(), 1e-4f);
    const float W = size_units.x * s, H = size_units.y * s;
    auto U = [s](float px) { return px / s; };
    auto UV = [s](float x, float y) { return glm::vec2(x / s, y / s); };
    auto rect = [s](float x, float y, float w, float h) { return glm::vec4(x / s, y / s, w / s, h / s); };
    auto pill = [&](float x, float y, float w, float h, glm::vec4 c) {
        // A pill no wider than it is high becomes a circle centred in its box.
        if (w <= h)
            p.circle(UV(x + w * 0.5f, y + h * 0.5f), U(h * 0.5f), c);
        else
            p.rounded_rect(rect(x, y, w, h), glm::vec4(U(h * 0.5f)), c);
    };

    // Sky and stars.
    p.gradient(rect(0, 0, W, H), NAVY, NAVY, DEEP, DEEP);
    for (const glm::vec3& st : stars) {
        // The third random number sets twinkle speed, phase and size together, so the stars don't
        // pulse in step.
        const float tw = 0.5f + 0.5f * std::sin(static_cast<float>(time) * (0.6f + 1.6f * st.z) + 40.0f * st.z);
        p.circle(UV(st.x * W, st.y * H), U(0.8f + 1.1f * st.z), with_alpha(CREAM, 0.35f + 0.45f * tw));
    }

    // Two ridges, each a jagged line filled down to the bottom corners.
    struct Ridge {
        float level, depth, freq;
        glm::vec4 color;
    };
    const Ridge ridges[2] = {{0.8f, 0.1f, 3.0f, rgb(0x14465C)}, {0.88f, 0.07f, 5.0f, rgb(0x0E3440)}};
    for (const Ridge& r : ridges) {
        std::vector<glm::vec2> pts;
        pts.reserve(51);
        for (int i = 0; i <= 48; ++i) {
            const float u = i / 48.0f;
            // Two triangle waves of different frequency are mixed 3 to 1 for an uneven skyline.
            // The result stays within half of depth either side of level, so the first ridge runs
            // between 0.75 and 0.85 of the height.
            const float e = std::fabs(frac(u * r.freq + 7.0f * r.level) - 0.5f) * 2.0f;
            const float e2 = std::fabs(frac(2.3f * u * r.freq + 3.0f * r.level) - 0.5f) * 2.0f;
            pts.push_back(UV(u * W, H * (r.level + r.depth * (0.5f - 0.75f * (1.0f - e) - 0.25f * (1.0f - e2)))));
        }
        pts.push_back(UV(W, H));
        pts.push_back(UV(0, H));
        p.polygon(pts, r.color);
    }

    // The brand mark.
    float mark_h = std::min(std::max(0.44f * H, 150.0f), 380.0f);
    float mark_w = mark_h;
    if (_mark && _mark->height() > 0) mark_w = mark_h * _mark->width() / static_cast<float>(_mark->height());
    // Narrow windows shrink the height by the same ratio, which keeps the picture's proportions.
    if (mark_w > 0.86f * W) {
        mark_h *= 0.86f * W / mark_w;
        mark_w = 0.86f * W;
    }
    const float mark_top = 0.09f * H;
    if (_mark) p.texture_rect(_mark, rect((W - mark_w) * 0.5f, mark_top, mark_w, mark_h));
    const float mark_bottom = mark_top + mark_h;

    // The bar: a road with dashes, the filled stretch in gold, the car at its front.
    const float prog = base + (1.0f - base) * shown;
    const float w = std::min(560.0f, 0.72f * W);
    const float h = std::min(std::max(0.03f * H, 12.0f), 20.0f);
    const float left = (W - w) * 0.5f;
    const float top = mark_bottom + std::max(0.1f * H, 44.0f);
    pill(left - 3, top - 3, w + 6, h + 6, glm::vec4(0, 0, 0, 0.35f));
    pill(left, top, w, h, rgb(0x1D3346));
    float fill_w = 0.0f;
    if (prog > 0.004f) {
        // The fill is at least as wide as the bar is high, so a small share appears as a full
        // round cap: 1 % of a 560 px bar is 5.6 px but draws as 20 at height 20.
        fill_w = std::max(w * prog, h);
        pill(left, top, fill_w, h, GOLD);
    }
    const float front = left + fill_w;
    const float dash = 0.99f * h;
    for (float x = left + 1.1f * h; x + dash <= left + w - 1.1f * h + 0.01f; x += 2.2f * h) {
        // A dash changes colour as a whole, when the front passes its middle.
        const bool over_fill = x + dash * 0.5f < front;
        p.rect(rect(x, top + h * 0.5f - 1.0f, dash, 2.0f),
               over_fill ? with_alpha(NAVY, 0.75f) : with_alpha(CREAM, 0.3f));
    }
    if (_car && _car->height() > 0) {
        const float ch = 2.3f * h;
        const float cw = ch * _car->width() / static_cast<float>(_car->height());
        float cy = top - 0.8f * ch;
        // The car bobs by under a pixel and settles once the bar is full.
        if (shown < 0.999f) cy += 0.8f * std::sin(9.0f * static_cast<float>(time));
        p.texture_rect(_car, rect(front - 0.62f * cw, cy, cw, ch));
    }

    // The texts.
    const auto& font = *Font::default_font();
    const float big = std::round(std::min(std::max(0.062f * H, 24.0f), 40.0f));
    const float small = std::round(std::min(std::max(0.03f * H, 13.0f), 18.0f));
    auto centred = [&](const std::string& text, float px_size, float cx, float baseline, glm::vec4 color, float max_w) {
        ShapedLine line = TextShaper::shape(font, text, U(px_size));
        float lw = line.width * s;
        // Text that is too wide is shaped again at a smaller size: 600 px at size 18 with a limit
        // of 480 becomes 14.4. A limit of 0 means none.
        if (max_w > 0.0f && lw > max_w && lw > 0.0f) {
            line = TextShaper::shape(font, text, U(px_size * max_w / lw));
            lw = line.width * s;
        }
        TextLook look;
        look.color = color;
        p.text(line, UV(cx - lw * 0.5f, baseline), look);
    };
    const float pct_base = top + h + 1.25f * big;
    centred(strf("%d%%", percent_of(shown)), big, W * 0.5f, pct_base, CREAM, 0.0f);
    centred(Lang::t(shown_label()), small, W * 0.5f, pct_base + 1.7f * small, with_alpha(GOLD, 0.95f), 0.96f * W);
    // Short windows leave the tip out, as it is anchored to the bottom edge while the other texts
    // follow the bar.
    if (H > 420.0f)
        centred(Lang::t("Tip") + ":  " + Lang::t(tip), small - 1.0f, W * 0.5f, H - 1.4f * small,
                with_alpha(CREAM, 0.62f), 0.84f * W);
}

} // namespace hv
