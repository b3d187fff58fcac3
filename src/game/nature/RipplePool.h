#pragma once
#include <array>
#include <cstddef>
#include <vector>

namespace hv {

// The rings spreading on the lake: at most MAX at once in fixed storage, the
// oldest giving its slot up to a new one, each gone once it is LIFE seconds
// old. The water shader reads them as one block of MAX x 4 floats
// (x, z, age, strength), oldest first, empty slots all zero.
class RipplePool {
public:
    static constexpr size_t MAX = 12;
    static constexpr size_t BLOCK_FLOATS = MAX * 4;
    static constexpr float LIFE = 7.0f;

    struct Ripple {
        float x = 0.0f, z = 0.0f, age = 0.0f, strength = 0.0f;
    };

    // A new ring at (x, z); a pool already full drops its oldest. Points or
    // strengths that are not finite numbers start nothing.
    void add(float x, float z, float strength = 1.0f);
    // Ages every ring by dt and drops those LIFE seconds old or older.
    void update(float dt);
    void clear() { _count = 0; }

    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    // The i-th live ring, oldest first.
    const Ripple& operator[](size_t i) const { return _slots[i]; }
    // The shader's block, always BLOCK_FLOATS long.
    std::vector<float> block() const;

private:
    std::array<Ripple, MAX> _slots{};
    size_t _count = 0;
};

} // namespace hv
