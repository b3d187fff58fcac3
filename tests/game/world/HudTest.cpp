// The HUD built on a world made inside another scene: where its pieces stand on
// three window shapes, the toast line's escaping, and the texts of its updaters.
#include <algorithm>

#include <gtest/gtest.h>

#include "support/Rects.h"
#include "HudFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/vehicles/Vehicle.h"
#include "game/world/World.h"
#include "game/terrain/MinimapView.h"

using namespace hv;
using hvtest::inside;
using hvtest::overlap;

namespace {

// Rects are x, y, width, height, so both sides must use that order. The 0.01 slack covers the
// float scaling from window pixels to design units.
void expect_rect(glm::vec4 got, glm::vec4 want) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 0.01f) << "component " << i;
}

// Each test gets a fresh world under the fixture's own tree. Its HUD is already built and shown,
// but the state is whatever the world starts in, so tests that need driving set it themselves.
class HudWorld : public hvtest::HudTest {
protected:
    // The base SetUp has to come first because it creates the Gui on the tree before the world
    // adds its controls. A failed ASSERT here keeps the test body from running, so the tests can
    // use world->hud without checking it.
    void SetUp() override {
        HudTest::SetUp();
        // Inside another scene the world builds all at once and keeps no ride files.
        world = tree.root()->add<Node>("Scene")->add<World>();
        world->_build_hud();
        ASSERT_TRUE(world->hud);
        world->hud->set_visible(true);
    }
    // A straight road of ten 1 km steps, so distances are easy to read.
    void straight_road() {
        // The points run towards -z, from 20000 to 11000, which makes nine gaps and a road_total
        // of 9000 m. Point 4 is therefore 4 km along with 5 km left.
        world->road_points.clear();
        for (int i = 0; i < 10; ++i)
            world->road_points.push_back({5000.0f, 600.0f, 20000.0f - 1000.0f * i});
        // The running distances pair up with the points by index, so they are rebuilt after the
        // points change and before the total is read from the last one.
        world->road_cumdist = World::_cumdist(world->road_points);
        world->road_total = world->road_cumdist.back();
        // With no Mall Road points, the distances in these checks come from the straight road
        // alone.
        world->mall_points.clear();
        world->mall_cumdist.clear();
    }
    // The vehicle is only added and given its model. The caller still has to set car, bike and
    // active_vehicle, because the HUD lines read those pointers.
    Vehicle* vehicle(const char* name, const char* model) {
        auto* v = world->add<Vehicle>(name);
        v->model_id = model;
        return v;
    }
    // The scene tree owns the world, so the tests never delete it.
    World* world = nullptr;
};

} // namespace

TEST_F(HudWorld, LayoutOnThreeWindows) {
    struct Case {
        int w, h;
        glm::vec2 view;
        bool compact;
        glm::vec4 map; // left, top, width, height
        glm::vec4 dest;
        float strip_y, strip_s;
    };
    // The view is in design units. 800 x 450 becomes 1000 x 562.5, a scale of 0.8, and 1920 x 1080
    // becomes 1280 x 720 at 1.5, so it expects the same numbers as the second case. In the compact
    // case the map ends at 852 + 136 = 988, 12 short of the right edge, and the distance line
    // starts at 146, just below the map's bottom at 144.
    const Case cases[] = {
        {800, 450, {1000, 562.5f}, true, {852, 8, 136, 136}, {798, 146, 190, 18}, 170, 44},
        {1280, 720, {1280, 720}, false, {1096, 12, 172, 196}, {1078, 210, 190, 26}, 260, 38},
        {1920, 1080, {1280, 720}, false, {1096, 12, 172, 196}, {1078, 210, 190, 26}, 260, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // This also rescales, ticks the tree once and lays out again, so the rects read below
        // belong to this window and not to the previous one.
        window(c.w, c.h);
        const glm::vec2 view = gui->view_size();
        EXPECT_NEAR(view.x, c.view.x, 0.01f);
        EXPECT_NEAR(view.y, c.view.y, 0.01f);
        expect_rect(world->minimap_panel->rect(), c.map);
        expect_rect(world->dest_label->rect(), c.dest);
        EXPECT_FLOAT_EQ(world->hud_strip_y, c.strip_y);
        EXPECT_FLOAT_EQ(world->hud_strip_s, c.strip_s);
        EXPECT_EQ(world->dest_label->horizontal_alignment, c.compact ? HAlign::RIGHT : HAlign::CENTER);
        // The compact layout hides this label through its alpha, not its visible flag, so code
        // that asks whether the label is shown has to look at both.
        EXPECT_FLOAT_EQ(world->next_label->modulate.a, c.compact ? 0.0f : 1.0f);
        // The map may be at most 8 units narrower than its panel, with 0.01 more for rounding.
        EXPECT_GE(world->minimap->size().x, world->minimap_panel->size().x - 8.01f);

        // Every shown piece on screen; the ones a driver reads never overlap.
        const std::vector<Control*> pieces = {world->minimap_panel, world->dest_label,  world->mode_button,
                                              world->clock_label,   world->speed_label, world->back_button};
        for (Control* p : pieces)
            EXPECT_TRUE(inside(p->global_rect(), view)) << p->name();
        // These lines are tested only for being on screen here. Their overlaps are left to the
        // seven-shape test, which measures the drawn text instead of the label boxes.
        for (Control* p :
             {world->place_label, world->help_label, world->vehicle_label, world->mode_label, world->player_label})
            EXPECT_TRUE(inside(p->global_rect(), view)) << p->name();
        // Starting j after i tests each pair once and never a piece against itself, so six pieces
        // give fifteen pairs.
        for (size_t i = 0; i < pieces.size(); ++i)
            for (size_t j = i + 1; j < pieces.size(); ++j)
                EXPECT_FALSE(overlap(pieces[i]->global_rect(), pieces[j]->global_rect()))
                    << pieces[i]->name() << " and " << pieces[j]->name();
        // The strip's first column lines up 12 units inside the right edge, under the map.
        const glm::vec4 m = world->minimap_panel->global_rect();
        // z is the width and w the height, so m.x + m.z is the right edge: 1096 + 172 = 1268,
        // which is 1280 - 12.
        EXPECT_NEAR(m.x + m.z, view.x - 12.0f, 0.01f);
        EXPECT_GE(world->hud_strip_y, m.y + m.w);
        // Without touch the leave button takes its cell of the strip.
        const glm::vec4 leave = world->mp_leave_button->offsets();
        // Offsets are left, top, right, bottom, unlike the rects, so the width is z - x.
        EXPECT_FLOAT_EQ(leave.z - leave.x, c.strip_s);
        // ... on screen, clear of the lines over the speed and of the strip's other buttons.
        const glm::vec4 lr = world->mp_leave_button->global_rect();
        EXPECT_TRUE(inside(lr, view));
        for (Control* p : {static_cast<Control*>(world->mode_label), static_cast<Control*>(world->vehicle_label),
                           static_cast<Control*>(world->speed_label)})
            EXPECT_FALSE(overlap(lr, p->global_rect())) << p->name();
        // Cells are square with a gap of 6. In the compact case the tested column sits one cell
        // further in: its right edge is 1000 - 12 - 50 = 938 and its four rows start at 170, 220,
        // 270 and 320. The wide case tests seven rows, 44 apart, from 260 to 524.
        for (int row = 0; row < 7; ++row) {
            const float top = c.strip_y + row * (c.strip_s + 6.0f);
            const float right = view.x - 12.0f - (c.compact ? c.strip_s + 6.0f : 0.0f);
            if (c.compact && row > 3) continue;
            EXPECT_FALSE(overlap(lr, {right - c.strip_s, top, c.strip_s, c.strip_s})) << "row " << row;
        }
    }
}

// Where a label's text is drawn, line by line, in global design units: the lines
// it shapes, placed by its alignment inside its box.
std::vector<glm::vec4> ink(const Label* l) {
    const glm::vec4 box = l->global_rect();
    // Shaping at the box's own width breaks the text where the label would break it, so a long
    // line that wraps gives several rects.
    const auto& lines = l->lines(box.z);
    // The full height is needed before the first line can be placed, since centred and
    // bottom-aligned text start from it.
    float h = 0.0f;
    for (const auto& line : lines)
        h += line.height();
    float y = box.y;
    // A text block taller than its box makes this negative and starts above the box. The spill
    // then shows up in the overlap test instead of being cut off.
    if (l->vertical_alignment == VAlign::CENTER) y += (box.w - h) * 0.5f;
    if (l->vertical_alignment == VAlign::BOTTOM) y += box.w - h;
    std::vector<glm::vec4> out;
    for (const auto& line : lines) {
        float x = box.x;
        // The same holds sideways: a line wider than its box sticks out on both sides when
        // centred, and to the left when right-aligned.
        if (l->horizontal_alignment == HAlign::CENTER) x += (box.z - line.width) * 0.5f;
        if (l->horizontal_alignment == HAlign::RIGHT) x += box.z - line.width;
        out.push_back({x, y, line.width, line.height()});
        y += line.height();
    }
    return out;
}

// Writes a rect as "x,y WxH" for the failure messages.
std::string rect_text(glm::vec4 r) {
    return testing::PrintToString(r.x) + "," + testing::PrintToString(r.y) + " " + testing::PrintToString(r.z) + "x" +
           testing::PrintToString(r.w);
}

// Every line and button the HUD shows while driving, with the longest texts they
// carry, on the seven window shapes: on screen and clear of each other.
TEST_F(HudWorld, LinesNeverOverlapOnSevenShapes) {
    struct Shape {
        int w, h;
        bool touch;
    };
    const Shape shapes[] = {{1280, 720, false}, {1920, 1080, false}, {1024, 768, true}, {768, 1024, true},
                            {844, 390, true},   {667, 375, true},    {390, 844, true}};
    // The counter is turned on before the texts are set because its label gets one too, and the
    // ASSERT stops the test if there is no label to write to.
    world->set_fps_counter(true);
    ASSERT_TRUE(world->fps_label);
    world->speed_label->text = "188 km/h";
    world->mode_label->text = "NORMAL  •  hold Shift for TURBO";
    world->place_label->text = "Kathgodam • Terai Plain";
    world->next_vp_label->text = "Next viewpoint: Hanuman Garhi • 12.3 km";
    world->clock_label->text = "23:59";
    world->player_label->text = "Wwwwwwwwwwwwwwww"; // the widest sixteen letters
    world->dest_label->text = "Nainital  •  31.2 km left";
    world->next_label->text = "Next: Jeolikot  •  12.3 km";
    world->fps_label->text = "144 fps";
    for (const Shape& c : shapes) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.touch ? " with touch" : ""));
        // The order matters: set the flag, let _apply_quality act on it, then lay out in window().
        // A layout made earlier would still be the one for the previous input mode.
        world->force_touch = c.touch;
        world->_apply_quality();
        // As a drive shows them: key hints on, the Get Out button without touch.
        world->help_label->set_visible(!c.touch);
        world->mode_button->set_visible(!c.touch);
        window(c.w, c.h);
        const glm::vec2 view = gui->view_size();
        std::vector<std::pair<std::string, glm::vec4>> boxes;
        // Labels count by the text they draw, because their boxes can be much wider than the
        // words. Hidden, fully transparent and empty labels draw nothing and are left out.
        for (Label* l : {world->speed_label, world->vehicle_label, world->mode_label, world->place_label,
                         world->next_vp_label, world->clock_label, world->player_label, world->dest_label,
                         world->next_label, world->help_label, world->fps_label})
            if (l->is_visible_in_tree() && l->modulate.a > 0.0f && !l->shown_text().empty())
                for (const glm::vec4& line : ink(l))
                    boxes.emplace_back(l->name(), line);
        // Buttons and the map panel count with their whole rect, since all of it can be pressed.
        for (Control* b : {static_cast<Control*>(world->mode_button), static_cast<Control*>(world->back_button),
                           world->minimap_panel})
            if (b->is_visible_in_tree()) boxes.emplace_back(b->name(), b->global_rect());
        // Without a minimum, a HUD with nearly everything hidden would pass with nothing to
        // compare.
        ASSERT_GE(boxes.size(), 6u);
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(inside(boxes[i].second, view)) << boxes[i].first;
            // Lines of one wrapped label share its name and are not compared with each other. The
            // pieces therefore need different names, or a real overlap between two of them would
            // be skipped.
            for (size_t j = i + 1; j < boxes.size(); ++j)
                if (boxes[i].first != boxes[j].first)
                    EXPECT_FALSE(overlap(boxes[i].second, boxes[j].second))
                        << boxes[i].first << " " << rect_text(boxes[i].second) << " and " << boxes[j].first << " "
                        << rect_text(boxes[j].second);
        }
    }
    world->force_touch = false;
    world->_apply_quality();
}

TEST_F(HudWorld, KitScreensFitTheViewWithTouchSizedButtons) {
    auto* layer = tree.root()->add<UiLayer>("Screen", 3);
    auto* panel = layer->add<Panel>("Panel");
    auto* col = panel->add<VBoxContainer>("Column");
    col->set_full_rect();
    // The column fills the panel, so negative right and bottom offsets pull those edges in and
    // leave a margin of 16 on each side.
    col->set_offsets({16, 16, -16, -16});
    col->add_child(UiKit::header("Settings", [] {}));
    std::vector<Button*> buttons;
    for (const char* t : {"Resume", "Main menu", "Controls"})
        buttons.push_back(static_cast<Button*>(col->add_child(UiKit::button(t, "normal"))));
    buttons.push_back(static_cast<Button*>(col->add_child(UiKit::tile("Photos", "camera"))));
    auto* edit = static_cast<LineEdit*>(col->add_child(UiKit::line_edit("Your name")));
    // The Back button is made inside the kit's header, so it is looked up by name through the
    // whole column.
    buttons.push_back(static_cast<Button*>(col->find_child("Back", true)));
    // Called once, before the windows change, so the panel has to refit itself on every later
    // resize.
    UiKit::fit(panel, {900, 640});
    for (glm::ivec2 w : {glm::ivec2(800, 450), glm::ivec2(1280, 720), glm::ivec2(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << w.x << " x " << w.y);
        window(w.x, w.y);
        const glm::vec2 view = gui->view_size();
        EXPECT_TRUE(inside(panel->global_rect(), view));
        // The panel keeps its 640 units where they fit and otherwise leaves 24 free: 562.5 - 24 =
        // 538.5 in the smallest window, 640 in the other two.
        EXPECT_NEAR(panel->size().y, std::min(640.0f, view.y - 24.0f), 0.01f);
        for (Button* b : buttons)
            EXPECT_GE(b->size().y, 44.0f) << b->name();
        EXPECT_GE(edit->size().y, 44.0f);
    }
}

TEST_F(HudWorld, ToastShowsMarkupInNamesAsText) {
    const std::string name = "[img=9x9]x.png[/img]";
    world->_show_toast_line("Reached " + name + "  •  00:42");
    ASSERT_TRUE(world->toast_label->visible());
    std::string shown;
    // An empty image_path shows that no picture was even asked for, which a null image alone would
    // not. Joining the pieces then proves that the brackets of the name came through as plain
    // text.
    for (const RichTextLine::Item& it : world->toast_label->items()) {
        EXPECT_FALSE(it.image) << "a picture came out of a name";
        EXPECT_TRUE(it.image_path.empty());
        shown += it.text;
    }
    EXPECT_EQ(shown, "Reached " + name + "  •  00:42");

    // The game's own coin picture still goes in, at 22 units.
    world->_show_toast_line("{c} +50  •  [color=#ff0000]Bob[/color]");
    // The coin must be the first item, so the loop below starts at 1 and gathers only the text
    // after it.
    const auto items = world->toast_label->items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].image_path, "assets/ui/bf_coin.png");
    EXPECT_EQ(items[0].image_size, glm::vec2(22, 22));
    std::string rest;
    for (size_t i = 1; i < items.size(); ++i) {
        rest += items[i].text;
        // The colour tag stays readable text, so the pieces keep the label's own colour and none
        // turns red.
        EXPECT_EQ(items[i].color, world->toast_label->look.color);
    }
    EXPECT_EQ(rest, " +50  •  [color=#ff0000]Bob[/color]");

    // Keys are translated before the line is made.
    Lang::set_language(Lang::HINDI);
    world->_show_toast_line("Microphone off");
    EXPECT_EQ(world->toast_label->text, "माइक बंद");
    // Every {c} is replaced, not just the first, and the second argument sets both sides of the
    // picture.
    EXPECT_EQ(World::coin_text("{c}{c}", 16),
              "[img=16x16]assets/ui/bf_coin.png[/img][img=16x16]assets/ui/bf_coin.png[/img]");
}

TEST_F(HudWorld, DistanceLeftAndNextViewpoint) {
    straight_road();
    // The boot parks the car and the bike; these checks start without them.
    world->car = world->bike = world->active_vehicle = nullptr;
    EXPECT_FLOAT_EQ(world->km_to_nainital(), 0.0f); // no vehicle
    Vehicle* car = vehicle("Car", "suv");
    world->car = world->active_vehicle = car;
    // Point 4 is 4 km along the 9 km road. The 3 m to the side stand for a car in its lane and
    // must hardly change the distance.
    car->set_position(world->road_points[4] + glm::vec3(3, 0, 0));
    EXPECT_NEAR(world->km_to_nainital(), 5.0f, 0.5f);
    // The car is 800 m beyond the last point, and the distance stops at zero instead of going
    // negative.
    car->set_position(world->road_points.back() + glm::vec3(0, 0, -800));
    EXPECT_FLOAT_EQ(world->km_to_nainital(), 0.0f);

    car->set_position(world->road_points[2]);
    // Point 2 lies 2000 m along the road, so each viewpoint's distance is this plus its lead over
    // the car.
    const float d = 2000.0f;
    struct Case {
        std::vector<float> ahead; // road distances of the viewpoints, relative to the car
        std::string line;
    };
    // A viewpoint 25 m ahead already counts as reached, while one at 26 m is still named, rounded
    // to 0.0 km. The nearest one ahead wins whatever its place in the list: VP2 at 600 m beats VP1
    // at 1500 m, and VP0 is behind. On a tie the earlier entry stays.
    const Case cases[] = {
        {{25.0f}, ""},
        {{26.0f}, "Next viewpoint: VP0 • 0.0 km"},
        {{-500.0f, 1500.0f, 600.0f}, "Next viewpoint: VP2 • 0.6 km"},
        {{700.0f, 700.0f}, "Next viewpoint: VP0 • 0.7 km"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        world->viewpoints.clear();
        for (size_t i = 0; i < c.ahead.size(); ++i) {
            World::Viewpoint vp;
            vp.name = "VP" + std::to_string(i);
            vp.road_dist = d + c.ahead[i];
            world->viewpoints.push_back(vp);
        }
        // The old text makes sure the updater really clears the line when nothing is ahead,
        // instead of leaving it untouched.
        world->next_vp_label->text = "stale";
        world->_update_next_vp_label();
        EXPECT_EQ(world->next_vp_label->text, c.line);
    }

    // Driving a road laid out like the climb's end: points 20 m apart, Mall Road on
    // from its end, the viewpoints in their list order (Snow View fourth, though it
    // comes before Lake View on the road). Each one is named until it is 25 m ahead.
    world->road_points.clear();
    // A hundred points 20 m apart make a road of 1980 m.
    for (int i = 0; i < 100; ++i)
        world->road_points.push_back({5000.0f, 600.0f, 20000.0f - 20.0f * i});
    world->mall_points.clear();
    // The first Mall Road point is the road's last one, and the rest turn off along x. Distances
    // carry on from 1980 m, so mall point 5 is at 2080 m and point 9 at 2160 m.
    for (int i = 0; i < 10; ++i)
        world->mall_points.push_back({5000.0f + 20.0f * i, 600.0f, 20000.0f - 20.0f * 99});
    // Both tables must be rebuilt before _road_dist_of is called below, or the viewpoints would be
    // measured along the old straight road.
    world->road_cumdist = World::_cumdist(world->road_points);
    world->road_total = world->road_cumdist.back();
    world->mall_cumdist = World::_cumdist(world->mall_points);
    const std::pair<const char*, glm::vec3> vps[] = {{"High Ridge", world->road_points[10]},
                                                     {"Lake View", world->road_points[80]},
                                                     {"Mall Road", world->mall_points[5]},
                                                     {"Snow View", world->road_points[60]},
                                                     {"Lake End", world->mall_points[9]}};
    world->viewpoints.clear();
    for (const auto& [name, pos] : vps) {
        World::Viewpoint vp;
        vp.name = name;
        vp.pos = pos;
        vp.road_dist = world->_road_dist_of(pos);
        world->viewpoints.push_back(vp);
    }
    struct Drive {
        glm::vec3 at;
        const char* line;
    };
    // The road runs along z, so x is sideways. On Mall Road, which runs along x, the cases shift z
    // instead.
    const glm::vec3 lane(3.0f, 0.0f, 0.0f);
    // Snow View is at 1200 m. From point 58, at 1160 m, it is 40 m ahead and still named. From
    // point 59, at 1180 m, only 20 m are left, so the line moves on to Lake View at 1600 m, 420 m
    // ahead, shown as 0.4 km.
    const Drive drives[] = {
        {world->road_points[0] + lane, "Next viewpoint: High Ridge • 0.2 km"},
        {world->road_points[10] + lane, "Next viewpoint: Snow View • 1.0 km"},
        {world->road_points[35] + lane, "Next viewpoint: Snow View • 0.5 km"},
        {world->road_points[58] + lane, "Next viewpoint: Snow View • 0.0 km"},
        {world->road_points[59] + lane, "Next viewpoint: Lake View • 0.4 km"},
        {world->road_points[60] + lane, "Next viewpoint: Lake View • 0.4 km"},
        {world->road_points[78] + lane, "Next viewpoint: Lake View • 0.0 km"},
        {world->road_points[79] + lane, "Next viewpoint: Mall Road • 0.5 km"},
        {world->mall_points[3] + glm::vec3(0.0f, 0.0f, 3.0f), "Next viewpoint: Mall Road • 0.0 km"},
        {world->mall_points[5] + glm::vec3(0.0f, 0.0f, 3.0f), "Next viewpoint: Lake End • 0.1 km"},
        {world->mall_points[9], ""},
    };
    for (const Drive& dr : drives) {
        SCOPED_TRACE(testing::Message() << "car at " << world->_road_dist_of(dr.at) << " m");
        car->set_position(dr.at);
        world->next_vp_label->text = "stale";
        world->_update_next_vp_label();
        EXPECT_EQ(world->next_vp_label->text, dr.line);
    }
}

TEST_F(HudWorld, PlaceNamesAndVehicleLine) {
    // These are the lake's x and z. Height is the y of the positions below.
    world->lake_center = {8000.0f, 6000.0f};
    world->car = world->bike = world->active_vehicle = nullptr;
    struct Case {
        glm::vec3 pos;
        const char* name;
    };
    // The first two differ only in height, 1831 against 1829, and land on either side of the
    // town's lower limit. The third is high enough but 1800 m from the lake. At 819 the plain's
    // name wins even right over the lake centre.
    const Case cases[] = {
        {{8000, 1831, 7000}, "Nainital"},
        {{8000, 1829, 7000}, "The Climb • NH-109"},
        {{9800, 1900, 6000}, "The Climb • NH-109"},
        {{8000, 819, 6000}, "Kathgodam • Terai Plain"},
        {{0, 819, 27000}, "Kathgodam • Terai Plain"},
        {{0, 1200, 27000}, "Uttarakhand Hills"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(world->_place_name(c.pos), c.name);

    // With no vehicle the line falls back to a fixed "4x4 SUV". Once a car is active, the name
    // comes out in capitals as "4X4 SUV".
    world->_update_vehicle_label();
    EXPECT_EQ(world->vehicle_label->text, "4x4 SUV — press V for the bike");
    Vehicle* car = vehicle("Car", "suv");
    Vehicle* bike = vehicle("Bike", "roadster");
    world->car = world->active_vehicle = car;
    world->bike = bike;
    world->_update_vehicle_label();
    EXPECT_EQ(world->vehicle_label->text, "4X4 SUV — press V for the bike");
    // The name follows the active vehicle, and the hint offers the other one.
    world->active_vehicle = bike;
    world->_update_vehicle_label();
    EXPECT_EQ(world->vehicle_label->text, "ROADSTER — press V for the 4x4");
    // Here the flag alone is enough, as touch_wanted() and the label's updater need no
    // _apply_quality in between.
    world->force_touch = true;
    EXPECT_TRUE(world->touch_wanted());
    world->_update_vehicle_label();
    EXPECT_EQ(world->vehicle_label->text, "ROADSTER  •  SWAP for the 4x4");
}

// In Hindi the HUD names places in Devanagari (the town's own name from the
// place data, the regions from the table) and the vehicle line is Hindi through
// and through; Hinglish keeps the Latin names.
TEST_F(HudWorld, HindiShowsPlacesAndVehiclesInDevanagari) {
    if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
    // The Hindi town names come from the loaded place data, so this has to run before place_text
    // is asked for them.
    world->_load_data();
    Vehicle* car = vehicle("Car", "suv");
    Vehicle* bike = vehicle("Bike", "roadster");
    world->car = world->active_vehicle = car;
    world->bike = bike;
    struct Case {
        int lang;
        const char* place;
        const char* shown;
    };
    // The numbers are the languages: 0 English, 1 Hindi, 2 Hinglish. Hinglish leaves names alone
    // but still translates the words around them, so "Terai Plain" becomes "Terai ka maidaan".
    const Case places[] = {
        {1, "Nainital", "नैनीताल"},
        {1, "Kathgodam • Terai Plain", "काठगोदाम • तराई का मैदान"},
        {1, "The Climb • NH-109", "चढ़ाई • एनएच-109"},
        {1, "Uttarakhand Hills", "उत्तराखंड की पहाड़ियाँ"},
        {1, "Jeolikote", "ज्योलीकोट"},
        // The game's own sites, not in the place data.
        {1, "High Ridge", "हाई रिज"},
        {1, "Kathgodam Yatri Shed", "काठगोदाम यात्री शेड"},
        {2, "High Ridge", "High Ridge"},
        {2, "Nainital", "Nainital"},
        {2, "Jeolikote", "Jeolikote"},
        {2, "Kathgodam • Terai Plain", "Kathgodam • Terai ka maidaan"},
        {0, "Nainital", "Nainital"},
    };
    for (const Case& c : places) {
        Lang::set_language(c.lang);
        EXPECT_EQ(world->place_text(c.place), c.shown) << c.place << " in " << c.lang;
    }

    // The next viewpoint's line: the name and the unit in Hindi.
    Lang::set_language(1);
    car->set_position(world->road_points[2]);
    World::Viewpoint vp;
    vp.name = "High Ridge";
    // Measured from the car's own road distance, the lead is 600 m whatever the shape of the baked
    // road.
    vp.road_dist = world->_road_dist_of(car->global_position()) + 600.0f;
    // Replacing the whole list keeps a nearer viewpoint of the world from being named instead.
    world->viewpoints = {vp};
    world->_update_next_vp_label();
    EXPECT_EQ(world->next_vp_label->text, "अगला व्यू पॉइंट: हाई रिज • 0.6 किमी");

    // The corner map's names follow a switch at once, not at its next redraw.
    ASSERT_TRUE(world->minimap);
    world->minimap->places = {{"Jeolikote", "village", glm::vec3(0.0f), 0.0f, true, "Jeolikote"}};
    world->on_language_changed();
    EXPECT_EQ(world->minimap->places[0].label(), "ज्योलीकोट");
    // Going back to English shows that the label is made again from the name and not from the
    // Hindi text it held.
    Lang::set_language(0);
    world->on_language_changed();
    EXPECT_EQ(world->minimap->places[0].label(), "Jeolikote");

    Lang::set_language(1);
    world->_update_vehicle_label();
    EXPECT_EQ(world->vehicle_label->text, "4×4 एसयूवी — बाइक के लिए V दबाएँ");
    world->active_vehicle = bike;
    world->_update_vehicle_label();
    EXPECT_EQ(world->vehicle_label->text, "रोडस्टर — एसयूवी के लिए V दबाएँ");
    Lang::set_language(2);
    world->active_vehicle = car;
    world->_update_vehicle_label();
    EXPECT_EQ(world->vehicle_label->text, "4X4 SUV — bike ke liye V dabao");
}

// With the touch controls shown, an upright view asks for the phone sideways; a
// sideways one, or keys, does not.
TEST_F(HudWorld, RotateHintOnAnUprightTouchView) {
    Vehicle* car = vehicle("Car", "suv");
    world->car = world->active_vehicle = car;
    world->state = World::State::DRIVING;
    struct Case {
        int w, h;
        bool touch, shown;
    };
    // The 768 x 1024 shape comes with and without touch, so an upright view alone must not bring
    // up the hint.
    for (const Case& c : {Case{390, 844, true, true}, Case{844, 390, true, false}, Case{768, 1024, true, true},
                          Case{768, 1024, false, false}, Case{1280, 720, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (c.touch ? " with touch" : ""));
        world->force_touch = c.touch;
        world->_apply_quality();
        window(c.w, c.h);
        // The hint's visibility is set in this update, so it runs after window() has given the
        // view its new shape.
        world->_update_play_lines(1.0f / 60.0f);
        EXPECT_EQ(world->rotate_hint->visible(), c.shown);
    }
    world->force_touch = false;
    world->_apply_quality();
    world->state = World::State::TITLE;
}

// Held against something for a while, the driver is told once how to get out;
// moving again (or letting go) clears it for the next time.
TEST_F(HudWorld, StuckVehicleSaysHowToGetOutOnce) {
    Vehicle* car = vehicle("Car", "suv");
    world->car = world->active_vehicle = car;
    world->state = World::State::DRIVING;
    const std::string hint = "Stuck — back out with S, or press R for the road";
    // One second is below the limit, so nothing may show yet.
    car->stuck_t = 1.0f;
    world->_update_play_lines(1.0f / 60.0f);
    EXPECT_FALSE(world->toast_label->visible());
    // The limit itself already counts as stuck.
    car->stuck_t = Vehicle::STUCK_HINT_S;
    world->_update_play_lines(1.0f / 60.0f);
    ASSERT_TRUE(world->toast_label->visible());
    EXPECT_NE(world->toast_label->text.find(hint), std::string::npos);
    // Another toast takes the hint's place, so a second telling would be noticed by its text
    // coming back.
    world->toast("Something else");
    car->stuck_t = 3.0f;
    world->_update_play_lines(1.0f / 60.0f);
    EXPECT_EQ(world->toast_label->text.find(hint), std::string::npos) << "told once";
    // The update has to see a zero once to forget that it has told the driver. Going straight from
    // 3.0 to 2.0 would still count as the same time stuck.
    car->stuck_t = 0.0f;
    world->_update_play_lines(1.0f / 60.0f);
    car->stuck_t = 2.0f;
    world->_update_play_lines(1.0f / 60.0f);
    EXPECT_NE(world->toast_label->text.find(hint), std::string::npos) << "stuck again, told again";
    world->state = World::State::TITLE;
}

TEST_F(HudWorld, ButtonsAndTheCornerMapRunTheirActions) {
    std::vector<std::string> ran;
    // The id is captured by value, as a reference would outlive the loop variable. The list is
    // captured by reference, so these actions may run only while this test's body does.
    for (const char* id : {"f", "back_to_road", "pose3", "big_map"})
        world->hud_actions[id] = [&ran, id]() { ran.push_back(id); };
    world->mode_button->pressed.emit();
    world->back_button->pressed.emit();
    static_cast<Button*>(world->pose_row->find_child("Pose3", true))->pressed.emit();
    // The corner map's panel is itself a button, held as a plain Control, hence the cast.
    static_cast<Button*>(world->minimap_panel)->pressed.emit();
    // An id without an action is ignored: it must neither crash nor add to the list.
    world->_on_touch_action("no such action");
    world->mp_leave_button->pressed.emit(); // nobody registered: nothing
    // Comparing the whole list checks the order too, and that each press ran its action exactly
    // once.
    EXPECT_EQ(ran, (std::vector<std::string>{"f", "back_to_road", "pose3", "big_map"}));
    // HUD buttons never take the keyboard focus; the map ignores the pointer.
    EXPECT_EQ(world->mode_button->focus_mode, FocusMode::NONE);
    // The map lies on the panel's button, so it has to let the pointer through for a press on the
    // picture to open the big map.
    EXPECT_EQ(world->minimap->mouse_filter, MouseFilter::IGNORE);
    EXPECT_EQ(world->minimap_panel->tooltip_text, "Open the map");
    // Icons come from the baked assets, so the button may lack one only where those are absent.
    EXPECT_TRUE(UiKit::has_icon(world->mode_button) || !baked.have_assets());
    // The map got the roads and the viewpoints of the world.
    EXPECT_EQ(world->minimap->road_points.size(), world->road_points.size());
}
