#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace hv {

// A notification with typed arguments. Handlers run in connection order.
// Connecting or disconnecting while the signal is emitting is safe: a handler
// connected during emission first runs on the next emission, one disconnected
// during emission does not run again (not even later in the same emission).
// Extra arguments are bound by capturing them in the handler.
// A handler may be tied to an owner's life token: once the owner is gone the
// handler is skipped and dropped.
template <typename... Args> class Signal {
public:
    using Handler = std::function<void(Args...)>;
    using Id = uint64_t;

    Id connect(Handler fn, std::weak_ptr<void> owner = {}) {
        Id id = ++_next_id;
        const bool tied = !owner.expired();
        _slots.push_back(std::make_shared<Slot>(Slot{id, std::move(fn), std::move(owner), tied, true}));
        return id;
    }

    // Runs once, then disconnects itself.
    Id connect_once(Handler fn, std::weak_ptr<void> owner = {}) {
        auto holder = std::make_shared<Id>(0);
        Id id = connect(
            [this, holder, fn = std::move(fn)](Args... args) {
                disconnect(*holder);
                fn(args...);
            },
            std::move(owner));
        *holder = id;
        return id;
    }

    bool disconnect(Id id) {
        for (size_t i = 0; i < _slots.size(); ++i) {
            if (_slots[i]->id == id) {
                _slots[i]->active = false;
                _slots.erase(_slots.begin() + static_cast<long>(i));
                return true;
            }
        }
        return false;
    }

    bool is_connected(Id id) const {
        for (auto& s : _slots)
            if (s->id == id && s->active) return true;
        return false;
    }

    void disconnect_all() {
        for (auto& s : _slots)
            s->active = false;
        _slots.clear();
    }

    size_t connection_count() const { return _slots.size(); }

    void emit(Args... args) {
        // Work on a snapshot so handlers may change the connection list; stop at
        // once if a handler destroyed the object that owns this signal.
        std::vector<std::shared_ptr<Slot>> snapshot = _slots;
        std::shared_ptr<bool> alive = _alive;
        for (auto& s : snapshot) {
            if (!*alive) return;
            if (!s->active) continue;
            if (s->tied && s->owner.expired()) {
                disconnect(s->id);
                continue;
            }
            s->fn(args...);
        }
    }

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() { *_alive = false; }

private:
    struct Slot {
        Id id;
        Handler fn;
        std::weak_ptr<void> owner;
        bool tied;
        bool active;
    };
    std::vector<std::shared_ptr<Slot>> _slots;
    Id _next_id = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace hv
