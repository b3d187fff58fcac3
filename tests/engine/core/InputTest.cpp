#include <gtest/gtest.h>

#include "engine/core/SceneTree.h"

using namespace hv;

TEST(Input, ActionsFromKeysButtonsAndInjection) {
    SceneTree tree;
    Input& in = tree.input();
    in.add_action("accelerate");
    in.action_add_key("accelerate", Key::W);
    in.action_add_key("accelerate", Key::UP);
    in.add_action("horn");
    in.action_add_mouse_button("horn", MouseButton::RIGHT);

    tree.push_input(InputEvent::key(Key::W, true));
    tree.iteration_dt(0.0);
    EXPECT_TRUE(in.is_action_pressed("accelerate"));
    EXPECT_TRUE(in.is_action_just_pressed("accelerate"));
    EXPECT_FLOAT_EQ(in.get_action_strength("accelerate"), 1.0f);
    tree.push_input(InputEvent::key(Key::UP, true));
    tree.push_input(InputEvent::key(Key::W, true, true)); // echo changes nothing
    tree.iteration_dt(0.0);
    EXPECT_FALSE(in.is_action_just_pressed("accelerate"));
    // Still held by the other key.
    tree.push_input(InputEvent::key(Key::W, false));
    tree.iteration_dt(0.0);
    EXPECT_TRUE(in.is_action_pressed("accelerate"));
    tree.push_input(InputEvent::key(Key::UP, false));
    tree.iteration_dt(0.0);
    EXPECT_FALSE(in.is_action_pressed("accelerate"));
    EXPECT_TRUE(in.is_action_just_released("accelerate"));

    tree.push_input(InputEvent::mouse_button(MouseButton::RIGHT, true));
    tree.iteration_dt(0.0);
    EXPECT_TRUE(in.is_action_pressed("horn"));
    EXPECT_TRUE(in.event_is_action(InputEvent::mouse_button(MouseButton::RIGHT, false), "horn"));
    EXPECT_FALSE(in.event_is_action(InputEvent::key(Key::W, true), "horn"));

    // Touch buttons and injected events work the same way, with a strength.
    tree.push_input(InputEvent::action_event("steer_left", true, 0.4f));
    tree.iteration_dt(0.0);
    EXPECT_FLOAT_EQ(in.get_axis("steer_left", "steer_right"), -0.4f);
    in.action_press("steer_right", 2.0f); // clamped
    EXPECT_FLOAT_EQ(in.get_action_strength("steer_right"), 1.0f);
    in.release_all();
    EXPECT_FALSE(in.is_action_pressed("horn"));
}

TEST(Input, JustPressedHoldsForOnePhysicsStep) {
    SceneTree tree;
    Input& in = tree.input();
    in.add_action("jump");
    in.action_add_key("jump", Key::SPACE);
    struct Body : Node {
        using Node::Node;
        int seen = 0;
        void physics_process(double) override { seen += tree()->input().is_action_just_pressed("jump"); }
    };
    auto* b = tree.root()->add<Body>("B");
    tree.push_input(InputEvent::key(Key::SPACE, true));
    tree.iteration_dt(3.0 / 60.0); // three steps in one frame
    EXPECT_EQ(b->seen, 1);
    // A press in a frame with no physics step is seen by the next step.
    tree.push_input(InputEvent::key(Key::SPACE, false));
    tree.iteration_dt(1.0 / 60.0);
    tree.push_input(InputEvent::key(Key::SPACE, true));
    tree.iteration_dt(0.0);
    tree.iteration_dt(1.0 / 60.0);
    EXPECT_EQ(b->seen, 2);
}

// A key let go before the next frame (a quick tap at a low frame rate) is still
// seen once, by the frame's steps and by its process; its release acts a frame on.
TEST(Input, ATapInsideOneFrameActsOnce) {
    SceneTree tree;
    Input& in = tree.input();
    in.add_action("jump");
    in.action_add_key("jump", Key::SPACE);
    struct Body : Node {
        using Node::Node;
        int steps = 0, frames = 0, released = 0;
        void physics_process(double) override { steps += tree()->input().is_action_just_pressed("jump"); }
        void process(double) override {
            frames += tree()->input().is_action_just_pressed("jump");
            released += tree()->input().is_action_just_released("jump");
        }
    };
    auto* b = tree.root()->add<Body>("B");
    struct Tap {
        InputEvent down, up;
    };
    const Tap taps[] = {{InputEvent::key(Key::SPACE, true), InputEvent::key(Key::SPACE, false)},
                        {InputEvent::action_event("jump", true), InputEvent::action_event("jump", false)}};
    int n = 0;
    for (const Tap& t : taps) {
        ++n;
        tree.push_input(t.down);
        tree.push_input(t.up);
        tree.iteration_dt(10.0 / 60.0); // a slow frame: several steps
        EXPECT_EQ(b->steps, n);
        EXPECT_EQ(b->frames, n);
        EXPECT_EQ(b->released, n - 1);
        tree.iteration_dt(10.0 / 60.0);
        EXPECT_FALSE(in.is_action_pressed("jump"));
        EXPECT_EQ(b->steps, n) << "seen once, not held";
        EXPECT_EQ(b->frames, n);
        EXPECT_EQ(b->released, n);
    }
    // Pressed again before the held-over release acted: one press, let go later.
    tree.push_input(InputEvent::key(Key::SPACE, true));
    tree.push_input(InputEvent::key(Key::SPACE, false));
    tree.push_input(InputEvent::key(Key::SPACE, true));
    tree.iteration_dt(1.0 / 60.0);
    tree.iteration_dt(1.0 / 60.0);
    EXPECT_TRUE(in.is_action_pressed("jump"));
    EXPECT_EQ(b->frames, n + 1);
    tree.push_input(InputEvent::key(Key::SPACE, false));
    tree.iteration_dt(1.0 / 60.0);
    EXPECT_FALSE(in.is_action_pressed("jump"));
}
