/*
 * Accepts WebSocket clients, plain or over TLS, and runs each as a session that alternates between
 * reading one message and writing it back. All network work happens in callbacks on a single
 * thread, started by the constructor once the first accept is queued. Sessions keep themselves
 * alive through their pending callbacks and share nothing with each other. The test's thread sees
 * only the port, fixed before the thread starts, and an atomic count of connections.
 */
#pragma once
// A WebSocket echo server on 127.0.0.1 for tests, on its own thread. Every
// message comes back as it was sent (text as text, binary as binary), except
// the text commands "close <code> <reason>" (the server closes with that code)
// and "drop" (the server cuts the connection without a close). It stops by
// itself after its life time.
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

// GCC with the sanitizers sees a false "maybe uninitialized" inside Beast's parser.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "TestUtil.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#pragma GCC diagnostic pop

namespace hvtest {

class LoopbackWsServer {
public:
    // With a certificate and key (PEM text) the server speaks wss.
    explicit LoopbackWsServer(double life_sec = 2 * HANG_SEC, const std::string& cert_pem = "",
                              const std::string& key_pem = "")
        : _acceptor(_ioc), _life(_ioc), _ctx(boost::asio::ssl::context::tls_server), _tls(!cert_pem.empty()) {
        namespace asio = boost::asio;
        // An empty certificate selects plain ws, and the key is then not looked at.
        if (_tls) {
            _ctx.use_certificate_chain(asio::buffer(cert_pem));
            _ctx.use_private_key(asio::buffer(key_pem), asio::ssl::context::pem);
        }
        asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
        _acceptor.open(ep.protocol());
        _acceptor.set_option(asio::socket_base::reuse_address(true));
        _acceptor.bind(ep);
        _acceptor.listen();
        // The bind asked for port 0, so the number the system chose is known only now.
        _port = _acceptor.local_endpoint().port();
        _life.expires_after(std::chrono::milliseconds(static_cast<long>(life_sec * 1000)));
        // Destroying or resetting the timer ends the wait with an error, which must not count as
        // the life time running out.
        _life.async_wait([this](boost::system::error_code ec) {
            if (!ec) _ioc.stop();
        });
        // Queued before the thread starts, or run() would find no work and return at once.
        accept();
        _thread = std::thread([this] { _ioc.run(); });
    }
    ~LoopbackWsServer() {
        // The stop is posted to the loop and the join waits for the thread, so no callback can
        // touch the members while they are destroyed.
        boost::asio::post(_ioc, [this] { _ioc.stop(); });
        _thread.join();
    }

    int port() const { return _port; }
    std::string url(const std::string& host = "127.0.0.1") const {
        return std::string(_tls ? "wss://" : "ws://") + host + ":" + std::to_string(_port) + "/ws";
    }
    // Counts TCP connections as they are accepted, before the TLS and WebSocket handshakes, so a
    // client that fails either one is counted too.
    int accepted() const { return _accepted.load(); }

private:
    // Each callback captures a shared pointer to the session; when a callback returns without
    // starting another operation, the last pointer goes and the connection with it.
    template <class Stream> struct Session : std::enable_shared_from_this<Session<Stream>> {
        explicit Session(Stream s) : ws(std::move(s)) {}
        boost::beast::websocket::stream<Stream> ws;
        boost::beast::flat_buffer buf;
        // Holds the message while it is written back; a local string would be gone before the
        // asynchronous write ended.
        std::string out;

        void start_ws() {
            auto self = this->shared_from_this();
            ws.async_accept([self](boost::system::error_code ec) {
                if (!ec) self->read();
            });
        }
        void read() {
            auto self = this->shared_from_this();
            ws.async_read(buf, [self](boost::system::error_code ec, size_t) {
                if (ec) return;
                self->out = boost::beast::buffers_to_string(self->buf.data());
                // async_read appends to the buffer, so without this the next message would arrive
                // glued to the last one.
                self->buf.consume(self->buf.size());
                const bool binary = self->ws.got_binary();
                if (!binary && self->out == "drop") {
                    // Closes the TCP socket beneath the WebSocket and TLS layers, so the client
                    // gets no close frame.
                    boost::beast::get_lowest_layer(self->ws).close();
                    return;
                }
                // "close 4001 bye now" gives code 4001 and reason "bye now", since getline keeps
                // the inner spaces. "close " with nothing after it keeps 1000 and an empty reason,
                // while "close" without the space is echoed like other text.
                if (!binary && self->out.rfind("close ", 0) == 0) {
                    std::istringstream in(self->out.substr(6));
                    int code = 1000;
                    std::string reason;
                    in >> code;
                    std::getline(in >> std::ws, reason);
                    self->ws.async_close(boost::beast::websocket::close_reason(
                                             static_cast<boost::beast::websocket::close_code>(code), reason),
                                         [self](boost::system::error_code) {});
                    return;
                }
                // Sets the kind of the next outgoing message, so that the echo matches what came
                // in.
                self->ws.binary(binary);
                self->ws.async_write(boost::asio::buffer(self->out), [self](boost::system::error_code ec2, size_t) {
                    // The next read waits for the echo to finish, because it would overwrite out
                    // while the write still uses it.
                    if (!ec2) self->read();
                });
            });
        }
    };

    void accept() {
        _acceptor.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket sock) {
            if (ec) return;
            _accepted++;
            if (_tls) {
                using S = boost::beast::ssl_stream<boost::beast::tcp_stream>;
                auto s = std::make_shared<Session<S>>(S(boost::beast::tcp_stream(std::move(sock)), _ctx));
                // The TLS handshake runs on the layer under the WebSocket and must succeed before
                // the upgrade request can be read.
                s->ws.next_layer().async_handshake(boost::asio::ssl::stream_base::server,
                                                   [s](boost::system::error_code ec2) {
                                                       if (!ec2) s->start_ws();
                                                   });
            } else {
                using S = boost::beast::tcp_stream;
                std::make_shared<Session<S>>(S(std::move(sock)))->start_ws();
            }
            // Queues the next accept without waiting for the session just started, so several
            // clients can be connected at once.
            accept();
        });
    }

    boost::asio::io_context _ioc;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::steady_timer _life;
    boost::asio::ssl::context _ctx;
    bool _tls;
    std::thread _thread;
    int _port = 0;
    // Atomic because the server's thread adds to it while the test's thread reads it.
    std::atomic<int> _accepted{0};
};

} // namespace hvtest
