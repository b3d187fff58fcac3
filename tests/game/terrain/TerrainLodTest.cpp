// The terrain's distant stand-ins: meshes that cover their chunk exactly and
// keep every grid sample on its edges (so neighbours of any detail meet), and
// distance steps that hand over without a gap or an overlap, the chunk's own
// mesh always nearest.
#include <cmath>
#include <iterator>
#include <map>
#include <string>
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
// distance step. Each step must cover the region exactly (every triangle of
// the surface up, areas adding up to the region's); its skirts hang below.
TEST(TerrainLod, MergedRegionsCoverTheirChunks) {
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
            std::set<std::pair<int, int>> corners, samples;
            size_t tops = 0;
            for (const glm::vec3& p : m.positions) {
                const float c = (p.x - x0) / TerrainData::CELL_X, r = (p.z - z0) / TerrainData::CELL_Z;
                const int ci = int(std::lround(c)), ri = int(std::lround(r));
                ASSERT_NEAR(c, float(ci), 1e-2f);
                ASSERT_NEAR(r, float(ri), 1e-2f);
                if (p.y < 0.0f) continue; // a skirt's foot
                if ((ci == 0 || ci == 150) && (ri == 0 || ri == 150)) corners.insert({ci, ri});
                samples.insert({ci, ri});
                ++tops;
            }
            EXPECT_EQ(corners.size(), 4u);
            // Chunks side by side share the samples of their common side: each is one vertex.
            EXPECT_EQ(samples.size(), tops);
            double area = 0.0;
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                                c = m.positions[m.indices[i + 2]];
                if (a.y < 0.0f || b.y < 0.0f || c.y < 0.0f) continue; // a skirt
                EXPECT_EQ(a.y + b.y + c.y, 0.0f);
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

namespace {

// One side of a seam: what a mesh puts on a line of grid samples, by the
// sample's index along the line: the ground's height at its vertices there,
// and the height of the foot of any skirt hanging from them.
struct SeamSide {
    std::map<int, float> top, foot;

    // Height of the drawn edge at sample s (straight between its vertices), NaN off it.
    static float along(const std::map<int, float>& at, int s) {
        auto hi = at.lower_bound(s);
        if (hi == at.end()) return NAN;
        if (hi->first == s) return hi->second;
        if (hi == at.begin()) return NAN;
        auto lo = std::prev(hi);
        const float t = float(s - lo->first) / float(hi->first - lo->first);
        return lo->second + t * (hi->second - lo->second);
    }
    // A skirt's foot at s, only where it hangs from the two edge vertices round s.
    float foot_at(int s) const {
        auto hi = top.lower_bound(s);
        if (hi == top.end()) return NAN;
        auto lo = hi->first == s ? hi : std::prev(hi);
        if (!foot.count(lo->first) || !foot.count(hi->first)) return NAN;
        return along(foot, s);
    }
};

// The vertices of `m` (placed at `at`) on the line of samples c == line (or r == line).
SeamSide seam_side(const Mesh& m, const glm::vec3& at, bool x_line, int line, float (*h)(int, int)) {
    SeamSide out;
    for (const glm::vec3& local : m.positions) {
        const glm::vec3 p = local + at;
        const float c = p.x / TerrainData::CELL_X, r = p.z / TerrainData::CELL_Z;
        const int ci = int(std::lround(c)), ri = int(std::lround(r));
        if (std::fabs((x_line ? c : r) - float(line)) > 1e-2f) continue;
        const float ground = h(ci, ri);
        if (p.y < 0.0f)
            out.foot[x_line ? ri : ci] = ground + p.y;
        else
            out.top[x_line ? ri : ci] = ground;
    }
    return out;
}

} // namespace

// Where a merged region meets other ground, every sample along the seam is
// either drawn at one height on both sides or covered: the higher side's skirt
// reaches below the lower side's edge, so no sky shows through. Checked for a
// region against its neighbours' merged steps (every pair of steps) and
// against a neighbouring chunk's own mesh and stand-ins.
TEST(TerrainLod, MergedRegionSeamsShowNoSkyAtAnyPairOfDetails) {
    Hills w(bumpy);
    w.v.set_detail(1.0f, 2000.0f, 150.0f);
    auto steps_of = [&](MeshInstance* n) {
        std::vector<std::pair<const Mesh*, glm::vec3>> out{{n->mesh().get(), n->position()}};
        for (MeshInstance* far : stand_ins(n))
            out.emplace_back(far->mesh().get(), n->position() + far->position());
        return out;
    };
    struct Seam {
        const char* region;
        const char* other; // a region, or a chunk drawn by its own stand-ins
        bool merged;       // the other side is merged too (else a chunk with every sample)
        bool x_line;
        int line, from, to; // the seam's samples
    };
    const Seam seams[] = {
        {"Region_1_1", "Region_2_1", true, true, 300, 150, 300},
        {"Region_1_1", "Region_1_2", true, false, 300, 150, 300},
        {"Region_1_1", "Region_0_1", true, true, 150, 150, 300},
        {"Region_1_1", "Chunk_10_7", false, true, 300, 210, 240},
        {"Region_1_1", "Chunk_7_4", false, false, 150, 210, 240},
    };
    for (const Seam& seam : seams) {
        SCOPED_TRACE(std::string(seam.region) + " / " + seam.other);
        auto* a = w.v.find<MeshInstance>(seam.region, false);
        auto* b = w.v.find<MeshInstance>(seam.other, false);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        int skirted = 0;
        for (const auto& [am, aat] : steps_of(a))
            for (const auto& [bm, bat] : steps_of(b)) {
                SCOPED_TRACE(am->name + " / " + bm->name);
                const SeamSide sa = seam_side(*am, aat, seam.x_line, seam.line, bumpy);
                const SeamSide sb = seam_side(*bm, bat, seam.x_line, seam.line, bumpy);
                for (int s = seam.from; s <= seam.to; ++s) {
                    const float ha = SeamSide::along(sa.top, s), hb = SeamSide::along(sb.top, s);
                    ASSERT_TRUE(std::isfinite(ha) && std::isfinite(hb)) << "no edge at sample " << s;
                    if (std::fabs(ha - hb) < 1e-3f) continue;
                    if (!seam.merged) {
                        // A chunk drawn on its own keeps every sample, so the
                        // region's edge vertices lie on it; where the region's
                        // edge runs below it the opening faces the region, away
                        // from a camera near enough to draw that chunk unmerged.
                        EXPECT_FALSE(sa.top.count(s)) << "a region vertex off the chunk's edge at " << s;
                        if (ha < hb) continue;
                    }
                    const SeamSide& higher = ha > hb ? sa : sb;
                    const float foot = higher.foot_at(s);
                    EXPECT_LE(foot, std::min(ha, hb)) << "the seam opens at sample " << s;
                    ++skirted;
                }
            }
        EXPECT_GT(skirted, 0) << "the seam's two sides never differ, so it shows nothing";
    }
}
