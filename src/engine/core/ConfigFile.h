#pragma once
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/ConfigValue.h"

namespace hv {

// An INI-style file of sections and typed values:
//   [display]
//   fullscreen=false
//   scale=1.25
// Sections and keys keep their order; unknown ones are kept and written back.
class ConfigFile {
public:
    enum class LoadResult { OK, MISSING, BROKEN };

    // What one file may hold. A settings file has a few dozen keys; these leave
    // room for any hand-edited file and refuse a hostile one before it costs time.
    static constexpr size_t MAX_TEXT = 4u << 20;
    static constexpr size_t MAX_SECTIONS = 256;
    static constexpr size_t MAX_KEYS = 4096;

    // Loads a real file. A missing file or one that does not parse leaves this
    // empty; a broken file is reported in the log with its line.
    LoadResult load(const std::string& path);
    // Parses text (a UTF-8 byte-order mark is skipped); on failure this stays empty
    // and `error` says where. With `skipped` given, a bad line (or a bad section
    // header and the keys under it) is left out and described there instead, and
    // the rest of the file is kept; only text past MAX_TEXT still fails the whole.
    bool parse(const std::string& text, std::string* error = nullptr, std::vector<std::string>* skipped = nullptr);
    std::string to_text() const;
    // Atomic: a failed save leaves the previous file as it was.
    bool save(const std::string& path, unsigned mode = 0644) const;

    bool has_section(const std::string& section) const;
    bool has_section_key(const std::string& section, const std::string& key) const;
    ConfigValue get_value(const std::string& section, const std::string& key, const ConfigValue& fallback = {}) const;
    void set_value(const std::string& section, const std::string& key, const ConfigValue& value);
    void erase_section(const std::string& section);
    void erase_section_key(const std::string& section, const std::string& key);
    std::vector<std::string> sections() const;
    std::vector<std::string> section_keys(const std::string& section) const;
    void clear() {
        _sections.clear();
        _index.clear();
        _key_count = 0;
    }

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, ConfigValue>> values;
        // Key -> position in `values`: look-ups stay constant-time however long the file.
        std::unordered_map<std::string, size_t> index;
        ConfigValue* find(const std::string& key);
        const ConfigValue* find(const std::string& key) const;
        void put(const std::string& key, ConfigValue value);
        void reindex();
    };
    Section* find(const std::string& name);
    const Section* find(const std::string& name) const;
    Section& add_section(const std::string& name);
    void reindex();
    std::vector<Section> _sections;
    std::unordered_map<std::string, size_t> _index; // section name -> position
    size_t _key_count = 0;
};

} // namespace hv
