#include "engine/core/ConfigFile.h"

#include <algorithm>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

ConfigFile::Section* ConfigFile::find(const std::string& name) {
    for (auto& s : _sections)
        if (s.name == name) return &s;
    return nullptr;
}

const ConfigFile::Section* ConfigFile::find(const std::string& name) const {
    for (auto& s : _sections)
        if (s.name == name) return &s;
    return nullptr;
}

ConfigFile::LoadResult ConfigFile::load(const std::string& path) {
    clear();
    std::string text;
    if (!Files::read(path, text)) return LoadResult::MISSING;
    std::string err;
    if (!parse(text, &err)) {
        Log::error("config: " + path + " is broken (" + err + "); starting from defaults");
        return LoadResult::BROKEN;
    }
    return LoadResult::OK;
}

static std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool ConfigFile::parse(const std::string& text, std::string* error) {
    clear();
    std::vector<Section> out;
    Section* cur = nullptr;
    size_t pos = 0;
    int line_no = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(line_no) + ": " + why;
        _sections.clear();
        return false;
    };
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        ++line_no;
        std::string line = trim(text.substr(pos, eol - pos));
        size_t line_start = pos;
        pos = eol + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 3) return fail("bad section header");
            std::string name = trim(line.substr(1, line.size() - 2));
            auto it = std::find_if(out.begin(), out.end(), [&](const Section& s) { return s.name == name; });
            if (it == out.end()) {
                out.push_back({name, {}});
                cur = &out.back();
            } else {
                cur = &*it;
            }
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) return fail("expected key=value");
        std::string key = trim(line.substr(0, eq));
        // A value (a list or a text) may run over several lines: parse from the raw text.
        size_t vpos = line_start + text.substr(line_start, eol - line_start).find('=') + 1;
        ConfigValue v;
        if (!ConfigValue::parse(text, vpos, v)) return fail("bad value for " + key);
        // Only spaces or a comment may follow the value on its last line.
        size_t vend = text.find('\n', vpos);
        if (vend == std::string::npos) vend = text.size();
        std::string rest = trim(text.substr(vpos, vend - vpos));
        if (!rest.empty() && rest[0] != ';' && rest[0] != '#') return fail("junk after value of " + key);
        for (size_t i = eol; i < vend; ++i)
            if (text[i] == '\n') ++line_no;
        pos = vend + 1;
        if (!cur) {
            out.push_back({"", {}});
            cur = &out.back();
        }
        auto kv = std::find_if(cur->values.begin(), cur->values.end(), [&](auto& p) { return p.first == key; });
        if (kv == cur->values.end())
            cur->values.emplace_back(key, std::move(v));
        else
            kv->second = std::move(v);
    }
    _sections = std::move(out);
    return true;
}

std::string ConfigFile::to_text() const {
    std::string out;
    bool first = true;
    for (auto& s : _sections) {
        if (!first) out += "\n";
        first = false;
        if (!s.name.empty()) out += "[" + s.name + "]\n\n";
        for (auto& kv : s.values)
            out += kv.first + "=" + kv.second.to_text() + "\n";
    }
    return out;
}

bool ConfigFile::save(const std::string& path, unsigned mode) const {
    return Files::write_atomic(path, to_text(), mode);
}

bool ConfigFile::has_section(const std::string& section) const { return find(section) != nullptr; }

bool ConfigFile::has_section_key(const std::string& section, const std::string& key) const {
    const Section* s = find(section);
    if (!s) return false;
    for (auto& kv : s->values)
        if (kv.first == key) return true;
    return false;
}

ConfigValue ConfigFile::get_value(const std::string& section, const std::string& key,
                                  const ConfigValue& fallback) const {
    const Section* s = find(section);
    if (!s) return fallback;
    for (auto& kv : s->values)
        if (kv.first == key) return kv.second;
    return fallback;
}

void ConfigFile::set_value(const std::string& section, const std::string& key, const ConfigValue& value) {
    Section* s = find(section);
    if (!s) {
        _sections.push_back({section, {}});
        s = &_sections.back();
    }
    for (auto& kv : s->values) {
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    }
    s->values.emplace_back(key, value);
}

void ConfigFile::erase_section(const std::string& section) {
    _sections.erase(
        std::remove_if(_sections.begin(), _sections.end(), [&](const Section& s) { return s.name == section; }),
        _sections.end());
}

void ConfigFile::erase_section_key(const std::string& section, const std::string& key) {
    Section* s = find(section);
    if (!s) return;
    s->values.erase(std::remove_if(s->values.begin(), s->values.end(), [&](auto& kv) { return kv.first == key; }),
                    s->values.end());
}

std::vector<std::string> ConfigFile::sections() const {
    std::vector<std::string> out;
    for (auto& s : _sections)
        out.push_back(s.name);
    return out;
}

std::vector<std::string> ConfigFile::section_keys(const std::string& section) const {
    std::vector<std::string> out;
    if (const Section* s = find(section))
        for (auto& kv : s->values)
            out.push_back(kv.first);
    return out;
}

} // namespace hv
