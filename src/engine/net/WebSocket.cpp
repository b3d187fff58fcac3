/*
 * Runs a WebSocket client, plain or TLS, on Boost.Beast. connect() builds one connection object
 * whose handlers chain name lookup, TCP connect, optional TLS and the WebSocket handshake, then
 * keep a read loop going beside writes made one at a time. Messages go directly into the incoming
 * queue, while opening and closing are recorded as events that poll() turns into state changes and
 * signals after Asio returns. Nothing is locked, so a socket's calls must not overlap across
 * threads.
 */
#include "engine/net/WebSocket.h"

#include <chrono>
#include <utility>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "engine/core/Log.h"
#include "engine/net/WsAddress.h"

namespace hv {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// One connection attempt and its life. Completion handlers hold a reference,
// so a dropped connection stays valid until Asio has let go of it; once
// `dead`, nothing reaches the owner any more.
class Conn {
public:
    virtual ~Conn() = default;
    virtual void start() = 0;
    virtual void send(bool binary, std::string data) = 0;
    virtual void close(int code, const std::string& reason) = 0;
    virtual void abort() = 0;
    // Both counters include the message being written, which is removed only when its write
    // completes. WebSocket::send() tests its limits against them.
    size_t queued = 0;
    size_t queued_bytes = 0;
};

} // namespace

struct WebSocket::Impl {
    // Declared first so that it is destroyed last: the connection's resolver and socket refer to
    // it.
    asio::io_context ioc;
    std::shared_ptr<Conn> conn;
    // Filled inside Asio's handlers, handed out after ioc.poll() returns, so a
    // listener may reconnect or drop the socket without pulling it from under Asio.
    struct Event {
        bool open = false;
        int code = 0;
        std::string why;
    };
    std::vector<Event> events;
};

namespace {

// The two variants differ in the layer under the WebSocket stream, chosen at compile time, and in
// the TLS step after connecting.
template <bool TLS> class ConnT : public Conn, public std::enable_shared_from_this<ConnT<TLS>> {
public:
    using Lower = typename std::conditional<TLS, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>::type;

    ConnT(asio::io_context& ioc, WsAddress addr, size_t max_message, std::function<void(bool, std::string)> on_msg,
          std::function<void()> on_open, std::function<void(int, const std::string&)> on_close)
        : _ctx(ssl::context::tls_client), _resolver(ioc), _ws(make_stream(ioc)), _addr(std::move(addr)),
          _max_message(max_message), _on_msg(std::move(on_msg)), _on_open(std::move(on_open)),
          _on_close(std::move(on_close)) {}

    void start() override {
        // shared_from_this() needs an owning shared_ptr, which does not exist yet inside the
        // constructor; this is why starting is a separate call.
        auto self = this->shared_from_this();
        _resolver.async_resolve(
            _addr.host, _addr.port,
            [self](beast::error_code ec, tcp::resolver::results_type results) { self->on_resolve(ec, results); });
    }

    void send(bool binary, std::string data) override {
        queued++;
        queued_bytes += data.size();
        _queue.emplace_back(binary, std::move(data));
        // Beast allows one write at a time. If one is running, its completion handler picks this
        // message up; before the handshake is done, on_handshake() does.
        if (!_writing && _open) write_next();
    }

    void close(int code, const std::string& reason) override {
        // The first close request wins; later codes and reasons are ignored.
        if (_close_wanted) return;
        _close_wanted = true;
        _close_reason = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
        if (!_writing && _open) write_next();
    }

    void abort() override {
        // Set before the socket closes. Pending operations then finish with an error during a
        // later poll(), and their handlers see the flag and return without calling the owner.
        _dead = true;
        beast::error_code ec;
        _resolver.cancel();
        beast::get_lowest_layer(_ws).socket().close(ec);
    }

    ssl::context& context() { return _ctx; }

private:
    using Stream = websocket::stream<Lower>;

    Stream make_stream(asio::io_context& ioc) {
        if constexpr (TLS)
            return Stream(ioc, _ctx);
        else
            return Stream(ioc);
    }

    void fail(int code, const std::string& why) {
        // Reports the end at most once. When a lost connection breaks both the read and a write,
        // the first handler to run reports it and the second stops here.
        if (_dead || _finished) return;
        _finished = true;
        beast::error_code ec;
        beast::get_lowest_layer(_ws).socket().close(ec);
        _on_close(code, why);
    }

    void on_resolve(beast::error_code ec, tcp::resolver::results_type results) {
        if (_dead) return;
        if (ec) return fail(WebSocket::CLOSE_ABNORMAL, "could not find " + _addr.host + ": " + ec.message());
        auto self = this->shared_from_this();
        // The 30 seconds start after the name lookup and cover the TCP connect and the TLS
        // handshake, until ws_handshake() lifts the limit.
        beast::get_lowest_layer(_ws).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(_ws).async_connect(
            results, [self](beast::error_code ec2, const tcp::endpoint&) { self->on_connect(ec2); });
    }

    void on_connect(beast::error_code ec) {
        if (_dead) return;
        if (ec) return fail(WebSocket::CLOSE_ABNORMAL, "could not connect: " + ec.message());
        // Rider states and voice are small messages ten and twenty times a second:
        // each goes at once, not held back until the last one is acknowledged.
        beast::error_code nd;
        beast::get_lowest_layer(_ws).socket().set_option(tcp::no_delay(true), nd);
        if constexpr (TLS) {
            auto self = this->shared_from_this();
            beast::error_code ignored;
            // Parsing serves only as a test: an error means that the host is a name, not an
            // address.
            asio::ip::make_address(_addr.host, ignored);
            // Names go in SNI; plain addresses may not.
            if (ignored) SSL_set_tlsext_host_name(_ws.next_layer().native_handle(), _addr.host.c_str());
            _ws.next_layer().set_verify_mode(ssl::verify_peer);
            // verify_peer checks the certificate chain; this callback also ties the certificate to
            // the host. Without it, a valid certificate for another host would be accepted.
            _ws.next_layer().set_verify_callback(ssl::host_name_verification(_addr.host));
            _ws.next_layer().async_handshake(ssl::stream_base::client,
                                             [self](beast::error_code ec2) { self->on_tls(ec2); });
        } else {
            ws_handshake();
        }
    }

    void on_tls(beast::error_code ec) {
        if (_dead) return;
        if (ec) return fail(WebSocket::CLOSE_ABNORMAL, "secure connection failed: " + ec.message());
        ws_handshake();
    }

    void ws_handshake() {
        // The TCP layer's timer must be off before the WebSocket layer applies its own timeouts,
        // or the two would interfere.
        beast::get_lowest_layer(_ws).expires_never();
        _ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        _ws.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "HillvaneDrive"); }));
        // A larger incoming message makes the read fail, which ends the connection through
        // on_read().
        _ws.read_message_max(_max_message);
        auto self = this->shared_from_this();
        _ws.async_handshake(_addr.host_header, _addr.target, [self](beast::error_code ec) { self->on_handshake(ec); });
    }

    void on_handshake(beast::error_code ec) {
        if (_dead) return;
        if (ec) return fail(WebSocket::CLOSE_ABNORMAL, "the server refused the WebSocket: " + ec.message());
        _open = true;
        _on_open();
        do_read();
        // Starts whatever was queued, or a close requested, before the handshake finished.
        write_next();
    }

    void do_read() {
        auto self = this->shared_from_this();
        _ws.async_read(_buf, [self](beast::error_code ec, size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (_dead) return;
        if (ec) {
            if (ec == websocket::error::closed) {
                const auto& r = _ws.reason();
                // 1005 is the standard's code for a close frame that carried no code.
                return fail(r.code ? static_cast<int>(r.code) : 1005, std::string(r.reason.c_str()));
            }
            // After our own close, the waiting read may end as aborted. That is the normal ending,
            // so it reports the code and reason we sent, not a lost connection.
            if (_close_sent && ec == asio::error::operation_aborted)
                return fail(static_cast<int>(_close_reason.code), std::string(_close_reason.reason.c_str()));
            return fail(WebSocket::CLOSE_ABNORMAL, "connection lost: " + ec.message());
        }
        std::string data = beast::buffers_to_string(_buf.data());
        // async_read appends to the buffer, so without this the next message would begin with the
        // previous one.
        _buf.consume(_buf.size());
        _on_msg(_ws.got_binary(), std::move(data));
        if (!_dead) do_read();
    }

    void write_next() {
        if (_dead || _finished || _writing) return;
        auto self = this->shared_from_this();
        if (_queue.empty()) {
            // Reached only with an empty queue, which is how messages queued earlier go out before
            // the close frame.
            if (_close_wanted && !_close_sent) {
                _close_sent = true;
                _writing = true;
                // Success reports nothing here; the pending read ends as well, and on_read()
                // reports the close.
                _ws.async_close(_close_reason, [self](beast::error_code ec) {
                    self->_writing = false;
                    if (ec && !self->_dead) self->fail(WebSocket::CLOSE_ABNORMAL, "close failed: " + ec.message());
                });
            }
            return;
        }
        _writing = true;
        _ws.binary(_queue.front().first);
        // The buffer only points at the front string, so the entry must stay queued until the
        // handler runs. Adding to the back of a deque does not move it.
        _ws.async_write(asio::buffer(_queue.front().second), [self](beast::error_code ec, size_t) {
            self->_writing = false;
            if (self->_dead) return;
            self->queued--;
            self->queued_bytes -= self->_queue.front().second.size();
            self->_queue.pop_front();
            if (ec) return self->fail(WebSocket::CLOSE_ABNORMAL, "send failed: " + ec.message());
            self->write_next();
        });
    }

    // Must stay declared before `_ws`: members are built in declaration order, and make_stream()
    // passes this context to the TLS stream.
    ssl::context _ctx;
    tcp::resolver _resolver;
    Stream _ws;
    WsAddress _addr;
    size_t _max_message;
    std::function<void(bool, std::string)> _on_msg;
    std::function<void()> _on_open;
    std::function<void(int, const std::string&)> _on_close;
    beast::flat_buffer _buf;
    std::deque<std::pair<bool, std::string>> _queue;
    websocket::close_reason _close_reason;
    bool _open = false;
    bool _writing = false;
    bool _close_wanted = false;
    bool _close_sent = false;
    // `_finished` means the end has been reported; `_dead` means the owner dropped the connection
    // and wants no report.
    bool _finished = false;
    bool _dead = false;
};

} // namespace

WebSocket::WebSocket() : _impl(std::make_unique<Impl>()) {}

WebSocket::~WebSocket() {
    if (_impl->conn) _impl->conn->abort();
}

bool WebSocket::connect(const std::string& url) {
    if (_impl->conn) {
        _impl->conn->abort();
        _impl->conn.reset();
    }
    // Drops events left by the previous connection, which would otherwise be applied to the new
    // one.
    _impl->events.clear();
    _incoming.clear();
    _error.clear();
    _close_code = 0;
    _state = State::CLOSED;
    WsAddress addr;
    if (!parse_ws_address(url, addr, _error)) return false;
    Impl* impl = _impl.get();
    // Holds a plain pointer to this object. The destructor aborts the connection, which stops its
    // handlers from calling back.
    auto on_msg = [this](bool binary, std::string data) { on_message(binary, std::move(data)); };
    auto on_open = [impl]() { impl->events.push_back({true, 0, ""}); };
    auto on_close = [impl](int code, const std::string& why) { impl->events.push_back({false, code, why}); };
    if (addr.tls) {
        auto c = std::make_shared<ConnT<true>>(impl->ioc, addr, _max_message, on_msg, on_open, on_close);
        beast::error_code ec;
        c->context().set_default_verify_paths(ec);
        if (!_ca_file.empty()) {
            // Adds to the system's certificates already loaded above. If the file cannot be read,
            // connect() fails with the state still CLOSED and no connection kept.
            c->context().load_verify_file(_ca_file, ec);
            if (ec) {
                _error = "cannot read the certificates in " + _ca_file;
                return false;
            }
        }
        _impl->conn = c;
    } else {
        _impl->conn = std::make_shared<ConnT<false>>(impl->ioc, addr, _max_message, on_msg, on_open, on_close);
    }
    _state = State::CONNECTING;
    _impl->conn->start();
    return true;
}

void WebSocket::poll() {
    // An io_context that runs out of work stops, and poll() would then do nothing until it is
    // restarted.
    if (_impl->ioc.stopped()) _impl->ioc.restart();
    _impl->ioc.poll();
    if (_impl->events.empty()) return;
    std::vector<Impl::Event> events;
    // Listeners may call connect() or close(), which clear the shared list, so the loop walks its
    // own copy.
    events.swap(_impl->events);
    // A listener may destroy this WebSocket. The weak pointer then expires, and the loop returns
    // before touching a member again.
    std::weak_ptr<int> alive = _alive;
    for (auto& e : events) {
        if (e.open) {
            if (_state != State::CONNECTING) continue;
            _state = State::OPEN;
            opened.emit();
        } else {
            if (_state == State::CLOSED) continue;
            _state = State::CLOSED;
            _close_code = e.code;
            // Only an abnormal end sets error(); for other codes the reason reaches listeners
            // through `closed` alone.
            if (e.code == CLOSE_ABNORMAL) _error = e.why;
            // Released before the signal, so a listener can connect again at once.
            _impl->conn.reset();
            closed.emit(e.code, e.why);
        }
        if (alive.expired()) return;
    }
}

bool WebSocket::send(bool binary, const std::string& data) {
    if (_state != State::OPEN || !_impl->conn) return false;
    Conn& c = *_impl->conn;
    // With the default limit of 4194304 bytes, 4000000 queued plus 200000 new is refused. A single
    // message over the limit is refused even when the queue is empty.
    if (c.queued >= _max_queue || c.queued_bytes + data.size() > _max_queue_bytes) return false;
    c.send(binary, data);
    return true;
}

void WebSocket::close(int code, const std::string& reason) {
    // No WebSocket is open yet, so there is no close handshake to perform, and the attempt is
    // simply dropped.
    if (_state == State::CONNECTING) {
        _impl->conn->abort();
        _impl->conn.reset();
        _impl->events.clear();
        _state = State::CLOSED;
        return;
    }
    if (_state != State::OPEN) return;
    _state = State::CLOSING;
    // Only codes a peer may put on the wire; the reason must fit a control frame.
    const bool sendable =
        (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
    // Other codes, such as 1006, are sent as 1000. A control frame holds 125 bytes, two of them
    // for the code, so 120 bytes of reason fit.
    _impl->conn->close(sendable ? code : 1000, reason.substr(0, 120));
}

bool WebSocket::pop_message(Message& out) {
    if (_incoming.empty()) return false;
    out = std::move(_incoming.front());
    _incoming.pop_front();
    return true;
}

size_t WebSocket::queued_sends() const { return _impl->conn ? _impl->conn->queued : 0; }

void WebSocket::on_message(bool binary, std::string data) {
    // The oldest messages are kept and new ones dropped: by default the 4097th unread message is
    // lost. The warning is logged once per run of drops, until a message is accepted again.
    if (_incoming.size() >= _max_incoming) {
        if (!_dropping) Log::warning("websocket: messages are not being read; dropping new ones");
        _dropping = true;
        return;
    }
    _dropping = false;
    _incoming.push_back({binary, std::move(data)});
}

} // namespace hv
