/*
 * Renders the terrain as a shaded, height-coloured picture and can overlay roads, hairpins and
 * labelled places. The preview starts from the same relief and paints over it in order, so later
 * marks cover earlier ones. World x maps to picture x and world z to picture y, each scaled by its
 * own world size.
 */
#include "MapBake.h"

#include <cmath>

#include "engine/core/Log.h"

namespace hv {

using namespace WorldGeo;

Image MapBake::relief(const TerrainBake& terrain, int w, int h) {
    Image img(w, h);
    struct Stop {
        double y, r, g, b;
    };
    // Heights in metres with their colours, in rising order, which the search for k below depends
    // on.
    const Stop ramp[] = {{400, 0.62, 0.68, 0.42},  {800, 0.42, 0.58, 0.30},  {1400, 0.30, 0.48, 0.26},
                         {1900, 0.36, 0.46, 0.28}, {2250, 0.52, 0.50, 0.38}, {2650, 0.80, 0.78, 0.74}};
    double lx = -0.55, lz = -0.55, ly = 0.63; // light from the north-west, high
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            double x = (px + 0.5) * WORLD_W / w, z = (py + 0.5) * WORLD_D / h;
            double y = terrain.sample(x, z);
            // Slopes are measured over 40 m whatever the picture's size, so relief at another
            // resolution keeps the same shading.
            double e = 20.0;
            double dx = (terrain.sample(x + e, z) - terrain.sample(x - e, z)) / (2 * e);
            double dz = (terrain.sample(x, z + e) - terrain.sample(x, z - e)) / (2 * e);
            double nl = 1.0 / std::sqrt(dx * dx + dz * dz + 1);
            // Dividing by ly's 0.63 makes flat ground exactly 1. A slope of 0.5 rising towards +x
            // faces the light and gets about 1.28; one falling that way gets about 0.50.
            double shade = clamp((-dx * lx - dz * lz + ly) * nl / 0.63, 0.25, 1.35);
            Rgba c;
            // Both tests are needed: low ground elsewhere is not water, and ground inside the
            // outline but above the water level stays land. Water darkens down to 25 m and takes
            // no shading.
            if (lake_q(x, z) < 1.0 && y < WATER_Y) {
                double depth = clamp((WATER_Y - y) / 25.0, 0, 1);
                c = {0.22 - 0.08 * depth, 0.45 - 0.1 * depth, 0.66 - 0.08 * depth, 1};
            } else {
                int k = 0;
                // k stops at 4 so that k + 1 stays on the last stop. At 1100 m, k is 1 and t is
                // 0.5, halfway between the 800 and 1400 colours; heights beyond the ramp take its
                // end colours.
                while (k < 4 && y > ramp[k + 1].y)
                    ++k;
                double t = clamp((y - ramp[k].y) / (ramp[k + 1].y - ramp[k].y), 0, 1);
                c = {lerp(ramp[k].r, ramp[k + 1].r, t) * shade, lerp(ramp[k].g, ramp[k + 1].g, t) * shade,
                     lerp(ramp[k].b, ramp[k + 1].b, t) * shade, 1};
            }
            img.set(px, py, c);
        }
    return img;
}

// `places` is the object holding the "places" array, as PlaceBake leaves in its doc, not the array
// itself.
Image MapBake::preview(const TerrainBake& terrain, const RoadPlan& roads, const json& places, TextRaster& text) {
    const int w = 1215, h = 1390; // 20 m a pixel
    Image img = relief(terrain, w, h);
    auto px = [&](double x) { return x * w / WORLD_W; };
    auto pz = [&](double z) { return z * h / WORLD_D; };
    Rgba main_col{0.85, 0.12, 0.1, 1}, mall_col{1.0, 0.85, 0.2, 1};
    for (const RoadLine* line : {&roads.main, &roads.mall}) {
        const auto& s = line->sec;
        for (size_t i = 1; i < s.size(); ++i)
            img.line(px(s[i - 1].x), pz(s[i - 1].z), px(s[i].x), pz(s[i].z), 2.2,
                     line == &roads.main ? main_col : mall_col);
    }
    for (const auto& hp : roads.hairpins) {
        // The middle section by index marks the bend: sections 10 to 15 give 12.
        const auto& s = roads.main.sec[(hp.first + hp.last) / 2];
        img.disc(px(s.x), pz(s.z), 3.0, {1.0, 0.55, 0.0, 1});
    }
    for (const json& p : Json::array(places, "places")) {
        double x = px(Json::num(p, "x")), y = pz(Json::num(p, "z"));
        bool stop = Json::boolean(p, "board");
        img.disc(x, y, stop ? 4.5 : 3.0, {0, 0, 0, 1});
        img.disc(x, y, stop ? 3.2 : 2.0, {1, 1, 1, 1});
        std::string label = Json::str(p, "name");
        if (stop) label += strf(" %.1f km", Json::num(p, "dist_m") / 1000.0);
        // The height is that of the ground at the place's own point, which lies off to the side of
        // the road.
        label += strf(" (%.0f m)", terrain.sample(Json::num(p, "x"), Json::num(p, "z")));
        // A dark copy one pixel down and right goes first, so the white text stays readable on
        // pale ground.
        text.draw(img, label, x + 7, y + 5, 13, {0, 0, 0, 0.8});
        text.draw(img, label, x + 6, y + 4, 13, {1, 1, 1, 1});
    }
    return img;
}

} // namespace hv
