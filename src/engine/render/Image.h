#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace hv {

// An RGBA8 picture on the CPU: decoded textures, screenshots, test fixtures.
// Rows run top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4

    bool empty() const { return width <= 0 || height <= 0 || pixels.size() != size_t(width) * height * 4; }
    void create(int w, int h, glm::u8vec4 fill = {0, 0, 0, 255});
    glm::u8vec4 pixel(int x, int y) const;
    void set_pixel(int x, int y, glm::u8vec4 c);

    // PNG or JPEG bytes; an empty image (and a log line naming `what`) when broken.
    static Image decode(const std::string& bytes, const std::string& what);
    // Encodes as PNG; empty when the image is empty.
    std::string encode_png() const;
    // Writes a PNG atomically to a real path.
    bool save_png(const std::string& path) const;
};

} // namespace hv
