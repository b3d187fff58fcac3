/*
 * Keeps pictures as tightly packed RGBA8 bytes and moves them to and from PNG and other encoded
 * forms through the stb libraries. Failures are reported as an empty image, an empty string or
 * false, with a log line from decode and save_png, rather than by exceptions of its own.
 */
#include "engine/render/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

void Image::create(int w, int h, glm::u8vec4 fill) {
    // A negative size becomes 0, which leaves an image that empty() reports as such.
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    pixels.assign(size_t(width) * height * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

glm::u8vec4 Image::pixel(int x, int y) const {
    // empty() also compares the buffer's length with the size, so the index below stays in range
    // even if a caller changed the public fields.
    if (empty() || x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::set_pixel(int x, int y, glm::u8vec4 c) {
    if (empty() || x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

Image Image::decode(const std::string& bytes, const std::string& what) {
    Image img;
    // stb takes the length as an int, so anything above 0x7fffffff would not survive the cast.
    if (bytes.empty() || bytes.size() > 0x7fffffff) {
        Log::warning("render: image " + what + " is empty or too large");
        return img;
    }
    int w = 0, h = 0, n = 0;
    // The final 4 forces RGBA output whatever the file holds; n still receives the file's own
    // channel count.
    unsigned char* data =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), &w, &h, &n, 4);
    if (!data || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        Log::warning("render: could not decode image " + what + " (" +
                     (stbi_failure_reason() ? stbi_failure_reason() : "bad size") + ")");
        // Pixels can exist here when only the size was refused.
        if (data) stbi_image_free(data);
        return img;
    }
    img.width = w;
    img.height = h;
    img.pixels.assign(data, data + size_t(w) * h * 4);
    stbi_image_free(data);
    return img;
}

static void append_bytes(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
}

std::string Image::encode_png() const {
    std::string out;
    if (empty()) return out;
    stbi_write_png_to_func(append_bytes, &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

bool Image::save_png(const std::string& path) const {
    std::string png = encode_png();
    if (png.empty()) {
        Log::warning("render: nothing to save to " + Files::basename(path));
        return false;
    }
    if (!Files::write_atomic(path, png)) {
        Log::warning("render: could not write " + Files::basename(path));
        return false;
    }
    return true;
}

} // namespace hv
