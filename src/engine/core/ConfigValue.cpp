/*
 * Holds one typed setting and converts it to and from the file's text form. parse() enters
 * parse_at() at depth 0, which picks a quoted text, a list (calling itself for each element) or a
 * bare word by the first character, and moves the position past what it took. to_text() is the
 * reverse and uses quote() and float_text() so that a written value reads back with the same type.
 * On failure the position may have moved, so a caller that wants to go on must keep its own place.
 */
#include "engine/core/ConfigValue.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hv {

bool ConfigValue::as_bool(bool fallback) const {
    switch (_type) {
    case Type::BOOL:
        return _b;
    case Type::INT:
        return _i != 0;
    case Type::FLOAT:
        return _f != 0.0;
    default:
        return fallback;
    }
}

int64_t ConfigValue::as_int(int64_t fallback) const {
    switch (_type) {
    case Type::INT:
        return _i;
    case Type::FLOAT:
        // The cast is undefined for nan, infinities and values outside 64 bits, so these give the
        // fallback; 9.0e18 sits a little below the top of the range, about 9.22e18. Other values
        // lose their fraction: -2.7 becomes -2.
        if (!std::isfinite(_f) || std::fabs(_f) > 9.0e18) return fallback;
        return static_cast<int64_t>(_f);
    case Type::BOOL:
        return _b ? 1 : 0;
    default:
        return fallback;
    }
}

double ConfigValue::as_float(double fallback) const {
    switch (_type) {
    case Type::FLOAT:
        return _f;
    case Type::INT:
        return static_cast<double>(_i);
    // Booleans end here as well: as_int() turns true into 1, but as_float() does not.
    default:
        return fallback;
    }
}

std::string ConfigValue::as_string(const std::string& fallback) const { return _type == Type::STRING ? _s : fallback; }

bool ConfigValue::operator==(const ConfigValue& o) const {
    // Types are compared first, so the whole number 1 and the float 1.0 are different values.
    if (_type != o._type) return false;
    switch (_type) {
    case Type::NIL:
        return true;
    case Type::BOOL:
        return _b == o._b;
    case Type::INT:
        return _i == o._i;
    case Type::FLOAT:
        // nan does not equal itself under ==, so two nan values are matched explicitly.
        return _f == o._f || (std::isnan(_f) && std::isnan(o._f));
    case Type::STRING:
        return _s == o._s;
    case Type::LIST:
        return _l == o._l;
    }
    return false;
}

std::string ConfigValue::float_text(double f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    // Shortest text that reads back as the same double.
    char buf[64];
    // 0.1 already reads back with 6 digits, while 1.0/3 needs more; 17 digits are enough for any
    // finite double, so the last round is exact at the latest.
    for (int prec = 6; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, f);
        if (std::strtod(buf, nullptr) == f) break;
    }
    std::string s = buf;
    // 5.0 prints as "5", which would read back as a whole number; the suffix keeps it a float.
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

// Escapes what would end the text or break its line; other bytes pass unchanged, just as
// parse_at() takes them.
static std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

std::string ConfigValue::to_text() const {
    switch (_type) {
    case Type::NIL:
        return "null";
    case Type::BOOL:
        return _b ? "true" : "false";
    case Type::INT:
        return std::to_string(_i);
    case Type::FLOAT:
        return float_text(_f);
    case Type::STRING:
        return quote(_s);
    case Type::LIST: {
        std::string out = "[";
        for (size_t i = 0; i < _l.size(); ++i) {
            if (i) out += ", ";
            out += _l[i].to_text();
        }
        return out + "]";
    }
    }
    return "null";
}

static void skip_ws(const std::string& t, size_t& p) {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == '\r' || t[p] == '\n'))
        ++p;
}

bool ConfigValue::parse(const std::string& t, size_t& p, ConfigValue& out) { return parse_at(t, p, out, 0); }

bool ConfigValue::parse_at(const std::string& t, size_t& p, ConfigValue& out, int depth) {
    skip_ws(t, p);
    if (p >= t.size()) return false;
    char c = t[p];
    if (c == '"') {
        std::string s;
        ++p;
        while (p < t.size() && t[p] != '"') {
            if (t[p] == '\\') {
                if (++p >= t.size()) return false;
                switch (t[p]) {
                case 'n':
                    s += '\n';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case '"':
                    s += '"';
                    break;
                case '\\':
                    s += '\\';
                    break;
                default:
                    // An unknown escape keeps its backslash: \q gives two characters, which
                    // quote() later writes as \\q.
                    s += '\\';
                    s += t[p];
                }
                ++p;
            } else {
                s += t[p++];
            }
        }
        if (p >= t.size()) return false; // unterminated
        ++p;
        out = ConfigValue(std::move(s));
        return true;
    }
    if (c == '[') {
        // Depth counts the lists around this one, so 32 nested lists pass and the 33rd is refused.
        if (depth >= MAX_DEPTH) return false;
        ++p;
        std::vector<ConfigValue> list;
        skip_ws(t, p);
        // An empty list has to be caught before the loop, which demands a value after the bracket
        // and after each comma; for that reason "[1, ]" is refused.
        if (p < t.size() && t[p] == ']') {
            ++p;
            out = ConfigValue(std::move(list));
            return true;
        }
        for (;;) {
            ConfigValue v;
            if (!parse_at(t, p, v, depth + 1)) return false;
            list.push_back(std::move(v));
            skip_ws(t, p);
            if (p >= t.size()) return false;
            if (t[p] == ',') {
                ++p;
                continue;
            }
            if (t[p] == ']') {
                ++p;
                break;
            }
            return false;
        }
        out = ConfigValue(std::move(list));
        return true;
    }
    // A bare word: true, false, null, or a number.
    size_t start = p;
    // The word ends before a delimiter and leaves it for the list loop. A semicolon is not one, so
    // "5 ;note" gives 5 in a config line, but "5;note" is read as one word and refused.
    while (p < t.size() && t[p] != ',' && t[p] != ']' && t[p] != '\n' && t[p] != '\r' && t[p] != ' ' && t[p] != '\t')
        ++p;
    std::string w = t.substr(start, p - start);
    if (w == "true")
        out = ConfigValue(true);
    else if (w == "false")
        out = ConfigValue(false);
    else if (w == "null")
        out = ConfigValue();
    else if (w == "nan")
        out = ConfigValue(std::nan(""));
    else if (w == "inf" || w == "inf_neg" || w == "-inf")
        out = ConfigValue(w == "inf" ? INFINITY : -INFINITY);
    else {
        if (w.empty()) return false;
        char* end = nullptr;
        bool is_float = w.find_first_of(".eE") != std::string::npos;
        // strtoll touches errno only on an error, so an old ERANGE would otherwise be taken for an
        // overflow.
        errno = 0;
        if (!is_float) {
            long long v = std::strtoll(w.c_str(), &end, 10);
            // The whole word, not up to a NUL byte inside it.
            if (end != w.c_str() + w.size()) return false;
            if (errno == ERANGE) {
                // Out of 64-bit range: still a number, so the reader can clamp it like any other.
                out = ConfigValue(std::strtod(w.c_str(), nullptr));
                return true;
            }
            out = ConfigValue(static_cast<int64_t>(v));
        } else {
            double v = std::strtod(w.c_str(), &end);
            if (end != w.c_str() + w.size()) return false;
            out = ConfigValue(v);
        }
    }
    return true;
}

bool ConfigValue::from_text(const std::string& text, ConfigValue& out) {
    size_t p = 0;
    // `out` is filled before the rest is checked: "5 x" returns false with 5 already in it.
    if (!parse(text, p, out)) return false;
    skip_ws(text, p);
    return p == text.size();
}

} // namespace hv
