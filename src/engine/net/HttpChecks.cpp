/*
 * Checks a request's scheme, method and headers before it is sent, and names transfer results for
 * messages. Both builds of HttpRequest::request() call request_error() first and start nothing
 * when it returns a reason.
 */
#include "engine/net/HttpChecks.h"

#include "engine/net/HttpRequest.h"

namespace hv {

namespace http {

bool valid_method(const std::string& m) {
    if (m.empty() || m.size() > 16) return false;
    for (char c : m)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

bool valid_header(const std::string& h) {
    size_t colon = h.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    // A line break in the value would end this header and start another one, so the whole line is
    // searched, not just the name.
    for (unsigned char c : h)
        if (c == '\r' || c == '\n' || c == 0) return false;
    for (size_t i = 0; i < colon; ++i)
        if (h[i] <= ' ' || h[i] >= 0x7f) return false;
    return true;
}

const char* request_error(const std::string& scheme, const HttpRequest::Options& o) {
    // Compared in lower case, which is how both scheme_of() functions return it.
    if (scheme != "http" && scheme != "https") return "not an http or https address";
    if (!valid_method(o.method)) return "bad method";
    for (auto& h : o.headers)
        if (!valid_header(h)) return "bad header";
    return nullptr;
}

} // namespace http

const char* HttpRequest::result_name(Result r) {
    switch (r) {
    case OK:
        return "ok";
    case CANT_START:
        return "could not start";
    case CANT_RESOLVE:
        return "host not found";
    case CANT_CONNECT:
        return "could not connect";
    case TLS_ERROR:
        return "secure connection failed";
    case TIMEOUT:
        return "timed out";
    case CONNECTION_ERROR:
        return "connection failed";
    case FILE_ERROR:
        return "could not write the file";
    case BODY_TOO_LARGE:
        return "answer too large";
    case TOO_MANY_REDIRECTS:
        return "too many redirects";
    }
    return "unknown";
}

} // namespace hv
