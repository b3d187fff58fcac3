#pragma once
#include <functional>
#include <string>

namespace hv {

// Small scripts run in the web page that hosts the game (the browser build).
// Every call is synchronous and answers at once. On the desktop there is no page:
// run does nothing and ask answers "". Tests may stand a page of their own in.
// Outside text goes into a script only as a strict JSON string (json_string).
class PageScript {
public:
    // (script) -> the page's answer as text.
    using Page = std::function<std::string(const std::string&)>;

    // True in the browser build, or while a stand-in page is set.
    static bool available();
    static void run(const std::string& js);
    // The script's value as text; "" when there is no page or the script failed.
    static std::string ask(const std::string& js);
    // A stand-in page for tests; an empty function takes it away again.
    static void set_stand_in(Page page);

    // s as a JavaScript string literal that cannot end its script or string early.
    static std::string json_string(const std::string& s);
};

} // namespace hv
