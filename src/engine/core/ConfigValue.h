#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// One value of a settings-style file: nothing, true/false, a whole number, a
// float, a text or a list of values.
class ConfigValue {
public:
    enum class Type { NIL, BOOL, INT, FLOAT, STRING, LIST };

    ConfigValue() = default;
    ConfigValue(bool b) : _type(Type::BOOL), _b(b) {}
    ConfigValue(int i) : _type(Type::INT), _i(i) {}
    ConfigValue(int64_t i) : _type(Type::INT), _i(i) {}
    ConfigValue(double f) : _type(Type::FLOAT), _f(f) {}
    ConfigValue(float f) : _type(Type::FLOAT), _f(f) {}
    ConfigValue(const char* s) : _type(Type::STRING), _s(s) {}
    ConfigValue(std::string s) : _type(Type::STRING), _s(std::move(s)) {}
    ConfigValue(std::vector<ConfigValue> l) : _type(Type::LIST), _l(std::move(l)) {}

    Type type() const { return _type; }
    bool is_nil() const { return _type == Type::NIL; }
    bool is_number() const { return _type == Type::INT || _type == Type::FLOAT; }

    // Conversions are lenient: numbers convert into each other, anything else gives the fallback.
    bool as_bool(bool fallback = false) const;
    int64_t as_int(int64_t fallback = 0) const;
    double as_float(double fallback = 0.0) const;
    std::string as_string(const std::string& fallback = "") const;
    const std::vector<ConfigValue>& as_list() const { return _l; }

    bool operator==(const ConfigValue& o) const;
    bool operator!=(const ConfigValue& o) const { return !(*this == o); }

    // The file's text form: true, 42, 0.5, "text with \"escapes\"", [1, "a"].
    std::string to_text() const;
    // Lists nest at most this deep; a deeper value is refused like any other bad text,
    // so a hostile file cannot run the parser out of stack.
    static constexpr int MAX_DEPTH = 32;

    // Parses one value from `text` at `pos`; false on bad text. A whole number
    // too large for 64 bits reads as a float, for the reader to clamp.
    static bool parse(const std::string& text, size_t& pos, ConfigValue& out);
    static bool from_text(const std::string& text, ConfigValue& out);
    static std::string float_text(double f);

private:
    static bool parse_at(const std::string& text, size_t& pos, ConfigValue& out, int depth);

    Type _type = Type::NIL;
    bool _b = false;
    int64_t _i = 0;
    double _f = 0.0;
    std::string _s;
    std::vector<ConfigValue> _l;
};

} // namespace hv
