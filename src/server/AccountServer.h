#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#pragma GCC diagnostic pop

#include "server/AccountStore.h"

namespace hv {

class Relay;
class UpdateFolder;

// The account service over HTTP/1.1 (and the door to the relay at "/ws") on Boost.Beast, one io_context on one thread:
// "/api/index.php?action=..." with the actions providers, login, register, me,
// save_get, save_put and logout, JSON in and out.
//
// Password hashing is the one slow thing it does; that runs on a small pool of
// its own threads and its result comes back to the I/O thread, so a queue of
// sign-ins never holds up the rooms or the saves.
class AccountServer {
public:
    struct Options {
        std::string bind = "127.0.0.1";
        uint16_t port = 0;
        size_t max_body = 1u << 20;        // a save's body; larger ones are refused with 413
        size_t max_small_body = 16 * 1024; // every other request's body
        size_t body_budget = 64u << 20;    // bodies of 64 KB or more being read at once, all connections
        int auth_per_minute = 20;          // login + register attempts per client address
        int auth_per_account = 30;         // login attempts at one address every 15 minutes
        double idle_timeout_sec = 30.0;    // a connection that sends nothing is closed
        int max_connections = 10000;       // open connections in all, relay included (and under the descriptor limit)
        int max_per_address = 64;          // open connections from one address
        // A reverse proxy whose "X-Forwarded-For" names the client; its own
        // connections are not capped per address.
        std::string trusted_proxy;
        // Web origins whose pages may call the service (CORS).
        std::vector<std::string> cors_origins;
        int hash_threads = 2;
        int hash_queue = 256; // sign-ins waiting for the hashing pool; more are told to try again
    };
    struct Reply {
        int status = 200;
        std::string body; // JSON text
        std::string type = "application/json; charset=utf-8";
    };
    using Done = std::function<void(Reply)>;

    AccountServer(boost::asio::io_context& ioc, AccountStore& store, const Options& options);
    ~AccountServer();
    // Binds and starts accepting; false with `error` set when the address is taken.
    bool start(std::string& error);
    uint16_t port() const { return _port; }
    // WebSocket upgrades to "/ws" go to the relay; without one they are refused.
    void set_relay(Relay* relay) { _relay = relay; }
    Relay* relay() const { return _relay; }
    // GETs under "/hillvane/update/" are answered from this folder; without one they are 404.
    void set_updates(const UpdateFolder* updates) { _updates = updates; }
    const Options& options() const { return _options; }

    // Answers one request; `done` is called on the I/O thread, at once or after
    // the hashing pool has had its turn. The transport is the caller's.
    void handle(const std::string& method, const std::string& target, const std::string& authorization,
                const std::string& body, const std::string& client, Done done);

    // --- for the connections
    // The address a request comes from: the socket's, or the trusted proxy's word for it.
    std::string client_address(const std::string& peer, const std::string& forwarded_for) const;
    bool origin_allowed(const std::string& origin) const;
    // The largest body the request to `target` may carry.
    size_t body_limit_for(const std::string& target) const;
    // Room for a large body among all connections' bodies; false when there is none.
    bool reserve_body(size_t bytes);
    void release_body(size_t bytes);
    struct Ledger;

private:
    void _accept();
    void _admit(boost::asio::ip::tcp::socket socket);
    void _tidy();
    using Times = std::map<std::string, std::deque<std::chrono::steady_clock::time_point>>;
    static bool _allow(Times& table, const std::string& key, int limit, std::chrono::steady_clock::duration window);
    void _off_thread(std::function<std::string()> work, std::function<void(const std::string&)> then);
    void _sign_in(bool create, const std::string& email, const std::string& password, const std::string& name,
                  const std::string& client, Done done);

    boost::asio::io_context& _ioc;
    AccountStore& _store;
    Options _options;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::steady_timer _backoff;
    boost::asio::steady_timer _tidy_timer;
    uint16_t _port = 0;
    Relay* _relay = nullptr;
    const UpdateFolder* _updates = nullptr;
    Times _auth_by_address;
    Times _auth_by_account;
    std::shared_ptr<Ledger> _ledger;
    int _hash_waiting = 0;
    bool _said_no_descriptors = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
    // The hashing pool: its own queue and threads, at a lower priority than the
    // I/O thread so a run of sign-ins takes only the CPU the rooms leave over.
    // Last, so it stops (and its threads finish) before anything they post back to goes.
    boost::asio::io_context _hash_ioc;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> _hash_work;
    std::vector<std::thread> _hashers;
};

} // namespace hv
