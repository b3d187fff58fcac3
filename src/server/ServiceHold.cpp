/*
 * Two chains of asynchronous calls decide when the service ends: one reads stdin, the other
 * accepts holders, and each re-arms itself from its own handler. Both report an ending to
 * _check(), which closes the acceptor and calls _released. The handlers change _holders and
 * _stdin_open without a lock, so they must not run at the same time on several threads. start()
 * arms both chains.
 */
#include "server/ServiceHold.h"

#include <unistd.h>

#include "engine/core/Log.h"
#include "server/ListenSocket.h"

namespace hv {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct ServiceHold::Holder : std::enable_shared_from_this<Holder> {
    explicit Holder(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    std::string hello;
    char buf[256];
    // Holders send nothing; whatever comes is read and dropped until the
    // connection ends.
    void read(std::function<void()> gone) {
        // The handler's copy of self keeps the Holder, and so buf, alive while a read is pending.
        socket.async_read_some(asio::buffer(buf),
                               [self = shared_from_this(), gone](const boost::system::error_code& ec, size_t) {
                                   if (ec) {
                                       gone();
                                       return;
                                   }
                                   self->read(gone);
                               });
    }
};

ServiceHold::ServiceHold(asio::io_context& ioc, std::function<void()> released)
    : _ioc(ioc), _released(std::move(released)), _acceptor(ioc), _stdin(ioc) {}

ServiceHold::~ServiceHold() { *_alive = false; }

std::string ServiceHold::greeting(uint16_t service_port) {
    return "hillvane-server " + std::to_string(service_port) + "\n";
}

bool ServiceHold::start(uint16_t service_port, std::string& error) {
    _service_port = service_port;
    if (!ListenSocket::open(_acceptor, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0), false, error))
        return false;
    boost::system::error_code ec;
    _port = _acceptor.local_endpoint(ec).port();
    // _stdin takes ownership of a duplicate, so closing it leaves descriptor 0 open.
    const int fd = ::dup(0);
    if (fd < 0) {
        _stdin_open = false;
    } else {
        _stdin.assign(fd, ec);
        if (ec) _stdin_open = false;
    }
    if (_stdin_open) _watch_stdin();
    _accept();
    if (!_stdin_open) Log::warning("hillvane-server: no stdin to watch; the service stops with its last holder");
    return true;
}

void ServiceHold::_watch_stdin() {
    std::weak_ptr<bool> alive = _alive;
    _stdin.async_read_some(asio::buffer(_stdin_buf), [this, alive](const boost::system::error_code& ec, size_t) {
        // The weak pointer expires with the ServiceHold, so a handler that runs later returns
        // before it touches a member through this.
        if (alive.expired()) return;
        if (ec) {
            // The game that started us has ended (or closed the pipe).
            _stdin_open = false;
            _check();
            return;
        }
        _watch_stdin();
    });
}

void ServiceHold::_accept() {
    std::weak_ptr<bool> alive = _alive;
    _acceptor.async_accept([this, alive](const boost::system::error_code& ec, tcp::socket socket) {
        if (alive.expired()) return;
        // With 63 holders a newcomer becomes the 64th; with 64 the test fails and its socket
        // closes as the handler returns.
        if (!ec && _holders < MAX_HOLDERS) {
            ++_holders;
            boost::system::error_code nec;
            socket.set_option(tcp::no_delay(true), nec);
            auto h = std::make_shared<Holder>(std::move(socket));
            h->hello = greeting(_service_port);
            // Counted before it is greeted: once a game has read the greeting
            // the service cannot decide to stop under it.
            auto on_gone = [this, alive, h]() {
                if (alive.expired()) return;
                boost::system::error_code cec;
                h->socket.close(cec);
                --_holders;
                _check();
            };
            // async_write does not copy the text, so it lives in the Holder, which the handler
            // keeps alive through h.
            asio::async_write(h->socket, asio::buffer(h->hello),
                              [alive, h, on_gone](const boost::system::error_code& wec, size_t) {
                                  if (alive.expired()) return;
                                  if (wec) {
                                      on_gone();
                                      return;
                                  }
                                  h->read(on_gone);
                              });
        }
        // A refused holder (one too many) is simply closed: without a greeting
        // the game starts a service of its own.
        if (_acceptor.is_open()) _accept();
    });
}

void ServiceHold::_check() {
    if (_stdin_open || _holders > 0) return;
    Log::info("hillvane-server: the last game using this service has gone");
    boost::system::error_code ec;
    // Closing ends the pending accept with an error, and its handler then finds the acceptor
    // closed and does not re-arm. _released comes last, after all use of members here.
    _acceptor.close(ec);
    if (_released) _released();
}

} // namespace hv
