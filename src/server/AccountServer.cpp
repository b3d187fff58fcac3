#include "server/AccountServer.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "server/Relay.h"
#include "server/UpdateFolder.h"

namespace hv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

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

std::map<std::string, std::string> query_of(const std::string& target, std::string& path) {
    std::map<std::string, std::string> q;
    const size_t at = target.find('?');
    path = target.substr(0, at);
    if (at == std::string::npos) return q;
    const std::string rest = target.substr(at + 1);
    size_t start = 0;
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

std::string str_of(const json& j, const char* key) {
    auto it = j.find(key);
    return (it != j.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// One keep-alive connection: read a request, answer it, read the next.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, AccountServer& server, const AccountServer::Options& options)
        : _stream(std::move(socket)), _server(server), _options(options) {
        beast::error_code ec;
        auto ep = _stream.socket().remote_endpoint(ec);
        _peer = ec ? std::string("?") : ep.address().to_string();
    }
    void run() { _read(); }

private:
    void _read() {
        _parser.emplace();
        _parser->body_limit(_options.max_body);
        _parser->header_limit(16 * 1024);
        _stream.expires_after(std::chrono::milliseconds(static_cast<long>(_options.idle_timeout_sec * 1000)));
        http::async_read(_stream, _buffer, *_parser,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->_on_read(ec); });
    }

    void _on_read(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == beast::error::timeout ||
            ec == asio::error::connection_reset || ec == http::error::partial_message) {
            _close();
            return;
        }
        if (ec == http::error::body_limit) {
            _send(refusal(413, "That request is too large."), false);
            return;
        }
        if (ec) {
            _send(refusal(400, "That request could not be read."), false);
            return;
        }
        const auto& req = _parser->get();
        if (beast::websocket::is_upgrade(req)) {
            // The rooms service lives at "/ws"; it takes the connection over from here.
            const std::string target(req.target());
            Relay* relay = _server.relay();
            if (relay && target.substr(0, target.find('?')) == "/ws") {
                relay->accept(std::move(_stream), _parser->release());
                return;
            }
            _send(refusal(404, "Not found."), false);
            return;
        }
        const std::string auth(req[http::field::authorization]);
        AccountServer::Reply r =
            _server.handle(std::string(req.method_string()), std::string(req.target()), auth, req.body(), _peer);
        _send(r, req.keep_alive());
    }

    void _send(const AccountServer::Reply& r, bool keep) {
        auto res = std::make_shared<http::response<http::string_body>>();
        res->version(11);
        res->result(static_cast<http::status>(r.status));
        res->set(http::field::content_type, r.type);
        res->set(http::field::cache_control, "no-store");
        res->keep_alive(keep);
        res->body() = r.body;
        res->prepare_payload();
        _stream.expires_after(std::chrono::seconds(30));
        http::async_write(_stream, *res, [self = shared_from_this(), res, keep](beast::error_code ec, size_t) {
            if (ec || !keep) {
                self->_close();
                return;
            }
            self->_read();
        });
    }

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
    std::string _peer;
};

} // namespace

AccountServer::AccountServer(asio::io_context& ioc, AccountStore& store, const Options& options)
    : _ioc(ioc), _store(store), _options(options), _acceptor(ioc) {}

bool AccountServer::start(std::string& error) {
    beast::error_code ec;
    const auto addr = asio::ip::make_address(_options.bind, ec);
    if (ec) {
        error = "not an address: " + _options.bind;
        return false;
    }
    tcp::endpoint ep(addr, _options.port);
    _acceptor.open(ep.protocol(), ec);
    if (!ec) _acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) _acceptor.bind(ep, ec);
    if (!ec) _acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    _port = _acceptor.local_endpoint(ec).port();
    _accept();
    return true;
}

void AccountServer::_accept() {
    _acceptor.async_accept(asio::make_strand(_ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (!ec) std::make_shared<Session>(std::move(socket), *this, _options)->run();
        if (_acceptor.is_open()) _accept();
    });
}

bool AccountServer::_allow_auth(const std::string& peer) {
    const auto now = std::chrono::steady_clock::now();
    auto& times = _auth_times[peer];
    while (!times.empty() && now - times.front() > std::chrono::minutes(1))
        times.pop_front();
    if (static_cast<int>(times.size()) >= _options.auth_per_minute) return false;
    times.push_back(now);
    // Forget quiet addresses so the table cannot grow without end.
    if (_auth_times.size() > 10000) {
        for (auto it = _auth_times.begin(); it != _auth_times.end();) {
            while (!it->second.empty() && now - it->second.front() > std::chrono::minutes(1))
                it->second.pop_front();
            it = it->second.empty() ? _auth_times.erase(it) : std::next(it);
        }
    }
    return true;
}

AccountServer::Reply AccountServer::handle(const std::string& method, const std::string& target,
                                           const std::string& authorization, const std::string& body,
                                           const std::string& peer) {
    std::string path;
    const auto query = query_of(target, path);
    if (UpdateFolder::wants(path)) {
        if (method != "GET") return refusal(405, "Not allowed.");
        if (!_updates) return refusal(404, "Not found.");
        UpdateFolder::File f = _updates->get(path);
        return {f.status, std::move(f.body), std::move(f.type)};
    }
    if (path != "/api/index.php") return refusal(404, "Not found.");
    auto it = query.find("action");
    const std::string action = it == query.end() ? std::string() : it->second;
    std::string token;
    static const std::string BEARER = "Bearer ";
    if (authorization.compare(0, BEARER.size(), BEARER) == 0) token = authorization.substr(BEARER.size());

    json in = json::object();
    if (method == "POST") {
        if (!Json::parse(body, in) || !in.is_object()) return refusal(400, "That request could not be read.");
    } else if (method != "GET") {
        return refusal(405, "Not allowed.");
    }
    const bool post = method == "POST";

    if (action == "providers" && !post) return answer(200, json{{"google", false}});
    if ((action == "login" || action == "register") && post) {
        if (!_allow_auth(peer)) return refusal(429, "Too many sign-in attempts. Wait a minute and try again.");
        const std::string email = lower_trim(str_of(in, "email"));
        const std::string password = str_of(in, "password");
        AccountStore::Result r = action == "login" ? _store.login(email, password)
                                                   : _store.register_user(email, password, str_of(in, "name"));
        if (r.status != 200) return refusal(r.status, r.error);
        Log::info("hillvane-server: " + action + " for user " + std::to_string(r.user_id));
        return answer(200, json{{"token", r.token}, {"email", r.email}});
    }
    if (action == "me" && !post) {
        AccountStore::Result r = _store.who(token);
        if (r.status != 200) return refusal(r.status, r.error);
        return answer(200, json{{"email", r.email}, {"username", r.username}});
    }
    if (action == "save_get" && !post) {
        auto g = query.find("game");
        if (g == query.end() || g->second.empty() || g->second.size() > 40) return refusal(400, "Which game?");
        AccountStore::Result r = _store.save_get(token, g->second);
        if (r.status != 200) return refusal(r.status, r.error);
        json save = nullptr;
        if (!r.save.empty() && (!Json::parse(r.save, save) || !save.is_object())) save = nullptr;
        return answer(200, json{{"save", save}, {"version", r.version}});
    }
    if (action == "save_put" && post) {
        const std::string game = str_of(in, "game");
        auto s = in.find("save");
        if (game.empty() || game.size() > 40 || s == in.end() || !s->is_object())
            return refusal(400, "That save could not be read.");
        AccountStore::Result r = _store.save_put(token, game, Json::dump(*s));
        if (r.status != 200) return refusal(r.status, r.error);
        return answer(200, json{{"ok", true}, {"version", r.version}});
    }
    if (action == "logout" && post) {
        _store.logout(token);
        return answer(200, json{{"ok", true}});
    }
    return refusal(400, "Unknown action.");
}

} // namespace hv
