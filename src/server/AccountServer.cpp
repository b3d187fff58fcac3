/*
 * Accepts TCP connections, reads HTTP requests from them and answers with JSON or update files,
 * passing WebSocket upgrades on "/ws" to the relay. A connection goes from _accept through _admit,
 * which checks the caps and issues a Ticket, to a Session that loops over header, body, handle and
 * answer. handle routes by path, method and action and calls the store on the I/O thread; password
 * hashing goes through _off_thread to the pool and comes back by a post. The Ledger, the rate
 * tables and the count of waiting hashes have no locks, so they belong to the I/O thread.
 */
#include "server/AccountServer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#pragma GCC diagnostic pop

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "server/ListenSocket.h"
#include "server/Relay.h"
#include "server/UpdateFolder.h"

namespace hv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Who holds the service's connections and how much body memory is out, shared by
// the connections (which may outlive the server by a moment at the end).
struct AccountServer::Ledger {
    int total = 0;
    // Keyed by the socket's own address, not the forwarded one. A missing key means zero, and
    // ~Ticket erases an entry that falls to zero, so the map grows with open connections and not
    // with addresses seen over time.
    std::map<std::string, int> per_address;
    // Bytes granted by reserve_body and not yet given back; bodies with a declared length under
    // BIG_BODY are not counted.
    size_t body_bytes = 0;
    // Set when a reservation is returned and cleared by _tidy, so the heap is trimmed at most once
    // per round and not after each body.
    bool freed_big = false;
};

namespace {

// One admitted connection; gives its place back when the connection ends,
// whether it was answered here or handed to the relay.
class Ticket {
public:
    // Counts the connection at once, so the caps must be checked before a Ticket is made. _admit
    // does both in one handler, and no other connection can slip in between.
    Ticket(std::shared_ptr<AccountServer::Ledger> ledger, std::string address)
        : _ledger(std::move(ledger)), _address(std::move(address)) {
        ++_ledger->total;
        ++_ledger->per_address[_address];
    }
    ~Ticket() {
        --_ledger->total;
        auto it = _ledger->per_address.find(_address);
        if (it != _ledger->per_address.end() && --it->second <= 0) _ledger->per_address.erase(it);
    }
    // A copy would be counted once and given back twice, so the Ticket travels by shared_ptr
    // instead.
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

private:
    std::shared_ptr<AccountServer::Ledger> _ledger;
    std::string _address;
};

// Bodies this large take a share of the body budget while they are read.
constexpr size_t BIG_BODY = 64 * 1024;

// Decodes %XX and '+': "a%20b+c" becomes "a b c". A '%' without two hex digits after it stays as
// it is, so "50%" and "%zz" come out unchanged and stoi is not given text it would throw on.
std::string uri_decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// Puts what stands before the first '?' into `path`, undecoded, and returns the decoded pairs.
// "/p?a=1&b&a=2" gives "/p" and a=2: a part without '=' is dropped and a later duplicate replaces
// the earlier one. Splitting comes before decoding, so an encoded '&' or '=' stays inside its
// value.
std::map<std::string, std::string> query_of(const std::string& target, std::string& path) {
    std::map<std::string, std::string> q;
    const size_t at = target.find('?');
    path = target.substr(0, at);
    if (at == std::string::npos) return q;
    const std::string rest = target.substr(at + 1);
    size_t start = 0;
    // `end` is at most rest.size(), so after the last part `start` becomes rest.size() + 1 and the
    // loop ends.
    while (start <= rest.size()) {
        size_t end = rest.find('&', start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        const size_t eq = part.find('=');
        if (eq != std::string::npos) q[uri_decode(part.substr(0, eq))] = uri_decode(part.substr(eq + 1));
        start = end + 1;
    }
    return q;
}

AccountServer::Reply answer(int status, const json& j) { return {status, Json::dump(j)}; }
AccountServer::Reply refusal(int status, const std::string& words) { return answer(status, json{{"error", words}}); }

// Applied to the email before it reaches the store or the rate table, so an address typed with
// other capitals or with spaces around it finds the same account and the same attempt count.
std::string lower_trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    size_t a = 0;
    while (a < s.size() && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    s = s.substr(a);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A missing key and a value of another type both give an empty string, which spares the callers
// the exception get<std::string> throws on a number or an object.
std::string str_of(const json& j, const char* key) {
    auto it = j.find(key);
    return (it != j.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

bool iequals(beast::string_view a, const char* b) { return beast::iequals(a, beast::string_view(b)); }

// One keep-alive connection: read a request's header, decide whether its body
// may come, read it, answer, read the next.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, AccountServer& server, std::shared_ptr<Ticket> ticket, std::string peer)
        : _stream(std::move(socket)), _server(server), _options(server.options()), _ticket(std::move(ticket)),
          _peer(std::move(peer)) {}
    // Gives back a reservation still held when the connection ends before its body is complete.
    ~Session() { _release(); }
    // The Session must already be owned by a shared_ptr here, because the handlers take
    // shared_from_this(). Those handlers keep it alive; when none is pending or waiting for an
    // answer, it is destroyed.
    void run() { _read(); }

private:
    // Starts one request with a new parser, since a Beast parser handles a single message. _buffer
    // is kept, as it may already hold the first bytes of the next request. The deadline set here
    // covers header and body together: nothing on the way to _on_read renews it.
    void _read() {
        _parser.emplace();
        // The action is not known yet, so the larger limit stands until _on_header replaces it.
        _parser->body_limit(_options.max_body);
        _parser->header_limit(16 * 1024);
        _stream.expires_after(std::chrono::milliseconds(static_cast<long>(_options.idle_timeout_sec * 1000)));
        http::async_read_header(_stream, _buffer, *_parser,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->_on_header(ec); });
    }

    // Returns true when the error ended the exchange, and the caller must then return at once. A
    // peer that left or ran past the deadline gets no answer. A body over the limit gets 413 and
    // other failures 400, both closing the connection, since the start of a next request can no
    // longer be found.
    bool _closing_error(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == beast::error::timeout ||
            ec == asio::error::connection_reset || ec == http::error::partial_message) {
            _close();
            return true;
        }
        if (ec == http::error::body_limit) {
            _send(refusal(413, "That request is too large."), false);
            return true;
        }
        if (ec) {
            _send(refusal(400, "That request could not be read."), false);
            return true;
        }
        return false;
    }

    void _on_header(beast::error_code ec) {
        if (_closing_error(ec)) return;
        auto& req = _parser->get();
        // Worked out for each request and not once per connection, because a proxy may send
        // several clients' requests down one keep-alive connection.
        _client = _server.client_address(_peer, std::string(req["X-Forwarded-For"]));
        // Copied because _send needs it after _on_read has destroyed the parser.
        _origin = std::string(req[http::field::origin]);
        if (beast::websocket::is_upgrade(req)) {
            // The rooms service lives at "/ws"; it takes the connection over from here.
            const std::string target(req.target());
            Relay* relay = _server.relay();
            if (relay && _parser->is_done() && target.substr(0, target.find('?')) == "/ws") {
                _buffer.consume(_buffer.size());
                // The Ticket leaves with the socket, so the connection goes on counting against
                // the caps. No new handler is started here, so this Session ends once the current
                // one returns.
                relay->accept(std::move(_stream), _parser->release(), _client, std::move(_ticket));
                return;
            }
            _send(refusal(404, "Not found."), false);
            return;
        }
        // The size is known before a byte of the body is read: too large is refused
        // now, and a large one must find room among everyone's bodies first.
        const size_t limit = _server.body_limit_for(std::string(req.target()));
        const auto length = _parser->content_length();
        if (length && *length > limit) {
            _send(refusal(413, "That request is too large."), false);
            return;
        }
        if (length && *length >= BIG_BODY) {
            // _reserved is set only after the grant, so _release does not return bytes that were
            // refused.
            if (!_server.reserve_body(static_cast<size_t>(*length))) {
                _send(refusal(503, "The account service is busy. Try again."), false);
                return;
            }
            _reserved = static_cast<size_t>(*length);
        }
        // The parser counts against this while the body arrives, which also covers a body without
        // a declared length; going over it reaches _on_read as body_limit.
        _parser->body_limit(limit);
        // Such a client waits for the interim answer before it sends its body, so the size checks
        // have to come first: a refusal then costs no body. The handler holds `go` because
        // async_write refers to the message until it is written.
        if (!_parser->is_done() && iequals(req[http::field::expect], "100-continue")) {
            auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            http::async_write(_stream, *go, [self = shared_from_this(), go](beast::error_code wec, size_t) {
                if (wec) {
                    self->_close();
                    return;
                }
                self->_read_body();
            });
            return;
        }
        _read_body();
    }

    // A request without a body is complete after its header and goes straight on with no error.
    void _read_body() {
        if (_parser->is_done()) {
            _on_read({});
            return;
        }
        http::async_read(_stream, _buffer, *_parser,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->_on_read(ec); });
    }

    void _on_read(beast::error_code ec) {
        if (_closing_error(ec)) return;
        auto& req = _parser->get();
        const std::string auth(req[http::field::authorization]);
        const bool keep = req.keep_alive();
        const std::string method(req.method_string());
        const std::string target(req.target());
        // `req` refers into the parser, so whatever is needed later is copied or moved out before
        // the reset below.
        const std::string body = std::move(req.body());
        _parser.reset();
        _release();
        // No deadline runs while the answer is worked out, as hashing may have to queue; _send
        // sets its own.
        _stream.expires_never();
        if (method == "OPTIONS") {
            // A preflight is settled by the allowed origins alone and does not reach handle.
            _send({_server.origin_allowed(_origin) ? 204 : 403, ""}, keep, true);
            return;
        }
        // The answer may come later (from the hashing pool); the session lives until then.
        _server.handle(method, target, auth, body, _client,
                       [self = shared_from_this(), keep](AccountServer::Reply r) { self->_send(r, keep); });
    }

    // Writes one answer, then closes or goes back to _read, so a connection has one request in
    // hand at a time. The handler holds the response because async_write refers to it until the
    // last byte is out.
    void _send(const AccountServer::Reply& r, bool keep, bool preflight = false) {
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(11);
        res->result(static_cast<http::status>(r.status));
        res->set(http::field::cache_control, "no-store");
        if (!preflight) res->set(http::field::content_type, r.type);
        if (!_origin.empty() && _server.origin_allowed(_origin)) {
            res->set(http::field::access_control_allow_origin, _origin);
            // The header above differs by origin, so a cache must not hand one origin's answer to
            // another.
            res->set(http::field::vary, "Origin");
            if (preflight) {
                res->set(http::field::access_control_allow_methods, "GET, POST, OPTIONS");
                res->set(http::field::access_control_allow_headers, "Authorization, Content-Type, Accept");
                res->set(http::field::access_control_max_age, "600");
            }
        }
        res->keep_alive(keep);
        res->body() = r.body;
        // Derives Content-Length from the body, so it must follow the line that fills the body.
        res->prepare_payload();
        _stream.expires_after(std::chrono::seconds(30));
        http::async_write(_stream, *res, [self = shared_from_this(), res, keep](beast::error_code ec, size_t) {
            if (ec || !keep) {
                self->_close();
                return;
            }
            // A large body's buffer goes back rather than stay with an idle connection.
            self->_buffer.shrink_to_fit();
            self->_read();
        });
    }

    // May be called again without harm to the count, because the first call zeroes _reserved.
    // _on_read calls it as soon as the body is in, and the destructor covers the other ways out.
    void _release() {
        if (_reserved) _server.release_body(_reserved);
        _reserved = 0;
    }

    // Errors are ignored because the peer may already have closed its side.
    void _close() {
        beast::error_code ec;
        _stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        _stream.socket().close(ec);
    }

    beast::tcp_stream _stream;
    beast::flat_buffer _buffer;
    std::optional<http::request_parser<http::string_body>> _parser;
    AccountServer& _server;
    const AccountServer::Options& _options;
    std::shared_ptr<Ticket> _ticket;
    std::string _peer, _client, _origin;
    size_t _reserved = 0;
};

} // namespace

AccountServer::AccountServer(asio::io_context& ioc, AccountStore& store, const Options& options)
    : _ioc(ioc), _store(store), _options(options), _acceptor(ioc), _backoff(ioc), _tidy_timer(ioc),
      _ledger(std::make_shared<Ledger>()),
      _hash_work(std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(
          asio::make_work_guard(_hash_ioc))) {
    // The work guard exists before the threads do; without it run() would return as soon as the
    // queue was empty. At least one thread starts even with hash_threads at 0, or sign-ins would
    // wait forever.
    for (int i = 0; i < std::max(1, options.hash_threads); ++i)
        _hashers.emplace_back([this]() {
            // Nice 10 above the I/O thread: this thread alone (Linux keeps nice per thread).
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), ::getpriority(PRIO_PROCESS, 0) + 10);
            _hash_ioc.run();
        });
}

AccountServer::~AccountServer() {
    // This comes first, so results already posted to the I/O context see an expired pointer and
    // leave the server alone. stop() then abandons the queued hashes, whose `done` is not called,
    // and join() waits for those being computed.
    _alive.reset();
    _hash_work.reset();
    _hash_ioc.stop();
    for (auto& t : _hashers)
        t.join();
}

bool AccountServer::start(std::string& error) {
    beast::error_code ec;
    const auto addr = asio::ip::make_address(_options.bind, ec);
    if (ec) {
        error = "not an address: " + _options.bind;
        return false;
    }
    // Take every descriptor the system allows, and keep some of them for the
    // database and the logs: at the cap new connections are closed at once, so
    // the service never reaches the point where it cannot accept at all.
    struct rlimit lim {};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0) {
        if (lim.rlim_cur < lim.rlim_max) {
            lim.rlim_cur = lim.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &lim);
            ::getrlimit(RLIMIT_NOFILE, &lim);
        }
        // The cap follows the limit read back after the raise. With a limit of 4096 and
        // max_connections at 10000, it becomes 4096 - 64 = 4032; a limit of 128 or less leaves the
        // option as it was.
        if (lim.rlim_cur != RLIM_INFINITY && lim.rlim_cur > 128)
            _options.max_connections =
                std::min<long long>(_options.max_connections, static_cast<long long>(lim.rlim_cur) - 64);
    }
#if defined(__GLIBC__)
    // Bodies of a megabyte come from their own mappings and go back to the
    // system when freed, not into a heap that never shrinks.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    if (!ListenSocket::open(_acceptor, tcp::endpoint(addr, _options.port), true, error)) return false;
    // Read back from the socket, because with port 0 the system chooses the port.
    _port = _acceptor.local_endpoint(ec).port();
    _accept();
    _tidy();
    return true;
}

// Keeps one accept pending: the handler admits the socket and then starts the next. Errors other
// than a shortage of descriptors or memory are passed over, and accepting goes on at once.
void AccountServer::_accept() {
    _acceptor.async_accept(asio::make_strand(_ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (!_acceptor.is_open()) return;
        const int e = ec.value();
        if (ec && (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM)) {
            // Out of descriptors: the waiting connection stays queued; try again
            // after a pause instead of spinning on the same refusal.
            if (!_said_no_descriptors) Log::warning("hillvane-server: out of descriptors; accepting again shortly");
            // Keeps the warning to one per shortage although the retry comes every 100 ms; the
            // next accepted connection clears it.
            _said_no_descriptors = true;
            _backoff.expires_after(std::chrono::milliseconds(100));
            _backoff.async_wait([this](const beast::error_code& wec) {
                if (!wec) _accept();
            });
            return;
        }
        if (!ec) {
            _said_no_descriptors = false;
            _admit(std::move(socket));
        }
        _accept();
    });
}

void AccountServer::_admit(tcp::socket socket) {
    beast::error_code ec;
    const auto ep = socket.remote_endpoint(ec);
    // The peer can be gone before it is admitted; the socket then closes as it goes out of scope,
    // and nothing was counted.
    if (ec) return;
    const std::string peer = ep.address().to_string();
    auto at = _ledger->per_address.find(peer);
    const int from_here = at == _ledger->per_address.end() ? 0 : at->second;
    // One proxy carries many clients, so only the total cap applies to it. The comparison is by
    // text: trusted_proxy must be spelt the way to_string() writes the address.
    const bool proxy = !_options.trusted_proxy.empty() && peer == _options.trusted_proxy;
    if (_ledger->total >= _options.max_connections || (!proxy && from_here >= _options.max_per_address)) {
        // Full: closed before a byte is read, so the descriptor is free again at once.
        socket.close(ec);
        return;
    }
    // Small messages (states, answers) go out at once, not after the last one is acknowledged.
    socket.set_option(tcp::no_delay(true), ec);
    auto ticket = std::make_shared<Ticket>(_ledger, peer);
    std::make_shared<Session>(std::move(socket), *this, std::move(ticket), peer)->run();
}

// Runs every five seconds. It drops attempts that have aged out and erases empty keys, so the rate
// tables do not keep every address ever seen.
void AccountServer::_tidy() {
    const auto now = Clock::now();
    auto prune = [now](Times& table, Clock::duration window) {
        for (auto it = table.begin(); it != table.end();) {
            while (!it->second.empty() && now - it->second.front() > window)
                it->second.pop_front();
            it = it->second.empty() ? table.erase(it) : std::next(it);
        }
    };
    // These windows must be no shorter than the ones _sign_in passes to _allow, or attempts that
    // still count would be forgotten.
    prune(_auth_by_address, std::chrono::minutes(1));
    prune(_auth_by_account, std::chrono::minutes(15));
#if defined(__GLIBC__)
    if (_ledger->freed_big) malloc_trim(0);
#endif
    _ledger->freed_big = false;
    _tidy_timer.expires_after(std::chrono::seconds(5));
    // The handler can run after the server is gone, so it tests this before it touches `this`.
    std::weak_ptr<int> alive = _alive;
    _tidy_timer.async_wait([this, alive](const beast::error_code& ec) {
        if (!ec && !alive.expired()) _tidy();
    });
}

// Believes the header only when the socket belongs to the trusted proxy, and then takes the last
// entry: "a, b" gives "b". Text that is not an address falls back to the peer. Passing through
// make_address gives one spelling per address, which matters because the result is a key in the
// rate table.
std::string AccountServer::client_address(const std::string& peer, const std::string& forwarded_for) const {
    if (_options.trusted_proxy.empty() || peer != _options.trusted_proxy || forwarded_for.empty()) return peer;
    // The proxy adds the address it saw last; anything before it the client could have written.
    const size_t comma = forwarded_for.rfind(',');
    std::string last = forwarded_for.substr(comma == std::string::npos ? 0 : comma + 1);
    const size_t a = last.find_first_not_of(' ');
    const size_t b = last.find_last_not_of(' ');
    last = a == std::string::npos ? std::string() : last.substr(a, b - a + 1);
    beast::error_code ec;
    const auto addr = asio::ip::make_address(last, ec);
    return ec ? peer : addr.to_string();
}

// Exact text comparison with scheme and port included; there are no wildcards.
bool AccountServer::origin_allowed(const std::string& origin) const {
    return !origin.empty() &&
           std::find(_options.cors_origins.begin(), _options.cors_origins.end(), origin) != _options.cors_origins.end();
}

// Uses the same query parsing as handle, so both see the same action, even when it is given twice.
size_t AccountServer::body_limit_for(const std::string& target) const {
    std::string path;
    const auto q = query_of(target, path);
    auto it = q.find("action");
    return it != q.end() && it->second == "save_put" ? _options.max_body : _options.max_small_body;
}

// A refusal changes nothing. With a budget of 64 MB and bodies of 1 MB, 64 are read at once and
// the next is refused until one is released.
bool AccountServer::reserve_body(size_t bytes) {
    if (_ledger->body_bytes + bytes > _options.body_budget) return false;
    _ledger->body_bytes += bytes;
    return true;
}

void AccountServer::release_body(size_t bytes) {
    // The total is unsigned, so the min keeps it from wrapping round to a huge value that would
    // refuse later reservations.
    _ledger->body_bytes -= std::min(bytes, _ledger->body_bytes);
    _ledger->freed_big = true;
}

// A sliding window: refused attempts are not recorded, so trying on does not lengthen the wait.
// With 20 per minute and attempts at seconds 0 to 19, one at second 30 is refused; at second 61
// the first has aged out, 19 remain and it passes.
bool AccountServer::_allow(Times& table, const std::string& key, int limit, Clock::duration window) {
    const auto now = Clock::now();
    auto& times = table[key];
    while (!times.empty() && now - times.front() > window)
        times.pop_front();
    if (static_cast<int>(times.size()) >= limit) return false;
    times.push_back(now);
    return true;
}

// Runs `work` on a pool thread and `then` on the I/O thread. `work` must use only what it
// captured, since the store is not to be touched from the pool. _hash_waiting goes up here and
// down on the way back, both on the I/O thread, so it counts running jobs as well as queued ones.
void AccountServer::_off_thread(std::function<std::string()> work, std::function<void(const std::string&)> then) {
    ++_hash_waiting;
    std::weak_ptr<int> alive = _alive;
    asio::post(_hash_ioc, [this, alive, work = std::move(work), then = std::move(then)]() mutable {
        std::string out = work();
        // Back to the I/O thread: the store and the connections live there.
        asio::post(_ioc, [this, alive, out = std::move(out), then = std::move(then)]() {
            if (alive.expired()) return;
            --_hash_waiting;
            then(out);
        });
    });
}

void AccountServer::_sign_in(bool create, const std::string& email, const std::string& password,
                             const std::string& name, const std::string& client, Done done) {
    // The address is tested first and its attempt is recorded even if the account limit then
    // refuses. Registrations count against the address alone.
    if (!_allow(_auth_by_address, client, _options.auth_per_minute, std::chrono::minutes(1)) ||
        (!create && !_allow(_auth_by_account, email, _options.auth_per_account, std::chrono::minutes(15)))) {
        done(refusal(429, "Too many sign-in attempts. Wait a minute and try again."));
        return;
    }
    if (_hash_waiting >= _options.hash_queue) {
        done(refusal(503, "The account service is busy. Try again."));
        return;
    }
    // The last step shared by both branches. It holds its own copy of `done`, because _sign_in has
    // returned long before the hash is ready.
    auto finish = [this, create, done](const AccountStore::Result& r) {
        if (r.status != 200) {
            done(refusal(r.status, r.error));
            return;
        }
        Log::info(std::string("hillvane-server: ") + (create ? "register" : "login") + " for user " +
                  std::to_string(r.user_id));
        done(answer(200, json{{"token", r.token}, {"email", r.email}}));
    };
    if (create) {
        AccountStore::Result check = _store.register_check(email, password, name);
        if (check.status != 200) {
            done(refusal(check.status, check.error));
            return;
        }
        // Read here and passed by value, so the pool thread does not reach into the store.
        const bool weak = _store.weak();
        _off_thread([password, weak]() { return AccountStore::hash_password(password, weak); },
                    [this, email, nm = check.username, finish](const std::string& hash) {
                        finish(_store.register_finish(email, nm, hash));
                    });
        return;
    }
    // An unknown email also yields a hash to verify, so both cases go through the pool and take
    // similar time.
    AccountStore::Result look = _store.login_lookup(email, password);
    _off_thread(
        [hash = look.pwhash, password]() {
            // The pool carries strings, so "yes" stands for a match and an empty string for a
            // failure.
            return AccountStore::verify_password(hash, password) ? std::string("yes") : std::string();
        },
        [this, id = look.user_id, email, finish](const std::string& ok) {
            AccountStore::Result r;
            r.status = 401;
            r.error = "Wrong email or password.";
            finish(ok.empty() ? r : _store.login_finish(id, email));
        });
}

// Calls `done` once on each path that returns here; the sign-in actions pass it on and may answer
// later.
void AccountServer::handle(const std::string& method, const std::string& target, const std::string& authorization,
                           const std::string& body, const std::string& client, Done done) {
    std::string path;
    const auto query = query_of(target, path);
    if (UpdateFolder::wants(path)) {
        if (method != "GET") return done(refusal(405, "Not allowed."));
        if (!_updates) return done(refusal(404, "Not found."));
        UpdateFolder::File f = _updates->get(path);
        return done({f.status, std::move(f.body), std::move(f.type)});
    }
    if (path != "/api/index.php") return done(refusal(404, "Not found."));
    auto it = query.find("action");
    const std::string action = it == query.end() ? std::string() : it->second;
    std::string token;
    static const std::string BEARER = "Bearer ";
    // Without this exact prefix the token stays empty, and the store answers 401 where one is
    // needed.
    if (authorization.compare(0, BEARER.size(), BEARER) == 0) token = authorization.substr(BEARER.size());

    json in = json::object();
    if (method == "POST") {
        if (!Json::parse(body, in) || !in.is_object()) return done(refusal(400, "That request could not be read."));
    } else if (method != "GET") {
        return done(refusal(405, "Not allowed."));
    }
    const bool post = method == "POST";

    if (action == "providers" && !post) return done(answer(200, json{{"google", false}}));
    if ((action == "login" || action == "register") && post) {
        _sign_in(action == "register", lower_trim(str_of(in, "email")), str_of(in, "password"), str_of(in, "name"),
                 client, std::move(done));
        return;
    }
    if (action == "me" && !post) {
        AccountStore::Result r = _store.who(token);
        if (r.status != 200) return done(refusal(r.status, r.error));
        return done(answer(200, json{{"email", r.email}, {"username", r.username}}));
    }
    if (action == "save_get" && !post) {
        auto g = query.find("game");
        if (g == query.end() || g->second.empty() || g->second.size() > 40) return done(refusal(400, "Which game?"));
        AccountStore::Result r = _store.save_get(token, g->second);
        if (r.status != 200) return done(refusal(r.status, r.error));
        json save = nullptr;
        // A stored text that does not parse to an object is answered as null, the same as no save,
        // so the client is not stuck on it.
        if (!r.save.empty() && (!Json::parse(r.save, save) || !save.is_object())) save = nullptr;
        return done(answer(200, json{{"save", save}, {"version", r.version}}));
    }
    if (action == "save_put" && post) {
        const std::string game = str_of(in, "game");
        auto s = in.find("save");
        if (game.empty() || game.size() > 40 || s == in.end() || !s->is_object())
            return done(refusal(400, "That save could not be read."));
        auto v = in.find("version");
        // A missing or non-integer version becomes -1, which writes unconditionally; a negative
        // one becomes 0, which writes only if no save exists; 7 stays 7 and must match the stored
        // version.
        const int64_t based_on = v != in.end() && v->is_number_integer() ? std::max<int64_t>(0, v->get<int64_t>()) : -1;
        AccountStore::Result r = _store.save_put(token, game, Json::dump(*s), based_on);
        // The current version goes along with the 409, so the client can merge and send again
        // based on it.
        if (r.status == 409) return done(answer(409, json{{"error", r.error}, {"version", r.version}}));
        if (r.status != 200) return done(refusal(r.status, r.error));
        return done(answer(200, json{{"ok", true}, {"version", r.version}}));
    }
    if (action == "logout" && post) {
        _store.logout(token);
        return done(answer(200, json{{"ok", true}}));
    }
    // A known action with the wrong method ends here too: a GET with action=login gets this 400.
    return done(refusal(400, "Unknown action."));
}

} // namespace hv
