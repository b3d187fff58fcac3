/*
 * Paints three plant pictures out of soft-edged discs: a stroke is a row of discs, and each
 * blossom, leaf, leaflet or blade is made of strokes and discs. Each sheet starts as a flat colour
 * with zero alpha, and disc relies on that zero to tell bare background from paint. Later shapes
 * cover earlier ones, so the order of the calls decides what lies in front. The random draws come
 * from generators with fixed seeds, one for each picture, and bake_all gathers the results with
 * their paths.
 */
#include "FloraBaker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Rng.h"

namespace hv {

namespace {

using glm::vec3;
using glm::vec4;

// Paints a disc of colour c, blending its soft rim over what is there.
void disc(BakeImage& img, float cx, float cy, float r, const vec3& c, int x0 = 0, int x1 = -1) {
    // The columns form a half-open range from x0 up to but not including x1, so a shape in one
    // cell of a sheet cannot spill into the next.
    if (x1 < 0) x1 = img.width();
    const int lo_x = std::max(x0, int(cx - r - 1)), hi_x = std::min(x1 - 1, int(cx + r + 1));
    const int lo_y = std::max(0, int(cy - r - 1)), hi_y = std::min(img.height() - 1, int(cy + r + 1));
    for (int y = lo_y; y <= hi_y; ++y)
        for (int x = lo_x; x <= hi_x; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            // Coverage falls from 1 to 0 over one pixel across the edge: with r = 2, a pixel
            // centre at distance 1.5 gets 1, at 2 gets 0.5 and at 2.5 gets 0.
            const float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            if (a <= 0.0f) continue;
            const vec4 old = img.get(x, y);
            // On bare background the colour is taken whole, since mixing would pull the hidden
            // fill colour into the rim.
            const vec3 rgb = old.a > 0.0f ? glm::mix(vec3(old), c, a) : c;
            // Taking the larger alpha keeps the rim soft where the many discs of a stroke overlap;
            // adding them up would harden it.
            img.set(x, y, vec4(rgb, std::max(old.a, a)));
        }
}

// A line of width w from a to b.
void stroke(BakeImage& img, glm::vec2 a, glm::vec2 b, float w, const vec3& c, int x0 = 0, int x1 = -1) {
    const float len = glm::length(b - a);
    // Discs sit about half a pixel apart: a length of 10 gives 20 steps. The minimum of 1 keeps a
    // zero-length stroke from dividing by zero.
    const int steps = std::max(1, int(len * 2.0f));
    for (int i = 0; i <= steps; ++i) {
        const glm::vec2 p = glm::mix(a, b, float(i) / float(steps));
        disc(img, p.x, p.y, w * 0.5f, c, x0, x1);
    }
}

// Six flower kinds: marigold, pink cosmos, white daisy, purple aster, red
// poppy-like and yellow buttercup, each a tuft of stems and leaves under its
// blossoms, standing on the cell's bottom edge.
BakeImage flower_sheet() {
    const int n = FloraBaker::FLOWER_CELL;
    BakeImage img(n * FloraBaker::FLOWER_KINDS, n, 4);
    img.fill(vec4(0.2f, 0.35f, 0.12f, 0.0f));
    const vec3 petals[FloraBaker::FLOWER_KINDS] = {vec3(0.98f, 0.55f, 0.08f), vec3(0.95f, 0.45f, 0.7f),
                                                   vec3(0.96f, 0.95f, 0.9f),  vec3(0.6f, 0.38f, 0.85f),
                                                   vec3(0.88f, 0.14f, 0.12f), vec3(0.98f, 0.86f, 0.2f)};
    const vec3 hearts[FloraBaker::FLOWER_KINDS] = {vec3(0.85f, 0.35f, 0.05f), vec3(0.95f, 0.8f, 0.25f),
                                                   vec3(0.98f, 0.8f, 0.15f),  vec3(0.95f, 0.8f, 0.3f),
                                                   vec3(0.15f, 0.1f, 0.08f),  vec3(0.9f, 0.6f, 0.1f)};
    Rng rng;
    // An added or removed draw shifts the ones after it and so changes the rest of the sheet.
    rng.seed(7106);
    auto r = [&](float lo, float hi) { return lo + float(rng.randf()) * (hi - lo); };
    for (int k = 0; k < FloraBaker::FLOWER_KINDS; ++k) {
        const int x0 = k * n, x1 = x0 + n;
        const float base = float(x0) + float(n) * 0.5f;
        // Leaves at the foot.
        for (int l = 0; l < 7; ++l) {
            const float ang = r(-1.2f, 1.2f);
            const glm::vec2 a(base + r(-4.0f, 4.0f), float(n) - 1.0f);
            // Rows count downwards, so the minus sign makes an angle of 0 point straight up and
            // positive angles lean right.
            const glm::vec2 b = a + glm::vec2(std::sin(ang), -std::cos(ang)) * r(10.0f, 20.0f);
            stroke(img, a, b, r(2.5f, 4.0f), vec3(0.16f, 0.36f, 0.1f) * r(0.8f, 1.2f), x0, x1);
        }
        const int blooms = 4 + int(rng.bounded(3));
        for (int b = 0; b < blooms; ++b) {
            const glm::vec2 foot(base + r(-6.0f, 6.0f), float(n) - 1.0f);
            // With draws from 0 to 1 the centre lies at 12 to 52 within the 64 pixel cell, so a
            // blossom of radius 8 still ends 4 pixels from either side.
            const glm::vec2 head(base + r(-20.0f, 20.0f), r(8.0f, 34.0f));
            stroke(img, foot, head, 1.6f, vec3(0.2f, 0.42f, 0.12f), x0, x1);
            const float rad = r(5.0f, 8.0f);
            const vec3 c = petals[k] * r(0.88f, 1.05f);
            if (k == 2 || k == 3) {
                // Rayed blossoms: petals round a heart.
                for (int p = 0; p < 10; ++p) {
                    const float a = float(p) / 10.0f * 6.2831853f;
                    disc(img, head.x + std::cos(a) * rad * 0.6f, head.y + std::sin(a) * rad * 0.6f, rad * 0.38f, c,
                         x0, x1);
                }
                // The petals leave a hole of 0.6 - 0.38 = 0.22 rad in the middle; this wider heart
                // closes it and has to come after them.
                disc(img, head.x, head.y, rad * 0.35f, hearts[k], x0, x1);
            } else {
                disc(img, head.x, head.y, rad, c * 0.85f, x0, x1);
                // Shifted up and to the left, the lighter disc leaves a darker crescent at the
                // lower right.
                disc(img, head.x - 1.0f, head.y - 1.0f, rad * 0.7f, c, x0, x1);
                disc(img, head.x, head.y, rad * 0.3f, hearts[k], x0, x1);
            }
        }
    }
    return img;
}

// One coconut frond: the rib along u from the crown (u = 0) to the tip, the
// leaflets across v, falling away to both sides and thinning towards the tip.
BakeImage palm_frond() {
    const int w = 256, h = 64;
    BakeImage img(w, h, 4);
    img.fill(vec4(0.3f, 0.45f, 0.15f, 0.0f));
    Rng rng;
    rng.seed(7107);
    const float mid = float(h) * 0.5f;
    for (int i = 0; i < 46; ++i) {
        const float t = (float(i) + 0.5f) / 46.0f;
        const float x = 6.0f + t * float(w - 12);
        // Half the height less 2 pixels leaves room for the leaflet's rounded end. The reach peaks
        // at 30 where t is about 0.41; the min stops the sine at pi, so from t of about 0.86 the
        // leaflets lie along the rib.
        const float reach = (mid - 2.0f) * std::sin(3.14159f * std::min(1.1f * t + 0.05f, 1.0f));
        for (int side : {-1, 1}) {
            const glm::vec2 a(x, mid);
            const glm::vec2 b(x + 10.0f + 8.0f * t, mid + float(side) * reach);
            const vec3 c = vec3(0.25f, 0.48f, 0.14f) * (0.8f + 0.35f * float(rng.randf()));
            stroke(img, a, b, 3.2f - 1.2f * t, c);
        }
    }
    // Drawn last so that it covers the roots of the leaflets.
    stroke(img, {2.0f, mid}, {float(w) - 3.0f, mid}, 2.6f, vec3(0.5f, 0.45f, 0.2f));
    return img;
}

// Meadow grass: a tuft of blades from the bottom edge, lighter at their tips.
BakeImage grass_sheet() {
    const int n = 128;
    BakeImage img(n, n, 4);
    img.fill(vec4(0.25f, 0.4f, 0.14f, 0.0f));
    Rng rng;
    rng.seed(7108);
    for (int i = 0; i < 44; ++i) {
        const float foot = float(n) * (0.15f + 0.7f * float(rng.randf()));
        const float lean = (float(rng.randf()) - 0.5f) * 60.0f;
        const float tall = float(n) * (0.45f + 0.52f * float(rng.randf()));
        const vec3 dark = vec3(0.18f, 0.32f, 0.09f) * (0.85f + 0.3f * float(rng.randf()));
        const vec3 light = vec3(0.5f, 0.6f, 0.25f) * (0.85f + 0.3f * float(rng.randf()));
        const int steps = 24;
        for (int s = 0; s < steps; ++s) {
            const float t0 = float(s) / steps, t1 = float(s + 1) / steps;
            // The squared t keeps the root upright and bends the tip: a lean of 30 shifts the
            // blade 7.5 pixels at half height and 30 at the top.
            const glm::vec2 a(foot + lean * t0 * t0, float(n) - 1.0f - tall * t0);
            const glm::vec2 b(foot + lean * t1 * t1, float(n) - 1.0f - tall * t1);
            stroke(img, a, b, 3.4f * (1.0f - 0.8f * t0), glm::mix(dark, light, t0));
        }
    }
    return img;
}

} // namespace

std::vector<BakedTexture> FloraBaker::bake_all() {
    std::vector<BakedTexture> out;
    out.push_back({"nature/flowers.png", flower_sheet(), false});
    out.push_back({"nature/palm_frond.png", palm_frond(), false});
    out.push_back({"nature/meadow.png", grass_sheet(), false});
    return out;
}

} // namespace hv
