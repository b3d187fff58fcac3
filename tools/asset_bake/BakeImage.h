#pragma once
// An 8-bit image in memory with PNG and JPEG encoders, for baked textures.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

class BakeImage {
public:
    BakeImage() = default;
    BakeImage(int width, int height, int channels);

    int width() const { return _w; }
    int height() const { return _h; }
    int channels() const { return _c; }
    const std::vector<uint8_t>& pixels() const { return _px; }

    // Components 0..1, clamped; missing components are ignored.
    void set(int x, int y, const glm::vec4& v);
    glm::vec4 get(int x, int y) const;
    void fill(const glm::vec4& v);
    // Half the size each way, each 2 x 2 block averaged (an odd last row or
    // column dropped): a sheet painted large and kept small.
    BakeImage halved() const;

    bool encode_png(std::string& out) const;
    bool encode_jpg(std::string& out, int quality = 90) const;

private:
    int _w = 0, _h = 0, _c = 0;
    std::vector<uint8_t> _px;
};

} // namespace hv
