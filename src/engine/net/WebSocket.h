#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "engine/core/Signal.h"

namespace hv {

// WebSocket client (ws:// and wss://). The network work happens only inside
// poll(), called once per frame; it never blocks. Incoming messages wait in
// order of arrival until taken with pop_message().
//
// States: CLOSED -> connect() -> CONNECTING -> OPEN -> close() -> CLOSING -> CLOSED.
// A failed connect, a close from the server or a broken connection all end in
// CLOSED with `closed` notified from poll(); close() before the socket is open
// goes straight to CLOSED without a notification.
class WebSocket {
public:
    enum class State { CLOSED, CONNECTING, OPEN, CLOSING };

    struct Message {
        bool binary = false;
        std::string data;
    };

    // Close codes reported when the server sent none.
    static constexpr int CLOSE_ABNORMAL = 1006;

    WebSocket();
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts connecting; false (with error() set) when the address is not a ws:// or
    // wss:// address. Any earlier connection is dropped first.
    bool connect(const std::string& url);
    void poll();

    // Queued behind earlier messages; false when not OPEN or the send queue is full.
    bool send_text(const std::string& text) { return send(false, text); }
    bool send_binary(const std::string& bytes) { return send(true, bytes); }
    // Sends what is queued, then the close handshake.
    void close(int code = 1000, const std::string& reason = "");

    State state() const { return _state; }
    bool is_open() const { return _state == State::OPEN; }
    bool has_message() const { return !_incoming.empty(); }
    size_t pending_messages() const { return _incoming.size(); }
    bool pop_message(Message& out);

    // Why the last connection ended or failed; "" while it is fine.
    const std::string& error() const { return _error; }
    int close_code() const { return _close_code; }
    size_t queued_sends() const;

    // Limits; set before connect().
    void set_max_queue(size_t messages, size_t bytes) {
        _max_queue = messages;
        _max_queue_bytes = bytes;
    }
    void set_max_message_size(size_t bytes) { _max_message = bytes; }
    void set_max_incoming(size_t messages) { _max_incoming = messages; }
    // Extra trusted certificates (PEM) for wss, besides the system's.
    void set_ca_file(const std::string& path) { _ca_file = path; }

    Signal<> opened;
    Signal<int, const std::string&> closed; // code, reason or error text

private:
    struct Impl;
    bool send(bool binary, const std::string& data);
    void on_message(bool binary, std::string data);

    std::unique_ptr<Impl> _impl;
    State _state = State::CLOSED;
    std::deque<Message> _incoming;
    std::string _error;
    int _close_code = 0;
    size_t _max_queue = 256;
    size_t _max_queue_bytes = 4u << 20;
    size_t _max_message = 1u << 20;
    size_t _max_incoming = 4096;
    std::string _ca_file;
    bool _dropping = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace hv
