#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace hv {

// SHA-256, fed in pieces so a large file never has to sit in memory. This is
// the one digest the game uses (update packs above all).
class Sha256 {
public:
    static constexpr size_t DIGEST_SIZE = 32;

    Sha256() { reset(); }
    void reset();
    void update(const void* data, size_t size);
    void update(const std::string& bytes) { update(bytes.data(), bytes.size()); }
    // The 32 raw digest bytes. Further updates start a new digest.
    std::string final();
    // final() as 64 lower-case hex digits.
    std::string final_hex();

    static std::string hex(const std::string& bytes);
    static std::string hash_hex(const std::string& bytes);
    // Digest of a real file read in blocks; false (and `out_hex` empty) when it cannot be read.
    static bool file_hex(const std::string& path, std::string& out_hex);

private:
    void block(const uint8_t* p);
    uint32_t _h[8];
    uint8_t _buf[64];
    size_t _buf_len;
    uint64_t _total;
};

} // namespace hv
