// What the browser page reads of the running game: its state by name, where the
// player is, how fast and the frame rate.
#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BootFixture.h"
#include "engine/ui/UiLayer.h"
#include "game/vehicles/Vehicle.h"
#include "game/core/InputMap.h"
#include "game/world/WebHooks.h"
#include "game/world/World.h"

using namespace hv;

namespace {

nlohmann::json state_now() {
    const nlohmann::json j = nlohmann::json::parse(WebHooks::state_json(), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << WebHooks::state_json();
    return j;
}

TEST(WebHooks, WithoutAWorldTheGameIsLoading) {
    WebHooks::attach(nullptr);
    EXPECT_EQ(WebHooks::state_json(), "{\"state\":\"LOADING\",\"x\":0.000,\"y\":0.000,\"z\":0.000,\"speed\":0.000,\"fps\":0.0}");
}

TEST(WebHooks, FrameRateIsTheFramesOfTheLastSecond) {
    WebHooks::attach(nullptr);
    EXPECT_EQ(WebHooks::fps(), 0.0);
    for (int i = 0; i <= 30; ++i)
        WebHooks::frame(100.0 + i / 30.0);
    EXPECT_NEAR(WebHooks::fps(), 30.0, 0.5);
    // A slow second after it: the rate follows, it is not a mean since the start.
    for (int i = 1; i <= 10; ++i)
        WebHooks::frame(101.0 + i / 10.0);
    EXPECT_NEAR(WebHooks::fps(), 10.0, 0.5);
    // A clock that is not a number or runs back starts the count again, never a wild rate.
    WebHooks::frame(std::nan(""));
    WebHooks::frame(1.0);
    EXPECT_TRUE(std::isfinite(WebHooks::fps()));
}

class WebHooksWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
    }
};

TEST_F(WebHooksWorld, StatesFromLoadingThroughSetupToTheDrive) {
    World* world = tree.root()->add<World>();
    frames(1);
    EXPECT_EQ(state_now()["state"], "LOADING");
    ASSERT_TRUE(frames_until([&]() { return world->is_booted() && !world->boot; }, 900));
    EXPECT_EQ(state_now()["state"], "TITLE");

    world->open_setup();
    ASSERT_TRUE(world->setup_layer->visible());
    EXPECT_EQ(state_now()["state"], "SETUP");
    world->close_setup();
    EXPECT_EQ(state_now()["state"], "TITLE");

    world->begin_drive();
    frames(2);
    ASSERT_TRUE(world->active_vehicle);
    world->active_vehicle->speed = -7.5f; // reversing still reads as a speed
    const nlohmann::json j = state_now();
    EXPECT_EQ(j["state"], "DRIVING");
    const glm::vec3 at = world->active_vehicle->global_position();
    EXPECT_NEAR(j["x"].get<double>(), at.x, 1e-2);
    EXPECT_NEAR(j["y"].get<double>(), at.y, 1e-2);
    EXPECT_NEAR(j["z"].get<double>(), at.z, 1e-2);
    EXPECT_NEAR(j["speed"].get<double>(), 7.5, 1e-3);

    // The world gone, the page hears the game is loading again, never a freed world.
    world->queue_free();
    frames(1);
    EXPECT_EQ(state_now()["state"], "LOADING");
}

} // namespace
