#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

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
class AccountServer {
public:
    struct Options {
        std::string bind = "127.0.0.1";
        uint16_t port = 0;
        size_t max_body = 1u << 20;     // larger bodies are refused with 413
        int auth_per_minute = 20;       // login + register attempts per client address
        double idle_timeout_sec = 30.0; // a connection that sends nothing is closed
    };
    struct Reply {
        int status = 200;
        std::string body; // JSON text
        std::string type = "application/json; charset=utf-8";
    };

    AccountServer(boost::asio::io_context& ioc, AccountStore& store, const Options& options);
    // Binds and starts accepting; false with `error` set when the address is taken.
    bool start(std::string& error);
    uint16_t port() const { return _port; }
    // WebSocket upgrades to "/ws" go to the relay; without one they are refused.
    void set_relay(Relay* relay) { _relay = relay; }
    Relay* relay() const { return _relay; }
    // GETs under "/hillvane/update/" are answered from this folder; without one they are 404.
    void set_updates(const UpdateFolder* updates) { _updates = updates; }

    // Answers one request; the transport is the caller's.
    Reply handle(const std::string& method, const std::string& target, const std::string& authorization,
                 const std::string& body, const std::string& peer);

private:
    void _accept();
    bool _allow_auth(const std::string& peer);

    boost::asio::io_context& _ioc;
    AccountStore& _store;
    Options _options;
    boost::asio::ip::tcp::acceptor _acceptor;
    uint16_t _port = 0;
    Relay* _relay = nullptr;
    const UpdateFolder* _updates = nullptr;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> _auth_times;
};

} // namespace hv
