#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace hv {

using json = nlohmann::json;

// JSON without exceptions: parse failures give false, and the typed getters
// return the fallback for a missing key or a value of the wrong type.
class Json {
public:
    // Deeper nesting than this is refused: copying, comparing and writing a value
    // recurse once per level, so a hostile file must not choose the depth.
    static constexpr size_t MAX_DEPTH = 256;

    static bool parse(const std::string& text, json& out);
    // Whether the arrays and objects of a JSON text nest at most `max_depth` deep
    // (a scan, no parse; strings are skipped).
    static bool nesting_within(const char* text, size_t size, size_t max_depth);
    // Reads and parses a file of the game's file system; logs "<component>: <path> ..." on failure.
    static bool load_vfs(const std::string& path, json& out, const std::string& component);
    static bool load_file(const std::string& real_path, json& out, const std::string& component);
    static std::string dump(const json& j, int indent = -1);

    static double num(const json& obj, const char* key, double fallback = 0.0);
    // Finite numbers only; NaN or infinity give the fallback.
    static double finite(const json& obj, const char* key, double fallback = 0.0);
    static long long integer(const json& obj, const char* key, long long fallback = 0);
    static bool boolean(const json& obj, const char* key, bool fallback = false);
    static std::string str(const json& obj, const char* key, const std::string& fallback = "");
    // The member if it is an object / array, else a shared empty one.
    static const json& object(const json& obj, const char* key);
    static const json& array(const json& obj, const char* key);
};

} // namespace hv
