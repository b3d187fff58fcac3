/*
 * Sends each line to the capture hook, if one is set, and then to the standard streams, and offers
 * strf to build such lines.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace hv {

namespace {
Log::Hook& hook_ref() {
    // Being local to the function, the hook is built on first use, so logging works even during
    // static initialisation.
    static Log::Hook hook;
    return hook;
}
bool g_quiet = false;
} // namespace

void Log::info(const std::string& line) { write(Level::INFO, line); }
void Log::warning(const std::string& line) { write(Level::WARNING, line); }
void Log::error(const std::string& line) { write(Level::ERROR, line); }

void Log::write(Level level, const std::string& line) {
    Hook& hook = hook_ref();
    if (hook) {
        hook(level, line);
        // Quiet counts only while a hook is set; without one the line is still printed.
        if (g_quiet) return;
    }
    const char* tag = level == Level::INFO ? "" : (level == Level::WARNING ? "WARNING: " : "ERROR: ");
#ifdef __EMSCRIPTEN__
    // The page shows the standard error stream as the console's errors: plain news
    // goes to the standard output (the console's log) there.
    std::fprintf(level == Level::INFO ? stdout : stderr, "%s%s\n", tag, line.c_str());
#else
    std::fprintf(stderr, "%s%s\n", tag, line.c_str());
#endif
}

Log::Hook Log::set_hook(Hook hook) {
    Hook old = std::move(hook_ref());
    hook_ref() = std::move(hook);
    return old;
}

void Log::set_quiet(bool quiet) { g_quiet = quiet; }

// The first pass measures, the second writes, and each needs its own va_list because vsnprintf
// uses one up. For "%d km" with 42, n is 5 and the buffer 6, with room for the terminator. A
// formatting error gives an empty string.
std::string strf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, ap2);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(ap2);
    return out;
}

} // namespace hv
