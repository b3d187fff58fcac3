// The map's transforms (world to map and back, zoom about a point, pan), its
// guards, the label placement and the marks pinned to the edge.
#include <cmath>

#include <gtest/gtest.h>

#include "game/terrain/MinimapView.h"
#include "game/terrain/TerrainData.h"

using namespace hv;

namespace {

// A map view laid out at a given size without a UI around it.
struct Map {
    // The `detail` flag is set before the layout calls, so a map meant for detail mode is in that
    // mode from its first layout.
    explicit Map(glm::vec2 size, bool detail = false) {
        view.detail = detail;
        view.layout(size, true);
        view.set_layout_rect({0, 0}, size);
    }
    MinimapView view;
};

// Tolerance is in view units. Tests that zoom in pass a looser 1e-2, since float error in the 0 to
// 1 map coordinates is multiplied by the map's size and the zoom.
void expect_near(glm::vec2 a, glm::vec2 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

} // namespace

TEST(MinimapTransform, WorldToMapAndBack) {
    Map m({200, 230});
    expect_near(m.view.uv_to_view({0.5f, 0.5f}), {100, 115});
    expect_near(m.view._to_map({0, 0, 0}), {0, 0});
    // The height of 900 must play no part: x and z alone place the world's far corner at the
    // view's far corner.
    expect_near(m.view._to_map({TerrainData::WORLD_W, 900, TerrainData::WORLD_D}), {200, 230});
    for (glm::vec2 p : {glm::vec2(3, 7), glm::vec2(150, 20), glm::vec2(199, 229)})
        expect_near(m.view.uv_to_view(m.view.view_to_uv(p)), p);
    // Zooming about an off-middle point also moves the centre, so the round trip now covers scale
    // and shift together.
    m.view.zoom_at(3.0f, {40, 60});
    for (glm::vec2 p : {glm::vec2(3, 7), glm::vec2(150, 20)})
        expect_near(m.view.uv_to_view(m.view.view_to_uv(p)), p);
}

TEST(MinimapTransform, ZoomAboutAPointIsClampedAndKeepsThePointUnderIt) {
    struct Case {
        float z;
        float expect_zoom;
    };
    // The zoom argument is a target, not a factor: from 2, asking for 4 gives 4, not 8. Targets of
    // 20 and 0.5 are held to 14 and 1.
    for (Case c : {Case{20, 14}, Case{0.5f, 1}, Case{4, 4}, Case{14, 14}}) {
        Map m({400, 400}, true);
        m.view.zoom_at(2.0f, {200, 200});
        // Close enough to the middle that the centre is not stopped at its limits, which would let
        // the point slide.
        const glm::vec2 at{230, 180};
        const glm::vec2 uv = m.view.view_to_uv(at);
        m.view.zoom_at(c.z, at);
        EXPECT_FLOAT_EQ(m.view.zoom(), c.expect_zoom);
        expect_near(m.view.uv_to_view(uv), at, 1e-2f);
    }
    // Near the edge the centre stops at [0, 1] and the point may slide.
    Map m({400, 400});
    m.view.zoom_at(14.0f, {0, 0});
    EXPECT_GE(m.view.centre().x, 0.0f);
    EXPECT_GE(m.view.centre().y, 0.0f);
    // Nonsense leaves the map as it was.
    const glm::vec2 c = m.view.centre();
    m.view.zoom_at(NAN, {10, 10});
    m.view.zoom_at(3, {INFINITY, 10});
    m.view.pan({NAN, 0});
    m.view.look_at_world({NAN, 0, 0});
    EXPECT_FLOAT_EQ(m.view.zoom(), 14.0f);
    // NaN never equals itself, so this exact comparison also fails if a NaN has reached the
    // centre.
    EXPECT_EQ(m.view.centre(), c);
}

TEST(MinimapTransform, PanFollowsThePointerAndStaysInside) {
    Map m({300, 300});
    m.view.zoom_at(4.0f, {150, 150});
    const float u0 = m.view.centre().x;
    m.view.pan({120, 0});
    // At zoom 4 the 300-wide map spans 1200 units, so dragging 120 to the right moves the centre
    // left by 0.1, from 0.5 to 0.4.
    EXPECT_NEAR(m.view.centre().x, u0 - 120.0f / (4.0f * 300.0f), 1e-5f);
    // Each drag is worth a third of the map, so two reach the corner and the rest push against the
    // limit. The result is then exactly 0 and 1, with no drift.
    for (int i = 0; i < 50; ++i)
        m.view.pan({400, -400});
    EXPECT_EQ(m.view.centre(), glm::vec2(0.0f, 1.0f));
}

TEST(MinimapTransform, LookAtPutsTheMarkInTheMiddleAtAnyZoom) {
    for (float z : {1.0f, 2.5f, 14.0f}) {
        Map m({216, 247}, true);
        // Moves the centre off the middle first, so look_at_world has to replace an earlier
        // position.
        m.view.zoom_at(z, {30, 30});
        for (glm::vec3 p : {glm::vec3(12000, 0, 14000), glm::vec3(100, 0, 27000), glm::vec3(24300, 0, 0)}) {
            // Holds even for z = 0 at zoom 1: the centre may sit on the world's edge, leaving part
            // of the view beyond it.
            m.view.look_at_world(p);
            expect_near(m.view._to_map(p), {108, 123.5f}, 1e-2f);
        }
    }
}

TEST(MinimapTransform, DetailModeLetterboxesTheWorld) {
    Map m({800, 400}, true);
    // The height is the tighter fit here, so the width follows from the world's proportions and
    // the spare width is split equally between the two sides.
    const float w = 400.0f * TerrainData::WORLD_W / TerrainData::WORLD_D;
    expect_near(m.view.map_size(), {w, 400});
    expect_near(m.view.uv_to_view({0, 0}), {(800 - w) * 0.5f, 0});
    expect_near(m.view.uv_to_view({1, 1}), {(800 + w) * 0.5f, 400});
    // A tall view fits the width instead.
    Map tall({200, 800}, true);
    expect_near(tall.view.map_size(), {200, 200 * TerrainData::WORLD_D / TerrainData::WORLD_W});
    // The corner map stretches to its view.
    Map corner({132, 132});
    expect_near(corner.view.map_size(), {132, 132});
}

// No layout call is made, so the view has been given no size to divide by. Only finiteness is
// checked, not particular values.
TEST(MinimapTransform, UnlaidViewStaysFinite) {
    MinimapView v;
    const glm::vec2 p = v.uv_to_view({0.3f, 0.7f});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    const glm::vec2 uv = v.view_to_uv({5, 5});
    EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
    v.zoom_at(5.0f, {0, 0});
    v.pan({10, 10});
    EXPECT_TRUE(std::isfinite(v.centre().x) && std::isfinite(v.centre().y));
}

TEST(MinimapLabels, PlacementOrderSidesAndDrops) {
    // A fixed 6 units per character makes the results exact: "Bhowali" is 42 wide, "Jeolikote" 54.
    auto width = [](const std::string& s) { return 6.0f * static_cast<float>(s.size()); };
    // Crossing the right edge: the label starts left of its dot.
    auto edge = MinimapView::place_labels({{"Bhowali", {190, 50}, 2}}, 200, 9, width);
    ASSERT_EQ(edge.size(), 1u);
    // On the right the text would run from 195 to 237, past the width of 200, so it starts at 143
    // instead.
    EXPECT_FLOAT_EQ(edge[0].start.x, 190 - 42 - 5);
    EXPECT_FLOAT_EQ(edge[0].start.y, 53);
    EXPECT_EQ(edge[0].box, glm::vec4(190 - 47 - 1, 44, 44, 11));

    // Two that overlap: the lower number stays, the other goes left of its dot.
    auto two = MinimapView::place_labels({{"Jeolikote", {80, 50}, 2}, {"Nainital", {82, 52}, 0}}, 300, 9, width);
    ASSERT_EQ(two.size(), 2u);
    // Results come in order of priority number, not input order. "Nainital" takes 87 to 135;
    // "Jeolikote" would cover 85 to 139, so it moves to 21 to 75.
    EXPECT_EQ(two[0].name, "Nainital");
    EXPECT_FLOAT_EQ(two[0].start.x, 87);
    EXPECT_EQ(two[1].name, "Jeolikote");
    EXPECT_FLOAT_EQ(two[1].start.x, 80 - 54 - 5);

    // No room on the left either (it would start left of x = 1): dropped.
    auto dropped = MinimapView::place_labels({{"Jeolikote", {20, 50}, 2}, {"Nainital", {22, 52}, 0}}, 300, 9, width);
    // The left side would start at 20 - 54 - 5 = -39.
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].name, "Nainital");
}

TEST(MinimapLabels, WhichStopsAreLabelled) {
    Map m({200, 230});
    auto& pl = m.view.places;
    pl.push_back({"Kathgodam", "town", {2000, 0, 26000}, 40, true});
    pl.push_back({"Ranibagh", "village", {3000, 0, 24000}, 120, true});
    pl.push_back({"Far Hamlet", "village", {5000, 0, 20000}, 400, true});
    pl.push_back({"Hidden", "city", {6000, 0, 19000}, 10, false});
    pl.push_back({"Nainital", "town", {12000, 0, 8000}, 0, true});
    pl.push_back({"Camp", "hamlet", {9000, 0, 12000}, 50, true});
    // Asks for the candidates afresh on each call, so later changes to detail and zoom show. They
    // keep the order of `places`; sorting by priority is left to place_labels.
    auto names = [&]() {
        std::vector<std::string> out;
        for (auto& c : m.view.label_candidates())
            out.push_back(c.name + ":" + std::to_string(c.priority));
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Kathgodam:1", "Ranibagh:2", "Nainital:0"}));
    m.view.detail = true;
    // Detail mode alone adds no names; it takes the zoom below as well.
    EXPECT_EQ(names(), (std::vector<std::string>{"Kathgodam:1", "Ranibagh:2", "Nainital:0"}));
    m.view.zoom_at(2.0f, {100, 100});
    EXPECT_EQ(names(), (std::vector<std::string>{"Kathgodam:1", "Ranibagh:2", "Far Hamlet:2", "Nainital:0", "Camp:2"}));
}

TEST(MinimapFriends, FarFriendsArePinnedSevenUnitsIn) {
    Map m({200, 230});
    m.view.zoom_at(8.0f, {100, 115});
    MinimapView::Friend near_f;
    near_f.pos = {12150, 0, 13900};
    // Starts as true so that the call has to clear it for a friend inside the view.
    bool off = true;
    expect_near(m.view.friend_mark(near_f, &off), m.view._to_map(near_f.pos));
    EXPECT_FALSE(off);
    MinimapView::Friend far_f;
    far_f.pos = {24000, 0, 100};
    const glm::vec2 at = m.view.friend_mark(far_f, &off);
    EXPECT_TRUE(off);
    // The friend lies beyond the top right corner, so both axes are pinned: 200 - 7 = 193 across
    // and 7 down.
    expect_near(at, {193, 7});
}
