#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Input.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"

namespace hv {

class SceneTree;

// A one-shot timer in game time. It stops while the tree is paused unless it was
// made to run always.
class SceneTreeTimer {
public:
    Signal<> timeout;
    double time_left() const { return _left; }
    void cancel() { _cancelled = true; }
    bool cancelled() const { return _cancelled; }

private:
    friend class SceneTree;
    double _left = 0.0;
    bool _always = false;
    bool _cancelled = false;
    bool _fired = false;
};

// The main loop: a fixed-rate physics step with an accumulator and the per-frame
// pass over the tree, input routing, timers, deferred calls and frees.
class SceneTree {
public:
    static constexpr double PHYSICS_HZ = 60.0;
    static constexpr double PHYSICS_DT = 1.0 / PHYSICS_HZ;
    static constexpr int MAX_PHYSICS_STEPS = 8;
    // A frame longer than this (a stall, a debugger) counts as this long.
    static constexpr double MAX_FRAME_DT = 0.25;

    explicit SceneTree(Clock* clock = nullptr);
    ~SceneTree();

    Node* root() const { return _root.get(); }
    Clock& clock() { return *_clock; }
    Input& input() { return _input; }

    // One frame: input, physics steps, process, timers, deferred calls, frees,
    // draw, frame waits. Returns false once quit was requested.
    bool iteration();
    // Runs a frame with an explicit dt, ignoring the clock (handy for tests).
    bool iteration_dt(double dt);

    void quit(int code = 0) {
        _quit = true;
        _exit_code = code;
    }
    bool quit_requested() const { return _quit; }
    int exit_code() const { return _exit_code; }

    void set_paused(bool p) { _paused = p; }
    bool is_paused() const { return _paused; }

    // Fraction of a physics step between the last step and now (0..1), for
    // drawing bodies between two physics poses.
    double physics_interpolation_fraction() const { return _accum / PHYSICS_DT; }
    uint64_t process_frames() const { return _frames; }
    uint64_t physics_steps() const { return _steps; }
    uint64_t drawn_frames() const { return _drawn; }
    int last_frame_steps() const { return _last_steps; }
    double last_frame_dt() const { return _last_dt; }
    // Seconds of game time since the tree began: the sum of every frame's dt
    // (clamped as the steps are), running through the pause as a clock would.
    // Animation reads this rather than the clock, so frames stepped with a fixed
    // dt give the same pose on any machine.
    double game_time() const { return _game_time; }

    // --- services
    std::shared_ptr<SceneTreeTimer> create_timer(double sec, bool always = false);
    // Calls fn after `sec` of game time unless the owner is gone by then.
    void after(double sec, std::function<void()> fn, std::weak_ptr<void> owner = {}, bool always = false);
    // Calls fn at the end of this frame (or the next, if called from a deferred call).
    void call_deferred(std::function<void()> fn, std::weak_ptr<void> owner = {});
    // Calls fn after `frames` more frames have been drawn.
    void after_frames(int frames, std::function<void()> fn, std::weak_ptr<void> owner = {});

    std::vector<Node*> nodes_in_group(const std::string& group) const;
    Node* first_in_group(const std::string& group) const;
    void call_group(const std::string& group, const std::function<void(Node*)>& fn);

    // Input: events queue up and are routed at the start of the next frame.
    void push_input(const InputEvent& ev) { _events.push_back(ev); }
    // Routes one event now: state update, node input pass, UI, unhandled pass.
    void route_input(const InputEvent& ev);
    // The UI's place in the routing order, between the two node passes.
    void set_gui_input_handler(std::function<bool(const InputEvent&)> fn) { _gui_handler = std::move(fn); }
    // Draws the frame (renderer hook); each call counts as a drawn frame.
    void set_draw_handler(std::function<void()> fn) { _draw = std::move(fn); }

    // Every node that draws, lights or looks (visual instances, lights and
    // cameras) in the tree, in tree order: a view's render list takes its
    // world's share from here instead of walking the world.
    const std::vector<Node*>& drawables() const { return _lists[PASS_DRAW].nodes; }
    // Whether a comes before b in tree order (a parent before its children,
    // older siblings before newer).
    static bool tree_before(const Node* a, const Node* b);

    Signal<> process_frame; // after the tree's process pass
    Signal<> physics_frame; // after each physics step

private:
    friend class Node;
    void group_add(const std::string& g, Node* n);
    void group_remove(const std::string& g, Node* n);
    void forget(Node* n);
    void queue_delete(Node* n);

    // The nodes each pass calls, in tree order: those that are in the tree, have
    // the pass switched on and handle it themselves. A pass walks its list with
    // a cursor that insertions and removals during the pass move, so a node
    // added behind the one being called is called in the same pass (as a walk
    // of the tree would reach it) and one added ahead of it waits a frame.
    enum PassKind { PASS_PROCESS, PASS_PHYSICS, PASS_INPUT, PASS_UNHANDLED, PASS_DRAW, PASS_KINDS };
    struct Cursor {
        size_t pos;   // forward: the next index to call; backward: how many are left
        bool reverse; // input goes newest first
    };
    struct PassList {
        std::vector<Node*> nodes;
        std::vector<Cursor*> cursors;
    };
    static bool wants(const Node* n, int kind);
    void list_insert(int kind, Node* n);
    void list_erase(int kind, Node* n);
    // Puts n on or off each list as its switches and handlers say now.
    void relist(Node* n);
    void unlist(Node* n);
    void relist_subtree(Node* n);
    void unlist_subtree(Node* n);
    void run_pass(int kind, double dt);
    bool deliver_input(const InputEvent& ev, bool unhandled);
    void run_timers(double dt);
    void run_deferred();
    void run_frees();
    void run_frame_waits();

    struct Deferred {
        std::function<void()> fn;
        std::weak_ptr<void> owner;
        bool tied;
    };
    struct FrameWait {
        uint64_t at;
        std::function<void()> fn;
        std::weak_ptr<void> owner;
        bool tied;
    };

    std::unique_ptr<Clock> _own_clock;
    Clock* _clock;
    std::unique_ptr<Node> _root;
    Input _input;
    std::map<std::string, std::vector<Node*>> _groups;
    PassList _lists[PASS_KINDS];
    // Bumped whenever a process mode in the tree changes; nodes keep their
    // resolved mode until then.
    uint64_t _mode_gen = 1;
    std::vector<InputEvent> _events;
    std::vector<Deferred> _deferred;
    std::vector<FrameWait> _frame_waits;
    std::vector<std::shared_ptr<SceneTreeTimer>> _timers;
    std::vector<Node*> _free_queue;
    std::function<bool(const InputEvent&)> _gui_handler;
    std::function<void()> _draw;
    double _last_time = -1.0;
    double _accum = 0.0;
    double _last_dt = 0.0;
    double _game_time = 0.0;
    int _last_steps = 0;
    uint64_t _frames = 0, _steps = 0, _drawn = 0;
    bool _paused = false;
    bool _quit = false;
    int _exit_code = 0;
};

} // namespace hv
