/*
 * Pins down how a signal calls its handlers: in connection order, under fixed rules for changes
 * made during an emission, and with connections that end after one call or with their owner. The
 * handlers note their calls in local variables, which are compared after emitting.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Signal.h"

using namespace hv;

TEST(Signal, ConnectionOrderAndBoundArguments) {
    Signal<int, const std::string&> s;
    std::vector<std::string> got;
    s.connect([&](int n, const std::string& t) { got.push_back("a" + std::to_string(n) + t); });
    const std::string extra = "!";
    s.connect([&got, extra](int n, const std::string& t) { got.push_back("b" + std::to_string(n) + t + extra); });
    s.emit(1, "x");
    EXPECT_EQ(got, (std::vector<std::string>{"a1x", "b1x!"}));
}

TEST(Signal, ChangesDuringEmission) {
    Signal<> s;
    std::vector<std::string> got;
    // Declared ahead of the handlers, which capture them by reference and so see the ids assigned
    // further down.
    Signal<>::Id second = 0, third = 0;
    s.connect([&] {
        got.push_back("first");
        s.disconnect(second);                      // later in the same emission: must not run
        s.connect([&] { got.push_back("late"); }); // runs from the next emission on
    });
    second = s.connect([&] { got.push_back("second"); });
    third = s.connect([&] {
        got.push_back("third");
        s.disconnect(third); // itself
    });
    s.emit();
    EXPECT_EQ(got, (std::vector<std::string>{"first", "third"}));
    got.clear();
    // "first" connects one more "late" on each emission, but only the one from the previous
    // emission runs here.
    s.emit();
    EXPECT_EQ(got[0], "first");
    EXPECT_EQ(got[1], "late");
    EXPECT_FALSE(s.is_connected(second));
    EXPECT_FALSE(s.is_connected(third));
}

TEST(Signal, OnceAndOwnerLifetime) {
    Signal<int> s;
    int once = 0, owned = 0;
    s.connect_once([&](int v) { once += v; });
    auto owner = std::make_shared<int>(0);
    s.connect([&](int v) { owned += v; }, owner);
    s.emit(2);
    // The connection doesn't keep its owner alive: emitting 3 adds nothing, and the lapsed
    // connection no longer counts.
    owner.reset();
    s.emit(3);
    EXPECT_EQ(once, 2);
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(s.connection_count(), 0u);
}

TEST(Signal, HandlerMayDestroyTheSignalsOwner) {
    struct Owner {
        Signal<> changed;
    };
    auto owner = std::make_unique<Owner>();
    int later = 0;
    // This destroys the signal while its emit() is still running, so emit() must not touch its
    // members after the call.
    owner->changed.connect([&] { owner.reset(); });
    owner->changed.connect([&] { ++later; });
    owner->changed.emit();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(later, 0);
}
