/*
 * Draws the icons from shapes that are functions: each answers whether a point of the unit square
 * lies inside it. Small factories make lines, discs, rectangles and polygons, and others join, cut
 * or move them, so nothing depends on pixels until render samples the result. bake_all walks
 * names(), fetches each shape from icon_shape and paints it white on transparent, then adds the
 * coin in its own colours. The name list and the branches of icon_shape have to agree, because a
 * name without a branch yields an empty function that throws when called. write encodes the
 * pictures and stores them below the assets directory.
 */
#include "IconBaker.h"

#include <cmath>
#include <functional>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

namespace {

using glm::vec2;
using Shape = std::function<bool(vec2)>; // inside, in a unit square with y down

float seg_dist(vec2 p, vec2 a, vec2 b) {
    const vec2 ab = b - a;
    // The projection on the line is clamped to the segment, so beyond an end the distance is to
    // that end point. The floor of 1e-9 avoids dividing by zero when a equals b, and the result is
    // then the distance to a.
    const float t = glm::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-9f), 0.0f, 1.0f);
    return glm::length(p - (a + ab * t));
}

Shape line(vec2 a, vec2 b, float w) {
    // w is the full width and the ends are round, reaching w / 2 past the points: a line starting
    // at x = 0.12 with width 0.09 begins at 0.075. The capture by value lets the shape outlive its
    // arguments, as in the other factories.
    return [=](vec2 p) { return seg_dist(p, a, b) <= w * 0.5f; };
}
Shape disc(vec2 c, float r) {
    return [=](vec2 p) { return glm::length(p - c) <= r; };
}
Shape ring(vec2 c, float r, float w) {
    // r is the middle of the band: 0.38 with a width of 0.09 covers 0.335 to 0.425.
    return [=](vec2 p) { return std::fabs(glm::length(p - c) - r) <= w * 0.5f; };
}
// A ring between two angles (radians, 0 to the right, growing clockwise on screen).
Shape arc(vec2 c, float r, float w, float a0, float a1) {
    return [=](vec2 p) {
        if (std::fabs(glm::length(p - c) - r) > w * 0.5f) return false;
        float a = std::atan2(p.y - c.y, p.x - c.x);
        // atan2 answers from -pi to pi, so whole turns are added until the angle reaches a0; that
        // lets a1 lie beyond pi. For an arc from 3.6 to 5.6 the point straight above the centre
        // starts at -1.57, becomes 4.71 and is inside.
        while (a < a0)
            a += 6.2831853f;
        return a <= a1;
    };
}
Shape rect(float x0, float y0, float x1, float y1, float r = 0.0f) {
    return [=](vec2 p) {
        if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) return false;
        // The nearest point of the rectangle shrunk by r; lying within r of it rounds the corners.
        // With r = 0 that is the point itself, and the tiny margin only absorbs rounding. r may be
        // at most half the shorter side, or the clamp's limits cross.
        const float cx = glm::clamp(p.x, x0 + r, x1 - r), cy = glm::clamp(p.y, y0 + r, y1 - r);
        return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= r * r + 1e-9f;
    };
}
Shape frame(float x0, float y0, float x1, float y1, float w, float r = 0.0f) {
    // The inner radius is smaller by w so both corners share a centre. When w exceeds r it stops
    // at 0: the display icon, with 0.06 and 0.09, has square inner corners.
    Shape outer = rect(x0, y0, x1, y1, r), inner = rect(x0 + w, y0 + w, x1 - w, y1 - w, std::max(r - w, 0.0f));
    return [=](vec2 p) { return outer(p) && !inner(p); };
}
Shape poly(std::vector<vec2> pts) {
    return [=](vec2 p) {
        bool in = false;
        // Even-odd rule: each edge crossed to the right of the point flips the answer, so either
        // winding works, and j starts at the last point to close the outline. Comparing both ends
        // with the same > counts a shared corner once and skips level edges, which would divide by
        // zero.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
            if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
                p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                in = !in;
        return in;
    };
}
// The union of the parts; an empty list contains no point.
Shape any(std::vector<Shape> parts) {
    return [=](vec2 p) {
        for (auto& s : parts)
            if (s(p)) return true;
        return false;
    };
}
Shape cut(Shape a, Shape b) {
    return [=](vec2 p) { return a(p) && !b(p); };
}
Shape moved(Shape s, vec2 by, float k = 1.0f) {
    // The point is taken back into the shape's own space, so the shape is scaled by k about the
    // origin and then shifted. With k = 0.92 and a shift of 0.04, 0 lands on 0.04 and 1 on 0.96.
    // Stroke widths shrink along, and k must not be 0.
    return [=](vec2 p) { return s((p - by) / k); };
}

const float W = 0.09f; // stroke width

Shape person(vec2 at, float k) {
    // The shoulders are the upper half of a disc: the rectangle removes what lies below y = 0.95
    // and is wider than the square so that no sliver stays. They start at 0.61 and the head ends
    // at 0.47, which leaves the neck gap.
    return moved(any({disc({0.5f, 0.3f}, 0.17f), cut(disc({0.5f, 0.95f}, 0.34f), rect(-1, 0.95f, 2, 3))}), at, k);
}
Shape car_body() {
    return any({rect(0.08f, 0.45f, 0.92f, 0.72f, 0.08f),
                poly({{0.24f, 0.46f}, {0.34f, 0.26f}, {0.66f, 0.26f}, {0.78f, 0.46f}}), disc({0.28f, 0.74f}, 0.1f),
                disc({0.72f, 0.74f}, 0.1f)});
}
Shape mic_body() {
    // With y down, the angles 0 to pi are the lower half, a cup under the capsule. Its lowest
    // point, 0.46 + 0.22 = 0.68, is where the stem begins.
    return any({rect(0.38f, 0.1f, 0.62f, 0.58f, 0.12f), arc({0.5f, 0.46f}, 0.22f, W, 0.0f, 3.1416f),
                line({0.5f, 0.68f}, {0.5f, 0.84f}, W), line({0.36f, 0.86f}, {0.64f, 0.86f}, W)});
}
Shape star(vec2 c, float ro, float ri) {
    std::vector<vec2> pts;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, the first straight up; even ones lie on the outer radius
        // and odd ones on the inner.
        const float a = -1.5708f + i * 0.6283185f;
        const float r = i % 2 ? ri : ro;
        pts.push_back(c + r * vec2(std::cos(a), std::sin(a)));
    }
    return poly(pts);
}
Shape gear() {
    return [](vec2 p) {
        const vec2 d = p - vec2(0.5f);
        const float r = glm::length(d);
        if (r < 0.13f) return false;
        if (r <= 0.3f) return true;
        if (r > 0.43f) return false;
        // Adding pi makes the angle non-negative, since fmod keeps the sign and a negative
        // remainder would lose the teeth on one side.
        const float a = std::atan2(d.y, d.x) + 3.1415926f;
        const float sector = std::fmod(a, 0.785398f) / 0.785398f;
        // Eight sectors of 45 degrees, each with a tooth over its middle 40 percent, 18 degrees
        // wide.
        return sector > 0.3f && sector < 0.7f;
    };
}
Shape arrow(bool left) {
    const float tip = left ? 0.2f : 0.8f, back = left ? 0.5f : 0.5f;
    return any({line({0.2f, 0.5f}, {0.8f, 0.5f}, W + 0.02f), line({tip, 0.5f}, {back, 0.22f}, W + 0.02f),
                line({tip, 0.5f}, {back, 0.78f}, W + 0.02f)});
}

// A new icon needs a branch here and an entry in names(). The order inside any makes no difference
// to the picture; what a cut removes comes back only if a part outside that cut draws it.
Shape icon_shape(const std::string& n) {
    // A phone on its side with the arrow that turns it: the portrait gate's picture.
    if (n == "rotate")
        return any({cut(rect(0.16f, 0.3f, 0.84f, 0.7f, 0.08f), rect(0.24f, 0.37f, 0.76f, 0.63f, 0.03f)),
                    arc({0.5f, 0.5f}, 0.42f, W, 3.6f, 5.6f), poly({{0.79f, 0.06f}, {0.94f, 0.26f}, {0.7f, 0.24f}})});
    if (n == "play") return poly({{0.3f, 0.18f}, {0.3f, 0.82f}, {0.82f, 0.5f}});
    if (n == "gear") return gear();
    if (n == "gamepad")
        return cut(
            any({rect(0.08f, 0.32f, 0.92f, 0.7f, 0.17f), disc({0.26f, 0.7f}, 0.13f), disc({0.74f, 0.7f}, 0.13f)}),
            any({rect(0.2f, 0.46f, 0.38f, 0.53f), rect(0.255f, 0.405f, 0.325f, 0.585f), disc({0.66f, 0.45f}, 0.05f),
                 disc({0.76f, 0.56f}, 0.05f)}));
    if (n == "cart")
        return any({line({0.06f, 0.2f}, {0.2f, 0.2f}, W),
                    poly({{0.2f, 0.28f}, {0.9f, 0.28f}, {0.8f, 0.6f}, {0.3f, 0.6f}}),
                    line({0.2f, 0.2f}, {0.32f, 0.7f}, W), line({0.32f, 0.7f}, {0.82f, 0.7f}, W),
                    disc({0.36f, 0.84f}, 0.07f), disc({0.76f, 0.84f}, 0.07f)});
    if (n == "home")
        return cut(any({poly({{0.5f, 0.1f}, {0.92f, 0.48f}, {0.08f, 0.48f}}), rect(0.2f, 0.44f, 0.8f, 0.9f)}),
                   rect(0.42f, 0.6f, 0.58f, 0.9f));
    if (n == "back") return arrow(true);
    if (n == "next") return arrow(false);
    // The inner cut is a ring from 0.1 to 0.19, so removing it from the body leaves a solid lens
    // in the middle.
    if (n == "camera")
        return cut(any({rect(0.08f, 0.3f, 0.92f, 0.82f, 0.08f), rect(0.34f, 0.18f, 0.66f, 0.34f, 0.04f)}),
                   cut(disc({0.5f, 0.56f}, 0.19f), disc({0.5f, 0.56f}, 0.1f)));
    if (n == "person") return person({0.0f, 0.0f}, 1.0f);
    if (n == "globe")
        return any({ring({0.5f, 0.5f}, 0.38f, W), line({0.12f, 0.5f}, {0.88f, 0.5f}, W * 0.8f),
                    [](vec2 p) {
                        // Dividing by the half axes turns the ellipse into a unit circle. The band
                        // is therefore uneven, about 0.07 wide at the sides and more at the poles,
                        // where the second test trims it to the globe's radius.
                        const vec2 d = (p - vec2(0.5f)) / vec2(0.17f, 0.38f);
                        return std::fabs(glm::length(d) - 1.0f) < 0.2f && std::fabs(p.y - 0.5f) < 0.38f;
                    },
                    line({0.5f, 0.12f}, {0.5f, 0.88f}, W * 0.8f)});
    if (n == "fullscreen")
        return any({line({0.12f, 0.12f}, {0.38f, 0.12f}, W), line({0.12f, 0.12f}, {0.12f, 0.38f}, W),
                    line({0.88f, 0.12f}, {0.62f, 0.12f}, W), line({0.88f, 0.12f}, {0.88f, 0.38f}, W),
                    line({0.12f, 0.88f}, {0.38f, 0.88f}, W), line({0.12f, 0.88f}, {0.12f, 0.62f}, W),
                    line({0.88f, 0.88f}, {0.62f, 0.88f}, W), line({0.88f, 0.88f}, {0.88f, 0.62f}, W)});
    // The arc covers 5.4 of the 6.28 radians and leaves its gap at the top, beside the arrowhead.
    if (n == "refresh")
        return any(
            {arc({0.5f, 0.52f}, 0.32f, W + 0.02f, -1.0f, 4.4f), poly({{0.62f, 0.06f}, {0.88f, 0.22f}, {0.6f, 0.4f}})});
    if (n == "trash")
        return any({line({0.16f, 0.24f}, {0.84f, 0.24f}, W), rect(0.4f, 0.1f, 0.6f, 0.2f, 0.03f),
                    cut(poly({{0.24f, 0.3f}, {0.76f, 0.3f}, {0.7f, 0.9f}, {0.3f, 0.9f}}),
                        any({rect(0.38f, 0.4f, 0.44f, 0.8f), rect(0.56f, 0.4f, 0.62f, 0.8f)}))});
    // With y down, pi to two pi is the upper half, the bow. The two short lines carry it down to
    // 0.48, just inside the body that starts at 0.46.
    if (n == "lock")
        return any({arc({0.5f, 0.4f}, 0.2f, W + 0.02f, 3.1416f, 6.2832f), line({0.3f, 0.4f}, {0.3f, 0.48f}, W + 0.02f),
                    line({0.7f, 0.4f}, {0.7f, 0.48f}, W + 0.02f),
                    cut(rect(0.18f, 0.46f, 0.82f, 0.9f, 0.06f), rect(0.46f, 0.58f, 0.54f, 0.76f))});
    if (n == "plus")
        return any({line({0.5f, 0.15f}, {0.5f, 0.85f}, W + 0.05f), line({0.15f, 0.5f}, {0.85f, 0.5f}, W + 0.05f)});
    if (n == "minus") return line({0.15f, 0.5f}, {0.85f, 0.5f}, W + 0.05f);
    if (n == "chat")
        return any({rect(0.08f, 0.14f, 0.92f, 0.66f, 0.14f), poly({{0.24f, 0.6f}, {0.46f, 0.6f}, {0.22f, 0.88f}})});
    if (n == "mic") return mic_body();
    // A slash of width 0.19 is cut out first and one of 0.09 drawn in it, leaving a gap of 0.05 on
    // either side.
    if (n == "mic_off")
        return any(
            {cut(mic_body(), line({0.14f, 0.1f}, {0.86f, 0.9f}, W + 0.1f)), line({0.14f, 0.1f}, {0.86f, 0.9f}, W)});
    if (n == "share")
        return any({disc({0.74f, 0.22f}, 0.12f), disc({0.26f, 0.5f}, 0.12f), disc({0.74f, 0.78f}, 0.12f),
                    line({0.26f, 0.5f}, {0.74f, 0.22f}, W * 0.8f), line({0.26f, 0.5f}, {0.74f, 0.78f}, W * 0.8f)});
    if (n == "shirt")
        return poly({{0.36f, 0.12f},
                     {0.5f, 0.2f},
                     {0.64f, 0.12f},
                     {0.92f, 0.3f},
                     {0.82f, 0.46f},
                     {0.72f, 0.4f},
                     {0.72f, 0.9f},
                     {0.28f, 0.9f},
                     {0.28f, 0.4f},
                     {0.18f, 0.46f},
                     {0.08f, 0.3f}});
    if (n == "door")
        return any({frame(0.22f, 0.08f, 0.7f, 0.92f, W), disc({0.58f, 0.52f}, 0.05f),
                    line({0.7f, 0.5f}, {0.94f, 0.5f}, W), poly({{0.94f, 0.5f}, {0.8f, 0.38f}, {0.8f, 0.62f}})});
    if (n == "display")
        return any({frame(0.08f, 0.14f, 0.92f, 0.68f, W, 0.06f), line({0.5f, 0.68f}, {0.5f, 0.82f}, W),
                    line({0.3f, 0.85f}, {0.7f, 0.85f}, W)});
    if (n == "sound")
        return any(
            {poly({{0.1f, 0.38f}, {0.26f, 0.38f}, {0.48f, 0.18f}, {0.48f, 0.82f}, {0.26f, 0.62f}, {0.1f, 0.62f}}),
             arc({0.5f, 0.5f}, 0.17f, W * 0.8f, -0.9f, 0.9f), arc({0.5f, 0.5f}, 0.33f, W * 0.8f, -0.9f, 0.9f)});
    if (n == "mountain")
        return any({poly({{0.04f, 0.86f}, {0.4f, 0.2f}, {0.76f, 0.86f}}),
                    poly({{0.42f, 0.86f}, {0.68f, 0.42f}, {0.96f, 0.86f}})});
    if (n == "car") return car_body();
    // The figure behind loses a disc of 0.22 round the front head of 0.17. That disc has to move
    // with the same shift and scale as the front figure, or the gap of 0.04 becomes uneven.
    if (n == "people")
        return any({person({0.2f, 0.08f}, 0.8f),
                    cut(person({-0.08f, 0.16f}, 0.72f), moved(disc({0.5f, 0.3f}, 0.22f), {0.2f, 0.08f}, 0.8f))});
    if (n == "star") return star({0.5f, 0.54f}, 0.44f, 0.18f);
    // The second coin lies behind: it is cut by a disc 0.04 larger than the first coin, which
    // keeps a gap between them.
    if (n == "coins")
        return any(
            {cut(disc({0.38f, 0.56f}, 0.3f), ring({0.38f, 0.56f}, 0.2f, 0.04f)),
             cut(disc({0.64f, 0.4f}, 0.28f), any({disc({0.38f, 0.56f}, 0.34f), ring({0.64f, 0.4f}, 0.18f, 0.04f)}))});
    if (n == "target")
        return any({ring({0.5f, 0.5f}, 0.36f, W), ring({0.5f, 0.5f}, 0.2f, W), disc({0.5f, 0.5f}, 0.07f)});
    if (n == "road")
        return cut(poly({{0.36f, 0.08f}, {0.64f, 0.08f}, {0.94f, 0.92f}, {0.06f, 0.92f}}),
                   any({rect(0.47f, 0.16f, 0.53f, 0.3f), rect(0.465f, 0.42f, 0.535f, 0.58f),
                        rect(0.46f, 0.7f, 0.54f, 0.86f)}));
    // The car is shrunk and lowered to make room for the roof sign.
    if (n == "taxi") return any({moved(car_body(), {0.0f, 0.1f}, 0.9f), rect(0.38f, 0.1f, 0.62f, 0.24f, 0.03f)});
    if (n == "pin")
        return cut(any({disc({0.5f, 0.38f}, 0.28f), poly({{0.26f, 0.5f}, {0.74f, 0.5f}, {0.5f, 0.94f}})}),
                   disc({0.5f, 0.38f}, 0.11f));
    return nullptr;
}

// 4 x 4 samples per pixel give the shapes soft edges.
BakeImage render(int size, const std::function<glm::vec4(vec2)>& paint) {
    BakeImage img(size, size, 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            glm::vec4 premul(0.0f);
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const glm::vec4 c = paint(vec2((x + (sx + 0.5f) / 4.0f) / size, (y + (sy + 0.5f) / 4.0f) / size));
                    // Colours are weighted by alpha while they are summed, so transparent samples
                    // add none of theirs to the edge.
                    premul += glm::vec4(glm::vec3(c) * c.a, c.a);
                }
            premul /= 16.0f;
            // Divides the weight out again: 4 of 16 samples inside a white shape give white with
            // alpha 0.25. A pixel with no coverage would divide by zero and is set to transparent
            // black.
            const glm::vec3 rgb = premul.a > 0.0f ? glm::vec3(premul) / premul.a : glm::vec3(0.0f);
            img.set(x, y, {rgb, premul.a});
        }
    return img;
}

} // namespace

const std::vector<std::string>& IconBaker::names() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> n = {
        "play", "gear", "gamepad", "cart", "home", "back", "next", "camera", "person", "globe", "fullscreen", "refresh",
        "trash", "lock", "plus", "chat", "mic_off", "mic", "share", "shirt", "door", "display", "sound", "mountain",
        "car", "people", "star", "coins", "target", "road", "taxi", "pin", "minus",
        // Not a button's icon: the portrait gate shows it on its own.
        "rotate"};
    return n;
}

std::vector<BakedTexture> IconBaker::bake_all() {
    std::vector<BakedTexture> out;
    for (const std::string& n : names()) {
        // Drawn a little inside the square so strokes at the edge keep their soft rim.
        const Shape s = moved(icon_shape(n), vec2(0.04f), 0.92f);
        out.push_back({std::string(DIR) + n + ".png", render(SIZE, [&](vec2 p) {
                           return s(p) ? glm::vec4(1.0f) : glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
                       })});
    }
    // The coin: a gold disc with a darker rim and a raised centre mark.
    const glm::vec4 gold{0.98f, 0.78f, 0.22f, 1.0f}, rim{0.72f, 0.5f, 0.08f, 1.0f}, mark{0.86f, 0.6f, 0.1f, 1.0f};
    out.push_back({COIN, render(SIZE, [&](vec2 p) {
                       const float r = glm::length(p - vec2(0.5f));
                       // The tests run from the outside inwards and the first match wins: beyond
                       // 0.47 is transparent, down to 0.39 is rim, then the star, and gold is what
                       // remains.
                       if (r > 0.47f) return glm::vec4(gold.r, gold.g, gold.b, 0.0f);
                       if (r > 0.39f) return rim;
                       if (star({0.5f, 0.52f}, 0.26f, 0.11f)(p)) return mark;
                       return gold;
                   })});
    return out;
}

bool IconBaker::write(const std::string& assets_dir, std::string& error) {
    for (const BakedTexture& t : bake_all()) {
        std::string bytes;
        const std::string path = Files::join(assets_dir, t.path);
        // The order matters: the bytes must be encoded and the directory made before the file is
        // written, and the first failing step skips the rest. Files stored before a failure stay
        // on disk.
        if (!t.image.encode_png(bytes) || !Files::make_dirs(Files::dirname(path)) ||
            !Files::write_atomic(path, bytes)) {
            error = t.path + ": cannot be written";
            return false;
        }
    }
    // The extra one is the coin, which is not in names().
    Log::info(strf("asset_bake: %zu interface icons (%dx%d)", names().size() + 1, SIZE, SIZE));
    return true;
}

} // namespace hv
