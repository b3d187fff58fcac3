// The roadside in the running world: the travel log reaching the boards' stops
// on a ride, the HUD's next-stop line, the lamps following the world's darkness,
// the corner map's places and the big map it opens.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/core/InputEvent.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/VBoxContainer.h"
#include "game/economy/Journey.h"
#include "game/menus/BigMap.h"
#include "game/terrain/MinimapView.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/RoadFurniture.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/RoadPilot.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

namespace {

class RoadsideWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->road_furniture && world->place_signs && world->journey && world->big_map);
    }
    float stop_dist(const std::string& name) const {
        for (const auto& s : world->place_signs->stops)
            if (s.name == name) return s.dist_m;
        ADD_FAILURE() << "no stop " << name;
        return 0.0f;
    }
    void put_car(float dist, float side = 0.0f) {
        const auto rp = world->road_point_at(dist);
        ASSERT_TRUE(rp);
        const glm::vec3 right(-rp->dir.z, 0.0f, rp->dir.x);
        const glm::vec3 p = rp->pos + right * side;
        world->teleport_active(p.x, p.z, std::atan2(-rp->dir.x, -rp->dir.z));
    }
    void key(int32_t code) {
        tree.route_input(InputEvent::key(code, true));
        tree.route_input(InputEvent::key(code, false));
    }
    void click(glm::vec2 at) {
        tree.route_input(InputEvent::mouse_button(MouseButton::LEFT, true, at));
        tree.route_input(InputEvent::mouse_button(MouseButton::LEFT, false, at));
    }
    glm::vec2 centre_of(const Control* c) const {
        const glm::vec4 r = c->global_rect();
        return {r.x + r.z * 0.5f, r.y + r.w * 0.5f};
    }

    World* world = nullptr;
};

} // namespace

TEST_F(RoadsideWorld, TravelLogHasTheBoardsStopsAndTheMapTheirPlaces) {
    const auto& stops = world->journey->stops();
    ASSERT_EQ(stops.size(), world->place_signs->stops.size());
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.front().name, "Kathgodam");
    EXPECT_EQ(world->minimap->places.size(), world->place_signs->places.size());
    // Every solid of the furniture and the boards is in the trunk grid the vehicles read.
    size_t circles = 0;
    for (const auto& c : world->tree_grid)
        circles += c.floats.size() / 3;
    EXPECT_GE(circles, world->road_furniture->solids.size());
    EXPECT_TRUE(log.contains("world: tree collision grid: "));
}

TEST_F(RoadsideWorld, AutoDriveRideReachesRanibaghWithAToast) {
    const float rani = stop_dist("Ranibagh");
    world->begin_drive();
    world->hud->set_visible(true);
    put_car(rani - 600.0f);
    Vehicle* v = world->active_vehicle;
    world->set_auto_drive(true);
    hvtest::RoadPilot pilot(world->terrain);
    ASSERT_TRUE(pilot.ok());
    std::string seen;
    world->journey->place_reached.connect([&](std::string name, double) { seen = name; });
    // The car keeps the auto drive's pace; the pilot only steers, as a player would.
    const bool reached = frames_until(
        [&]() {
            pilot.drive(*v);
            return !seen.empty();
        },
        60 * 120);
    ASSERT_TRUE(reached) << "still " << (rani - world->_road_dist_of(v->global_position())) << " m short";
    EXPECT_EQ(seen, "Ranibagh");
    EXPECT_NE(world->toast_label->text.find("Reached Ranibagh"), std::string::npos) << world->toast_label->text;
    EXPECT_TRUE(world->toast_label->visible());
    ASSERT_EQ(world->journey->trip_places.size(), 1u);
}

TEST_F(RoadsideWorld, NextStopLineNamesTheStopAheadEvenOffTheRoad) {
    world->begin_drive();
    world->hud->set_visible(true);
    const float rani = stop_dist("Ranibagh");
    put_car(rani - 400.0f, 60.0f);
    world->_update_play_lines(1.0f);
    ASSERT_TRUE(world->next_label->visible());
    EXPECT_NE(world->next_label->text.find("Ranibagh"), std::string::npos) << world->next_label->text;
    EXPECT_NE(world->next_label->text.find(" km"), std::string::npos);
    // Beyond the last stop the line is hidden.
    put_car(world->road_total + 5000.0f);
    world->_update_play_lines(1.0f);
    const auto next = world->place_signs->next_place(world->_road_dist_of(world->active_vehicle->global_position()));
    EXPECT_EQ(world->next_label->visible(), next.has_value());
}

TEST_F(RoadsideWorld, LampsFollowTheHour) {
    world->set_time_of_day(23.0f);
    frames(1);
    EXPECT_FLOAT_EQ(world->road_furniture->night_level(), 1.0f);
    world->set_time_of_day(12.0f);
    frames(1);
    EXPECT_FLOAT_EQ(world->road_furniture->night_level(), 0.0f);
}

TEST_F(RoadsideWorld, ClickOnTheCornerMapOpensTheBigMap) {
    BigMap* map = world->big_map;
    // On the title the map stays shut.
    world->open_big_map();
    EXPECT_FALSE(map->is_open());

    world->begin_drive();
    world->hud->set_visible(true);
    put_car(2000.0f);
    frames(20);
    gui->layout();
    ASSERT_TRUE(world->minimap_panel->visible());
    click(centre_of(world->minimap_panel));
    ASSERT_TRUE(map->is_open());
    frames(1);
    gui->layout();
    EXPECT_FLOAT_EQ(map->view->zoom(), 3.0f);
    // The player's mark stands near the middle of the view.
    map->centre_on_player();
    const glm::vec2 mark = map->view->_to_map(map->view->player_pos);
    EXPECT_LT(glm::length(mark - map->view->size() * 0.5f), 60.0f);
    EXPECT_NE(map->footer->text.find("km across"), std::string::npos);

    // The header's zoom button, then a drag to the right moves the centre left.
    auto* zoom_in = dynamic_cast<Button*>(map->find_child("ZoomIn", true));
    ASSERT_NE(zoom_in, nullptr);
    zoom_in->pressed.emit();
    EXPECT_FLOAT_EQ(map->view->zoom(), 4.5f);
    const glm::vec2 before = map->view->centre();
    map->view->pan({120.0f, 0.0f});
    EXPECT_NEAR(map->view->centre().x, before.x - 120.0f / (4.5f * map->view->map_size().x), 1e-5f);

    // Escape closes it and the drive goes on; M does the same.
    key(Key::ESCAPE);
    EXPECT_FALSE(map->is_open());
    EXPECT_EQ(world->state, World::State::DRIVING);
    world->open_big_map();
    ASSERT_TRUE(map->is_open());
    const bool minimap_setting = world->settings->getb("hud/minimap");
    key(Key::M);
    EXPECT_FALSE(map->is_open());
    EXPECT_EQ(world->settings->getb("hud/minimap"), minimap_setting) << "M closing the map must not reach the HUD";
    // Shift+M opens it with the pointer shown to drag it; Space and P leave it open
    // and start nothing under it; M closes it and the camera has the pointer again.
    InputEvent shift_m = InputEvent::key(Key::M, true);
    shift_m.shift = true;
    tree.route_input(shift_m);
    tree.route_input(InputEvent::key(Key::M, false));
    ASSERT_TRUE(map->is_open());
    EXPECT_TRUE(world->pointer_free);
    EXPECT_EQ(world->settings->getb("hud/minimap"), minimap_setting);
    key(Key::SPACE);
    key(Key::P);
    EXPECT_TRUE(map->is_open());
    EXPECT_EQ(world->state, World::State::DRIVING);
    key(Key::M);
    EXPECT_FALSE(map->is_open());
    EXPECT_FALSE(world->pointer_free);
    // Alt shows the pointer for the HUD's buttons, and the view holds still while it
    // moves; a click on the open road gives it back to the camera.
    key(Key::ALT);
    EXPECT_TRUE(world->pointer_free);
    const float yaw = world->cam->orbit_yaw;
    InputEvent move;
    move.type = InputEvent::Type::MOUSE_MOTION;
    move.relative = {80.0f, 0.0f};
    tree.route_input(move);
    EXPECT_FLOAT_EQ(world->cam->orbit_yaw, yaw);
    click({640.0f, 420.0f});
    EXPECT_FALSE(world->pointer_free);
    tree.route_input(move);
    EXPECT_NE(world->cam->orbit_yaw, yaw);
    // Back to the title closes it too.
    world->open_big_map();
    world->_to_title();
    EXPECT_FALSE(map->is_open());
}

TEST(BigMapView, FooterSpansTheWorldAtZoomOne) {
    BigMap map;
    map.setup(nullptr, {});
    map.view->set_layout_rect({0.0f, 0.0f}, {400.0f, 600.0f});
    EXPECT_NEAR(map.km_across(), 24.3f, 0.05f);
    map.view->zoom_at(2.0f, {200.0f, 300.0f});
    EXPECT_NEAR(map.km_across(), 12.15f, 0.05f);
    // Without the corner map there is nothing to open.
    map.open();
    EXPECT_FALSE(map.is_open());
}

TEST_F(RoadsideWorld, TwoFingersPinchTheBigMap) {
    world->begin_drive();
    world->hud->set_visible(true);
    frames(2);
    gui->layout();
    world->open_big_map();
    BigMap* map = world->big_map;
    ASSERT_TRUE(map->is_open());
    frames(1);
    gui->layout();
    map->view->zoom_at(2.0f, map->view->size() * 0.5f);
    const glm::vec2 mid = map->view->global_position() + map->view->size() * 0.5f;
    auto touch = [&](int index, bool down, glm::vec2 at) {
        InputEvent e;
        e.type = InputEvent::Type::TOUCH;
        e.index = index;
        e.pressed = down;
        e.position = at;
        map->input(e);
    };
    auto drag = [&](int index, glm::vec2 at) {
        InputEvent e;
        e.type = InputEvent::Type::DRAG;
        e.index = index;
        e.position = at;
        map->input(e);
    };
    // Two fingers 80 px apart, one dragged until they are 160 px apart: twice the zoom.
    touch(0, true, mid - glm::vec2(40.0f, 0.0f));
    touch(1, true, mid + glm::vec2(40.0f, 0.0f));
    drag(1, mid + glm::vec2(80.0f, 0.0f));
    drag(1, mid + glm::vec2(120.0f, 0.0f));
    EXPECT_NEAR(map->view->zoom(), 4.0f, 1e-3f);
    touch(1, false, mid + glm::vec2(120.0f, 0.0f));
    touch(0, false, mid - glm::vec2(40.0f, 0.0f));
    map->close();
}

TEST(BigMapView, RoomRidersListedWithTheirDistances) {
    Lang::reset_for_tests();
    MinimapView corner;
    corner.has_player = true;
    corner.player_pos = {12000.0f, 0.0f, 14000.0f};
    MinimapView::Friend a, b;
    a.id = 7;
    a.name = "Asha";
    a.num = 1;
    a.dist = 949.0f;
    a.pos = {11000.0f, 0.0f, 13000.0f};
    b.id = 9;
    b.name = "Dev";
    b.num = 2;
    b.dist = 1260.0f;
    b.pos = {5000.0f, 0.0f, 6000.0f};
    BigMap map;
    map.setup(&corner, {});
    map.view->set_layout_rect({0.0f, 0.0f}, {800.0f, 560.0f});
    map.open();
    ASSERT_TRUE(map.is_open());
    EXPECT_FALSE(map.friends_column->visible()) << "no room, no column";
    corner.friends = {a, b};
    map.process(0.016);
    EXPECT_TRUE(map.friends_column->visible());
    auto* first = dynamic_cast<Button*>(map.friends_column->find_child("Friend1", false));
    auto* second = dynamic_cast<Button*>(map.friends_column->find_child("Friend2", false));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, "1  Asha   949 m");
    EXPECT_EQ(second->text, "2  Dev   1.3 km");
    // Pressing a rider's name moves the map to them, at zoom 6 or more.
    second->pressed.emit();
    EXPECT_GE(map.view->zoom(), 6.0f);
    EXPECT_LT(glm::length(map.view->_to_map(b.pos) - map.view->size() * 0.5f), 80.0f);
    map.close();
}
