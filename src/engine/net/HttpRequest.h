#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hv {

// HTTP client on libcurl's multi interface. Requests run in the background
// inside curl; poll() (once per frame, never blocking) moves them on and
// delivers progress and answers on the calling thread. Several requests can
// be in flight. https checks the server's certificate and name.
//
// Headers and bodies are never logged: they carry tokens and passwords.
class HttpRequest {
public:
    // What became of the transfer (the HTTP status is separate).
    enum Result : int {
        OK = 0,
        CANT_START = 1,       // bad address, method, header or curl refused the request
        CANT_RESOLVE = 2,     // the host name was not found
        CANT_CONNECT = 3,     // nobody answered on that address and port
        TLS_ERROR = 4,        // handshake or certificate check failed
        TIMEOUT = 5,          // the request's time-out ran out
        CONNECTION_ERROR = 6, // the connection broke or the answer was not HTTP
        FILE_ERROR = 7,       // the download file could not be opened or written
        BODY_TOO_LARGE = 8,   // an in-memory body grew past max_body
        TOO_MANY_REDIRECTS = 9,
    };

    struct Options {
        std::string method = "GET";       // upper-case letters only
        std::vector<std::string> headers; // "Name: value"
        std::string body;
        double timeout_sec = 0.0;          // whole request; 0 = none
        double connect_timeout_sec = 30.0; // so a dead host never holds a request forever
        // When set, the body is streamed into this file (created or truncated) instead of memory.
        std::string download_path;
        size_t max_body = 64u << 20; // for in-memory bodies
        int max_redirects = 5;
        std::string ca_file; // trust only the certificates in this PEM file; "" = the system's
    };

    struct Response {
        int id = 0;
        Result result = OK;
        int status = 0;         // HTTP status, 0 when no answer came
        std::string body;       // empty when streamed to a file
        std::string message;    // what went wrong, for the log or the player; "" on OK
        long long received = 0; // body bytes
        long long total = -1;   // announced length, -1 when none
        bool ok() const { return result == OK && status >= 200 && status < 300; }
    };

    using DoneFn = std::function<void(const Response&)>;
    using ProgressFn = std::function<void(long long done, long long total)>;

    HttpRequest();
    ~HttpRequest(); // cancels whatever is still running
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Starts a request. Returns its id (> 0), or -1 when it cannot start; then
    // last_error() says why and no callback follows. Callbacks only run inside poll().
    // A download's file is removed again when the transfer fails or is cancelled; on a
    // finished transfer it stays whatever the status, and the caller decides.
    int request(const std::string& url, const Options& options, DoneFn done, ProgressFn progress = {});
    int get(const std::string& url, DoneFn done, double timeout_sec = 0.0);

    // Moves every transfer on without blocking. Progress comes for each download that
    // received bytes since the last poll, then `done` for each finished request.
    void poll();
    // Stops a request; no callback follows and a partial download file is removed.
    bool cancel(int id);
    void cancel_all();

    size_t in_flight() const { return _transfers.size(); }
    bool is_running(int id) const { return _transfers.count(id) > 0; }
    const std::string& last_error() const { return _last_error; }
    static const char* result_name(Result r);

private:
    struct Transfer;
    static size_t write_body(char* p, size_t size, size_t n, void* user);
    void finish(Transfer& t, int curl_code);
    void drop(int id, bool remove_file);

    void* _multi = nullptr;
    std::map<int, std::unique_ptr<Transfer>> _transfers;
    int _next_id = 0;
    std::string _last_error;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace hv
