/*
 * Keeps live rings packed at the front of a fixed array in the order they were added, so block can
 * write them straight out.
 */
#include "game/nature/RipplePool.h"

#include <cmath>

namespace hv {

void RipplePool::add(float x, float z, float strength) {
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(strength)) return;
    if (_count == MAX) {
        // Overwrites slot 0, the oldest, and keeps the rest in order.
        for (size_t i = 1; i < MAX; ++i)
            _slots[i - 1] = _slots[i];
        --_count;
    }
    _slots[_count++] = Ripple{x, z, 0.0f, strength};
}

void RipplePool::update(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    // Packs survivors in place; kept never passes i, so no unread ring is lost.
    size_t kept = 0;
    for (size_t i = 0; i < _count; ++i) {
        Ripple r = _slots[i];
        r.age += dt;
        if (r.age >= LIFE) continue;
        _slots[kept++] = r;
    }
    _count = kept;
}

std::vector<float> RipplePool::block() const {
    std::vector<float> out(BLOCK_FLOATS, 0.0f);
    for (size_t i = 0; i < _count; ++i) {
        out[i * 4 + 0] = _slots[i].x;
        out[i * 4 + 1] = _slots[i].z;
        out[i * 4 + 2] = _slots[i].age;
        out[i * 4 + 3] = _slots[i].strength;
    }
    return out;
}

} // namespace hv
