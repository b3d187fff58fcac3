/*
 * Answers reads of game paths from a list of mounted sources. A lookup passes its path through
 * normalize(), then walks _mounts from the back and asks relative_to() what each mount would call
 * the file, so among the sources that have it the one mounted last answers. list() instead merges
 * the entries of every mount that touches the folder. DirSource serves a folder on disk; other
 * kinds of source come in through mount().
 */
#include "engine/core/Vfs.h"

#include <algorithm>
#include <set>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

namespace {

class DirSource : public Vfs::Source {
public:
    explicit DirSource(std::string dir) : _dir(std::move(dir)) {}
    bool read(const std::string& rel, std::string& out) const override {
        std::string p = Files::join(_dir, rel);
        // A folder has no contents, so it counts as a failed read here instead of depending on
        // what Files::read makes of it.
        if (Files::is_dir(p)) return false;
        return Files::read(p, out);
    }
    // Not part of the Source interface, so the limited Vfs::read reaches it through a
    // dynamic_cast. The limit is passed down to Files::read.
    bool read_limited(const std::string& rel, std::string& out, size_t max_bytes) const {
        std::string p = Files::join(_dir, rel);
        if (Files::is_dir(p)) return false;
        return Files::read(p, out, max_bytes);
    }
    bool exists(const std::string& rel) const override { return Files::exists(Files::join(_dir, rel)); }
    long long size(const std::string& rel) const override { return Files::size(Files::join(_dir, rel)); }
    std::vector<std::string> list(const std::string& rel) const override {
        std::string p = Files::join(_dir, rel);
        std::vector<std::string> out;
        for (auto& n : Files::list(p))
            out.push_back(Files::is_dir(Files::join(p, n)) ? n + "/" : n);
        return out;
    }
    std::string real_path(const std::string& rel) const override { return Files::join(_dir, rel); }
    std::string describe() const override { return _dir; }

private:
    std::string _dir;
};

} // namespace

Vfs& Vfs::main() {
    // Built on the first call, so code that runs during static initialisation can already use it.
    static Vfs vfs;
    return vfs;
}

bool Vfs::normalize(const std::string& path, std::string& out) {
    out.clear();
    if (path.empty()) return true;
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    // Tested after the backslashes are turned, so "\\server\share" is refused here as well.
    if (p[0] == '/') return false;
    if (p.size() >= 2 && p[1] == ':') return false;
    if (p.rfind("res://", 0) == 0) p = p.substr(6);
    std::vector<std::string> parts;
    size_t pos = 0;
    // Running up to and including p.size() visits the empty part after a trailing slash, which is
    // dropped: "data/" gives "data".
    while (pos <= p.size()) {
        size_t next = p.find('/', pos);
        if (next == std::string::npos) next = p.size();
        std::string part = p.substr(pos, next - pos);
        // Refused even where it would stay inside the tree, as in "a/../b"; no part is ever
        // resolved against its parent.
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        pos = next + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return true;
}

bool Vfs::mount_dir(const std::string& real_dir, const std::string& mount_point) {
    if (!Files::is_dir(real_dir)) {
        Log::warning("vfs: folder " + real_dir + " is missing; nothing mounted at '" + mount_point + "'");
        return false;
    }
    mount(std::make_unique<DirSource>(real_dir), mount_point);
    return true;
}

void Vfs::mount(std::unique_ptr<Source> source, const std::string& mount_point) {
    std::string mp;
    if (!normalize(mount_point, mp)) {
        // The source was passed by value, so a refused one is destroyed on return.
        Log::error("vfs: refused mount point " + mount_point);
        return;
    }
    // The position in this list is the priority: the lookups search from the back.
    _mounts.push_back({mp, std::move(source)});
}

// A folder mount describes itself by the path given to mount_dir(), so the text must match that
// spelling exactly.
void Vfs::unmount(const std::string& description) {
    _mounts.erase(std::remove_if(_mounts.begin(), _mounts.end(),
                                 [&](const Mount& m) { return m.source->describe() == description; }),
                  _mounts.end());
}

void Vfs::clear() { _mounts.clear(); }

bool Vfs::relative_to(const Mount& m, const std::string& path, std::string& rel) {
    if (m.point.empty()) {
        rel = path;
        return true;
    }
    if (path == m.point) {
        rel.clear();
        return true;
    }
    // The slash test keeps whole folder names apart. With the point "data", "data/road.json" has
    // '/' at index 4 and gives "road.json", while "database/x" has 'b' there and is not covered.
    if (path.size() > m.point.size() && path.compare(0, m.point.size(), m.point) == 0 && path[m.point.size()] == '/') {
        rel = path.substr(m.point.size() + 1);
        return true;
    }
    return false;
}

bool Vfs::read(const std::string& path, std::string& out) const {
    out.clear();
    std::string p, rel;
    // An empty normalised path is the top folder, which can be listed but not read as a file.
    if (!normalize(path, p) || p.empty()) {
        Log::error("vfs: refused path " + path);
        return false;
    }
    // The index is tested and then lowered, so the loop ends cleanly at 0 although size_t cannot
    // go negative. When a source has the path but fails to read it, the search goes on to earlier
    // mounts.
    for (size_t i = _mounts.size(); i-- > 0;)
        if (relative_to(_mounts[i], p, rel) && _mounts[i].source->exists(rel) && _mounts[i].source->read(rel, out))
            return true;
    return false;
}

bool Vfs::read(const std::string& path, std::string& out, size_t max_bytes) const {
    out.clear();
    std::string p, rel;
    if (!normalize(path, p) || p.empty()) {
        Log::error("vfs: refused path " + path);
        return false;
    }
    for (size_t i = _mounts.size(); i-- > 0;) {
        // Past this line the mount is the winner and its outcome is final: a file that is too long
        // or unreadable is not replaced by an older copy beneath it.
        if (!relative_to(_mounts[i], p, rel) || !_mounts[i].source->exists(rel)) continue;
        const long long n = _mounts[i].source->size(rel);
        // A size of -1 means unknown and must not reach the cast, where it would turn into a huge
        // number and refuse the file.
        if (n >= 0 && static_cast<unsigned long long>(n) > max_bytes) return false;
        // Folders read the file through the limit too, in case it grew since it was measured.
        if (auto* dir = dynamic_cast<const DirSource*>(_mounts[i].source.get()))
            return dir->read_limited(rel, out, max_bytes);
        if (!_mounts[i].source->read(rel, out)) return false;
        if (out.size() > max_bytes) {
            out.clear();
            return false;
        }
        return true;
    }
    return false;
}

long long Vfs::size(const std::string& path) const {
    std::string p, rel;
    if (!normalize(path, p)) return -1;
    for (size_t i = _mounts.size(); i-- > 0;)
        if (relative_to(_mounts[i], p, rel) && _mounts[i].source->exists(rel)) return _mounts[i].source->size(rel);
    return -1;
}

bool Vfs::exists(const std::string& path) const {
    std::string p, rel;
    if (!normalize(path, p)) return false;
    for (size_t i = _mounts.size(); i-- > 0;)
        if (relative_to(_mounts[i], p, rel) && _mounts[i].source->exists(rel)) return true;
    return false;
}

std::vector<std::string> Vfs::list(const std::string& dir) const {
    // The set gives the sorted order and drops names that several mounts share.
    std::string p, rel;
    std::set<std::string> names;
    if (!normalize(dir, p)) return {};
    for (auto& m : _mounts) {
        if (relative_to(m, p, rel)) {
            for (auto& n : m.source->list(rel))
                names.insert(n);
        } else if (!m.point.empty() && (p.empty() || m.point.rfind(p + "/", 0) == 0)) {
            // The mount point itself is an entry of this folder.
            std::string rest = p.empty() ? m.point : m.point.substr(p.size() + 1);
            // With a mount at "assets/models", listing "" adds "assets/" and listing "assets" adds
            // "models/".
            names.insert(rest.substr(0, rest.find('/')) + "/");
        }
    }
    return std::vector<std::string>(names.begin(), names.end());
}

std::string Vfs::real_path(const std::string& path) const {
    std::string p, rel;
    if (!normalize(path, p)) return "";
    // If the winning source has no real path the answer is "", so a library never opens a file
    // that is hidden by a later mount.
    for (size_t i = _mounts.size(); i-- > 0;)
        if (relative_to(_mounts[i], p, rel) && _mounts[i].source->exists(rel)) return _mounts[i].source->real_path(rel);
    return "";
}

} // namespace hv
