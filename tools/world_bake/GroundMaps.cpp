/*
 * Turns baked terrain heights and planted trees into two pictures in memory; the caller saves
 * them. Both functions are stateless and read only their arguments. The normal map is taken
 * straight from the height grid, while the forest mask sums crown area per texel, blurs it and
 * scales it to grey. Malformed input is skipped or replaced, so an image comes back either way.
 */
#include "GroundMaps.h"

#include <algorithm>
#include <cmath>

#include "WorldGeo.h"

namespace hv {

using namespace WorldGeo;

Image GroundMaps::normals(const std::vector<float>& heights) {
    // The fill is the encoded straight-up normal (0, 1, 0), so a height array of the wrong size
    // yields a flat map instead of an out-of-range read.
    Image img(GRID, GRID, {0.5, 1.0, 0.5, 1.0});
    if (heights.size() != size_t(GRID) * GRID) return img;
    auto h = [&](int c, int r) {
        c = std::clamp(c, 0, GRID - 1);
        r = std::clamp(r, 0, GRID - 1);
        const double v = heights[size_t(r) * GRID + size_t(c)];
        return std::isfinite(v) ? v : 0.0;
    };
    for (int r = 0; r < GRID; ++r)
        for (int c = 0; c < GRID; ++c) {
            // The neighbours are two samples apart inside the grid and one apart on its border, so
            // dividing by c1 - c0 keeps border slopes at full strength.
            const int c0 = std::max(c - 1, 0), c1 = std::min(c + 1, GRID - 1);
            const int r0 = std::max(r - 1, 0), r1 = std::min(r + 1, GRID - 1);
            const double dx = (h(c1, r) - h(c0, r)) / (double(c1 - c0) * CELL_X);
            const double dz = (h(c, r1) - h(c, r0)) / (double(r1 - r0) * CELL_Z);
            // The surface normal is (-dx, 1, -dz) before scaling. A rise of 1 in 1 towards +x
            // gives (-0.707, 0.707, 0), stored as about (0.146, 0.854, 0.5).
            double nx = -dx, ny = 1.0, nz = -dz;
            const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= l;
            ny /= l;
            nz /= l;
            img.set(c, r, {nx * 0.5 + 0.5, ny * 0.5 + 0.5, nz * 0.5 + 0.5, 1.0});
        }
    return img;
}

Image GroundMaps::forest_mask(const ForestBake& forest, int px) {
    px = std::max(px, 8);
    const double tw = WORLD_W / px, td = WORLD_D / px;
    std::vector<double> cover(size_t(px) * px, 0.0);
    const std::vector<std::string>& names = ForestBake::kinds();
    for (const ForestBake::Plant& p : forest.plants) {
        if (p.kind < 0 || size_t(p.kind) >= names.size()) continue;
        const std::string& k = names[size_t(p.kind)];
        // Trees only: the ground cover and the stones leave the grass as it is.
        if (k == "fern" || k == "grass" || k == "boulder" || k == "rock_moss" || k == "log") continue;
        if (!std::isfinite(p.x) || !std::isfinite(p.z) || !std::isfinite(p.scale)) continue;
        // Scale 1 means a crown of 2.4 m radius, about 18 square metres. The whole area goes to
        // the texel under the tree's position, and the blur below spreads it.
        const double crown = std::clamp(2.4 * double(p.scale), 0.5, 8.0);
        const double area = 3.14159 * crown * crown / (tw * td);
        // floor sends slightly negative positions to -1, where the next test drops them; a plain
        // cast would pull them into texel 0.
        const int x = int(std::floor(p.x / tw)), z = int(std::floor(p.z / td));
        if (x < 0 || z < 0 || x >= px || z >= px) continue;
        cover[size_t(z) * px + size_t(x)] += area;
    }
    // Two passes of a 3 x 3 box soften the stands' edges over about 35 m.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> out(cover.size(), 0.0);
        for (int z = 0; z < px; ++z)
            for (int x = 0; x < px; ++x) {
                double sum = 0.0;
                int n = 0;
                for (int dz = -1; dz <= 1; ++dz)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, zz = z + dz;
                        if (xx < 0 || zz < 0 || xx >= px || zz >= px) continue;
                        sum += cover[size_t(zz) * px + size_t(xx)];
                        ++n;
                    }
                // Dividing by the neighbours that exist (9 inside, 6 on an edge, 4 in a corner)
                // keeps the border from darkening.
                out[size_t(z) * px + size_t(x)] = sum / n;
            }
        cover.swap(out);
    }
    Image img(px, px, {0, 0, 0, 1});
    for (int z = 0; z < px; ++z)
        for (int x = 0; x < px; ++x) {
            // Overlapping crowns can sum past 1, so the clamp is needed. A blurred cover of 0.4 or
            // more already reads as full forest.
            const double v = std::clamp(cover[size_t(z) * px + size_t(x)] * 2.5, 0.0, 1.0);
            img.set(x, z, {v, v, v, 1.0});
        }
    return img;
}

} // namespace hv
