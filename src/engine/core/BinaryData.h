#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hv {

// Reads little-endian binary files with bounds checks: a read past the end
// sets !ok() and returns zero, so loaders check once at the end.
class BinaryReader {
public:
    explicit BinaryReader(const std::string& bytes) : _d(bytes) {}
    bool ok() const { return _ok; }
    size_t pos() const { return _p; }
    size_t remaining() const { return _p <= _d.size() ? _d.size() - _p : 0; }
    void seek(size_t p) {
        if (p > _d.size())
            _ok = false;
        else
            _p = p;
    }
    bool skip(size_t n) {
        if (n > remaining()) {
            _ok = false;
            return false;
        }
        _p += n;
        return true;
    }
    uint8_t u8() { return get<uint8_t>(); }
    uint16_t u16() { return get<uint16_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    int32_t i32() { return get<int32_t>(); }
    uint64_t u64() { return get<uint64_t>(); }
    float f32() { return get<float>(); }
    double f64() { return get<double>(); }
    std::string bytes(size_t n) {
        if (n > remaining()) {
            _ok = false;
            return {};
        }
        std::string s = _d.substr(_p, n);
        _p += n;
        return s;
    }
    bool f32_array(size_t count, std::vector<float>& out) { return array(count, out); }
    bool i32_array(size_t count, std::vector<int32_t>& out) { return array(count, out); }

    // Whole-file helpers: false when the size is not a whole number of elements.
    static bool all_f32(const std::string& bytes, std::vector<float>& out) { return all(bytes, out); }
    static bool all_i32(const std::string& bytes, std::vector<int32_t>& out) { return all(bytes, out); }

private:
    // The game only runs on little-endian machines (x86, ARM, wasm), so a copy suffices.
    template <typename T> T get() {
        T v{};
        if (sizeof(T) > remaining()) {
            _ok = false;
            _p = _d.size();
            return v;
        }
        std::memcpy(&v, _d.data() + _p, sizeof(T));
        _p += sizeof(T);
        return v;
    }
    template <typename T> bool array(size_t count, std::vector<T>& out) {
        out.clear();
        if (count > remaining() / sizeof(T)) {
            _ok = false;
            return false;
        }
        out.resize(count);
        if (count) std::memcpy(out.data(), _d.data() + _p, count * sizeof(T));
        _p += count * sizeof(T);
        return true;
    }
    template <typename T> static bool all(const std::string& bytes, std::vector<T>& out) {
        out.clear();
        if (bytes.size() % sizeof(T) != 0) return false;
        out.resize(bytes.size() / sizeof(T));
        if (!out.empty()) std::memcpy(out.data(), bytes.data(), bytes.size());
        return true;
    }
    const std::string& _d;
    size_t _p = 0;
    bool _ok = true;
};

// The writing side, for bake tools and saved files.
class BinaryWriter {
public:
    template <typename T> void put(T v) {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        _d.append(b, sizeof(T));
    }
    void u8(uint8_t v) { put(v); }
    void u16(uint16_t v) { put(v); }
    void u32(uint32_t v) { put(v); }
    void i32(int32_t v) { put(v); }
    void f32(float v) { put(v); }
    void raw(const std::string& s) { _d += s; }
    const std::string& data() const { return _d; }
    std::string& data() { return _d; }

private:
    std::string _d;
};

} // namespace hv
