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
    const int ci = std::clamp(int(std::floor((centre.x - zone.x) / SQUARE)), 0, nx - 1);
    const int cj = std::clamp(int(std::floor((centre.y - zone.y) / SQUARE)), 0, nz - 1);
    std::vector<std::pair<int, int>> stack;
    stack.reserve(size_t(nx) * size_t(nz));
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
            const glm::vec2 mid(zone.x + (a + 0.5f) * SQUARE, zone.y + (b + 0.5f) * SQUARE);
            if (!any_low || glm::length(mid - centre) >= REACH) continue;
            at(a, b) = 1;
            stack.push_back({a, b});
        }
    }

    auto mesh = std::make_shared<Mesh>();
    mesh->name = "LakeSurface";
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            bool draw = at(i, j) != 0;
            for (int k = 0; k < 4 && !draw; ++k) {
                const int a = i + di[k], b = j + dj[k];
                draw = a >= 0 && b >= 0 && a < nx && b < nz && at(a, b);
            }
            if (!draw) continue;
            const float x0 = zone.x + i * SQUARE, z0 = zone.y + j * SQUARE;
            const glm::vec3 p00(x0, water_y, z0), p10(x0 + SQUARE, water_y, z0);
            const glm::vec3 p11(x0 + SQUARE, water_y, z0 + SQUARE), p01(x0, water_y, z0 + SQUARE);
            for (const glm::vec3& p : {p00, p10, p11, p00, p11, p01})
                mesh->positions.push_back(p);
            ++out.squares;
        }
    if (out.squares == 0) return out;
    mesh->normals.assign(mesh->positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    if (!mesh->finalize()) return out;
    out.mesh = std::move(mesh);
    return out;
}

} // namespace hv
