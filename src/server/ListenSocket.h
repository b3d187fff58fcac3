#pragma once
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#pragma GCC diagnostic pop

namespace hv {

// Opening a listening socket, the same way for the service's port and the
// holders' port: open, bind, listen with the system's longest queue.
namespace ListenSocket {

// `reuse_address` lets a restarted service take its fixed port back while the
// old connections are still in TIME_WAIT; a port the system picks needs none.
// False with `error` set when any step fails (the acceptor is then closed).
bool open(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp::endpoint& at, bool reuse_address,
          std::string& error);

} // namespace ListenSocket

} // namespace hv
