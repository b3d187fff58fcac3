/*
 * Bakes one low-poly animal into a GlbWriter as a tree of posable nodes. A row of the shape table
 * gives the proportions and coat colours, and build() lays out materials, nodes and meshes from
 * it. Each mesh is modelled about its own node's origin, which is the point the part turns on, so
 * node offsets and mesh coordinates must change together. Body hangs under the root, Head, Tail
 * and the legs under Body, and a shin under each leg.
 */
#include "CattleBaker.h"

#include <cmath>

namespace hv {

namespace {

using glm::vec3;

// The rows in shapes() fill these fields by position, so the order here and there must stay in
// step.
struct Shape {
    std::string kind;
    float hip;                 // hip height, ground to the leg pivots
    // len is the full length, halved where the barrel is drawn, while half_w and half_h are used
    // directly as radii.
    float len, half_w, half_h; // the barrel
    float neck, head_len, head_r;
    float leg_w;
    // hump adds one ellipsoid over the shoulders; buffalo drops the dewlap, swaps the short horns
    // for crescents and lightens the shins.
    bool hump, buffalo;
    vec3 hide, light, horn, dark;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> s = {
        // A small red-brown hill cow.
        {"cow",
         0.66f,
         1.5f,
         0.3f,
         0.34f,
         0.5f,
         0.38f,
         0.15f,
         0.085f,
         true,
         false,
         {0.46f, 0.27f, 0.15f},
         {0.78f, 0.7f, 0.58f},
         {0.78f, 0.72f, 0.6f},
         {0.08f, 0.06f, 0.05f}},
        // A buffalo: longer, broader, nearly black, with grey shins.
        {"buffalo",
         0.7f,
         1.8f,
         0.4f,
         0.42f,
         0.52f,
         0.42f,
         0.18f,
         0.11f,
         false,
         true,
         {0.1f, 0.095f, 0.095f},
         {0.3f, 0.28f, 0.27f},
         {0.2f, 0.18f, 0.16f},
         {0.04f, 0.035f, 0.035f}},
    };
    return s;
}

// The pointer leads into the static table and stays valid for the rest of the run; an unknown kind
// gives null.
const Shape* shape(const std::string& kind) {
    for (const Shape& s : shapes())
        if (s.kind == kind) return &s;
    return nullptr;
}

void body_mesh(const Shape& s, MeshBuilder& b) {
    b.set_material("Hide");
    b.ellipsoid(vec3(0.0f, 0.05f, 0.0f), vec3(s.half_w, s.half_h, s.len * 0.5f), 8, 5);
    // Shoulders and haunches a little fuller than the belly.
    b.ellipsoid(vec3(0.0f, 0.1f, -s.len * 0.28f), vec3(s.half_w * 1.05f, s.half_h * 0.95f, s.len * 0.24f), 7, 4);
    b.ellipsoid(vec3(0.0f, 0.08f, s.len * 0.3f), vec3(s.half_w * 1.02f, s.half_h * 0.92f, s.len * 0.22f), 7, 4);
    // The centre lies just above the barrel's half height, so most of the ball stands proud: for
    // the cow it tops out at 0.34 + 0.02 + 0.13 = 0.49 above the body pivot.
    if (s.hump) b.ellipsoid(vec3(0.0f, s.half_h + 0.02f, -s.len * 0.3f), vec3(0.13f, 0.13f, 0.17f), 6, 4);
    b.set_material("HideLight");
    // The belly patch reaches down to exactly -half_h, while the barrel, centred 0.05 higher,
    // stops at -half_h + 0.05. That 0.05 is what lets the light colour show underneath.
    b.ellipsoid(vec3(0.0f, -s.half_h * 0.45f, 0.0f), vec3(s.half_w * 0.8f, s.half_h * 0.55f, s.len * 0.38f), 6, 3);
}

// The neck and head, from the pivot at the withers: at rest the neck reaches
// forward and a little up, the face hangs down at its end.
void head_mesh(const Shape& s, MeshBuilder& b) {
    const float r = s.head_r;
    const vec3 poll(0.0f, 0.12f, -s.neck);
    b.set_material("Hide");
    // The neck starts slightly behind and below the pivot, so its near end stays buried in the
    // shoulders as the head turns.
    b.beam(vec3(0.0f, -0.04f, 0.05f), poll, s.half_w * 1.2f, s.half_h * 1.1f);
    // The face: a long box-ish skull sloping down to the muzzle.
    const vec3 brow = poll + vec3(0.0f, 0.04f, -0.06f);
    const vec3 nose = poll + vec3(0.0f, -s.head_len * 0.7f, -s.head_len * 0.6f);
    b.beam(brow, nose, r * 1.9f, r * 1.6f);
    b.ellipsoid(brow, vec3(r * 1.05f, r * 0.95f, r), 6, 4);
    for (float side : {-1.0f, 1.0f})
        b.beam(brow + vec3(side * r * 0.8f, -0.01f, 0.04f), brow + vec3(side * r * 2.6f, -0.06f, 0.08f), 0.09f, 0.03f);
    if (!s.buffalo) {
        b.set_material("HideLight");
        // The dewlap hanging under the neck.
        b.frustum(vec3(0.0f, -s.half_h * 0.9f, -s.neck * 0.35f), glm::vec2(0.03f, 0.16f), s.half_h * 0.75f,
                  glm::vec2(0.05f, 0.2f));
    }
    b.set_material("Dark");
    b.ellipsoid(nose + vec3(0.0f, -0.01f, -0.02f), vec3(r * 0.95f, r * 0.7f, r * 0.6f), 6, 3);
    b.set_material("Horn");
    if (s.buffalo) {
        // Heavy crescents swept out and back, the tips curling up and in.
        for (float side : {-1.0f, 1.0f}) {
            const vec3 a = brow + vec3(side * r * 0.7f, r * 0.6f, 0.04f);
            const vec3 m = a + vec3(side * 0.28f, 0.0f, 0.16f);
            const vec3 t = m + vec3(side * 0.03f, 0.12f, 0.2f);
            // The sign of side flips here to bring the tip back inward: with r = 0.18 the horn
            // runs through x = 0.126, 0.406, 0.436 and ends at 0.346.
            const vec3 tip = t + vec3(-side * 0.09f, 0.07f, 0.05f);
            b.beam(a, m, 0.11f, 0.075f);
            b.beam(m, t, 0.085f, 0.06f);
            b.beam(t, tip, 0.06f, 0.045f);
        }
    } else {
        for (float side : {-1.0f, 1.0f})
            b.beam(brow + vec3(side * r * 0.5f, r * 0.7f, 0.02f), brow + vec3(side * r * 1.3f, r * 1.9f, -0.02f), 0.04f,
                   0.035f);
    }
}

void tail_mesh(const Shape& s, MeshBuilder& b) {
    // Tail length follows hip height so the tuft clears the ground: for the cow L is 0.561 and the
    // tuft ends about 0.33 above y = 0.
    const float L = s.hip * 0.85f;
    b.set_material("Hide");
    b.beam(vec3(0.0f), vec3(0.0f, -L * 0.55f, 0.1f), 0.05f, 0.05f);
    b.beam(vec3(0.0f, -L * 0.55f, 0.1f), vec3(0.0f, -L, 0.12f), 0.035f, 0.035f);
    b.set_material("Dark");
    b.ellipsoid(vec3(0.0f, -L - 0.06f, 0.12f), vec3(0.045f, 0.1f, 0.045f), 5, 3);
}

} // namespace

const std::vector<std::string>& CattleBaker::kinds() {
    // Filled once from the shape table, so the listed names are exactly those build() accepts.
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        for (const Shape& s : shapes())
            out.push_back(s.kind);
        return out;
    }();
    return k;
}

bool CattleBaker::build(const std::string& kind, GlbWriter& w) {
    const Shape* sp = shape(kind);
    // An unknown kind leaves before anything is written to w.
    if (!sp) return false;
    const Shape& s = *sp;
    w.add_material({"Hide", glm::vec4(s.hide, 1.0f), 0.0f, 0.95f});
    w.add_material({"HideLight", glm::vec4(s.light, 1.0f), 0.0f, 0.95f});
    w.add_material({"Horn", glm::vec4(s.horn, 1.0f), 0.0f, 0.6f});
    w.add_material({"Dark", glm::vec4(s.dark, 1.0f), 0.0f, 0.8f});

    const int root = w.add_node(kind, -1, vec3(0.0f));
    // The barrel's middle sits a little above the hips.
    const float body_y = s.hip + s.half_h * 0.55f;
    const int body = w.add_node("Body", root, vec3(0.0f, body_y, 0.0f));
    MeshBuilder bm;
    body_mesh(s, bm);
    w.set_mesh(body, bm);

    const int head = w.add_node("Head", body, vec3(0.0f, s.half_h * 0.55f, -s.len * 0.42f));
    MeshBuilder hm;
    head_mesh(s, hm);
    w.set_mesh(head, hm);

    const int tail = w.add_node("Tail", body, vec3(0.0f, s.half_h * 0.6f, s.len * 0.5f));
    MeshBuilder tm;
    tail_mesh(s, tm);
    w.set_mesh(tail, tm);

    // Legs from the hip pivots (at the barrel's lower side) to the ground.
    const float top = body_y - s.half_h * 0.3f; // pivot height above the ground
    // For the cow the pivots stand at 0.847 - 0.102 = 0.745, split into 0.358 of upper leg and
    // 0.387 of shin. Taking lower as the remainder makes the two add up to top, which puts the
    // hooves on y = 0.
    const float upper = top * 0.48f, lower = top - upper;
    MeshBuilder leg, shin;
    leg.set_material("Hide");
    leg.beam(vec3(0.0f, 0.06f, 0.0f), vec3(0.0f, -upper, 0.0f), s.leg_w * 1.6f, s.leg_w * 1.9f);
    shin.set_material(s.buffalo ? "HideLight" : "Hide");
    shin.beam(vec3(0.0f), vec3(0.0f, -lower + 0.06f, 0.0f), s.leg_w, s.leg_w);
    shin.set_material("Dark");
    // The shin beam stops 0.06 above the ground and the hoof fills that last stretch.
    shin.box(vec3(0.0f, -lower + 0.03f, -0.01f), vec3(s.leg_w * 1.25f, 0.06f, s.leg_w * 1.5f));
    const char* tags[4] = {"FL", "FR", "RL", "RR"};
    int first_leg = -1, first_shin = -1;
    for (int k = 0; k < 4; ++k) {
        // Even k is left (-x) and k below 2 is front (-z), matching the order of tags.
        const float x = (k % 2 == 0 ? -1.0f : 1.0f) * s.half_w * 0.62f;
        const float z = (k < 2 ? -1.0f : 1.0f) * s.len * 0.34f;
        const int l = w.add_node(std::string("Leg") + tags[k], body, vec3(x, top - body_y, z));
        const int sh = w.add_node(std::string("Shin") + tags[k], l, vec3(0.0f, -upper, 0.0f));
        // The first leg owns the two meshes and the others refer to them. One mesh serves both
        // sides because it is centred on x = 0.
        if (first_leg < 0) {
            w.set_mesh(l, leg);
            w.set_mesh(sh, shin);
            first_leg = l;
            first_shin = sh;
        } else {
            w.share_mesh(l, first_leg);
            w.share_mesh(sh, first_shin);
        }
    }
    return true;
}

} // namespace hv
