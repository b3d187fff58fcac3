// The villages' ground paint: the tracks, lanes, door paths and trodden yards
// baked into one atlas tile per village or camp (red: distance to the track
// line in decimetres, green: how bare the ground is) for the drawn ground.
#include <algorithm>
#include <cmath>

#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "game/places/Hamlets.h"
#include "game/terrain/TerrainView.h"

namespace hv {

namespace {
// Collects strokes of wear, then turns them and each site's smoothed track into a two-channel
// atlas that goes to the terrain view and that `earth_at` reads back. `_tread` has to run before
// `_bake_paint`, which goes through the collected strokes for each site. Sites are numbered
// villages first, then camps, and that number picks a site's strokes, its tile and its entry in
// `paint_rects`. `earth_at` repeats the bake's mapping from world to texel, so the two must change
// together.
float smoothstep(float a, float b, float x) {
    const float u = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}
} // namespace

// Files the stroke under the current `_site`, which must already hold the number the bake will
// give that site.
void Hamlets::_tread(const glm::vec3& a, const glm::vec3& b, float r, float strength) {
    strokes.push_back({_site, a, b, r, strength});
}

// Catmull-Rom curve through the points of P, with the end points standing in for their missing
// neighbours. A span yields its start but not its end, so joints are not doubled, and the last
// point is added after the loop. A 12 m span gets 12 / 2.4 = 5 steps, at t = 0, 0.2, 0.4, 0.6 and
// 0.8.
std::vector<glm::vec3> Hamlets::_smooth(const std::vector<glm::vec3>& P) {
    std::vector<glm::vec3> out;
    const size_t n = P.size();
    if (n == 0) return out;
    for (size_t i = 0; i + 1 < n; ++i) {
        const glm::vec3 p0 = P[i == 0 ? 0 : i - 1], p1 = P[i], p2 = P[i + 1], p3 = P[std::min(i + 2, n - 1)];
        const int steps = std::max(1, static_cast<int>(std::lround(glm::length(p2 - p1) / 2.4f)));
        for (int k = 0; k < steps; ++k) {
            const float t = float(k) / steps;
            out.push_back(0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                                  (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t));
        }
    }
    out.push_back(P.back());
    return out;
}

void Hamlets::_bake_paint() {
    const size_t nv = villages.size(), sites = nv + camps.size();
    paint_rects.clear();
    if (sites == 0) return;
    const int T = PAINT_TILE, W = T * PAINT_COLS;
    const int H = T * static_cast<int>((sites + PAINT_COLS - 1) / PAINT_COLS);
    // Red begins at the farthest value and green at none, since the loops below only lower red and
    // raise green.
    std::vector<uint8_t> red(size_t(W) * H, 255), green(size_t(W) * H, 0);
    for (size_t i = 0; i < sites; ++i) {
        const Site& s = i < nv ? villages[i] : camps[i - nv];
        const bool village = i < nv;
        const float pad = village ? 46.0f : 16.0f, half_w = village ? 1.8f : 0.65f;
        const std::vector<glm::vec3> line = _smooth(s.track.empty() ? std::vector<glm::vec3>{s.centre} : s.track);
        glm::vec2 lo(s.centre.x - pad, s.centre.z - pad), hi(s.centre.x + pad, s.centre.z + pad);
        for (const glm::vec3& p : line) {
            lo = glm::min(lo, glm::vec2(p.x, p.z) - 12.0f);
            hi = glm::max(hi, glm::vec2(p.x, p.z) + 12.0f);
        }
        const float side = std::max(hi.x - lo.x, hi.y - lo.y);
        const glm::vec2 origin = (lo + hi) * 0.5f - glm::vec2(side * 0.5f);
        paint_rects.insert(paint_rects.end(), {origin.x, origin.y, side, float(i)});
        const float sp = side / float(T - 1);
        const int tx = T * static_cast<int>(i % PAINT_COLS), ty = T * static_cast<int>(i / PAINT_COLS);
        auto at = [&](int x, int z) { return size_t(ty + z) * W + size_t(tx + x); };
        // Camp paths are narrower, so 1.15 m is added to their distances and one threshold serves
        // both: the 2.4 at which `earth_at` sees no track is 2.4 m from a village line but 1.25 m
        // from a camp's.
        const float shift = 1.8f - half_w;
        int reach = static_cast<int>(std::ceil(PAINT_REACH / sp));
        if (line.size() >= 2)
            for (size_t k = 0; k + 1 < line.size(); ++k) {
                const glm::vec3 a = line[k], b = line[k + 1];
                const int n = std::max(1, static_cast<int>(std::ceil(glm::length(b - a))));
                for (int q = 0; q < n; ++q) {
                    const glm::vec3 p = glm::mix(a, b, float(q) / n);
                    const float fx = (p.x - origin.x) / sp, fz = (p.z - origin.y) / sp;
                    const int cx = static_cast<int>(std::lround(fx)), cz = static_cast<int>(std::lround(fz));
                    // Clamped to the tile, or paint near an edge would run into a neighbouring
                    // site's.
                    for (int z = std::max(0, cz - reach); z <= std::min(T - 1, cz + reach); ++z)
                        for (int x = std::max(0, cx - reach); x <= std::min(T - 1, cx + reach); ++x) {
                            const float d = std::hypot((x - fx) * sp, (z - fz) * sp);
                            const float v = std::floor(10.0f * (d + shift));
                            uint8_t& r = red[at(x, z)];
                            // The nearest sample wins, and since v is below a byte's value here
                            // the cast cannot overflow.
                            if (v < r) r = static_cast<uint8_t>(std::max(v, 0.0f));
                        }
                }
            }
        for (const Stroke& st : strokes) {
            if (st.site != static_cast<int>(i)) continue;
            const float len = glm::length(glm::vec2(st.b.x - st.a.x, st.b.z - st.a.z));
            // Dabs stand at most half a radius apart, or 0.6 m for thin strokes: r = 2 over 5 m
            // gives 5 steps and 6 dabs. A stroke of no length still leaves its mark.
            const int n = std::max(1, static_cast<int>(std::ceil(len / std::max(0.5f * st.r, 0.6f))));
            reach = static_cast<int>(std::ceil((st.r + 1.5f) / sp));
            for (int q = 0; q <= n; ++q) {
                const glm::vec3 p = glm::mix(st.a, st.b, float(q) / n);
                const float fx = (p.x - origin.x) / sp, fz = (p.z - origin.y) / sp;
                const int cx = static_cast<int>(std::lround(fx)), cz = static_cast<int>(std::lround(fz));
                for (int z = std::max(0, cz - reach); z <= std::min(T - 1, cz + reach); ++z)
                    for (int x = std::max(0, cx - reach); x <= std::min(T - 1, cx + reach); ++x) {
                        const float e = std::hypot((x - fx) * sp, (z - fz) * sp);
                        // Full out to 0.55 r, then fading to nothing at r + 1.5, the distance
                        // `reach` covers: r = 2 is full to 1.1 m, half at 2.3 and gone at 3.5.
                        // Strength must lie within 0 to 1 for the byte below.
                        const float w =
                            std::clamp(1.0f - (e - 0.55f * st.r) / (0.45f * st.r + 1.5f), 0.0f, 1.0f) * st.strength;
                        const uint8_t g = static_cast<uint8_t>(std::floor(255.0f * w));
                        uint8_t& cur = green[at(x, z)];
                        if (g > cur) cur = g;
                    }
            }
        }
    }
    // The engine's pictures are four-channel on the CPU: red and green carry the
    // paint, and only those two go to the GPU. The pixels stay after upload: the
    // meadow samples them each time it picks its clumps (Meadow::_on_track), and
    // `earth_at` reads them.
    Image img;
    img.create(W, H, {255, 0, 0, 255});
    for (size_t p = 0; p < red.size(); ++p) {
        img.pixels[p * 4] = red[p];
        img.pixels[p * 4 + 1] = green[p];
    }
    paint_tex = std::make_shared<Texture>(std::move(img), false);
    paint_tex->set_repeat(false);
    paint_tex->set_gpu_channels(2);
    // The meadow and `earth_at` read its red and green on the CPU; the rest of
    // the atlas goes once it is up.
    paint_tex->set_drops_pixels(true);
    paint_tex->keep_cpu_channels(2);
    if (_host.terrain_view) _host.terrain_view->set_paint(paint_tex, paint_rects, PAINT_TILE, PAINT_COLS);
}

// Bareness from 0 to 1 at the nearest texel, and 0 before the bake or outside the painted squares.
// Where squares overlap, the first in the list answers.
float Hamlets::earth_at(float x, float z) const {
    if (!paint_tex) return 0.0f;
    for (size_t k = 0; k + 3 < paint_rects.size(); k += 4) {
        const float side = paint_rects[k + 2];
        const float u = (x - paint_rects[k]) / side, v = (z - paint_rects[k + 1]) / side;
        if (u < 0.0f || u > 1.0f || v < 0.0f || v > 1.0f) continue;
        const int i = static_cast<int>(paint_rects[k + 3]);
        const int px = PAINT_TILE * (i % PAINT_COLS) + static_cast<int>(std::lround(u * (PAINT_TILE - 1)));
        const int py = PAINT_TILE * (i / PAINT_COLS) + static_cast<int>(std::lround(v * (PAINT_TILE - 1)));
        const glm::u8vec4 c = paint_tex->texel(px, py);
        // One step of red is a tenth of a metre: 19 reads as 1.9 m, halfway between 1.4 and 2.4,
        // and gives 0.5.
        const float track = 1.0f - smoothstep(1.4f, 2.4f, 25.5f * (c.r / 255.0f));
        return std::max(track, c.g / 255.0f);
    }
    return 0.0f;
}

} // namespace hv
