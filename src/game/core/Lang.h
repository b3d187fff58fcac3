#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Signal.h"

namespace hv {

// The game's three languages: English, Hindi in Devanagari and Hinglish (Hindi in
// Latin letters). Every text the game shows is an English key of the table; `t`
// turns it into the current language. One language for the whole program, so
// everything here is static.
class Lang {
public:
    enum Language { ENGLISH = 0, HINDI = 1, HINGLISH = 2 };
    static constexpr int COUNT = 3;
    static constexpr const char* NAMES[COUNT] = {"English", "हिन्दी", "Hinglish"};
    static constexpr const char* LOCALES[COUNT] = {"en", "hi", "hi_Latn"};
    // In the game's data folder.
    // The game ships the TrueType build of the font (from Debian's fonts-noto-core).
    static constexpr const char* FONT = "assets/fonts/NotoSansDevanagari-Regular.ttf";
    // The title screen's maker line; it is a key like every other shown text.
    static constexpr const char* CREDIT_LINE = "Made in India by the Hillvane Drive team";

    struct Row {
        const char* key;      // English, exactly as shown
        const char* hindi;    // Devanagari
        const char* hinglish; // Latin letters
    };

    // One value for a placeholder of a format.
    struct Arg {
        enum class Kind { TEXT, INT, FLOAT };
        Arg(const char* s) : kind(Kind::TEXT), text(s ? s : "") {}
        Arg(std::string s) : kind(Kind::TEXT), text(std::move(s)) {}
        Arg(int v) : kind(Kind::INT), i(v) {}
        Arg(long v) : kind(Kind::INT), i(v) {}
        Arg(long long v) : kind(Kind::INT), i(v) {}
        Arg(unsigned v) : kind(Kind::INT), i(v) {}
        Arg(unsigned long v) : kind(Kind::INT), i(static_cast<int64_t>(v)) {}
        Arg(double v) : kind(Kind::FLOAT), f(v) {}
        Arg(float v) : kind(Kind::FLOAT), f(v) {}
        Kind kind;
        std::string text;
        int64_t i = 0;
        double f = 0.0;
    };

    // Builds the per-language catalogues, hands the lookup to the UI's translation
    // service and asks for the Devanagari fallback font; runs once, later calls do
    // nothing. `set_language` runs it itself.
    static void setup();
    static bool is_setup();
    // Clamped to 0..2. On a real change the controls re-translate at once and
    // `language_changed` is emitted.
    static void set_language(int index);
    static int current();
    static std::string locale();
    // "en" in English, "hi" in Hindi and Hinglish: the voice files exist in two languages only.
    static std::string voice_lang();

    // The text in the current language; a text that is not a key comes back as it is.
    static std::string t(const std::string& s);
    // The same lookup for any language: what the UI toolkit's catalogue answers.
    static std::string lookup(int language, const std::string& s);
    static bool has_key(const std::string& s);
    static const std::vector<Row>& table();

    // Fills %s, %d and %.Nf (and %%) from `args`, in order. Each placeholder must get a
    // value of its kind (%s takes any, %.Nf takes whole numbers too); a placeholder with
    // no fitting value is left as written and `ok` is set false. The format's own text
    // is never handed to printf, so a translated or outside text cannot misbehave.
    static std::string fill(const std::string& format, const std::vector<Arg>& args, bool* ok = nullptr);
    // Shorthand: translate the format, then fill it.
    static std::string tf(const std::string& format, const std::vector<Arg>& args);
    // The placeholders of a format in order ("%s", "%d", "%.1f"); %% is not one.
    static std::vector<std::string> placeholders(const std::string& format);

    // The UI toolkit owns fonts. It hands in how to append the Devanagari font to the
    // default font's fallbacks (true when it was put in force); setup calls it once
    // with FONT, or at once when setup has already run.
    using FontFallbackHook = std::function<bool(const std::string& font_path)>;
    static void set_font_fallback_hook(FontFallbackHook hook);
    static bool font_fallback_in_force();

    // For what does not follow the language by itself (drawn buttons, 3D signs).
    static Signal<int>& language_changed();

    // Back to English with nothing set up; for tests.
    static void reset_for_tests();

private:
    // The table is long; the settings screen's and the shop's rows keep files of their own.
    static const std::vector<Row>& settings_rows();
    static const std::vector<Row>& shop_rows();
};

} // namespace hv
