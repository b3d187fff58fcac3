/*
 * Paints the sign atlas, the kilometre faces, the lamp glow and the boat-hire board pixel by
 * pixel. Apart from the glow, the drawing goes through Canvas, whose shapes and letters all end in
 * blend(), so a later call covers an earlier one and the order of calls is the stacking order. The
 * sign functions take the top left corner of their tile and draw relative to it, with y running
 * downward. bake_all() pairs each finished picture with its path.
 */
#include "RoadSignBaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace hv {

namespace {

using glm::vec2;
using glm::vec4;

const vec4 WHITE{0.97f, 0.97f, 0.95f, 1.0f};
const vec4 BLACK{0.06f, 0.06f, 0.07f, 1.0f};
const vec4 RED{0.80f, 0.08f, 0.07f, 1.0f};
const vec4 YELLOW{0.98f, 0.80f, 0.10f, 1.0f};
const vec4 BLUE{0.08f, 0.24f, 0.58f, 1.0f};
const vec4 GREEN{0.05f, 0.34f, 0.17f, 1.0f};

// Painting with a coverage in 0..1, so edges come out smooth.
struct Canvas {
    // Only a reference is held, so the image must outlive the canvas.
    BakeImage& img;
    void blend(int x, int y, const vec4& c, float cover) {
        if (cover <= 0.0f) return;
        const vec4 d = img.get(x, y);
        const float a = std::clamp(cover, 0.0f, 1.0f) * c.a;
        // Colour moves toward c by the coverage, but alpha takes the larger value: paint on a
        // clear ground becomes as opaque as its coverage, and a soft edge never thins an opaque
        // one.
        img.set(x, y, {d.r + (c.r - d.r) * a, d.g + (c.g - d.g) * a, d.b + (c.b - d.b) * a, std::max(d.a, a)});
    }
    void rect(float x0, float y0, float x1, float y1, const vec4& c) {
        for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y)
            for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
                // Coverage is the overlap of pixel and rectangle along each axis: with x0 = 2.25,
                // pixel 2 gets 0.75. This keeps thin letter strokes even at fractional scales.
                const float cx = std::min(float(x + 1), x1) - std::max(float(x), x0);
                const float cy = std::min(float(y + 1), y1) - std::max(float(y), y0);
                blend(x, y, c, std::max(cx, 0.0f) * std::max(cy, 0.0f));
            }
    }
    // Everything within `r` of the shape's distance function.
    template <typename Dist> void shape(float x0, float y0, float x1, float y1, const vec4& c, Dist dist) {
        // dist gives pixels from the outline, negative inside. A pixel centre on the outline gets
        // half coverage, and the ramp ends half a pixel to either side, which is why the box is
        // widened by one.
        for (int y = int(std::floor(y0)) - 1; y <= int(std::ceil(y1)) + 1; ++y)
            for (int x = int(std::floor(x0)) - 1; x <= int(std::ceil(x1)) + 1; ++x)
                blend(x, y, c, std::clamp(0.5f - dist(vec2(float(x) + 0.5f, float(y) + 0.5f)), 0.0f, 1.0f));
    }
    void disc(vec2 c, float r, const vec4& col) {
        shape(c.x - r, c.y - r, c.x + r, c.y + r, col, [&](vec2 p) { return glm::length(p - c) - r; });
    }
    void ring(vec2 c, float r, float w, const vec4& col) {
        // r is the middle of the band and w its full width: 96 and 30 cover radii 81 to 111.
        shape(c.x - r - w, c.y - r - w, c.x + r + w, c.y + r + w, col,
              [&](vec2 p) { return std::fabs(glm::length(p - c) - r) - w * 0.5f; });
    }
    static float seg_dist(vec2 p, vec2 a, vec2 b) {
        const vec2 ab = b - a;
        // Clamping t gives the line round ends. The lower bound on the divisor lets a line of zero
        // length become a dot instead of dividing by zero.
        const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
        return glm::length(p - (a + ab * t));
    }
    void line(vec2 a, vec2 b, float w, const vec4& col) {
        shape(std::min(a.x, b.x) - w, std::min(a.y, b.y) - w, std::max(a.x, b.x) + w, std::max(a.y, b.y) + w, col,
              [&](vec2 p) { return seg_dist(p, a, b) - w * 0.5f; });
    }
    void polyline(const std::vector<vec2>& pts, float w, const vec4& col) {
        // Segments are painted one by one and their round ends fill the joints. Fewer than two
        // points paint nothing.
        for (size_t i = 1; i < pts.size(); ++i)
            line(pts[i - 1], pts[i], w, col);
    }
    // A convex polygon, counter-clockwise or clockwise.
    void polygon(const std::vector<vec2>& pts, const vec4& col) {
        vec2 lo(1e9f), hi(-1e9f);
        for (vec2 p : pts) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // The largest distance to any edge line, negative only when the point is inside all of
        // them. That holds for convex outlines only, and it keeps corners sharp. Neighbouring
        // points must differ, or the edge has no direction to normalise.
        auto dist = [&pts](vec2 p, float s) {
            float d = -1e9f;
            for (size_t i = 0; i < pts.size(); ++i) {
                const vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
                const vec2 e = b - a;
                const vec2 n = glm::normalize(vec2(e.y, -e.x)) * s;
                d = std::max(d, glm::dot(p - a, n));
            }
            return d;
        };
        // The winding decides which side is out: the centre must come out inside.
        vec2 centre(0.0f);
        for (vec2 p : pts)
            centre += p / float(pts.size());
        // The mean of the corners lies inside a convex outline, so a positive distance there means
        // the normals point inward and the sign is flipped. Mirrored signs can therefore list
        // their points in either winding.
        const float s = dist(centre, 1.0f) > 0.0f ? -1.0f : 1.0f;
        shape(lo.x, lo.y, hi.x, hi.y, col, [&](vec2 p) { return dist(p, s); });
    }
    // The stroke font's letters, scaled, centred on (cx, baseline).
    float text_width(const std::string& t, float scale) {
        // Width grows in proportion to scale, so callers measure at scale 1 and divide to find the
        // scale that fits.
        return float(stb_easy_font_width(const_cast<char*>(t.c_str()))) * scale;
    }
    void text(const std::string& t, float cx, float baseline, float scale, const vec4& col) {
        std::vector<char> quads(t.size() * 300 + 1000);
        const int nq =
            stb_easy_font_print(0, 0, const_cast<char*>(t.c_str()), nullptr, quads.data(), int(quads.size()));
        const float x0 = cx - text_width(t, scale) * 0.5f;
        const float* v = reinterpret_cast<const float*>(quads.data());
        for (int q = 0; q < nq; ++q) {
            // Quads come as four 16-byte vertices, 16 floats each; floats 0 and 1 hold one corner,
            // 8 and 9 the one diagonally opposite.
            const float* a = v + q * 16;
            // The font puts the top of a capital at 0 and its foot at 7, so subtracting 7 stands
            // the letters on the baseline.
            rect(x0 + a[0] * scale, baseline + (a[1] - 7.0f) * scale, x0 + a[8] * scale,
                 baseline + (a[9] - 7.0f) * scale, col);
        }
    }
};

// A warning triangle: red border, white inside; answers the inside's centre.
vec2 warning(Canvas& c, float x0, float y0) {
    const vec2 top(x0 + 128, y0 + 20), l(x0 + 18, y0 + 226), r(x0 + 238, y0 + 226);
    c.polygon({top, r, l}, RED);
    const vec2 ti(x0 + 128, y0 + 58), li(x0 + 50, y0 + 206), ri(x0 + 206, y0 + 206);
    // White over red leaves a border about 20 pixels wide on each side. The inner tip sits 38
    // below the outer one because the corner there is sharp.
    c.polygon({ti, ri, li}, WHITE);
    return {x0 + 128, y0 + 160};
}

void arrow_head(Canvas& c, vec2 tip, vec2 dir, float size, const vec4& col) {
    const vec2 d = glm::normalize(dir), n(-d.y, d.x);
    // The base lies size behind the tip and is 1.2 times size wide. dir may have any length but
    // zero.
    c.polygon({tip, tip - d * size + n * size * 0.6f, tip - d * size - n * size * 0.6f}, col);
}

void hairpin(Canvas& c, float x0, float y0, bool right) {
    warning(c, x0, y0);
    // s mirrors every x offset about the tile's middle, so both directions share one set of
    // points.
    const float s = right ? 1.0f : -1.0f, cx = x0 + 128;
    // Up the stem, round the tight bend and back down beside it.
    std::vector<vec2> pts;
    pts.push_back({cx - 20 * s, y0 + 196});
    pts.push_back({cx - 20 * s, y0 + 120});
    // A half circle of radius 20 over the top, from one stem to the other. Its first point repeats
    // the end of the stem, a zero-length segment that seg_dist() copes with.
    for (int i = 0; i <= 12; ++i) {
        const float a = 3.14159f * float(i) / 12.0f;
        pts.push_back({cx - 20 * s * std::cos(a), y0 + 120 - 20 * std::sin(a)});
    }
    pts.push_back({cx + 20 * s, y0 + 160});
    c.polyline(pts, 11, BLACK);
    // The tip at 182 less the size of 22 puts the head's base at 160, just where the line ends.
    arrow_head(c, {cx + 20 * s, y0 + 182}, {0, 1}, 22, BLACK);
}

void curve(Canvas& c, float x0, float y0, bool right) {
    warning(c, x0, y0);
    const float s = right ? 1.0f : -1.0f, cx = x0 + 128;
    std::vector<vec2> pts;
    for (int i = 0; i <= 10; ++i) {
        const float t = float(i) / 10.0f;
        // The sideways shift grows with t squared, so the line leaves the bottom upright and bends
        // more toward the top, from 10 on one side to 20 on the other.
        pts.push_back({cx - 10 * s + 30 * s * t * t, y0 + 198 - 92 * t});
    }
    c.polyline(pts, 11, BLACK);
    // The head overlaps the line's end at y 106, so no gap opens between them.
    arrow_head(c, {cx + 30 * s, y0 + 92}, {0.5f * s, -1.0f}, 24, BLACK);
}

void limit(Canvas& c, float x0, float y0, const std::string& n) {
    const vec2 ctr(x0 + 128, y0 + 128);
    c.disc(ctr, 112, WHITE);
    c.ring(ctr, 96, 30, RED);
    // The digits are 7 x 10.5 = 73.5 high, so a baseline 36 below the centre puts them in the
    // middle of the disc.
    c.text(n, ctr.x, ctr.y + 36, 10.5f, BLACK);
}

void chevron(Canvas& c, float x0, float y0, bool right) {
    c.rect(x0 + 8, y0 + 8, x0 + 248, y0 + 248, BLACK);
    const float s = right ? 1.0f : -1.0f, cx = x0 + 128;
    for (int k = -1; k <= 1; k += 2) {
        // Two arrows, 26 to either side of the middle.
        const float ox = cx + 26 * float(k);
        // Two arms, each convex, meeting at the point.
        c.polygon({{ox - 30 * s, y0 + 40}, {ox + 10 * s, y0 + 40}, {ox + 60 * s, y0 + 128}, {ox + 20 * s, y0 + 128}},
                  YELLOW);
        c.polygon({{ox + 20 * s, y0 + 128}, {ox + 60 * s, y0 + 128}, {ox + 10 * s, y0 + 216}, {ox - 30 * s, y0 + 216}},
                  YELLOW);
    }
}

void board(Canvas& c, float x0, float y0, const vec4& bg, const vec4& fg, const std::vector<std::string>& lines) {
    // A full rectangle in the letter colour with the ground laid over it, inset by 10, leaves the
    // border; two thin rules follow inside.
    c.rect(x0, y0, x0 + 512, y0 + 256, fg);
    c.rect(x0 + 10, y0 + 10, x0 + 502, y0 + 246, bg);
    c.rect(x0 + 18, y0 + 18, x0 + 494, y0 + 24, fg);
    c.rect(x0 + 18, y0 + 232, x0 + 494, y0 + 238, fg);
    const float rows = float(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        float scale = rows > 1 ? 8.5f : 10.0f;
        const float w = c.text_width(lines[i], scale);
        // A line that is too wide shrinks to exactly 440, each line for itself: 550 at scale 10
        // comes down to scale 8.
        if (w > 440.0f) scale *= 440.0f / w;
        // Rows are 86 apart around the middle: one row sits at 128, two at 85 and 171. Adding 3.5
        // times the scale turns that middle into a baseline.
        const float mid = y0 + 128 + (float(i) - (rows - 1) * 0.5f) * 86.0f;
        c.text(lines[i], x0 + 256, mid + 3.5f * scale, scale, fg);
    }
}

} // namespace

BakeImage RoadSignBaker::sign_atlas() {
    BakeImage img(ATLAS_W, ATLAS_H, 4);
    // The opaque ground means alpha is 1 all over the atlas, also around the triangles and discs.
    img.fill(WHITE);
    Canvas c{img};
    hairpin(c, 0, 0, true);
    hairpin(c, 256, 0, false);
    curve(c, 512, 0, true);
    curve(c, 768, 0, false);
    limit(c, 0, 256, "30");
    limit(c, 256, 256, "40");
    chevron(c, 512, 256, true);
    chevron(c, 768, 256, false);
    struct Wide {
        vec4 bg, fg;
        std::vector<std::string> lines;
    };
    // A board's place in this list decides its cell, filled left to right and then down: entry 7
    // lands at x 512, y 1280 before halving. Reordering the list moves texts to other cells.
    const Wide wide[12] = {
        {BLUE, WHITE, {"SOUND HORN"}},
        {BLUE, WHITE, {"KEEP LEFT"}},
        {YELLOW, BLACK, {"DRIVE SLOW", "HILL ROAD"}},
        {YELLOW, BLACK, {"USE LOW GEAR"}},
        {YELLOW, BLACK, {"SHARP CURVES", "AHEAD"}},
        {BLUE, WHITE, {"NO HURRY", "NO WORRY"}},
        {GREEN, WHITE, {"NAINITAL 34 KM"}},
        {GREEN, WHITE, {"WELCOME TO", "NAINITAL"}},
        {GREEN, WHITE, {"NAINI LAKE", "1.5 KM"}},
        {BLUE, WHITE, {"DIP LIGHTS", "AT NIGHT"}},
        {GREEN, WHITE, {"KATHGODAM"}},
        {YELLOW, BLACK, {"FALLING ROCKS", "DRIVE CAREFULLY"}},
    };
    for (int i = 0; i < 12; ++i)
        board(c, 512.0f * float(i % 2), 512.0f + 256.0f * float(i / 2), wide[i].bg, wide[i].fg, wide[i].lines);
    // Painted on the full grid, kept at half: a sign is read from the road,
    // where 128 pixels a tile are more than its face covers on screen.
    return img.halved();
}

BakeImage RoadSignBaker::km_faces() {
    // Integer division: 2 * KM_MAX must be a multiple of KM_COLS, or the last tiles would have no
    // row.
    const int rows = 2 * KM_MAX / KM_COLS;
    BakeImage img(KM_COLS * KM_TILE_W, rows * KM_TILE_H, 4);
    // The clear ground has the ink's own colour, so the soft edges of the letters do not pick up a
    // fringe of another shade.
    img.fill({0.04f, 0.04f, 0.04f, 0.0f});
    Canvas c{img};
    const vec4 ink{0.04f, 0.04f, 0.04f, 1.0f};
    for (int face = 0; face < 2; ++face)
        for (int km = 0; km < KM_MAX; ++km) {
            // All tiles of the first face come before those of the second, and numbers run from 0
            // to KM_MAX - 1.
            const int t = face * KM_MAX + km;
            const float x0 = float((t % KM_COLS) * KM_TILE_W), y0 = float((t / KM_COLS) * KM_TILE_H);
            const float cx = x0 + KM_TILE_W * 0.5f;
            // Rows as painted on the stone: the place on the yellow head, the
            // kilometres large on the white body, the unit below.
            const std::string place = face == 0 ? "NAINITAL" : "KATHGODAM";
            float ps = 1.1f;
            // Fits the name into 58 pixels but never enlarges it past 1.1: a name 40 units wide
            // would allow 1.45 and stays at 1.1.
            ps = std::min(ps, 58.0f / std::max(c.text_width(place, 1.0f), 1.0f));
            c.text(place, cx, y0 + 22.0f, ps, ink);
            const std::string n = std::to_string(km);
            const float ns = std::min(4.2f, 54.0f / std::max(c.text_width(n, 1.0f), 1.0f));
            // At the largest scale the number is 29.4 high and spans 38.6 to 68, clear of the name
            // above, which ends at 22, and of the unit below, which starts at 75.4.
            c.text(n, cx, y0 + 68.0f, ns, ink);
            c.text("KM", cx, y0 + 88.0f, 1.8f, ink);
        }
    return img;
}

BakeImage RoadSignBaker::lamp_glow() {
    BakeImage img(64, 64, 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Pixel centres are mapped to -1..1, which makes the glow symmetrical about the middle
            // of the image.
            const float dx = (float(x) + 0.5f - 32.0f) / 32.0f, dy = (float(y) + 0.5f - 32.0f) / 32.0f;
            const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            // Squaring makes the glow fade gently to nothing at the rim: halfway out alpha is
            // 0.25. Colour stays white even where alpha is 0, so filtering brings in no dark edge.
            img.set(x, y, {1.0f, 1.0f, 1.0f, a * a});
        }
    return img;
}

BakeImage RoadSignBaker::hire_board() {
    // The boat-hire board: gold letters on lake blue, a gold rule above and below.
    const vec4 bg{0.02f, 0.16f, 0.3f, 1.0f}, fg{1.0f, 0.86f, 0.35f, 1.0f};
    BakeImage img(512, 256, 4);
    img.fill(bg);
    Canvas c{img};
    c.rect(14, 14, 498, 20, fg);
    c.rect(14, 236, 498, 242, fg);
    c.text("BOAT HIRE", 256, 112, 9.0f, fg);
    // "50 coins  *  press F", the dot between drawn round as the stroke font has none.
    const float s = 5.2f, gap = 40.0f;
    const float wl = c.text_width("50 coins", s), wr = c.text_width("press F", s);
    // Both texts and the gap are centred as one group. text() centres on its x, so each part is
    // placed at its own start plus half its width.
    const float x0 = 256.0f - (wl + gap + wr) * 0.5f;
    c.text("50 coins", x0 + wl * 0.5f, 196, s, fg);
    // Raised by half the height of a capital, so the dot sits level with the middle of the
    // letters.
    c.disc(vec2(x0 + wl + gap * 0.5f, 196 - 3.5f * s), 5.0f, fg);
    c.text("press F", x0 + wl + gap + wr * 0.5f, 196, s, fg);
    return img;
}

std::vector<BakedTexture> RoadSignBaker::bake_all() {
    std::vector<BakedTexture> out;
    out.push_back({SIGN_ATLAS, sign_atlas(), false});
    out.push_back({HIRE_BOARD, hire_board(), false});
    out.push_back({LAMP_GLOW, lamp_glow(), false});
    out.push_back({KM_FACES, km_faces(), false});
    return out;
}

} // namespace hv
