/*
 * Runs HTTP requests on one curl multi handle. request() checks the options, sets up an easy
 * handle inside a Transfer and files it in _transfers under its id. poll() lets curl work, during
 * which write_body() stores incoming bytes, and afterwards reports progress and passes completed
 * transfers to finish(), which builds the Response. A transfer leaves the map through drop(),
 * whether it finished or was cancelled. User callbacks run after curl has returned, so they are
 * free to start or cancel requests.
 */
#include "engine/net/HttpChecks.h"
#include "engine/net/HttpRequest.h"

#include <cstdio>
#include <cstdint>

#include <curl/curl.h>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

// Everything one request owns. curl holds raw pointers to this object and to errbuf, so it lives
// on the heap and stays at one address while its unique_ptr moves into the map.
struct HttpRequest::Transfer {
    int id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    FILE* file = nullptr;
    std::string path;
    DoneFn done;
    ProgressFn progress;
    long long received = 0;
    // Differs from `received` at the start, so the first poll reports progress once even with 0
    // bytes.
    long long reported = -1;
    size_t max_body = 0;
    bool too_big = false;
    bool file_failed = false;
    char errbuf[CURL_ERROR_SIZE] = {0};

    ~Transfer() {
        if (file) std::fclose(file);
        // The easy handle goes before the header list, because curl does not copy the list and may
        // use it as long as the handle exists.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {

// The scheme of a well-formed address, lower case, or "" when curl cannot parse it.
std::string scheme_of(const std::string& url) {
    // Spaces and control characters are refused here, before curl's parser sees the address.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return "";
    CURLU* u = curl_url();
    if (!u) return "";
    std::string out;
    char* scheme = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) {
        out = scheme;
        curl_free(scheme);
    }
    curl_url_cleanup(u);
    return out;
}

// write_body() stops a transfer by returning a short count, which curl reports as a plain write
// error; the two flags tell which reason it was.
HttpRequest::Result map_code(int code, bool too_big, bool file_failed) {
    switch (code) {
    case CURLE_OK:
        return HttpRequest::OK;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpRequest::CANT_RESOLVE;
    case CURLE_COULDNT_CONNECT:
        return HttpRequest::CANT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpRequest::TIMEOUT;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return HttpRequest::TLS_ERROR;
    case CURLE_WRITE_ERROR:
        if (too_big) return HttpRequest::BODY_TOO_LARGE;
        return file_failed ? HttpRequest::FILE_ERROR : HttpRequest::CONNECTION_ERROR;
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpRequest::TOO_MANY_REDIRECTS;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HttpRequest::CANT_START;
    default:
        return HttpRequest::CONNECTION_ERROR;
    }
}

} // namespace

// curl calls this from inside curl_multi_perform, that is inside poll().
size_t HttpRequest::write_body(char* p, size_t size, size_t n, void* user) {
    auto* t = static_cast<HttpRequest::Transfer*>(user);
    // The return value must equal this number; anything else makes curl abort the transfer.
    const size_t bytes = size * n;
    if (t->file) {
        if (std::fwrite(p, 1, bytes, t->file) != bytes) {
            t->file_failed = true;
            return 0;
        }
    } else {
        // A body of exactly max_body bytes still passes. With a limit of 10 and 8 bytes held, a
        // chunk of 3 is refused whole and `received` stays at 8. Downloads to a file have no such
        // limit.
        if (t->body.size() + bytes > t->max_body) {
            t->too_big = true;
            return 0;
        }
        t->body.append(p, bytes);
    }
    t->received += static_cast<long long>(bytes);
    return bytes;
}

HttpRequest::HttpRequest() {
    // curl's global setup runs once per process, however many HttpRequest objects are made.
    static const bool global_ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (global_ok) _multi = curl_multi_init();
    if (!_multi) Log::error("http: curl could not start; no request will work");
}

HttpRequest::~HttpRequest() {
    // Easy handles have to leave the multi handle before it is cleaned up.
    cancel_all();
    if (_multi) curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

int HttpRequest::get(const std::string& url, DoneFn done, double timeout_sec) {
    Options o;
    o.timeout_sec = timeout_sec;
    return request(url, o, std::move(done));
}

// Until the transfer is in the map, each early return frees it through its destructor, which
// closes the file and the curl handles.
int HttpRequest::request(const std::string& url, const Options& o, DoneFn done, ProgressFn progress) {
    _last_error.clear();
    if (!_multi) {
        _last_error = "curl is not available";
        return -1;
    }
    const std::string scheme = scheme_of(url);
    if (const char* why = http::request_error(scheme, o)) {
        _last_error = why;
        return -1;
    }
    auto t = std::make_unique<Transfer>();
    // Ids count up and are not reused, so a stale id finds nothing instead of a newer request. A
    // failed start may leave a gap.
    t->id = ++_next_id;
    t->done = std::move(done);
    t->progress = std::move(progress);
    t->max_body = o.max_body;
    t->easy = curl_easy_init();
    if (!t->easy) {
        _last_error = "curl refused the request";
        return -1;
    }
    if (!o.download_path.empty()) {
        // Opening empties a file that already exists at this path, before anything has been
        // received.
        t->file = std::fopen(o.download_path.c_str(), "wb");
        if (!t->file) {
            _last_error = "cannot write " + o.download_path;
            return -1;
        }
        t->path = o.download_path;
    }
    CURL* e = t->easy;
    // The protocols a redirect may lead to: from http it may move up to https.
    const char* protocols = scheme == "https" ? "https" : "http,https";
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // The id is stored, not a pointer, so poll() looks the transfer up again and notices when a
    // callback has cancelled it.
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<intptr_t>(t->id)));
    // Keeps curl from using signals for its time-outs, which is unsafe in a program with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure request never follows a redirect to plain http.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    // With max_redirects at 0 a redirect is not followed and its 3xx status is the answer.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, o.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(o.max_redirects));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::write_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, "HillvaneDrive");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes curl check that the certificate was issued for this host name.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, o.ca_file.c_str());
    // curl counts in milliseconds: 2.5 seconds become 2500. At 0 the option is left alone and the
    // whole request has no limit.
    if (o.timeout_sec > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(o.timeout_sec * 1000.0));
    if (o.connect_timeout_sec > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout_sec * 1000.0));
    if (o.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (o.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (o.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, o.method.c_str());
        // The size must be set before COPYPOSTFIELDS; without it curl would measure the body with
        // strlen and cut it at the first zero byte. curl takes its own copy, so the caller's
        // Options may go away.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, o.body.c_str());
    }
    for (auto& h : o.headers)
        t->headers = curl_slist_append(t->headers, h.c_str());
    // No "100-continue" round trip before a body.
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (curl_multi_add_handle(static_cast<CURLM*>(_multi), e) != CURLM_OK) {
        _last_error = "curl refused the request";
        if (!t->path.empty()) {
            // Closed before the removal, because Windows does not delete a file that is open.
            std::fclose(t->file);
            t->file = nullptr;
            Files::remove(t->path);
        }
        return -1;
    }
    const int id = t->id;
    _transfers[id] = std::move(t);
    return id;
}

// Takes the transfer out of the map first, then out of the multi handle; the object itself is
// freed at the end of this function. References to it are dead after the call.
void HttpRequest::drop(int id, bool remove_file) {
    auto it = _transfers.find(id);
    if (it == _transfers.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    _transfers.erase(it);
    curl_multi_remove_handle(static_cast<CURLM*>(_multi), t->easy);
    if (t->file) {
        std::fclose(t->file);
        t->file = nullptr;
    }
    if (remove_file && !t->path.empty()) Files::remove(t->path);
}

bool HttpRequest::cancel(int id) {
    if (!_transfers.count(id)) return false;
    drop(id, true);
    return true;
}

void HttpRequest::cancel_all() {
    // drop() erases the entry, so the loop starts from begin() each time instead of keeping an
    // iterator.
    while (!_transfers.empty())
        drop(_transfers.begin()->first, true);
}

void HttpRequest::poll() {
    if (!_multi || _transfers.empty()) return;
    CURLM* multi = static_cast<CURLM*>(_multi);
    int running = 0;
    curl_multi_perform(multi, &running);

    // Gathered before any callback runs, because a message from curl is no longer valid once its
    // handle is removed.
    std::vector<std::pair<int, int>> finished; // id, curl code
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        void* priv = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &priv);
        finished.emplace_back(static_cast<int>(reinterpret_cast<intptr_t>(priv)), static_cast<int>(m->data.result));
    }

    // Callbacks may start or cancel requests, or destroy this object: work on a copy of the ids.
    std::weak_ptr<int> alive = _alive;
    std::vector<int> ids;
    for (auto& kv : _transfers)
        if (kv.second->progress) ids.push_back(kv.first);
    for (int id : ids) {
        auto it = _transfers.find(id);
        if (it == _transfers.end()) continue;
        Transfer& t = *it->second;
        if (t.received == t.reported) continue;
        t.reported = t.received;
        curl_off_t len = -1;
        curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
        // A copy, because the callback may cancel its own request and so destroy the stored
        // function while it runs. `t` must not be used after the call.
        ProgressFn fn = t.progress;
        fn(t.received, static_cast<long long>(len));
        if (alive.expired()) return;
    }
    // Comes after the progress loop, so a finished download reports its last bytes before `done`
    // is called.
    for (auto& f : finished) {
        auto it = _transfers.find(f.first);
        if (it == _transfers.end()) continue; // cancelled by a callback above
        finish(*it->second, f.second);
        if (alive.expired()) return;
    }
}

void HttpRequest::finish(Transfer& t, int code) {
    Response r;
    r.id = t.id;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t len = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    r.status = static_cast<int>(status);
    r.total = static_cast<long long>(len);
    r.received = t.received;
    r.result = map_code(code, t.too_big, t.file_failed);
    // Closing writes out what is still buffered, so a full disk may show up only here. The pointer
    // is cleared either way, so that drop() does not close the file twice.
    if (t.file && std::fclose(t.file) != 0 && r.result == OK) r.result = FILE_ERROR;
    t.file = nullptr;
    if (r.result != OK) {
        // curl's own text for this transfer is preferred; the general text for the code stands in
        // when it left none.
        r.message = t.errbuf[0] ? t.errbuf : curl_easy_strerror(static_cast<CURLcode>(code));
        if (r.result == BODY_TOO_LARGE) r.message = "the answer is larger than allowed";
        if (r.result == FILE_ERROR) r.message = "could not write " + t.path;
    } else {
        r.body = std::move(t.body);
    }
    DoneFn done = std::move(t.done);
    // An HTTP error such as 404 is still OK as a transfer, so its file stays. `t` is gone after
    // this line, which is why `done` was moved out before.
    drop(t.id, r.result != OK);
    // Comes last, when no member is needed any more, because the callback may destroy this
    // HttpRequest.
    if (done) done(r);
}

} // namespace hv
