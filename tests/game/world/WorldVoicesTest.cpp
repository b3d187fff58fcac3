// The voices in the booted world: one "Voices" object under the world, the
// camera as the listener of every positional line, and no remark at a crash
// without a passenger.
#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/audio/AudioServer.h"
#include "engine/render/Camera.h"
#include "game/people/Voices.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"

using namespace hv;

namespace {

class WorldVoices : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    }
};

} // namespace

TEST_F(WorldVoices, OneVoicesHearsFromTheCamera) {
    World* world = tree.root()->add<Node>("Scene")->add<World>();
    ASSERT_TRUE(world->is_booted());
    ASSERT_TRUE(world->voices);
    EXPECT_EQ(world->voices->name(), "Voices");
    EXPECT_EQ(world->voices->parent(), world);
    ASSERT_TRUE(world->cam && world->cam->camera());
    world->begin_drive();
    frames(5);
    const glm::mat4 ear = AudioServer::main().listener_transform();
    EXPECT_EQ(ear, world->cam->camera()->global_transform());

    // A crash with no passenger on board draws no remark.
    world->active_vehicle->crashed.emit(12.0f, "rock", world->active_vehicle);
    frames(60);
    EXPECT_EQ(world->voices->last_key.rfind("crash", 0), std::string::npos) << world->voices->last_key;
}
