#include "engine/platform/LocalService.h"

#include "engine/core/Files.h"
#include "engine/core/GamePaths.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/UserDir.h"

#ifndef __EMSCRIPTEN__
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

extern char** environ;
#endif

namespace hv {

namespace {
const char* PORT_FILE = "service.json";
} // namespace

LocalService::~LocalService() { stop(); }

bool LocalService::start() { return start(Options()); }

std::string LocalService::http_base() const {
    return running() ? "http://127.0.0.1:" + std::to_string(_port) : std::string();
}
std::string LocalService::relay_url() const {
    return running() ? "ws://127.0.0.1:" + std::to_string(_port) + "/ws" : std::string();
}
std::string LocalService::update_url() const {
    return running() ? http_base() + "/hillvane/update/version.json" : std::string();
}

#ifdef __EMSCRIPTEN__

bool LocalService::supported() { return false; }

bool LocalService::start(const Options&) {
    // The page's own site is the service in a browser.
    _error = "the browser build runs no service of its own";
    return false;
}

void LocalService::stop() { _port = 0; }

bool LocalService::_find(const Options&) { return false; }
bool LocalService::_spawn(const Options&) { return false; }
bool LocalService::_hold(int, int, double) { return false; }

#else

namespace {

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads one line from `fd` by `until`; false on the end, an error or the limit.
bool read_line(int fd, std::string& line, Clock::time_point until) {
    line.clear();
    while (line.size() < 512) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, ms_left(until));
        if (n <= 0) return false;
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got != 1) return false;
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

int port_after_colon(const std::string& line) {
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos) return 0;
    char* end = nullptr;
    const long n = std::strtol(line.c_str() + colon + 1, &end, 10);
    return end && *end == 0 && n > 0 && n < 65536 ? static_cast<int>(n) : 0;
}

// Only one game at a time looks for the service or starts it, so two games
// started together still end up on one. The system drops the lock of a game
// that dies holding it.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) {
        _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (_fd >= 0 && ::flock(_fd, LOCK_EX) != 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    ~FolderLock() {
        if (_fd >= 0) ::close(_fd);
    }
    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

// A pipe neither end of which leaks into programs started later (the service
// itself, or the game starting itself again after an update).
bool cloexec_pipe(int fds[2]) {
    if (::pipe(fds) != 0) return false;
    for (int i = 0; i < 2; ++i)
        ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    return true;
}

} // namespace

bool LocalService::supported() { return true; }

bool LocalService::start(const Options& o) {
    stop();
    _error.clear();
    if (!UserDir::ensure(o.folder) || !UserDir::ensure(updates_folder(o.folder))) {
        _error = "cannot make its folder in the per-user folder";
        return false;
    }
    // The accounts database and the log are the player's alone.
    ::chmod(UserDir::path(o.folder).c_str(), 0700);
    FolderLock lock(UserDir::path(o.folder + "/service.lock"));
    if (!lock.held()) {
        _error = "cannot lock its folder";
        return false;
    }
    if (_find(o)) {
        Log::info("online: using the game service another game started (port " + std::to_string(_port) + ")");
        return true;
    }
    if (!_spawn(o)) return false;
    const json record = {{"port", _port}, {"hold", _hold_port_seen}, {"pid", _pid}};
    if (!UserDir::write(o.folder + "/" + PORT_FILE, Json::dump(record), 0600))
        Log::warning("online: could not note the game service's port; other games will start their own");
    Log::info("online: started the game service on 127.0.0.1:" + std::to_string(_port));
    return true;
}

bool LocalService::_find(const Options& o) {
    std::string text;
    json j;
    if (!UserDir::read(o.folder + "/" + PORT_FILE, text) || !Json::parse(text, j) || !j.is_object()) return false;
    const long long port = Json::integer(j, "port", 0);
    const long long hold = Json::integer(j, "hold", 0);
    if (port <= 0 || port > 65535 || hold <= 0 || hold > 65535) return false;
    if (!_hold(static_cast<int>(hold), static_cast<int>(port), o.ready_limit_sec)) return false;
    _port = static_cast<int>(port);
    _pid = static_cast<long>(Json::integer(j, "pid", 0));
    return true;
}

bool LocalService::_hold(int hold_port, int port, double limit_sec) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(hold_port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A loopback connect is answered at once: taken or refused.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return false;
    }
    // The greeting says the service counted us and names its port; anything
    // else on that port is not our service.
    std::string line;
    // Our service greets at once; a stranger on a reused port may say nothing.
    const double wait_sec = std::min(limit_sec, 2.0);
    const auto until = Clock::now() + std::chrono::milliseconds(static_cast<long>(wait_sec * 1000));
    if (!read_line(fd, line, until) || line + "\n" != "hillvane-server " + std::to_string(port) + "\n") {
        ::close(fd);
        return false;
    }
    _hold_fd = fd;
    return true;
}

bool LocalService::_spawn(const Options& o) {
    const std::string program = o.program.empty() ? Files::join(GamePaths::program_dir(), PROGRAM) : o.program;
    if (::access(program.c_str(), X_OK) != 0) {
        _error = "no " + std::string(PROGRAM) + " beside the game";
        return false;
    }
    const std::string db = UserDir::path(o.folder + "/accounts.db");
    const std::string updates = UserDir::path(updates_folder(o.folder));
    const std::string log = UserDir::path(o.folder + "/server.log");
    int in[2], out[2];
    if (!cloexec_pipe(in)) {
        _error = "no pipe";
        return false;
    }
    if (!cloexec_pipe(out)) {
        ::close(in[0]);
        ::close(in[1]);
        _error = "no pipe";
        return false;
    }
    // A fixed argument list, no shell: the paths are the per-user folder's own.
    std::vector<std::string> args = {program,  "--db",      db,          "--port", "0",
                                     "--bind", "127.0.0.1", "--updates", updates,  "--until-released"};
    std::vector<char*> argv;
    for (auto& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so a Ctrl-C meant for this game does not stop the
    // service another game may still hold; and a clean signal mask.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        _error = "could not start " + program;
        return false;
    }
    _child = pid;
    _pid = pid;
    _stdin_fd = in[1];

    // It says where holders reach it, then where it listens, once it is ready.
    const auto until = Clock::now() + std::chrono::milliseconds(static_cast<long>(o.ready_limit_sec * 1000));
    std::string line;
    int hold = 0, port = 0;
    while (read_line(out[0], line, until)) {
        if (line.find("held on") != std::string::npos) hold = port_after_colon(line);
        if (line.find("listening on") != std::string::npos) {
            port = port_after_colon(line);
            break;
        }
    }
    ::close(out[0]);
    if (port <= 0 || hold <= 0) {
        _error = "the service did not start (see " + o.folder + "/server.log in the per-user folder)";
        stop();
        return false;
    }
    _port = port;
    _hold_port_seen = hold;
    return true;
}

void LocalService::stop() {
    if (_hold_fd >= 0) ::close(_hold_fd);
    _hold_fd = -1;
    if (_stdin_fd >= 0) ::close(_stdin_fd);
    _stdin_fd = -1;
    if (_child > 0) {
        // It stops by itself once no game holds it; a service that never got
        // ready is stopped here.
        if (_port <= 0) ::kill(static_cast<pid_t>(_child), SIGTERM);
        int st = 0;
        if (_port <= 0)
            ::waitpid(static_cast<pid_t>(_child), &st, 0);
        else
            ::waitpid(static_cast<pid_t>(_child), &st, WNOHANG);
    }
    _child = 0;
    _port = 0;
    _pid = 0;
    if (_current == this) _current = nullptr;
}

#endif

} // namespace hv
