#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/core/SceneTree.h"

using namespace hv;

namespace {
struct Counter : Node {
    using Node::Node;
    void process(double dt) override {
        ++frames;
        time += dt;
    }
    void physics_process(double) override { ++steps; }
    int frames = 0, steps = 0;
    double time = 0;
};
} // namespace

TEST(SceneTree, FixedStepsUnderUnevenFrames) {
    SceneTree tree;
    auto* c = tree.root()->add<Counter>("C");
    struct Case {
        double dt;
        int steps;
        double fraction;
    };
    // Frame times in seconds, the physics steps they should run and the fraction left over.
    const Case cases[] = {
        {1.0 / 60.0, 1, 0.0},  {0.5 / 60.0, 0, 0.5},  {0.75 / 60.0, 1, 0.25},
        {2.5 / 60.0, 2, 0.75}, {0.25 / 60.0, 1, 0.0}, {0.0, 0, 0.0},
    };
    int total = 0;
    for (const Case& k : cases) {
        tree.iteration_dt(k.dt);
        total += k.steps;
        EXPECT_EQ(tree.last_frame_steps(), k.steps) << "dt " << k.dt;
        EXPECT_NEAR(tree.physics_interpolation_fraction(), k.fraction, 1e-6) << "dt " << k.dt;
    }
    EXPECT_EQ(c->steps, total);
    EXPECT_EQ(c->frames, 6);
}

TEST(SceneTree, LongFramesAreClampedToEightSteps) {
    StepClock clock;
    SceneTree tree(&clock);
    auto* c = tree.root()->add<Counter>("C");
    tree.iteration();   // first frame has dt 0
    clock.advance(3.0); // a stall
    tree.iteration();
    EXPECT_EQ(tree.last_frame_steps(), SceneTree::MAX_PHYSICS_STEPS);
    EXPECT_DOUBLE_EQ(tree.last_frame_dt(), SceneTree::MAX_FRAME_DT);
    EXPECT_LT(tree.physics_interpolation_fraction(), 1.0);
    // Game time counts the frame as the steps did, whatever the clock says.
    EXPECT_DOUBLE_EQ(tree.game_time(), SceneTree::MAX_FRAME_DT);
    // No backlog carries over into the next frame.
    clock.advance(1.0 / 60.0);
    tree.iteration();
    EXPECT_LE(tree.last_frame_steps(), 2);
    EXPECT_EQ(c->frames, 3);
}

TEST(SceneTree, PauseAndProcessModes) {
    SceneTree tree;
    auto* world = tree.root()->add<Counter>("World");
    auto* inherit = world->add<Counter>("Inherit");
    auto* always = world->add<Counter>("Menu");
    always->set_process_mode(ProcessMode::ALWAYS);
    auto* pausable = world->add<Counter>("Hud");
    pausable->set_process_mode(ProcessMode::PAUSABLE);

    tree.set_paused(true);
    tree.iteration_dt(1.0 / 60.0);
    EXPECT_EQ(world->frames, 0);
    EXPECT_EQ(inherit->frames, 0);
    EXPECT_EQ(always->frames, 1);
    EXPECT_EQ(always->steps, 1);
    EXPECT_EQ(pausable->frames, 0);

    // Switching a subtree off spares its "always" nodes, but not pausable ones.
    tree.set_paused(false);
    world->set_process_mode(ProcessMode::DISABLED);
    tree.iteration_dt(1.0 / 60.0);
    EXPECT_EQ(world->frames, 0);
    EXPECT_EQ(inherit->frames, 0);
    EXPECT_EQ(always->frames, 2);
    EXPECT_EQ(pausable->frames, 1);
    EXPECT_FALSE(inherit->can_process());
    EXPECT_TRUE(always->can_process());

    world->set_process_mode(ProcessMode::INHERIT);
    tree.iteration_dt(1.0 / 60.0);
    EXPECT_EQ(world->frames, 1);
    EXPECT_EQ(inherit->frames, 1);
}

TEST(SceneTree, TimersRunInGameTime) {
    SceneTree tree;
    int fired = 0, fired_always = 0;
    auto t = tree.create_timer(0.1);
    t->timeout.connect([&] { ++fired; });
    tree.create_timer(0.1, true)->timeout.connect([&] { ++fired_always; });
    tree.iteration_dt(0.05);
    EXPECT_EQ(fired, 0);
    tree.set_paused(true);
    tree.iteration_dt(0.06);
    EXPECT_EQ(fired, 0);        // paused with the game
    EXPECT_EQ(fired_always, 1); // runs always
    tree.set_paused(false);
    tree.iteration_dt(0.06);
    EXPECT_EQ(fired, 1);
    tree.iteration_dt(1.0);
    EXPECT_EQ(fired, 1); // one-shot

    // after(): skipped if the owner is gone by then; cancel() stops a timer.
    int owned_calls = 0;
    Node* owner = tree.root()->add<Node>("Owner");
    tree.after(
        0.1, [&] { ++owned_calls; }, owner->life());
    owner->queue_free();
    tree.iteration_dt(0.0); // the owner is freed at the end of this frame
    auto c = tree.create_timer(0.1);
    c->timeout.connect([&] { ++fired; });
    c->cancel();
    tree.iteration_dt(0.2);
    EXPECT_EQ(owned_calls, 0);
    EXPECT_EQ(fired, 1);
}

TEST(SceneTree, DeferredCallsAndFrameWaits) {
    SceneTree tree;
    std::vector<std::string> order;
    struct Caller : Node {
        using Node::Node;
        std::vector<std::string>* order = nullptr;
        void process(double) override {
            order->push_back("process");
            tree()->call_deferred([o = order] { o->push_back("deferred"); });
        }
    };
    auto* c = tree.root()->add<Caller>("C");
    c->order = &order;
    tree.set_draw_handler([&] { order.push_back("draw"); });
    tree.iteration_dt(0.016);
    EXPECT_EQ(order, (std::vector<std::string>{"process", "deferred", "draw"}));

    // "after two drawn frames": not after one, exactly after two.
    int waited = 0;
    tree.after_frames(2, [&] { ++waited; });
    tree.iteration_dt(0.016);
    EXPECT_EQ(waited, 0);
    tree.iteration_dt(0.016);
    EXPECT_EQ(waited, 1);
    tree.iteration_dt(0.016);
    EXPECT_EQ(waited, 1);
}

TEST(SceneTree, InputRoutingOrder) {
    SceneTree tree;
    std::vector<std::string> order;
    struct Listener : Node {
        Listener(std::string n, std::vector<std::string>* o, bool eat_input, bool eat_unhandled)
            : Node(std::move(n)), o(o), eat_input(eat_input), eat_unhandled(eat_unhandled) {}
        bool input(const InputEvent&) override {
            o->push_back("input " + name());
            return eat_input;
        }
        bool unhandled_input(const InputEvent&) override {
            o->push_back("unhandled " + name());
            return eat_unhandled;
        }
        std::vector<std::string>* o;
        bool eat_input, eat_unhandled;
    };
    tree.root()->add<Listener>("Old", &order, false, true);
    tree.root()->add<Listener>("New", &order, false, false);
    bool gui_eats = false;
    tree.set_gui_input_handler([&](const InputEvent&) {
        order.push_back("gui");
        return gui_eats;
    });
    tree.push_input(InputEvent::key(Key::A, true));
    tree.iteration_dt(0.0);
    EXPECT_EQ(order, (std::vector<std::string>{"input New", "input Old", "gui", "unhandled New", "unhandled Old"}));
    order.clear();
    gui_eats = true;
    tree.push_input(InputEvent::key(Key::A, false));
    tree.iteration_dt(0.0);
    EXPECT_EQ(order, (std::vector<std::string>{"input New", "input Old", "gui"}));
}

namespace {
// Writes every call it gets into a shared log, and eats the events it is told to.
struct Recorder : Node {
    Recorder(std::string n, std::vector<std::string>* log) : Node(std::move(n)), log(log) {}
    void process(double) override {
        log->push_back("process " + name());
        // A copy: the action may clear its own slot.
        if (auto act = on_process) act(this);
    }
    void physics_process(double) override { log->push_back("physics " + name()); }
    bool input(const InputEvent&) override {
        log->push_back("input " + name());
        return eat_input;
    }
    bool unhandled_input(const InputEvent&) override {
        log->push_back("unhandled " + name());
        return eat_unhandled;
    }
    std::vector<std::string>* log;
    std::function<void(Recorder*)> on_process;
    bool eat_input = false, eat_unhandled = false;
};

// Listens to what the UI leaves and nothing else.
struct UnhandledOnly : Node {
    UnhandledOnly(std::string n, std::vector<std::string>* log) : Node(std::move(n)), log(log) {}
    bool unhandled_input(const InputEvent&) override {
        log->push_back("unhandled " + name());
        return false;
    }
    std::vector<std::string>* log;
};

// The rules the tree's passes keep, worked out by walking the whole tree the
// slow way: whether a node runs (its own mode or the nearest ancestor's that
// is not "inherit", the root's being pausable), tree order for process and
// physics, and children before their parent, newest first, for input.
bool runs(const Node* n, bool paused) {
    while (n->parent() && n->process_mode() == ProcessMode::INHERIT)
        n = n->parent();
    ProcessMode m = n->process_mode() == ProcessMode::INHERIT ? ProcessMode::PAUSABLE : n->process_mode();
    if (m == ProcessMode::DISABLED) return false;
    return m == ProcessMode::ALWAYS || !paused;
}

void walk_forward(const Node* n, bool paused, const char* what, bool physics, std::vector<std::string>& out) {
    const bool on = physics ? n->is_physics_processing() : n->is_processing();
    if (dynamic_cast<const Recorder*>(n) && on && !n->is_queued_for_deletion() && runs(n, paused))
        out.push_back(std::string(what) + " " + n->name());
    for (const auto& c : n->children())
        walk_forward(c.get(), paused, what, physics, out);
}

// Returns true once a node eats the event.
bool walk_input(const Node* n, bool paused, bool unhandled, std::vector<std::string>& out) {
    for (size_t i = n->child_count(); i-- > 0;)
        if (walk_input(n->child(i), paused, unhandled, out)) return true;
    if (!n->is_processing_input() || n->is_queued_for_deletion() || !runs(n, paused)) return false;
    if (auto* r = dynamic_cast<const Recorder*>(n)) {
        out.push_back((unhandled ? "unhandled " : "input ") + n->name());
        return unhandled ? r->eat_unhandled : r->eat_input;
    }
    if (!unhandled || !dynamic_cast<const UnhandledOnly*>(n)) return false;
    out.push_back("unhandled " + n->name());
    return false;
}

void collect(Node* n, std::vector<Node*>& out) {
    out.push_back(n);
    for (const auto& c : n->children())
        collect(c.get(), out);
}
} // namespace

// The passes call only the nodes that listen, but exactly as a walk of the
// whole tree would: same calls, same order, same pause and mode rules, through
// switches turned on and off, reparenting, reordering, frees and the pause.
TEST(SceneTree, PassesCallWhatAWalkOfTheWholeTreeWould) {
    std::mt19937 rng(63);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
    SceneTree tree;
    std::vector<std::string> log;
    int made = 0;
    auto make = [&](Node* parent) {
        const std::string name = "N" + std::to_string(made++);
        switch (pick(4)) {
        case 0:
            parent->add<Node>(name);
            break;
        case 1:
            parent->add<UnhandledOnly>(name, &log);
            break;
        default: {
            auto* r = parent->add<Recorder>(name, &log);
            r->eat_input = pick(8) == 0;
            r->eat_unhandled = pick(8) == 0;
        }
        }
    };
    for (int i = 0; i < 40; ++i) {
        std::vector<Node*> all;
        collect(tree.root(), all);
        make(all[pick(all.size())]);
    }

    enum Op { PROCESS, PHYSICS, INPUT, MODE, REPARENT, REORDER, FREE, ADD, PAUSE, OPS };
    const ProcessMode modes[] = {ProcessMode::INHERIT, ProcessMode::PAUSABLE, ProcessMode::ALWAYS,
                                 ProcessMode::DISABLED};
    for (int step = 0; step < 300; ++step) {
        std::vector<Node*> all;
        collect(tree.root(), all);
        if (all.size() < 2) make(tree.root());
        all.clear();
        collect(tree.root(), all);
        Node* n = all[1 + pick(all.size() - 1)]; // never the root
        const Op op = Op(pick(OPS));
        switch (op) {
        case PROCESS:
            n->set_process(!n->is_processing());
            break;
        case PHYSICS:
            n->set_physics_process(!n->is_physics_processing());
            break;
        case INPUT:
            n->set_process_input(!n->is_processing_input());
            break;
        case MODE:
            n->set_process_mode(modes[pick(4)]);
            break;
        case REPARENT: {
            Node* to = all[pick(all.size())];
            if (to == n || n->is_ancestor_of(to)) break;
            to->add_child(n->parent()->remove_child(n));
            break;
        }
        case REORDER:
            n->parent()->move_child(n, pick(n->parent()->child_count()));
            break;
        case FREE:
            if (pick(3) == 0) n->queue_free();
            break;
        case ADD:
            make(n);
            break;
        case PAUSE:
            tree.set_paused(!tree.is_paused());
            break;
        default:
            break;
        }

        // Two events (the second as a key repeat would), then one or two steps.
        const double dt = step % 3 == 0 ? 2.0 / 60.0 : 1.0 / 60.0;
        std::vector<std::string> want;
        for (int e = 0; e < 2; ++e) {
            if (!walk_input(tree.root(), tree.is_paused(), false, want))
                walk_input(tree.root(), tree.is_paused(), true, want);
            tree.push_input(InputEvent::key(Key::A, true));
        }
        const int steps = step % 3 == 0 ? 2 : 1;
        for (int s = 0; s < steps; ++s)
            walk_forward(tree.root(), tree.is_paused(), "physics", true, want);
        walk_forward(tree.root(), tree.is_paused(), "process", false, want);

        log.clear();
        tree.iteration_dt(dt);
        ASSERT_EQ(log, want) << "after step " << step << ", operation " << op << " on " << n->name();
    }
}

// What a handler changes in the middle of a pass: a node added behind the one
// being called is called in the same pass, one added ahead of it next frame; a
// node freed or taken out is not called again; a subtree switched off stops.
TEST(SceneTree, ChangesDuringAPassTakeEffectAsAWalkWould) {
    struct Case {
        const char* name;
        const char* who; // whose process does it
        std::function<void(Recorder* self, Node* a, Node* b)> act;
        std::vector<std::string> first, second;
    };
    std::vector<std::string>* log_ptr = nullptr;
    std::vector<std::unique_ptr<Node>> kept;
    auto add_x = [&](Node* under) { under->add<Recorder>("X", log_ptr); };
    const Case cases[] = {
        {"a child added behind",
         "A",
         [&](Recorder* self, Node*, Node* b) {
             self->on_process = nullptr;
             add_x(b);
         },
         {"process A", "process B", "process B1", "process X"},
         {"process A", "process B", "process B1", "process X"}},
        {"a child added ahead",
         "B",
         [&](Recorder* self, Node* a, Node*) {
             self->on_process = nullptr;
             add_x(a);
         },
         {"process A", "process B", "process B1"},
         {"process A", "process X", "process B", "process B1"}},
        {"a node queued for freeing (its child still runs this frame)",
         "A",
         [&](Recorder* self, Node*, Node* b) {
             self->on_process = nullptr;
             b->queue_free();
         },
         {"process A", "process B1"},
         {"process A"}},
        {"a node taken out of the tree",
         "A",
         [&](Recorder* self, Node*, Node* b) {
             self->on_process = nullptr;
             kept.push_back(b->parent()->remove_child(b));
         },
         {"process A"},
         {"process A"}},
        {"a node moved behind the caller runs again",
         "B1",
         [&](Recorder* self, Node* a, Node*) {
             self->on_process = nullptr;
             self->add_child(a->parent()->remove_child(a));
         },
         {"process A", "process B", "process B1", "process A"},
         {"process B", "process B1", "process A"}},
        {"a subtree switched off",
         "A",
         [&](Recorder*, Node*, Node* b) { b->set_process_mode(ProcessMode::DISABLED); },
         {"process A"},
         {"process A"}},
        {"a handler that turns its own process off",
         "B",
         [&](Recorder* self, Node*, Node*) { self->set_process(false); },
         {"process A", "process B", "process B1"},
         {"process A", "process B1"}},
    };
    for (const Case& k : cases) {
        SceneTree tree;
        std::vector<std::string> log;
        log_ptr = &log;
        auto* a = tree.root()->add<Recorder>("A", &log);
        auto* b = tree.root()->add<Recorder>("B", &log);
        auto* b1 = b->add<Recorder>("B1", &log);
        a->set_physics_process(false);
        b->set_physics_process(false);
        b1->set_physics_process(false);
        Recorder* who = std::string(k.who) == "A" ? a : std::string(k.who) == "B" ? b : b1;
        who->on_process = [&, act = k.act](Recorder* self) { act(self, a, b); };
        tree.iteration_dt(0.0);
        EXPECT_EQ(log, k.first) << k.name << ", first frame";
        log.clear();
        tree.iteration_dt(0.0);
        EXPECT_EQ(log, k.second) << k.name << ", next frame";
    }
}

// A handler that frees a node during the input pass: the freed node hears no
// more, and one turning input off for itself hears nothing next time.
TEST(SceneTree, InputHandlersChangingTheListeners) {
    SceneTree tree;
    std::vector<std::string> log;
    struct Freer : Recorder {
        using Recorder::Recorder;
        Node* victim = nullptr;
        bool input(const InputEvent& ev) override {
            Recorder::input(ev);
            if (victim) victim->queue_free();
            set_process_input(false);
            return false;
        }
    };
    auto* low = tree.root()->add<Recorder>("Low", &log);
    auto* top = tree.root()->add<Freer>("Top", &log);
    top->victim = low;
    tree.push_input(InputEvent::key(Key::A, true));
    tree.push_input(InputEvent::key(Key::A, true));
    tree.iteration_dt(0.0);
    std::vector<std::string> inputs;
    for (const auto& l : log)
        if (l.rfind("input", 0) == 0 || l.rfind("unhandled", 0) == 0) inputs.push_back(l);
    // Low was queued by the first event and Top went deaf: nothing more is heard.
    EXPECT_EQ(inputs, (std::vector<std::string>{"input Top"}));
    log.clear();
    top->victim = nullptr; // freed
    top->set_process_input(true);
    tree.push_input(InputEvent::key(Key::A, true));
    tree.iteration_dt(0.0);
    EXPECT_EQ(log, (std::vector<std::string>{"input Top", "process Top"}));
}
