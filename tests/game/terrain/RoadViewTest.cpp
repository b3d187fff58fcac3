// Road ribbons and guardrails over small road bakes.
#include <cmath>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "game/terrain/RoadView.h"
#include "TerrainFixture.h"

using namespace hv;
using hvtest::DataFolder;
using hvtest::Sec;

namespace {

// Lays small straight roads over ground at this height and compares what RoadView builds with
// distances worked out by hand. A Roads writes its bake through DataFolder, loads it into
// TerrainData and points the view at that. A test then calls build() for the ribbons or
// build_guardrails() for rails and posts, neither of which needs the other first, and finds the
// results by child name. The reach of a ribbon and the reading of the guardrail file are static
// calls, tested without a Roads.
constexpr float GROUND = 500.0f;

// Two roads: "main" along +x at z = 1000 (40 sections), "mall" along +x at z = 3000.
struct Roads {
    DataFolder data;
    TerrainData t;
    // Holds a pointer to t, so it is declared after t and destroyed before it. A copied Roads
    // would have a view still pointing at the first one's terrain.
    RoadView view;
    // Tests pass their own main sections to vary the bed, or with_points = false to leave out the
    // list that guardrail spans are indexed by.
    explicit Roads(bool with_points = true, std::vector<Sec> main = hvtest::straight(1000, 1000, 40, GROUND + 1)) {
        std::vector<Sec> secs = main;
        for (const Sec& s : hvtest::straight(1000, 3000, 10, GROUND + 2))
            secs.push_back(s);
        // Each pair is a road's first section and its count, so with the default main road they
        // are {0, 40} and {40, 10}.
        json meta = hvtest::surface_meta({{0, int(main.size())}, {int(main.size()), 10}});
        meta["roads"][1]["width"] = 6.0;
        if (with_points) {
            // Point i of the main road's list sits at section i.
            json mps = json::array();
            // With point and section numbers equal, the span indices in the tests can be read
            // directly as sections.
            for (size_t i = 0; i < main.size(); ++i)
                mps.push_back(i);
            meta["main_point_section"] = mps;
        }
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(hvtest::load_world(t, data, GROUND, secs, meta));
        view.terrain = &t;
    }
    MeshInstance* ribbon(const char* name) { return view.find<MeshInstance>(name, false); }
};

// Nothing is checked here, so tests can also make reversed or negative spans. A null side leaves
// the key out altogether.
json span(long long a, long long b, const char* side = "right") {
    json s = {{"start_idx", a}, {"end_idx", b}};
    if (side) s["side"] = side;
    return s;
}

} // namespace

TEST(RoadView, OneRibbonPerRoadAndOnlyMainIsMarked) {
    Roads r;
    r.view.build();
    ASSERT_EQ(r.view.materials().size(), 2u);
    MeshInstance* main = r.ribbon("Road_main");
    MeshInstance* mall = r.ribbon("Road_mall");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(mall, nullptr);
    EXPECT_FLOAT_EQ(main->material_override()->get_float("centre_line"), 1.0f);
    EXPECT_FLOAT_EQ(main->material_override()->get_float("edge_lines"), 1.0f);
    EXPECT_FLOAT_EQ(mall->material_override()->get_float("centre_line"), 0.0f);
    EXPECT_FLOAT_EQ(mall->material_override()->get_float("edge_lines"), 0.0f);
    EXPECT_EQ(main->material_override()->get_vec("asphalt_color"), glm::vec4(0.29f, 0.29f, 0.30f, 1.0f));
    EXPECT_EQ(mall->material_override()->get_vec("asphalt_color"), glm::vec4(0.31f, 0.295f, 0.28f, 1.0f));
    // Mall Road is 6 m wide: u is measured in its own half width.
    EXPECT_FLOAT_EQ(mall->material_override()->get_float("shoulder_u"), (3.0f + 1.6f) / 3.0f);
    // The cut lies 8.5 m from the centre whatever the road's width: u is about 2.83 here and 2.43
    // on the 7 m main road.
    EXPECT_FLOAT_EQ(mall->material_override()->get_float("cut_u"), 8.5f / 3.0f);
    EXPECT_FALSE(main->cast_shadow());
    // One row per section and an apron row past each end.
    EXPECT_EQ(main->mesh()->positions.size(), 42u * 7);
    // 42 rows leave 41 strips between them, and seven vertices across make six quads, or 12
    // triangles, in each.
    EXPECT_EQ(main->mesh()->triangle_count(), 41u * 12);
}

TEST(RoadView, RibbonFollowsTheBedAndTucksItsEdgesUnderTheGround) {
    std::vector<Sec> secs = hvtest::straight(1000, 1000, 40, GROUND + 1);
    for (Sec& s : secs) {
        s.el = -0.1f;
        s.er = 0.2f;
    }
    Roads r(true, secs);
    r.view.build();
    const Mesh& m = *r.ribbon("Road_main")->mesh();
    const int i = 20; // a section in the middle
    const Sec& s = secs[i];
    // A row is seven vertices from left to right: outer reach, shoulder, edge, centre, edge,
    // shoulder, outer reach. Row i belongs to section i, as the aprons are stored after all the
    // sections.
    const glm::vec3* row = &m.positions[size_t(i) * 7];
    // Centre vertex: the bed height that height_at answers there.
    EXPECT_FLOAT_EQ(row[3].y, s.cy + 0.03f);
    EXPECT_NEAR(row[3].y, r.t.height_at(s.cx, s.cz), 1e-4);
    // The two edges are given unequal offsets so that swapped sides would show: with the 0.03 m
    // lift they stand 0.07 m below and 0.23 m above the centre's bed height.
    EXPECT_FLOAT_EQ(row[2].y, s.cy - 0.1f + 0.03f);
    EXPECT_FLOAT_EQ(row[4].y, s.cy + 0.2f + 0.03f);
    // The shoulder's outer vertex drops 0.12 m from the road edge beside it.
    EXPECT_FLOAT_EQ(row[5].y, s.cy + 0.2f - 0.12f + 0.03f);
    EXPECT_FLOAT_EQ(row[0].y, GROUND - 0.08f);
    // Right is +z for a road along +x; the straight road reaches cut + overlap.
    EXPECT_NEAR(row[6].z - s.cz, 8.95f, 1e-3);
    EXPECT_NEAR(row[0].z - s.cz, -8.95f, 1e-3);
    EXPECT_NEAR(row[5].z - s.cz, 3.5f + 1.6f, 1e-3);
    const glm::vec2* uv = &m.uvs[size_t(i) * 7];
    // The outermost vertex lies at 8.95 m, yet its u stays at the 8.5 m cut; the 0.45 m overlap
    // does not count in it.
    EXPECT_FLOAT_EQ(uv[0].x, -8.5f / 3.5f);
    EXPECT_FLOAT_EQ(uv[2].x, -1.0f);
    EXPECT_FLOAT_EQ(uv[5].x, (3.5f + 1.6f) / 3.5f);
    EXPECT_FLOAT_EQ(uv[6].y, s.dist);
    // The aprons carry the end rows on along the road and down under the ground.
    struct End {
        // Rows 0 to 39 are the sections, so the apron before the start is row 40 and the one past
        // the end is row 41.
        size_t row, apron;
        float dx;
    } ends[] = {{0, 40, -RoadView::END_APRON}, {39, 41, RoadView::END_APRON}};
    for (const End& e : ends) {
        SCOPED_TRACE(e.row);
        for (size_t k = 0; k < 7; ++k) {
            const glm::vec3 q = m.positions[e.row * 7 + k], a = m.positions[e.apron * 7 + k];
            EXPECT_NEAR(a.x - q.x, e.dx, 1e-3);
            EXPECT_NEAR(a.z, q.z, 1e-3);
            EXPECT_FLOAT_EQ(a.y, GROUND - 0.08f);
            // An unchanged u keeps each lengthwise line of the surface in its place across the
            // apron.
            EXPECT_FLOAT_EQ(m.uvs[e.apron * 7 + k].x, m.uvs[e.row * 7 + k].x);
        }
    }
    // An upward cross product means counter-clockwise winding seen from above; a triangle wound
    // the other way would vanish under back-face culling.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                        c = m.positions[m.indices[t + 2]];
        ASSERT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << t / 3 << " faces down";
    }
    EXPECT_EQ(m.normals[5], glm::vec3(0, 1, 0));
}

// On the inside of a bend the figures fit radius + 0.3 m, held between 5.3 m (3.5 + 1.6 + 0.2) and
// 8.95 m: radius 6 gives 6.3, while radius 2 would give 2.3 and is raised to 5.3. The outside
// keeps its full 8.95 m.
TEST(RoadView, OuterReachIsPulledInOnTheInsideOfTightBends) {
    struct Case {
        float radius;
        float left, right;
    } cases[] = {
        {6.0f, 8.95f, 6.3f},      // right bend: the right edge stops near its centre
        {2.0f, 8.95f, 5.3f},      // never inside the shoulder plus 0.2 m
        {0.0f, 5.3f, 8.95f},      // zero counts as a left bend
        {-7.0f, 7.3f, 8.95f},     // left bend
        {10000.0f, 8.95f, 8.95f}, // a straight stays at cut + overlap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        // A bare section holds the two half widths at 4 and 5 and the signed radius last, positive
        // for a right bend.
        const float sec[11] = {0, 0, 1, 0, 3.5f, 3.5f, 0, 0, 0, 0, c.radius};
        RoadView::Reach r = RoadView::outer_reach(sec, 1.6f, 8.5f);
        EXPECT_NEAR(r.left, c.left, 1e-4);
        EXPECT_NEAR(r.right, c.right, 1e-4);
    }
}

// The main road's list has 40 points, so 39 is the last usable end and 40 is refused. A bad span
// drops out alone: in the last case the first and third are still built.
TEST(RoadView, InvalidSpansAreSkippedAndNotCounted) {
    struct Case {
        const char* what;
        json segs;
        int built;
    } cases[] = {
        {"valid", json::array({span(2, 6)}), 1},
        {"end not after start", json::array({span(6, 6), span(7, 3)}), 0},
        {"negative start", json::array({span(-1, 4)}), 0},
        {"end at the end of the list", json::array({span(30, 40)}), 0},
        {"indices not whole numbers",
         json::array({{{"start_idx", "2"}, {"end_idx", 5}}, {{"start_idx", 2.5}, {"end_idx", 5}}}), 0},
        {"not an object", json::array({7, "x"}), 0},
        {"one of each", json::array({span(2, 6), span(9, 1), span(10, 39, "left")}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh view for each case, or the lookup by name could find rails left by an earlier
        // one.
        Roads r;
        EXPECT_EQ(r.view.build_guardrails(c.segs), c.built);
        EXPECT_EQ(r.view.find<MeshInstance>("Guardrails", false) != nullptr, c.built > 0);
    }
    // Without the point list a span cannot be turned into sections, and below, without a terrain
    // there are none at all; both build nothing.
    Roads no_points(false);
    EXPECT_EQ(no_points.view.build_guardrails(json::array({span(2, 6)})), 0);
    RoadView bare;
    EXPECT_EQ(bare.build_guardrails(json::array({span(2, 6)})), 0);
}

// Evenness goes by section number, not by place in the span: 4 to 14 has posts at 4, 6, 8, 10, 12
// and 14, while 5 to 15 has only five, from 6 to 14. The rail has ten quads either way.
TEST(RoadView, PostsStandAtEvenSections) {
    struct Case {
        int start;
        size_t posts;
    } cases[] = {{4, 6}, {5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Roads r;
        hvtest::LogCapture log;
        // 11 sections: start .. start + 10.
        ASSERT_EQ(r.view.build_guardrails(json::array({span(c.start, c.start + 10)})), 1);
        auto* posts = r.view.find<InstancedBatch>("GuardrailPosts", false);
        ASSERT_NE(posts, nullptr);
        EXPECT_EQ(posts->instance_count(), c.posts);
        EXPECT_TRUE(log.contains("road: guardrails on 1 hairpins, " + std::to_string(c.posts) + " posts"));
        EXPECT_EQ(r.view.find<MeshInstance>("Guardrails", false)->mesh()->triangle_count(), 20u);
    }
}

// A missing side means right, while a side that is neither word, such as "outside", is taken as
// left.
TEST(RoadView, RailStandsOnTheShoulderOfItsSideFacingTheRoad) {
    struct Case {
        const char* side; // null: the key is missing
        float z_sign;
    } cases[] = {{"right", 1.0f}, {"left", -1.0f}, {nullptr, 1.0f}, {"outside", -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side ? c.side : "(none)");
        Roads r;
        ASSERT_EQ(r.view.build_guardrails(json::array({span(4, 8, c.side)})), 1);
        const Mesh& m = *r.view.find<MeshInstance>("Guardrails", false)->mesh();
        // Five sections, 4 to 8 inclusive, with a lower and an upper vertex each.
        ASSERT_EQ(m.positions.size(), 10u);
        // 0.55 of the shoulder beyond the 3.5 m half width, right = +z.
        const float off = c.z_sign * (3.5f + 0.55f * 1.6f);
        EXPECT_NEAR(m.positions[0].z - 1000.0f, off, 1e-3);
        const float y = r.t.height_at(m.positions[0].x, m.positions[0].z);
        // The rail is a band 0.32 m high, from 0.5 m to 0.82 m above the ground at its own
        // position, not above the road bed.
        EXPECT_NEAR(m.positions[0].y, y + 0.5f, 1e-4);
        EXPECT_NEAR(m.positions[1].y, y + 0.82f, 1e-4);
        EXPECT_EQ(m.normals[0], glm::vec3(0, 0, -c.z_sign));
        // Front faces look where the normals point.
        glm::vec3 a = m.positions[m.indices[0]], b = m.positions[m.indices[1]], d = m.positions[m.indices[2]];
        EXPECT_GT(glm::dot(glm::cross(b - a, d - a), m.normals[0]), 0.0f);
        auto* posts = r.view.find<InstancedBatch>("GuardrailPosts", false);
        // Section 4 is even, so the first post shares it with the first rail vertices. It stands
        // 0.07 m farther from the road, behind the rail.
        EXPECT_NEAR(posts->instance(0).transform[3].z - 1000.0f, off + c.z_sign * 0.07f, 1e-3);
        EXPECT_NEAR(posts->instance(0).transform[3].y, y + 0.4f, 1e-4);
    }
}

TEST(RoadView, WithoutARoadBakeNothingIsBuilt) {
    RoadView v;
    TerrainData t;
    v.terrain = &t;
    hvtest::LogCapture log;
    v.build();
    EXPECT_TRUE(log.contains("road: no baked road surface"));
    EXPECT_EQ(v.child_count(), 0u);
    EXPECT_EQ(v.build_guardrails(json::array({span(0, 3)})), 0);
}

// The fallback of -1 tells a wetness that build() set to 0 from one that was not set. NaN is
// turned into 0 before it reaches a material.
TEST(RoadView, WetnessReachesEveryRoadMaterial) {
    Roads r;
    r.view.build();
    for (const auto& m : r.view.materials())
        EXPECT_FLOAT_EQ(m->get_float("wetness", -1.0f), 0.0f);
    r.view.set_wetness(0.7f);
    for (const auto& m : r.view.materials())
        EXPECT_FLOAT_EQ(m->get_float("wetness"), 0.7f);
    r.view.set_wetness(NAN);
    EXPECT_FLOAT_EQ(r.view.materials()[1]->get_float("wetness"), 0.0f);
}

TEST(RoadView, GuardrailFileOutcomes) {
    DataFolder data;
    hvtest::LogCapture log;
    // Nothing has been written to the folder yet, so this read must come before the cases.
    RoadView::GuardrailFile missing = RoadView::read_guardrails("data/guardrails.json");
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(log.contains("road: guardrails.json missing"));
    struct Case {
        const char* text;
        bool is_object;
        size_t spans;
    } cases[] = {
        {R"({"segments": [{"start_idx": 1, "end_idx": 3}]})", true, 1},
        {R"({"other": 1})", true, 0},
        {R"({"segments": "many"})", true, 0},
        {R"([1, 2])", false, 0},
        {"not json", false, 0},
    };
    // Each case overwrites the same file. Text that cannot be parsed still counts as found, and
    // segments is an array in every case, empty when the key is absent or of another type, so it
    // can go straight to build_guardrails().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        data.write("guardrails.json", c.text);
        RoadView::GuardrailFile f = RoadView::read_guardrails("data/guardrails.json");
        EXPECT_TRUE(f.found);
        EXPECT_EQ(f.is_object, c.is_object);
        EXPECT_TRUE(f.segments.is_array());
        EXPECT_EQ(f.segments.size(), c.spans);
    }
}
