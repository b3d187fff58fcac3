#pragma once
// Shared facts and small geometry helpers of the world bake. The constants mirror
// the game's terrain and world data layouts: the files the bake writes must match
// what TerrainData and the world read, byte for byte.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace hv {
namespace WorldGeo {

constexpr int GRID = 901;
constexpr double WORLD_W = 24300.0;
constexpr double WORLD_D = 27800.0;
constexpr double CELL_X = WORLD_W / (GRID - 1);
constexpr double CELL_Z = WORLD_D / (GRID - 1);
constexpr int VIEW_CHUNK = 30;
constexpr int CHUNKS = (GRID - 1) / VIEW_CHUNK;
constexpr double CHUNK_W = CELL_X * VIEW_CHUNK;
constexpr double CHUNK_D = CELL_Z * VIEW_CHUNK;
constexpr double ROAD_STEP = 4.0;
constexpr double ROAD_CUT = 8.5;
constexpr double ROAD_SHOULDER = 1.6;
constexpr double ROAD_LIFT = 0.03;
constexpr int SECTION_FLOATS = 11;

// The lake and the places the geography is laid out around.
constexpr double WATER_Y = 1943.0;
constexpr double LAKE_CX = 10666.0, LAKE_CZ = 7110.0;
constexpr double LAKE_HALF_LEN = 700.0, LAKE_HALF_WIDTH = 225.0;
constexpr double TALLITAL_X = 9914.0, TALLITAL_Z = 6728.0;
constexpr double KATHGODAM_X = 18900.0, KATHGODAM_Z = 20400.0;
constexpr double KATHGODAM_Y = 571.0;
constexpr double PEAK_X = 9350.0, PEAK_Z = 5850.0;
constexpr uint64_t SEED = 20261119;

struct V2 {
    double x = 0, z = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.z + b.z}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.z - b.z}; }
inline V2 operator*(V2 a, double k) { return {a.x * k, a.z * k}; }
inline double dot(V2 a, V2 b) { return a.x * b.x + a.z * b.z; }
inline double len(V2 a) { return std::sqrt(dot(a, a)); }
inline V2 norm(V2 a) {
    double l = len(a);
    return l > 1e-12 ? a * (1.0 / l) : V2{0, -1};
}
// Right-hand vector of a direction, as the road sections define it.
inline V2 right_of(V2 t) { return {-t.z, t.x}; }
inline double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double smoothstep(double a, double b, double v) {
    double t = clamp((v - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

// The lake's long axis runs from its centre toward Tallital.
inline V2 lake_axis() { return norm(V2{TALLITAL_X - LAKE_CX, TALLITAL_Z - LAKE_CZ}); }

// Normalised lake radius: below 1 inside the shore line, 1 on it. The shore is an
// ellipse with a gentle wobble so the outline does not look drawn with compasses.
inline double lake_q(double x, double z) {
    V2 u = lake_axis();
    V2 v = right_of(u);
    V2 p{x - LAKE_CX, z - LAKE_CZ};
    double a = dot(p, u) / LAKE_HALF_LEN, b = dot(p, v) / LAKE_HALF_WIDTH;
    double phi = std::atan2(b, a);
    double wobble = 1.0 + 0.07 * std::sin(2 * phi + 0.9) + 0.045 * std::sin(3 * phi + 2.1) + 0.03 * std::sin(5 * phi);
    return std::sqrt(a * a + b * b) / wobble;
}

// Shore point at angle phi (radians around the centre, in lake axis terms).
inline V2 lake_shore(double phi) {
    V2 u = lake_axis();
    V2 v = right_of(u);
    double wobble = 1.0 + 0.07 * std::sin(2 * phi + 0.9) + 0.045 * std::sin(3 * phi + 2.1) + 0.03 * std::sin(5 * phi);
    V2 c{LAKE_CX, LAKE_CZ};
    return c + u * (std::cos(phi) * LAKE_HALF_LEN * wobble) + v * (std::sin(phi) * LAKE_HALF_WIDTH * wobble);
}

// The lake zone the game works in: the outline's bounding box grown by 90 m.
inline bool in_lake_zone(double x, double z) {
    static const double* box = [] {
        static double b[4] = {1e18, 1e18, -1e18, -1e18};
        for (int i = 0; i < 720; ++i) {
            V2 p = lake_shore(2 * M_PI * i / 720);
            b[0] = std::min(b[0], p.x);
            b[1] = std::min(b[1], p.z);
            b[2] = std::max(b[2], p.x);
            b[3] = std::max(b[3], p.z);
        }
        return b;
    }();
    return x >= box[0] - 90 && x <= box[2] + 90 && z >= box[1] - 90 && z <= box[3] + 90;
}

// The drawn ground, exactly as the game's terrain queries triangulate the grid
// (coarse chunks; refined chunks only subdivide the same bilinear surface).
inline double drawn_h(const std::vector<float>& h, bool refined_chunk, double x, double z) {
    double fx = clamp(x / CELL_X, 0.0, 899.9999), fz = clamp(z / CELL_Z, 0.0, 899.9999);
    int c0 = (int)std::floor(fx), r0 = (int)std::floor(fz);
    double tx = fx - c0, tz = fz - r0;
    double A = h[r0 * GRID + c0], B = h[r0 * GRID + c0 + 1], C = h[(r0 + 1) * GRID + c0],
           D = h[(r0 + 1) * GRID + c0 + 1];
    if (refined_chunk) {
        double u = 4 * tx, v = 4 * tz;
        int su = std::min((int)std::floor(u), 3), sv = std::min((int)std::floor(v), 3);
        double top0 = lerp(A, B, su / 4.0), top1 = lerp(A, B, (su + 1) / 4.0);
        double bot0 = lerp(C, D, su / 4.0), bot1 = lerp(C, D, (su + 1) / 4.0);
        A = lerp(top0, bot0, sv / 4.0);
        B = lerp(top1, bot1, sv / 4.0);
        C = lerp(top0, bot0, (sv + 1) / 4.0);
        D = lerp(top1, bot1, (sv + 1) / 4.0);
        tx = u - su;
        tz = v - sv;
    }
    if (tx + tz <= 1) return A + (B - A) * tx + (C - A) * tz;
    return D + (C - D) * (1 - tx) + (B - D) * (1 - tz);
}

} // namespace WorldGeo
} // namespace hv
