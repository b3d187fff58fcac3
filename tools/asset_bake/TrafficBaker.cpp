/*
 * Builds seven low-poly road vehicles from boxes, beams, cylinders and frustums and adds them as
 * named nodes to a GlbWriter. The id picks a builder, which registers the shared materials,
 * gathers the fixed bodywork into one "Body" mesh at the model origin, then adds wheels and lamps
 * as nodes with origins of their own. The three cars run through one path driven by the numbers in
 * a CarShape, while the truck, the bus and the two-wheelers place their shapes by hand. The writer
 * is handed down through the calls and collects everything, so two ids built into one writer would
 * end up mixed in it.
 */
#include "TrafficBaker.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hv {

namespace {

using glm::vec3;

// One short list of materials for every traffic model: the game merges each
// model into one instanced mesh and reads each surface's colour from its
// material, so the fewer the better. Glass is opaque here on purpose: an
// instanced body draws in one pass.
void add_materials(GlbWriter& w, const vec3& paint) {
    // The paint is the one colour that differs between models. The names here are what the
    // set_material calls below refer to, so a renamed entry has to be renamed in the builders too.
    w.add_material({"BodyPaint", glm::vec4(paint, 1.0f), 0.3f, 0.4f});
    w.add_material({"Trim", glm::vec4(0.07f, 0.07f, 0.08f, 1.0f), 0.0f, 0.7f});
    w.add_material({"Chrome", glm::vec4(0.78f, 0.79f, 0.8f, 1.0f), 0.9f, 0.2f});
    w.add_material({"Metal", glm::vec4(0.32f, 0.33f, 0.35f, 1.0f), 0.6f, 0.45f});
    w.add_material({"Tyre", glm::vec4(0.05f, 0.05f, 0.05f, 1.0f), 0.0f, 0.92f});
    w.add_material({"Rim", glm::vec4(0.6f, 0.61f, 0.63f, 1.0f), 0.8f, 0.3f});
    w.add_material({"Glass", glm::vec4(0.13f, 0.17f, 0.21f, 1.0f), 0.0f, 0.1f});
    w.add_material({"Seat", glm::vec4(0.14f, 0.11f, 0.09f, 1.0f), 0.0f, 0.8f});
    w.add_material({"Cargo", glm::vec4(0.36f, 0.33f, 0.22f, 1.0f), 0.0f, 0.9f});
    w.add_material({"Sign", glm::vec4(0.95f, 0.78f, 0.08f, 1.0f), 0.0f, 0.5f});
    w.add_material({"Stripe", glm::vec4(0.9f, 0.88f, 0.8f, 1.0f), 0.0f, 0.5f});
    w.add_material({"HeadLamp", glm::vec4(0.95f, 0.95f, 0.88f, 1.0f), 0.0f, 0.1f, vec3(0.2f, 0.2f, 0.18f)});
    w.add_material({"TailLamp", glm::vec4(0.75f, 0.04f, 0.03f, 1.0f), 0.0f, 0.2f, vec3(0.2f, 0.0f, 0.0f)});
    w.add_material({"Jacket", glm::vec4(0.4f, 0.1f, 0.08f, 1.0f), 0.0f, 0.85f});
    w.add_material({"Pants", glm::vec4(0.12f, 0.13f, 0.18f, 1.0f), 0.0f, 0.9f});
    w.add_material({"Skin", glm::vec4(0.62f, 0.43f, 0.3f, 1.0f), 0.0f, 0.7f});
    w.add_material({"Helmet", glm::vec4(0.1f, 0.1f, 0.11f, 1.0f), 0.2f, 0.35f});
}

// Geometry given in model coordinates goes into a node placed at `origin`.
MeshBuilder local_to(const vec3& origin) {
    MeshBuilder b;
    // Shifting by minus the origin cancels the node's own translation: a box centred on the lamp
    // position h lands at 0 in the mesh, and the node at h carries it back. The same point must
    // therefore go to add_part, or the part moves by the difference.
    b.set_transform(glm::translate(glm::mat4(1.0f), -origin));
    return b;
}

// Creates the node first because set_mesh needs its index. A parent of -1 puts the node at the top
// level, which is how the callers in this file use it.
void add_part(GlbWriter& w, const std::string& name, int parent, const vec3& at, const MeshBuilder& b) {
    int n = w.add_node(name, parent, at);
    w.set_mesh(n, b);
}

// A wheel about its own origin, spinning about x: the tyre is the wheel's own
// mesh and the rim a child, so every "Wheel_" object carries one surface.
void add_wheel(GlbWriter& w, const std::string& name, const vec3& at, float r, float width) {
    const float hw = width * 0.5f;
    MeshBuilder tyre;
    tyre.set_material("Tyre");
    // The axle lies along x and the tyre is centred on zero, so turning the node about x spins the
    // wheel in place.
    tyre.cylinder(vec3(-hw, 0, 0), vec3(hw, 0, 0), r, r, 12);
    MeshBuilder rim;
    rim.set_material("Rim");
    // The rim runs 0.01 past the tyre on both sides, which keeps its end faces from lying in the
    // same plane as the tyre's.
    rim.cylinder(vec3(-hw - 0.01f, 0, 0), vec3(hw + 0.01f, 0, 0), r * 0.6f, r * 0.6f, 8);
    rim.set_material("Metal");
    // Two bars across the rim, so a turning wheel reads as turning.
    rim.box(vec3(0), vec3(width + 0.03f, r * 1.1f, r * 0.14f));
    // Same bar with y and z swapped, giving a cross. The bars stand 0.015 past the tyre face,
    // 0.005 beyond the rim, and reach 0.55 r from the centre, which keeps their ends within the
    // 0.6 r rim.
    rim.box(vec3(0), vec3(width + 0.03f, r * 0.14f, r * 1.1f));
    int n = w.add_node(name, -1, at);
    w.set_mesh(n, tyre);
    // Dropping the first five letters keeps the underscore: "Wheel_FL" gives "Rim_FL". The name
    // must have at least five characters, as substr throws beyond the end. As a child at zero
    // offset the rim spins with its wheel.
    int m = w.add_node("Rim" + name.substr(5), n, vec3(0));
    w.set_mesh(m, rim);
}

// Adds a mirrored pair of head lamps and a pair of tail lamps, four nodes in all. The x values are
// distances from the centre line, and the sizes are full box sizes, not halves.
void add_lamps(GlbWriter& w, float y_head, float x_head, float z_front, const vec3& head_size, float y_tail,
               float x_tail, float z_back, const vec3& tail_size) {
    // -1 is the left side, since +x is right, and the sign also picks the L or R in the node
    // names.
    for (float s : {-1.0f, 1.0f}) {
        const vec3 h(s * x_head, y_head, z_front);
        MeshBuilder hl = local_to(h);
        hl.set_material("HeadLamp");
        hl.box(h, head_size);
        // The node sits at the lamp's own centre, so its origin is the point the lamp is drawn at.
        add_part(w, s < 0 ? "HeadlightL" : "HeadlightR", -1, h, hl);
        const vec3 t(s * x_tail, y_tail, z_back);
        MeshBuilder tl = local_to(t);
        tl.set_material("TailLamp");
        tl.box(t, tail_size);
        add_part(w, s < 0 ? "TailLightL" : "TailLightR", -1, t, tl);
    }
}

// A car-shaped body: a painted lower box, a glass house with a painted roof,
// black bumpers, mirrors and a grille.
struct CarShape {
    // The builders fill this struct by position, so inserting or reordering a field silently
    // shifts the numbers after it. len and wid are overall sizes and r is the wheel radius.
    float len, wid, r;
    float z_front_axle, z_rear_axle;
    // Heights above the ground: the painted box runs from sill to belt, and roof is the top of the
    // roof slab. They must rise in that order, with roof more than 0.05 above belt, or the glass
    // house gets no height.
    float sill, belt, roof;
    float glass_front, glass_back; // z of the glass house at the belt
    float roof_front, roof_back;   // z of the roof
    float tyre_w;
};

// Adds the whole fixed body to one builder. The material set last applies to the shapes that
// follow, so the set_material calls must stay in front of their boxes.
void car_body(MeshBuilder& b, const CarShape& c) {
    // Half width and half length of the painted box. It is kept inside the overall size to leave
    // room for the mirrors at the sides and the bumpers at the ends.
    const float hw = c.wid * 0.46f, hl = c.len * 0.5f - 0.06f;
    b.set_material("BodyPaint");
    b.box(vec3(0, (c.sill + c.belt) * 0.5f, 0), vec3(hw * 2.0f, c.belt - c.sill, hl * 2.0f));
    b.set_material("Glass");
    // The glass stops 0.05 below the roof top while the roof slab is 0.06 thick, so the two
    // overlap by 0.01 and no gap shows. For the jeep: 1.9 - 1.08 - 0.05 = 0.77, glass up to 1.85,
    // slab from 1.84.
    const float gh = c.roof - c.belt - 0.05f;
    // A frustum with its base at the belt and its top under the roof. The last argument slides the
    // top from the centre of the glass to the centre of the roof; for the sedan those are 0.2 and
    // 0.3, so the top moves back 0.1 and the windscreen slopes more than the rear window.
    b.frustum(vec3(0, c.belt, (c.glass_front + c.glass_back) * 0.5f),
              glm::vec2(hw * 0.96f, (c.glass_back - c.glass_front) * 0.5f), gh,
              glm::vec2(hw * 0.84f, (c.roof_back - c.roof_front) * 0.5f),
              glm::vec2(0.0f, (c.roof_front + c.roof_back - c.glass_front - c.glass_back) * 0.5f));
    b.set_material("BodyPaint");
    // Slightly wider than the glass top and 0.02 longer at both ends, so the roof hangs over it.
    b.box(vec3(0, c.roof - 0.03f, (c.roof_front + c.roof_back) * 0.5f),
          vec3(hw * 1.72f, 0.06f, c.roof_back - c.roof_front + 0.04f));
    b.set_material("Trim");
    b.box(vec3(0, c.sill + 0.12f, -hl - 0.02f), vec3(hw * 2.02f, 0.2f, 0.1f));
    b.box(vec3(0, c.sill + 0.12f, hl + 0.02f), vec3(hw * 2.02f, 0.2f, 0.1f));
    // The grille straddles the front face of the painted box: half sunk in, and standing out by
    // 0.03.
    b.box(vec3(0, c.belt - 0.2f, -hl - 0.01f), vec3(hw * 0.8f, 0.14f, 0.04f));
    b.box(vec3(0, c.sill - 0.02f, 0), vec3(hw * 1.8f, 0.08f, hl * 1.6f));
    // Mirrors reach the full width.
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * (c.wid * 0.5f - 0.04f), c.belt + 0.06f, c.glass_front + 0.12f), vec3(0.08f, 0.1f, 0.12f));
}

// Places four equal wheels, with the axle at height r so the tyres just touch the ground at y = 0.
void car_wheels(GlbWriter& w, const CarShape& c) {
    // Sets the tyre's outer face 0.02 outside the painted side. For the jeep that is 0.8096 - 0.12
    // + 0.02 = 0.7096 for the centre and 0.8296 for the face.
    const float x = c.wid * 0.46f - c.tyre_w * 0.5f + 0.02f;
    add_wheel(w, "Wheel_FL", vec3(-x, c.r, c.z_front_axle), c.r, c.tyre_w);
    add_wheel(w, "Wheel_FR", vec3(x, c.r, c.z_front_axle), c.r, c.tyre_w);
    add_wheel(w, "Wheel_RL", vec3(-x, c.r, c.z_rear_axle), c.r, c.tyre_w);
    add_wheel(w, "Wheel_RR", vec3(x, c.r, c.z_rear_axle), c.r, c.tyre_w);
}

void car_lamps(GlbWriter& w, const CarShape& c) {
    // These repeat the half sizes from car_body and must change together with them, or the lamps
    // float off the body or sink into it.
    const float hl = c.len * 0.5f - 0.06f, hw = c.wid * 0.46f;
    add_lamps(w, c.belt - 0.12f, hw * 0.7f, -hl - 0.01f, vec3(0.26f, 0.11f, 0.05f), c.belt - 0.12f, hw * 0.78f,
              hl + 0.01f, vec3(0.2f, 0.12f, 0.05f));
}

// Shared by the three cars. The body needs no local_to because its node sits at the model origin,
// where model and local coordinates agree. There is no failing path, so the result is true.
bool build_car(GlbWriter& w, const CarShape& c, const vec3& paint, bool jeep) {
    add_materials(w, paint);
    MeshBuilder b;
    car_body(b, c);
    if (jeep) {
        // The hill taxi: roof rails with luggage and a board over the windscreen.
        b.set_material("Trim");
        for (float s : {-1.0f, 1.0f})
            b.box(vec3(s * c.wid * 0.36f, c.roof + 0.05f, (c.roof_front + c.roof_back) * 0.5f),
                  vec3(0.05f, 0.05f, c.roof_back - c.roof_front - 0.1f));
        b.set_material("Cargo");
        // The luggage is placed from the rear edge of the roof, covering 1.15 to 0.25 ahead of it;
        // the sign below is placed from the front edge, so both follow a change of roof length.
        b.box(vec3(0, c.roof + 0.16f, c.roof_back - 0.7f), vec3(c.wid * 0.6f, 0.24f, 0.9f));
        b.set_material("Sign");
        b.box(vec3(0, c.roof + 0.1f, c.roof_front + 0.12f), vec3(0.7f, 0.16f, 0.06f));
        b.set_material("Chrome");
        b.box(vec3(0, c.sill + 0.26f, -c.len * 0.5f + 0.02f), vec3(c.wid * 0.5f, 0.06f, 0.06f));
    }
    add_part(w, "Body", -1, vec3(0), b);
    car_wheels(w, c);
    car_lamps(w, c);
    return true;
}

bool build_taxi_jeep(GlbWriter& w) {
    // Reads in field order: 4.5 long, 1.76 wide, wheel radius 0.36, axles at z -1.35 and 1.25,
    // sill 0.42, belt 1.08, roof 1.9, then the glass, the roof and the tyre width. The glass ends
    // at 2.16 and the painted box at 2.19, which gives an upright tail.
    CarShape c{4.5f, 1.76f, 0.36f, -1.35f, 1.25f, 0.42f, 1.08f, 1.9f, -0.95f, 2.16f, -0.7f, 2.1f, 0.24f};
    return build_car(w, c, vec3(0.72f, 0.71f, 0.67f), true);
}

bool build_hatch(GlbWriter& w) {
    // The windscreen goes back 0.55, from -0.75 to -0.2, over a glass height of 0.55, a slope of
    // 45 degrees.
    CarShape c{3.75f, 1.62f, 0.29f, -1.2f, 1.2f, 0.3f, 0.88f, 1.48f, -0.75f, 1.75f, -0.2f, 1.6f, 0.18f};
    return build_car(w, c, vec3(0.5f, 0.04f, 0.03f), false);
}

bool build_sedan(GlbWriter& w) {
    // The glass ends at z 1.05 while the painted box goes on to 1.99, and the 0.94 between them is
    // the boot.
    CarShape c{4.1f, 1.64f, 0.3f, -1.3f, 1.25f, 0.3f, 0.86f, 1.42f, -0.65f, 1.05f, -0.15f, 0.75f, 0.18f};
    return build_car(w, c, vec3(0.72f, 0.71f, 0.68f), false);
}

// A hill truck: a snub cab, a painted cargo box with a tarp over its load.
bool build_truck(GlbWriter& w) {
    add_materials(w, vec3(0.55f, 0.2f, 0.04f));
    const float L = 6.3f, W = 2.2f, R = 0.5f;
    // The cab is measured back from the front end: zf is -3.15 and cab_back is -1.4. The cargo box
    // starts from cab_back, so a longer cab shortens the box and not the truck.
    const float zf = -L * 0.5f, cab_back = zf + 1.75f;
    MeshBuilder b;
    b.set_material("Trim");
    b.box(vec3(0, 0.72f, 0.1f), vec3(0.9f, 0.3f, L - 0.6f));
    b.set_material("BodyPaint");
    b.box(vec3(0, 1.1f, (zf + 0.06f + cab_back) * 0.5f), vec3(W - 0.1f, 0.9f, cab_back - zf - 0.06f));
    b.box(vec3(0, 2.05f, (zf + 0.2f + cab_back) * 0.5f), vec3(W - 0.16f, 0.9f, cab_back - zf - 0.2f));
    b.set_material("Glass");
    // The glass is a thin panel standing 0.03 in front of the painted cab face, because the cab is
    // a solid box with no window openings.
    b.box(vec3(0, 2.05f, zf + 0.19f), vec3(W - 0.3f, 0.6f, 0.04f));
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * (W * 0.5f - 0.07f), 2.05f, zf + 0.9f), vec3(0.03f, 0.5f, 0.8f));
    b.set_material("Trim");
    b.box(vec3(0, 0.8f, zf + 0.02f), vec3(W - 0.04f, 0.24f, 0.08f));
    b.box(vec3(0, 1.25f, zf + 0.04f), vec3(1.0f, 0.4f, 0.04f));
    // The mirrors end at exactly W / 2, the truck's full half width.
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * (W * 0.5f - 0.03f), 2.1f, zf + 0.35f), vec3(0.06f, 0.3f, 0.12f));
    // The cargo box: floor, painted boards and the tarp.
    const float bz0 = cab_back + 0.1f, bz1 = L * 0.5f - 0.04f;
    // The box runs from bz0 = -1.3, a gap of 0.1 behind the cab, to bz1 = 3.11. Floor and side
    // boards take their length and centre from these two values.
    b.set_material("Metal");
    b.box(vec3(0, 1.0f, (bz0 + bz1) * 0.5f), vec3(W - 0.04f, 0.12f, bz1 - bz0));
    b.set_material("BodyPaint");
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * (W * 0.5f - 0.06f), 1.5f, (bz0 + bz1) * 0.5f), vec3(0.08f, 0.9f, bz1 - bz0));
    b.box(vec3(0, 1.5f, bz1 - 0.04f), vec3(W - 0.04f, 0.9f, 0.08f));
    b.box(vec3(0, 1.7f, bz0 + 0.04f), vec3(W - 0.04f, 1.3f, 0.08f));
    b.set_material("Cargo");
    // The tarp starts at 1.95, level with the top of the side boards, and its base is wide enough
    // to rest on them before it narrows upwards.
    b.frustum(vec3(0, 1.95f, (bz0 + bz1) * 0.5f + 0.05f), glm::vec2(W * 0.46f, (bz1 - bz0) * 0.46f), 0.7f,
              glm::vec2(W * 0.3f, (bz1 - bz0) * 0.4f));
    add_part(w, "Body", -1, vec3(0), b);
    // With tyres 0.3 wide the outer face comes to 1.05, inside the body's half width of 1.1.
    const float x = W * 0.5f - 0.2f;
    add_wheel(w, "Wheel_FL", vec3(-x, R, zf + 1.0f), R, 0.3f);
    add_wheel(w, "Wheel_FR", vec3(x, R, zf + 1.0f), R, 0.3f);
    add_wheel(w, "Wheel_RL", vec3(-x, R, L * 0.5f - 1.3f), R, 0.3f);
    add_wheel(w, "Wheel_RR", vec3(x, R, L * 0.5f - 1.3f), R, 0.3f);
    add_lamps(w, 1.25f, W * 0.36f, zf + 0.01f, vec3(0.24f, 0.16f, 0.05f), 1.15f, W * 0.4f, L * 0.5f,
              vec3(0.2f, 0.14f, 0.05f));
    return true;
}

// A hill bus: one tall painted box with a window band, a pale stripe and a roof rack.
bool build_bus(GlbWriter& w) {
    add_materials(w, vec3(0.05f, 0.22f, 0.45f));
    const float L = 7.7f, W = 2.3f, R = 0.46f;
    // The painted shell stops 0.02 short of the half width, so the window panels and stripes can
    // stand out from its sides and still stay within W.
    const float hl = L * 0.5f - 0.04f, hw = W * 0.5f - 0.02f;
    MeshBuilder b;
    b.set_material("BodyPaint");
    b.box(vec3(0, 1.6f, 0), vec3(hw * 2.0f, 2.3f, hl * 2.0f));
    b.set_material("Glass");
    // The panels are centred on the side wall itself: half of the thickness is buried and 0.015
    // shows. The stripe works the same way, lower down and a little thinner.
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * hw, 2.05f, 0.15f), vec3(0.03f, 0.75f, hl * 2.0f - 1.0f));
    b.box(vec3(0, 2.0f, -hl), vec3(hw * 1.8f, 0.95f, 0.03f));
    b.box(vec3(0, 2.2f, hl), vec3(hw * 1.6f, 0.5f, 0.03f));
    b.set_material("Stripe");
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * hw, 1.4f, 0), vec3(0.025f, 0.14f, hl * 2.0f));
    b.set_material("Trim");
    b.box(vec3(0, 0.58f, -hl - 0.02f), vec3(hw * 2.02f, 0.26f, 0.08f));
    b.box(vec3(0, 0.58f, hl + 0.02f), vec3(hw * 2.02f, 0.26f, 0.08f));
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * hw * 0.8f, 2.85f, 0), vec3(0.05f, 0.08f, hl * 1.6f));
    b.set_material("Cargo");
    b.box(vec3(0, 2.95f, 0.6f), vec3(hw * 1.3f, 0.3f, 2.0f));
    add_part(w, "Body", -1, vec3(0), b);
    // Puts the outer tyre face at 1.09, inside the shell's 1.13, so the wheels do not stick out
    // past the side.
    const float x = hw - 0.18f;
    add_wheel(w, "Wheel_FL", vec3(-x, R, -hl + 1.5f), R, 0.28f);
    add_wheel(w, "Wheel_FR", vec3(x, R, -hl + 1.5f), R, 0.28f);
    add_wheel(w, "Wheel_RL", vec3(-x, R, hl - 1.6f), R, 0.28f);
    add_wheel(w, "Wheel_RR", vec3(x, R, hl - 1.6f), R, 0.28f);
    add_lamps(w, 0.95f, hw * 0.72f, -hl - 0.01f, vec3(0.26f, 0.16f, 0.05f), 1.0f, hw * 0.8f, hl + 0.01f,
              vec3(0.18f, 0.2f, 0.05f));
    return true;
}

// A seated rider: legs to the pegs, a leaning jacket, arms to the grips, a helmet.
void rider(MeshBuilder& b, const vec3& hip, const vec3& knee, const vec3& foot, const vec3& shoulder,
           const vec3& grip) {
    // Knee, foot and grip are given for the right side and mirrored by s. Hip and shoulder lie on
    // the centre line: their x is not read, and fixed offsets of 0.11 and 0.2 spread the legs and
    // arms.
    b.set_material("Pants");
    for (float s : {-1.0f, 1.0f}) {
        b.beam(vec3(s * 0.11f, hip.y, hip.z), vec3(s * knee.x, knee.y, knee.z), 0.13f, 0.13f);
        // The shin ends 0.05 above the foot point, which lies inside the shoe box, so no gap shows
        // at the ankle.
        b.beam(vec3(s * knee.x, knee.y, knee.z), vec3(s * foot.x, foot.y + 0.05f, foot.z), 0.11f, 0.11f);
    }
    b.set_material("Trim");
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * foot.x, foot.y + 0.03f, foot.z - 0.04f), vec3(0.1f, 0.07f, 0.24f));
    b.set_material("Jacket");
    b.beam(vec3(0, hip.y, hip.z), vec3(0, shoulder.y - 0.04f, shoulder.z), 0.38f, 0.24f);
    // The arms start at 0.2, right at the edge of the 0.38 wide torso, and end at the point where
    // the hands are placed.
    for (float s : {-1.0f, 1.0f})
        b.beam(vec3(s * 0.2f, shoulder.y - 0.05f, shoulder.z), vec3(s * grip.x, grip.y + 0.02f, grip.z), 0.09f, 0.09f);
    b.set_material("Skin");
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * grip.x, grip.y + 0.02f, grip.z), vec3(0.08f, 0.08f, 0.1f));
    b.box(vec3(0, shoulder.y + 0.05f, shoulder.z), vec3(0.1f, 0.08f, 0.1f));
    b.set_material("Helmet");
    b.ellipsoid(vec3(0, shoulder.y + 0.22f, shoulder.z - 0.02f), vec3(0.14f, 0.15f, 0.16f), 8, 5);
    b.set_material("Glass");
    b.box(vec3(0, shoulder.y + 0.21f, shoulder.z - 0.16f), vec3(0.18f, 0.08f, 0.03f));
}

bool build_traffic_bike(GlbWriter& w) {
    add_materials(w, vec3(0.04f, 0.04f, 0.05f));
    // The axles sit at zf and zr, and the fork, swing arms and wheels all use these values, so the
    // wheelbase can be changed here.
    const float R = 0.3f, zf = -0.68f, zr = 0.68f;
    MeshBuilder b;
    b.set_material("Trim");
    b.beam(vec3(0, 0.95f, -0.45f), vec3(0, 0.7f, 0.3f), 0.07f, 0.07f);
    // This fork is part of the fixed body mesh, so turning the front wheel node does not turn it.
    b.beam(vec3(0, 0.95f, -0.45f), vec3(0, R, zf), 0.06f, 0.06f);
    for (float s : {-1.0f, 1.0f})
        b.beam(vec3(s * 0.08f, 0.42f, 0.2f), vec3(s * 0.08f, R, zr), 0.04f, 0.05f);
    // Bars and mirrors reach the full width.
    b.beam(vec3(-0.36f, 1.08f, -0.4f), vec3(0.36f, 1.08f, -0.4f), 0.03f, 0.03f);
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * 0.36f, 1.3f, -0.38f), vec3(0.08f, 0.05f, 0.02f));
    b.set_material("BodyPaint");
    b.box(vec3(0, 0.92f, -0.2f), vec3(0.3f, 0.22f, 0.5f));
    b.box(vec3(0, 0.8f, 0.62f), vec3(0.2f, 0.08f, 0.4f));
    b.box(vec3(0, R + 0.36f, zf), vec3(0.14f, 0.03f, 0.4f));
    b.set_material("Seat");
    b.box(vec3(0, 0.86f, 0.3f), vec3(0.26f, 0.08f, 0.5f));
    b.set_material("Metal");
    b.box(vec3(0, 0.45f, -0.05f), vec3(0.28f, 0.3f, 0.4f));
    b.set_material("Chrome");
    b.cylinder(vec3(0.16f, 0.35f, 0.0f), vec3(0.18f, 0.42f, 0.95f), 0.04f, 0.045f, 8);
    add_part(w, "Body", -1, vec3(0), b);
    MeshBuilder rb;
    // The points follow the bike: the hip is over the seat and the grips lie on the handlebar line
    // at y 1.08, z -0.4. Move the bar and the grip point together.
    rider(rb, vec3(0, 0.95f, 0.3f), vec3(0.2f, 0.85f, -0.25f), vec3(0.2f, 0.32f, -0.15f), vec3(0, 1.5f, -0.05f),
          vec3(0.32f, 1.08f, -0.4f));
    // The rider is a node apart from the body, so it can be handled without touching the bike.
    add_part(w, "RiderFigure", -1, vec3(0), rb);
    add_wheel(w, "Wheel_F", vec3(0, R, zf), R, 0.1f);
    add_wheel(w, "Wheel_R", vec3(0, R, zr), R, 0.13f);
    {
        const vec3 h(0, 0.98f, -0.62f);
        MeshBuilder hl = local_to(h);
        hl.set_material("HeadLamp");
        hl.cylinder(h, h + vec3(0, 0, -0.04f), 0.08f, 0.075f, 10);
        add_part(w, "Headlight", -1, h, hl);
        const vec3 t(0, 0.82f, 0.84f);
        MeshBuilder tl = local_to(t);
        tl.set_material("TailLamp");
        tl.box(t, vec3(0.12f, 0.06f, 0.04f));
        add_part(w, "TailLight", -1, t, tl);
    }
    // An empty node at the same point as the hip passed to rider(); the two values need to stay
    // equal.
    w.add_node("Rider", -1, vec3(0, 0.95f, 0.3f));
    return true;
}

bool build_scooter(GlbWriter& w) {
    add_materials(w, vec3(0.6f, 0.6f, 0.58f));
    const float R = 0.22f, zf = -0.62f, zr = 0.6f;
    MeshBuilder b;
    b.set_material("BodyPaint");
    // Front apron and the nose, the step-through floor, the rear body under the seat.
    b.frustum(vec3(0, 0.3f, -0.7f), glm::vec2(0.2f, 0.1f), 0.75f, glm::vec2(0.16f, 0.07f), glm::vec2(0, 0.1f));
    b.box(vec3(0, R + 0.2f, zf), vec3(0.14f, 0.05f, 0.3f));
    // Ends at z 0.92 and at height 0.77, which is where the tail lamp and the underside of the
    // seat are placed.
    b.box(vec3(0, 0.6f, 0.55f), vec3(0.36f, 0.34f, 0.74f));
    b.box(vec3(0, 1.02f, -0.62f), vec3(0.3f, 0.12f, 0.14f));
    b.set_material("Trim");
    b.box(vec3(0, 0.3f, -0.05f), vec3(0.3f, 0.06f, 0.7f));
    b.beam(vec3(-0.33f, 1.05f, -0.6f), vec3(0.33f, 1.05f, -0.6f), 0.03f, 0.03f);
    for (float s : {-1.0f, 1.0f})
        b.box(vec3(s * 0.35f, 1.26f, -0.58f), vec3(0.08f, 0.05f, 0.02f));
    b.beam(vec3(0, 1.0f, -0.62f), vec3(0, R, zf), 0.05f, 0.05f);
    b.set_material("Seat");
    b.box(vec3(0, 0.81f, 0.45f), vec3(0.3f, 0.08f, 0.6f));
    add_part(w, "Body", -1, vec3(0), b);
    MeshBuilder rb;
    // The foot height of 0.33 is the top of the floor board, 0.3 plus half of its 0.06 thickness.
    rider(rb, vec3(0, 0.9f, 0.35f), vec3(0.18f, 0.78f, -0.12f), vec3(0.14f, 0.33f, -0.2f), vec3(0, 1.48f, 0.2f),
          vec3(0.3f, 1.05f, -0.6f));
    add_part(w, "RiderFigure", -1, vec3(0), rb);
    add_wheel(w, "Wheel_F", vec3(0, R, zf), R, 0.1f);
    add_wheel(w, "Wheel_R", vec3(0, R, zr), R, 0.12f);
    {
        const vec3 h(0, 1.02f, -0.7f);
        MeshBuilder hl = local_to(h);
        hl.set_material("HeadLamp");
        hl.box(h, vec3(0.18f, 0.07f, 0.03f));
        add_part(w, "Headlight", -1, h, hl);
        const vec3 t(0, 0.72f, 0.925f);
        MeshBuilder tl = local_to(t);
        tl.set_material("TailLamp");
        tl.box(t, vec3(0.16f, 0.06f, 0.03f));
        add_part(w, "TailLight", -1, t, tl);
    }
    w.add_node("Rider", -1, vec3(0, 0.9f, 0.35f));
    return true;
}

} // namespace

const std::vector<std::string>& TrafficBaker::ids() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. An id added here also needs a branch in build().
    static const std::vector<std::string> IDS = {"taxi_jeep", "truck",        "bus",    "hatch",
                                                 "sedan",     "traffic_bike", "scooter"};
    return IDS;
}

// The match is exact, including case. An unknown id returns before anything has been added to the
// writer.
bool TrafficBaker::build(const std::string& id, GlbWriter& out) {
    if (id == "taxi_jeep") return build_taxi_jeep(out);
    if (id == "truck") return build_truck(out);
    if (id == "bus") return build_bus(out);
    if (id == "hatch") return build_hatch(out);
    if (id == "sedan") return build_sedan(out);
    if (id == "traffic_bike") return build_traffic_bike(out);
    if (id == "scooter") return build_scooter(out);
    return false;
}

} // namespace hv
