/*
 * Reads INI-style text into an ordered list of sections, each an ordered list of key/value pairs,
 * and writes it back in the same order. Hash maps beside both lists hold positions, so an insert
 * must record its position and an erase must rebuild the map. load() hands the text to parse(),
 * which splits the lines but leaves each value to ConfigValue::parse; save() goes the other way
 * through to_text(). Comments are skipped while parsing, so a load followed by a save drops them.
 */
#include "engine/core/ConfigFile.h"

#include <algorithm>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

ConfigValue* ConfigFile::Section::find(const std::string& key) {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &values[it->second].second;
}

const ConfigValue* ConfigFile::Section::find(const std::string& key) const {
    auto it = index.find(key);
    return it == index.end() ? nullptr : &values[it->second].second;
}

// Replaces the value of a known key in place, so it keeps its position, or appends a new one. Keys
// in a section therefore stay unique, which erase_section_key() relies on when it lowers the count
// by one.
void ConfigFile::Section::put(const std::string& key, ConfigValue value) {
    if (ConfigValue* v = find(key)) {
        *v = std::move(value);
        return;
    }
    // The size before the append is the new entry's position: with two entries stored, the map
    // gets 2 and the pair lands at values[2]. Swapping these two lines would record 3.
    index.emplace(key, values.size());
    values.emplace_back(key, std::move(value));
}

void ConfigFile::Section::reindex() {
    index.clear();
    for (size_t i = 0; i < values.size(); ++i)
        index.emplace(values[i].first, i);
}

ConfigFile::Section* ConfigFile::find(const std::string& name) {
    auto it = _index.find(name);
    return it == _index.end() ? nullptr : &_sections[it->second];
}

const ConfigFile::Section* ConfigFile::find(const std::string& name) const {
    auto it = _index.find(name);
    return it == _index.end() ? nullptr : &_sections[it->second];
}

// Gives back the existing section for a repeated name, so two [display] blocks merge into the
// first. The reference points into _sections and may go stale once another section is added or
// erased.
ConfigFile::Section& ConfigFile::add_section(const std::string& name) {
    if (Section* s = find(name)) return *s;
    _index.emplace(name, _sections.size());
    _sections.push_back({name, {}, {}});
    return _sections.back();
}

void ConfigFile::reindex() {
    _index.clear();
    // Recounted from zero because an erased section takes all its keys with it.
    _key_count = 0;
    for (size_t i = 0; i < _sections.size(); ++i) {
        _index.emplace(_sections[i].name, i);
        _sections[i].reindex();
        _key_count += _sections[i].values.size();
    }
}

ConfigFile::LoadResult ConfigFile::load(const std::string& path) {
    clear();
    std::string text;
    // MISSING stands for any failed read, so a folder or an unreadable file ends here too.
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

bool ConfigFile::parse(const std::string& text, std::string* error, std::vector<std::string>* skipped) {
    clear();
    size_t pos = 0;
    int line_no = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(line_no) + ": " + why;
        clear();
        return false;
    };
    if (text.size() > MAX_TEXT) return fail(strf("the file is larger than %zu bytes", MAX_TEXT));
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    Section* cur = nullptr;
    // After a refused section header, its keys are left out too rather than filed
    // under the wrong section.
    bool dropping = false;
    auto bad_line = [&](const std::string& why, size_t next) {
        if (!skipped) return fail(why);
        skipped->push_back("line " + std::to_string(line_no) + ": " + why);
        pos = next;
        return true;
    };
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        ++line_no;
        std::string line = trim(text.substr(pos, eol - pos));
        // Files pasted together may carry a byte-order mark at the start of any line.
        if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line = trim(line.substr(3));
        size_t line_start = pos;
        pos = eol + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 3) {
                if (!bad_line("bad section header", eol + 1)) return false;
                cur = nullptr;
                dropping = true;
                continue;
            }
            std::string name = trim(line.substr(1, line.size() - 2));
            // "[ ]" would name the headerless top section, which is written first.
            if (name.empty()) {
                if (!bad_line("bad section header", eol + 1)) return false;
                cur = nullptr;
                dropping = true;
                continue;
            }
            // A header naming a section already present passes even at the limit, since it adds
            // nothing.
            if (!find(name) && _sections.size() >= MAX_SECTIONS) {
                if (!bad_line(strf("more than %zu sections", MAX_SECTIONS), eol + 1)) return false;
                cur = nullptr;
                dropping = true;
                continue;
            }
            cur = &add_section(name);
            dropping = false;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            if (!bad_line("expected key=value", eol + 1)) return false;
            continue;
        }
        std::string key = trim(line.substr(0, eq));
        // A value (a list or a text) may run over several lines: parse from the raw text.
        size_t vpos = line_start + text.substr(line_start, eol - line_start).find('=') + 1;
        ConfigValue v;
        // vpos is an offset into the raw text, because `line` was trimmed: in "  scale=1.25" the
        // equals sign is at 5 in the line but at 7 in the text, so parsing starts 8 past
        // line_start. On success vpos is left just behind the value.
        if (!ConfigValue::parse(text, vpos, v)) {
            // Resumes at the line after the key, wherever the value parser stopped, so the
            // remaining lines of a broken list are judged one by one.
            if (!bad_line("bad value for " + key, eol + 1)) return false;
            continue;
        }
        // Only spaces or a comment may follow the value on its last line.
        size_t vend = text.find('\n', vpos);
        if (vend == std::string::npos) vend = text.size();
        std::string rest = trim(text.substr(vpos, vend - vpos));
        const int first_line = line_no;
        for (size_t i = eol; i < vend; ++i)
            if (text[i] == '\n') ++line_no;
        if (!rest.empty() && rest[0] != ';' && rest[0] != '#') {
            // The scan goes back to the line after the key, so the count must go back as well, or
            // the value's lines would be counted twice.
            line_no = first_line;
            if (!bad_line("junk after value of " + key, eol + 1)) return false;
            continue;
        }
        pos = vend + 1;
        // Checked only after the value was parsed, so a multi-line value under a refused header is
        // stepped over whole.
        if (dropping) continue;
        // Keys before the first header go to a section with an empty name, which to_text() writes
        // without a header.
        if (!cur) cur = &add_section("");
        if (!cur->find(key)) {
            if (_key_count >= MAX_KEYS) {
                if (!bad_line(strf("more than %zu keys", MAX_KEYS), vend + 1)) return false;
                continue;
            }
            ++_key_count;
        }
        cur->put(key, std::move(v));
    }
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
    return s && s->find(key);
}

ConfigValue ConfigFile::get_value(const std::string& section, const std::string& key,
                                  const ConfigValue& fallback) const {
    const Section* s = find(section);
    const ConfigValue* v = s ? s->find(key) : nullptr;
    return v ? *v : fallback;
}

void ConfigFile::set_value(const std::string& section, const std::string& key, const ConfigValue& value) {
    Section& s = add_section(section);
    // Must run before put(), after which the key would be found and never counted.
    if (!s.find(key)) ++_key_count;
    s.put(key, value);
}

void ConfigFile::erase_section(const std::string& section) {
    if (!find(section)) return;
    _sections.erase(
        std::remove_if(_sections.begin(), _sections.end(), [&](const Section& s) { return s.name == section; }),
        _sections.end());
    reindex();
}

void ConfigFile::erase_section_key(const std::string& section, const std::string& key) {
    Section* s = find(section);
    if (!s || !s->find(key)) return;
    s->values.erase(std::remove_if(s->values.begin(), s->values.end(), [&](auto& kv) { return kv.first == key; }),
                    s->values.end());
    // Later entries moved down by one, so their stored positions are rebuilt. The section itself
    // stays, even when its last key is gone.
    s->reindex();
    --_key_count;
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
