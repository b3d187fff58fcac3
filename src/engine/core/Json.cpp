/*
 * Wraps the JSON library so that bad input comes back as false or a fallback value. Both loaders
 * read a text and hand it to parse, which checks the nesting depth before the library builds
 * anything. The getters look a key up without inserting it and accept any kind of value as `obj`,
 * so lookups can be chained through object() and array() without checks in between.
 */
#include "engine/core/Json.h"

#include <cmath>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"

namespace hv {

// Counts open brackets without checking that they pair up, which is left to the parser. With
// max_depth 2, [[1]] passes and [[[1]]] fails at the third bracket.
bool Json::nesting_within(const char* text, size_t size, size_t max_depth) {
    size_t depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

bool Json::parse(const std::string& text, json& out) {
    if (!nesting_within(text.data(), text.size(), MAX_DEPTH)) {
        out = json();
        return false;
    }
    // The last argument turns exceptions off; a syntax error then yields a discarded value, which
    // is swapped for null so callers never receive it.
    out = json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        out = json();
        return false;
    }
    return true;
}

bool Json::load_vfs(const std::string& path, json& out, const std::string& component) {
    std::string text;
    if (!Vfs::main().read(path, text)) {
        Log::warning(component + ": " + path + " missing");
        out = json();
        return false;
    }
    if (!parse(text, out)) {
        Log::error(component + ": " + path + " is not valid JSON");
        return false;
    }
    return true;
}

// Unlike load_vfs, an unreadable file is not logged here; the caller learns of it from the return
// value.
bool Json::load_file(const std::string& real_path, json& out, const std::string& component) {
    std::string text;
    if (!Files::read(real_path, text)) {
        out = json();
        return false;
    }
    if (!parse(text, out)) {
        Log::error(component + ": " + Files::basename(real_path) + " is not valid JSON");
        return false;
    }
    return true;
}

std::string Json::dump(const json& j, int indent) {
    // Replace bad UTF-8 instead of throwing.
    return j.dump(indent, ' ', false, json::error_handler_t::replace);
}

// Accepts integers as well as floats, and does not filter NaN or infinity; finite() does.
double Json::num(const json& obj, const char* key, double fallback) {
    if (!obj.is_object()) return fallback;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return fallback;
    return it->get<double>();
}

double Json::finite(const json& obj, const char* key, double fallback) {
    double v = num(obj, key, fallback);
    return std::isfinite(v) ? v : fallback;
}

long long Json::integer(const json& obj, const char* key, long long fallback) {
    if (!obj.is_object()) return fallback;
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_float()) {
        double d = it->get<double>();
        // A long long ends near 9.22e18 and casting a larger double is undefined, so the limit
        // sits just below. Within it the fraction is cut off: 2.9 gives 2 and -2.9 gives -2.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return fallback;
        return static_cast<long long>(d);
    }
    return fallback;
}

bool Json::boolean(const json& obj, const char* key, bool fallback) {
    if (!obj.is_object()) return fallback;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_boolean()) return fallback;
    return it->get<bool>();
}

std::string Json::str(const json& obj, const char* key, const std::string& fallback) {
    if (!obj.is_object()) return fallback;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

// The result refers into `obj` or to the static empty value, never to a copy, so it must not
// outlive `obj`.
const json& Json::object(const json& obj, const char* key) {
    static const json empty = json::object();
    if (!obj.is_object()) return empty;
    auto it = obj.find(key);
    return (it == obj.end() || !it->is_object()) ? empty : *it;
}

const json& Json::array(const json& obj, const char* key) {
    static const json empty = json::array();
    if (!obj.is_object()) return empty;
    auto it = obj.find(key);
    return (it == obj.end() || !it->is_array()) ? empty : *it;
}

} // namespace hv
