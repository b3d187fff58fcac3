#pragma once
#include <functional>
#include <string>

namespace hv {

// The engine's log. Lines carry the component's name and a colon by convention
// ("world: road.json missing — road will be absent"); they go to stderr, and a
// capture hook lets tests read them.
class Log {
public:
    enum class Level { INFO, WARNING, ERROR };
    using Hook = std::function<void(Level, const std::string&)>;

    static void info(const std::string& line);
    static void warning(const std::string& line);
    static void error(const std::string& line);
    static void write(Level level, const std::string& line);

    // Replaces the capture hook; returns the previous one. While a hook is set,
    // lines still reach stderr unless `quiet` is set.
    static Hook set_hook(Hook hook);
    static void set_quiet(bool quiet);
};

// printf-style formatting into a std::string, for the program's own format strings only.
std::string strf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace hv
