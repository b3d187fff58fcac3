/*
 * Models the plants, stones and dead wood out of MeshBuilder solids, with y up and the ground at y
 * = 0. build() registers the materials, picks the shape by file name and hands the finished
 * geometry to the writer as a single node. Each shape selects its material by name before adding
 * geometry, so those strings must match the ones registered in materials(). The firs' variation
 * comes from fixed seeds, so the same id gives the same model on every run.
 */
#include "NatureBaker.h"

#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "MeshBuilder.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265f;

// A linear congruential generator whose state wraps at 32 bits. Results depend on the order of
// calls: one more draw changes everything drawn after it.
struct Jitter {
    uint32_t s;
    float next() { // 0..1
        s = s * 1664525u + 1013904223u;
        // Dropping the low 8 bits discards the least random ones and leaves 24, which a float
        // holds exactly, so the result stays below 1.
        return float(s >> 8) / float(1u << 24);
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// All seven are registered for every model, whichever of them it uses.
void materials(GlbWriter& w) {
    w.add_material({"Bark", glm::vec4(0.33f, 0.24f, 0.17f, 1.0f), 0.0f, 0.95f});
    w.add_material({"Fir_twigs", glm::vec4(0.16f, 0.3f, 0.15f, 1.0f), 0.0f, 0.9f, glm::vec3(0.0f), true});
    w.add_material({"Island_leaves", glm::vec4(0.25f, 0.4f, 0.16f, 1.0f), 0.0f, 0.9f, glm::vec3(0.0f), true});
    w.add_material({"Rock", glm::vec4(0.46f, 0.44f, 0.41f, 1.0f), 0.0f, 0.95f});
    w.add_material({"Moss", glm::vec4(0.27f, 0.38f, 0.15f, 1.0f), 0.0f, 0.95f});
    w.add_material({"Fern_frond", glm::vec4(0.22f, 0.42f, 0.14f, 1.0f), 0.0f, 0.9f, glm::vec3(0.0f), true});
    w.add_material({"Grass_blade", glm::vec4(0.36f, 0.5f, 0.2f, 1.0f), 0.0f, 0.9f, glm::vec3(0.0f), true});
}

// A fir of the given height: a tapering trunk and tiers of cones, each tier a
// little turned so the outline is not a stack of copies.
void fir(MeshBuilder& b, float h, int tiers, float width, uint32_t seed) {
    Jitter j{seed};
    b.set_material("Bark");
    // The foot's radius scales with height, 0.3 at 8.83. The trunk ends at 0.85 h inside the
    // topmost cone, so it needs no caps.
    b.cylinder({0, 0, 0}, {0, h * 0.85f, 0}, 0.3f * h / 8.83f, 0.05f, 6, false);
    b.set_material("Fir_twigs");
    for (int t = 0; t < tiers; ++t) {
        const float f = float(t) / float(tiers);
        const float y0 = h * (0.16f + 0.72f * f);
        // Tiers overlap: with six, the first spans 0.16 h to 0.5 h and the second starts at 0.28
        // h. The last would end just above h and is cut there; with three tiers it ends near 0.91
        // h.
        const float y1 = std::min(h, y0 + h * (0.34f - 0.1f * f));
        const float r = width * (1.0f - 0.78f * f) * j.range(0.9f, 1.08f);
        b.set_transform(glm::rotate(glm::mat4(1.0f), j.range(0.0f, 2.0f * PI), glm::vec3(0, 1, 0)));
        b.cylinder({0, y0, 0}, {0, y1, 0}, r, 0.03f, 7, true);
        b.reset_transform();
    }
}

void island_tree(MeshBuilder& b) {
    const float h = 5.03f;
    b.set_material("Bark");
    b.cylinder({0, 0, 0}, {0.1f, 2.6f, 0}, 0.26f, 0.16f, 6, false);
    // Both branches start inside the trunk, which reaches y 2.6, and end inside the main crown, so
    // their open ends stay hidden.
    b.cylinder({0.1f, 2.4f, 0}, {0.8f, 3.4f, 0.3f}, 0.12f, 0.08f, 5, false);
    b.cylinder({0.1f, 2.4f, 0}, {-0.7f, 3.3f, -0.4f}, 0.12f, 0.08f, 5, false);
    b.set_material("Island_leaves");
    b.ellipsoid({0.1f, 3.7f, 0}, {2.1f, 1.2f, 2.1f}, 8, 5);
    b.ellipsoid({0.9f, 3.9f, 0.5f}, {1.2f, 0.9f, 1.2f}, 7, 4);
    b.ellipsoid({-0.8f, 3.8f, -0.5f}, {1.25f, 0.95f, 1.2f}, 7, 4);
    // Centre 4.28 plus radius 0.75 puts the tree's top exactly at h.
    b.ellipsoid({0.0f, h - 0.75f, 0.1f}, {1.1f, 0.75f, 1.1f}, 7, 4);
}

void fern(MeshBuilder& b) {
    b.set_material("Fern_frond");
    for (int k = 0; k < 7; ++k) {
        const float a = float(k) / 7.0f * 2.0f * PI + 0.3f;
        const glm::vec3 out(std::cos(a), 0.0f, std::sin(a)), side(-out.z, 0.0f, out.x);
        // The frond climbs to 0.43 at its bend, then droops to 0.22 at the tip.
        const glm::vec3 base(0.0f, 0.02f, 0.0f), mid = out * 0.32f + glm::vec3(0, 0.43f, 0),
                                                 tip = out * 0.62f + glm::vec3(0, 0.22f, 0);
        b.quad(base - side * 0.03f, base + side * 0.03f, mid + side * 0.11f, mid - side * 0.11f);
        b.tri(mid - side * 0.11f, mid + side * 0.11f, tip);
    }
}

void grass(MeshBuilder& b) {
    b.set_material("Grass_blade");
    for (int k = 0; k < 6; ++k) {
        const float a = float(k) / 6.0f * 2.0f * PI;
        const glm::vec3 out(std::cos(a), 0.0f, std::sin(a)), side(-out.z, 0.0f, out.x);
        // Heights cycle through 0.22, 0.28 and 0.34, so opposite blades are equally tall.
        const float h = 0.22f + 0.06f * float(k % 3);
        b.tri(out * 0.04f - side * 0.03f, out * 0.04f + side * 0.03f, out * 0.14f + glm::vec3(0, h, 0));
    }
}

} // namespace

const std::vector<std::string>& NatureBaker::ids() {
    static const std::vector<std::string> ids = {"fir_medium_hero.glb", "fir_medium.glb", "fir_sapling.glb",
                                                 "island_tree.glb",     "boulder.glb",    "rock_moss.glb",
                                                 "dead_trunk.glb",      "fern.glb",       "grass_clump.glb"};
    return ids;
}

bool NatureBaker::build(const std::string& id, GlbWriter& w) {
    // This runs before the id is checked, so after a false return the writer already holds
    // materials but no node.
    materials(w);
    MeshBuilder b;
    if (id == "fir_medium_hero.glb") {
        fir(b, 8.83f, 6, 2.5f, 11u);
    } else if (id == "fir_medium.glb") {
        fir(b, 8.3f, 5, 2.2f, 29u);
    } else if (id == "fir_sapling.glb") {
        fir(b, 1.28f, 3, 0.55f, 47u);
    } else if (id == "island_tree.glb") {
        island_tree(b);
    } else if (id == "boulder.glb") {
        b.set_material("Rock");
        // The lowest point is 0.35 - 0.75 = -0.4, so the boulder sits partly in the ground.
        b.ellipsoid({0, 0.35f, 0}, {0.95f, 0.75f, 0.8f}, 6, 4);
    } else if (id == "rock_moss.glb") {
        // One material, so a group of them is one draw: moss-grey stone under a
        // moss cap of the same colour family.
        b.set_material("Moss");
        b.ellipsoid({0, 0.12f, 0}, {0.6f, 0.35f, 0.5f}, 6, 3);
        // Two of three rings leave the cap open below; its rim at y 0.05 lies inside the stone and
        // is not seen.
        b.ellipsoid({0.05f, 0.2f, 0}, {0.45f, 0.3f, 0.38f}, 6, 3, 2);
    } else if (id == "dead_trunk.glb") {
        b.set_material("Bark");
        b.cylinder({-2.0f, 0.22f, 0}, {2.0f, 0.18f, 0.1f}, 0.24f, 0.18f, 6, true);
        b.cylinder({0.6f, 0.2f, 0}, {1.1f, 0.5f, 0.5f}, 0.07f, 0.03f, 4, false);
    } else if (id == "fern.glb") {
        fern(b);
    } else if (id == "grass_clump.glb") {
        grass(b);
    } else {
        return false;
    }
    // Cuts the four characters of ".glb", so "fern.glb" becomes the node "fern".
    const int n = w.add_node(id.substr(0, id.size() - 4), -1, glm::vec3(0.0f));
    return w.set_mesh(n, b);
}

} // namespace hv
