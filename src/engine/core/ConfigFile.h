#pragma once
#include <string>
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

    // Loads a real file. A missing file or one that does not parse leaves this
    // empty; a broken file is reported in the log with its line.
    LoadResult load(const std::string& path);
    // Parses text; on failure this stays empty and `error` says where.
    bool parse(const std::string& text, std::string* error = nullptr);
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
    void clear() { _sections.clear(); }

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, ConfigValue>> values;
    };
    Section* find(const std::string& name);
    const Section* find(const std::string& name) const;
    std::vector<Section> _sections;
};

} // namespace hv
