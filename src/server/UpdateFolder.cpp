/*
 * Maps a request path to a regular file under one root folder and loads it whole into memory.
 * open() fixes the root, name_of() checks the path as text, and get() resolves the result on disk
 * and checks it again, because links are invisible to the text check.
 */
#include "server/UpdateFolder.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <utility>

namespace hv {

namespace {

bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Resolves links and relative parts; a path that does not exist gives an empty string.
std::string real_path(const std::string& p) {
    char buf[PATH_MAX];
    if (!::realpath(p.c_str(), buf)) return "";
    return buf;
}

std::string type_of(const std::string& name) {
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (ext == ".json") return "application/json; charset=utf-8";
    return "application/octet-stream";
}

} // namespace

bool UpdateFolder::open(const std::string& dir, std::string& error) {
    // Cleared first, so after a failed open() get() finds no root and returns its "Not found."
    // body.
    _root.clear();
    struct stat st {};
    const std::string real = real_path(dir);
    if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "not a folder: " + dir;
        return false;
    }
    _root = real;
    while (_root.size() > 1 && _root.back() == '/')
        _root.pop_back();
    return true;
}

bool UpdateFolder::wants(const std::string& path) { return path.rfind(PREFIX, 0) == 0; }

std::string UpdateFolder::name_of(const std::string& path) {
    if (!wants(path)) return "";
    const std::string rel = path.substr(std::char_traits<char>::length(PREFIX));
    if (rel.empty() || rel.size() > 200) return "";
    // Segment by segment: each a plain name that does not start with a dot, so
    // "..", "." and hidden files never name anything. Percent signs, backslashes
    // and empty segments ("a//b", a leading "/") are refused rather than decoded.
    size_t start = 0;
    // The <= gives a trailing slash one more pass: for "a/" start reaches 2, the size, and the
    // empty segment is refused. For "a/b" start goes 0, 2, 4 and the loop ends.
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        if (end == start || rel[start] == '.') return "";
        for (size_t i = start; i < end; ++i)
            if (!name_char(rel[i])) return "";
        start = end + 1;
    }
    return rel;
}

UpdateFolder::File UpdateFolder::get(const std::string& path) const {
    File f;
    f.body = R"({"error":"Not found."})";
    const std::string rel = name_of(path);
    if (_root.empty() || rel.empty()) return f;
    // A link inside the folder must not lead out of it.
    const std::string real = real_path(_root + "/" + rel);
    struct stat st {};
    // The slash after _root matters: without it a root of "/srv/up" would also match
    // "/srv/upper/x". The size is checked before the buffer is allocated.
    if (real.empty() || real.rfind(_root + "/", 0) != 0 || ::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > MAX_FILE)
        return f;
    std::ifstream in(real, std::ios::binary);
    if (!in) return f;
    std::string data(static_cast<size_t>(st.st_size), '\0');
    // An empty file skips the read and still succeeds; a file that has shrunk since stat makes the
    // read fail.
    if (!data.empty() && !in.read(data.data(), static_cast<std::streamsize>(data.size()))) return f;
    f.status = 200;
    f.body = std::move(data);
    // The type follows the requested name, not the target of a link.
    f.type = type_of(rel);
    return f;
}

} // namespace hv
