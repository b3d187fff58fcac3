#pragma once
#include <string>

namespace hv {

// A ws:// or wss:// address taken apart, for the WebSocket client.
struct WsAddress {
    bool tls = false;
    std::string host; // without brackets
    std::string port;
    std::string host_header;
    std::string target;
};

// False (with `error` saying why) for anything but a plain ws:// or wss:// address
// with a host (no user part, no spaces or control characters, a port in range).
bool parse_ws_address(const std::string& url, WsAddress& a, std::string& error);

} // namespace hv
