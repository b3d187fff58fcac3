#pragma once
// A private X server for a test that draws with GL when it has no display of its own.
// Suites pass different display bases so tests running side by side rarely race
// for the same free display number.
#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Files.h"

namespace hvtest {

class XDisplay {
public:
    explicit XDisplay(int base = 260) {
        const char* d = std::getenv("DISPLAY");
        if (d && *d) return;
        for (int n = base + getpid() % 40; n < base + 100; ++n) {
            const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
            if (hv::Files::exists(sock) || hv::Files::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            _pid = fork();
            if (_pid == 0) {
                const std::string disp = ":" + std::to_string(n);
                execlp("Xvfb", "Xvfb", disp.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 100 && !hv::Files::exists(sock); ++i)
                usleep(50000);
            if (!hv::Files::exists(sock)) {
                stop();
                return;
            }
            setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
            _ours = true;
            return;
        }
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
