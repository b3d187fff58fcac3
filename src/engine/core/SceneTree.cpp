/*
 * Drives a node tree frame by frame: measured or given time feeds queued input, fixed physics
 * steps, the process pass, timers, deferred calls, frees, drawing and frame waits, in that order.
 * The passes walk per-kind lists sorted by tree_before, and cursors registered with a list keep a
 * walk's place while handlers add or remove nodes. Callbacks may queue further work, so the queues
 * are swapped, copied or drained in ways that decide whether it runs in this frame or the next.
 */
#include "engine/core/SceneTree.h"

#include <algorithm>
#include <cmath>

namespace hv {

SceneTree::SceneTree(Clock* clock) : _clock(clock) {
    // Only the fallback clock is owned. A clock passed in is held by plain pointer and must stay
    // valid while the tree uses it.
    if (!_clock) {
        _own_clock = std::make_unique<RealClock>();
        _clock = _own_clock.get();
    }
    _root = std::make_unique<Node>("root");
    _root->set_process_mode(ProcessMode::PAUSABLE);
    _root->propagate_enter(this);
    _root->propagate_ready();
}

SceneTree::~SceneTree() {
    _root->propagate_exit();
    // _groups and _lists are declared after _root, so they would be destroyed before it if the
    // nodes were left to the member destructors.
    _root.reset();
}

void SceneTree::group_add(const std::string& g, Node* n) {
    auto& v = _groups[g];
    if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
}

void SceneTree::group_remove(const std::string& g, Node* n) {
    auto it = _groups.find(g);
    if (it == _groups.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), n), v.end());
}

void SceneTree::forget(Node* n) {
    _free_queue.erase(std::remove(_free_queue.begin(), _free_queue.end(), n), _free_queue.end());
}

void SceneTree::queue_delete(Node* n) {
    if (std::find(_free_queue.begin(), _free_queue.end(), n) == _free_queue.end()) _free_queue.push_back(n);
}

std::vector<Node*> SceneTree::nodes_in_group(const std::string& group) const {
    auto it = _groups.find(group);
    return it == _groups.end() ? std::vector<Node*>{} : it->second;
}

Node* SceneTree::first_in_group(const std::string& group) const {
    auto it = _groups.find(group);
    return (it == _groups.end() || it->second.empty()) ? nullptr : it->second.front();
}

void SceneTree::call_group(const std::string& group, const std::function<void(Node*)>& fn) {
    // Copy with life tokens: a call may free other members.
    std::vector<std::pair<Node*, std::weak_ptr<void>>> members;
    for (Node* n : nodes_in_group(group))
        members.emplace_back(n, n->life());
    for (auto& m : members)
        if (!m.second.expired()) fn(m.first);
}

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double sec, bool always) {
    auto t = std::make_shared<SceneTreeTimer>();
    t->_left = std::max(0.0, sec);
    t->_always = always;
    _timers.push_back(t);
    return t;
}

void SceneTree::after(double sec, std::function<void()> fn, std::weak_ptr<void> owner, bool always) {
    // An empty weak_ptr also reports expired, so tied records whether a live owner was given.
    // Without it, callbacks with no owner would never run.
    const bool tied = !owner.expired();
    auto t = create_timer(sec, always);
    t->timeout.connect([fn = std::move(fn), owner, tied]() {
        if (tied && owner.expired()) return;
        fn();
    });
}

void SceneTree::call_deferred(std::function<void()> fn, std::weak_ptr<void> owner) {
    const bool tied = !owner.expired();
    _deferred.push_back({std::move(fn), std::move(owner), tied});
}

void SceneTree::after_frames(int frames, std::function<void()> fn, std::weak_ptr<void> owner) {
    const bool tied = !owner.expired();
    // With _drawn at 10, a wait of 2 is due at 12. The count rises just before the waits are
    // checked, so the current frame's draw is the first one counted.
    _frame_waits.push_back(
        {_drawn + static_cast<uint64_t>(std::max(frames, 0)), std::move(fn), std::move(owner), tied});
}

// Lifts the deeper node to the other's depth, where meeting means one is the other's ancestor,
// then climbs both until they share a parent and compares sibling indexes. It relies on _depth,
// _parent and _index being up to date, and being a strict order it can serve lower_bound.
bool SceneTree::tree_before(const Node* a, const Node* b) {
    if (a == b) return false;
    int da = a->_depth, db = b->_depth;
    // A node comes after its ancestors.
    while (da > db) {
        a = a->_parent;
        --da;
        if (a == b) return false;
    }
    while (db > da) {
        b = b->_parent;
        --db;
        if (b == a) return true;
    }
    while (a->_parent != b->_parent) {
        a = a->_parent;
        b = b->_parent;
    }
    return a->_index < b->_index;
}

bool SceneTree::wants(const Node* n, int kind) {
    switch (kind) {
    case PASS_PROCESS:
        return n->_process_on && !n->_no_process;
    case PASS_PHYSICS:
        return n->_physics_on && !n->_no_physics;
    case PASS_INPUT:
        return n->_input_on && !n->_no_input;
    case PASS_UNHANDLED:
        // Both input passes share the _input_on switch; only the flag for the missing handler
        // differs.
        return n->_input_on && !n->_no_unhandled;
    case PASS_DRAW:
        return n->has_kind(Node::KIND_VISUAL | Node::KIND_LIGHT | Node::KIND_CAMERA);
    }
    return false;
}

void SceneTree::list_insert(int kind, Node* n) {
    PassList& l = _lists[kind];
    size_t at = l.nodes.size();
    // New nodes mostly go last (the newest subtree is the last child).
    if (!l.nodes.empty() && !tree_before(l.nodes.back(), n))
        at = size_t(std::lower_bound(l.nodes.begin(), l.nodes.end(), n, tree_before) - l.nodes.begin());
    l.nodes.insert(l.nodes.begin() + static_cast<long>(at), n);
    // A forward pos of 3 means index 2 is being called: an insert at 1 moves pos to 4 so nothing
    // is called twice, while one at 3 is still to come. A backward pos of 3 means index 3 is being
    // called, so an insert at 3 or below raises pos and the new node is still reached.
    for (Cursor* c : l.cursors)
        if (c->reverse ? at <= c->pos : at < c->pos) ++c->pos;
    n->_listed[kind] = true;
}

void SceneTree::list_erase(int kind, Node* n) {
    PassList& l = _lists[kind];
    auto it = std::lower_bound(l.nodes.begin(), l.nodes.end(), n, tree_before);
    // If the node's place no longer agrees with the sort order, the binary search misses it. The
    // linear search then keeps a stale pointer from staying in the list.
    if (it == l.nodes.end() || *it != n) it = std::find(l.nodes.begin(), l.nodes.end(), n);
    n->_listed[kind] = false;
    if (it == l.nodes.end()) return;
    const size_t at = size_t(it - l.nodes.begin());
    l.nodes.erase(it);
    // When the node being called in a forward pass removes itself, pos drops by one and lands on
    // its successor, so no node is skipped.
    for (Cursor* c : l.cursors)
        if (at < c->pos) --c->pos;
}

void SceneTree::relist(Node* n) {
    // A handler may have taken its own node out of the tree.
    if (n->_tree != this) return;
    for (int k = 0; k < PASS_KINDS; ++k) {
        const bool want = wants(n, k);
        if (want && !n->_listed[k])
            list_insert(k, n);
        else if (!want && n->_listed[k])
            list_erase(k, n);
    }
}

void SceneTree::unlist(Node* n) {
    for (int k = 0; k < PASS_KINDS; ++k)
        if (n->_listed[k]) list_erase(k, n);
}

void SceneTree::relist_subtree(Node* n) {
    relist(n);
    for (auto& c : n->_children)
        relist_subtree(c.get());
}

void SceneTree::unlist_subtree(Node* n) {
    unlist(n);
    for (auto& c : n->_children)
        unlist_subtree(c.get());
}

void SceneTree::run_pass(int kind, double dt) {
    PassList& l = _lists[kind];
    Cursor cur{0, false};
    l.cursors.push_back(&cur);
    while (cur.pos < l.nodes.size()) {
        // The cursor moves on before the call, as list_erase expects. Since n is read again after
        // its handler returns, a handler must queue its own node for deletion and not destroy it
        // directly.
        Node* n = l.nodes[cur.pos++];
        if (n->_queued_free || !n->can_process()) continue;
        if (kind == PASS_PHYSICS) {
            n->physics_process(dt);
            if (n->_no_physics) relist(n);
        } else {
            n->process(dt);
            if (n->_no_process) relist(n);
        }
    }
    l.cursors.erase(std::find(l.cursors.begin(), l.cursors.end(), &cur));
}

// Input goes to the newest, deepest nodes first (they sit on top of the older
// ones): the reverse of tree order, children before their parent.
bool SceneTree::deliver_input(const InputEvent& ev, bool unhandled) {
    PassList& l = _lists[unhandled ? PASS_UNHANDLED : PASS_INPUT];
    Cursor cur{l.nodes.size(), true};
    l.cursors.push_back(&cur);
    bool handled = false;
    while (!handled && cur.pos > 0) {
        Node* n = l.nodes[--cur.pos];
        if (!n->_input_on || n->_queued_free || !n->can_process()) continue;
        handled = unhandled ? n->unhandled_input(ev) : n->input(ev);
        if (unhandled ? n->_no_unhandled : n->_no_input) relist(n);
    }
    l.cursors.erase(std::find(l.cursors.begin(), l.cursors.end(), &cur));
    return handled;
}

void SceneTree::route_input(const InputEvent& ev) {
    // The input state is updated before delivery, so it reflects events that a node or the UI then
    // consumes.
    _input.parse_input_event(ev);
    if (deliver_input(ev, false)) return;
    if (_gui_handler && _gui_handler(ev)) return;
    deliver_input(ev, true);
}

void SceneTree::run_timers(double dt) {
    // Timers made by a timeout handler start counting next frame.
    std::vector<std::shared_ptr<SceneTreeTimer>> now = _timers;
    for (auto& t : now) {
        // Checked at each turn because an earlier handler in this loop may have cancelled the
        // timer.
        if (t->_cancelled || t->_fired) continue;
        if (_paused && !t->_always) continue;
        t->_left -= dt;
        if (t->_left <= 0.0) {
            t->_left = 0.0;
            t->_fired = true;
            t->timeout.emit();
        }
    }
    // Erases from _timers and not from the copy, so timers created by the handlers are kept.
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(),
                                 [](const std::shared_ptr<SceneTreeTimer>& t) { return t->_fired || t->_cancelled; }),
                  _timers.end());
}

void SceneTree::run_deferred() {
    std::vector<Deferred> batch;
    // Swapping leaves _deferred empty, so calls queued by this batch collect there for the next
    // run and cannot upset the loop.
    batch.swap(_deferred);
    for (auto& d : batch) {
        if (d.tied && d.owner.expired()) continue;
        d.fn();
    }
}

void SceneTree::run_frees() {
    // Freeing may queue more (exit_tree handlers); loop until settled.
    while (!_free_queue.empty()) {
        Node* n = _free_queue.front();
        _free_queue.erase(_free_queue.begin());
        if (n == _root.get()) continue;
        // Skip nodes whose ancestor is also queued: it goes with the ancestor.
        bool ancestor_queued = false;
        for (Node* p = n->_parent; p; p = p->_parent)
            if (p->_queued_free && std::find(_free_queue.begin(), _free_queue.end(), p) != _free_queue.end()) {
                ancestor_queued = true;
                break;
            }
        // The node has already left the queue and needs no entry of its own. If a child is queued
        // before its parent, the child is dropped here and destroyed with the parent.
        if (ancestor_queued) continue;
        if (n->_parent) {
            std::unique_ptr<Node> owned = n->_parent->remove_child(n);
            owned.reset();
        }
    }
}

void SceneTree::run_frame_waits() {
    // Due waits are moved out before any is called, so a callback may use after_frames without
    // disturbing the scan. They run in the order they were requested.
    std::vector<FrameWait> due;
    for (size_t i = 0; i < _frame_waits.size();) {
        if (_frame_waits[i].at <= _drawn) {
            due.push_back(std::move(_frame_waits[i]));
            _frame_waits.erase(_frame_waits.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    for (auto& w : due) {
        if (w.tied && w.owner.expired()) continue;
        w.fn();
    }
}

bool SceneTree::iteration() {
    double now = _clock->now_sec();
    // _last_time starts negative, so the first frame gets a dt of 0 and not the clock's whole
    // reading.
    double dt = _last_time < 0.0 ? 0.0 : now - _last_time;
    _last_time = now;
    return iteration_dt(dt);
}

bool SceneTree::iteration_dt(double dt) {
    // The negated comparison also catches NaN, which would otherwise spread into _accum and
    // _game_time for good.
    if (!(dt >= 0.0) || !std::isfinite(dt)) dt = 0.0;
    dt = std::min(dt, MAX_FRAME_DT);
    _last_dt = dt;
    _game_time += dt;
    ++_frames;
    _input.begin_process_frame(_frames);

    std::vector<InputEvent> events;
    // Events pushed by handlers go into the emptied queue and wait for the next frame.
    events.swap(_events);
    for (auto& ev : events)
        route_input(ev);

    _accum += dt;
    // The small nudge counts a step that rounding left just short. A dt of 0.04 with nothing
    // accumulated gives 2.4, so 2 steps run and about 0.0067 s carries over.
    int steps = static_cast<int>(std::floor(_accum / PHYSICS_DT + 1e-9));
    if (steps > MAX_PHYSICS_STEPS) {
        // Too far behind: drop the backlog instead of spiralling.
        steps = MAX_PHYSICS_STEPS;
        // With 0.26 s accumulated, 15 steps would be due; 8 run and only the remainder of about
        // 0.01 s is kept.
        _accum = std::fmod(_accum, PHYSICS_DT);
    } else {
        _accum -= steps * PHYSICS_DT;
    }
    // The nudge above can make the subtraction end slightly below zero.
    if (_accum < 0.0) _accum = 0.0;
    _last_steps = steps;
    for (int i = 0; i < steps; ++i) {
        ++_steps;
        _input.begin_physics_step(_steps);
        run_pass(PASS_PHYSICS, PHYSICS_DT);
        _input.end_physics_step();
        physics_frame.emit();
    }

    run_pass(PASS_PROCESS, dt);
    process_frame.emit();
    run_timers(dt);
    run_deferred();
    run_frees();
    if (_draw) _draw();
    // Counted even with no draw handler set, so frame waits still come due.
    ++_drawn;
    run_frame_waits();
    // Frees nodes queued by drawing or by the frame waits without holding them for another frame.
    run_frees();
    return !_quit;
}

} // namespace hv
