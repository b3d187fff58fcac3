#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// UTF-8 helpers for everything the UI shows. Outside text may be broken: each
// bad byte becomes U+FFFD rather than being dropped or read past.
class Utf8 {
public:
    static constexpr uint32_t REPLACEMENT = 0xFFFD;
    static std::u32string decode(const std::string& text);
    static std::string encode(const std::u32string& text);
    static void append(std::string& out, uint32_t cp);
    static bool valid(const std::string& text);
    // The text with every invalid sequence replaced, so it is safe to hand on.
    static std::string sanitize(const std::string& text) { return valid(text) ? text : encode(decode(text)); }
};

} // namespace hv
