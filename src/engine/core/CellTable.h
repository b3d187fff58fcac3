#pragma once
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <utility>
#include <vector>

namespace hv {

// Fixed-size records of `Stride` floats filed by square cell (x, z), all in
// three flat arrays: the cells' keys in order, where each cell's floats begin,
// and the floats themselves. A cell costs twelve bytes plus its floats, where a
// map of vectors spends a node and a heap block on each of tens of thousands of
// cells.
//
// Records go in by appending in any cell order; they wait in a side list until
// `freeze` (or the next read) folds them in, each at the end of its cell in the
// order it came. Reading is a binary search over the keys. A cell with no
// records left is not kept. Views handed out by `find` and the iteration stay
// good until the table is next changed.
template <size_t Stride> class CellTable {
    static_assert(Stride > 0, "a record holds at least one float");

public:
    // A cell's floats, `Stride` to a record.
    struct Floats {
        const float* ptr = nullptr;
        size_t count = 0;
        const float* begin() const { return ptr; }
        const float* end() const { return ptr + count; }
        const float* data() const { return ptr; }
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        float operator[](size_t i) const { return ptr[i]; }
    };
    struct Cell {
        int x = 0, z = 0;
        Floats floats;
    };

    class Iterator {
    public:
        Iterator(const CellTable* t, size_t i) : _t(t), _i(i) {}
        Cell operator*() const { return {key_x(_t->_keys[_i]), key_z(_t->_keys[_i]), _t->_at(_i)}; }
        Iterator& operator++() {
            ++_i;
            return *this;
        }
        bool operator==(const Iterator& o) const { return _i == o._i; }
        bool operator!=(const Iterator& o) const { return _i != o._i; }

    private:
        const CellTable* _t;
        size_t _i;
    };

    // Appends records to cell (x, z): a whole number of them.
    void add(int x, int z, std::initializer_list<float> floats) { add(x, z, floats.begin(), floats.size()); }
    void add(int x, int z, const float* floats, size_t count) {
        assert(count % Stride == 0);
        for (size_t i = 0; i + Stride <= count; i += Stride) {
            _pending_keys.push_back(pack(x, z));
            _pending.insert(_pending.end(), floats + i, floats + i + Stride);
        }
    }

    // Folds the records added since into the flat arrays and gives back the
    // room erasing left: once a build is done, so no read pays for it.
    void freeze() {
        _settle();
        _keys.shrink_to_fit();
        _offsets.shrink_to_fit();
        _floats.shrink_to_fit();
    }

    // Cell (x, z)'s floats; none for a cell not kept.
    Floats find(int x, int z) const {
        _settle();
        const uint64_t k = pack(x, z);
        const auto it = std::lower_bound(_keys.begin(), _keys.end(), k);
        if (it == _keys.end() || *it != k) return {};
        return _at(size_t(it - _keys.begin()));
    }

    // Takes out every record `gone(x, z, record)` picks, the cells in key order
    // and each cell's records in turn, keeping the rest in their order; drops
    // the cells it leaves empty. Gives how many records went.
    template <class Gone> size_t erase_if(Gone gone) {
        _settle();
        size_t kept_cells = 0, out = 0, erased = 0;
        for (size_t c = 0; c < _keys.size(); ++c) {
            const int x = key_x(_keys[c]), z = key_z(_keys[c]);
            const size_t cell_out = out;
            for (size_t i = _offsets[c]; i < _offsets[c + 1]; i += Stride) {
                if (gone(x, z, static_cast<const float*>(&_floats[i]))) {
                    ++erased;
                    continue;
                }
                if (out != i) std::copy_n(_floats.data() + i, Stride, _floats.data() + out);
                out += Stride;
            }
            if (out == cell_out) continue;
            _keys[kept_cells] = _keys[c];
            _offsets[kept_cells] = uint32_t(cell_out);
            ++kept_cells;
        }
        _keys.resize(kept_cells);
        _offsets.resize(kept_cells + 1);
        _offsets[kept_cells] = uint32_t(out);
        _floats.resize(out);
        return erased;
    }

    // Takes out the records that marks filed by cell pick: each mark is a cell's
    // key (`pack`) and what to look for there, in any order. Each record is shown
    // to its cell's marks in the order they came, `take(record, mark)`, and goes
    // at the first that takes it (a mark may keep state of its own, so as to take
    // only one record). Gives how many records went.
    template <class Mark, class Take> size_t erase_marked(std::vector<std::pair<uint64_t, Mark>> marks, Take take) {
        if (marks.empty()) return 0;
        std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return erase_if([&](int x, int z, const float* record) {
            const uint64_t key = pack(x, z);
            auto it = std::lower_bound(marks.begin(), marks.end(), key,
                                       [](const auto& m, uint64_t k) { return m.first < k; });
            for (; it != marks.end() && it->first == key; ++it)
                if (take(record, it->second)) return true;
            return false;
        });
    }

    void clear() {
        _keys.clear();
        _offsets.assign(1, 0);
        _floats.clear();
        _pending_keys.clear();
        _pending.clear();
    }

    bool empty() const {
        _settle();
        return _keys.empty();
    }
    // Cells kept.
    size_t size() const {
        _settle();
        return _keys.size();
    }
    // Records over all cells.
    size_t records() const {
        _settle();
        return _floats.size() / Stride;
    }
    Iterator begin() const {
        _settle();
        return {this, 0};
    }
    Iterator end() const {
        _settle();
        return {this, _keys.size()};
    }

    // The key's order is (x, z) as signed numbers: the sign bit flipped makes
    // the unsigned order of the packed key the same.
    static uint64_t pack(int x, int z) {
        return (uint64_t(uint32_t(x) ^ 0x80000000u) << 32) | uint64_t(uint32_t(z) ^ 0x80000000u);
    }
    static int key_x(uint64_t k) { return int(uint32_t(k >> 32) ^ 0x80000000u); }
    static int key_z(uint64_t k) { return int(uint32_t(k) ^ 0x80000000u); }

private:
    Floats _at(size_t c) const { return {_floats.data() + _offsets[c], size_t(_offsets[c + 1] - _offsets[c])}; }

    // Merges the waiting records into the arrays. The game runs on one thread,
    // so a read may do it on the way.
    void _settle() const {
        if (_pending_keys.empty()) return;
        std::vector<uint32_t> order(_pending_keys.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [this](uint32_t a, uint32_t b) { return _pending_keys[a] < _pending_keys[b]; });
        std::vector<uint64_t> keys;
        std::vector<uint32_t> offsets;
        std::vector<float> floats;
        keys.reserve(_keys.size() + _pending_keys.size());
        offsets.reserve(keys.capacity() + 1);
        floats.reserve(_floats.size() + _pending.size());
        size_t c = 0, p = 0;
        while (c < _keys.size() || p < order.size()) {
            const uint64_t k = p == order.size() || (c < _keys.size() && _keys[c] <= _pending_keys[order[p]])
                                   ? _keys[c]
                                   : _pending_keys[order[p]];
            keys.push_back(k);
            offsets.push_back(uint32_t(floats.size()));
            if (c < _keys.size() && _keys[c] == k) {
                floats.insert(floats.end(), _floats.begin() + _offsets[c], _floats.begin() + _offsets[c + 1]);
                ++c;
            }
            for (; p < order.size() && _pending_keys[order[p]] == k; ++p) {
                const auto from = _pending.begin() + long(size_t(order[p]) * Stride);
                floats.insert(floats.end(), from, from + Stride);
            }
        }
        offsets.push_back(uint32_t(floats.size()));
        keys.shrink_to_fit();
        offsets.shrink_to_fit();
        _keys.swap(keys);
        _offsets.swap(offsets);
        _floats.swap(floats);
        std::vector<uint64_t>().swap(_pending_keys);
        std::vector<float>().swap(_pending);
    }

    mutable std::vector<uint64_t> _keys;
    mutable std::vector<uint32_t> _offsets{0}; // one more than the cells: where each begins, then the end
    mutable std::vector<float> _floats;
    mutable std::vector<uint64_t> _pending_keys; // a key per waiting record
    mutable std::vector<float> _pending;
};

} // namespace hv
