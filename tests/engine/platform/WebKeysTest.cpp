// The browser's key names as the game's key codes (the browser backend's table).
#include <gtest/gtest.h>

#include "engine/platform/WebKeys.h"

using namespace hv;

namespace {

TEST(WebKeys, LayoutMeaningsBecomeGameCodes) {
    // Upper and lower case give the same code. Function keys run from F1 to F12, so F0 and F13
    // give NONE, as do a dead key, two letters together and a letter outside the game's codes.
    const struct {
        const char* key;
        int32_t want;
    } cases[] = {
        {"w", Key::W},         {"W", Key::W},           {"1", Key::K1},       {" ", Key::SPACE},
        {"Enter", Key::ENTER}, {"Escape", Key::ESCAPE}, {"F1", Key::f(1)},    {"F12", Key::f(12)},
        {"F13", Key::NONE},    {"F0", Key::NONE},       {"Shift", Key::SHIFT}, {"ArrowLeft", Key::LEFT},
        {"/", Key::SLASH},     {"Dead", Key::NONE},     {"", Key::NONE},      {"\xe0\xa4\x95", Key::NONE},
        {"ab", Key::NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebKeys::key(c.key), c.want) << "key \"" << c.key << "\"";
    // Kept out of the table because the loop prints c.key, and a null pointer must not be
    // streamed.
    EXPECT_EQ(WebKeys::key(nullptr), Key::NONE);
}

TEST(WebKeys, PlacesStayPutWhateverTheLayout) {
    // "KeyWW", "Keya" and "Digit10" begin like good names: after the prefix exactly one capital
    // letter or one digit must follow.
    const struct {
        const char* code;
        int32_t want;
    } cases[] = {
        {"KeyW", Key::W},           {"KeyZ", Key::Z},         {"Digit0", Key::K0},  {"Digit9", Key::K9},
        {"ShiftRight", Key::SHIFT}, {"NumpadEnter", Key::KP_ENTER}, {"F5", Key::f(5)}, {"Space", Key::SPACE},
        {"Quote", Key::APOSTROPHE}, {"KeyWW", Key::NONE},     {"Keya", Key::NONE},  {"Digit10", Key::NONE},
        {"IntlRo", Key::NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebKeys::code(c.code), c.want) << "code \"" << c.code << "\"";
}

TEST(WebKeys, TypedTextIsOneWholeCharacter) {
    EXPECT_EQ(WebKeys::single_code_point("a"), uint32_t('a'));
    // The three bytes carry the bits 0x0, 0x24 and 0x15: 0x24 * 64 + 0x15 = 0x915.
    EXPECT_EQ(WebKeys::single_code_point("\xe0\xa4\x95"), 0x915u); // Devanagari KA
    EXPECT_EQ(WebKeys::single_code_point("\xf0\x9f\x98\x80"), 0x1f600u);
    // Zero means no typed character; a key's name is longer than one character.
    EXPECT_EQ(WebKeys::single_code_point("Enter"), 0u);
    EXPECT_EQ(WebKeys::single_code_point("\xe0\xa4"), 0u); // cut short
    // A continuation byte with no lead byte before it.
    EXPECT_EQ(WebKeys::single_code_point("\x80"), 0u);
    EXPECT_EQ(WebKeys::single_code_point(""), 0u);
}

} // namespace
