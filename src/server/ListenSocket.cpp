/*
 * Runs the set-up steps in order, each only when the one before it worked, so `ec` still holds the
 * first failure when it is put into words and the acceptor is closed.
 */
#include "server/ListenSocket.h"

namespace hv {

bool ListenSocket::open(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp::endpoint& at,
                        bool reuse_address, std::string& error) {
    boost::system::error_code ec;
    acceptor.open(at.protocol(), ec);
    if (!ec && reuse_address) acceptor.set_option(boost::asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(at, ec);
    if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
    if (!ec) return true;
    error = ec.message();
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return false;
}

} // namespace hv
