// The terrain view over small worlds: chunk kinds and their meshes, culling
// bounds, the height texture, and what places hand it (holes, fields, paint).
#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/core/Vfs.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "game/terrain/TerrainBody.h"
#include "TerrainFixture.h"
#include "game/terrain/TerrainView.h"

using namespace hv;
using hvtest::DataFolder;

namespace {

constexpr float CW = TerrainData::CELL_X * 30, CD = TerrainData::CELL_Z * 30;

// A hilly grid whose triangles are far from planar, so a wrong split shows.
float hill(int c, int r) { return 1000.0f + 40.0f * std::sin(c * 0.7f) * std::cos(r * 0.45f) + 0.3f * r; }

struct Fixture {
    DataFolder data;
    TerrainData t;
    // Writes the grid and a short road; `cut_maps` (may be null) goes into the bake.
    void load(const json& cut_maps, const std::string* cut_bin) {
        data.write("heights.bin", hvtest::grid_bytes(hill));
        json meta = hvtest::surface_meta({{0, 10}});
        if (!cut_maps.is_null()) meta["cut_maps"] = cut_maps;
        data.write("road_surface.json", Json::dump(meta));
        data.write("road_surface.bin", hvtest::sections_bytes(hvtest::straight(900, 1000, 10, 1000)));
        if (cut_bin) data.write("road_cut.bin", *cut_bin);
        ASSERT_TRUE(t.load_heights("data/heights.bin"));
        ASSERT_TRUE(t.load_road_surface("data/road_surface.json", "data/road_surface.bin"));
    }
};

// Two refined chunks, (1, 1) and (0, 2), with a pair outside the world between
// them that still takes its map's place in the file.
json two_chunk_maps() {
    return {{"chunk_cells", 30}, {"width", 4}, {"height", 2}, {"chunks", {{1, 1}, {30, 4}, {0, 2}}}};
}
std::string two_chunk_bin() {
    std::string b;
    for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 8; ++i)
            b.push_back(char(m * 100 + i));
    return b;
}

MeshInstance* chunk(TerrainView& v, int cx, int cz) {
    return v.find<MeshInstance>("Chunk_" + std::to_string(cx) + "_" + std::to_string(cz), false);
}

float unpack(const Image& img, int c, int r) {
    glm::u8vec4 p = img.pixel(c, r);
    uint32_t bits = uint32_t(p.r) | uint32_t(p.g) << 8 | uint32_t(p.b) << 16 | uint32_t(p.a) << 24;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

} // namespace

TEST(TerrainView, WithoutCutMapsEveryChunkIsCoarseAndSharesTheBaseMaterial) {
    Fixture f;
    f.load(json(), nullptr);
    hvtest::LogCapture log;
    TerrainView v;
    v.build(f.t);
    EXPECT_EQ(v.fine_chunks, 0);
    EXPECT_EQ(v.coarse_chunks, 900);
    EXPECT_TRUE(log.contains("terrain: 0 fine + 900 coarse chunks, 1620k triangles"));
    ASSERT_EQ(v.materials().size(), 1u);
    EXPECT_EQ(v.materials()[0], v.material);
    // 900 chunks, and the 36 merged far regions of 5 x 5 chunks beside them.
    size_t chunks = 0;
    for (const auto& c : v.children())
        if (c->name().rfind("Chunk_", 0) == 0) ++chunks;
    EXPECT_EQ(chunks, 900u);
    EXPECT_EQ(v.region_count(), 36);
    EXPECT_EQ(v.child_count(), 936u);
    EXPECT_EQ(chunk(v, 29, 29)->material_override(), v.material);
    EXPECT_EQ(chunk(v, 0, 0)->mesh(), chunk(v, 29, 29)->mesh());
    EXPECT_FALSE(chunk(v, 3, 4)->cast_shadow());
    EXPECT_FLOAT_EQ(v.material->get_float("has_cut", -1.0f), 0.0f);
    EXPECT_EQ(v.material->get_vec("world_size"), glm::vec4(24300, 27800, 0, 0));
    EXPECT_FLOAT_EQ(v.material->get_float("grid"), 901.0f);
    // The road's two ends, facing away from it, where the ground must not step aside.
    std::vector<float> ends = v.material->get_float_array("road_ends");
    ASSERT_EQ(ends.size(), 16u);
    EXPECT_EQ(std::vector<float>(ends.begin(), ends.begin() + 8),
              (std::vector<float>{900, 1000, -1, 0, 936, 1000, 1, 0}));
    EXPECT_FLOAT_EQ(v.material->get_float("road_end_count"), 2.0f);
}

TEST(TerrainView, ChunksWithCutMapsAreRefinedWithTheirOwnMaterialCopy) {
    Fixture f;
    std::string bin = two_chunk_bin();
    f.load(two_chunk_maps(), &bin);
    hvtest::LogCapture log;
    TerrainView v;
    v.build(f.t);
    EXPECT_EQ(v.fine_chunks, 2);
    EXPECT_EQ(v.coarse_chunks, 898);
    EXPECT_TRUE(log.contains("terrain: 2 fine + 898 coarse chunks, 1674k triangles"));

    // Base first, then the copies in chunk order (row by row): (1, 1) before (0, 2).
    auto mats = v.materials();
    ASSERT_EQ(mats.size(), 3u);
    EXPECT_EQ(mats[0], v.material);
    EXPECT_EQ(mats[1], chunk(v, 1, 1)->material_override());
    EXPECT_EQ(mats[2], chunk(v, 0, 2)->material_override());
    EXPECT_FLOAT_EQ(mats[1]->get_float("has_cut"), 1.0f);
    EXPECT_EQ(mats[2]->get_vec("cut_origin"), glm::vec4(0, 2 * CD, 0, 0));
    EXPECT_EQ(mats[2]->get_vec("cut_size"), glm::vec4(CW, CD, 0, 0));
    EXPECT_FLOAT_EQ(mats[2]->get_float("cut_dist"), 8.5f);
    // (0, 2) got the third map in the file: the out-of-range pair used up the second.
    // The shader reads only its red: one byte a texel, as baked, on the CPU
    // until drawn and on the GPU after.
    const std::shared_ptr<Texture> map = mats[2]->get_texture("cut_tex");
    ASSERT_EQ(map->width(), 4);
    ASSERT_EQ(map->height(), 2);
    EXPECT_EQ(map->packed_channels(), 1);
    EXPECT_EQ(map->packed_bytes().size(), 8u);
    EXPECT_EQ(map->texel(0, 0), glm::u8vec4(200, 0, 0, 255));
    EXPECT_EQ(map->texel(3, 1), glm::u8vec4(207, 0, 0, 255));
    EXPECT_FALSE(map->mipmaps());
    EXPECT_EQ(map->gpu_channels(), 1);
    EXPECT_EQ(map->byte_size(), 8u);

    EXPECT_EQ(chunk(v, 1, 1)->mesh()->triangle_count(), 28800u);
    EXPECT_EQ(chunk(v, 2, 1)->mesh()->triangle_count(), 1800u);
    EXPECT_EQ(chunk(v, 2, 1)->material_override(), v.material);
}

TEST(TerrainView, ABrokenOrMissingCutMapBakeLeavesEveryChunkCoarse) {
    const std::string bin = two_chunk_bin();
    struct Case {
        const char* what;
        json maps;
        bool with_bin;
    } cases[] = {
        {"other chunk size", {{"chunk_cells", 20}, {"width", 4}, {"height", 2}, {"chunks", {{1, 1}}}}, true},
        {"road_cut.bin missing", two_chunk_maps(), false},
        {"maps not an object", json::array({1, 2}), true},
        {"absurd map size", {{"chunk_cells", 30}, {"width", 100000}, {"height", 2}, {"chunks", {{1, 1}}}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.load(c.maps, c.with_bin ? &bin : nullptr);
        TerrainView v;
        v.build(f.t);
        EXPECT_EQ(v.fine_chunks, 0);
        EXPECT_EQ(v.coarse_chunks, 900);
    }
    // A file too short for every listed map refines only the chunks it covers.
    Fixture f;
    std::string short_bin = bin.substr(0, 8);
    f.load(two_chunk_maps(), &short_bin);
    TerrainView v;
    v.build(f.t);
    EXPECT_EQ(v.fine_chunks, 1);
    EXPECT_NE(chunk(v, 1, 1)->material_override(), v.material);
}

// What the shader does to each vertex (bilinear height of the grid at its
// world position), done here on the CPU: every drawn triangle must be the
// surface that ground_at answers, coarse and refined alike.
TEST(TerrainView, RaisedTrianglesAreTheGroundTheQueriesAnswer) {
    Fixture f;
    std::string bin = two_chunk_bin();
    f.load(two_chunk_maps(), &bin);
    TerrainView v;
    v.build(f.t);
    for (auto [cx, cz] : {std::pair{1, 1}, std::pair{2, 1}}) {
        SCOPED_TRACE(cx * 100 + cz);
        MeshInstance* ch = chunk(v, cx, cz);
        const Mesh& m = *ch->mesh();
        const glm::vec3 o = ch->position();
        float worst = 0.0f;
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3 * 97) {
            glm::vec3 p[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = m.positions[m.indices[t + size_t(k)]] + o;
                p[k].y = TerrainData::sample_h(f.t.heights, p[k].x, p[k].z);
            }
            // Front faces up.
            EXPECT_GT(glm::cross(p[1] - p[0], p[2] - p[0]).y, 0.0f);
            for (glm::vec3 w : {glm::vec3(0.2f, 0.3f, 0.5f), glm::vec3(0.6f, 0.2f, 0.2f)}) {
                glm::vec3 q = p[0] * w.x + p[1] * w.y + p[2] * w.z;
                worst = std::max(worst, std::fabs(f.t.ground_at(q.x, q.z) - q.y));
            }
        }
        EXPECT_LT(worst, 0.02f);
    }
}

TEST(TerrainView, CullingBoundsSpanTheSampledHeightsOfTheirChunk) {
    DataFolder data;
    TerrainData t;
    // Chunk (1, 2): rows 60..90, columns 30..60. A spike on a sample off the
    // every-third lattice is not looked at; one on it is.
    data.write("heights.bin", hvtest::grid_bytes([](int c, int r) {
                   if (c == 31 && r == 61) return 5000.0f;
                   if (c == 33 && r == 63) return 700.0f;
                   if (c == 60 && r == 90) return 100.0f;
                   return 500.0f;
               }));
    ASSERT_TRUE(t.load_heights("data/heights.bin"));
    TerrainView v;
    v.build(t);
    MeshInstance* ch = chunk(v, 1, 2);
    EXPECT_EQ(ch->position(), glm::vec3(1.5f * CW, 0, 2.5f * CD));
    Aabb box = ch->local_aabb();
    EXPECT_FLOAT_EQ(box.min.y, 100.0f - 40.0f);
    EXPECT_FLOAT_EQ(box.max.y, 700.0f + 40.0f);
    EXPECT_NEAR(box.min.x, -CW / 2, 1e-3);
    EXPECT_NEAR(box.max.z, CD / 2, 1e-3);
}

TEST(TerrainView, HeightTextureHoldsTheExactGridValues) {
    std::vector<float> h(901 * 901);
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = 1234.5678f + float(i % 901) * 0.001f - float(i / 901) * 1.75f;
    auto tex = TerrainView::height_texture(h);
    ASSERT_EQ(tex->width(), 901);
    EXPECT_FALSE(tex->mipmaps());
    for (auto [c, r] : {std::pair{0, 0}, std::pair{900, 0}, std::pair{17, 455}, std::pair{900, 900}})
        EXPECT_EQ(unpack(tex->image(), c, r), h[size_t(r) * 901 + size_t(c)]) << c << "," << r;
    // A grid that never loaded draws flat at zero instead of reading past it.
    EXPECT_EQ(unpack(TerrainView::height_texture({})->image(), 5, 5), 0.0f);
}

TEST(TerrainView, TheHoleBeyondTheBudgetIsRefusedAndEachChunkHoldsItsOwn) {
    Fixture f;
    std::string bin = two_chunk_bin();
    f.load(two_chunk_maps(), &bin);
    TerrainView v;
    v.build(f.t);
    hvtest::LogCapture log;
    for (int i = 0; i < TerrainView::MAX_HOLES; ++i)
        EXPECT_TRUE(v.add_hole({100.0f * i, 50.0f}, {0.6f, 0.8f}, {4.0f, 2.5f}));
    EXPECT_FALSE(v.add_hole({999, 999}, {1, 0}, {1, 1}));
    int warnings = 0;
    for (const auto& l : log.lines)
        warnings += l.find("TerrainView: no room for another site hole") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    ASSERT_EQ(v.holes().size(), size_t(TerrainView::MAX_HOLES) * 6);
    EXPECT_FLOAT_EQ(v.holes()[42], 700.0f);

    // The holes at x 0..800 lie on chunk (0, 0), those at 900..1500 on (1, 0):
    // each takes its own copy with just those; the row above and the base keep none.
    auto holes_of = [&](const std::shared_ptr<Material>& m) {
        std::vector<float> h = m->get_float_array("holes");
        EXPECT_EQ(h.size(), size_t(TerrainView::MAX_HOLES) * 6);
        h.resize(size_t(m->get_float("hole_count", -1.0f)) * 6);
        return h;
    };
    auto first = holes_of(chunk(v, 0, 0)->material_override());
    ASSERT_EQ(first.size(), 9u * 6);
    EXPECT_EQ(std::vector<float>(first.begin(), first.begin() + 6),
              (std::vector<float>{0.0f, 50.0f, 0.6f, 0.8f, 4.0f, 2.5f}));
    EXPECT_FLOAT_EQ(first[48], 800.0f);
    auto second = holes_of(chunk(v, 1, 0)->material_override());
    ASSERT_EQ(second.size(), 7u * 6);
    EXPECT_FLOAT_EQ(second[0], 900.0f);
    EXPECT_TRUE(holes_of(chunk(v, 1, 1)->material_override()).empty());
    EXPECT_TRUE(holes_of(v.material).empty());
    EXPECT_EQ(chunk(v, 2, 0)->material_override(), v.material);
    // Every stand-in of a chunk draws with the chunk's copy.
    for (const auto& c : chunk(v, 1, 0)->children()) {
        if (auto* lod = dynamic_cast<MeshInstance*>(c.get())) {
            EXPECT_EQ(lod->material_override(), chunk(v, 1, 0)->material_override()) << lod->name();
        }
    }
    // The merged region over chunks (0..4, 0..4), and each of its farther levels, holds all sixteen.
    auto* region = v.find<MeshInstance>("Region_0_0", false);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(holes_of(region->material_override()).size(), size_t(TerrainView::MAX_HOLES) * 6);
    ASSERT_FALSE(region->children().empty());
    for (const auto& c : region->children())
        EXPECT_EQ(static_cast<MeshInstance*>(c.get())->material_override(), region->material_override());
}

// Each site hole, field or track hands itself to exactly the chunks it reaches
// onto, round the corner where chunks (0, 0), (1, 0), (0, 1) and the refined
// (1, 1) meet at x 810, z 926.67; a metre's slack on each side.
TEST(TerrainView, EachChunkGetsExactlyTheSitesFieldsAndTracksOnIt) {
    enum Kind { HOLE, FIELD, PAINT };
    struct Case {
        const char* what;
        Kind kind;
        std::vector<float> record;
        std::vector<std::pair<int, int>> on;
    };
    const std::vector<Case> cases = {
        {"hole well inside", HOLE, {400, 400, 1, 0, 6, 3}, {{0, 0}}},
        {"hole across the x border", HOLE, {804, 400, 1, 0, 8, 2}, {{0, 0}, {1, 0}}},
        {"the same hole turned: narrow across x", HOLE, {804, 400, 0, 1, 8, 2}, {{0, 0}}},
        {"an axis twice as long halves the hole", HOLE, {804, 400, 2, 0, 8, 2}, {{0, 0}}},
        {"hole turned 45 degrees over the corner",
         HOLE,
         {808, 924, 0.7071f, 0.7071f, 6, 1},
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"hole turned 45 degrees, its length no longer along x", HOLE, {800, 400, 0.7071f, 0.7071f, 10, 1}, {{0, 0}}},
        {"hole across the z border", HOLE, {100, 926, 1, 0, 3, 3}, {{0, 0}, {0, 1}}},
        {"field short of the border", FIELD, {790, 400, 15}, {{0, 0}}},
        {"field over the border", FIELD, {800, 400, 15}, {{0, 0}, {1, 0}}},
        {"field reaching round the corner", FIELD, {815, 935, 10}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"field off the corner: its box reaches (0, 0), the circle does not",
         FIELD,
         {818, 935, 8},
         {{1, 0}, {0, 1}, {1, 1}}},
        {"track inside", PAINT, {700, 100, 60, 0}, {{0, 0}}},
        {"track over the corner", PAINT, {800, 900, 60, 1}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    };
    Fixture f;
    std::string bin = two_chunk_bin();
    f.load(two_chunk_maps(), &bin);
    Image img;
    img.create(8, 8);
    auto atlas = std::make_shared<Texture>(std::move(img), false);
    for (const Case& c : cases) {
        TerrainView v;
        v.build(f.t);
        const char* count_key = c.kind == HOLE ? "hole_count" : c.kind == FIELD ? "field_count" : "paint_count";
        const char* list_key = c.kind == HOLE ? "holes" : c.kind == FIELD ? "fields" : "paint_rects";
        if (c.kind == HOLE)
            v.add_hole({c.record[0], c.record[1]}, {c.record[2], c.record[3]}, {c.record[4], c.record[5]});
        else if (c.kind == FIELD)
            v.set_fields({{c.record[0], c.record[1], c.record[2]}});
        else
            v.set_paint(atlas, c.record, 384, 4);
        for (int cz = 0; cz < 3; ++cz)
            for (int cx = 0; cx < 3; ++cx) {
                const bool on = std::find(c.on.begin(), c.on.end(), std::make_pair(cx, cz)) != c.on.end();
                const auto& m = chunk(v, cx, cz)->material_override();
                EXPECT_FLOAT_EQ(m->get_float(count_key, -1.0f), on ? 1.0f : 0.0f)
                    << c.what << " chunk " << cx << "," << cz;
                if (on) {
                    std::vector<float> l = m->get_float_array(list_key);
                    EXPECT_EQ(std::vector<float>(l.begin(), l.begin() + long(c.record.size())), c.record) << c.what;
                }
            }
        // Whatever reaches onto a plain chunk reaches onto its merged region.
        EXPECT_FLOAT_EQ(v.find<MeshInstance>("Region_0_0", false)->material_override()->get_float(count_key), 1.0f)
            << c.what;
        EXPECT_FLOAT_EQ(v.material->get_float(count_key, -1.0f), 0.0f) << c.what;
    }
}

TEST(TerrainView, FieldsTakeTheFirstEightCircles) {
    Fixture f;
    std::string bin = two_chunk_bin();
    f.load(two_chunk_maps(), &bin);
    TerrainView v;
    v.build(f.t);
    std::vector<glm::vec3> circles;
    for (int i = 0; i < 10; ++i)
        circles.emplace_back(10.0f * i, 20.0f * i, 95.0f);
    v.set_fields(circles);
    ASSERT_EQ(v.fields().size(), 24u);
    const auto& near = chunk(v, 0, 0)->material_override();
    EXPECT_FLOAT_EQ(near->get_float("field_count"), 8.0f);
    std::vector<float> fl = near->get_float_array("fields");
    ASSERT_EQ(fl.size(), 24u);
    EXPECT_FLOAT_EQ(fl[21], 70.0f);
    EXPECT_FLOAT_EQ(fl[22], 140.0f);
    EXPECT_FLOAT_EQ(chunk(v, 1, 1)->material_override()->get_float("field_count", -1.0f), 0.0f);
    // The next call replaces the fields; the padding is zeros.
    v.set_fields({{1, 2, 3}});
    fl = near->get_float_array("fields");
    EXPECT_FLOAT_EQ(near->get_float("field_count"), 1.0f);
    EXPECT_EQ(fl[0], 1.0f);
    EXPECT_EQ(fl[3], 0.0f);
    EXPECT_EQ(fl.size(), 24u);
    EXPECT_EQ(v.fields(), (std::vector<float>{1, 2, 3}));
}

TEST(TerrainView, PaintReachesEveryMaterialAndAForeignOneWithoutAtlasOnlyGetsACount) {
    TerrainView fresh;
    auto foreign = Material::shader("grass", "");
    fresh.apply_paint(*foreign);
    EXPECT_EQ(foreign->params().size(), 1u);
    EXPECT_FLOAT_EQ(foreign->get_float("paint_count", -1.0f), 0.0f);

    Fixture f;
    std::string bin = two_chunk_bin();
    f.load(two_chunk_maps(), &bin);
    TerrainView v;
    v.build(f.t);
    Image img;
    img.create(8, 8);
    auto atlas = std::make_shared<Texture>(std::move(img), false);
    std::vector<float> rects;
    for (int i = 0; i < 20; ++i)
        rects.insert(rects.end(), {float(i), 2.0f, 60.0f, float(i)});
    v.set_paint(atlas, rects, 384, 4);
    EXPECT_EQ(v.paint_rects.size(), 64u);
    // The grass and the like take the whole list.
    auto grass = Material::shader("grass", "");
    v.apply_paint(*grass);
    EXPECT_FLOAT_EQ(grass->get_float("paint_count"), 16.0f);
    EXPECT_FLOAT_EQ(grass->get_float_array("paint_rects")[60], 15.0f);
    for (const auto& m : v.materials()) {
        EXPECT_EQ(m->get_texture("paint_tex"), atlas);
        EXPECT_FLOAT_EQ(m->get_float("paint_tile"), 384.0f);
        EXPECT_FLOAT_EQ(m->get_float("paint_cols"), 4.0f);
    }
    // Every track lies on chunk (0, 0).
    const auto& near = chunk(v, 0, 0)->material_override();
    EXPECT_FLOAT_EQ(near->get_float("paint_count"), 16.0f);
    EXPECT_FLOAT_EQ(near->get_float_array("paint_rects")[60], 15.0f);
    EXPECT_FLOAT_EQ(v.materials()[1]->get_float("paint_count"), 0.0f);
    // Fewer rects later: padded back to the full size with zeros.
    v.set_paint(atlas, {1, 2, 3, 0}, 384, 4);
    auto pr = near->get_float_array("paint_rects");
    EXPECT_EQ(pr.size(), 64u);
    EXPECT_FLOAT_EQ(near->get_float("paint_count"), 1.0f);
    EXPECT_EQ(pr[4], 0.0f);
}

TEST(TerrainBody, SamplesLieOnTheGridPointsOfTheWorld) {
    Fixture f;
    f.load(json(), nullptr);
    TerrainBody body;
    body.build(f.t);
    EXPECT_EQ(body.name(), "TerrainBody");
    EXPECT_EQ(body.map_width, 901);
    EXPECT_EQ(body.position(), glm::vec3(12150, 0, 13900));
    for (auto [c, r] : {std::pair{0, 0}, std::pair{900, 900}, std::pair{450, 17}}) {
        glm::vec3 p = body.sample_position(c, r);
        EXPECT_NEAR(p.x, c * TerrainData::CELL_X, 2e-3);
        EXPECT_NEAR(p.z, r * TerrainData::CELL_Z, 2e-3);
        EXPECT_FLOAT_EQ(p.y, hill(c, r));
    }
    // The raw grid, coarse triangles: the same as the drawn ground without refinement.
    for (glm::vec2 q : {glm::vec2(1000.3f, 2000.7f), glm::vec2(12345.0f, 20001.0f)})
        EXPECT_NEAR(body.height_at(q.x, q.y), f.t.ground_at(q.x, q.y), 0.01f);
    TerrainBody empty;
    empty.build(TerrainData());
    EXPECT_EQ(empty.map_width, 0);
    EXPECT_EQ(empty.height_at(10, 10), 0.0f);
}

// A refined chunk keeps its fine mesh as its data but draws in quarters, each
// choosing its detail by its own distance, so standing in one corner of the
// chunk does not cost the finest mesh across all of it; all four give way at
// once to the chunk's first stand-in.
TEST(TerrainView, RefinedChunksDrawInQuartersThatGiveWayTogether) {
    Fixture f;
    std::string bin = two_chunk_bin();
    f.load(two_chunk_maps(), &bin);
    TerrainView v;
    v.build(f.t);
    MeshInstance* ch = chunk(v, 1, 1);
    EXPECT_FALSE(ch->in_visibility_range(0.0f));
    float lods_from = -1.0f;
    std::vector<MeshInstance*> fine;
    for (const auto& c : ch->children()) {
        auto* m = dynamic_cast<MeshInstance*>(c.get());
        if (!m) continue;
        if (m->name() == "Lod1") lods_from = m->visibility_range_begin();
        if (m->name().find("_fine") != std::string::npos) fine.push_back(m);
    }
    ASSERT_EQ(fine.size(), 4u);
    ASSERT_GT(lods_from, 0.0f);
    double area = 0.0;
    for (MeshInstance* q : fine) {
        SCOPED_TRACE(q->name());
        EXPECT_EQ(q->material_override(), ch->material_override());
        EXPECT_NEAR(std::fabs(q->position().x), CW * 0.25f, 1e-2f);
        EXPECT_NEAR(std::fabs(q->position().z), CD * 0.25f, 1e-2f);
        EXPECT_EQ(q->visibility_range_begin(), 0.0f);
        EXPECT_EQ(q->mesh()->triangle_count(), 28800u / 4);
        const Aabb b = q->mesh()->aabb();
        area += double(b.size().x) * double(b.size().z);
        // Drawn from the chunk's middle; gone once the chunk's stand-in takes over.
        const glm::vec3 mid = ch->position() + glm::vec3(0, 500, 0);
        EXPECT_TRUE(q->in_visibility_gate(mid));
        EXPECT_FALSE(q->in_visibility_gate(mid + glm::vec3(CW * 0.5f + lods_from + 1.0f, 0, 0)));
    }
    EXPECT_NEAR(area, double(CW) * double(CD), 1.0);
}

// With a coarser finest grid (the Low preset's) a refined chunk's quarters
// start at two quads a cell; each quarter's details still hand over one to the
// next from the chunk itself out to the chunk's first stand-in, so no distance
// leaves a quarter undrawn. Going back to the built detail brings the finest
// quarters back.
TEST(TerrainView, ACoarserFinestGridStillDrawsEveryQuarterAtEveryDistance) {
    Fixture f;
    std::string bin = two_chunk_bin();
    f.load(two_chunk_maps(), &bin);
    TerrainView v;
    v.build(f.t);
    auto quarters = [&](const std::string& level) {
        std::vector<MeshInstance*> out;
        for (const auto& c : chunk(v, 1, 1)->children()) {
            auto* m = dynamic_cast<MeshInstance*>(c.get());
            if (m && m->name().rfind("Quarter", 0) == 0 && (level.empty() || m->name().find(level) != std::string::npos))
                out.push_back(m);
        }
        return out;
    };
    v.set_detail(4.0f, 1000.0f, 150.0f, 1);
    EXPECT_EQ(v.finest(), 1);
    EXPECT_TRUE(quarters("_fine").empty());
    ASSERT_EQ(quarters("_mid").size(), 4u);
    float lods_from = -1.0f;
    for (const auto& c : chunk(v, 1, 1)->children())
        if (c->name() == "Lod1") lods_from = static_cast<MeshInstance*>(c.get())->visibility_range_begin();
    ASSERT_GT(lods_from, 0.0f);
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        std::vector<MeshInstance*> steps;
        for (MeshInstance* m : quarters("Quarter" + std::to_string(q) + "_"))
            steps.push_back(m);
        ASSERT_FALSE(steps.empty());
        std::sort(steps.begin(), steps.end(), [](MeshInstance* a, MeshInstance* b) {
            return a->visibility_range_begin() < b->visibility_range_begin();
        });
        EXPECT_EQ(steps[0]->mesh()->triangle_count(), 28800u / 16);
        float end = 0.0f;
        for (MeshInstance* s : steps) {
            EXPECT_EQ(s->visibility_range_begin(), end) << s->name();
            end = s->visibility_range_end();
        }
        EXPECT_EQ(end, 0.0f); // the last goes on until the stand-ins' gate
        // Level with the chunk, just short of where its stand-in takes over.
        const glm::vec3 mid = chunk(v, 1, 1)->position() + glm::vec3(0, chunk(v, 1, 1)->local_aabb().center().y, 0);
        EXPECT_TRUE(steps.back()->in_visibility_gate(mid + glm::vec3(CW * 0.5f + lods_from - 1.0f, 0, 0)));
    }
    v.set_detail(1.0f, 4000.0f, 300.0f, 0);
    EXPECT_EQ(quarters("_fine").size(), 4u);
}

TEST(TerrainViewAssets, AFilePictureIsSharedWhileHeldAndACpuReaderGetsOneWithItsPixels) {
    hvtest::TempDir dir;
    Image img;
    img.create(4, 4, {10, 20, 30, 255});
    ASSERT_TRUE(img.save_png(dir.path() + "/pic.png"));
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "fixture"));
    auto a = TerrainView::asset_texture("fixture/pic.png", {0, 0, 0, 255});
    auto b = TerrainView::asset_texture("fixture/pic.png", {0, 0, 0, 255});
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a->drops_pixels());
    // Once the shared one has gone to the GPU without its pixels, a reader on
    // the CPU is given a copy of its own that keeps them.
    a->drop_pixels();
    auto c = TerrainView::asset_texture("fixture/pic.png", {0, 0, 0, 255}, 4);
    ASSERT_TRUE(c);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->image().pixel(1, 1), glm::u8vec4(10, 20, 30, 255));
    EXPECT_FALSE(c->drops_pixels());
    // A reader of the first two channels: a copy of its own too, which keeps
    // just those once it has gone up.
    auto d = TerrainView::asset_texture("fixture/pic.png", {0, 0, 0, 255}, 2);
    ASSERT_TRUE(d);
    EXPECT_NE(d, a);
    EXPECT_TRUE(d->drops_pixels());
    EXPECT_EQ(d->cpu_channels(), 2);
    d->drop_pixels();
    EXPECT_TRUE(d->image().empty());
    EXPECT_EQ(d->texel(1, 1), glm::u8vec4(10, 20, 0, 255));
    EXPECT_EQ(d->texel(-5, 99), glm::u8vec4(10, 20, 0, 255)); // held at the edge
    EXPECT_EQ(d->width(), 4);
    // A missing file still gives its flat stand-in.
    auto none = TerrainView::asset_texture("fixture/none.png", {1, 2, 3, 255});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->image().pixel(0, 0), glm::u8vec4(1, 2, 3, 255));
    Vfs::main().unmount(dir.path());
}
