/*
 * Turns the browser's key names into the game's codes by two tables and a few computed ranges. key
 * reads the meaning of a key, trying function keys, then names, then single printable characters;
 * code reads its place and hands function keys on to key. Both give Key::NONE for null, empty or
 * unknown names, and nothing is kept between calls.
 */
#include "engine/platform/WebKeys.h"

#include <cstring>

namespace hv {

namespace {

struct Name {
    const char* name;
    int32_t key;
};

// Space is listed because the printable range in key starts above 32.
const Name NAMED_KEYS[] = {
    {"Escape", Key::ESCAPE},     {"Tab", Key::TAB},           {"Backspace", Key::BACKSPACE},
    {"Enter", Key::ENTER},       {"Insert", Key::INSERT},     {"Delete", Key::DELETE},
    {"Pause", Key::PAUSE},       {"PrintScreen", Key::PRINT}, {"Home", Key::HOME},
    {"End", Key::END},           {"ArrowLeft", Key::LEFT},    {"ArrowUp", Key::UP},
    {"ArrowRight", Key::RIGHT},  {"ArrowDown", Key::DOWN},    {"PageUp", Key::PAGEUP},
    {"PageDown", Key::PAGEDOWN}, {"Shift", Key::SHIFT},       {"Control", Key::CTRL},
    {"Meta", Key::META},         {"OS", Key::META},           {"Alt", Key::ALT},
    {"AltGraph", Key::ALT},      {"CapsLock", Key::CAPSLOCK}, {" ", Key::SPACE},
};

const Name PLACES[] = {
    {"Escape", Key::ESCAPE},       {"Tab", Key::TAB},
    {"Backspace", Key::BACKSPACE}, {"Enter", Key::ENTER},
    {"NumpadEnter", Key::KP_ENTER}, {"Insert", Key::INSERT},
    {"Delete", Key::DELETE},       {"Pause", Key::PAUSE},
    {"PrintScreen", Key::PRINT},   {"Home", Key::HOME},
    {"End", Key::END},             {"ArrowLeft", Key::LEFT},
    {"ArrowUp", Key::UP},          {"ArrowRight", Key::RIGHT},
    {"ArrowDown", Key::DOWN},      {"PageUp", Key::PAGEUP},
    {"PageDown", Key::PAGEDOWN},   {"ShiftLeft", Key::SHIFT},
    {"ShiftRight", Key::SHIFT},    {"ControlLeft", Key::CTRL},
    {"ControlRight", Key::CTRL},   {"MetaLeft", Key::META},
    {"MetaRight", Key::META},      {"OSLeft", Key::META},
    {"OSRight", Key::META},        {"AltLeft", Key::ALT},
    {"AltRight", Key::ALT},        {"CapsLock", Key::CAPSLOCK},
    {"NumpadAdd", Key::KP_ADD},    {"NumpadSubtract", Key::KP_SUBTRACT},
    {"Space", Key::SPACE},         {"Minus", Key::MINUS},
    {"Equal", Key::EQUAL},         {"BracketLeft", Key::BRACKET_LEFT},
    {"BracketRight", Key::BRACKET_RIGHT}, {"Backslash", Key::BACKSLASH},
    {"Semicolon", Key::SEMICOLON}, {"Quote", Key::APOSTROPHE},
    {"Backquote", Key::GRAVE},     {"Comma", Key::COMMA},
    {"Period", Key::PERIOD},       {"Slash", Key::SLASH},
};

} // namespace

// Needs a pointer that is not null. The lead byte sets the length and each further byte adds six
// bits: é is C3 A9, so 3 shifted by six plus 0x29 gives 233.
uint32_t WebKeys::single_code_point(const char* s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    if (!p[0]) return 0;
    uint32_t c = 0;
    int n = 0;
    if (p[0] < 0x80) {
        c = p[0];
        n = 1;
    } else if ((p[0] & 0xe0) == 0xc0) {
        c = p[0] & 0x1f;
        n = 2;
    } else if ((p[0] & 0xf0) == 0xe0) {
        c = p[0] & 0x0f;
        n = 3;
    } else if ((p[0] & 0xf8) == 0xf0) {
        c = p[0] & 0x07;
        n = 4;
    } else {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        // The closing zero fails this test too, so a sequence cut short ends here without reading
        // past the text.
        if ((p[i] & 0xc0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3f);
    }
    // Anything after the first character gives 0, which is how names such as "Enter" are told from
    // typed characters.
    return p[n] == 0 ? c : 0;
}

int32_t WebKeys::key(const char* key) {
    if (!key || !key[0]) return Key::NONE;
    if (key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
        // "F12" gives 1 * 10 + 2 = 12 and "F1x" gives 0. "F13" misses the range below and ends as
        // Key::NONE; a lone "F" does not get here and counts as the letter.
        const int n = key[2] ? (key[2] >= '0' && key[2] <= '9' && !key[3] ? (key[1] - '0') * 10 + (key[2] - '0') : 0)
                             : key[1] - '0';
        if (n >= 1 && n <= 12) return Key::f(n);
    }
    for (const Name& n : NAMED_KEYS)
        if (std::strcmp(n.name, key) == 0) return n.key;
    const uint32_t c = single_code_point(key);
    if (c >= 'a' && c <= 'z') return int32_t(c - 32);
    if (c > 32 && c < 127) return int32_t(c);
    return Key::NONE;
}

int32_t WebKeys::code(const char* code) {
    if (!code || !code[0]) return Key::NONE;
    // "KeyW" is 22 past 'A'. The test for the closing zero keeps longer names from matching.
    if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && !code[4]) return Key::A + (code[3] - 'A');
    if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && !code[6])
        return Key::K0 + (code[5] - '0');
    if (code[0] == 'F' && code[1] >= '1' && code[1] <= '9') return key(code);
    for (const Name& n : PLACES)
        if (std::strcmp(n.name, code) == 0) return n.key;
    return Key::NONE;
}

} // namespace hv
