#pragma once
// A private X server for a test that draws with GL when it has no display of its own.
#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace hvtest {

class XDisplay {
public:
    // Xvfb picks a free display itself (-displayfd) and writes its number down a
    // pipe once it listens, so tests side by side never share a server and no
    // start-up time has to be guessed. `base` is kept for the callers; unused.
    explicit XDisplay(int base = 260) {
        (void)base;
        const char* d = std::getenv("DISPLAY");
        if (d && *d) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        // Blocks until the server is up; end of file when it could not start.
        while (_pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            stop();
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        _ours = true;
    }
    ~XDisplay() { stop(); }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    bool ok() const {
        const char* d = std::getenv("DISPLAY");
        return d && *d;
    }

private:
    void stop() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
        if (_ours) unsetenv("DISPLAY");
        _ours = false;
    }
    pid_t _pid = -1;
    bool _ours = false;
};

} // namespace hvtest
