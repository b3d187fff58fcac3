#include "TerrainBake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Rng.h"

namespace hv {

using namespace WorldGeo;

namespace {
constexpr int NOISE_N = 4096;
constexpr int COARSE = 4; // the far field is worked out on every fourth sample
} // namespace

double TerrainBake::noise(double x, double z) const {
    double fx = std::floor(x), fz = std::floor(z);
    double tx = x - fx, tz = z - fz;
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    auto at = [&](long ix, long iz) {
        uint32_t h = (uint32_t)(ix * 73856093L) ^ (uint32_t)(iz * 19349663L);
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return (double)_noise[h % NOISE_N];
    };
    long ix = (long)fx, iz = (long)fz;
    return lerp(lerp(at(ix, iz), at(ix + 1, iz), tx), lerp(at(ix, iz + 1), at(ix + 1, iz + 1), tx), tz);
}

double TerrainBake::fbm(double x, double z, int octaves) const {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(x, z);
        norm += amp;
        x = x * 2.03 + 17.1;
        z = z * 2.03 - 9.7;
        amp *= 0.5;
    }
    return sum / norm;
}

double TerrainBake::far_field(double x, double z, double road_h, double road_d) const {
    // Hill country: the ground rises from the roads' own height into ridges, more
    // the farther one is from a road (the roads keep to valleys and slopes).
    double ridges = fbm(x / 1400.0, z / 1400.0, 5);
    // Toward the plains the foothills fall away, so the range ends in low ridges.
    double foot = lerp(0.35, 1.0, smoothstep(21200.0, 16500.0, z));
    double rise = std::min(road_d, 2600.0) * (0.17 + 0.1 * ridges) * foot;
    double h = road_h + rise + 45.0 * fbm(x / 380.0 + 40, z / 380.0, 3);

    // The range ends in foothills above the plains rather than a wall.
    h = std::min(h, 640.0 + 0.3 * std::max(0.0, 20900.0 - z) + 60.0 * fbm(x / 700.0 - 3, z / 700.0, 3));
    // The plains south of Kathgodam.
    double plains_y = clamp(548.0 - 0.017 * (z - 20650.0) + 10.0 * fbm(x / 900.0, z / 900.0, 3), 400.0, 550.0);
    double p = smoothstep(20500.0, 22300.0, z + 250.0 * fbm(x / 2500.0 + 7, 3.3, 2));
    h = lerp(h, plains_y, p);

    // The lake basin: ridges all round, highest to the north-west.
    double q = lake_q(x, z);
    if (q < 7.0) {
        double wall = WATER_Y + 3.0 + 420.0 * std::pow(smoothstep(1.0, 4.2, q), 0.8) +
                      60.0 * fbm(x / 500.0 + 3, z / 500.0 - 5, 4) * smoothstep(1.1, 2.0, q);
        h = lerp(wall, h, smoothstep(3.8, 6.5, q));
    }
    // Keep every other summit below the peak above the lake.
    h = std::min(h, 2480.0 + 60.0 * fbm(x / 800.0, z / 800.0, 2));
    double dp = std::hypot(x - PEAK_X, z - PEAK_Z);
    double peak = 2612.0 - 0.26 * dp - 0.00011 * dp * dp;
    return std::max(h, peak);
}

double TerrainBake::sample(double x, double z) const {
    double fx = clamp(x / CELL_X, 0, GRID - 1), fz = clamp(z / CELL_Z, 0, GRID - 1);
    int c0 = (int)fx, r0 = (int)fz;
    int c1 = std::min(c0 + 1, GRID - 1), r1 = std::min(r0 + 1, GRID - 1);
    double tx = fx - c0, tz = fz - r0;
    auto h = [&](int c, int r) { return (double)heights[r * GRID + c]; };
    return lerp(lerp(h(c0, r0), h(c1, r0), tx), lerp(h(c0, r1), h(c1, r1), tx), tz);
}

void TerrainBake::build(const RoadPlan& roads) {
    Rng rng(SEED, 91);
    _noise.resize(NOISE_N);
    for (auto& v : _noise)
        v = (float)rng.randf_range(-1.0, 1.0);

    // Road samples every 48 m for the far field.
    struct P {
        double x, z, y;
    };
    std::vector<P> coarse_road;
    for (const RoadLine* line : {&roads.main, &roads.mall})
        for (size_t i = 0; i < line->sec.size(); i += 12)
            coarse_road.push_back({line->sec[i].x, line->sec[i].z, line->sec[i].y});

    // Far field on a coarse grid: the roads' heights spread out by inverse distance,
    // and the distance to the nearest road.
    int cn = (GRID - 1) / COARSE + 1;
    std::vector<double> far(cn * cn);
    for (int r = 0; r < cn; ++r)
        for (int c = 0; c < cn; ++c) {
            double x = c * COARSE * CELL_X, z = r * COARSE * CELL_Z;
            double sw = 0, sh = 0, dmin = 1e18;
            for (const P& p : coarse_road) {
                double d2 = (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z);
                dmin = std::min(dmin, d2);
                double w = 1.0 / ((d2 + 250.0 * 250.0) * (d2 + 250.0 * 250.0));
                sw += w;
                sh += w * p.y;
            }
            far[r * cn + c] = far_field(x, z, sh / sw, std::sqrt(dmin));
        }
    heights.assign(GRID * GRID, 0.0f);
    std::vector<double> base(GRID * GRID);
    for (int r = 0; r < GRID; ++r)
        for (int c = 0; c < GRID; ++c) {
            int c0 = std::min(c / COARSE, cn - 2), r0 = std::min(r / COARSE, cn - 2);
            double tx = (c - c0 * COARSE) / (double)COARSE, tz = (r - r0 * COARSE) / (double)COARSE;
            double a = lerp(far[r0 * cn + c0], far[r0 * cn + c0 + 1], tx);
            double b = lerp(far[(r0 + 1) * cn + c0], far[(r0 + 1) * cn + c0 + 1], tx);
            double x = c * CELL_X, z = r * CELL_Z;
            base[r * GRID + c] =
                lerp(a, b, tz) + 9.0 * fbm(x / 120.0, z / 120.0, 2) + 22.0 * fbm(x / 300.0 - 11, z / 300.0, 3);
        }

    // Near the roads: the ground follows the road beds, blended into the hills
    // over a distance that keeps the banks gentle enough to drive off the road.
    constexpr double REACH = 420.0;
    std::vector<double> dmin(GRID * GRID, 1e18), sw(GRID * GRID, 0.0), sh(GRID * GRID, 0.0);
    for (const RoadLine* line : {&roads.main, &roads.mall}) {
        const auto& s = line->sec;
        for (size_t i = 0; i < s.size(); i += 2) {
            int c0 = std::max(0, (int)std::floor((s[i].x - REACH) / CELL_X));
            int c1 = std::min(GRID - 1, (int)std::ceil((s[i].x + REACH) / CELL_X));
            int r0 = std::max(0, (int)std::floor((s[i].z - REACH) / CELL_Z));
            int r1 = std::min(GRID - 1, (int)std::ceil((s[i].z + REACH) / CELL_Z));
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    double dx = c * CELL_X - s[i].x, dz = r * CELL_Z - s[i].z;
                    double d2 = dx * dx + dz * dz;
                    if (d2 > REACH * REACH) continue;
                    int k = r * GRID + c;
                    dmin[k] = std::min(dmin[k], d2);
                    double w = 1.0 / ((d2 + 144.0) * (d2 + 144.0));
                    sw[k] += w;
                    sh[k] += w * s[i].y;
                }
        }
    }
    for (int k = 0; k < GRID * GRID; ++k) {
        int c = k % GRID, r = k / GRID;
        double x = c * CELL_X, z = r * CELL_Z;
        double q = lake_q(x, z);
        bool near_lake = in_lake_zone(x, z);
        double bed = WATER_Y - 0.6 - 24.0 * std::pow(std::max(0.0, 1.0 - q * q), 0.6);
        double h = base[k];
        if (q < 1.0)
            h = bed;
        else if (near_lake)
            h = std::max(h, WATER_Y + 0.4 + 6.0 * smoothstep(1.0, 1.25, q));
        if (sw[k] > 0) {
            double road_y = sh[k] / sw[k] - 0.1;
            double d = std::sqrt(dmin[k]);
            double reach = 14.0 + clamp(std::fabs(h - road_y) / 0.32, 50.0, REACH - 20.0);
            h = lerp(road_y, h, smoothstep(14.0, reach, d));
        }
        // The lake bed lies below the water inside the shore line only.
        if (q < 1.0)
            h = bed;
        else if (near_lake)
            h = std::max(h, WATER_Y + 0.4);
        heights[k] = (float)h;
    }
    carve_under(roads);
}

void TerrainBake::carve_under(const RoadPlan& roads) {
    // The blend above follows an average of nearby road heights, and a grid cell
    // (27 x 31 m) cannot bend with a road's crossfall and curves, so between the
    // samples the ground would rise through the carriageway. Every way the game
    // draws a cell (bilinear, or the triangles of a coarse or refined chunk) is a
    // weighting of its four corners, so lowering all four by a point's excess
    // lowers the drawn ground there by at least that much, and nowhere raises it.
    std::vector<double> drop(GRID * GRID, 0.0);
    for (const RoadLine* line : {&roads.main, &roads.mall})
        for (const RoadSection& s : line->sec) {
            const V2 r = right_of({s.tx, s.tz});
            // Across the carriageway, then the shoulder edges where the bed is lowest.
            const double across[] = {-s.hl - ROAD_SHOULDER, -s.hl, -0.5 * s.hl, 0.0, 0.5 * s.hr, s.hr,
                                     s.hr + ROAD_SHOULDER};
            for (double a : across) {
                const double hw = a < 0 ? s.hl : s.hr;
                double rise = (a < 0 ? s.el : s.er) * std::min(std::fabs(a) / hw, 1.0);
                double bed = s.y + rise - (std::fabs(a) > hw ? 0.12 : 0.0) - BED_MARGIN;
                double x = s.x + r.x * a, z = s.z + r.z * a;
                double g = std::max({sample(x, z), drawn_h(heights, false, x, z), drawn_h(heights, true, x, z)});
                if (g <= bed) continue;
                int c = (int)clamp(std::floor(x / CELL_X), 0, GRID - 2),
                    w = (int)clamp(std::floor(z / CELL_Z), 0, GRID - 2);
                for (int k : {w * GRID + c, w * GRID + c + 1, (w + 1) * GRID + c, (w + 1) * GRID + c + 1})
                    drop[k] = std::max(drop[k], g - bed);
            }
        }
    for (int k = 0; k < GRID * GRID; ++k) {
        if (drop[k] <= 0) continue;
        double x = (k % GRID) * CELL_X, z = (k / GRID) * CELL_Z;
        double h = heights[k] - drop[k];
        // The shore keeps above the water outside the lake's outline.
        if (lake_q(x, z) >= 1.0 && in_lake_zone(x, z)) h = std::max(h, WATER_Y + 0.4);
        heights[k] = (float)h;
    }
}

} // namespace hv
