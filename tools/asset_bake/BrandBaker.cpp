#include "BrandBaker.h"

#include <cmath>
#include <functional>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

namespace {

using Paint = std::function<glm::vec4(float x, float y)>; // straight alpha

// Lays `top` over `under` (straight alpha both).
glm::vec4 over(glm::vec4 under, glm::vec4 top) {
    const float a = top.a + under.a * (1.0f - top.a);
    if (a <= 0.0f) return glm::vec4(0.0f);
    const glm::vec3 c = (glm::vec3(top) * top.a + glm::vec3(under) * under.a * (1.0f - top.a)) / a;
    return {c, a};
}

// Each pixel is the average of 4 x 4 samples, which gives the shapes soft edges.
BakeImage render(int w, int h, const Paint& paint) {
    BakeImage img(w, h, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            glm::vec4 premul(0.0f);
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const glm::vec4 c = paint(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f);
                    premul += glm::vec4(glm::vec3(c) * c.a, c.a);
                }
            premul /= 16.0f;
            const glm::vec3 rgb = premul.a > 0.0f ? glm::vec3(premul) / premul.a : glm::vec3(0.0f);
            img.set(x, y, {rgb, premul.a});
        }
    return img;
}

glm::vec4 hex(uint32_t v, float a = 1.0f) {
    return {((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, (v & 0xff) / 255.0f, a};
}

bool in_round_rect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const float cx = std::fmin(std::fmax(x, x0 + r), x1 - r), cy = std::fmin(std::fmax(y, y0 + r), y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Block letters on a 5 x 7 grid, enough for the game's name.
const char* glyph(char c) {
    switch (c) {
    case 'H':
        return "10001100011000111111100011000110001";
    case 'I':
        return "11111001000010000100001000010011111";
    case 'L':
        return "10000100001000010000100001000011111";
    case 'V':
        return "10001100011000110001100010101000100";
    case 'A':
        return "01110100011000111111100011000110001";
    case 'N':
        return "10001110011010110011100011000110001";
    case 'E':
        return "11111100001000011110100001000011111";
    case 'D':
        return "11110100011000110001100011000111110";
    case 'R':
        return "11110100011000111110101001001010001";
    default:
        return nullptr;
    }
}

// Whether (x, y) falls on a letter of `text` drawn with cells of `cell` pixels,
// centred on cx with its top at y0; cells join into solid strokes.
bool on_text(const std::string& text, float x, float y, float cx, float y0, float cell, float gap) {
    const float letter_w = 5 * cell, step = letter_w + gap;
    const float total = text.size() * step - gap;
    const float lx = x - (cx - total * 0.5f), ly = y - y0;
    if (lx < 0 || ly < 0 || ly >= 7 * cell || lx >= total) return false;
    const int li = static_cast<int>(lx / step);
    const float in_x = lx - li * step;
    if (in_x >= letter_w) return false;
    const char* g = glyph(text[static_cast<size_t>(li)]);
    if (!g) return false;
    const int col = static_cast<int>(in_x / cell), row = static_cast<int>(ly / cell);
    return g[row * 5 + col] == '1';
}

// The mark: a gold sun behind snowy peaks, the road winding down to the lake,
// and the name under it.
glm::vec4 mark_at(float x, float y) {
    const glm::vec4 cream = hex(0xFFF3D6), gold = hex(0xF2C14E), teal = hex(0x2E8C8C), slate = hex(0x35607A);
    glm::vec4 c(0.0f);
    const float cx = 320.0f, cy = 130.0f;
    const float dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
    // The emblem's disc and its gold ring.
    if (r <= 118.0f) c = over(c, hex(0x123A55));
    if (r > 112.0f && r <= 120.0f) c = over(c, gold);
    if (r <= 112.0f) {
        if (std::hypot(x - 356.0f, y - 92.0f) <= 26.0f) c = over(c, gold);
        // Two ranges of peaks: the far one slate, the near one with snow on top.
        const float far = 150.0f - 48.0f * std::fmax(0.0f, 1.0f - std::fabs(x - 280.0f) / 90.0f) -
                          30.0f * std::fmax(0.0f, 1.0f - std::fabs(x - 375.0f) / 70.0f);
        if (y >= far) c = over(c, slate);
        const float peak = 1.0f - std::fabs(x - 318.0f) / 110.0f;
        const float near = 175.0f - 92.0f * std::fmax(0.0f, peak);
        if (y >= near) c = over(c, hex(0x1E5A4A));
        if (y >= near && y < 112.0f) c = over(c, cream);
        // The lake at the foot.
        if (y >= 196.0f) c = over(c, teal);
        // The road: a gold band winding down the near slope.
        const float t = (y - 100.0f) / 100.0f;
        if (t >= 0.0f && t <= 1.0f) {
            const float road_x = 318.0f + 34.0f * std::sin(t * 7.0f) * t;
            const float half = 2.0f + 7.0f * t;
            if (std::fabs(x - road_x) <= half && y >= near + 4.0f && y < 198.0f) c = over(c, gold);
        }
    }
    if (on_text("HILLVANE", x, y, 320.0f, 268.0f, 9.0f, 9.0f)) c = over(c, cream);
    if (on_text("DRIVE", x, y, 320.0f, 342.0f, 6.0f, 10.0f)) c = over(c, gold);
    return c;
}

// The emblem: the mark's disc alone, filling a square with a little room round it.
// The name sits well below the disc in the mark, so none of it shows here.
glm::vec4 icon_at(float x, float y) {
    const float k = 248.0f / 256.0f;
    return mark_at(196.0f + x * k, 6.0f + y * k);
}

// The car, side on, facing right: the way the bar grows.
glm::vec4 car_at(float x, float y) {
    glm::vec4 c(0.0f);
    const glm::vec4 body = hex(0xC8402E), glass = hex(0xBFE3F2), dark = hex(0x1A1A1E), hub = hex(0xB8B8BE);
    // Cabin: a trapezoid on the body with two windows.
    if (y >= 14.0f && y <= 40.0f) {
        const float k = (40.0f - y) / 26.0f;
        const float l = 44.0f + 14.0f * k, r = 118.0f - 18.0f * k;
        if (x >= l && x <= r) c = over(c, body);
        if (y >= 19.0f && y <= 37.0f && x >= l + 5.0f && x <= r - 5.0f && std::fabs(x - 84.0f) > 3.0f)
            c = over(c, glass);
    }
    if (in_round_rect(x, y, 8.0f, 36.0f, 152.0f, 62.0f, 9.0f)) c = over(c, body);
    if (in_round_rect(x, y, 142.0f, 42.0f, 152.0f, 49.0f, 2.5f)) c = over(c, hex(0xFFE08A));
    if (in_round_rect(x, y, 8.0f, 42.0f, 14.0f, 48.0f, 2.0f)) c = over(c, hex(0xE0302A));
    for (float wx : {40.0f, 122.0f}) {
        const float d = std::hypot(x - wx, y - 62.0f);
        if (d <= 15.0f) c = over(c, dark);
        if (d <= 6.5f) c = over(c, hub);
    }
    return c;
}

} // namespace

std::vector<BakedTexture> BrandBaker::bake_all() {
    std::vector<BakedTexture> out;
    out.push_back({MARK, render(640, 400, mark_at), false});
    out.push_back({CAR, render(160, 80, car_at), false});
    out.push_back({ICON, render(256, 256, icon_at), false});
    return out;
}

bool BrandBaker::write(const std::string& assets_dir, std::string& error) {
    for (const BakedTexture& t : bake_all()) {
        std::string bytes;
        const std::string path = Files::join(assets_dir, t.path);
        if (!t.image.encode_png(bytes) || !Files::make_dirs(Files::dirname(path)) ||
            !Files::write_atomic(path, bytes)) {
            error = t.path + ": cannot be written";
            return false;
        }
        Log::info(strf("asset_bake: %s (%dx%d)", t.path.c_str(), t.image.width(), t.image.height()));
    }
    return true;
}

} // namespace hv
