/*
 * Wraps POSIX calls for reading, atomic writing, listing and removing files, and reports failures
 * through return values. read() opens through open_regular(), so the type check is made on the
 * very descriptor that is then read. write_atomic() names its temp file with ".tmp" and the
 * process id, and remove_stray_temps() depends on that form to find what an interrupted write
 * left, so the two must change together.
 */
#include "engine/core/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/WebUserStore.h"

namespace hv {

int Files::open_regular(const std::string& path) {
    // O_NONBLOCK so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // Regular files never block; plain reads from here on.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool Files::read(const std::string& path, std::string& out, size_t max_bytes) {
    out.clear();
    int fd = open_regular(path);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) {
        ::close(fd);
        return false;
    }
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    bool ok = true;
    // Reads until end of file rather than counting on st_size, since the file may change
    // meanwhile.
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        // A file that grows while we read it still may not pass the limit.
        if (out.size() + static_cast<size_t>(n) > max_bytes) {
            ok = false;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

bool Files::exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool Files::is_dir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

long long Files::size(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

bool Files::write_atomic(const std::string& path, const std::string& data, unsigned mode) {
    // Placed beside the target because rename works only within one file system; the process id
    // keeps two running programs apart.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        Log::error(strf("files: could not write %s (%s)", path.c_str(), std::strerror(errno)));
        return false;
    }
    // The mode given to open is masked by umask; owner-only files must stay owner-only.
    ::fchmod(fd, mode);
    size_t done = 0;
    bool ok = true;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Saved now because the calls below can overwrite errno before the message is built.
    int err = errno;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        Log::error(strf("files: could not write %s (%s)", path.c_str(), std::strerror(err)));
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(dirname(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is in place already, so a failure here does not change the result.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // In the browser the folder is copied to IndexedDB once the new file is in place.
    WebUserStore::changed();
    return true;
}

bool Files::make_dirs(const std::string& path) {
    if (path.empty()) return false;
    std::string cur;
    size_t pos = 0;
    // Tries each prefix in turn: "a/b/c" gives a, a/b and a/b/c. An absolute path yields an empty
    // first prefix, which is skipped.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        cur = path.substr(0, next);
        if (!cur.empty() && !is_dir(cur)) {
            // EEXIST can mean that another process made the folder first or that a plain file has
            // the name; the final is_dir() settles it.
            if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        pos = next + 1;
    }
    return is_dir(path);
}

std::vector<std::string> Files::list(const std::string& dir) {
    std::vector<std::string> out;
    DIR* d = ::opendir(dir.c_str());
    // A folder that cannot be opened looks the same to the caller as an empty one.
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        out.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

bool Files::remove(const std::string& path) { return ::unlink(path.c_str()) == 0 || ::rmdir(path.c_str()) == 0; }

bool Files::remove_tree(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link to a folder is itself unlinked and the folder behind
    // it keeps its content.
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        // Failures of single entries are not collected: whatever is left makes the rmdir below
        // fail, and that is the answer.
        for (auto& n : list(path))
            remove_tree(join(path, n));
        return ::rmdir(path.c_str()) == 0;
    }
    return ::unlink(path.c_str()) == 0;
}

int Files::remove_stray_temps(const std::string& dir) {
    int removed = 0;
    for (const std::string& name : list(dir)) {
        const size_t at = name.rfind(".tmp");
        // For "settings.cfg.tmp4321" at is 12 and the digits start at 16. A name that ends in
        // ".tmp" or has nothing before it is left alone.
        if (at == std::string::npos || at == 0 || at + 4 == name.size()) continue;
        bool digits = true;
        for (size_t i = at + 4; i < name.size(); ++i)
            digits = digits && name[i] >= '0' && name[i] <= '9';
        if (!digits) continue;
        // The digits are the writer's process id: a game still running may be mid-write.
        const long pid = std::strtol(name.c_str() + at + 4, nullptr, 10);
        // Signal 0 delivers nothing and only tests for the process. This process's own id counts
        // as stale, as from an earlier run with the same number, so call this while no write of
        // its own is under way.
        if (pid > 0 && pid != static_cast<long>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) == 0) continue;
        const std::string p = join(dir, name);
        struct stat st;
        if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(p.c_str()) == 0) ++removed;
    }
    return removed;
}

std::string Files::join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

std::string Files::dirname(const std::string& path) {
    size_t p = path.find_last_of('/');
    // "save.cfg" gives "." and "/save.cfg" gives "/", so write_atomic() has a folder to open in
    // both cases.
    if (p == std::string::npos) return ".";
    if (p == 0) return "/";
    return path.substr(0, p);
}

std::string Files::basename(const std::string& path) {
    size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

} // namespace hv
