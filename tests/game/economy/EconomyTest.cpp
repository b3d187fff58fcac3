// Coins in the running game: the first gift, the rewards of a scripted ride,
// buying and equipping through the shop screen, the garage refit of the live
// vehicles with their extras, paint and plate, and what survives a restart.
#include <algorithm>

#include <gtest/gtest.h>

#include "../world/BootFixture.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Json.h"
#include "engine/core/SceneTree.h"
#include "engine/core/UserDir.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/economy/Economy.h"
#include "game/economy/Journey.h"
#include "game/economy/ShopCatalog.h"
#include "game/menus/ShopMenu.h"
#include "game/economy/Wallet.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/people/Wear.h"
#include "game/core/KitButton.h"
#include "game/menus/TitleScreen.h"
#include "game/vehicles/NamePlate.h"
#include "game/vehicles/Vehicle.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/vehicles/VehicleExtras.h"
#include "game/world/SettingsApply.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Runs the real game world frame by frame inside a test and reads coins, shop and vehicles back
// from live objects. The helpers take their pointers from `world` on each call, so they stay right
// after restart() has put another World there. The tests at the end that use plain TEST need no
// world and run without baked data.
class EconomyTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because `baked` belongs to it. GTEST_SKIP returns from this
        // method, so without baked data boot() is not reached and gtest does not run the test
        // body.
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        boot();
    }
    void boot() {
        world = tree.root()->add<World>();
        // Booting is spread over frames, so this polls for at most 900 of them and waits for both
        // signs: the world reports itself booted and its boot object is gone. A fatal assertion
        // here returns from boot() alone; after SetUp gtest then leaves out the test body, but a
        // test that called restart() goes on.
        ASSERT_TRUE(frames_until([this]() { return world->is_booted() && !world->boot; }, 900));
        ASSERT_NE(world->economy, nullptr);
        ASSERT_NE(world->economy->wallet, nullptr);
    }
    // Ends the game and starts it again on the same per-user folder.
    void restart() {
        // Two frames run between the request to free the old world and the creation of the next.
        // Pointers and references taken from the old world must not be used after this, so tests
        // copy the numbers they want to compare.
        world->queue_free();
        frames(2);
        boot();
    }
    Wallet& wallet() { return *world->economy->wallet; }
    ShopMenu& shop() { return *dynamic_cast<ShopMenu*>(world->shop_menu); }
    // Raises the earned total directly and emits the change signal by hand so that listeners hear
    // of it. The coins come on top of the first gift: give(5000) for a new player makes a balance
    // of 5250.
    void give(int64_t coins) {
        world->journey->data.wallet.earned += coins;
        wallet().changed.emit();
    }
    // Buys (press twice) and so puts to use what the shop shows selected.
    void buy_and_use(const std::string& id) {
        // The tab to open comes from the item's own category, so callers pass just an id. Meant
        // for an item not yet owned and within the balance, because on an item already in use a
        // press takes it off.
        shop().open(ShopCatalog::find(id).cat);
        shop().select(id);
        shop().press_action();
        shop().press_action();
        shop().close();
    }
    // Collects the names depth first, a parent before its children. The starting node's own name
    // is left out and duplicates are kept. `n` must not be null.
    std::vector<std::string> names_below(Node* n) {
        std::vector<std::string> out;
        for (const auto& c : n->children()) {
            out.push_back(c->name());
            for (const std::string& s : names_below(c.get()))
                out.push_back(s);
        }
        return out;
    }
    // Compares whole names with regard to case, so "Flag" does not match "FlagPole".
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    // Returns the first material with the paint's name, in depth-first order from the model's
    // root, or null if no mesh has one. Fetch it again after a refit instead of keeping the
    // pointer, since the model may have been changed.
    Material* paint_of(Vehicle* v) {
        Material* found = nullptr;
        // A lambda cannot name itself, so it receives itself as `self` in order to recurse.
        auto visit = [&](auto&& self, Node* n) -> void {
            if (auto* mi = dynamic_cast<MeshInstance*>(n))
                if (Material* m = mi->active_material(); m && m->name == SettingsApply::PAINT_MATERIAL) found = m;
            // The test sits inside the loop so that a find also ends the walk over the remaining
            // siblings; otherwise a later mesh could replace the first match.
            for (const auto& c : n->children())
                if (!found) self(self, c.get());
        };
        visit(visit, v->model);
        return found;
    }

    // Set again by each boot(). The scene tree's root holds the node, so the fixture does not
    // delete it.
    World* world = nullptr;
};

} // namespace

TEST_F(EconomyTest, ANewPlayerHas250CoinsOnTheTitleAndInTheHud) {
    EXPECT_EQ(wallet().balance(), 250);
    EXPECT_EQ(world->_wallet(), &wallet());
    ASSERT_NE(dynamic_cast<ShopMenu*>(world->shop_menu), nullptr);
    EXPECT_EQ(world->shop_menu->parent(), static_cast<Node*>(world->economy));
    auto* shop_btn = world->title_layer->content()->find<KitButton>("ShopButton", true);
    ASSERT_NE(shop_btn, nullptr);
    EXPECT_EQ(shop_btn->text, "SHOP  250");
    ASSERT_NE(world->economy->coin_button, nullptr);
    EXPECT_EQ(world->economy->coin_button->text, " 250");
    EXPECT_FALSE(world->economy->coin_button->visible()) << "the coin line is for the drive, not the title";
    // The title hides the coin line, so the visibility checks below need a drive to have begun and
    // two frames to have passed.
    world->begin_drive();
    frames(2);
    EXPECT_TRUE(world->economy->coin_button->visible());
    EXPECT_TRUE(world->economy->shop_button->visible());
    EXPECT_TRUE(world->economy->settings_button->visible());
    // The strip of buttons under the coins stays inside the window, however wide
    // their pictures make them.
    for (Control* b : {static_cast<Control*>(world->economy->coin_button), static_cast<Control*>(world->economy->shop_button),
                       static_cast<Control*>(world->economy->settings_button), static_cast<Control*>(world->economy->taxi_button)}) {
        // The rectangle holds x, y, width and height, so x + z is the right edge. It is compared
        // in design units, not window pixels.
        const glm::vec4 r = b->global_rect();
        EXPECT_LE(r.x + r.z, static_cast<float>(Gui::DESIGN_W)) << b->name();
        EXPECT_GE(r.x, 0.0f) << b->name();
    }
}

TEST_F(EconomyTest, AScriptedRideEarnsByTheRewardTable) {
    Journey& j = *world->journey;
    const float total = world->road_total;
    ASSERT_GT(total, 5000.0f);
    // Two named places on the way up.
    j.setup({{"Jeolikot", 9000.0f}, {"Bhowali", 18000.0f}}, total);
    ASSERT_EQ(wallet().balance(), 250);
    world->begin_drive(); // the day's first drive: 20 coins
    EXPECT_EQ(wallet().balance(), 270);
    world->begin_drive(); // already driving: nothing more
    // Puts the vehicle on the road at distance `d`, facing along it, and feeds the journey one
    // step by hand. The minus signs in atan2 give the yaw for a vehicle whose forward direction is
    // -Z.
    auto drive_to = [&](float d) {
        auto rp = world->road_point_at(d);
        ASSERT_TRUE(rp.has_value());
        world->teleport_active(rp->pos.x, rp->pos.z, std::atan2(-rp->dir.x, -rp->dir.z));
        world->active_vehicle->speed = 25.0f;
        // Steps of 250 m in 10 s match the 25 m/s set above, so the log sees a steady drive. A
        // jump of thousands of metres would reach no place, as JourneyTest shows.
        world->_update_journey(10.0);
    };
    // Running to total + 200 in steps of 250 brings the last point to within 50 m of the end, or
    // onto it through the min. On a road of 20140 m the last point is 20100, 40 m short, which
    // still counts because a climb finishes 60 m before the end.
    for (float d = 100.0f; d < total + 200.0f; d += 250.0f)
        drive_to(std::min(d, total));
    // Two first visits (50 each) and a first full climb, which is always a best (300).
    EXPECT_EQ(wallet().balance(), 270 + 2 * Economy::PLACE_REWARD + Economy::CLIMB_REWARD + Economy::BEST_REWARD);
    EXPECT_EQ(j.data.climbs, 1);
    // The second climb of the day: the places pay nothing again and there is no daily bonus.
    const int64_t before = wallet().balance();
    // Going back to the title ends the drive; without it the next begin_drive() would change
    // nothing, as the repeated call above shows.
    world->_to_title();
    world->begin_drive();
    for (float d = 100.0f; d < total + 200.0f; d += 250.0f)
        drive_to(std::min(d, total));
    const int64_t extra = wallet().balance() - before;
    // Whether the second climb beats the first is left open, so the best-time reward may or may
    // not be there. Another 20 for the day or 50 for a place would fail the check.
    EXPECT_TRUE(extra == Economy::CLIMB_REWARD || extra == Economy::CLIMB_REWARD + Economy::BEST_REWARD) << extra;
}

TEST_F(EconomyTest, BuyingWithEnoughAndWithTooFewCoins) {
    // 250 coins: the 500-coin blue underglow is out of reach.
    shop().open("glow");
    ASSERT_TRUE(shop().is_open());
    shop().select("glow_blue");
    EXPECT_EQ(shop().action_button()->text, "Need 250 more");
    EXPECT_TRUE(shop().action_button()->disabled());
    // buy() answers with an empty string on success and with a reason when it refuses. The next
    // two checks make sure that a refusal takes no coins and hands over no item.
    EXPECT_FALSE(wallet().buy("glow_blue").empty());
    EXPECT_FALSE(wallet().owns("glow_blue"));
    EXPECT_EQ(wallet().balance(), 250);
    // The pennant costs 200: the first press asks, the second pays and fits it.
    shop().show_tab("flag");
    shop().select("flag_pennant");
    EXPECT_EQ(shop().action_button()->text, "Buy for 200");
    // The first press changes just the button's text. Ownership is checked between the presses to
    // prove that nothing is paid before the second one.
    shop().press_action();
    EXPECT_EQ(shop().action_button()->text, "Confirm  —  pay 200");
    EXPECT_FALSE(wallet().owns("flag_pennant"));
    shop().press_action();
    EXPECT_TRUE(wallet().owns("flag_pennant"));
    EXPECT_EQ(wallet().balance(), 50);
    EXPECT_EQ(wallet().equipped("flag"), "flag_pennant");
    EXPECT_EQ(shop().note_label()->text, "Hill pennant is yours.");
    EXPECT_EQ(shop().balance_label()->text, "50");
    EXPECT_EQ(shop().action_button()->text, "Remove");
    // The coin line outside the shop follows the purchase while the shop is still open: 250 - 200
    // = 50.
    EXPECT_EQ(world->economy->coin_button->text, " 50");
    shop().close();
    EXPECT_FALSE(shop().is_open());
}

TEST_F(EconomyTest, EquippingAVehicleRefitsTheLiveOneWithItsLampsAndPlates) {
    give(10000);
    ASSERT_NE(world->car, nullptr);
    EXPECT_EQ(world->car->model_id, "suv");
    buy_and_use("veh_jeep");
    EXPECT_EQ(wallet().equipped("ride_car"), "veh_jeep");
    EXPECT_EQ(world->garage_model("car"), "jeep");
    EXPECT_EQ(world->car->model_id, "jeep");
    // The lamps still work and the name plate moved onto the jeep.
    ASSERT_FALSE(world->car->headlights.empty());
    world->car->set_headlights(true);
    for (Light* l : world->car->headlights)
        EXPECT_TRUE(l->visible());
    EXPECT_NE(world->car->model->find<NamePlate>("NamePlate", false), nullptr);
    // The 4x4 again: the slot empties and the car is the SUV once more.
    shop().open("vehicle");
    // The SUV was not bought, yet it can be used. It is the stock ride, so choosing it clears the
    // slot instead of storing "veh_suv"; an empty slot therefore means the default model.
    EXPECT_TRUE(shop().use("veh_suv"));
    EXPECT_EQ(wallet().equipped("ride_car"), "");
    EXPECT_EQ(world->car->model_id, "suv");
}

TEST_F(EconomyTest, PaintExtrasAndPlateStyleShowOnTheVehicle) {
    give(20000);
    buy_and_use("paint_gold");
    // Looked up after the purchase, so this is the material the car wears now.
    Material* paint = paint_of(world->car);
    ASSERT_NE(paint, nullptr);
    const ShopCatalog::Item& gold = ShopCatalog::find("paint_gold");
    EXPECT_NEAR(paint->albedo.r, gold.col.r, 1e-4f);
    EXPECT_NEAR(paint->metallic, gold.metal, 1e-4f);

    buy_and_use("carrier_rack");
    buy_and_use("flag_pennant");
    buy_and_use("glow_blue");
    // One purchase fits both vehicles, although they are different models.
    for (Vehicle* v : {world->car, world->bike}) {
        Node* extras = v->model->find_child("Extras", false);
        ASSERT_NE(extras, nullptr);
        const auto names = names_below(extras);
        EXPECT_TRUE(has(names, "Carrier")) << v->model_id;
        EXPECT_TRUE(has(names, "FlagPole"));
        EXPECT_TRUE(has(names, "Pennant"));
        EXPECT_TRUE(has(names, "Underglow"));
    }
    // The string of flags replaces the pennant: nine flags on the car, five on the bike's fork.
    buy_and_use("flag_prayer");
    frames(1);
    // Mesh objects only: the models carry a "FlagMount" marker of their own.
    auto flags_on = [&](Vehicle* v) {
        int n = 0;
        auto visit = [&](auto&& self, Node* node) -> void {
            if (dynamic_cast<MeshInstance*>(node) && node->name().rfind("Flag", 0) == 0 &&
                node->name().find("_old") == std::string::npos)
                ++n;
            for (const auto& c : node->children())
                self(self, c.get());
        };
        visit(visit, v->model);
        return n;
    };
    // The expected numbers come from the catalogue entry of the current model, so a change there
    // needs no edit here.
    EXPECT_EQ(flags_on(world->car), VehicleCatalog::spec(world->car->model_id).string.count);
    EXPECT_EQ(flags_on(world->bike), VehicleCatalog::spec(world->bike->model_id).string.count);
    EXPECT_FALSE(has(names_below(world->car->model), "FlagPole"));

    buy_and_use("plate_gold");
    auto* plate = world->car->model->find<NamePlate>("NamePlate", false);
    ASSERT_NE(plate, nullptr);
    const ShopCatalog::Item& style = ShopCatalog::find("plate_gold");
    EXPECT_NEAR(plate->face_material()->albedo.r, style.bg.r, 0.02f);

    // Taking the carrier off leaves it owned and off both vehicles.
    shop().open("carrier");
    shop().take_off("carrier_rack");
    frames(1);
    EXPECT_TRUE(wallet().owns("carrier_rack"));
    // The "Extras" holder has to survive the removal, as names_below() dereferences what
    // find_child() returns. The flags and the underglow are still fitted at this point.
    EXPECT_FALSE(has(names_below(world->car->model->find_child("Extras", false)), "Carrier"));
}

TEST_F(EconomyTest, ATravelLogEditedToClaimMoreCoinsDoesNotRaiseTheBalance) {
    give(1000);
    // With a purchase made, the balance differs from the earned total, so the test covers the
    // spent side as well.
    ASSERT_TRUE(wallet().buy("plate_yellow").empty());
    const int64_t balance = wallet().balance();
    world->journey->save_local();
    std::string text;
    ASSERT_TRUE(UserDir::read(Journey::PATH, text));
    // The log is wrapped twice: a config file with one string value, which itself holds the JSON
    // record. Both layers are undone here and built again below.
    ConfigFile f;
    ASSERT_TRUE(f.parse(text));
    json doc;
    ASSERT_TRUE(Json::parse(f.get_value("journey", "json").as_string(), doc));
    // A hand-written balance: the balance is only ever earned less spent.
    doc["wallet"]["balance"] = 999999;
    doc["wallet"]["coins"] = 999999;
    f.set_value("journey", "json", Json::dump(doc));
    ASSERT_TRUE(UserDir::write(Journey::PATH, f.to_text()));
    // The backup gets the same text, since a start compares the two copies and a differing backup
    // would bring the merging of logs into this test.
    ASSERT_TRUE(UserDir::write(Journey::BACKUP_PATH, f.to_text()));
    restart();
    EXPECT_EQ(wallet().balance(), balance);
}

TEST_F(EconomyTest, CoinsAndItemsSurviveARestart) {
    give(5000);
    buy_and_use("veh_jeep");
    buy_and_use("glow_rainbow");
    const int64_t balance = wallet().balance();
    // 5250 coins less 3000 for the jeep and 1200 for the rainbow glow leave 1050. No save is
    // called in this test, so the game has to write its log by itself.
    ASSERT_EQ(balance, 250 + 5000 - 3000 - 1200);
    restart();
    EXPECT_EQ(wallet().balance(), balance);
    EXPECT_TRUE(wallet().owns("veh_jeep"));
    EXPECT_TRUE(wallet().owns("glow_rainbow"));
    EXPECT_EQ(wallet().equipped("ride_car"), "veh_jeep");
    // The garage is applied at boot: the car is the jeep with its underglow.
    EXPECT_EQ(world->car->model_id, "jeep");
    EXPECT_TRUE(has(names_below(world->car->model->find_child("Extras", false)), "Underglow"));
}

// Brightness runs in a straight line from 0.3 to 1.0 of the colour while the input goes from 0 to
// 1, and inputs outside that range are clamped. The red channel is 1, so the result is the factor
// itself: 0.3 + 0.7 * 0.8 = 0.86.
TEST(VehicleExtrasRules, GlowBrightnessAndRainbowCycle) {
    const glm::vec3 c(1.0f, 0.5f, 0.2f);
    EXPECT_NEAR(VehicleExtras::glow_colour(c, 0.0f).r, 0.3f, 1e-5f);
    EXPECT_NEAR(VehicleExtras::glow_colour(c, 1.0f).r, 1.0f, 1e-5f);
    EXPECT_NEAR(VehicleExtras::glow_colour(c, 0.8f).r, 0.86f, 1e-5f);
    EXPECT_NEAR(VehicleExtras::glow_colour(c, -3.0f).r, 0.3f, 1e-5f);
    EXPECT_NEAR(VehicleExtras::glow_colour(c, 7.0f).r, 1.0f, 1e-5f);
    // The rate is 0.00012 turns per unit of time, so one turn takes about 8333 units and a colour
    // must come back after that long.
    const double period = 1.0 / 0.00012;
    for (double t : {0.0, 1234.0, 5000.0}) {
        const glm::vec3 a = VehicleExtras::cycle_colour(t), b = VehicleExtras::cycle_colour(t + period);
        EXPECT_NEAR(glm::length(a - b), 0.0f, 1e-3f);
        EXPECT_GT(glm::length(a - glm::vec3(1.0f)), 0.1f) << "never the item's white";
    }
}

TEST(VehicleExtrasRules, NoModelOrAnEmptyLookFitsNothing) {
    // A null model gives a null holder, while a real model with an empty look still gets a holder,
    // just without children.
    EXPECT_EQ(VehicleExtras::apply(nullptr, "suv", json::object()), nullptr);
    Node3D model("Model");
    auto* h = VehicleExtras::apply(&model, "suv", json::object());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->children().empty());
    json odd = json::object();
    // A known slot with an unknown kind must be passed over and fit nothing.
    odd["flag"] = json::object({{"kind", "banner"}});
    h = VehicleExtras::apply(&model, "suv", odd);
    EXPECT_TRUE(h->children().empty());
    // Two calls have been made on this model with no frame between them, so the first holder must
    // have lost its place or its name at once.
    int holders = 0;
    for (const auto& c : model.children())
        if (c->name() == "Extras") ++holders;
    EXPECT_EQ(holders, 1) << "applying again replaces the holder";
}

TEST(ShopMenuRules, CommasAndPoseKeys) {
    // The minus sign does not count towards the groups of three, so -1200 becomes "-1,200" and not
    // something with a comma after the sign.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"}, {950, "950"}, {1200, "1,200"}, {60000, "60,000"}, {1000000000, "1,000,000,000"}, {-1200, "-1,200"}};
    for (const auto& [n, s] : cases)
        EXPECT_EQ(ShopMenu::commas(n), s);
    // Poses follow the digit row of a keyboard: the tenth is on "0" and there is no key beyond it.
    EXPECT_EQ(ShopMenu::pose_key(5), "5");
    EXPECT_EQ(ShopMenu::pose_key(10), "0");
    EXPECT_EQ(ShopMenu::pose_key(11), "");
}

TEST_F(EconomyTest, TheTabsAndRowsAnswerTheMouse) {
    frames(30);
    gui->layout();
    // Aims at the middle of the control and scales design units to pixels: with x = 100, width 80
    // and a unit of 2 pixels, the pointer goes to 280. The frames and the layout afterwards give
    // whatever the click opened a valid rectangle for the next click.
    auto click = [&](Control* c) {
        ASSERT_NE(c, nullptr);
        const glm::vec4 r = c->global_rect();
        const glm::vec2 px = glm::vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f) * gui->unit_px();
        // The pointer is moved there before the button goes down, as a real mouse would be, and
        // press and release share one point so that they make a click.
        tree.push_input(InputEvent::motion(px, {0.0f, 0.0f}));
        tree.push_input(InputEvent::mouse_button(MouseButton::LEFT, true, px));
        tree.push_input(InputEvent::mouse_button(MouseButton::LEFT, false, px));
        frames(2);
        gui->layout();
    };
    click(world->title_layer->content()->find<KitButton>("ShopButton", true));
    ASSERT_TRUE(shop().is_open());
    click(shop().tab_button("garage"));
    EXPECT_EQ(shop().tab, "garage");
    click(shop().row("veh_jeep"));
    EXPECT_EQ(shop().selected, "veh_jeep");
    EXPECT_EQ(shop().stage_shown(), "vehicle:jeep");
    click(shop().find<Button>("Back", true));
    EXPECT_FALSE(shop().is_open());
}

TEST_F(EconomyTest, ThePreviewStageKeepsOneSubjectAndNeverTouchesThePlayersPaint) {
    give(5000);
    shop().open("character");
    EXPECT_EQ(shop().stage_shown().rfind("person:", 0), 0u);
    shop().show_tab("paint");
    shop().select("paint_gold");
    ASSERT_NE(shop().stage_vehicle(), nullptr);
    // Only the vehicle stands on the turntable: the figure went with the change.
    EXPECT_EQ(shop().turntable()->children().size(), 1u);
    // Trying the gold on the stage leaves the player's car in its own paint.
    Material* own = paint_of(world->car);
    ASSERT_NE(own, nullptr);
    EXPECT_GT(std::fabs(own->albedo.r - ShopCatalog::find("paint_gold").col.r) +
                  std::fabs(own->metallic - ShopCatalog::find("paint_gold").metal),
              1e-3f);
    // A plate stops the turning; anything else starts it again.
    shop().show_tab("plate");
    shop().select("plate_black");
    EXPECT_FALSE(shop().spinning());
    // select() is given an item of another category while the plate tab is showing, so it must
    // cope without a change of tab first.
    shop().select("glow_blue");
    EXPECT_TRUE(shop().spinning());
    Node* extras = shop().stage_vehicle()->find_child("Extras", false);
    ASSERT_NE(extras, nullptr);
    EXPECT_NE(extras->find_child("Underglow", false), nullptr);
    // The glow is on the stage vehicle although it was not bought, so a preview must not touch
    // ownership.
    EXPECT_FALSE(wallet().owns("glow_blue"));
}

// What the Wear tab sells is worn: looked at, it goes on the preview figure;
// bought and put on, the driver wears it; taken off, it comes off again.
TEST_F(EconomyTest, BoughtWearIsWornByTheDriverAndShownOnThePreview) {
    give(5000);
    ASSERT_TRUE(world->driver && world->driver->rig);
    shop().open("head");
    shop().select("hat_cap_red");
    DriverRig* figure = nullptr;
    // The figure is found by its type among the turntable's children. It belongs to the stage, so
    // it is not used again after the shop closes.
    for (const auto& c : shop().turntable()->children())
        if (auto* r = dynamic_cast<DriverRig*>(c.get())) figure = r;
    ASSERT_TRUE(figure) << "the preview figure";
    Wear* shown = figure->find<Wear>("Wear", false);
    ASSERT_TRUE(shown);
    // wearing() gives the item's id for a slot, while piece() gives the object built for it. Both
    // are checked, since an id could be recorded without a mesh being made.
    EXPECT_EQ(shown->wearing("head"), "hat_cap_red");
    EXPECT_TRUE(shown->piece("head"));
    shop().close();

    buy_and_use("jk_leather");
    buy_and_use("hat_cap_red");
    // This pointer is used again after the hat has come off, so the driver's wear must be changed
    // in place and not rebuilt as another node.
    Wear* worn = world->driver->rig->find<Wear>("Wear", false);
    ASSERT_TRUE(worn);
    EXPECT_EQ(worn->wearing("jacket"), "jk_leather");
    EXPECT_EQ(worn->wearing("head"), "hat_cap_red");
    ASSERT_TRUE(worn->piece("jacket"));
    EXPECT_EQ(worn->piece("jacket")->name(), "Jacket");
    EXPECT_TRUE(worn->piece("head"));

    shop().open("head");
    shop().select("hat_cap_red");
    // Removal takes one press, with no confirmation, because nothing is paid.
    shop().press_action(); // take it off
    shop().close();
    EXPECT_EQ(wallet().equipped("head"), "");
    EXPECT_EQ(worn->wearing("head"), "");
    EXPECT_FALSE(worn->piece("head"));
    EXPECT_EQ(worn->wearing("jacket"), "jk_leather");
}
