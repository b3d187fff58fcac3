#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hv {

// A byte a texel over a large grid, held in TILE x TILE tiles of which only the
// ones written to exist: every other texel reads the grid's `fill`. For a map
// that is the same almost everywhere (far from any road, say) it costs the
// tiles written and a small index instead of the whole grid.
class SparseBytes {
public:
    static constexpr int TILE = 32;

    SparseBytes() = default;
    SparseBytes(int width, int height, uint8_t fill);

    int width() const { return _w; }
    int height() const { return _h; }
    // The texel at (x, y); `fill` outside the grid.
    uint8_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= _w || y >= _h) return _fill;
        const int32_t t = _index[size_t(y / TILE) * size_t(_tiles_x) + size_t(x / TILE)];
        return t < 0 ? _fill : _bytes[size_t(t) * TILE * TILE + size_t(y % TILE) * TILE + size_t(x % TILE)];
    }
    // The texel at (x, y), its tile made (all `fill`) on first use. (x, y) must
    // lie in the grid.
    uint8_t& edit(int x, int y);
    // Bytes held in tiles, index aside.
    size_t tile_bytes() const { return _bytes.size(); }

private:
    int _w = 0, _h = 0, _tiles_x = 0;
    uint8_t _fill = 0;
    std::vector<int32_t> _index; // tile number in `_bytes`, or -1 for none
    std::vector<uint8_t> _bytes;
};

} // namespace hv
