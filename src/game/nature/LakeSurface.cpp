/*
 * Builds the lake's water mesh by testing the ground at the corners of a square grid, flooding
 * outwards from the centre square and then drawing the wet squares with a rim round them. The
 * corner heights are sampled once up front, since neighbouring squares share them. The flood must
 * be finished before the drawing pass, which reads its marks to find the rim.
 */
#include "game/nature/LakeSurface.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Mesh.h"

namespace hv {

LakeSurface::Result LakeSurface::fill(const glm::vec4& zone, const glm::vec2& centre, float water_y,
                                      const GroundFn& ground) {
    Result out;
    const float w = zone.z - zone.x, d = zone.w - zone.y;
    if (!ground || !std::isfinite(w) || !std::isfinite(d) || w <= 0.0f || d <= 0.0f) return out;
    const double cx = std::ceil(double(w) / SQUARE), cz = std::ceil(double(d) / SQUARE);
    // Counted in doubles so that a huge zone is refused before the conversion to int could
    // overflow. A zone 2700 m square gives 200 by 200 = 40000 squares and just passes.
    if (cx < 2.0 || cz < 2.0 || cx * cz > double(MAX_CELLS)) return out;
    const int nx = int(cx), nz = int(cz);
    out.nx = nx;
    out.nz = nz;

    // Low corners: the drawn ground there lies below the lake level.
    std::vector<char> low(size_t(nx + 1) * size_t(nz + 1));
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i)
            low[size_t(j) * size_t(nx + 1) + size_t(i)] = ground(zone.x + i * SQUARE, zone.y + j * SQUARE) < water_y;
    auto corner_low = [&](int i, int j) { return low[size_t(j) * size_t(nx + 1) + size_t(i)] != 0; };

    std::vector<char> wet(size_t(nx) * size_t(nz), 0);
    auto at = [&](int i, int j) -> char& { return wet[size_t(j) * size_t(nx) + size_t(i)]; };
    // A centre outside the zone is moved to the nearest edge square, so the flood has a valid
    // start.
    const int ci = std::clamp(int(std::floor((centre.x - zone.x) / SQUARE)), 0, nx - 1);
    const int cj = std::clamp(int(std::floor((centre.y - zone.y) / SQUARE)), 0, nz - 1);
    std::vector<std::pair<int, int>> stack;
    // A square is marked before it is pushed, so it enters the stack at most once and this room is
    // enough.
    stack.reserve(size_t(nx) * size_t(nz));
    // The start square is wet whatever its ground, so a raised spot at the centre does not stop
    // the flood.
    at(ci, cj) = 1;
    stack.push_back({ci, cj});
    const int di[4] = {1, -1, 0, 0}, dj[4] = {0, 0, 1, -1};
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        stack.pop_back();
        for (int k = 0; k < 4; ++k) {
            const int a = i + di[k], b = j + dj[k];
            if (a < 0 || b < 0 || a >= nx || b >= nz || at(a, b)) continue;
            const bool any_low =
                corner_low(a, b) || corner_low(a + 1, b) || corner_low(a, b + 1) || corner_low(a + 1, b + 1);
            // One low corner is enough to let the water in; the reach is measured to the square's
            // middle.
            const glm::vec2 mid(zone.x + (a + 0.5f) * SQUARE, zone.y + (b + 0.5f) * SQUARE);
            if (!any_low || glm::length(mid - centre) >= REACH) continue;
            at(a, b) = 1;
            stack.push_back({a, b});
        }
    }

    auto mesh = std::make_shared<Mesh>();
    mesh->name = "LakeSurface";
    // Squares share their corners: each corner is shaded once, not up to six times.
    std::vector<int32_t> corner(size_t(nx + 1) * size_t(nz + 1), -1);
    auto corner_at = [&](int i, int j) {
        int32_t& k = corner[size_t(j) * size_t(nx + 1) + size_t(i)];
        if (k < 0) {
            k = int32_t(mesh->positions.size());
            mesh->positions.push_back({zone.x + i * SQUARE, water_y, zone.y + j * SQUARE});
        }
        return uint32_t(k);
    };
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            // A dry square is drawn when it shares a side with a wet one; touching only at a
            // corner does not count.
            bool draw = at(i, j) != 0;
            for (int k = 0; k < 4 && !draw; ++k) {
                const int a = i + di[k], b = j + dj[k];
                draw = a >= 0 && b >= 0 && a < nx && b < nz && at(a, b);
            }
            if (!draw) continue;
            const uint32_t c00 = corner_at(i, j), c10 = corner_at(i + 1, j);
            const uint32_t c11 = corner_at(i + 1, j + 1), c01 = corner_at(i, j + 1);
            mesh->indices.insert(mesh->indices.end(), {c00, c10, c11, c00, c11, c01});
            ++out.squares;
        }
    if (out.squares == 0) return out;
    mesh->normals.assign(mesh->positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    // On failure squares keeps its count while mesh stays null, so mesh is the one to test.
    if (!mesh->finalize()) return out;
    out.mesh = std::move(mesh);
    return out;
}

} // namespace hv
