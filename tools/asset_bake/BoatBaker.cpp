#include "BoatBaker.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hv {

namespace {

using glm::vec3;

// One cross-section of an open hull at station z: a U of wall thickness t, as a
// closed ring (outside left top, down, across, up, then the inside back).
LoftRing hull_ring(float z, float half_top, float half_bottom, float bottom, float top, float t) {
    LoftRing r;
    const float ht = std::max(half_top, 0.02f), hb = std::max(half_bottom, 0.01f);
    const float it = std::max(ht - t, 0.005f), ib = std::max(hb - t, 0.004f);
    r.points = {vec3(-ht, top, z),    vec3(-hb, bottom, z),     vec3(hb, bottom, z),     vec3(ht, top, z),
                vec3(it, top, z),     vec3(ib, bottom + t, z), vec3(-ib, bottom + t, z), vec3(-it, top, z)};
    return r;
}

void row_boat(GlbWriter& w) {
    w.add_material({"Hull", glm::vec4(0.52f, 0.2f, 0.12f, 1.0f), 0.0f, 0.75f, vec3(0.0f), true});
    w.add_material({"Trim", glm::vec4(0.93f, 0.88f, 0.72f, 1.0f), 0.0f, 0.7f, vec3(0.0f), true});
    w.add_material({"Wood", glm::vec4(0.55f, 0.38f, 0.2f, 1.0f), 0.0f, 0.85f});
    const int root = w.add_node("Boat", -1, vec3(0.0f));
    MeshBuilder b;
    b.set_material("Hull");
    // Stations from the bow (-z) to the stern: the width swells and the bow rises.
    std::vector<LoftRing> rings;
    const float zs[] = {-1.85f, -1.5f, -1.0f, -0.4f, 0.3f, 0.9f, 1.45f, 1.6f};
    const float hw[] = {0.03f, 0.3f, 0.52f, 0.64f, 0.65f, 0.6f, 0.5f, 0.46f};
    const float tops[] = {0.58f, 0.52f, 0.47f, 0.44f, 0.43f, 0.44f, 0.46f, 0.47f};
    for (int i = 0; i < 8; ++i)
        rings.push_back(hull_ring(zs[i], hw[i], hw[i] * 0.5f, i == 0 ? 0.1f : -0.16f, tops[i], 0.045f));
    b.loft(rings, false, false);
    // The transom closes the stern.
    b.set_material("Trim");
    b.box(vec3(0.0f, 0.15f, 1.6f), vec3(0.86f, 0.58f, 0.05f));
    // A pale strake along the gunwale.
    for (float s : {-1.0f, 1.0f})
        for (int i = 1; i < 7; ++i)
            b.beam(vec3(s * hw[i], tops[i] + 0.01f, zs[i]), vec3(s * hw[i + 1], tops[i + 1] + 0.01f, zs[i + 1]),
                   0.06f, 0.04f);
    // Thwarts: the rower's amidships, the passenger's toward the bow, one at the stern.
    b.set_material("Wood");
    b.box(vec3(0.0f, 0.3f, 0.15f), vec3(1.22f, 0.05f, 0.3f));
    b.box(vec3(0.0f, 0.3f, -0.66f), vec3(1.0f, 0.05f, 0.28f));
    b.box(vec3(0.0f, 0.32f, 1.35f), vec3(0.86f, 0.05f, 0.34f));
    b.box(vec3(0.0f, -0.08f, 0.0f), vec3(0.5f, 0.03f, 2.6f));
    // The oars rest in their locks, blades out over the water.
    for (float s : {-1.0f, 1.0f}) {
        b.beam(vec3(s * 0.25f, 0.5f, -0.2f), vec3(s * 1.55f, 0.12f, 0.55f), 0.05f, 0.05f);
        b.box(vec3(s * 1.62f, 0.1f, 0.6f), vec3(0.16f, 0.02f, 0.42f));
        b.cylinder(vec3(s * 0.64f, 0.43f, 0.1f), vec3(s * 0.64f, 0.52f, 0.1f), 0.025f, 0.025f, 5);
    }
    w.set_mesh(root, b);
    // Where people sit: the figure's origin on the thwart (its seat height is added by the game).
    w.add_node("SeatRower", root, vec3(0.0f, 0.32f, 0.15f));
    w.add_node("SeatPassenger", root, vec3(0.0f, 0.32f, -0.66f));
}

// The shared pedal boat: a flat pontoon hull with its deck at 0.25 m, a bench of
// two seats, the pedal box and a little wheel housing at the stern.
void pedal_base(MeshBuilder& b, float body_len) {
    b.set_material("Hull");
    const float h = body_len * 0.5f;
    std::vector<LoftRing> rings;
    const float zs[] = {-h, -h + 0.35f, -h + 0.9f, 0.2f, h - 0.3f, h};
    const float hw[] = {0.3f, 0.7f, 0.85f, 0.9f, 0.85f, 0.7f};
    for (int i = 0; i < 6; ++i)
        rings.push_back(hull_ring(zs[i], hw[i], hw[i] * 0.75f, -0.22f, 0.45f, 0.06f));
    b.loft(rings, true, true);
    b.set_material("Deck");
    b.box(vec3(0.0f, 0.235f, 0.05f), vec3(1.6f, 0.03f, body_len - 0.5f));
    b.set_material("Seat");
    b.box(vec3(0.0f, 0.52f, 0.42f), vec3(1.4f, 0.1f, 0.42f));
    b.box(vec3(0.0f, 0.8f, 0.66f), vec3(1.4f, 0.5f, 0.08f));
    b.box(vec3(0.0f, 0.38f, -0.45f), vec3(0.9f, 0.22f, 0.3f));
    b.set_material("Trim");
    b.box(vec3(0.0f, 0.5f, h - 0.12f), vec3(0.9f, 0.4f, 0.22f));
}

void pedal_boat(const std::string& kind, GlbWriter& w) {
    const bool swan = kind == "swan", duck = kind == "duck";
    const glm::vec4 body = swan ? glm::vec4(0.95f, 0.95f, 0.93f, 1.0f)
                           : duck ? glm::vec4(0.98f, 0.8f, 0.16f, 1.0f)
                                  : glm::vec4(0.2f, 0.45f, 0.75f, 1.0f);
    w.add_material({"Hull", body, 0.0f, 0.6f, vec3(0.0f), true});
    w.add_material({"Deck", glm::vec4(0.82f, 0.8f, 0.74f, 1.0f), 0.0f, 0.9f});
    w.add_material({"Seat", glm::vec4(0.16f, 0.34f, 0.6f, 1.0f), 0.0f, 0.8f});
    w.add_material({"Trim", glm::vec4(0.9f, 0.9f, 0.88f, 1.0f), 0.0f, 0.6f});
    w.add_material({"Beak", glm::vec4(0.95f, 0.45f, 0.08f, 1.0f), 0.0f, 0.6f});
    const int root = w.add_node("PedalBoat", -1, vec3(0.0f));
    MeshBuilder b;
    pedal_base(b, 2.9f);
    if (swan || duck) {
        // The bird: a tall curved neck (swan) or a short one (duck), a head and a beak.
        b.set_material("Hull");
        const vec3 base(0.0f, 0.45f, -1.2f);
        const vec3 mid = swan ? vec3(0.0f, 1.2f, -1.45f) : vec3(0.0f, 0.85f, -1.35f);
        const vec3 head = swan ? vec3(0.0f, 1.75f, -1.3f) : vec3(0.0f, 1.15f, -1.38f);
        b.cylinder(base, mid, swan ? 0.2f : 0.28f, swan ? 0.13f : 0.24f, 7);
        b.cylinder(mid, head, swan ? 0.13f : 0.24f, swan ? 0.11f : 0.22f, 7);
        b.ellipsoid(head, swan ? vec3(0.15f, 0.14f, 0.22f) : vec3(0.26f, 0.24f, 0.3f), 8, 5);
        b.set_material("Beak");
        const float r = swan ? 0.14f : 0.24f;
        b.frustum(head + vec3(0.0f, -0.05f, -r - 0.12f), glm::vec2(swan ? 0.05f : 0.1f, 0.12f), swan ? 0.07f : 0.08f,
                  glm::vec2(swan ? 0.03f : 0.08f, 0.1f));
        // Raised wings along both sides.
        b.set_material("Hull");
        for (float s : {-1.0f, 1.0f})
            b.ellipsoid(vec3(s * 0.82f, 0.62f, 0.35f), vec3(0.14f, 0.3f, 0.95f), 7, 4);
    } else {
        // The plain boat: four posts and a striped canopy over the bench.
        b.set_material("Trim");
        for (float x : {-0.7f, 0.7f})
            for (float z : {-0.2f, 0.75f})
                b.cylinder(vec3(x, 0.45f, z), vec3(x, 1.75f, z), 0.03f, 0.03f, 5);
        b.set_material("Seat");
        b.frustum(vec3(0.0f, 1.75f, 0.28f), glm::vec2(0.85f, 0.7f), 0.12f, glm::vec2(0.7f, 0.55f));
    }
    w.set_mesh(root, b);
    // The two seats side by side: each figure's origin on the deck beneath its seat.
    w.add_node("SeatL", root, vec3(-0.36f, 0.25f, 0.36f));
    w.add_node("SeatR", root, vec3(0.36f, 0.25f, 0.36f));
}

} // namespace

const std::vector<std::string>& BoatBaker::ids() {
    static const std::vector<std::string> v = {"boat", "pedal_swan", "pedal_duck", "pedal_classic"};
    return v;
}

bool BoatBaker::build(const std::string& id, GlbWriter& out) {
    if (id == "boat") {
        row_boat(out);
        return true;
    }
    for (const char* kind : {"swan", "duck", "classic"})
        if (id == std::string("pedal_") + kind) {
            pedal_boat(kind, out);
            return true;
        }
    return false;
}

} // namespace hv
