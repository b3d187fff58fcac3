/*
 * Reads, writes, lists and removes files below one user folder. Relative names go through path,
 * which answers an empty string for a refused name, and the callers turn that into their own
 * failure result. Writes create the parent folder first and then replace the file atomically.
 */
#include "engine/core/UserDir.h"

#include <csignal>

#include <sys/stat.h>

#include "engine/core/Files.h"
#include "engine/core/GamePaths.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/core/WebUserStore.h"

namespace hv {

std::string UserDir::root() { return GamePaths::user_dir(); }

std::string UserDir::path(const std::string& rel) {
    std::string n;
    if (!Vfs::normalize(rel, n)) {
        Log::error("user: refused file name " + rel);
        return "";
    }
    // A name that normalizes to nothing means the folder itself.
    return n.empty() ? root() : Files::join(root(), n);
}

bool UserDir::ensure(const std::string& rel_dir) {
    std::string p = path(rel_dir);
    if (p.empty()) return false;
    if (Files::is_dir(p)) return true;
    if (!Files::make_dirs(p)) {
        Log::error("user: could not create folder " + p);
        return false;
    }
    return true;
}

bool UserDir::exists(const std::string& rel) {
    std::string p = path(rel);
    return !p.empty() && Files::exists(p);
}

bool UserDir::read(const std::string& rel, std::string& out) {
    out.clear();
    std::string p = path(rel);
    return !p.empty() && Files::read(p, out);
}

bool UserDir::write(const std::string& rel, const std::string& data, unsigned mode) {
    std::string p = path(rel);
    if (p.empty() || rel.empty()) return false;
    if (!Files::make_dirs(Files::dirname(p))) {
        Log::error("user: could not create folder for " + p);
        return false;
    }
    return Files::write_atomic(p, data, mode);
}

std::vector<std::string> UserDir::list(const std::string& rel_dir) {
    std::string p = path(rel_dir);
    return p.empty() ? std::vector<std::string>{} : Files::list(p);
}

bool UserDir::remove(const std::string& rel) {
    std::string p = path(rel);
    // An empty rel is stopped here as well, because remove_tree on the root would take the whole
    // user folder.
    if (p.empty() || rel.empty()) return false;
    const bool ok = Files::remove_tree(p);
    WebUserStore::changed();
    return ok;
}

std::string UserDir::keep_aside(const std::string& rel, const std::string& data) {
    std::string target, oldest;
    long long oldest_time = 0;
    for (int i = 1; i <= KEEP_ASIDE; ++i) {
        const std::string name = rel + ".bad" + (i == 1 ? std::string() : std::to_string(i));
        const std::string p = path(name);
        if (p.empty()) return "";
        std::string held;
        if (!Files::exists(p)) {
            // The scan goes on after a free slot is found, since an identical copy may sit further
            // along. With .bad and .bad3 present, .bad2 becomes the target but .bad3 is still
            // compared.
            if (target.empty()) target = name;
            continue;
        }
        if (Files::read(p, held) && held == data) return name;
        struct stat st;
        // A failed stat counts as time 0, which makes that copy a first choice for replacement. On
        // equal times the lower number is chosen.
        const long long t = ::stat(p.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : 0;
        if (oldest.empty() || t < oldest_time) {
            oldest = name;
            oldest_time = t;
        }
    }
    if (target.empty()) target = oldest;
    return write(target, data) ? target : "";
}

int UserDir::remove_stray_temps() {
    const std::string dir = root();
    int n = Files::remove_stray_temps(dir);
    // The update folder is written the same way.
    n += Files::remove_stray_temps(Files::join(dir, "update"));
    if (n) Log::info(strf("user: removed %d temp files left by an interrupted save", n));
    return n;
}

void UserDir::prepare_for_saves() {
    // The setting applies to the whole process, so it has to be made before the first save.
    std::signal(SIGXFSZ, SIG_IGN);
    remove_stray_temps();
}

} // namespace hv
