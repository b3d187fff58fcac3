#pragma once
// Small helpers shared by the test suites: a scratch folder and a log catcher.
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hvtest {

// How long a test waits for another thread, a child process or a loopback server
// before it calls the wait a hang. Only a hang gets this far: a sanitizer build on
// a machine busy with other work is slower, never red. A wait that runs out says
// so in its failure message.
constexpr double HANG_SEC = 300.0;

// A fresh folder under the system temp folder, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/hvtest.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        char* p = ::mkdtemp(buf.data());
        _path = p ? p : "";
    }
    ~TempDir() {
        if (!_path.empty()) hv::Files::remove_tree(_path);
    }
    const std::string& path() const { return _path; }
    std::string file(const std::string& rel) const { return hv::Files::join(_path, rel); }
    bool write(const std::string& rel, const std::string& data) const {
        hv::Files::make_dirs(hv::Files::dirname(file(rel)));
        return hv::Files::write_atomic(file(rel), data);
    }

private:
    std::string _path;
};

// Catches log lines for the test's lifetime (and keeps them off stderr).
class LogCapture {
public:
    LogCapture() {
        _old = hv::Log::set_hook([this](hv::Log::Level, const std::string& line) { lines.push_back(line); });
        hv::Log::set_quiet(true);
    }
    ~LogCapture() {
        hv::Log::set_quiet(false);
        hv::Log::set_hook(_old);
    }
    bool contains(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;

private:
    hv::Log::Hook _old;
};

// Points the per-user folder at a temp folder for the test's lifetime.
class UserDirOverride {
public:
    UserDirOverride() {
        const char* old = std::getenv("HILLVANE_USER_DIR");
        _had = old != nullptr;
        if (old) _old = old;
        ::setenv("HILLVANE_USER_DIR", _dir.path().c_str(), 1);
    }
    ~UserDirOverride() {
        if (_had)
            ::setenv("HILLVANE_USER_DIR", _old.c_str(), 1);
        else
            ::unsetenv("HILLVANE_USER_DIR");
    }
    const TempDir& dir() const { return _dir; }

private:
    TempDir _dir;
    bool _had = false;
    std::string _old;
};

} // namespace hvtest
