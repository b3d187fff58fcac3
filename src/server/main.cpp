// hillvane-server: the account service the game signs in to and keeps its travel
// log with, and the relay its riders meet in ("/ws").
// `hillvane-server --db FILE --port N [--bind ADDR] [--old-relay] [--room-keep-sec S]
//                  [--updates DIR] [--until-released]`.
// --updates serves a folder of update files (make_pack's manifest and packs) at
// "/hillvane/update/"; --until-released is how a game runs its own service: it
// stops when the game that started it and every other game holding it are gone.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "server/AccountServer.h"
#include "server/AccountStore.h"
#include "server/Relay.h"
#include "server/ServiceHold.h"
#include "server/UpdateFolder.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: hillvane-server --db FILE --port N [--bind ADDR] [--auth-per-minute N]\n"
                         "                       [--weak-hash-for-tests] [--old-relay] [--room-keep-sec S]\n"
                         "                       [--updates DIR] [--until-released]\n"
                         "                       [--max-connections N] [--max-per-address N] [--rooms-per-minute N]\n"
                         "                       [--relay-idle-sec S]\n"
                         "                       [--trusted-proxy ADDR] [--cors-origin ORIGIN]...\n");
    return 2;
}

bool to_int(const char* s, long lo, long hi, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return end && *end == 0 && end != s && out >= lo && out <= hi;
}

} // namespace

int main(int argc, char** argv) {
    std::string db;
    hv::AccountServer::Options opt;
    bool weak = false;
    bool have_port = false;
    hv::Relay::Options relay_opt;
    std::string updates_dir;
    bool until_released = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        long n = 0;
        if (a == "--db" && more) {
            db = argv[++i];
        } else if (a == "--port" && more && to_int(argv[i + 1], 0, 65535, n)) {
            opt.port = static_cast<uint16_t>(n);
            have_port = true;
            ++i;
        } else if (a == "--bind" && more) {
            opt.bind = argv[++i];
        } else if (a == "--auth-per-minute" && more && to_int(argv[i + 1], 1, 1000000, n)) {
            opt.auth_per_minute = static_cast<int>(n);
            ++i;
        } else if (a == "--old-relay") {
            relay_opt.old_relay = true;
        } else if (a == "--room-keep-sec" && more && to_int(argv[i + 1], 1, 3600, n)) {
            relay_opt.room_keep_sec = static_cast<double>(n);
            ++i;
        } else if (a == "--updates" && more) {
            updates_dir = argv[++i];
        } else if (a == "--until-released") {
            until_released = true;
        } else if (a == "--max-connections" && more && to_int(argv[i + 1], 1, 1000000, n)) {
            opt.max_connections = static_cast<int>(n);
            ++i;
        } else if (a == "--max-per-address" && more && to_int(argv[i + 1], 1, 1000000, n)) {
            opt.max_per_address = static_cast<int>(n);
            ++i;
        } else if (a == "--rooms-per-minute" && more && to_int(argv[i + 1], 1, 1000000, n)) {
            relay_opt.rooms_per_minute = static_cast<int>(n);
            ++i;
        } else if (a == "--relay-idle-sec" && more && to_int(argv[i + 1], 1, 86400, n)) {
            relay_opt.idle_sec = static_cast<double>(n);
            ++i;
        } else if (a == "--trusted-proxy" && more) {
            opt.trusted_proxy = argv[++i];
        } else if (a == "--cors-origin" && more) {
            opt.cors_origins.push_back(argv[++i]);
        } else if (a == "--weak-hash-for-tests") {
            weak = true;
        } else {
            return usage();
        }
    }
    if (db.empty() || !have_port) return usage();
    // A game that stops reading our output must not end us.
    std::signal(SIGPIPE, SIG_IGN);
    hv::UpdateFolder updates;
    if (!updates_dir.empty()) {
        std::string why;
        if (!updates.open(updates_dir, why)) {
            hv::Log::error("hillvane-server: " + why);
            return 1;
        }
    }

    // A full disk or a file size limit must fail the write (and the save is
    // answered as failed), not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    hv::AccountStore store;
    std::string error;
    if (!store.open(db, weak, error)) {
        hv::Log::error("hillvane-server: " + error);
        return 1;
    }
    if (weak) hv::Log::warning("hillvane-server: weak password hashing for tests; never use this for real accounts");
    boost::asio::io_context ioc(1);
    hv::AccountServer server(ioc, store, opt);
    hv::Relay relay(ioc, relay_opt);
    server.set_relay(&relay);
    if (updates.is_open()) server.set_updates(&updates);
    if (relay_opt.old_relay)
        hv::Log::warning("hillvane-server: the relay answers as an old one (no chat, voice or room data)");
    if (!server.start(error)) {
        hv::Log::error("hillvane-server: cannot listen on " + opt.bind + ":" + std::to_string(opt.port) + ": " + error);
        return 1;
    }
    boost::asio::signal_set stop(ioc, SIGINT, SIGTERM);
    stop.async_wait([&ioc](const boost::system::error_code&, int) { ioc.stop(); });
    hv::ServiceHold hold(ioc, [&ioc]() { ioc.stop(); });
    if (until_released) {
        if (!hold.start(server.port(), error)) {
            hv::Log::error("hillvane-server: cannot listen for holders: " + error);
            return 1;
        }
        std::printf("hillvane-server: held on 127.0.0.1:%u\n", static_cast<unsigned>(hold.port()));
    }
    if (updates.is_open()) hv::Log::info("hillvane-server: update files from " + updates.root());
    // Tests and scripts read the port from this line (with --port 0 the system picks it).
    std::printf("hillvane-server: listening on %s:%u\n", opt.bind.c_str(), static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    // The game reads only up to that line; what we log later goes where our errors go.
    if (until_released) ::dup2(2, 1);
    ioc.run();
    hv::Log::info("hillvane-server: stopped");
    return 0;
}
