// HttpRequest in the browser build: the browser's own fetch through emscripten's
// fetch API. The browser does the transfer between frames; its callbacks only note
// what happened, and poll() hands progress and answers over as on the desktop.
// (The desktop build's HttpRequest.cpp stands on libcurl; this file is empty there.)
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/WebUserStore.h"
#include "engine/net/HttpChecks.h"
#include "engine/net/HttpRequest.h"

namespace hv {

// State of one browser fetch. The static handlers write into it between frames and poll() reads
// it; `finished` marks the point after which handlers change nothing more.
struct HttpRequest::Transfer {
    int id = 0;
    emscripten_fetch_t* fetch = nullptr;
    std::vector<std::string> header_text; // kept alive for the fetch's header list
    std::vector<const char*> header_ptrs;
    std::string request_body;
    std::string body;
    std::string path;
    DoneFn done;
    ProgressFn progress;
    long long received = 0;
    // Not equal to `received` at first, so one progress call with 0 bytes can come before any
    // data.
    long long reported = -1;
    long long total = -1;
    size_t max_body = 0;
    double started = 0.0;
    double timeout_sec = 0.0;
    bool finished = false;
    bool failed = false;
    bool too_big = false;
    int status = 0;

    ~Transfer() {
        if (fetch) emscripten_fetch_close(fetch);
    }

    // The browser's answers, between frames.
    static Transfer* of(emscripten_fetch_t* f) { return static_cast<Transfer*>(f->userData); }

    static void on_success(emscripten_fetch_t* f) {
        Transfer* t = of(f);
        // The transfer is null once drop() has detached it, and already finished when poll()
        // stopped it for its size.
        if (!t || t->finished) return;
        t->finished = true;
        t->status = int(f->status);
        t->received = static_cast<long long>(f->numBytes);
        // Applies to answers kept in memory; a download may be larger, though it too is held in
        // memory until poll() writes it.
        if (t->path.empty() && f->numBytes > t->max_body) {
            t->too_big = true;
            t->failed = true;
            return;
        }
        t->body.assign(f->data ? f->data : "", size_t(f->numBytes));
    }

    static void on_error(emscripten_fetch_t* f) {
        Transfer* t = of(f);
        if (!t || t->finished) return;
        t->finished = true;
        t->status = int(f->status);
        // The browser hands an HTTP error answer over as an "error" with its status; it is
        // an answer all the same, as on the desktop.
        if (f->status >= 100) {
            t->received = static_cast<long long>(f->numBytes);
            if (f->data && f->numBytes <= t->max_body) t->body.assign(f->data, size_t(f->numBytes));
            return;
        }
        // A status below 100 means that no HTTP answer arrived. poll() decides later whether to
        // call it a time-out.
        t->failed = true;
    }

    static void on_progress(emscripten_fetch_t* f) {
        Transfer* t = of(f);
        if (!t || t->finished) return;
        t->received = static_cast<long long>(f->dataOffset + f->numBytes);
        // A total of 0 means the length is unknown, so `total` keeps its -1.
        if (f->totalBytes > 0) t->total = static_cast<long long>(f->totalBytes);
    }
};

namespace {

// "http" or "https" for a well-formed address with a host, else "".
std::string scheme_of(const std::string& url) {
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) return "";
    const size_t sep = url.find("://");
    if (sep == std::string::npos || sep == 0) return "";
    std::string scheme;
    for (size_t i = 0; i < sep; ++i)
        scheme += char(std::tolower(static_cast<unsigned char>(url[i])));
    const size_t host = sep + 3;
    if (host >= url.size() || url[host] == '/' || url[host] == '?' || url[host] == '#') return "";
    return scheme;
}

} // namespace

HttpRequest::HttpRequest() = default;

HttpRequest::~HttpRequest() { cancel_all(); }

int HttpRequest::get(const std::string& url, DoneFn done, double timeout_sec) {
    Options o;
    o.timeout_sec = timeout_sec;
    return request(url, o, std::move(done));
}

// Checks the options, fills a Transfer and hands it to the browser's fetch. Connecting, redirects
// and certificates are the browser's business, so connect_timeout_sec, max_redirects and ca_file
// are not read here.
int HttpRequest::request(const std::string& url, const Options& o, DoneFn done, ProgressFn progress) {
    _last_error.clear();
    if (const char* why = http::request_error(scheme_of(url), o)) {
        _last_error = why;
        return -1;
    }
    auto t = std::make_unique<Transfer>();
    t->id = ++_next_id;
    t->done = std::move(done);
    t->progress = std::move(progress);
    t->max_body = o.max_body;
    t->timeout_sec = o.timeout_sec;
    // In seconds, the unit of timeout_sec; poll() compares the two.
    t->started = emscripten_get_now() / 1000.0;
    if (!o.download_path.empty()) {
        // Made (or emptied) now, as on the desktop, so a folder that cannot be written fails at once.
        FILE* f = std::fopen(o.download_path.c_str(), "wb");
        if (!f) {
            _last_error = "cannot write " + o.download_path;
            return -1;
        }
        std::fclose(f);
        t->path = o.download_path;
    }
    for (auto& h : o.headers) {
        // request_error() has made sure that every header has a colon, so `colon` is a real
        // position.
        const size_t colon = h.find(':');
        std::string value = h.substr(colon + 1);
        // "Accept: text/plain" is split into "Accept" and "text/plain", without the blank after
        // the colon.
        while (!value.empty() && (value[0] == ' ' || value[0] == '\t'))
            value.erase(0, 1);
        t->header_text.push_back(h.substr(0, colon));
        t->header_text.push_back(value);
    }
    // A separate loop after all texts are stored: growing header_text moves its strings, and
    // pointers taken earlier could dangle.
    for (auto& s : t->header_text)
        t->header_ptrs.push_back(s.c_str());
    // fetch reads the list as name, value, name, value and stops at this null.
    t->header_ptrs.push_back(nullptr);
    t->request_body = o.body;

    emscripten_fetch_attr_t a;
    emscripten_fetch_attr_init(&a);
    // The target is a fixed array; valid_method() has already limited the method to 16 letters.
    std::snprintf(a.requestMethod, sizeof a.requestMethod, "%s", o.method.c_str());
    // The whole answer is collected in memory and arrives with on_success, also for a download to
    // a file.
    a.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    a.onsuccess = Transfer::on_success;
    a.onerror = Transfer::on_error;
    a.onprogress = Transfer::on_progress;
    a.userData = t.get();
    a.requestHeaders = t->header_ptrs.data();
    if (o.timeout_sec > 0) a.timeoutMSecs = static_cast<unsigned long>(o.timeout_sec * 1000.0);
    if (o.method != "GET" && o.method != "HEAD") {
        // fetch is given a pointer into the Transfer's own copy of the body, which lives as long
        // as the request does.
        a.requestData = t->request_body.data();
        a.requestDataSize = t->request_body.size();
    }
    t->fetch = emscripten_fetch(&a, url.c_str());
    if (!t->fetch) {
        _last_error = "the browser refused the request";
        // The file was created above, so a request that never started does not leave an empty one
        // behind.
        if (!t->path.empty()) Files::remove(t->path);
        return -1;
    }
    const int id = t->id;
    _transfers[id] = std::move(t);
    return id;
}

void HttpRequest::drop(int id, bool remove_file) {
    auto it = _transfers.find(id);
    if (it == _transfers.end()) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    _transfers.erase(it);
    if (t->fetch) {
        // Closing an unfinished fetch calls its error handler, which finds null here and returns.
        t->fetch->userData = nullptr; // no late callback reaches the freed transfer
        emscripten_fetch_close(t->fetch);
        // Keeps ~Transfer from closing the same fetch a second time.
        t->fetch = nullptr;
    }
    if (remove_file && !t->path.empty()) Files::remove(t->path);
}

bool HttpRequest::cancel(int id) {
    if (!_transfers.count(id)) return false;
    drop(id, true);
    return true;
}

void HttpRequest::cancel_all() {
    while (!_transfers.empty())
        drop(_transfers.begin()->first, true);
}

// Three passes over one list of ids: stop answers that are too large, report progress, then
// deliver what has finished. Each pass looks the ids up again, because callbacks may cancel
// requests. Requests started by a callback wait for the next poll.
void HttpRequest::poll() {
    if (_transfers.empty()) return;
    const double now = emscripten_get_now() / 1000.0;
    std::weak_ptr<int> alive = _alive;
    std::vector<int> ids;
    for (auto& kv : _transfers)
        ids.push_back(kv.first);
    // An in-memory answer past its limit stops as soon as the browser says so.
    for (int id : ids) {
        auto it = _transfers.find(id);
        if (it == _transfers.end()) continue;
        Transfer& t = *it->second;
        if (!t.finished && t.path.empty() && t.received > static_cast<long long>(t.max_body)) {
            // Marking it finished makes later browser events bounce off; the last pass then
            // reports it, and drop() closes the fetch that is still running.
            t.finished = t.failed = t.too_big = true;
            t.status = 0;
        }
    }
    for (int id : ids) {
        auto it = _transfers.find(id);
        if (it == _transfers.end() || !it->second->progress) continue;
        Transfer& t = *it->second;
        if (t.received == t.reported) continue;
        t.reported = t.received;
        // Copied so that the function survives a callback that cancels its own request.
        ProgressFn fn = t.progress;
        fn(t.received, t.total);
        if (alive.expired()) return;
    }
    for (int id : ids) {
        auto it = _transfers.find(id);
        if (it == _transfers.end() || !it->second->finished) continue;
        Transfer& t = *it->second;
        Response r;
        r.id = t.id;
        r.status = t.failed ? 0 : t.status;
        r.received = t.received;
        r.total = t.total;
        if (t.too_big) {
            r.result = BODY_TOO_LARGE;
            r.message = "the answer is larger than allowed";
        } else if (t.failed) {
            // The browser gives no separate sign of a time-out, so it is judged by the time
            // passed. With a limit of 10 seconds, an error seen after 9.9 counts as a time-out and
            // one after 3 as a failed connection.
            const bool timed_out = t.timeout_sec > 0 && now - t.started >= t.timeout_sec * 0.98;
            r.result = timed_out ? TIMEOUT : CANT_CONNECT;
            r.message = timed_out ? "the request timed out" : "the server could not be reached";
        } else if (!t.path.empty()) {
            // The file made in request() is opened again and written in one go. An HTTP error's
            // body is written as well, since the transfer itself succeeded.
            FILE* f = std::fopen(t.path.c_str(), "wb");
            const bool ok = f && std::fwrite(t.body.data(), 1, t.body.size(), f) == t.body.size();
            // Closing can fail on its own when the last buffered bytes do not fit. It comes before
            // changed(), so the copy to the browser's storage sees the complete file.
            if (f && std::fclose(f) != 0) r.result = FILE_ERROR;
            if (!ok) r.result = FILE_ERROR;
            if (r.result == FILE_ERROR)
                r.message = "could not write " + t.path;
            else
                WebUserStore::changed();
            t.body.clear();
        } else {
            r.body = std::move(t.body);
        }
        DoneFn done = std::move(t.done);
        // Frees the transfer, so `t` is dead from here on and `done` had to be moved out first.
        // The file is removed unless the result is OK.
        drop(id, r.result != OK);
        if (done) done(r);
        // The callback may have destroyed this object; then neither _transfers nor any other
        // member may be touched.
        if (alive.expired()) return;
    }
}

} // namespace hv

#endif
