#pragma once
#include <string>

namespace hv {

// The game's own account, relay and update service on this machine: the
// hillvane-server program beside the game, on a loopback port the system picks,
// with its database and update folder in the per-user folder. Every game the
// player runs shares one: the first starts it and holds its stdin, the others
// find it through a small file in the per-user folder and hold a connection to
// it. It stops when the last of them ends, crashed or not, and it is never
// reachable from another machine.
//
// Starting it waits (briefly, once, at launch) for the service to say where it
// listens, so every address is known before the world is built. The browser
// build has no such service: `supported` is false there.
class LocalService {
public:
    static constexpr const char* FOLDER = "service";
    static constexpr const char* PROGRAM = "hillvane-server";
    // How long the launch waits for a service to start or answer.
    static constexpr double READY_LIMIT_SEC = 10.0;

    struct Options {
        // The server program; "" means hillvane-server beside the game's program.
        std::string program;
        // In the per-user folder: the lock, the port file, the database, the log
        // and the update folder.
        std::string folder = FOLDER;
        double ready_limit_sec = READY_LIMIT_SEC;
    };

    LocalService() = default;
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // The service the running game uses, or null (none started, none wanted).
    static LocalService* current() { return _current; }
    static void set_current(LocalService* s) { _current = s; }
    static bool supported();

    // Finds the machine's running service or starts one; false with `error()` set.
    bool start(const Options& options);
    bool start();
    // Lets go of the service; it stops once no other game holds it.
    void stop();

    bool running() const { return _port > 0; }
    // Whether this game started the service (else it found another game's).
    bool started_here() const { return _child > 0; }
    int port() const { return _port; }
    // The service's process id, as the game that started it recorded it.
    long pid() const { return _pid; }
    const std::string& error() const { return _error; }

    // Where each use finds it: "http://127.0.0.1:N", ".../ws", ".../hillvane/update/version.json".
    std::string http_base() const;
    std::string relay_url() const;
    std::string update_url() const;
    // The update folder it serves, in the per-user folder (a make_pack site goes there).
    static std::string updates_folder(const std::string& folder = FOLDER) { return folder + "/updates"; }

private:
    bool _find(const Options& o);
    bool _spawn(const Options& o);
    bool _hold(int hold_port, int port, double limit_sec);

    static inline LocalService* _current = nullptr;
    int _port = 0;
    long _pid = 0;
    long _child = 0;
    int _hold_port_seen = 0;
    int _stdin_fd = -1; // the service's stdin: open while this game runs
    int _hold_fd = -1;  // a connection to another game's service
    std::string _error;
};

} // namespace hv
