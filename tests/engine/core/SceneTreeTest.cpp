#include <gtest/gtest.h>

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
