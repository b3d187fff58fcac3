/*
 * Builds low-polygon animals as trees of named nodes with simple meshes and hands them to a
 * GlbWriter. Four-legged kinds share one routine driven by a table of proportions: it finds the
 * row, adds the materials, then hangs head, tail and jointed legs on a body node at hip height.
 * The bird has its own routine with fixed sizes. Throughout, y is up and the animal faces along
 * -z. Each mesh is modelled around its own node's pivot, so a part can be turned by turning its
 * node.
 */
#include "AnimalBaker.h"

#include <cmath>

namespace hv {

namespace {

using glm::vec3;

enum class Tail { LONG, BUSHY, SHORT, THIN };
enum class Extra { NONE, ANTLERS, HORNS, TUSKS, BIG_EARS };

// One row of proportions, in metres. Rows are filled by position, so the order of the fields must
// match the table below.
struct Shape {
    std::string kind;
    float hip;                 // hip height (ground to the hip pivots)
    float len, half_w, half_h; // body ellipsoid
    float head_r, snout;       // head ball and snout length
    // Measured from the body node, which sits at hip height, not from the ground.
    float neck_up, neck_fwd;   // head pivot above and ahead of the body's front
    float leg_w;
    float tail_len;
    Tail tail;
    Extra extra;
    vec3 fur, light, dark;
};

// The table is built on the first call and then stays put, so pointers into it remain valid. A new
// row is enough to add a kind, as kinds() is derived from it.
const std::vector<Shape>& shapes() {
    static const std::vector<Shape> s = {
        {"langur", 0.46f, 0.62f, 0.15f, 0.15f, 0.11f, 0.06f, 0.16f, 0.05f, 0.06f, 0.85f, Tail::LONG, Extra::NONE,
         {0.62f, 0.6f, 0.55f}, {0.82f, 0.8f, 0.74f}, {0.06f, 0.06f, 0.07f}},
        {"macaque", 0.34f, 0.5f, 0.13f, 0.13f, 0.1f, 0.07f, 0.12f, 0.04f, 0.055f, 0.3f, Tail::LONG, Extra::NONE,
         {0.48f, 0.38f, 0.27f}, {0.86f, 0.56f, 0.5f}, {0.08f, 0.06f, 0.05f}},
        {"squirrel", 0.14f, 0.24f, 0.06f, 0.06f, 0.05f, 0.03f, 0.06f, 0.02f, 0.025f, 0.24f, Tail::BUSHY,
         Extra::BIG_EARS, {0.45f, 0.3f, 0.18f}, {0.85f, 0.75f, 0.6f}, {0.05f, 0.04f, 0.03f}},
        {"deer", 0.8f, 1.15f, 0.22f, 0.24f, 0.13f, 0.16f, 0.52f, 0.18f, 0.07f, 0.14f, Tail::SHORT, Extra::BIG_EARS,
         {0.55f, 0.38f, 0.24f}, {0.9f, 0.85f, 0.76f}, {0.06f, 0.05f, 0.04f}},
        {"stag", 0.88f, 1.25f, 0.25f, 0.27f, 0.14f, 0.17f, 0.56f, 0.2f, 0.08f, 0.14f, Tail::SHORT, Extra::ANTLERS,
         {0.5f, 0.34f, 0.2f}, {0.9f, 0.85f, 0.76f}, {0.06f, 0.05f, 0.04f}},
        {"goat", 0.6f, 0.85f, 0.2f, 0.22f, 0.12f, 0.12f, 0.32f, 0.12f, 0.06f, 0.12f, Tail::SHORT, Extra::HORNS,
         {0.7f, 0.66f, 0.6f}, {0.92f, 0.9f, 0.86f}, {0.1f, 0.09f, 0.08f}},
        {"boar", 0.56f, 1.0f, 0.28f, 0.3f, 0.17f, 0.2f, 0.05f, 0.06f, 0.08f, 0.22f, Tail::THIN, Extra::TUSKS,
         {0.22f, 0.18f, 0.15f}, {0.42f, 0.36f, 0.3f}, {0.9f, 0.88f, 0.8f}},
    };
    return s;
}

// Returns null for an unknown kind, which build_animal turns into a false result.
const Shape* shape(const std::string& kind) {
    for (const Shape& s : shapes())
        if (s.kind == kind) return &s;
    return nullptr;
}

void body_mesh(const Shape& s, MeshBuilder& b) {
    b.set_material("Fur");
    b.ellipsoid(vec3(0.0f, s.half_h * 0.3f, 0.0f), vec3(s.half_w, s.half_h, s.len * 0.5f), 7, 5);
    // Shoulders a little higher than the rump on the hoofed kinds, a neck up to the head.
    if (s.neck_up > 0.2f) {
        // Only deer, stag and goat pass the 0.2 limit. The neck ends 5 cm under the head pivot and
        // at the same z; for the deer that is y = 0.47 and z = -0.755, with the head node at y =
        // 0.52.
        b.beam(vec3(0.0f, s.half_h * 0.4f, -s.len * 0.36f), vec3(0.0f, s.neck_up - 0.05f, -s.len * 0.5f - s.neck_fwd),
               s.half_w * 0.9f, s.half_h * 0.85f);
    }
    b.set_material("FurLight");
    // The belly is narrower and shorter than the body but reaches lower: 0.95 of half_h under the
    // pivot against 0.7 for the fur. That is why the light colour shows from below and not from
    // the sides' upper part.
    b.ellipsoid(vec3(0.0f, -s.half_h * 0.3f, 0.0f), vec3(s.half_w * 0.8f, s.half_h * 0.65f, s.len * 0.4f), 6, 4);
}

void head_mesh(const Shape& s, MeshBuilder& b) {
    const float r = s.head_r;
    b.set_material("Fur");
    b.ellipsoid(vec3(0.0f), vec3(r * 0.9f, r, r * 1.05f), 6, 4);
    // Sets the height of the ear as well as its width, so big ears are twice as large in each
    // direction.
    const float ear = s.extra == Extra::BIG_EARS ? r * 0.9f : r * 0.45f;
    for (float side : {-1.0f, 1.0f})
        b.beam(vec3(side * r * 0.55f, r * 0.6f, r * 0.1f), vec3(side * (r * 0.6f + ear * 0.5f), r * 0.6f + ear, r * 0.2f),
               ear * 0.45f, ear * 0.2f);
    if (s.extra == Extra::ANTLERS) {
        for (float side : {-1.0f, 1.0f}) {
            // Each antler is a main beam leaning out, up and back, with two tines that start 40%
            // and 75% of the way along it and point up and forward. Everything but the thickness
            // scales with the head radius; at 0.14 the tips reach 0.364 to the side and 0.644 up.
            const vec3 root(side * r * 0.35f, r * 0.85f, 0.0f);
            const vec3 top(side * r * 2.6f, r * 4.6f, r * 1.0f);
            b.beam(root, top, 0.035f, 0.035f);
            b.beam(root + (top - root) * 0.4f, root + (top - root) * 0.4f + vec3(0.0f, r * 1.4f, -r * 0.9f), 0.03f,
                   0.03f);
            b.beam(root + (top - root) * 0.75f, root + (top - root) * 0.75f + vec3(side * r * 0.2f, r * 1.1f, -r * 0.7f),
                   0.03f, 0.03f);
        }
    } else if (s.extra == Extra::HORNS) {
        for (float side : {-1.0f, 1.0f})
            b.beam(vec3(side * r * 0.35f, r * 0.8f, -r * 0.2f), vec3(side * r * 0.55f, r * 1.6f, r * 0.9f), 0.035f,
                   0.03f);
    }
    b.set_material("FurLight");
    // Snout (the monkeys' bare face).
    b.ellipsoid(vec3(0.0f, -r * 0.25f, -r * 0.85f - s.snout * 0.4f), vec3(r * 0.55f, r * 0.5f, s.snout * 0.6f + r * 0.2f),
                6, 3);
    // The tusks come after the switch to FurLight and so take the light colour. They rise from the
    // snout and end at its very front: for the boar both reach z = -0.3785.
    if (s.extra == Extra::TUSKS)
        for (float side : {-1.0f, 1.0f})
            b.beam(vec3(side * r * 0.35f, -r * 0.35f, -r * 0.9f - s.snout), vec3(side * r * 0.45f, -r * 0.05f, -r * 1.05f - s.snout),
                   0.025f, 0.025f);
}

// The origin is the tail's root on the rump, and +z leads away from the body.
void tail_mesh(const Shape& s, MeshBuilder& b) {
    b.set_material("Fur");
    const float L = s.tail_len;
    switch (s.tail) {
    case Tail::LONG: // hangs back and down, curling up at the tip
        // The second beam begins where the first ends, so the tail has no gap. It drops only
        // another 0.05 L over the rear half, which levels the tail out after the steeper first
        // half.
        b.beam(vec3(0.0f), vec3(0.0f, -L * 0.3f, L * 0.5f), 0.04f, 0.04f);
        b.beam(vec3(0.0f, -L * 0.3f, L * 0.5f), vec3(0.0f, -L * 0.35f, L), 0.035f, 0.035f);
        break;
    case Tail::BUSHY:
        b.ellipsoid(vec3(0.0f, L * 0.45f, L * 0.3f), vec3(L * 0.22f, L * 0.5f, L * 0.24f), 6, 4);
        break;
    case Tail::SHORT:
        // Replaces the Fur set at the top, so the short tail is the light one.
        b.set_material("FurLight");
        b.ellipsoid(vec3(0.0f, -L * 0.2f, L * 0.3f), vec3(L * 0.3f, L * 0.5f, L * 0.3f), 5, 3);
        break;
    case Tail::THIN:
        b.beam(vec3(0.0f), vec3(0.0f, -L * 0.8f, L * 0.35f), 0.025f, 0.025f);
        break;
    }
}

} // namespace

// Collected once from the table, in table order, so the list cannot drift from what build_animal
// accepts.
const std::vector<std::string>& AnimalBaker::kinds() {
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        for (const Shape& s : shapes())
            out.push_back(s.kind);
        return out;
    }();
    return k;
}

bool AnimalBaker::build_animal(const std::string& kind, GlbWriter& w) {
    const Shape* sp = shape(kind);
    // Leaves before the writer is touched, so an unknown kind adds neither materials nor nodes.
    if (!sp) return false;
    const Shape& s = *sp;
    // These names have to match the ones the mesh functions pass to set_material.
    w.add_material({"Fur", glm::vec4(s.fur, 1.0f), 0.0f, 0.95f});
    w.add_material({"FurLight", glm::vec4(s.light, 1.0f), 0.0f, 0.95f});

    // Node positions are relative to their parent. The root stays on the ground and the body is
    // raised to the hip, so the legs can start at y = 0 of the body.
    const int root = w.add_node(kind, -1, vec3(0.0f));
    const int body = w.add_node("Body", root, vec3(0.0f, s.hip, 0.0f));
    MeshBuilder bm;
    body_mesh(s, bm);
    w.set_mesh(body, bm);

    const int head = w.add_node("Head", body, vec3(0.0f, s.neck_up, -s.len * 0.5f - s.neck_fwd));
    MeshBuilder hm;
    head_mesh(s, hm);
    w.set_mesh(head, hm);

    const int tail = w.add_node("Tail", body, vec3(0.0f, s.half_h * 0.25f, s.len * 0.46f));
    MeshBuilder tm;
    tail_mesh(s, tm);
    w.set_mesh(tail, tm);

    // Legs: the hip part holds the thigh, the shin below it the rest down to the ground.
    const float upper = s.hip * 0.5f, lower = s.hip - upper;
    MeshBuilder leg, shin;
    leg.set_material("Fur");
    // The thigh starts 4 cm above its pivot to overlap the body. Its length and the shin's add up
    // to the hip height, so the foot ends on the ground: for the deer 0.4 and 0.4 from 0.8.
    leg.beam(vec3(0.0f, 0.04f, 0.0f), vec3(0.0f, -upper, 0.0f), s.leg_w * 1.3f, s.leg_w * 1.5f);
    shin.set_material("FurLight");
    shin.beam(vec3(0.0f), vec3(0.0f, -lower, 0.0f), s.leg_w, s.leg_w);
    const char* tags[4] = {"FL", "FR", "RL", "RR"};
    // -1 means that no leg has been made yet; the first pass through the loop replaces it.
    int first_leg = -1, first_shin = -1;
    for (int k = 0; k < 4; ++k) {
        // Even k is the left side and k below 2 the front, matching the order of the tags. For the
        // deer the legs stand at x = ±0.136 and z = ±0.38.
        const float x = (k % 2 == 0 ? -1.0f : 1.0f) * s.half_w * 0.62f;
        const float z = (k < 2 ? -1.0f : 1.0f) * s.len * 0.33f;
        const int l = w.add_node(std::string("Leg") + tags[k], body, vec3(x, 0.0f, z));
        const int sh = w.add_node(std::string("Shin") + tags[k], l, vec3(0.0f, -upper, 0.0f));
        if (first_leg < 0) {
            w.set_mesh(l, leg);
            w.set_mesh(sh, shin);
            first_leg = l;
            first_shin = sh;
        } else {
            // The other three legs reuse the first leg's meshes. That works because the geometry
            // is centred on its own pivot and says nothing about side or end.
            w.share_mesh(l, first_leg);
            w.share_mesh(sh, first_shin);
        }
    }
    return true;
}

// Head and wings hang on the root, not on the body, so turning the body node alone leaves them
// where they are.
void AnimalBaker::build_bird(GlbWriter& w) {
    w.add_material({"BirdBody", glm::vec4(0.16f, 0.13f, 0.11f, 1.0f), 0.0f, 0.9f});
    BakeMaterial wing{"BirdWing", glm::vec4(0.09f, 0.08f, 0.07f, 1.0f), 0.0f, 0.9f};
    // Wings are flat sheets without thickness and must be visible from above and below.
    wing.double_sided = true;
    w.add_material(wing);
    const int root = w.add_node("bird", -1, vec3(0.0f));
    const int body = w.add_node("Body", root, vec3(0.0f));
    MeshBuilder b;
    b.set_material("BirdBody");
    b.ellipsoid(vec3(0.0f), vec3(0.06f, 0.055f, 0.15f), 6, 4);
    // The tail fan.
    b.tri(vec3(-0.05f, 0.0f, 0.24f), vec3(0.0f, 0.01f, 0.1f), vec3(0.05f, 0.0f, 0.24f));
    // The same three corners in reverse order give the fan a second face, since BirdBody is not
    // marked double sided.
    b.tri(vec3(0.05f, 0.0f, 0.24f), vec3(0.0f, 0.01f, 0.1f), vec3(-0.05f, 0.0f, 0.24f));
    w.set_mesh(body, b);
    const int head = w.add_node("Head", root, vec3(0.0f, 0.045f, -0.13f));
    // The mesh sits on a child at zero offset, which leaves Head as a bare pivot; the wings are
    // split in the same way.
    const int ball = w.add_node("HeadBall", head, vec3(0.0f));
    MeshBuilder h;
    h.set_material("BirdBody");
    h.ellipsoid(vec3(0.0f), vec3(0.042f, 0.042f, 0.048f), 6, 4);
    h.beam(vec3(0.0f, -0.005f, -0.04f), vec3(0.0f, -0.012f, -0.085f), 0.016f, 0.012f);
    w.set_mesh(ball, h);
    for (int side : {-1, 1}) {
        const int wn = w.add_node(side < 0 ? "WingL" : "WingR", root, vec3(side * 0.05f, 0.02f, -0.02f));
        const int wm = w.add_node("WingMesh", wn, vec3(0.0f));
        MeshBuilder m;
        m.set_material("BirdWing");
        // Mirrors the wing by flipping x. That also reverses the winding of the quads on one side,
        // which does no harm while the material is double sided.
        const float sx = float(side);
        // A swept wing in two panels, flat, reaching out along x.
        m.quad(vec3(0.0f, 0.0f, -0.05f), vec3(0.0f, 0.0f, 0.07f), vec3(sx * 0.2f, 0.0f, 0.08f), vec3(sx * 0.2f, 0.0f, -0.04f));
        // Starts on the outer edge of the first panel, at 0.2, so the two panels join without a
        // gap; the tip reaches 0.38 from the wing's pivot.
        m.quad(vec3(sx * 0.2f, 0.0f, -0.04f), vec3(sx * 0.2f, 0.0f, 0.08f), vec3(sx * 0.36f, 0.0f, 0.14f),
               vec3(sx * 0.38f, 0.0f, 0.06f));
        w.set_mesh(wm, m);
    }
}

} // namespace hv
