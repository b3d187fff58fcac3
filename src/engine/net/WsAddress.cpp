/*
 * Splits a WebSocket address into its fields from left to right, stopping at the first fault with
 * a reason in `error`. Fields of `a` are filled along the way, so after a false return some may
 * already be set.
 */
#include "engine/net/WsAddress.h"

namespace hv {

bool parse_ws_address(const std::string& url, WsAddress& a, std::string& error) {
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7f) {
            error = "the address holds spaces or control characters";
            return false;
        }
    std::string lower;
    for (char c : url.substr(0, 6))
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    size_t start;
    if (lower.rfind("wss://", 0) == 0) {
        a.tls = true;
        start = 6;
    } else if (lower.rfind("ws://", 0) == 0) {
        start = 5;
    } else {
        error = "not a ws:// or wss:// address";
        return false;
    }
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string rest = end == std::string::npos ? "" : url.substr(end);
    rest = rest.substr(0, rest.find('#'));
    if (rest.empty() || rest[0] != '/') rest = "/" + rest;
    a.target = rest;
    if (authority.empty() || authority.find('@') != std::string::npos) {
        error = "the address has no plain host";
        return false;
    }
    std::string port;
    if (authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = "bad IPv6 host";
            return false;
        }
        a.host = authority.substr(1, close - 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                error = "bad host";
                return false;
            }
            port = after.substr(1);
        }
    } else {
        // An IPv6 host needs its brackets: a bare "fe80::1" splits at the first colon into host
        // "fe80" and port ":1", which fails the digit check below.
        size_t colon = authority.find(':');
        a.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (a.host.empty()) {
        error = "the address has no host";
        return false;
    }
    const std::string def = a.tls ? "443" : "80";
    if (!port.empty()) {
        // The length and digit tests run first, so std::stoi sees one to five digits and can
        // neither throw nor overflow.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) < 1 ||
            std::stoi(port) > 65535) {
            error = "bad port";
            return false;
        }
    }
    a.port = port.empty() ? def : port;
    const bool v6 = a.host.find(':') != std::string::npos;
    a.host_header = (v6 ? "[" + a.host + "]" : a.host) + (a.port == def ? "" : ":" + a.port);
    return true;
}

} // namespace hv
