/*
 * Computes SHA-256 over input that arrives in pieces of any size. update() compresses whole
 * 64-byte blocks into the running state and buffers the remainder; final() sends the padding
 * through that same path, writes out the state and resets the object. The hex, one-shot and file
 * helpers are layers over these two calls.
 */
#include "engine/net/Sha256.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "engine/core/Files.h"

namespace hv {

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `n` must stay within 1 to 31, since shifting 32 bits by 32 is undefined; the calls here use 2 to
// 25.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

} // namespace

void Sha256::reset() {
    static const uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(_h, init, sizeof _h);
    // The buffer needs no clearing, because `_buf_len` says how much of it counts.
    _buf_len = 0;
    _total = 0;
}

void Sha256::block(const uint8_t* p) {
    uint32_t w[64];
    // Words are read big-endian whatever the host's order: bytes 01 02 03 04 give 0x01020304.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) | (uint32_t(p[4 * i + 2]) << 8) |
               uint32_t(p[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = _h[0], b = _h[1], c = _h[2], d = _h[3], e = _h[4], f = _h[5], g = _h[6], h = _h[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from h down to a so that each variable takes its neighbour's old value; e
        // needs d before d is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    _h[0] += a;
    _h[1] += b;
    _h[2] += c;
    _h[3] += d;
    _h[4] += e;
    _h[5] += f;
    _h[6] += g;
    _h[7] += h;
}

void Sha256::update(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    _total += size;
    // Tops up a partial block first. With 60 bytes held and 10 arriving, 4 complete the block and
    // the other 6 are buffered below.
    if (_buf_len) {
        size_t take = 64 - _buf_len < size ? 64 - _buf_len : size;
        std::memcpy(_buf + _buf_len, p, take);
        _buf_len += take;
        p += take;
        size -= take;
        if (_buf_len < 64) return;
        block(_buf);
        _buf_len = 0;
    }
    while (size >= 64) {
        block(p);
        p += 64;
        size -= 64;
    }
    if (size) {
        std::memcpy(_buf, p, size);
        _buf_len = size;
    }
}

std::string Sha256::final() {
    // Taken before padding, because update() adds the padding to `_total` as well.
    const uint64_t bits = _total * 8;
    // 72 bytes is the longest case: with 56 buffered, pad_len is 64, plus 8 for the length. With 3
    // buffered it is 53 + 8, which fills one block exactly.
    uint8_t pad[72] = {0x80};
    // Pad to 56 bytes past a block boundary, then the length in bits, big-endian.
    size_t pad_len = (_buf_len < 56) ? 56 - _buf_len : 120 - _buf_len;
    for (int i = 0; i < 8; ++i)
        pad[pad_len + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    update(pad, pad_len + 8);
    std::string out(DIGEST_SIZE, '\0');
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<char>(_h[i] >> (24 - 8 * j));
    reset();
    return out;
}

std::string Sha256::final_hex() { return hex(final()); }

std::string Sha256::hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so bytes from 0x80 up cannot give a negative index.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Sha256::hash_hex(const std::string& bytes) {
    Sha256 s;
    s.update(bytes);
    return s.final_hex();
}

bool Sha256::file_hex(const std::string& path, std::string& out_hex) {
    out_hex.clear();
    // Regular files only: a FIFO put in place of a pack would never end.
    const int fd = Files::open_regular(path);
    if (fd < 0) return false;
    Sha256 s;
    // A multiple of 64, so full reads are compressed straight from here without passing through
    // the object's own buffer.
    char buf[65536];
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        s.update(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // An error midway gives no digest at all, rather than one of the part already read.
    if (failed) return false;
    out_hex = s.final_hex();
    return true;
}

} // namespace hv
