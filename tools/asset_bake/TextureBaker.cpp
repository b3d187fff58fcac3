/*
 * Paints the ground, stone and noise textures from seeded noise and random strokes, so the same
 * size gives the same pictures on each run. An integer hash feeds value noise, tile_noise() sums
 * its octaves, and fbm_field() samples that into a height Field. Colour ramps and normal maps are
 * then read from such fields, while masonry and paving work out each texel from its distance to
 * the nearest joint. Coordinates wrap throughout so that opposite edges meet, and bake_all() runs
 * the painters and pairs each image with its path.
 */
#include "TextureBaker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Rng.h"

namespace hv {

namespace {

using glm::vec3;
using glm::vec4;

// Unsigned arithmetic wraps by definition, so large products and negative coordinates still hash
// to a fixed value.
uint32_t hash3(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float lattice(int x, int y, int period, uint32_t seed) {
    // The second modulo handles negatives, since % keeps the sign: with period 8, x = -1 gives -1,
    // then 7.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    // The low 24 bits are kept because a float holds integers of that size exactly; the result
    // runs from 0 to 1, both included.
    return float(hash3(x, y, seed) & 0xffffffu) / float(0xffffff);
}

// The slope is zero at 0 and 1, so neighbouring noise cells join without a visible crease.
float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

float value_noise(float x, float y, int period, uint32_t seed) {
    // floor, not a plain cast, keeps the fraction within 0 to 1 for negative coordinates too.
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = smooth(x - float(ix)), fy = smooth(y - float(iy));
    float a = lattice(ix, iy, period, seed), b = lattice(ix + 1, iy, period, seed);
    float c = lattice(ix, iy + 1, period, seed), d = lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Height field of a texture, wrapped at the edges so its normal map tiles.
struct Field {
    int n;
    std::vector<float> h;
    explicit Field(int size) : n(size), h(size_t(size) * size_t(size), 0.0f) {}
    // Indices of either sign wrap, so strokes may run off one edge and come back at the other, and
    // slopes at the border read the far side.
    float& at(int x, int y) { return h[size_t(((y % n) + n) % n) * size_t(n) + size_t(((x % n) + n) % n)]; }
    float get(int x, int y) const { return h[size_t(((y % n) + n) % n) * size_t(n) + size_t(((x % n) + n) % n)]; }
};

BakeImage normal_map(const Field& f, float strength) {
    BakeImage img(f.n, f.n, 3);
    for (int y = 0; y < f.n; ++y)
        for (int x = 0; x < f.n; ++x) {
            // Central difference across two texels, hence the half. Callers scale strength by n /
            // 512, because doubling the resolution halves the height step between neighbours.
            float dx = (f.get(x + 1, y) - f.get(x - 1, y)) * 0.5f * strength;
            float dy = (f.get(x, y + 1) - f.get(x, y - 1)) * 0.5f * strength;
            vec3 nrm = glm::normalize(vec3(-dx, dy, 1.0f)); // green up: image rows grow downward
            // Components from -1 to 1 are packed into 0 to 1; a flat field gives (0.5, 0.5, 1).
            img.set(x, y, vec4(nrm * 0.5f + 0.5f, 1.0f));
        }
    return img;
}

BakeImage colour_from(const Field& f, const std::vector<vec3>& ramp, const Field* tint, float tint_amount) {
    BakeImage img(f.n, f.n, 3);
    for (int y = 0; y < f.n; ++y)
        for (int x = 0; x < f.n; ++x) {
            float t = std::clamp(f.get(x, y), 0.0f, 1.0f) * float(ramp.size() - 1);
            // The ramp needs at least two colours. Height 0.5 on four colours gives t = 1.5,
            // halfway between entries 1 and 2; the min keeps height 1 on the last pair, so i + 1
            // stays in range.
            size_t i = std::min(size_t(t), ramp.size() - 2);
            vec3 c = glm::mix(ramp[i], ramp[i + 1], t - float(i));
            // A tint of 0.5 is neutral; with tint_amount 0.5 the colour is scaled by 0.75 to 1.25.
            if (tint) c *= 1.0f + (tint->get(x, y) - 0.5f) * tint_amount;
            img.set(x, y, vec4(c, 1.0f));
        }
    return img;
}

Field fbm_field(int n, int period, int octaves, uint32_t seed) {
    Field f(n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            f.at(x, y) = TextureBaker::tile_noise(float(x) * period / float(n), float(y) * period / float(n), period,
                                                  octaves, seed);
    return f;
}

// Grass: a mottled green with thin blades stroked over it.
void grass(int n, BakedTexture& diff, BakedTexture& nor) {
    Field h = fbm_field(n, 8, 5, 101);
    Field tint = fbm_field(n, 4, 3, 102);
    Field blades(n);
    Rng rng;
    // A fixed seed keeps the blades the same on each bake; adding or moving a draw in the loop
    // changes every blade after it.
    rng.seed(103);
    for (int i = 0; i < n * n / 24; ++i) {
        float x = float(rng.randf()) * float(n), y = float(rng.randf()) * float(n);
        float len = 3.0f + float(rng.randf()) * 7.0f;
        // About a quarter turn negative, so blades grow towards smaller y, up the image, leaning
        // at most 0.45 radians either way.
        float ang = -1.57f + float(rng.randf() - 0.5) * 0.9f;
        float shade = 0.4f + float(rng.randf()) * 0.6f;
        // Half-texel steps leave no gaps in the stroke, and the blade fades to half its shade at
        // the tip. Where blades cross, the later one replaces the earlier.
        for (float s = 0; s < len; s += 0.5f)
            blades.at(int(x + std::cos(ang) * s), int(y + std::sin(ang) * s)) = shade * (1.0f - s / len * 0.5f);
    }
    Field mix(n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            mix.at(x, y) = std::clamp(h.get(x, y) * 0.6f + blades.get(x, y) * 0.5f, 0.0f, 1.0f);
    // Colour and normals come from the same heights, so the lit relief lines up with the painted
    // blades.
    diff.image = colour_from(
        mix, {vec3(0.14f, 0.2f, 0.06f), vec3(0.24f, 0.36f, 0.1f), vec3(0.36f, 0.48f, 0.16f), vec3(0.52f, 0.58f, 0.26f)},
        &tint, 0.5f);
    nor.image = normal_map(mix, 3.0f * float(n) / 512.0f);
}

// Rock: layered grey-brown strata broken by dark cracks.
void rock(int n, BakedTexture& diff, BakedTexture& nor) {
    Field base = fbm_field(n, 4, 6, 201);
    Field warp = fbm_field(n, 2, 3, 202);
    Field cracks = fbm_field(n, 16, 2, 203);
    Field h(n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Six whole bands fit the height, so the strata meet at top and bottom; the tiling
            // warp bends them by up to one and a half bands.
            float strata = 0.5f + 0.5f * std::sin((float(y) / float(n) * 6.0f + warp.get(x, y) * 1.5f) * 6.2831853f);
            float c = std::fabs(cracks.get(x, y) - 0.5f);
            // Cracks follow the thin lines where the noise passes 0.5. At c = 0.015 crack is 0.5,
            // which lowers the height by 0.25, darkening the colour and denting the normals
            // together.
            float crack = c < 0.03f ? (0.03f - c) / 0.03f : 0.0f;
            h.at(x, y) = std::clamp(base.get(x, y) * 0.7f + strata * 0.25f - crack * 0.5f, 0.0f, 1.0f);
        }
    diff.image = colour_from(
        h, {vec3(0.16f, 0.15f, 0.14f), vec3(0.36f, 0.34f, 0.31f), vec3(0.5f, 0.47f, 0.42f), vec3(0.64f, 0.6f, 0.54f)},
        &warp, 0.3f);
    nor.image = normal_map(h, 5.0f * float(n) / 512.0f);
}

// Forest floor: brown earth under scattered leaves, needles and twigs.
void forest_floor(int n, BakedTexture& diff) {
    Field soil = fbm_field(n, 8, 5, 301);
    BakeImage img = colour_from(soil, {vec3(0.12f, 0.08f, 0.05f), vec3(0.22f, 0.15f, 0.09f), vec3(0.3f, 0.22f, 0.13f)},
                                nullptr, 0.0f);
    Rng rng;
    rng.seed(302);
    const vec3 leaves[] = {vec3(0.45f, 0.25f, 0.08f), vec3(0.55f, 0.38f, 0.12f), vec3(0.3f, 0.2f, 0.08f),
                           vec3(0.35f, 0.33f, 0.12f)};
    for (int i = 0; i < n * n / 90; ++i) {
        int cx = int(rng.randf() * n), cy = int(rng.randf() * n);
        float rx = 2.0f + float(rng.randf()) * 5.0f, ry = rx * (0.4f + float(rng.randf()) * 0.3f);
        float ang = float(rng.randf()) * 3.14159f;
        vec3 c = leaves[rng.bounded(4)] * (0.8f + float(rng.randf()) * 0.4f);
        // rx is the longer radius, so this square holds the leaf at any angle.
        int r = int(rx) + 1;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                // The offset is turned into the leaf's own axes and divided by its radii, so the
                // leaf is the unit circle in u and v.
                float u = (float(dx) * std::cos(ang) + float(dy) * std::sin(ang)) / rx;
                float v = (-float(dx) * std::sin(ang) + float(dy) * std::cos(ang)) / ry;
                if (u * u + v * v > 1.0f) continue;
                int x = ((cx + dx) % n + n) % n, y = ((cy + dy) % n + n) % n;
                img.set(x, y, vec4(c * (0.85f + 0.15f * (1.0f - std::fabs(v))), 1.0f));
            }
    }
    // Drawn after the leaves so that they lie on top.
    for (int i = 0; i < n / 6; ++i) { // twigs and needles
        float x = float(rng.randf()) * float(n), y = float(rng.randf()) * float(n);
        float ang = float(rng.randf()) * 6.283f, len = 6.0f + float(rng.randf()) * 18.0f;
        for (float s = 0; s < len; s += 0.5f) {
            int px = ((int(x + std::cos(ang) * s) % n) + n) % n, py = ((int(y + std::sin(ang) * s) % n) + n) % n;
            img.set(px, py, vec4(0.18f, 0.12f, 0.07f, 1.0f));
        }
    }
    diff.image = img;
}

// Coursed masonry: rows of stones of varied length, each its own tone, in mortar.
BakeImage masonry(int n) {
    BakeImage img(n, n, 3);
    Field grain = fbm_field(n, 16, 4, 401);
    const int rows = 8;
    const int rh = n / rows;
    Rng rng;
    rng.seed(402);
    std::vector<std::vector<int>> cuts(rows);
    for (int r = 0; r < rows; ++r) {
        // The first joint falls in the first quarter of the width, so each row has at least one
        // cut and cs[0] and cs.back() below are valid.
        int x = int(rng.randf() * n * 0.25);
        while (x < n) {
            cuts[size_t(r)].push_back(x);
            x += n / 8 + int(rng.randf() * n / 6);
        }
    }
    for (int y = 0; y < n; ++y) {
        int r = y / rh;
        int ry = y % rh;
        for (int x = 0; x < n; ++x) {
            const auto& cs = cuts[size_t(r)];
            int stone = -1, left = 0;
            for (size_t i = 0; i < cs.size(); ++i)
                if (x >= cs[i]) stone = int(i), left = cs[i];
            int right = stone + 1 < int(cs.size()) ? cs[size_t(stone + 1)] : cs[0] + n;
            // Texels left of the first cut belong to the row's last stone, carried over the edge.
            // With n = 512 and cuts from 100 to 470, x = 30 gets left = -42 and right = 100.
            if (stone < 0) {
                stone = int(cs.size()) - 1;
                left = cs.back() - n;
                right = cs[0];
            }
            float edge = float(std::min({ry, rh - 1 - ry, x - left, right - 1 - x}));
            // Adding n back turns -42 into 470, the same left edge seen at the row's right end, so
            // both halves of the stone share one tone.
            uint32_t id = hash3(r, stone < 0 ? 0 : (left + n) % n, 403);
            float tone = 0.82f + float(id & 255) / 255.0f * 0.3f;
            vec3 base = vec3(0.62f, 0.58f, 0.52f) * tone;
            base.r += float((id >> 8) & 31) / 31.0f * 0.06f;
            vec3 c = base * (0.85f + grain.get(x, y) * 0.3f);
            // Two texels on each side of a joint make mortar four texels wide.
            if (edge < 2.0f)
                c = vec3(0.36f, 0.34f, 0.31f) * (0.9f + grain.get(x, y) * 0.2f); // mortar
            else if (edge < 4.0f)
                c *= 0.86f + edge * 0.035f; // chipped arrises
            img.set(x, y, vec4(c, 1.0f));
        }
    }
    return img;
}

// Paving: square flags in a staggered grid, worn and slightly uneven in tone.
BakeImage paving(int n) {
    BakeImage img(n, n, 3);
    Field grain = fbm_field(n, 32, 3, 501);
    Field wear = fbm_field(n, 4, 3, 502);
    const int cells = 4;
    const int cs = n / cells;
    for (int y = 0; y < n; ++y) {
        int row = y / cs;
        for (int x = 0; x < n; ++x) {
            // Odd rows shift by half a flag. With n = 512, x = 500 and x = 0 in row 1 become 52
            // and 64, both in column 0, so the flag cut by the edge keeps one tone; four rows, an
            // even number, keep the stagger going vertically.
            int xo = (x + (row % 2) * cs / 2) % n;
            int col = xo / cs;
            int lx = xo % cs, ly = y % cs;
            float edge = float(std::min({lx, cs - 1 - lx, ly, cs - 1 - ly}));
            uint32_t id = hash3(col, row, 503);
            float tone = 0.85f + float(id & 255) / 255.0f * 0.25f;
            vec3 c = vec3(0.66f, 0.63f, 0.58f) * tone * (0.88f + grain.get(x, y) * 0.22f);
            c *= 0.9f + wear.get(x, y) * 0.2f;
            if (edge < 2.0f)
                c = vec3(0.3f, 0.29f, 0.27f);
            else if (edge < 3.0f)
                c *= 0.85f;
            img.set(x, y, vec4(c, 1.0f));
        }
    }
    return img;
}

// Four independent tileable noises, one per channel, for the shaders.
BakeImage noise(int n) {
    BakeImage img(n, n, 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float fx = float(x) / float(n), fy = float(y) / float(n);
            // Each channel's coordinate scale equals its period, which makes it tile; separate
            // seeds keep the four patterns unrelated.
            img.set(x, y,
                    vec4(TextureBaker::tile_noise(fx * 8, fy * 8, 8, 4, 601),
                         TextureBaker::tile_noise(fx * 16, fy * 16, 16, 4, 602),
                         TextureBaker::tile_noise(fx * 4, fy * 4, 4, 5, 603),
                         TextureBaker::tile_noise(fx * 32, fy * 32, 32, 2, 604)));
        }
    return img;
}

} // namespace

float TextureBaker::tile_noise(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    float f = 1.0f;
    for (int o = 0; o < octaves; ++o) {
        // The period doubles along with the frequency, so each octave still wraps at the edge of
        // the base tile.
        int p = period * int(f);
        sum += value_noise(x * f, y * f, p, seed + uint32_t(o) * 7919u) * amp;
        norm += amp;
        amp *= 0.5f;
        f *= 2.0f;
    }
    // Dividing by the summed weights, 0.875 for three octaves, keeps the result within 0 to 1;
    // zero octaves give 0.
    return norm > 0 ? sum / norm : 0.0f;
}

std::vector<BakedTexture> TextureBaker::bake_all(int size) {
    const int n = std::max(size, 16);
    std::vector<BakedTexture> out;
    out.push_back({"nature/noise.png", noise(std::max(n / 2, 16)), false});
    BakedTexture gd{"nature/grass_diff.jpg", {}, true}, gn{"nature/grass_nor.jpg", {}, true};
    // The painter fills both images by reference, so it has to run before they are copied into the
    // list.
    grass(n, gd, gn);
    out.push_back(gd);
    out.push_back(gn);
    BakedTexture rd{"nature/rock_diff.jpg", {}, true}, rn{"nature/rock_nor.jpg", {}, true};
    rock(n, rd, rn);
    out.push_back(rd);
    out.push_back(rn);
    BakedTexture ff{"polyhaven/forest_floor_diff.jpg", {}, true};
    forest_floor(n, ff);
    out.push_back(ff);
    out.push_back({"temple/masonry.png", masonry(n), false});
    out.push_back({"temple/paving.png", paving(n), false});
    return out;
}

} // namespace hv
