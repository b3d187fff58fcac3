/*
 * Stores an 8-bit RGBA picture and draws on it with antialiased shapes. Shapes go through blend,
 * which reads a pixel with get, mixes in doubles and stores it with set, so every drawing step
 * rounds to bytes again. Pixels outside the picture are ignored on writing, which lets callers
 * draw across the borders without clipping first. Colour is kept unmultiplied by alpha.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Files.h"

// The render module carries its own copy of the writer; ours stays private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace hv {

namespace {
// Rounds to the nearest byte instead of truncating, so 0.5 becomes 128 and a byte read by get
// returns unchanged through set.
uint8_t to_byte(double v) { return (uint8_t)std::lround(std::clamp(v, 0.0, 1.0) * 255.0); }
} // namespace

// The buffer size uses the members _w and _h, not the parameters, so negative sizes are already 0.
// This relies on _px being declared after them in the class.
Image::Image(int w, int h, Rgba fill) : _w(std::max(w, 0)), _h(std::max(h, 0)), _px((size_t)_w * _h * 4) {
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x)
            set(x, y, fill);
}

void Image::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    uint8_t* p = &_px[((size_t)y * _w + x) * 4];
    p[0] = to_byte(c.r);
    p[1] = to_byte(c.g);
    p[2] = to_byte(c.b);
    p[3] = to_byte(c.a);
}

// A side of 1 halves to 0, giving an empty picture that write_png refuses.
Image Image::halved() const {
    Image out(_w / 2, _h / 2);
    for (int y = 0; y < out._h; ++y)
        for (int x = 0; x < out._w; ++x) {
            const Rgba a = get(2 * x, 2 * y), b = get(2 * x + 1, 2 * y), c = get(2 * x, 2 * y + 1),
                       d = get(2 * x + 1, 2 * y + 1);
            out.set(x, y, {(a.r + b.r + c.r + d.r) / 4, (a.g + b.g + c.g + d.g) / 4, (a.b + b.b + c.b + d.b) / 4,
                           (a.a + b.a + c.a + d.a) / 4});
        }
    return out;
}

// Outside the picture this returns a default Rgba, which is opaque black, not transparent.
Rgba Image::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return {};
    const uint8_t* p = &_px[((size_t)y * _w + x) * 4];
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

// Source-over mixing: the result is divided by the combined alpha oa because colours are stored
// unmultiplied. White at alpha 0.5 over opaque black gives mid grey with alpha 1.
void Image::blend(int x, int y, Rgba c, double cover) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    double a = std::clamp(c.a * cover, 0.0, 1.0);
    if (a <= 0) return;
    Rgba o = get(x, y);
    double oa = a + o.a * (1 - a);
    auto mix = [&](double s, double d) { return oa > 0 ? (s * a + d * o.a * (1 - a)) / oa : 0.0; };
    set(x, y, {mix(c.r, o.r), mix(c.g, o.g), mix(c.b, o.b), oa});
}

// x1 and y1 are exclusive, so rectangles sharing an edge do not overlap. A translucent colour
// tints what is there instead of replacing it.
void Image::fill_rect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = std::max(y0, 0); y < std::min(y1, _h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, _w); ++x)
            blend(x, y, c);
}

void Image::disc(double cx, double cy, double r, Rgba c) {
    for (int y = (int)std::floor(cy - r - 1); y <= (int)std::ceil(cy + r + 1); ++y)
        for (int x = (int)std::floor(cx - r - 1); x <= (int)std::ceil(cx + r + 1); ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Coverage falls from 1 to 0 over one pixel around the rim, measured from the pixel's
            // centre. With r = 3, a centre 2.5 away is full, 3.0 is half and 3.5 is empty.
            blend(x, y, c, std::clamp(r + 0.5 - d, 0.0, 1.0));
        }
}

void Image::line(double x0, double y0, double x1, double y1, double width, Rgba c) {
    double hw = width * 0.5;
    int xa = (int)std::floor(std::min(x0, x1) - hw - 1), xb = (int)std::ceil(std::max(x0, x1) + hw + 1);
    int ya = (int)std::floor(std::min(y0, y1) - hw - 1), yb = (int)std::ceil(std::max(y0, y1) + hw + 1);
    // The floor on l2 avoids dividing by zero when both ends coincide; t is then 0 and a dot is
    // drawn.
    double dx = x1 - x0, dy = y1 - y0, l2 = std::max(dx * dx + dy * dy, 1e-9);
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // t is the nearest point along the segment. Clamping it to 0..1 gives round ends,
            // which also close the joints of a polyline.
            double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / l2, 0.0, 1.0);
            double d = std::hypot(px - (x0 + dx * t), py - (y0 + dy * t));
            blend(x, y, c, std::clamp(hw + 0.5 - d, 0.0, 1.0));
        }
}

bool Image::write_png(const std::string& path) const {
    if (_w <= 0 || _h <= 0) return false;
    std::string out;
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), (size_t)size);
    };
    // The PNG is encoded fully in memory first, so a failed encoding leaves the target path
    // untouched.
    if (!stbi_write_png_to_func(sink, &out, _w, _h, 4, _px.data(), _w * 4)) return false;
    Files::make_dirs(Files::dirname(path));
    return Files::write_atomic(path, out);
}

} // namespace hv
