// Scripts for the hosting web page: none on the desktop, a stand-in page for tests,
// and outside text only as strict JSON strings.
#include <gtest/gtest.h>

#include "engine/platform/PageScript.h"
#include "support/PageStandIn.h"

using namespace hv;

TEST(PageScript, TheDesktopHasNoPageUntilAStandInComes) {
    EXPECT_FALSE(PageScript::available());
    EXPECT_EQ(PageScript::ask("location.href"), "");
    PageScript::run("window.x = 1");
    {
        hvtest::PageStandIn page;
        page.answers["location.href"] = "https://example.org/play/";
        EXPECT_TRUE(PageScript::available());
        EXPECT_EQ(PageScript::ask("location.href"), "https://example.org/play/");
        PageScript::run("window.x = 2");
        EXPECT_EQ(page.scripts, (std::vector<std::string>{"location.href", "window.x = 2"}));
    }
    EXPECT_FALSE(PageScript::available());
}

TEST(PageScript, JsonStringsCannotBreakOutOfTheirScript) {
    // The expected text includes the surrounding quotes. "<" is escaped so that "</script>" cannot
    // end the script element, and U+2028 and U+2029 because older JavaScript takes them as line
    // ends. Other UTF-8 text passes unchanged.
    const struct {
        std::string in, out;
    } cases[] = {
        {"", "\"\""},
        {"plain text", "\"plain text\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"'single'", "\"'single'\""},
        {"line\nbreak\r\t\x01\x7f", "\"line\\u000abreak\\u000d\\u0009\\u0001\\u007f\""},
        {"</script><script>", "\"\\u003c/script>\\u003cscript>\""},
        {"x\xE2\x80\xA8y\xE2\x80\xA9z", "\"x\\u2028y\\u2029z\""},
        {"\xE0\xA4\xA8\xE0\xA5\x88\xE0\xA4\xA8\xE0\xA5\x80", "\"\xE0\xA4\xA8\xE0\xA5\x88\xE0\xA4\xA8\xE0\xA5\x80\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageScript::json_string(c.in), c.out) << c.in;
}
