// The terrain's distant stand-ins: meshes that cover their chunk exactly and
// keep every grid sample on its edges (so neighbours of any detail meet), and
// distance steps that hand over without a gap or an overlap, the chunk's own
// mesh always nearest.
#include <cmath>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "TerrainFixture.h"
#include "game/terrain/TerrainView.h"

using namespace hv;
using hvtest::DataFolder;

namespace {

constexpr float CW = TerrainData::CELL_X * 30, CD = TerrainData::CELL_Z * 30;

std::vector<MeshInstance*> stand_ins(MeshInstance* chunk) {
    std::vector<MeshInstance*> out;
    for (const auto& c : chunk->children())
        if (auto* m = dynamic_cast<MeshInstance*>(c.get())) out.push_back(m);
    return out;
}

MeshInstance* chunk(TerrainView& v, int cx, int cz) {
    return v.find<MeshInstance>("Chunk_" + std::to_string(cx) + "_" + std::to_string(cz), false);
}

// The grid sample a chunk-local position stands on, or (-1, -1) when it is between samples.
std::pair<int, int> sample_of(const glm::vec3& p) {
    const float c = (p.x + CW * 0.5f) / TerrainData::CELL_X, r = (p.z + CD * 0.5f) / TerrainData::CELL_Z;
    const int ci = int(std::lround(c)), ri = int(std::lround(r));
    if (std::fabs(c - float(ci)) > 1e-3f || std::fabs(r - float(ri)) > 1e-3f) return {-1, -1};
    return {ci, ri};
}

struct Hills {
    DataFolder data;
    TerrainData t;
    TerrainView v;
    explicit Hills(float (*h)(int, int)) {
        data.write("heights.bin", hvtest::grid_bytes(h));
        EXPECT_TRUE(t.load_heights("data/heights.bin"));
        v.build(t);
    }
};

float bumpy(int c, int r) { return 900.0f + 60.0f * std::sin(c * 0.31f) * std::cos(r * 0.23f) + 0.5f * c; }
float flat(int, int) { return 700.0f; }

} // namespace

TEST(TerrainLod, StandInsCoverTheChunkAndKeepEverySampleOnItsEdges) {
    Hills w(bumpy);
    std::set<const Mesh*> seen;
    for (MeshInstance* lod : stand_ins(chunk(w.v, 4, 5))) {
        const Mesh& m = *lod->mesh();
        if (!seen.insert(&m).second) continue;
        SCOPED_TRACE(m.name);
        EXPECT_LT(m.triangle_count(), 1800u);
        std::set<std::pair<int, int>> edge;
        for (const glm::vec3& p : m.positions) {
            const auto s = sample_of(p);
            ASSERT_GE(s.first, 0) << "a vertex between grid samples";
            if (s.first == 0 || s.first == 30 || s.second == 0 || s.second == 30) edge.insert(s);
        }
        EXPECT_EQ(edge.size(), 120u); // all 4 x 30 samples around the chunk
        double area = 0.0;
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                            c = m.positions[m.indices[i + 2]];
            const float up = glm::cross(b - a, c - a).y;
            EXPECT_GT(up, 0.0f) << "triangle " << i / 3 << " faces down or is empty";
            area += 0.5 * double(up);
        }
        // Every triangle faces up and together they are the chunk: no hole, no overlap.
        EXPECT_NEAR(area, double(CW) * double(CD), 1.0);
    }
    EXPECT_GE(seen.size(), 2u);
}

TEST(TerrainLod, DistanceStepsHandOverWithoutGapsAndStartPastTheNearZone) {
    Hills w(bumpy);
    for (auto [cx, cz] : {std::pair{0, 0}, std::pair{4, 5}, std::pair{29, 29}}) {
        SCOPED_TRACE(cx * 100 + cz);
        MeshInstance* ch = chunk(w.v, cx, cz);
        EXPECT_TRUE(ch->visibility_range_to_bounds());
        EXPECT_EQ(ch->visibility_range_begin(), 0.0f);
        EXPECT_GE(ch->visibility_range_end(), TerrainView::LOD_NEAR);
        float end = ch->visibility_range_end();
        const auto lods = stand_ins(ch);
        ASSERT_FALSE(lods.empty());
        for (MeshInstance* lod : lods) {
            EXPECT_EQ(lod->visibility_range_begin(), end) << lod->name();
            EXPECT_TRUE(lod->visibility_range_to_bounds());
            EXPECT_EQ(lod->material_override(), ch->material_override());
            EXPECT_EQ(lod->local_aabb().min, ch->local_aabb().min);
            EXPECT_FALSE(lod->cast_shadow());
            end = lod->visibility_range_end();
        }
        EXPECT_EQ(end, 0.0f); // the coarsest goes on without limit
    }
    // Flat ground loses nothing at any detail: past the near zone the coarsest stand-in takes over at once.
    Hills level(flat);
    const auto lods = stand_ins(chunk(level.v, 7, 7));
    ASSERT_EQ(lods.size(), 1u);
    EXPECT_EQ(lods[0]->visibility_range_begin(), TerrainView::LOD_NEAR);
    EXPECT_EQ(lods[0]->mesh()->name, "terrain_lod3");
}

// Far away a region of 5 x 5 plain chunks draws as one merged mesh per
// distance step. Each step must cover the region exactly (every triangle up,
// areas adding up to the region's) and keep every grid sample along the
// region's edges, where it meets neighbours of any other detail.
TEST(TerrainLod, MergedRegionsCoverTheirChunksAndKeepEverySampleOnTheirEdges) {
    Hills w(bumpy);
    for (float px : {1.0f, 3.0f}) {
        SCOPED_TRACE(px);
        w.v.set_detail(px, 2000.0f, 150.0f);
        EXPECT_FLOAT_EQ(w.v.lod_pixels(), px);
        auto* region = w.v.find<MeshInstance>("Region_1_1", false);
        ASSERT_NE(region, nullptr);
        std::vector<MeshInstance*> steps{region};
        for (MeshInstance* far : stand_ins(region))
            steps.push_back(far);
        ASSERT_EQ(steps.size(), size_t(TerrainView::REGION_LEVELS));
        // Region (1, 1) spans chunks 5..9 both ways: grid samples 150..300.
        const float x0 = 5 * CW, z0 = 5 * CD;
        for (MeshInstance* step : steps) {
            const Mesh& m = *step->mesh();
            SCOPED_TRACE(m.name);
            std::set<std::pair<int, int>> edge, samples;
            for (const glm::vec3& p : m.positions) {
                const float c = (p.x - x0) / TerrainData::CELL_X, r = (p.z - z0) / TerrainData::CELL_Z;
                const int ci = int(std::lround(c)), ri = int(std::lround(r));
                ASSERT_NEAR(c, float(ci), 1e-2f);
                ASSERT_NEAR(r, float(ri), 1e-2f);
                if (ci == 0 || ci == 150 || ri == 0 || ri == 150) edge.insert({ci, ri});
                samples.insert({ci, ri});
            }
            EXPECT_EQ(edge.size(), 600u);
            // Chunks side by side share the samples of their common side: each is one vertex.
            EXPECT_EQ(samples.size(), m.positions.size());
            double area = 0.0;
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                                c = m.positions[m.indices[i + 2]];
                const float up = glm::cross(b - a, c - a).y;
                ASSERT_GT(up, 0.0f) << "triangle " << i / 3 << " faces down or is empty";
                area += 0.5 * double(up);
            }
            EXPECT_NEAR(area, 25.0 * double(CW) * double(CD), 25.0);
        }
    }
    // The merged mesh takes over from its chunks at the merging distance (a
    // camera at the height of the hills, 2.1 km and 1.9 km off the region).
    auto* region = w.v.find<MeshInstance>("Region_1_1", false);
    EXPECT_TRUE(region->in_visibility_gate({5 * CW - 2100.0f, 1000.0f, 7 * CD}));
    EXPECT_FALSE(region->in_visibility_gate({5 * CW - 1900.0f, 1000.0f, 7 * CD}));
    EXPECT_FALSE(chunk(w.v, 5, 7)->in_visibility_gate({5 * CW - 2100.0f, 1000.0f, 7 * CD}));
    EXPECT_TRUE(chunk(w.v, 5, 7)->in_visibility_gate({5 * CW - 1900.0f, 1000.0f, 7 * CD}));
}
