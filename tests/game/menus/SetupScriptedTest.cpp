// A newcomer's first ride, headless, played through input events only: the game
// boots behind its loading screen as the running scene, the title's START DRIVE
// opens the setup screen, a name is typed, the SUV and a character are chosen,
// Go is pressed, and the drive starts with the SUV at the foot of the road and
// the name on its plate.
#include <cmath>

#include <gtest/gtest.h>

#include "SetupFixture.h"
#include "game/core/GameSettings.h"
#include "game/vehicles/NamePlate.h"
#include "game/people/Driver.h"

using namespace hv;
using hvtest::SetupTest;

TEST_F(SetupTest, ScriptedFirstRideThroughInputEvents) {
    world = tree.root()->add<World>();
    ASSERT_TRUE(world->is_running_scene());
    for (int i = 0; i < 400 && (!world->is_booted() || world->boot); ++i)
        frames(1);
    ASSERT_TRUE(world->is_booted());
    ASSERT_EQ(world->boot, nullptr) << "the loading screen has gone";
    ASSERT_EQ(world->state, World::State::TITLE);
    frames(30);

    // The title.
    auto* start = title_part<Button>("StartDrive");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text, "START DRIVE");
    click(start);
    ASSERT_TRUE(setup_shown());
    EXPECT_FALSE(title_shown());

    // The setup screen: a name, the bike first and then the SUV after all, and Kabir.
    click(world->setup_name_edit);
    type("Asha Rawat");
    EXPECT_EQ(world->setup_name_edit->text(), "Asha Rawat");
    click(world->_bike_card, {0.5f, 0.4f});
    EXPECT_EQ(world->setup_vehicle, "bike");
    click(world->_car_card, {0.5f, 0.4f});
    EXPECT_EQ(world->setup_vehicle, "car");
    click(world->_char_cards[2], {0.5f, 0.4f});
    EXPECT_EQ(world->setup_character, 2);
    click(world->setup_go_btn);

    // An intro cutscene, when there is one, is skipped by a key.
    for (int i = 0; i < 5 && world->state == World::State::INTRO; ++i)
        key(Key::SPACE);
    frames(3);
    ASSERT_EQ(world->state, World::State::DRIVING);
    EXPECT_FALSE(setup_shown());
    EXPECT_TRUE(world->hud->visible());
    ASSERT_EQ(world->active_vehicle, world->car);
    EXPECT_EQ(world->car->model_id, "suv");
    EXPECT_TRUE(world->car->active);
    // At the start of the road: road point 3, facing up it.
    const glm::vec3 at = world->car->sim_position(), p3 = world->road_points[3];
    EXPECT_LT(glm::length(glm::vec2(at.x - p3.x, at.z - p3.z)), 0.5f);
    EXPECT_NEAR(std::remainder(world->car->yaw - world->spawn_yaw, 6.2831853f), 0.0f, 0.01f);
    EXPECT_NEAR(world->_road_dist_of(at), world->road_cumdist[3], 1.0f);
    // The name on the plate, the HUD and in the settings file; the chosen driver at the wheel.
    NamePlate* plate = world->car->model->find<NamePlate>("NamePlate", false);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->text(), "ASHA RAWAT");
    EXPECT_TRUE(plate->visible());
    EXPECT_EQ(world->player_label->text, "Asha Rawat");
    ASSERT_NE(world->driver, nullptr);
    EXPECT_EQ(world->driver->character_id, "kabir");
    EXPECT_EQ(world->driver->vehicle, world->car);
    GameSettings s;
    PlayerRecord p;
    ASSERT_TRUE(s.load_file(p, World::CHARACTER_COUNT));
    EXPECT_EQ(p.name, "Asha Rawat");
    EXPECT_EQ(p.vehicle, "car");
    EXPECT_EQ(p.character, 2);
}
