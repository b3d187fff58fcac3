#pragma once
// A plain RGBA picture for the bake's maps and board artwork.
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1; // 0..1
};

class Image {
public:
    Image() = default;
    Image(int w, int h, Rgba fill = {0, 0, 0, 1});

    int width() const { return _w; }
    int height() const { return _h; }
    const std::vector<uint8_t>& pixels() const { return _px; }

    void set(int x, int y, Rgba c);
    Rgba get(int x, int y) const;
    // Mixes c over the pixel with c.a times `cover`.
    void blend(int x, int y, Rgba c, double cover = 1.0);
    void fill_rect(int x0, int y0, int x1, int y1, Rgba c);
    void disc(double cx, double cy, double r, Rgba c);
    void line(double x0, double y0, double x1, double y1, double width, Rgba c);

    // Half the size each way, each 2 x 2 block's mean (an odd last row or column
    // dropped): artwork painted on a large grid and kept small.
    Image halved() const;

    // Encodes as PNG and writes the file atomically.
    bool write_png(const std::string& path) const;

private:
    int _w = 0, _h = 0;
    std::vector<uint8_t> _px;
};

} // namespace hv
