// The ride setup screen on a world built inside another scene from the baked
// folders: opening it from the title and going back, choosing cards with the
// pointer, confirming (settings file, vehicle, driver, HUD, plates), the saved
// ride's line, the layout on the window shapes of phones, tablets and desktops,
// the previews and their off-screen views, and the glue around it (title camera,
// characters, garage refits).
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "support/Rects.h"
#include "SetupFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/ScrollContainer.h"
#include "game/vehicles/ChaseCam.h"
#include "game/core/GameSettings.h"
#include "game/world/SettingsApply.h"
#include "game/economy/Journey.h"
#include "game/core/Lang.h"
#include "game/vehicles/NamePlate.h"
#include "game/menus/PreviewView.h"
#include "game/core/UiKit.h"
#include "game/economy/Wallet.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"

using namespace hv;
using hvtest::inside;
using hvtest::SetupTest;

namespace {

void all_of_kind(Node* n, std::vector<Button*>& out) {
    if (auto* b = dynamic_cast<Button*>(n)) out.push_back(b);
    for (auto& ch : n->children())
        all_of_kind(ch.get(), out);
}

PlayerRecord reload_player() {
    GameSettings s;
    PlayerRecord p;
    EXPECT_TRUE(s.load_file(p, World::CHARACTER_COUNT));
    return p;
}

// A renderer that says which off-screen views it holds.
class CountingRenderer : public NullRenderer {
public:
    size_t view_count() const { return _views.size(); }
    bool holds(const RenderView* v) const { return std::find(_views.begin(), _views.end(), v) != _views.end(); }
};

// The colours of the "Paint" materials in a card's pictures.
std::vector<glm::vec3> card_paints(Node* card) {
    std::vector<glm::vec3> out;
    std::vector<Node*> todo{card};
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        if (auto* pv = dynamic_cast<PreviewView*>(n)) todo.push_back(pv->world());
        if (auto* mi = dynamic_cast<MeshInstance*>(n))
            if (Material* m = mi->active_material(); m && m->name == SettingsApply::PAINT_MATERIAL)
                out.push_back(glm::vec3(m->albedo));
        for (const auto& ch : n->children())
            todo.push_back(ch.get());
    }
    return out;
}

} // namespace

TEST_F(SetupTest, StartDriveOpensItAndBackReturnsToTheTitle) {
    boot("[player]\nname=\"Asha\"\nvehicle=\"bike\"\ncharacter=3\n");
    EXPECT_TRUE(title_shown());
    EXPECT_FALSE(setup_shown());
    click(title_part("StartDrive"));
    EXPECT_TRUE(setup_shown());
    EXPECT_FALSE(title_shown());
    // The first opening shows what the settings file holds.
    EXPECT_EQ(world->setup_name_edit->text(), "Asha");
    EXPECT_EQ(world->setup_vehicle, "bike");
    EXPECT_TRUE(world->_bike_card->is_pressed());
    EXPECT_EQ(world->setup_character, 3);
    EXPECT_TRUE(world->_char_cards[3]->is_pressed());
    EXPECT_EQ(vehicles_down(), 1);
    EXPECT_EQ(characters_down(), 1);
    // Without touch the Go button has the keyboard, so Enter would start.
    EXPECT_EQ(gui->focus_owner(), world->setup_go_btn);

    click(setup_part("Back"));
    EXPECT_FALSE(setup_shown());
    EXPECT_TRUE(title_shown());

    // Escape closes it too; opening again resets the name field to the stored name.
    click(title_part("StartDrive"));
    world->setup_name_edit->set_text("Someone else");
    key(Key::ESCAPE);
    EXPECT_FALSE(setup_shown());
    EXPECT_TRUE(title_shown());
    world->open_setup();
    EXPECT_EQ(world->setup_name_edit->text(), "Asha");
}

TEST_F(SetupTest, ClickingCardsKeepsExactlyOneOfEachSelected) {
    boot();
    world->open_setup();
    settle();
    ASSERT_EQ(world->setup_vehicle, "car");
    ASSERT_EQ(world->setup_character, 0);
    Button* c = world->_char_cards[1];
    Button* d = world->_char_cards[3];
    // Each a little above the card's centre: on its picture, which leaves the click to the card.
    const glm::vec2 on_preview{0.5f, 0.38f};
    // The picture ignores the pointer, so the card itself is what is under it.
    auto* bike_picture = world->_bike_card->find<PreviewView>("Preview");
    ASSERT_NE(bike_picture, nullptr);
    const glm::vec2 aim = at(world->_bike_card, on_preview) / gui->unit_px();
    const glm::vec4 pic = bike_picture->global_rect();
    ASSERT_TRUE(aim.x > pic.x && aim.x < pic.x + pic.z && aim.y > pic.y && aim.y < pic.y + pic.w);
    ASSERT_EQ(gui->control_at(at(world->_bike_card, on_preview)), world->_bike_card);
    struct Step {
        Button* card;
        const char* vehicle;
        int character;
    };
    const Step steps[] = {
        {world->_bike_card, "bike", 0}, {c, "bike", 1}, {c, "bike", 1}, {world->_bike_card, "bike", 1}, {d, "bike", 3}};
    for (const Step& s : steps) {
        click(s.card, on_preview);
        EXPECT_EQ(vehicles_down(), 1);
        EXPECT_EQ(characters_down(), 1);
        EXPECT_EQ(world->setup_vehicle, s.vehicle);
        EXPECT_EQ(world->setup_character, s.character);
        EXPECT_TRUE(s.card->is_pressed());
    }
    // The choices stay made, not confirmed, when the screen is closed and opened again.
    world->close_setup();
    world->open_setup();
    EXPECT_TRUE(world->_bike_card->is_pressed());
    EXPECT_TRUE(world->_char_cards[3]->is_pressed());
    EXPECT_EQ(world->vehicle_choice, "car");
    EXPECT_EQ(world->character_choice, 0);
}

TEST_F(SetupTest, ConfirmingStoresTheChoicesAndStartsTheDrive) {
    boot();
    world->intro_enabled = false;
    world->open_setup();
    settle();
    click(world->setup_name_edit);
    ASSERT_EQ(gui->focus_owner(), world->setup_name_edit);
    type("  Ravi Negi ");
    click(world->_bike_card);
    click(world->_char_cards[2]);
    click(world->setup_go_btn);

    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_FALSE(setup_shown());
    EXPECT_EQ(world->player_name, "Ravi Negi");
    const PlayerRecord p = reload_player();
    EXPECT_EQ(p.name, "Ravi Negi");
    EXPECT_EQ(p.vehicle, "bike");
    EXPECT_EQ(p.character, 2);
    EXPECT_EQ(world->active_vehicle, world->bike);
    EXPECT_TRUE(world->bike->active);
    EXPECT_FALSE(world->car->active);
    ASSERT_NE(world->driver, nullptr);
    EXPECT_EQ(world->driver->character_id, "kabir");
    EXPECT_EQ(world->driver->vehicle, world->bike);
    frames(1);
    EXPECT_TRUE(world->driver->is_visible_in_tree()) << "the rider shows";
    EXPECT_TRUE(world->hud->visible());
    EXPECT_EQ(world->player_label->text, "Ravi Negi");
    EXPECT_EQ(world->toast_label->text, Lang::t("Welcome, ") + "Ravi Negi!");
    EXPECT_TRUE(log.contains("setup: confirmed \u2014 name 'Ravi Negi', vehicle bike, driver Kabir"));
    for (NamePlate* plate : world->name_plates)
        EXPECT_EQ(plate->text(), "RAVI NEGI");
    // A fresh ride: the bike at the start of the road, 5 m right of the car's spot.
    const glm::vec3 b = world->bike->sim_position();
    EXPECT_NEAR(glm::length(glm::vec2(b.x, b.z) - glm::vec2(world->spawn_point.x, world->spawn_point.z)), 5.0f, 0.05f);
}

// Enter typed into the name field starts the drive; with touch controls on (the Go
// button has no keyboard focus then) Enter still does.
TEST_F(SetupTest, EnterStartsTheDriveFromTheNameFieldAndWithTouchOn) {
    boot();
    world->intro_enabled = false;
    auto enter = [&]() {
        tree.route_input(InputEvent::key(Key::ENTER, true));
        tree.route_input(InputEvent::key(Key::ENTER, false));
    };
    world->open_setup();
    settle();
    click(world->setup_name_edit);
    ASSERT_EQ(gui->focus_owner(), world->setup_name_edit);
    type("Asha");
    enter();
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_EQ(world->player_name, "Asha");
    EXPECT_FALSE(setup_shown());

    world->_to_title();
    world->force_touch = true;
    world->open_setup();
    settle();
    ASSERT_NE(gui->focus_owner(), world->setup_go_btn);
    enter();
    EXPECT_EQ(world->state, World::State::DRIVING);
    world->force_touch = false;
}

TEST_F(SetupTest, AnEmptyOrBlankNameBecomesPlayer) {
    boot();
    world->intro_enabled = false;
    for (const char* typed : {"", "    ", "\t \n "}) {
        SCOPED_TRACE(std::string("typed '") + typed + "'");
        if (world->state != World::State::TITLE) world->_to_title();
        world->open_setup();
        world->setup_name_edit->set_text(typed);
        world->confirm_setup();
        EXPECT_EQ(world->player_name, "Player");
        EXPECT_EQ(reload_player().name, "Player");
        EXPECT_EQ(world->player_label->text, "Player");
    }
}

TEST_F(SetupTest, NameIsCutToSixteenCharactersThenTrimmed) {
    boot();
    world->intro_enabled = false;
    // The field holds at most 16 characters, Devanagari counted by code point; the
    // blank the cut leaves at the end goes with the trimming.
    world->open_setup();
    world->setup_name_edit->set_text("अनन्या बिष्ट और दोस्तों का दल");
    world->confirm_setup();
    EXPECT_EQ(world->player_name, "अनन्या बिष्ट और");
    EXPECT_EQ(reload_player().name, "अनन्या बिष्ट और");
}

TEST_F(SetupTest, SavedRideLineAndRestartFromKathgodam) {
    boot();
    world->has_progress = true;
    world->progress_road_dist = 2348.0f;
    world->open_setup();
    settle();
    EXPECT_EQ(world->setup_go_btn->text, "CONTINUE DRIVE");
    EXPECT_EQ(world->setup_progress_label->shown_text(), "Saved ride: 2.3 km along the road.");
    EXPECT_TRUE(world->setup_restart_btn->is_visible_in_tree());
    click(world->setup_restart_btn);
    EXPECT_FALSE(world->has_progress);
    EXPECT_EQ(world->setup_progress_label->shown_text(), "Starts at Kathgodam, 571 m.");
    EXPECT_EQ(world->setup_go_btn->text, "START DRIVE");
    EXPECT_FALSE(world->setup_restart_btn->is_visible_in_tree());
    // The hidden button gave the keys to Go: Enter starts the ride from Kathgodam.
    EXPECT_TRUE(world->setup_go_btn->has_focus());
    world->intro_enabled = false;
    key(hv::Key::ENTER);
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_FALSE(setup_shown());
    world->_to_title();

    // In Hindi the format is looked up before it is filled.
    Lang::set_language(Lang::HINDI);
    world->has_progress = true;
    world->progress_road_dist = 2348.0f;
    world->_refresh_setup_progress();
    EXPECT_EQ(world->setup_progress_label->shown_text(),
              Lang::fill(Lang::t("Saved ride: %.1f km along the road."), {2.3}));
    EXPECT_NE(world->setup_progress_label->shown_text().find("2.3"), std::string::npos);
}

TEST_F(SetupTest, ConfirmingASavedRideResumesWhereItWasLeft) {
    boot();
    world->intro_enabled = false;
    const auto rp = world->road_point_at(3100.0f);
    ASSERT_TRUE(rp.has_value());
    world->has_progress = true;
    world->progress_pos = rp->pos;
    world->progress_yaw = std::atan2(-rp->dir.x, -rp->dir.z);
    world->progress_road_dist = 3100.0f;
    world->open_setup();
    world->confirm_setup();
    const glm::vec3 c = world->car->sim_position();
    EXPECT_LT(glm::length(glm::vec2(c.x - rp->pos.x, c.z - rp->pos.z)), 0.05f);
    EXPECT_TRUE(log.contains("setup: resuming the saved ride at road distance 3100 m"));
}

TEST_F(SetupTest, LayoutOnEveryWindowShape) {
    boot();
    world->open_setup();
    const glm::ivec2 shapes[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {768, 1024},
                                 {844, 390},  {667, 375},   {390, 844}};
    for (const glm::ivec2 s : shapes) {
        SCOPED_TRACE(testing::Message() << s.x << " x " << s.y);
        window(s.x, s.y);
        frames(2);
        const glm::vec2 view = gui->view_size();
        auto* panel = setup_part("Panel");
        auto* scroll = setup_part<ScrollContainer>("Scroll");
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(inside(panel->global_rect(), view));
        EXPECT_GT(scroll->global_rect().w, 100.0f) << "room for the cards";
        std::vector<Button*> buttons;
        all_of_kind(world->setup_layer, buttons);
        int outside_scroll = 0;
        for (Button* b : buttons) {
            if (!b->is_visible_in_tree()) continue;
            SCOPED_TRACE(b->name());
            EXPECT_GE(b->global_rect().w, 40.0f);
            if (scroll->is_ancestor_of(b)) continue;
            ++outside_scroll;
            EXPECT_TRUE(inside(b->global_rect(), view));
        }
        EXPECT_EQ(outside_scroll, 3) << "Back, MY LOOK and Go (Restart only with a saved ride)";
        // The two vehicle cards share a row, centred, wherever they fit side by side.
        const glm::vec4 car = world->_car_card->global_rect(), bike = world->_bike_card->global_rect();
        const glm::vec4 list = scroll->global_rect();
        if (car.y == bike.y) {
            EXPECT_NEAR((car.x - list.x) - (list.x + list.z - (bike.x + bike.z)), 0.0f, 2.0f);
        }
    }
}

TEST_F(SetupTest, NothingHappensOutsideTheTitle) {
    boot();
    world->intro_enabled = false;
    world->player_name = "Asha";
    world->begin_drive();
    ASSERT_EQ(world->state, World::State::DRIVING);
    world->open_setup();
    EXPECT_FALSE(setup_shown());
    world->setup_name_edit->set_text("Intruder");
    world->setup_vehicle = "bike";
    world->confirm_setup();
    EXPECT_EQ(world->player_name, "Asha");
    EXPECT_EQ(world->vehicle_choice, "car");
    EXPECT_EQ(world->active_vehicle, world->car);
    std::string text;
    if (UserDir::read("settings.cfg", text)) {
        EXPECT_EQ(text.find("Intruder"), std::string::npos);
    }
}

TEST_F(SetupTest, OnlyOwnedCharactersHaveCardsAndAFallbackToTheFirst) {
    boot();
    // The booted world's fresh wallet owns the five free characters, and only they have cards.
    ASSERT_NE(world->economy, nullptr);
    for (int i = 0; i < World::CHARACTER_COUNT; ++i) {
        EXPECT_EQ(world->owns_character(i), i < 5) << i;
        EXPECT_EQ(world->_char_cards[static_cast<size_t>(i)]->visible(), i < 5) << i;
    }
    // Without a wallet every character is owned.
    for (int i = 0; i < World::CHARACTER_COUNT; ++i)
        EXPECT_TRUE(World::_owns_character_in(nullptr, i));
    // A fresh wallet owns the five free characters.
    StepClock clock;
    Journey journey;
    journey.persist = false;
    journey.time_source = &clock;
    Wallet wallet;
    wallet.setup(&journey);
    for (int i = 0; i < World::CHARACTER_COUNT; ++i)
        EXPECT_EQ(World::_owns_character_in(&wallet, i), i < 5) << i;
    EXPECT_FALSE(World::_owns_character_in(&wallet, -1));
    EXPECT_FALSE(World::_owns_character_in(&wallet, 12));
}

TEST_F(SetupTest, PreviewsShowTheirSubjectsAndDrawOnlyWhileShown) {
    CountingRenderer renderer;
    Renderer::set_current(&renderer);
    boot();
    // The setup screen's fourteen pictures and the shop's preview stage.
    EXPECT_EQ(renderer.view_count(), 15u);
    EXPECT_EQ(world->_previews.size(), 14u);
    std::vector<PreviewView*> views;
    for (Button* card : world->_char_cards)
        views.push_back(card->find<PreviewView>("Preview"));
    views.push_back(world->_car_card->find<PreviewView>("Preview"));
    views.push_back(world->_bike_card->find<PreviewView>("Preview"));
    for (PreviewView* pv : views) {
        ASSERT_NE(pv, nullptr);
        EXPECT_TRUE(renderer.holds(&pv->view()));
        EXPECT_EQ(pv->mouse_filter, MouseFilter::IGNORE);
        EXPECT_FALSE(pv->drawing()) << "nothing draws while the screen is closed";
    }
    world->open_setup();
    frames(2);
    int drawing = 0;
    for (PreviewView* pv : views)
        drawing += pv->drawing();
    EXPECT_GE(drawing, 7) << "the cards in view draw";
    EXPECT_TRUE(views.back()->drawing());
    // Scrolled out of the list, a card's picture is not drawn.
    auto* scroll = setup_part<ScrollContainer>("Scroll");
    scroll->set_scroll(scroll->max_scroll());
    frames(2);
    if (scroll->max_scroll() > 250.0f) {
        EXPECT_FALSE(views.back()->drawing());
    }
    // The pictures turn while the screen shows, 0.7 rad a second.
    Node3D* pivot = world->_previews.back();
    const glm::vec3 before = pivot->basis()[0];
    frames(30);
    const float turned = std::acos(std::clamp(glm::dot(before, glm::vec3(pivot->basis()[0])), -1.0f, 1.0f));
    EXPECT_NEAR(turned, 0.7f * 30.0f / 60.0f, 0.03f);
    world->close_setup();
    frames(1);
    for (PreviewView* pv : views)
        EXPECT_FALSE(pv->drawing());

    // A vehicle stands centred on the disc, a character is seen at its own height.
    PreviewView* car_view = views[12];
    Node3D* car_pivot = car_view->world()->find<Node3D>("Pivot", false);
    ASSERT_NE(car_pivot, nullptr);
    ASSERT_EQ(car_pivot->child_count(), 1u);
    car_pivot->set_basis(glm::mat3(1.0f));
    const Aabb box = World::_model_aabb(car_pivot);
    EXPECT_NEAR(box.min.y, 0.0f, 1e-3f);
    EXPECT_NEAR(box.center().x, 0.0f, 1e-3f);
    EXPECT_NEAR(box.center().z, 0.0f, 1e-3f);
    const float r = 0.5f * glm::length(glm::vec2(box.size().x, box.size().z));
    auto* disc = car_view->world()->find<MeshInstance>("Ground", false);
    ASSERT_NE(disc, nullptr);
    EXPECT_NEAR(disc->local_aabb().size().x, 2.0f * (r + 0.55f), 0.02f);
    EXPECT_NEAR(disc->global_position().y + disc->local_aabb().max.y, 0.0f, 1e-3f) << "top face at 0";
    auto* cam = car_view->world()->find<Camera>("Camera", false);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(car_view->view().camera, cam);
    const glm::vec3 target(0.0f, 0.45f * box.size().y, 0.0f);
    const float d = 1.75f * r + 0.9f;
    EXPECT_NEAR(glm::length(cam->global_position() - target - glm::vec3(0.72f * d, 0.0f, 0.72f * d) -
                            glm::vec3(0.0f, 0.5f * box.size().y + 0.3f * d, 0.0f)),
                0.0f, 1e-3f);
    EXPECT_NEAR(cam->fov, glm::radians(40.0f), 1e-5f);

    auto* rig = views[0]->world()->find<DriverRig>("Rig", true);
    ASSERT_NE(rig, nullptr) << "the character's rig is set up on the pivot";
    auto* ccam = views[0]->world()->find<Camera>("Camera", false);
    EXPECT_NEAR(ccam->global_position().y, 0.52f * rig->height + 0.12f * rig->height + 0.3f * (2.3f * 0.45f + 1.4f),
                1e-3f);

    // Cards that go take their views out of the renderer.
    Node* scene = world->parent();
    scene->queue_free();
    frames(1);
    world = nullptr;
    EXPECT_EQ(renderer.view_count(), 0u);
    Renderer::set_current(nullptr);
}

TEST(SetupPreviewBox, UnionOfMeshesInTheRootsOwnFrame) {
    Node3D root("Root");
    // The root's own transform does not count; everything between it and a mesh does.
    root.set_position({100.0f, 100.0f, 100.0f});
    EXPECT_TRUE(World::_model_aabb(&root).size() == glm::vec3(0.0f));
    EXPECT_TRUE(World::_model_aabb(&root).center() == glm::vec3(0.0f));
    auto* arm = root.add<Node3D>("Arm");
    arm->set_position({2.0f, 0.0f, 0.0f});
    arm->add<MeshInstance>("Box", Primitives::box({1.0f, 2.0f, 1.0f}))->set_position({0.0f, 1.0f, 0.0f});
    root.add<MeshInstance>("Empty");
    auto* low = root.add<MeshInstance>("Low", Primitives::box({1.0f, 1.0f, 1.0f}));
    low->set_position({-1.0f, -0.5f, 0.0f});
    const Aabb b = World::_model_aabb(&root);
    EXPECT_NEAR(b.min.x, -1.5f, 1e-5f);
    EXPECT_NEAR(b.max.x, 2.5f, 1e-5f);
    EXPECT_NEAR(b.min.y, -1.0f, 1e-5f);
    EXPECT_NEAR(b.max.y, 2.0f, 1e-5f);
    EXPECT_NEAR(b.min.z, -0.5f, 1e-5f);
}

TEST_F(SetupTest, AMissingModelLeavesOnlyTheDisc) {
    boot();
    World::Preview p = world->_make_preview("no_such_ride.glb");
    ASSERT_NE(p.container, nullptr);
    EXPECT_EQ(p.pivot->child_count(), 0u);
    EXPECT_NE(p.container->world()->find<MeshInstance>("Ground", false), nullptr);
    EXPECT_TRUE(log.contains("world: missing asset assets/models/no_such_ride.glb"));
}

TEST_F(SetupTest, TitleCameraSwingsLeftOfTheCarAndKeepsOffTheGround) {
    boot();
    ASSERT_NE(world->car, nullptr);
    ASSERT_NE(world->cam, nullptr);
    // On the road and on steep ground off it: the camera never goes under 0.7 m.
    std::vector<glm::vec3> spots;
    for (float d : {100.0f, 4000.0f, 9000.0f, 15000.0f})
        if (auto rp = world->road_point_at(d)) spots.push_back(rp->pos + glm::vec3(40.0f, 0.0f, 25.0f));
    for (float d : {300.0f, 6000.0f})
        if (auto rp = world->road_point_at(d)) spots.push_back(rp->pos);
    ASSERT_FALSE(spots.empty());
    for (const glm::vec3& s : spots) {
        for (float yaw : {0.0f, 1.7f, 3.4f, 5.1f}) {
            world->car->place_at(s, yaw);
            world->car->set_transform(world->car->step_transform());
            for (double t = 0.0; t < 90.0; t += 3.7) {
                world->_time = t;
                world->_title_camera(1.0 / 60.0);
                const glm::vec3 p = world->cam->global_position();
                ASSERT_GE(p.y, world->terrain.height_at(p.x, p.z) + 0.7f - 1e-3f);
                const glm::vec3 car_at = world->car->global_position();
                const float flat = glm::length(glm::vec2(p.x - car_at.x, p.z - car_at.z));
                EXPECT_NEAR(flat, 10.5f, 0.01f);
                // In front of the car and on its left.
                const glm::vec3 f = world->car->forward_vec(), right(-f.z, 0.0f, f.x);
                EXPECT_GT(glm::dot(p - car_at, f), 0.0f);
                EXPECT_LT(glm::dot(p - car_at, right), 0.0f);
                // The car stands right of the picture's centre.
                const glm::vec3 to_car = glm::normalize(car_at + glm::vec3(0, 0.95f, 0) - p);
                const glm::vec3 cam_right = glm::vec3(world->cam->global_transform()[0]);
                EXPECT_GT(glm::dot(to_car, cam_right), 0.1f);
            }
        }
    }
    EXPECT_FLOAT_EQ(world->cam->fov, 46.0f);
    EXPECT_FLOAT_EQ(world->cam->near_plane, 0.2f);
}

TEST_F(SetupTest, ChoosingACharacterOnTheTitleWhileDrivingAndOnFoot) {
    boot();
    // On the title only the setup screen's selection moves.
    world->use_character("tara");
    EXPECT_EQ(world->setup_character, 3);
    EXPECT_TRUE(world->_char_cards[3]->is_pressed());
    EXPECT_EQ(characters_down(), 1);
    EXPECT_EQ(world->character_choice, 0);
    EXPECT_EQ(world->character_model(), "tara");
    world->use_character("nobody");
    EXPECT_EQ(world->setup_character, 3);

    world->begin_drive();
    EXPECT_EQ(world->character_model(), "arjun");
    world->use_character("emma");
    EXPECT_EQ(world->character_choice, 6);
    ASSERT_NE(world->driver, nullptr);
    EXPECT_EQ(world->driver->character_id, "emma");
    EXPECT_EQ(reload_player().character, 6);

    world->state = World::State::ONFOOT;
    world->use_character("wei");
    EXPECT_EQ(world->character_choice, 8);
    EXPECT_TRUE(world->_character_pending);
    EXPECT_EQ(world->driver->character_id, "emma") << "the change waits for the next drive";
    EXPECT_EQ(world->toast_label->text, "You will be Wei the next time you get in.");
}

TEST_F(SetupTest, GarageFollowsTheWalletAndARefitKeepsRiderPlatesAndLamps) {
    boot();
    EXPECT_EQ(world->garage_model("car"), "suv");
    EXPECT_EQ(world->garage_model("bike"), "roadster");
    StepClock clock;
    Journey journey;
    journey.persist = false;
    journey.time_source = &clock;
    Wallet wallet;
    wallet.setup(&journey);
    EXPECT_EQ(World::_garage_model_in(&wallet, "car"), "suv");
    wallet.earn(10000, "Test");
    ASSERT_EQ(wallet.buy("veh_jeep"), "");
    ASSERT_TRUE(wallet.equip("ride_car", "veh_jeep"));
    EXPECT_EQ(World::_garage_model_in(&wallet, "car"), "jeep");
    EXPECT_EQ(World::_garage_model_in(&wallet, "bike"), "roadster");
    // A record that says the bike wears the jeep is read as the bike's default.
    journey.data.wallet.equipped["ride_bike"] = "veh_jeep";
    EXPECT_EQ(World::_garage_model_in(&wallet, "bike"), "roadster");

    // The refit itself: onto the jeep and back by the garage (which, without an
    // economy, fits the 4x4), the rider's hands on the wheel each time.
    Vehicle* car = world->car;
    world->begin_drive();
    car->set_headlights(true);
    const float top = car->max_speed, base = car->wheelbase, grip = car->grip;
    auto hands_on_grips = [&](Vehicle* v) {
        world->driver->update(1.0f / 60.0f, 0.0);
        // The jeep's wheel sits a little beyond a 0.94-scale arm (as the driver's own tests allow).
        const float reach = v->model_id == "jeep" ? 0.17f : 0.16f;
        for (const std::string side : {"L", "R"})
            EXPECT_LT(glm::length(world->driver->rig->bone_pos("Hand." + side) - v->marker("Grip" + side)), reach)
                << v->model_id << " " << side;
    };
    ASSERT_TRUE(world->_refit(car, "jeep"));
    EXPECT_FALSE(world->_refit(car, "jeep")) << "already wears it";
    world->_build_name_plates();
    world->driver->attach(car);
    frames(1);
    EXPECT_EQ(car->model_id, "jeep");
    EXPECT_TRUE(car->has_marker("GripL"));
    hands_on_grips(car);

    world->apply_garage();
    frames(1);
    EXPECT_EQ(car->model_id, "suv");
    EXPECT_FALSE(car->ride.present);
    EXPECT_TRUE(car->headlights_on);
    ASSERT_EQ(car->headlights.size(), 2u);
    for (Light* beam : car->headlights)
        EXPECT_GT(beam->energy, 0.0f);
    EXPECT_NE(car->model->find<NamePlate>("NamePlate", false), nullptr) << "the plate moved onto the new model";
    hands_on_grips(car);
    EXPECT_FLOAT_EQ(car->max_speed, top);
    EXPECT_FLOAT_EQ(car->wheelbase, base);
    EXPECT_FLOAT_EQ(car->grip, grip);

    // The bike the same way, onto the scooty and back.
    const float bike_top = world->bike->max_speed, bike_base = world->bike->wheelbase;
    ASSERT_TRUE(world->_refit(world->bike, "scooty"));
    EXPECT_TRUE(world->bike->ride.present);
    world->apply_garage();
    EXPECT_EQ(world->bike->model_id, "roadster");
    EXPECT_FLOAT_EQ(world->bike->max_speed, bike_top);
    EXPECT_FLOAT_EQ(world->bike->wheelbase, bike_base);
    EXPECT_EQ(world->name_plates.size(), 2u);
}

TEST_F(SetupTest, VehicleCardFollowsTheModelItShows) {
    boot();
    const size_t turning = world->_previews.size();
    // The card wears the colour chosen in Settings, and keeps it through a refit.
    const PaintColour& white = GameSettings::CAR_PAINTS[1];
    const std::vector<glm::vec3> factory = card_paints(world->_car_card);
    ASSERT_FALSE(factory.empty()) << "the 4x4's picture has a Paint material";
    EXPECT_NE(factory[0], glm::vec3(white.r, white.g, white.b));
    world->set_setting("vehicle/car_color", 1, false);
    for (const glm::vec3& c : card_paints(world->_car_card))
        EXPECT_EQ(c, glm::vec3(white.r, white.g, white.b));
    // A card that shows another model than the garage fits is filled again.
    world->_car_card_model = "jeep";
    world->_refresh_vehicle_cards();
    frames(1);
    EXPECT_EQ(world->_car_card_model, "suv");
    EXPECT_EQ(world->_previews.size(), turning);
    // Every turning part belongs to a picture that is on the screen now.
    std::set<const Node*> worlds;
    std::vector<const Node*> todo{world->setup_layer};
    while (!todo.empty()) {
        const Node* n = todo.back();
        todo.pop_back();
        if (auto* pv = dynamic_cast<const PreviewView*>(n)) worlds.insert(pv->world());
        for (const auto& ch : n->children())
            todo.push_back(ch.get());
    }
    EXPECT_EQ(worlds.size(), 14u);
    for (const Node3D* p : world->_previews)
        EXPECT_EQ(worlds.count(p->parent()), 1u);
    auto* title = world->_car_card->find<Label>("Title", true);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "4x4 SUV");
    std::string kids;
    for (const auto& ch : world->_car_card->children())
        kids += ch->name() + " ";
    EXPECT_EQ(world->_car_card->child_count(), 1u) << kids;
    EXPECT_TRUE(world->_car_card->is_pressed()) << "the card still selects the car";
    const std::vector<glm::vec3> refitted = card_paints(world->_car_card);
    ASSERT_FALSE(refitted.empty());
    for (const glm::vec3& c : refitted)
        EXPECT_EQ(c, glm::vec3(white.r, white.g, white.b));
    world->set_setting("vehicle/car_color", 0, false);
    EXPECT_EQ(card_paints(world->_car_card), factory);
}
