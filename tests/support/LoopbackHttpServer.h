/*
 * Serves canned HTTP or HTTPS replies through asynchronous calls on one io_context, run by one
 * thread. The constructor binds, queues the first accept and starts the thread; each accepted
 * connection becomes a session that reads one request, logs it, asks the handler for a reply and
 * sends head and body on timers. The request log is shared with the test's thread and guarded by a
 * mutex. The destructor stops the loop and joins the thread before the members go away.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests. It runs on its own thread,
// answers each request with whatever the test's handler returns, and stops by
// itself after its life time even if a test forgets it.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// GCC with the sanitizers sees a false "maybe uninitialized" inside Beast's parser.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "TestUtil.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#pragma GCC diagnostic pop

namespace hvtest {

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        double delay_sec = 0.0;     // before anything is sent
        // With 0 the body goes out in a single write.
        size_t chunk = 0;           // > 0: the body goes out in pieces of this size ...
        double chunk_gap_sec = 0.0; // ... with this pause between them
        // When false no Content-Length is sent, and the client can tell the end of the body only
        // by the server closing its sending side.
        bool announce_length = true;
    };
    using Handler = std::function<Reply(const Request&)>;

    // With a certificate and key (PEM text) the server speaks https.
    explicit LoopbackHttpServer(Handler handler, double life_sec = 2 * HANG_SEC, const std::string& cert_pem = "",
                                const std::string& key_pem = "")
        : _handler(std::move(handler)), _acceptor(_ioc), _life(_ioc), _ctx(boost::asio::ssl::context::tls_server),
          _tls(!cert_pem.empty()) {
        namespace asio = boost::asio;
        // An empty certificate selects plain HTTP, and the key is then ignored.
        if (_tls) {
            _ctx.use_certificate_chain(asio::buffer(cert_pem));
            _ctx.use_private_key(asio::buffer(key_pem), asio::ssl::context::pem);
        }
        // Port 0 lets the system choose a free port, so tests can run side by side; the chosen one
        // is read back after the bind.
        asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
        _acceptor.open(ep.protocol());
        _acceptor.set_option(asio::socket_base::reuse_address(true));
        _acceptor.bind(ep);
        _acceptor.listen();
        _port = _acceptor.local_endpoint().port();
        _life.expires_after(std::chrono::milliseconds(static_cast<long>(life_sec * 1000)));
        // A cancelled wait arrives with an error and must not stop the loop; only a real expiry
        // does.
        _life.async_wait([this](boost::system::error_code ec) {
            if (!ec) _ioc.stop();
        });
        // The accept has to be queued before the thread starts, since run() returns as soon as it
        // has no work.
        accept();
        _thread = std::thread([this] { _ioc.run(); });
    }
    ~LoopbackHttpServer() {
        // If the life time has already run out, run() has returned, this post is never carried out
        // and the join ends at once.
        boost::asio::post(_ioc, [this] { _ioc.stop(); });
        _thread.join();
    }

    int port() const { return _port; }
    std::string url(const std::string& target, const std::string& host = "127.0.0.1") const {
        return std::string(_tls ? "https://" : "http://") + host + ":" + std::to_string(_port) + target;
    }
    // Returns a copy taken under the lock, because the server's thread may append while the test
    // looks at the list.
    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }

private:
    // One connection, over a plain or a TLS stream. Nobody stores it: each pending callback holds
    // a shared pointer to it, so it lives as long as an operation is outstanding and goes when a
    // step fails or finishes without starting another.
    template <class Stream> struct Session : std::enable_shared_from_this<Session<Stream>> {
        // The timer takes its executor from the member socket, not from the moved-from argument,
        // so socket must stay declared before timer.
        Session(LoopbackHttpServer* s, Stream st) : server(s), socket(std::move(st)), timer(socket.get_executor()) {}
        LoopbackHttpServer* server;
        Stream socket;
        boost::asio::steady_timer timer;
        boost::beast::flat_buffer buf;
        boost::beast::http::request<boost::beast::http::string_body> req;
        // The reply, like head below, is a member because the asynchronous writes refer to its
        // bytes after the function that started them has returned.
        Reply reply;
        std::string head;
        size_t sent = 0;

        void start() {
            auto self = this->shared_from_this();
            boost::beast::http::async_read(socket, buf, req, [self](boost::system::error_code ec, size_t) {
                if (!ec) self->answer();
            });
        }
        void answer() {
            Request r;
            r.method = std::string(req.method_string());
            r.target = std::string(req.target());
            for (auto& f : req) {
                std::string name(f.name_string());
                for (auto& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // When a header is repeated, the last value wins.
                r.headers[name] = std::string(f.value());
            }
            r.body = req.body();
            {
                // The lock is released before the handler runs, so a handler may call requests()
                // itself and will find the current request already in the list.
                std::lock_guard<std::mutex> lock(server->_mutex);
                server->_requests.push_back(r);
            }
            // The handler runs on the server's thread, so one that blocks holds up all other
            // connections; delay_sec waits on a timer instead and does not.
            reply = server->_handler(r);
            head = "HTTP/1.1 " + std::to_string(reply.status) + " Test\r\nConnection: close\r\n";
            if (reply.announce_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            for (auto& h : reply.headers)
                head += h.first + ": " + h.second + "\r\n";
            head += "\r\n";
            auto self = this->shared_from_this();
            // Seconds are cut to whole milliseconds: 0.25 waits 250 ms, and 0.0004 does not wait.
            timer.expires_after(std::chrono::milliseconds(static_cast<long>(reply.delay_sec * 1000)));
            timer.async_wait([self](boost::system::error_code ec) {
                if (ec) return;
                boost::asio::async_write(self->socket, boost::asio::buffer(self->head),
                                         [self](boost::system::error_code ec2, size_t) {
                                             if (!ec2) self->send_body();
                                         });
            });
        }
        void send_body() {
            // An empty body comes straight here after the head. Closing only the sending side
            // marks the end of the reply.
            if (sent >= reply.body.size()) {
                boost::system::error_code ec;
                boost::beast::get_lowest_layer(socket).shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
                return;
            }
            // A body of 10 bytes with chunk 4 goes out as 4, 4 and 2.
            size_t n = reply.chunk ? std::min(reply.chunk, reply.body.size() - sent) : reply.body.size() - sent;
            auto self = this->shared_from_this();
            boost::asio::async_write(socket, boost::asio::buffer(reply.body.data() + sent, n),
                                     [self, n](boost::system::error_code ec, size_t) {
                                         if (ec) return;
                                         // sent moves on only after the whole piece is written.
                                         // The pause also follows the last piece, so the sending
                                         // side closes one gap after it.
                                         self->sent += n;
                                         self->timer.expires_after(std::chrono::milliseconds(
                                             static_cast<long>(self->reply.chunk_gap_sec * 1000)));
                                         self->timer.async_wait([self](boost::system::error_code ec2) {
                                             if (!ec2) self->send_body();
                                         });
                                     });
        }
    };

    // Takes one connection and then queues itself again, so sessions overlap while their callbacks
    // take turns on the one thread. An accept error ends the chain.
    void accept() {
        _acceptor.async_accept([this](boost::system::error_code ec, boost::asio::ip::tcp::socket sock) {
            if (ec) return;
            if (_tls) {
                using S = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;
                auto s = std::make_shared<Session<S>>(this, S(std::move(sock), _ctx));
                // The request is read only after the TLS handshake succeeds; a client that refuses
                // the certificate never reaches the handler or the log.
                s->socket.async_handshake(boost::asio::ssl::stream_base::server, [s](boost::system::error_code ec2) {
                    if (!ec2) s->start();
                });
            } else {
                std::make_shared<Session<boost::asio::ip::tcp::socket>>(this, std::move(sock))->start();
            }
            accept();
        });
    }

    Handler _handler;
    // Declared before the acceptor and the timer, which are built on it and must be destroyed
    // first.
    boost::asio::io_context _ioc;
    boost::asio::ip::tcp::acceptor _acceptor;
    boost::asio::steady_timer _life;
    boost::asio::ssl::context _ctx;
    bool _tls;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::vector<Request> _requests;
};

// A loopback port that nothing listens on (it was free a moment ago).
inline int unused_loopback_port() {
    namespace asio = boost::asio;
    // The system picks the port for a real listener, which is then closed so that a connection to
    // the port is refused.
    asio::io_context ioc;
    asio::ip::tcp::acceptor a(ioc, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    int port = a.local_endpoint().port();
    a.close();
    return port;
}

} // namespace hvtest
