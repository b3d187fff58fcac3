#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#pragma GCC diagnostic pop

namespace hv {

// How a service started by a game lives exactly as long as the games that use
// it: the game that started it holds its stdin (a pipe the system closes when
// that game ends, crashed or not), and every other game on the machine holds a
// connection to a loopback port of its own. When the pipe is closed and the last
// connection has gone, `released` runs and the service stops.
//
// Each holder is greeted with "hillvane-server <service port>\n" once it is
// counted, so a game that reads the greeting knows the service is alive and will
// stay so while it keeps the connection open.
class ServiceHold {
public:
    static constexpr int MAX_HOLDERS = 64;

    ServiceHold(boost::asio::io_context& ioc, std::function<void()> released);
    ~ServiceHold();
    // Listens on 127.0.0.1 (a port the system picks) and starts watching stdin.
    bool start(uint16_t service_port, std::string& error);
    uint16_t port() const { return _port; }
    int holders() const { return _holders; }
    static std::string greeting(uint16_t service_port);

private:
    struct Holder;
    void _accept();
    void _watch_stdin();
    void _check();

    boost::asio::io_context& _ioc;
    std::function<void()> _released;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::posix::stream_descriptor _stdin;
    char _stdin_buf[256];
    uint16_t _port = 0;
    uint16_t _service_port = 0;
    int _holders = 0;
    bool _stdin_open = true;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace hv
