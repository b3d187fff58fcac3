/*
 * Runs the service binary as a child process and learns its port from the first line it prints.
 * The constructor calls start(), which waits on a pipe until that line comes; the destructor calls
 * stop(), which ends the child and reaps it. The constructor drops start()'s result, so a test
 * asks running() before it uses base(). The process id and the port are the whole state, and both
 * must be above zero to count as running.
 */
#pragma once
// Starts the real account service (build/hillvane-server) on a loopback port the
// system picks, for tests and the load bench, and stops it at the end.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace hvtest {

class AccountService {
public:
    // `extra` options go after --db and --port.
    AccountService(const std::string& binary, const std::string& db, std::vector<std::string> extra = {}) {
        start(binary, db, extra);
    }
    // Copying is off because two owners would signal and wait for the same process id.
    ~AccountService() { stop(); }
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    bool start(const std::string& binary, const std::string& db, const std::vector<std::string>& extra) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        std::vector<std::string> args = {binary, "--db", db, "--port", "0", "--bind", "127.0.0.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The argv entries point into the strings of args, so args must not change from here until
        // the spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The child's standard output becomes the write end of the pipe; its standard error stays
        // shared with the test.
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        const int rc = posix_spawn(&_pid, binary.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            _pid = -1;
            return false;
        }
        // The service says where it listens once it is ready.
        std::string line;
        // Reading stops at the newline, or at end of file if the child exits first, which works
        // because the parent has closed its own write end.
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(fds[0]);
        const size_t colon = line.rfind(':');
        if (line.find("listening on") == std::string::npos || colon == std::string::npos) return false;
        port = std::atoi(line.c_str() + colon + 1);
        return port > 0;
    }

    void stop() {
        // A second call, or a call after a failed spawn, does nothing.
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        int st = 0;
        ::waitpid(_pid, &st, 0);
        _pid = -1;
    }

    bool running() const { return _pid > 0 && port > 0; }
    pid_t pid() const { return _pid; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

    int port = 0;

private:
    pid_t _pid = -1;
};

} // namespace hvtest
