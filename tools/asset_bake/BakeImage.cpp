/*
 * Keeps pixels as tightly packed rows of interleaved bytes, with channel i of (x, y) at (y * width
 * + x) * channels + i. Drawing goes through floats, while halving and encoding work on the bytes
 * directly.
 */
#include "BakeImage.h"

#include <algorithm>

#include <stb_image_write.h>

namespace hv {

namespace {
// The encoder may hand over its output in several pieces, so each is added to the end of the
// string passed as ctx.
void append(void* ctx, void* data, int size) {
    auto* out = static_cast<std::string*>(ctx);
    out->append(static_cast<const char*>(data), size_t(size));
}
// Adding 0.5 rounds to nearest: 0.5 gives 128, and 1.0 gives 255.
uint8_t to_byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
} // namespace

// The buffer is sized from the clamped members, so a negative size gives an empty image.
BakeImage::BakeImage(int width, int height, int channels)
    : _w(std::max(width, 0)), _h(std::max(height, 0)), _c(std::clamp(channels, 1, 4)),
      _px(size_t(_w) * size_t(_h) * size_t(_c), 0) {}

void BakeImage::set(int x, int y, const glm::vec4& v) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    uint8_t* p = &_px[(size_t(y) * size_t(_w) + size_t(x)) * size_t(_c)];
    for (int i = 0; i < _c; ++i)
        p[i] = to_byte(v[i]);
}

// Outside the image this is opaque black; a one-channel pixel reads as (v, 0, 0, 1).
glm::vec4 BakeImage::get(int x, int y) const {
    glm::vec4 v(0.0f, 0.0f, 0.0f, 1.0f);
    if (x < 0 || y < 0 || x >= _w || y >= _h) return v;
    const uint8_t* p = &_px[(size_t(y) * size_t(_w) + size_t(x)) * size_t(_c)];
    for (int i = 0; i < _c; ++i)
        v[i] = float(p[i]) / 255.0f;
    return v;
}

void BakeImage::fill(const glm::vec4& v) {
    for (int y = 0; y < _h; ++y)
        for (int x = 0; x < _w; ++x)
            set(x, y, v);
}

BakeImage BakeImage::halved() const {
    BakeImage out(_w / 2, _h / 2, _c);
    for (int y = 0; y < out._h; ++y)
        for (int x = 0; x < out._w; ++x)
            for (int i = 0; i < _c; ++i) {
                const auto at = [&](int dx, int dy) {
                    return int(_px[(size_t(2 * y + dy) * size_t(_w) + size_t(2 * x + dx)) * size_t(_c) + size_t(i)]);
                };
                // Adding 2 rounds to nearest: 10, 10, 11, 11 sum to 42 and give 11.
                const int sum = at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1);
                out._px[(size_t(y) * size_t(out._w) + size_t(x)) * size_t(_c) + size_t(i)] = uint8_t((sum + 2) / 4);
            }
    return out;
}

bool BakeImage::encode_png(std::string& out) const {
    out.clear();
    if (_w <= 0 || _h <= 0) return false;
    return stbi_write_png_to_func(append, &out, _w, _h, _c, _px.data(), _w * _c) != 0 && !out.empty();
}

bool BakeImage::encode_jpg(std::string& out, int quality) const {
    out.clear();
    if (_w <= 0 || _h <= 0) return false;
    return stbi_write_jpg_to_func(append, &out, _w, _h, _c, _px.data(), quality) != 0 && !out.empty();
}

} // namespace hv
