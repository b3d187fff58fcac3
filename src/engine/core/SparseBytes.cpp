/*
 * Sizes the tile index, rounding partial tiles up, and creates a tile's storage only on its first
 * edit.
 */
#include "engine/core/SparseBytes.h"

#include <algorithm>

namespace hv {

SparseBytes::SparseBytes(int width, int height, uint8_t fill)
    : _w(std::max(width, 0)), _h(std::max(height, 0)), _tiles_x((_w + TILE - 1) / TILE), _fill(fill) {
    const int tiles_y = (_h + TILE - 1) / TILE;
    _index.assign(size_t(_tiles_x) * size_t(tiles_y), -1);
}

uint8_t& SparseBytes::edit(int x, int y) {
    int32_t& t = _index[size_t(y / TILE) * size_t(_tiles_x) + size_t(x / TILE)];
    if (t < 0) {
        t = int32_t(_bytes.size() / (TILE * TILE));
        // Growing _bytes may move it, which invalidates references returned by earlier edit calls.
        _bytes.resize(_bytes.size() + TILE * TILE, _fill);
    }
    return _bytes[size_t(t) * TILE * TILE + size_t(y % TILE) * TILE + size_t(x % TILE)];
}

} // namespace hv
