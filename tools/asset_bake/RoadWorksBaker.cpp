#include "RoadWorksBaker.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hv {

namespace {

using glm::vec3;

// Geometry given in model coordinates goes into a node placed at `origin`.
MeshBuilder local_to(const vec3& origin) {
    MeshBuilder b;
    b.set_transform(glm::translate(glm::mat4(1.0f), -origin));
    return b;
}

// A wheel turning about x: tyre and a rim with two bars, so its turning shows.
void add_wheel(GlbWriter& w, const std::string& name, const vec3& at, float r, float width) {
    const float hw = width * 0.5f;
    MeshBuilder b;
    b.set_material("Tyre");
    b.cylinder(vec3(-hw, 0, 0), vec3(hw, 0, 0), r, r, 12);
    b.set_material("Rim");
    b.cylinder(vec3(-hw - 0.01f, 0, 0), vec3(hw + 0.01f, 0, 0), r * 0.55f, r * 0.55f, 8);
    b.box(vec3(0), vec3(width + 0.03f, r * 1.05f, r * 0.14f));
    w.set_mesh(w.add_node(name, -1, at), b);
}

// A wheel loader about 6 m long with its bucket down: yellow body, cab with
// glass, the arm pivoting at the cab's front with the bucket at its end. The
// bucket's lip lies about 3.3 m ahead of the origin when the arm is down.
bool build_loader(GlbWriter& w) {
    w.add_material({"Paint", glm::vec4(0.93f, 0.68f, 0.08f, 1.0f), 0.2f, 0.55f});
    w.add_material({"Trim", glm::vec4(0.08f, 0.08f, 0.09f, 1.0f), 0.0f, 0.75f});
    w.add_material({"Glass", glm::vec4(0.14f, 0.18f, 0.22f, 1.0f), 0.0f, 0.1f});
    w.add_material({"Steel", glm::vec4(0.33f, 0.33f, 0.34f, 1.0f), 0.7f, 0.5f});
    w.add_material({"Tyre", glm::vec4(0.05f, 0.05f, 0.05f, 1.0f), 0.0f, 0.92f});
    w.add_material({"Rim", glm::vec4(0.85f, 0.62f, 0.08f, 1.0f), 0.3f, 0.5f});
    w.add_material({"Beacon", glm::vec4(1.0f, 0.55f, 0.05f, 1.0f), 0.0f, 0.3f, vec3(1.0f, 0.5f, 0.05f)});

    MeshBuilder b;
    b.set_material("Paint");
    // Rear engine body, the articulated front frame and the cab.
    b.box(vec3(0, 1.15f, 1.35f), vec3(2.0f, 1.2f, 2.0f));
    b.box(vec3(0, 0.95f, -0.95f), vec3(1.5f, 0.7f, 1.6f));
    b.box(vec3(0, 1.9f, 0.15f), vec3(1.7f, 0.3f, 1.5f));
    b.set_material("Glass");
    b.frustum(vec3(0, 2.05f, 0.15f), glm::vec2(0.8f, 0.7f), 1.0f, glm::vec2(0.74f, 0.62f));
    b.set_material("Paint");
    b.box(vec3(0, 3.1f, 0.15f), vec3(1.8f, 0.12f, 1.6f));
    b.set_material("Trim");
    b.box(vec3(0, 0.62f, 0.2f), vec3(1.0f, 0.3f, 4.2f));
    b.box(vec3(0, 1.4f, 2.37f), vec3(1.8f, 0.6f, 0.06f));
    b.cylinder(vec3(0.6f, 1.75f, 1.8f), vec3(0.6f, 2.6f, 1.8f), 0.07f, 0.07f, 6);
    // Mudguards over the four wheels.
    b.set_material("Paint");
    for (float s : {-1.0f, 1.0f}) {
        b.box(vec3(s * 1.08f, 1.35f, 1.45f), vec3(0.55f, 0.08f, 1.5f));
        b.box(vec3(s * 1.0f, 1.02f, -1.3f), vec3(0.5f, 0.08f, 1.0f));
    }
    w.set_mesh(w.add_node("Body", -1, vec3(0)), b);

    add_wheel(w, "Wheel_FL", vec3(-0.95f, 0.44f, -1.3f), 0.44f, 0.45f);
    add_wheel(w, "Wheel_FR", vec3(0.95f, 0.44f, -1.3f), 0.44f, 0.45f);
    add_wheel(w, "Wheel_RL", vec3(-0.98f, 0.7f, 1.45f), 0.7f, 0.5f);
    add_wheel(w, "Wheel_RR", vec3(0.98f, 0.7f, 1.45f), 0.7f, 0.5f);

    // The arm pivots at the front frame; lowered, it runs forward and down.
    const vec3 pivot(0, 1.55f, -0.9f);
    {
        MeshBuilder a = local_to(pivot);
        a.set_material("Paint");
        for (float s : {-1.0f, 1.0f})
            a.beam(vec3(s * 0.62f, 1.55f, -0.9f), vec3(s * 0.62f, 0.75f, -2.7f), 0.16f, 0.26f);
        a.set_material("Steel");
        a.beam(vec3(-0.62f, 1.1f, -1.9f), vec3(0.62f, 1.1f, -1.9f), 0.14f, 0.14f);
        a.cylinder(vec3(0, 1.7f, -0.7f), vec3(0, 1.0f, -2.2f), 0.08f, 0.08f, 6);
        const int arm = w.add_node("LoaderArm", -1, pivot);
        w.set_mesh(arm, a);
        // The bucket hangs on the arm's end and tips about its own pin.
        const vec3 pin(0, 0.75f, -2.7f);
        MeshBuilder k = local_to(pin);
        k.set_material("Steel");
        k.box(vec3(0, 0.08f, -3.0f), vec3(2.3f, 0.1f, 0.7f));
        k.box(vec3(0, 0.5f, -2.68f), vec3(2.3f, 0.9f, 0.1f));
        for (float s : {-1.0f, 1.0f})
            k.box(vec3(s * 1.12f, 0.36f, -2.95f), vec3(0.06f, 0.6f, 0.6f));
        k.set_material("Trim");
        k.box(vec3(0, 0.04f, -3.32f), vec3(2.3f, 0.06f, 0.08f));
        w.set_mesh(w.add_node("Bucket", arm, pin - pivot), k);
    }
    {
        const vec3 at(0.55f, 3.25f, 0.6f);
        MeshBuilder c = local_to(at);
        c.set_material("Beacon");
        c.cylinder(vec3(0.55f, 3.16f, 0.6f), vec3(0.55f, 3.36f, 0.6f), 0.1f, 0.08f, 8);
        w.set_mesh(w.add_node("Beacon", -1, at), c);
    }
    return true;
}

// A flagman in a hi-vis vest and hard hat; his right arm (FlagArm) holds a red
// flag out in front of him from the shoulder.
bool build_worker(GlbWriter& w) {
    w.add_material({"Vest", glm::vec4(0.98f, 0.5f, 0.05f, 1.0f), 0.0f, 0.8f, vec3(0.08f, 0.04f, 0.0f)});
    w.add_material({"Stripe", glm::vec4(0.85f, 0.86f, 0.8f, 1.0f), 0.3f, 0.4f});
    w.add_material({"Pants", glm::vec4(0.12f, 0.14f, 0.2f, 1.0f), 0.0f, 0.9f});
    w.add_material({"Skin", glm::vec4(0.55f, 0.38f, 0.26f, 1.0f), 0.0f, 0.7f});
    w.add_material({"Helmet", glm::vec4(0.96f, 0.85f, 0.1f, 1.0f), 0.1f, 0.4f});
    w.add_material({"Boots", glm::vec4(0.1f, 0.08f, 0.06f, 1.0f), 0.0f, 0.8f});
    w.add_material({"Flag", glm::vec4(0.85f, 0.06f, 0.04f, 1.0f), 0.0f, 0.7f});
    w.add_material({"Pole", glm::vec4(0.5f, 0.36f, 0.2f, 1.0f), 0.0f, 0.8f});

    MeshBuilder b;
    b.set_material("Boots");
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * 0.12f, 0.06f, -0.04f), vec3(0.14f, 0.12f, 0.28f));
    b.set_material("Pants");
    for (float s : {-1.0f, 1.0f})
        b.beam(vec3(s * 0.12f, 0.12f, 0), vec3(s * 0.11f, 0.92f, 0), 0.16f, 0.18f);
    b.set_material("Vest");
    b.frustum(vec3(0, 0.9f, 0), glm::vec2(0.2f, 0.13f), 0.58f, glm::vec2(0.23f, 0.14f));
    b.set_material("Stripe");
    b.box(vec3(0, 1.2f, 0), vec3(0.475f, 0.05f, 0.29f));
    b.set_material("Vest");
    b.beam(vec3(-0.25f, 1.44f, 0), vec3(-0.27f, 0.95f, 0.02f), 0.1f, 0.1f);
    b.set_material("Skin");
    b.box(vec3(0, 1.54f, 0), vec3(0.09f, 0.08f, 0.09f));
    b.ellipsoid(vec3(0, 1.68f, 0), vec3(0.11f, 0.13f, 0.12f), 8, 5);
    b.set_material("Helmet");
    b.ellipsoid(vec3(0, 1.75f, 0), vec3(0.14f, 0.1f, 0.15f), 8, 4, 2);
    b.box(vec3(0, 1.75f, -0.1f), vec3(0.22f, 0.02f, 0.1f));
    w.set_mesh(w.add_node("Body", -1, vec3(0)), b);

    const vec3 shoulder(0.26f, 1.44f, 0);
    MeshBuilder a = local_to(shoulder);
    a.set_material("Vest");
    a.beam(shoulder, vec3(0.3f, 1.38f, -0.55f), 0.1f, 0.1f);
    a.set_material("Skin");
    a.box(vec3(0.3f, 1.38f, -0.6f), vec3(0.08f, 0.08f, 0.08f));
    a.set_material("Pole");
    a.cylinder(vec3(0.3f, 1.1f, -0.62f), vec3(0.3f, 1.95f, -0.62f), 0.015f, 0.015f, 5);
    a.set_material("Flag");
    a.box(vec3(0.3f, 1.78f, -0.86f), vec3(0.02f, 0.3f, 0.46f));
    w.set_mesh(w.add_node("FlagArm", -1, shoulder), a);
    return true;
}

// A 0.7 m traffic cone: orange with two reflective bands on a square foot.
bool build_cone(GlbWriter& w) {
    w.add_material({"Orange", glm::vec4(0.98f, 0.35f, 0.04f, 1.0f), 0.0f, 0.6f, vec3(0.06f, 0.02f, 0.0f)});
    w.add_material({"Band", glm::vec4(0.92f, 0.92f, 0.9f, 1.0f), 0.2f, 0.3f});
    MeshBuilder b;
    b.set_material("Orange");
    b.box(vec3(0, 0.02f, 0), vec3(0.4f, 0.04f, 0.4f));
    b.cylinder(vec3(0, 0.04f, 0), vec3(0, 0.3f, 0), 0.15f, 0.1f, 8, false);
    b.set_material("Band");
    b.cylinder(vec3(0, 0.3f, 0), vec3(0, 0.42f, 0), 0.1f, 0.078f, 8, false);
    b.set_material("Orange");
    b.cylinder(vec3(0, 0.42f, 0), vec3(0, 0.52f, 0), 0.078f, 0.06f, 8, false);
    b.set_material("Band");
    b.cylinder(vec3(0, 0.52f, 0), vec3(0, 0.6f, 0), 0.06f, 0.045f, 8, false);
    b.set_material("Orange");
    b.cylinder(vec3(0, 0.6f, 0), vec3(0, 0.7f, 0), 0.045f, 0.02f, 8);
    w.set_mesh(w.add_node("Cone", -1, vec3(0)), b);
    return true;
}

// A road barricade 2.6 m wide: two boards striped red and white on A-frame legs,
// the boards across x.
bool build_barricade(GlbWriter& w) {
    w.add_material({"Red", glm::vec4(0.82f, 0.06f, 0.04f, 1.0f), 0.0f, 0.6f});
    w.add_material({"White", glm::vec4(0.93f, 0.93f, 0.9f, 1.0f), 0.0f, 0.5f});
    w.add_material({"Leg", glm::vec4(0.25f, 0.25f, 0.27f, 1.0f), 0.5f, 0.6f});
    w.add_material({"Lamp", glm::vec4(1.0f, 0.6f, 0.1f, 1.0f), 0.0f, 0.3f, vec3(0.9f, 0.45f, 0.05f)});
    MeshBuilder b;
    b.set_material("Leg");
    for (float s : {-1.0f, 1.0f}) {
        b.beam(vec3(s * 1.15f, 0.0f, -0.35f), vec3(s * 1.15f, 1.15f, 0), 0.06f, 0.06f);
        b.beam(vec3(s * 1.15f, 0.0f, 0.35f), vec3(s * 1.15f, 1.15f, 0), 0.06f, 0.06f);
    }
    const int stripes = 6;
    const float width = 2.6f, seg = width / stripes;
    for (float y : {0.62f, 0.98f})
        for (int i = 0; i < stripes; ++i) {
            b.set_material(i % 2 == 0 ? "Red" : "White");
            b.box(vec3(-width * 0.5f + seg * (float(i) + 0.5f), y, -0.05f), vec3(seg, 0.22f, 0.04f));
        }
    b.set_material("Lamp");
    for (float s : {-1.0f, 1.0f})
        b.cylinder(vec3(s * 1.15f, 1.15f, 0), vec3(s * 1.15f, 1.27f, 0), 0.06f, 0.06f, 8);
    w.set_mesh(w.add_node("Barricade", -1, vec3(0)), b);
    return true;
}

} // namespace

const std::vector<std::string>& RoadWorksBaker::ids() {
    static const std::vector<std::string> IDS = {"loader", "worker", "cone", "barricade"};
    return IDS;
}

bool RoadWorksBaker::build(const std::string& id, GlbWriter& out) {
    if (id == "loader") return build_loader(out);
    if (id == "worker") return build_worker(out);
    if (id == "cone") return build_cone(out);
    if (id == "barricade") return build_barricade(out);
    return false;
}

} // namespace hv
