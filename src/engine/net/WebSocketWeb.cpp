// WebSocket in the browser build: the browser's own WebSocket through emscripten's
// websocket.h. The browser's callbacks come between frames; they only note what
// happened, and poll() hands it over in order as on the desktop. (The desktop
// build's WebSocket.cpp stands on Boost.Beast; this file is empty there.)
#ifdef __EMSCRIPTEN__
#include <emscripten/websocket.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/net/WebSocket.h"
#include "engine/net/WsAddress.h"

namespace hv {

struct WebSocket::Impl {
    EMSCRIPTEN_WEBSOCKET_T socket = 0;
    WebSocket* owner = nullptr;
    struct Event {
        bool open = false;
        int code = 0;
        std::string why;
    };
    std::vector<Event> events;
    bool failed = false;

    void drop() {
        if (socket <= 0) return;
        unsigned short ready = 0;
        emscripten_websocket_get_ready_state(socket, &ready);
        if (ready == 0 || ready == 1) emscripten_websocket_close(socket, 1000, "");
        emscripten_websocket_delete(socket);
        socket = 0;
    }
    unsigned long long buffered() const {
        unsigned long long n = 0;
        if (socket > 0) emscripten_websocket_get_buffered_amount(socket, &n);
        return n;
    }
    // Messages sent since the browser last had nothing left to send.
    size_t sent_since_empty = 0;

    static EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void* user) {
        static_cast<Impl*>(user)->events.push_back({true, 0, ""});
        return EM_TRUE;
    }
    static EM_BOOL on_error(int, const EmscriptenWebSocketErrorEvent*, void* user) {
        // The browser says no more than that; the close that follows carries the code.
        static_cast<Impl*>(user)->failed = true;
        return EM_TRUE;
    }
    static EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent* e, void* user) {
        auto* impl = static_cast<Impl*>(user);
        int code = e->code ? int(e->code) : WebSocket::CLOSE_ABNORMAL;
        std::string why(e->reason);
        if (code == WebSocket::CLOSE_ABNORMAL && why.empty())
            why = impl->failed ? "the connection failed" : "the connection broke";
        impl->events.push_back({false, code, why});
        return EM_TRUE;
    }
    // Messages go straight to the owner's queue (the browser keeps their order).
    static EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* e, void* user) {
        auto* impl = static_cast<Impl*>(user);
        WebSocket* ws = impl->owner;
        if (!ws) return EM_TRUE;
        // Text arrives with a closing zero byte the message does not hold.
        size_t n = e->numBytes;
        if (e->isText && n > 0) --n;
        if (n > ws->_max_message) {
            // As on the desktop, a message past the limit ends the connection.
            if (impl->socket > 0) emscripten_websocket_close(impl->socket, 1009, "message too big");
            return EM_TRUE;
        }
        ws->on_message(!e->isText, std::string(reinterpret_cast<const char*>(e->data), n));
        return EM_TRUE;
    }
};

WebSocket::WebSocket() : _impl(std::make_unique<Impl>()) { _impl->owner = this; }

WebSocket::~WebSocket() {
    _impl->owner = nullptr;
    _impl->drop();
}

bool WebSocket::connect(const std::string& url) {
    _impl->drop();
    _impl->events.clear();
    _impl->failed = false;
    _incoming.clear();
    _error.clear();
    _close_code = 0;
    _state = State::CLOSED;
    WsAddress addr;
    if (!parse_ws_address(url, addr, _error)) return false;
    if (!emscripten_websocket_is_supported()) {
        _error = "this browser has no WebSocket";
        return false;
    }
    EmscriptenWebSocketCreateAttributes a;
    emscripten_websocket_init_create_attributes(&a);
    a.url = url.c_str();
    a.protocols = nullptr;
    a.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T s = emscripten_websocket_new(&a);
    if (s <= 0) {
        _error = "the browser refused the address";
        return false;
    }
    _impl->socket = s;
    _impl->sent_since_empty = 0;
    emscripten_websocket_set_onopen_callback(s, _impl.get(), Impl::on_open);
    emscripten_websocket_set_onerror_callback(s, _impl.get(), Impl::on_error);
    emscripten_websocket_set_onclose_callback(s, _impl.get(), Impl::on_close);
    emscripten_websocket_set_onmessage_callback(s, _impl.get(), Impl::on_message);
    _state = State::CONNECTING;
    return true;
}

void WebSocket::poll() {
    if (_impl->events.empty()) return;
    std::vector<Impl::Event> events;
    events.swap(_impl->events);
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
            if (e.code == CLOSE_ABNORMAL) _error = e.why;
            _impl->drop();
            closed.emit(e.code, e.why);
        }
        if (alive.expired()) return;
    }
}

bool WebSocket::send(bool binary, const std::string& data) {
    if (_state != State::OPEN || _impl->socket <= 0) return false;
    const unsigned long long held = _impl->buffered();
    if (held == 0) _impl->sent_since_empty = 0;
    if (_impl->sent_since_empty >= _max_queue || held + data.size() > _max_queue_bytes) return false;
    EMSCRIPTEN_RESULT r;
    if (binary) {
        r = emscripten_websocket_send_binary(_impl->socket, const_cast<char*>(data.data()), uint32_t(data.size()));
    } else {
        r = emscripten_websocket_send_utf8_text(_impl->socket, data.c_str());
    }
    if (r != EMSCRIPTEN_RESULT_SUCCESS) return false;
    ++_impl->sent_since_empty;
    return true;
}

void WebSocket::close(int code, const std::string& reason) {
    if (_state == State::CONNECTING) {
        _impl->drop();
        _impl->events.clear();
        _state = State::CLOSED;
        return;
    }
    if (_state != State::OPEN) return;
    _state = State::CLOSING;
    // Only codes a page may put on the wire; the reason must fit a control frame.
    const bool sendable = code == 1000 || (code >= 3000 && code <= 4999);
    emscripten_websocket_close(_impl->socket, sendable ? code : 1000, reason.substr(0, 120).c_str());
}

bool WebSocket::pop_message(Message& out) {
    if (_incoming.empty()) return false;
    out = std::move(_incoming.front());
    _incoming.pop_front();
    return true;
}

// The browser counts bytes, not messages: what was sent since it last ran dry.
size_t WebSocket::queued_sends() const { return _impl->buffered() == 0 ? 0 : _impl->sent_since_empty; }

void WebSocket::on_message(bool binary, std::string data) {
    if (_incoming.size() >= _max_incoming) {
        if (!_dropping) Log::warning("websocket: messages are not being read; dropping new ones");
        _dropping = true;
        return;
    }
    _dropping = false;
    _incoming.push_back({binary, std::move(data)});
}

} // namespace hv

#endif
