/*
 * Builds five detailed vehicles, two four-wheelers and three two-wheelers, as trees of named nodes
 * in a GlbWriter. The id picks a builder, which registers the materials, collects fixed geometry
 * in a "Body" mesh and then adds the moving parts as nodes with their origin at the pivot: wheels,
 * doors, steering wheel, fork and side stand. Empty marker nodes record points such as seats,
 * grips and cameras, and those on a moving part are its children so they follow it. The
 * two-wheelers share one front-end routine fed by a BikeFront. Parents must be added before
 * children, because a child needs its parent's index.
 */
#include "VehicleBaker.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hv {

namespace {

using glm::vec3;

constexpr float PI = 3.14159265f;

// The angle is in radians. A negative angle tips the +z axis upwards, which the steering wheels
// rely on.
glm::quat rot_x(float a) { return glm::angleAxis(a, vec3(1, 0, 0)); }

// Materials every vehicle shares; the paint differs per model.
void add_common_materials(GlbWriter& w, const glm::vec3& paint, float metallic, float roughness) {
    w.add_material({"Paint", glm::vec4(paint, 1.0f), metallic, roughness});
    w.add_material({"Trim", glm::vec4(0.07f, 0.07f, 0.08f, 1.0f), 0.0f, 0.7f});
    w.add_material({"Chrome", glm::vec4(0.82f, 0.83f, 0.85f, 1.0f), 1.0f, 0.18f});
    w.add_material({"Metal", glm::vec4(0.32f, 0.33f, 0.35f, 1.0f), 0.7f, 0.45f});
    w.add_material({"Tyre", glm::vec4(0.05f, 0.05f, 0.05f, 1.0f), 0.0f, 0.92f});
    w.add_material({"Rim", glm::vec4(0.62f, 0.63f, 0.66f, 1.0f), 0.8f, 0.3f});
    // The one material here with an alpha below 1, and the one that sets the last flag. The others
    // are opaque, and the seats and dashboards are modelled because they can be seen through it.
    w.add_material({"Glass", glm::vec4(0.16f, 0.22f, 0.28f, 0.38f), 0.0f, 0.08f, vec3(0.0f), true});
    w.add_material({"Seat", glm::vec4(0.16f, 0.12f, 0.1f, 1.0f), 0.0f, 0.8f});
    w.add_material({"Interior", glm::vec4(0.2f, 0.2f, 0.21f, 1.0f), 0.0f, 0.85f});
    w.add_material({"HeadLamp", glm::vec4(0.95f, 0.95f, 0.88f, 1.0f), 0.0f, 0.1f, vec3(0.2f, 0.2f, 0.18f)});
    w.add_material({"TailLamp", glm::vec4(0.75f, 0.04f, 0.03f, 1.0f), 0.0f, 0.2f, vec3(0.2f, 0.0f, 0.0f)});
    w.add_material({"Indicator", glm::vec4(0.95f, 0.55f, 0.05f, 1.0f), 0.0f, 0.25f});
}

// Geometry given in model coordinates goes into a node placed at `origin`.
MeshBuilder local_to(const vec3& origin) {
    MeshBuilder b;
    // The node adds the origin back, so geometry can be written in model coordinates. The lamps
    // pass an origin with y = 0, which leaves their heights unchanged inside the mesh.
    b.set_transform(glm::translate(glm::mat4(1.0f), -origin));
    return b;
}

// Returns the node index so that callers can hang children on it. The position is relative to the
// parent, and the default rotation is the identity, as GLM's constructor takes w first.
int add_part(GlbWriter& w, const std::string& name, int parent, const vec3& local, const MeshBuilder& b,
             const glm::quat& r = glm::quat(1, 0, 0, 0)) {
    int n = w.add_node(name, parent, local, r);
    w.set_mesh(n, b);
    return n;
}

// A node without a mesh that records just a name and a position in the parent's frame.
int marker(GlbWriter& w, const std::string& name, int parent, const vec3& local) {
    return w.add_node(name, parent, local);
}

// A wheel around its own origin, spinning about x. The tyre is the wheel's own
// mesh; rim, hub and spokes hang below it, so the wheel object keeps one surface
// and a loader that splits surfaces into objects never makes a second "Wheel_".
struct WheelParts {
    // Kept as two meshes because they go into two nodes. One set can be placed several times, as
    // the four-wheelers do for all their wheels.
    MeshBuilder tyre;
    MeshBuilder rim;
};

// The shape is symmetric in x, so the same parts serve on the left and on the right.
WheelParts wheel(float r, float width, int spokes) {
    WheelParts p;
    MeshBuilder& b = p.tyre;
    float hw = width * 0.5f;
    b.set_material("Tyre");
    b.cylinder(vec3(-hw, 0, 0), vec3(hw, 0, 0), r, r, 16);
    // A slightly smaller disc on each face, standing out by 0.005, gives the sidewall a step.
    b.cylinder(vec3(-hw - 0.005f, 0, 0), vec3(-hw + 0.01f, 0, 0), r * 0.93f, r * 0.93f, 16);
    b.cylinder(vec3(hw - 0.01f, 0, 0), vec3(hw + 0.005f, 0, 0), r * 0.93f, r * 0.93f, 16);
    MeshBuilder& m = p.rim;
    m.set_material("Rim");
    // Narrow tyres get a larger rim. The cruiser's rear wheel, 0.2 wide with radius 0.32, gets
    // 0.62 * 0.32 = 0.198; its front wheel, 0.1 wide with radius 0.33, gets 0.231. A width of
    // exactly 0.16 counts as narrow.
    float rr = r * (width > 0.16f ? 0.62f : 0.7f);
    // Rim and hub reach further out in turn, 0.012 and 0.03 past the tyre, so neither is hidden
    // behind the 0.005 sidewall step.
    m.cylinder(vec3(-hw - 0.012f, 0, 0), vec3(hw + 0.012f, 0, 0), rr, rr, 14);
    m.set_material("Chrome");
    m.cylinder(vec3(-hw - 0.03f, 0, 0), vec3(hw + 0.03f, 0, 0), r * 0.16f, r * 0.16f, 8);
    m.set_material("Metal");
    // Spokes are spread evenly over the full circle on both faces; six of them are 60 degrees
    // apart. With zero spokes the loop does not run, so the division by the count is not reached.
    for (int i = 0; i < spokes; ++i) {
        float a = 2.0f * PI * float(i) / float(spokes);
        // A unit direction in the yz plane, since the axle is x. The spoke runs from the hub's
        // edge at 0.16 r to just inside the rim's edge.
        vec3 d(0, std::cos(a), std::sin(a));
        m.beam(vec3(hw + 0.016f, 0, 0) + d * (r * 0.16f), vec3(hw + 0.016f, 0, 0) + d * (rr * 0.97f), 0.012f,
               r * 0.09f);
        m.beam(vec3(-hw - 0.016f, 0, 0) + d * (r * 0.16f), vec3(-hw - 0.016f, 0, 0) + d * (rr * 0.97f), 0.012f,
               r * 0.09f);
    }
    return p;
}

int add_wheel(GlbWriter& w, const std::string& name, int parent, const vec3& at, const WheelParts& parts) {
    int n = add_part(w, name, parent, at, parts.tyre);
    // Cutting six letters removes the whole "Wheel_" prefix, so "Wheel_FL" has the child "RimFL".
    // The name must be at least six characters long, or substr throws.
    add_part(w, "Rim" + name.substr(6), n, vec3(0), parts.rim);
    return n;
}

// A chamfered box cross-section for lofted bodies, counter-clockwise seen from +z.
LoftRing ring(float z, float half_w, float y0, float y1, float chamfer, float top_inset = 0.0f) {
    // The chamfer is held to 90% of the half width or half height, whichever is smaller, so the
    // corner cuts cannot meet or cross. A seat ring from 0.8 to 0.86 has a half height of 0.03, so
    // its requested 0.03 becomes 0.027.
    float c = std::min(chamfer, std::min(half_w, (y1 - y0) * 0.5f) * 0.9f);
    // The inset narrows the top edge on both sides. It has to leave wt larger than the chamfer, or
    // the two top points would swap sides.
    float wt = half_w - top_inset;
    // Eight points starting at the bottom right and going up. All rings list their corners in this
    // same order, so a loft joins matching corners without twisting.
    return LoftRing{{vec3(half_w - c, y0, z), vec3(half_w, y0 + c, z), vec3(half_w, y1 - c, z), vec3(wt - c, y1, z),
                     vec3(-(wt - c), y1, z), vec3(-half_w, y1 - c, z), vec3(-half_w, y0 + c, z),
                     vec3(-(half_w - c), y0, z)}};
}

// A steering wheel in its own frame: the rim in the xy plane, the column along z.
MeshBuilder steering_wheel(float radius) {
    // The shaft runs 0.32 along -z, away from the driver, and +z faces the driver. The node's
    // rotation then tilts rim and shaft together about the centre of the rim.
    MeshBuilder b;
    b.set_material("Trim");
    b.torus(vec3(0), vec3(0, 0, 1), radius, 0.022f, 16, 6);
    b.cylinder(vec3(0, 0, -0.02f), vec3(0, 0, 0.03f), 0.05f, 0.045f, 10);
    b.beam(vec3(-radius, 0, 0), vec3(radius, 0, 0), 0.035f, 0.02f);
    b.beam(vec3(0, 0, 0), vec3(0, -radius, 0), 0.035f, 0.02f);
    b.set_material("Metal");
    b.cylinder(vec3(0, 0, -0.32f), vec3(0, 0, -0.02f), 0.025f, 0.025f, 8);
    return b;
}

// ---------------------------------------------------------------------------
// 4x4 SUV: a tall square-shouldered body with black arches, a spare wheel on the
// tailgate and a glass house the driver shows through.
bool build_suv(GlbWriter& w) {
    add_common_materials(w, vec3(0.62f, 0.09f, 0.08f), 0.35f, 0.35f);
    // A half width, like the ring widths: the body is 1.72 across. WX is the distance from the
    // centre line to the middle of a tyre.
    const float W = 0.86f;
    const float R = 0.37f, TW = 0.27f, WX = 0.83f;
    const float ZF = -1.23f, ZR = 1.23f;

    MeshBuilder body;
    body.set_material("Paint");
    // Rings go from nose to tail in rising z. The narrower first and last rings round off the
    // ends, and the sides stay at full width in between.
    body.loft({ring(-2.0f, W - 0.06f, 0.46f, 0.86f, 0.08f), ring(-1.88f, W, 0.42f, 1.04f, 0.09f, 0.02f),
               ring(-0.85f, W, 0.40f, 1.12f, 0.09f, 0.02f), ring(1.92f, W, 0.42f, 1.14f, 0.09f, 0.02f),
               ring(2.0f, W - 0.03f, 0.46f, 1.10f, 0.08f, 0.02f)});
    // Glass house, roof and pillars.
    body.set_material("Glass");
    {
        // Corner order for a hexahedron: four around the bottom, then the four above them in the
        // same order. The top starts 0.55 further back than the bottom, which makes the sloping
        // windscreen.
        vec3 g[8] = {vec3(-0.82f, 1.12f, -0.85f), vec3(0.82f, 1.12f, -0.85f), vec3(0.82f, 1.13f, 1.9f),
                     vec3(-0.82f, 1.13f, 1.9f),   vec3(-0.75f, 1.72f, -0.3f), vec3(0.75f, 1.72f, -0.3f),
                     vec3(0.75f, 1.72f, 1.86f),   vec3(-0.75f, 1.72f, 1.86f)};
        body.hexahedron(g);
    }
    body.set_material("Paint");
    {
        // The roof starts at 1.71, just under the glass top at 1.72, and reaches past it on all
        // sides, so the seam is covered.
        vec3 r[8] = {vec3(-0.78f, 1.71f, -0.36f), vec3(0.78f, 1.71f, -0.36f), vec3(0.78f, 1.71f, 1.9f),
                     vec3(-0.78f, 1.71f, 1.9f),   vec3(-0.75f, 1.77f, -0.3f), vec3(0.75f, 1.77f, -0.3f),
                     vec3(0.75f, 1.77f, 1.86f),   vec3(-0.75f, 1.77f, 1.86f)};
        body.hexahedron(r);
    }
    // One pass builds one side, with s mirroring x. The pillars come first and rely on Paint still
    // being selected from the roof.
    for (float s : {-1.0f, 1.0f}) {
        body.beam(vec3(s * 0.83f, 1.1f, -0.84f), vec3(s * 0.765f, 1.73f, -0.3f), 0.07f, 0.07f); // A pillar
        body.beam(vec3(s * 0.83f, 1.1f, 0.45f), vec3(s * 0.765f, 1.73f, 0.45f), 0.07f, 0.1f);   // B pillar
        body.beam(vec3(s * 0.83f, 1.1f, 1.9f), vec3(s * 0.765f, 1.73f, 1.87f), 0.08f, 0.12f);   // D pillar
        // Roof rails.
        body.set_material("Trim");
        body.beam(vec3(s * 0.62f, 1.8f, -0.2f), vec3(s * 0.62f, 1.8f, 1.78f), 0.04f, 0.04f);
        body.beam(vec3(s * 0.62f, 1.77f, -0.15f), vec3(s * 0.62f, 1.8f, -0.15f), 0.04f, 0.05f);
        body.beam(vec3(s * 0.62f, 1.77f, 1.72f), vec3(s * 0.62f, 1.8f, 1.72f), 0.04f, 0.05f);
        // Wheel arches, black and square like a real off-roader's.
        for (float z : {ZF, ZR}) {
            // The arch top is tied to the wheel radius: its centre is at 0.74 + 0.06 = 0.8 and its
            // underside at 0.765, which leaves 0.025 above the tyre.
            body.box(vec3(s * 0.93f, R * 2.0f + 0.06f, z), vec3(0.16f, 0.07f, 0.86f));
            // The arch's front leg leans back and its rear leg leans forward, hence the opposite
            // signs of the 0.08. They rise from 0.52 to 0.79 and so end inside the flat top piece.
            body.frustum(vec3(s * 0.93f, 0.52f, z - 0.5f), glm::vec2(0.08f, 0.04f), 0.27f, glm::vec2(0.08f, 0.04f),
                         glm::vec2(0.0f, 0.08f));
            body.frustum(vec3(s * 0.93f, 0.52f, z + 0.5f), glm::vec2(0.08f, 0.04f), 0.27f, glm::vec2(0.08f, 0.04f),
                         glm::vec2(0.0f, -0.08f));
        }
        // Side step and the line of the rear door.
        body.box(vec3(s * 0.93f, 0.42f, 0.0f), vec3(0.14f, 0.05f, 1.3f));
        body.box(vec3(s * (W + 0.004f), 0.78f, 1.56f), vec3(0.012f, 0.62f, 0.02f));
        body.set_material("Chrome");
        body.box(vec3(s * (W + 0.012f), 0.98f, 1.2f), vec3(0.02f, 0.03f, 0.14f)); // rear door handle
        // Puts the paint back for the next pass; without it the pillars on the right side would
        // come out in Chrome.
        body.set_material("Paint");
    }
    // Bumpers, grille, skid plate.
    body.set_material("Trim");
    body.box(vec3(0, 0.52f, -2.02f), vec3(1.78f, 0.18f, 0.16f));
    body.box(vec3(0, 0.44f, 2.02f), vec3(1.78f, 0.12f, 0.12f));
    body.box(vec3(0, 0.86f, -2.01f), vec3(0.9f, 0.22f, 0.04f));
    body.set_material("Chrome");
    // Three bars at heights 0.79, 0.86 and 0.93, in front of the black panel that spans 0.75 to
    // 0.97.
    for (int i = 0; i < 3; ++i)
        body.box(vec3(0, 0.79f + 0.07f * float(i), -2.035f), vec3(0.86f, 0.025f, 0.02f));
    body.box(vec3(0, 0.6f, -2.105f), vec3(0.5f, 0.05f, 0.02f));
    body.set_material("Metal");
    body.box(vec3(0, 0.36f, -1.6f), vec3(1.1f, 0.04f, 0.7f));
    // Spare wheel on the tailgate, in a painted cover.
    body.set_material("Tyre");
    // The spare tyre is part of the body mesh and has no node of its own, so it does not count
    // among the "Wheel_" nodes.
    body.cylinder(vec3(0.22f, 1.02f, 2.0f), vec3(0.22f, 1.02f, 2.2f), 0.34f, 0.34f, 16);
    body.set_material("Paint");
    body.cylinder(vec3(0.22f, 1.02f, 2.2f), vec3(0.22f, 1.02f, 2.23f), 0.28f, 0.26f, 16);
    // Indicators and mirrors.
    body.set_material("Indicator");
    body.box(vec3(-0.72f, 0.66f, -2.08f), vec3(0.14f, 0.05f, 0.03f));
    body.box(vec3(0.72f, 0.66f, -2.08f), vec3(0.14f, 0.05f, 0.03f));
    for (float s : {-1.0f, 1.0f}) {
        body.set_material("Trim");
        // The mirrors stay on the body and not on the doors, so they do not swing when a door
        // opens.
        body.frustum(vec3(s * 0.98f, 1.14f, -0.72f), glm::vec2(0.1f, 0.04f), 0.16f, glm::vec2(0.09f, 0.03f));
        body.beam(vec3(s * 0.86f, 1.16f, -0.72f), vec3(s * 0.9f, 1.18f, -0.72f), 0.03f, 0.03f);
    }
    // Interior: dashboard, seats, the deck the driver sits behind.
    body.set_material("Interior");
    body.box(vec3(0, 1.17f, -0.68f), vec3(1.6f, 0.12f, 0.3f));
    body.set_material("Seat");
    for (float s : {-1.0f, 1.0f}) {
        // The body loft is closed at about 1.13 here, so the seat backs start just below that deck
        // and just the part above it shows. The top leans back by 0.06.
        body.frustum(vec3(s * 0.38f, 1.08f, 0.33f), glm::vec2(0.24f, 0.07f), 0.5f, glm::vec2(0.2f, 0.05f),
                     glm::vec2(0.0f, 0.06f));
        body.box(vec3(s * 0.38f, 1.62f, 0.4f), vec3(0.22f, 0.14f, 0.08f));
    }
    body.box(vec3(0, 1.3f, 1.3f), vec3(1.5f, 0.42f, 0.14f));
    int root_body = add_part(w, "Body", -1, vec3(0), body);
    (void)root_body;

    // Lamps: the beams hang from each headlight's origin on the ground under it.
    for (float s : {-1.0f, 1.0f}) {
        // The node's origin has y = 0, so the lamp geometry sits 0.87 above its own node.
        vec3 o(s * 0.62f, 0.0f, -2.0f);
        MeshBuilder hl = local_to(o);
        hl.set_material("HeadLamp");
        // The lens reaches 0.05 forward and the chrome surround 0.02, so the lens stands out in
        // front of its frame.
        hl.box(o + vec3(0, 0.87f, -0.025f), vec3(0.26f, 0.14f, 0.05f));
        hl.set_material("Chrome");
        hl.box(o + vec3(0, 0.87f, -0.005f), vec3(0.3f, 0.18f, 0.03f));
        add_part(w, s < 0 ? "HeadlightL" : "HeadlightR", -1, o, hl);
        vec3 t(s * 0.8f, 0.0f, 2.0f);
        MeshBuilder tl = local_to(t);
        tl.set_material("TailLamp");
        tl.box(t + vec3(0, 0.96f, 0.02f), vec3(0.11f, 0.3f, 0.04f));
        add_part(w, s < 0 ? "TailLightL" : "TailLightR", -1, t, tl);
    }
    // Wheels.
    WheelParts wh = wheel(R, TW, 6);
    // Left wheels have negative x, and the height R puts the tyres on the ground. The four nodes
    // are filled from the same pair of meshes.
    add_wheel(w, "Wheel_FL", -1, vec3(-WX, R, ZF), wh);
    add_wheel(w, "Wheel_FR", -1, vec3(WX, R, ZF), wh);
    add_wheel(w, "Wheel_RL", -1, vec3(-WX, R, ZR), wh);
    add_wheel(w, "Wheel_RR", -1, vec3(WX, R, ZR), wh);

    // Front doors, hinged at their front edge and reaching back along +z.
    for (float s : {-1.0f, 1.0f}) {
        // Placed at z -0.75, a door this long ends at 0.45, right at the B pillar. Changing the
        // length means moving that pillar too.
        const float len = 1.2f;
        MeshBuilder d;
        d.set_material("Paint");
        // Local z = 0 is the hinge line, so turning the node about y swings the door. The panel is
        // given in door coordinates and needs no local_to.
        vec3 p[8] = {vec3(-0.02f, 0.44f, 0.0f), vec3(0.02f, 0.44f, 0.0f),  vec3(0.02f, 0.44f, len),
                     vec3(-0.02f, 0.44f, len),  vec3(-0.02f, 1.12f, 0.0f), vec3(0.02f, 1.12f, 0.0f),
                     vec3(0.02f, 1.12f, len),   vec3(-0.02f, 1.12f, len)};
        d.hexahedron(p);
        // Inward is towards the centre line: -0.065 on the right door and +0.065 on the left.
        float in = -s * 0.065f; // the window leans inward
        d.set_material("Glass");
        // The front edge of the glass runs back from 0.03 at the bottom to 0.5 at the top,
        // following the slope of the A pillar beside it.
        vec3 g[8] = {vec3(-0.01f, 1.12f, 0.03f),           vec3(0.01f, 1.12f, 0.03f),
                     vec3(0.01f, 1.12f, len - 0.03f),      vec3(-0.01f, 1.12f, len - 0.03f),
                     vec3(in - 0.01f, 1.68f, 0.5f),        vec3(in + 0.01f, 1.68f, 0.5f),
                     vec3(in + 0.01f, 1.68f, len - 0.04f), vec3(in - 0.01f, 1.68f, len - 0.04f)};
        d.hexahedron(g);
        d.set_material("Paint");
        d.beam(vec3(in, 1.69f, 0.48f), vec3(in, 1.69f, len), 0.04f, 0.04f);
        d.beam(vec3(0, 1.12f, len - 0.02f), vec3(in, 1.69f, len - 0.02f), 0.04f, 0.04f);
        d.set_material("Chrome");
        d.box(vec3(s * 0.025f, 0.98f, len - 0.2f), vec3(0.02f, 0.03f, 0.14f));
        d.set_material("Interior");
        d.box(vec3(-s * 0.03f, 0.8f, len * 0.5f), vec3(0.02f, 0.5f, len - 0.1f));
        // The hinge sits 0.025 outside the body side, and the panel is 0.04 thick, so its inner
        // face clears the paint by 0.005.
        int door = add_part(w, s < 0 ? "Door_L" : "Door_R", -1, vec3(s * (W + 0.025f), 0, -0.75f), d);
        // The markers go on the right door, the side where the steering wheel is. As children of
        // the door they move with it; the first is outside the panel at the chrome handle, the
        // second on the inside.
        if (s > 0) {
            marker(w, "DoorHandleR", door, vec3(0.05f, 0.98f, len - 0.2f));
            marker(w, "DoorInnerR", door, vec3(-0.07f, 0.96f, len - 0.3f));
        }
    }
    // Steering wheel: its z axis is the column, leaning back toward the driver.
    int sw = add_part(w, "SteeringWheel", -1, vec3(0.38f, 1.22f, -0.36f), steering_wheel(0.19f), rot_x(-0.5f));
    // Given in the wheel's own frame, so the hands follow when it turns. Both points are about
    // 0.184 from the centre, on the rim of radius 0.19.
    marker(w, "GripL", sw, vec3(-0.18f, 0.04f, 0.0f));
    marker(w, "GripR", sw, vec3(0.18f, 0.04f, 0.0f));

    // The seat shares x = 0.38 with the steering wheel and the right seat back. Moving the driver
    // sideways means changing these markers, the wheel and the seat together.
    marker(w, "SeatDriver", -1, vec3(0.38f, 0.72f, 0.15f));
    marker(w, "PedalGas", -1, vec3(0.46f, 0.47f, -0.55f));
    marker(w, "FootRest", -1, vec3(0.26f, 0.47f, -0.55f));
    marker(w, "CamCockpit", -1, vec3(0.38f, 1.58f, 0.12f));
    marker(w, "CamHood", -1, vec3(0.0f, 1.3f, -1.1f));
    marker(w, "RoofRack", -1, vec3(0.0f, 1.812f, 0.675f));
    marker(w, "FlagMount", -1, vec3(-0.72f, 1.03f, -1.86f));
    return true;
}

// ---------------------------------------------------------------------------
// Open jeep: flat bonnet, slotted grille with round lamps, tub with half doors,
// fold-flat windscreen frame and a black roll cage.
bool build_jeep(GlbWriter& w) {
    add_common_materials(w, vec3(0.3f, 0.37f, 0.19f), 0.05f, 0.6f);
    // A half width as well. The tub walls and the doors are both placed from it, which keeps them
    // in one line.
    const float W = 0.8f;
    const float R = 0.36f, TW = 0.26f, WX = 0.8f;
    const float ZF = -1.2f, ZR = 1.26f;

    MeshBuilder body;
    body.set_material("Paint");
    // Nose and bonnet as one solid up to the cowl.
    body.loft({ring(-1.76f, 0.66f, 0.5f, 0.94f, 0.04f), ring(-1.7f, 0.68f, 0.48f, 1.0f, 0.04f),
               ring(-0.7f, 0.72f, 0.46f, 1.02f, 0.04f)});
    // Tub: floor, walls, rear panel; the doors fill the gap on each side.
    body.box(vec3(0, 0.49f, 0.58f), vec3(1.6f, 0.08f, 2.56f));
    // The tub is open at the top and made of separate thin panels, unlike the closed body of the
    // SUV, so the seats can be modelled in full.
    body.box(vec3(0, 0.72f, 1.83f), vec3(1.6f, 0.54f, 0.06f));
    for (float s : {-1.0f, 1.0f}) {
        // This post ends at z -0.56 and the wall after it starts at 0.16. The opening of 0.72 is
        // exactly the door length used further down.
        body.box(vec3(s * (W - 0.025f), 0.72f, -0.63f), vec3(0.05f, 0.54f, 0.14f));
        body.box(vec3(s * (W - 0.025f), 0.72f, 1.01f), vec3(0.05f, 0.54f, 1.7f));
        // Flat front fenders and rear flares.
        body.frustum(vec3(s * 0.82f, 0.9f, -1.2f), glm::vec2(0.14f, 0.5f), 0.05f, glm::vec2(0.14f, 0.45f));
        body.set_material("Trim");
        body.box(vec3(s * 0.86f, 0.8f, ZR), vec3(0.12f, 0.06f, 0.8f));
        body.box(vec3(s * 0.86f, 0.42f, 0.0f), vec3(0.1f, 0.04f, 1.0f));
        // The next pass starts with painted walls, so the paint has to be selected again after the
        // black trim.
        body.set_material("Paint");
    }
    // Grille slots, bumpers, hooks.
    body.set_material("Trim");
    // Seven slots 0.09 apart run from x -0.27 to 0.27, so they are centred on the grille.
    for (int i = 0; i < 7; ++i)
        body.box(vec3(-0.27f + 0.09f * float(i), 0.76f, -1.765f), vec3(0.04f, 0.26f, 0.02f));
    body.box(vec3(0, 0.5f, -1.86f), vec3(1.7f, 0.14f, 0.12f));
    body.box(vec3(0, 0.46f, 1.9f), vec3(1.6f, 0.1f, 0.1f));
    body.set_material("Chrome");
    body.box(vec3(-0.5f, 0.5f, -1.93f), vec3(0.04f, 0.08f, 0.04f));
    body.box(vec3(0.5f, 0.5f, -1.93f), vec3(0.04f, 0.08f, 0.04f));
    // Windscreen frame with glass.
    body.set_material("Paint");
    body.beam(vec3(-0.72f, 1.02f, -0.7f), vec3(0.72f, 1.02f, -0.7f), 0.06f, 0.05f);
    body.beam(vec3(-0.7f, 1.46f, -0.6f), vec3(0.7f, 1.46f, -0.6f), 0.05f, 0.05f);
    for (float s : {-1.0f, 1.0f})
        body.beam(vec3(s * 0.7f, 1.02f, -0.7f), vec3(s * 0.7f, 1.48f, -0.6f), 0.05f, 0.05f);
    body.set_material("Glass");
    {
        // A pane 0.01 thick that leans back with its frame, from z -0.7 at the bottom to about
        // -0.6 at the top.
        vec3 g[8] = {vec3(-0.67f, 1.04f, -0.7f),  vec3(0.67f, 1.04f, -0.7f),   vec3(0.67f, 1.04f, -0.69f),
                     vec3(-0.67f, 1.04f, -0.69f), vec3(-0.67f, 1.44f, -0.61f), vec3(0.67f, 1.44f, -0.61f),
                     vec3(0.67f, 1.44f, -0.6f),   vec3(-0.67f, 1.44f, -0.6f)};
        body.hexahedron(g);
    }
    // Roll cage: two hoops joined along the top, braced to the windscreen.
    body.set_material("Trim");
    for (float z : {0.5f, 1.62f}) {
        body.beam(vec3(-0.68f, 0.98f, z), vec3(-0.68f, 1.72f, z), 0.06f, 0.06f);
        body.beam(vec3(0.68f, 0.98f, z), vec3(0.68f, 1.72f, z), 0.06f, 0.06f);
        body.beam(vec3(-0.71f, 1.72f, z), vec3(0.71f, 1.72f, z), 0.06f, 0.06f);
    }
    // The top bars run 0.03 past both hoops, so the corners close. The braces then slope down from
    // the front hoop to the top of the windscreen posts.
    for (float s : {-1.0f, 1.0f}) {
        body.beam(vec3(s * 0.68f, 1.72f, 0.47f), vec3(s * 0.68f, 1.72f, 1.65f), 0.06f, 0.06f);
        body.beam(vec3(s * 0.68f, 1.72f, 0.5f), vec3(s * 0.7f, 1.47f, -0.6f), 0.05f, 0.05f);
    }
    // Dashboard, seats, rear bench.
    body.set_material("Interior");
    body.box(vec3(0, 0.9f, -0.63f), vec3(1.5f, 0.16f, 0.12f));
    body.set_material("Seat");
    for (float s : {-1.0f, 1.0f}) {
        // The cushion's top is at 0.71, close to the SeatDriver marker at 0.7; raise or lower them
        // together.
        body.box(vec3(s * 0.38f, 0.64f, 0.12f), vec3(0.46f, 0.14f, 0.48f));
        body.frustum(vec3(s * 0.38f, 0.66f, 0.38f), glm::vec2(0.22f, 0.06f), 0.55f, glm::vec2(0.2f, 0.05f),
                     glm::vec2(0.0f, 0.08f));
    }
    body.box(vec3(0, 0.62f, 1.35f), vec3(1.4f, 0.14f, 0.5f));
    body.box(vec3(0, 0.9f, 1.68f), vec3(1.4f, 0.45f, 0.1f));
    // Spare wheel on the back, off to the left of the plate.
    body.set_material("Tyre");
    body.cylinder(vec3(-0.18f, 0.98f, 1.86f), vec3(-0.18f, 0.98f, 2.08f), 0.34f, 0.34f, 16);
    body.set_material("Rim");
    body.cylinder(vec3(-0.18f, 0.98f, 2.08f), vec3(-0.18f, 0.98f, 2.1f), 0.21f, 0.21f, 12);
    body.set_material("Trim");
    for (float s : {-1.0f, 1.0f})
        body.box(vec3(s * 0.76f, 1.06f, -0.5f), vec3(0.16f, 0.1f, 0.03f));
    body.set_material("Indicator");
    body.box(vec3(-0.58f, 0.64f, -1.77f), vec3(0.08f, 0.05f, 0.03f));
    body.box(vec3(0.58f, 0.64f, -1.77f), vec3(0.08f, 0.05f, 0.03f));
    add_part(w, "Body", -1, vec3(0), body);

    for (float s : {-1.0f, 1.0f}) {
        // Round lamps made of two stacked discs: the chrome ring goes 0.05 forward, and the lens
        // starts where it ends. The node's origin is again on the ground below.
        vec3 o(s * 0.5f, 0.0f, -1.76f);
        MeshBuilder hl = local_to(o);
        hl.set_material("Chrome");
        hl.cylinder(o + vec3(0, 0.8f, 0.0f), o + vec3(0, 0.8f, -0.05f), 0.1f, 0.1f, 12);
        hl.set_material("HeadLamp");
        hl.cylinder(o + vec3(0, 0.8f, -0.05f), o + vec3(0, 0.8f, -0.07f), 0.085f, 0.08f, 12);
        add_part(w, s < 0 ? "HeadlightL" : "HeadlightR", -1, o, hl);
        vec3 t(s * 0.66f, 0.0f, 1.86f);
        MeshBuilder tl = local_to(t);
        tl.set_material("TailLamp");
        tl.box(t + vec3(0, 0.86f, 0.0f), vec3(0.1f, 0.14f, 0.04f));
        add_part(w, s < 0 ? "TailLightL" : "TailLightR", -1, t, tl);
    }
    WheelParts wh = wheel(R, TW, 5);
    add_wheel(w, "Wheel_FL", -1, vec3(-WX, R, ZF), wh);
    add_wheel(w, "Wheel_FR", -1, vec3(WX, R, ZF), wh);
    add_wheel(w, "Wheel_RL", -1, vec3(-WX, R, ZR), wh);
    add_wheel(w, "Wheel_RR", -1, vec3(WX, R, ZR), wh);

    // Half doors between the cowl post and the tub wall.
    for (float s : {-1.0f, 1.0f}) {
        // Fills the gap between the post and the wall: the node is at z -0.56, and -0.56 + 0.72 =
        // 0.16.
        const float len = 0.72f;
        MeshBuilder d;
        d.set_material("Paint");
        d.box(vec3(0, 0.72f, len * 0.5f), vec3(0.05f, 0.52f, len));
        d.set_material("Trim");
        d.box(vec3(0, 0.99f, len * 0.5f), vec3(0.06f, 0.03f, len));
        d.set_material("Chrome");
        d.box(vec3(s * 0.03f, 0.9f, len - 0.12f), vec3(0.02f, 0.03f, 0.1f));
        int door = add_part(w, s < 0 ? "Door_L" : "Door_R", -1, vec3(s * (W - 0.025f), 0, -0.56f), d);
        // The marker heights and distances follow the handle and the length of this door, so they
        // differ from the SUV's.
        if (s > 0) {
            marker(w, "DoorHandleR", door, vec3(0.05f, 0.9f, len - 0.12f));
            marker(w, "DoorInnerR", door, vec3(-0.06f, 0.9f, len - 0.2f));
        }
    }
    // Close enough to the seat that every character reaches the rim seated.
    int sw = add_part(w, "SteeringWheel", -1, vec3(0.38f, 1.08f, -0.35f), steering_wheel(0.18f), rot_x(-0.6f));
    // About 0.175 from the centre, which suits this smaller rim of 0.18. A change of radius means
    // moving both grips.
    marker(w, "GripL", sw, vec3(-0.17f, 0.04f, 0.0f));
    marker(w, "GripR", sw, vec3(0.17f, 0.04f, 0.0f));
    // Points in model coordinates, in the same set as the SUV's, so both four-wheelers offer the
    // same marker names.
    marker(w, "SeatDriver", -1, vec3(0.38f, 0.7f, 0.12f));
    marker(w, "PedalGas", -1, vec3(0.46f, 0.54f, -0.58f));
    marker(w, "FootRest", -1, vec3(0.26f, 0.54f, -0.58f));
    marker(w, "CamCockpit", -1, vec3(0.38f, 1.46f, 0.1f));
    marker(w, "CamHood", -1, vec3(0.0f, 1.22f, -1.05f));
    marker(w, "RoofRack", -1, vec3(0.0f, 1.76f, 1.09f));
    marker(w, "FlagMount", -1, vec3(-0.74f, 0.9f, -1.66f));
    return true;
}

// ---------------------------------------------------------------------------
// Two-wheelers share the front end: a fork turning about the line from its
// origin to SteerAxis, carrying the front wheel, bar, grips, mirrors and lamp.
struct BikeFront {
    // Filled by position in the builders, so the field order matters. All points are in model
    // coordinates, and build_bike_front turns them into fork coordinates.
    vec3 head_low;  // fork origin on the steering axis
    vec3 head_high; // SteerAxis
    float r_front;
    float tyre_w;
    float z_front;
    vec3 grip;   // right grip in model coordinates (left is mirrored)
    vec3 mirror; // right mirror head
    vec3 lamp;   // headlight centre
    float lamp_r;
    bool apron_bar; // scooter: a painted bar cover instead of a bare bar
};

// Builds everything that steers under one "Fork" node. Whatever must turn with the bar, the front
// wheel, lamp and grips included, is a child of that node or part of its mesh.
void build_bike_front(GlbWriter& w, const BikeFront& f) {
    MeshBuilder fork = local_to(f.head_low);
    // The axle height equals the wheel radius, so the front tyre rests on the ground.
    vec3 axle(0, f.r_front, f.z_front);
    fork.set_material("Chrome");
    for (float s : {-1.0f, 1.0f}) {
        fork.beam(f.head_low + vec3(s * 0.09f, 0.05f, 0), axle + vec3(s * 0.09f, 0, 0), 0.045f, 0.045f);
    }
    fork.set_material("Metal");
    fork.box(f.head_low + vec3(0, 0.06f, 0), vec3(0.24f, 0.05f, 0.09f));
    fork.box(f.head_high, vec3(0.24f, 0.04f, 0.08f));
    // Mudguard over the front wheel.
    fork.set_material("Paint");
    {
        // The mudguard is four straight pieces, 0.05 outside the tyre. The angle starts at the
        // front of the wheel and goes up over the top, from 0.35 to 2.15 radians, or about 20 to
        // 123 degrees.
        float r = f.r_front + 0.05f;
        for (int i = 0; i < 4; ++i) {
            float a0 = 0.35f + 0.45f * float(i), a1 = a0 + 0.45f;
            vec3 p0 = axle + vec3(0, std::sin(a0) * r, -std::cos(a0) * r);
            vec3 p1 = axle + vec3(0, std::sin(a1) * r, -std::cos(a1) * r);
            fork.beam(p0, p1, 0.13f, 0.02f);
        }
    }
    // Handlebar, risers, grips and mirrors.
    vec3 gl(-f.grip.x, f.grip.y, f.grip.z);
    // The bar is bent: its middle is 0.02 higher and 0.04 further forward than the grips, and the
    // riser from the steering head meets it there.
    vec3 mid(0, f.grip.y + 0.02f, f.grip.z - 0.04f);
    fork.set_material(f.apron_bar ? "Paint" : "Trim");
    // The bar stops 0.08 short of the grip's end while the thicker grip covers the last 0.1, so
    // they overlap by 0.02.
    fork.beam(gl + vec3(0.08f, 0, 0), mid, 0.03f, 0.03f);
    fork.beam(mid, f.grip - vec3(0.08f, 0, 0), 0.03f, 0.03f);
    if (f.apron_bar) fork.box(mid + vec3(0, 0.0f, -0.02f), vec3(0.34f, 0.12f, 0.16f));
    fork.set_material("Trim");
    fork.beam(f.head_high, mid, 0.04f, 0.04f);
    fork.beam(gl - vec3(0.0f, 0, 0), gl + vec3(0.1f, 0, 0), 0.045f, 0.045f);
    fork.beam(f.grip - vec3(0.1f, 0, 0), f.grip, 0.045f, 0.045f);
    for (float s : {-1.0f, 1.0f}) {
        vec3 m(s * f.mirror.x, f.mirror.y, f.mirror.z);
        // The mirror stem starts on the bar at the inner end of the grip, leaving the grip free
        // for the hand.
        vec3 foot(s * (f.grip.x - 0.1f), f.grip.y + 0.02f, f.grip.z);
        fork.set_material("Chrome");
        fork.beam(foot, m - vec3(0, 0.03f, 0), 0.015f, 0.015f);
        fork.set_material("Trim");
        fork.frustum(m - vec3(0, 0.045f, 0), glm::vec2(0.055f, 0.012f), 0.08f, glm::vec2(0.045f, 0.012f));
        fork.set_material("Glass");
        // The mirror glass is on the +z face, the side that looks back at the rider.
        fork.box(m + vec3(0, -0.005f, 0.014f), vec3(0.09f, 0.06f, 0.004f));
    }
    // The fork's origin is the lower point of the steering axis. The children below are placed
    // relative to it, hence the repeated subtraction of head_low.
    int fork_node = add_part(w, "Fork", -1, f.head_low, fork);
    // The lamp lives in the fork so it turns with the bar.
    {
        // The lamp's node is on the ground below the lamp, although its parent is up on the fork.
        // For the roadster the local offset is (0, 0, -0.62) - (0, 0.84, -0.5) = (0, -0.84,
        // -0.12).
        vec3 o(0, 0.0f, f.lamp.z);
        MeshBuilder hl = local_to(o);
        hl.set_material("Chrome");
        hl.cylinder(f.lamp + vec3(0, 0, 0.05f), f.lamp, f.lamp_r * 0.8f, f.lamp_r + 0.01f, 12);
        hl.set_material("HeadLamp");
        hl.cylinder(f.lamp, f.lamp + vec3(0, 0, -0.015f), f.lamp_r, f.lamp_r * 0.95f, 12);
        add_part(w, "Headlight", fork_node, o - f.head_low, hl);
    }
    // For the roadster this is (0, 0.31, -0.7) - (0, 0.84, -0.5) = (0, -0.53, -0.2), below and
    // ahead of the fork's origin.
    add_wheel(w, "Wheel_F", fork_node, axle - f.head_low, wheel(f.r_front, f.tyre_w, 8));
    marker(w, "GripL", fork_node, gl - f.head_low);
    marker(w, "GripR", fork_node, f.grip - f.head_low);
    // Left at the top level, so it stays put while the fork turns. The line from the fork's origin
    // to this point is the steering axis; for the roadster its direction is (0, 0.22, 0.07).
    marker(w, "SteerAxis", -1, f.head_high);
}

// Side stand: modelled down, pivoting on the frame's left side.
void build_side_stand(GlbWriter& w, const vec3& pivot, const vec3& foot) {
    // The node sits at the pivot, so turning it folds the stand about its upper end. The foot
    // point is on the ground, and the pad fills the lowest 0.02.
    MeshBuilder st = local_to(pivot);
    st.set_material("Metal");
    st.beam(pivot, foot + vec3(0, 0.02f, 0), 0.03f, 0.03f);
    st.box(foot + vec3(0, 0.01f, 0), vec3(0.06f, 0.02f, 0.08f));
    add_part(w, "SideStand", -1, pivot, st);
}

void build_bike_tail_lamp(GlbWriter& w, const vec3& at, const vec3& size) {
    // Like the head lamp, the node is dropped to the ground under the lamp, so the mesh holds the
    // lamp at its full height.
    vec3 o(at.x, 0.0f, at.z);
    MeshBuilder tl = local_to(o);
    tl.set_material("TailLamp");
    tl.box(at, size);
    tl.set_material("Indicator");
    tl.box(at + vec3(-0.12f, -0.02f, -0.02f), vec3(0.05f, 0.03f, 0.03f));
    tl.box(at + vec3(0.12f, -0.02f, -0.02f), vec3(0.05f, 0.03f, 0.03f));
    add_part(w, "TailLight", -1, o, tl);
}

// Roadster: a naked standard with a fat tank, flat seat and a chrome pipe.
bool build_roadster(GlbWriter& w) {
    add_common_materials(w, vec3(0.07f, 0.24f, 0.72f), 0.3f, 0.3f);
    const float R = 0.31f;
    // In field order: fork origin, SteerAxis, wheel radius, tyre width, axle z, grip, mirror, lamp
    // centre, lamp radius, and whether the bar has a painted cover.
    BikeFront f{vec3(0, 0.84f, -0.5f),        vec3(0, 1.06f, -0.43f), R,      0.11f, -0.7f, vec3(0.34f, 1.1f, -0.39f),
                vec3(0.31f, 1.385f, -0.325f), vec3(0, 0.97f, -0.62f), 0.085f, false};
    build_bike_front(w, f);

    MeshBuilder b;
    b.set_material("Paint");
    // The tank is lofted from front to back: narrow at the steering head, widest at z -0.3, and
    // tapering into the seat.
    b.loft({ring(-0.46f, 0.12f, 0.8f, 0.98f, 0.05f), ring(-0.3f, 0.17f, 0.78f, 1.06f, 0.07f, 0.03f),
            ring(0.0f, 0.16f, 0.8f, 1.02f, 0.07f, 0.03f), ring(0.1f, 0.11f, 0.82f, 0.92f, 0.04f)});
    // Tail unit rising behind the seat, and the rear mudguard carrying the plate.
    b.loft({ring(0.55f, 0.12f, 0.74f, 0.86f, 0.03f), ring(0.98f, 0.07f, 0.8f, 0.9f, 0.02f)});
    b.beam(vec3(0, 0.76f, 0.9f), vec3(0, 0.62f, 1.06f), 0.12f, 0.02f);
    b.set_material("Seat");
    // Starts at z 0.06, before the tank ends at 0.1, so the overlap hides the joint.
    b.loft({ring(0.06f, 0.13f, 0.8f, 0.88f, 0.03f), ring(0.62f, 0.13f, 0.8f, 0.9f, 0.03f)});
    // Frame, engine, exhaust, swingarm.
    b.set_material("Trim");
    b.beam(vec3(0, 0.95f, -0.47f), vec3(0, 0.72f, 0.25f), 0.07f, 0.07f);
    b.beam(vec3(0, 0.84f, -0.48f), vec3(0, 0.36f, -0.25f), 0.06f, 0.06f);
    // The swing arm ends at height R and z 0.67, the rear axle. The wheel below repeats that
    // position, so change both.
    for (float s : {-1.0f, 1.0f})
        b.beam(vec3(s * 0.1f, 0.45f, 0.2f), vec3(s * 0.1f, R, 0.67f), 0.04f, 0.06f);
    b.set_material("Metal");
    b.box(vec3(0, 0.48f, -0.1f), vec3(0.3f, 0.32f, 0.42f));
    b.frustum(vec3(0, 0.6f, -0.2f), glm::vec2(0.13f, 0.12f), 0.2f, glm::vec2(0.11f, 0.1f), glm::vec2(0, -0.06f));
    b.set_material("Chrome");
    // Four thin plates 0.04 apart, wider than the cylinder block, read as cooling fins.
    for (int i = 0; i < 4; ++i)
        b.box(vec3(0, 0.66f + 0.04f * float(i), -0.24f), vec3(0.3f, 0.012f, 0.24f));
    // The exhaust is three cylinders in a row, and the end point of one is the start of the next.
    // Moving a bend means editing both.
    b.cylinder(vec3(0.1f, 0.5f, -0.3f), vec3(0.17f, 0.32f, -0.05f), 0.03f, 0.03f, 8);
    b.cylinder(vec3(0.17f, 0.32f, -0.05f), vec3(0.2f, 0.42f, 0.55f), 0.03f, 0.035f, 8);
    b.cylinder(vec3(0.2f, 0.42f, 0.55f), vec3(0.21f, 0.48f, 0.88f), 0.055f, 0.05f, 10);
    // Pegs and the side cover badge.
    b.set_material("Trim");
    b.beam(vec3(-0.24f, 0.36f, 0.22f), vec3(0.24f, 0.36f, 0.22f), 0.025f, 0.025f);
    b.set_material("Chrome");
    b.box(vec3(-0.16f, 0.64f, 0.2f), vec3(0.02f, 0.05f, 0.12f));
    b.box(vec3(0.16f, 0.64f, 0.2f), vec3(0.02f, 0.05f, 0.12f));
    add_part(w, "Body", -1, vec3(0), b);

    build_bike_tail_lamp(w, vec3(0, 0.86f, 0.99f), vec3(0.1f, 0.05f, 0.03f));
    add_wheel(w, "Wheel_R", -1, vec3(0, R, 0.67f), wheel(R, 0.15f, 8));
    build_side_stand(w, vec3(-0.13f, 0.36f, 0.1f), vec3(-0.3f, 0.0f, 0.18f));
    // Seat and peg markers are tied to the body by matching numbers alone; nothing derives them
    // from the shapes, so check them after moving the seat or the peg bar.
    marker(w, "Seat", -1, vec3(0, 0.84f, 0.27f));
    marker(w, "SeatPillion", -1, vec3(0, 0.88f, 0.6f));
    marker(w, "PegL", -1, vec3(-0.2f, 0.38f, 0.22f));
    marker(w, "PegR", -1, vec3(0.2f, 0.38f, 0.22f));
    marker(w, "KickStart", -1, vec3(0.245f, 0.62f, 0.3f));
    marker(w, "CamCockpit", -1, vec3(0, 1.48f, 0.12f));
    return true;
}

// Scooty: step-through with a tall apron, a flat floorboard and small wheels.
bool build_scooty(GlbWriter& w) {
    add_common_materials(w, vec3(0.36f, 0.78f, 0.72f), 0.15f, 0.35f);
    const float RF = 0.25f, RR = 0.25f;
    // The fork's origin is low, at 0.56, and the last value is true, which adds the painted cover
    // to the bar.
    BikeFront f{vec3(0, 0.56f, -0.5f),         vec3(0, 1.0f, -0.38f),  RF,    0.1f, -0.64f, vec3(0.31f, 1.04f, -0.3f),
                vec3(0.295f, 1.285f, -0.337f), vec3(0, 1.06f, -0.47f), 0.07f, true};
    build_bike_front(w, f);

    MeshBuilder b;
    b.set_material("Paint");
    // Apron shielding the rider's legs, curved at the top.
    {
        // A flat-sided shield that narrows towards the top and leans back with the steering axis.
        // It belongs to the body and does not turn with the fork.
        vec3 p[8] = {vec3(-0.2f, 0.3f, -0.58f),  vec3(0.2f, 0.3f, -0.58f),    vec3(0.2f, 0.3f, -0.46f),
                     vec3(-0.2f, 0.3f, -0.46f),  vec3(-0.17f, 0.98f, -0.44f), vec3(0.17f, 0.98f, -0.44f),
                     vec3(0.17f, 0.98f, -0.36f), vec3(-0.17f, 0.98f, -0.36f)};
        b.hexahedron(p);
    }
    // Rear body wrapping the engine, under the seat.
    b.loft({ring(-0.02f, 0.12f, 0.32f, 0.6f, 0.05f), ring(0.18f, 0.19f, 0.36f, 0.8f, 0.08f, 0.02f),
            ring(0.75f, 0.2f, 0.4f, 0.8f, 0.08f, 0.02f), ring(1.0f, 0.12f, 0.5f, 0.78f, 0.05f)});
    b.set_material("Trim");
    // Its top is at 0.325, and the peg markers at 0.33 rest the feet on it, as this model has no
    // pegs.
    b.box(vec3(0, 0.3f, -0.2f), vec3(0.38f, 0.05f, 0.55f)); // floorboard
    b.box(vec3(0, 0.24f, -0.2f), vec3(0.3f, 0.08f, 0.5f));
    b.box(vec3(0, 0.52f, 1.0f), vec3(0.1f, 0.05f, 0.1f));
    b.set_material("Seat");
    b.loft({ring(0.1f, 0.17f, 0.8f, 0.86f, 0.03f), ring(0.82f, 0.16f, 0.8f, 0.88f, 0.03f)});
    // Rear carrier, swing engine on the left, silencer on the right.
    b.set_material("Chrome");
    // Three bars form the carrier frame behind the seat; the RoofRack marker lies between them at
    // z 0.93.
    b.beam(vec3(-0.12f, 0.84f, 0.82f), vec3(-0.1f, 0.84f, 1.02f), 0.02f, 0.02f);
    b.beam(vec3(0.12f, 0.84f, 0.82f), vec3(0.1f, 0.84f, 1.02f), 0.02f, 0.02f);
    b.beam(vec3(-0.1f, 0.84f, 1.02f), vec3(0.1f, 0.84f, 1.02f), 0.02f, 0.02f);
    b.set_material("Metal");
    b.box(vec3(-0.14f, 0.3f, 0.45f), vec3(0.1f, 0.16f, 0.5f));
    b.cylinder(vec3(0.16f, 0.28f, 0.35f), vec3(0.17f, 0.32f, 0.78f), 0.05f, 0.045f, 10);
    add_part(w, "Body", -1, vec3(0), b);

    build_bike_tail_lamp(w, vec3(0, 0.74f, 1.0f), vec3(0.14f, 0.05f, 0.03f));
    // The same radius as the front wheel, with five spokes in place of eight and a slightly wider
    // tyre.
    add_wheel(w, "Wheel_R", -1, vec3(0, RR, 0.6f), wheel(RR, 0.12f, 5));
    build_side_stand(w, vec3(-0.12f, 0.24f, 0.15f), vec3(-0.27f, 0.0f, 0.2f));
    marker(w, "Seat", -1, vec3(0, 0.8f, 0.24f));
    marker(w, "SeatPillion", -1, vec3(0, 0.84f, 0.64f));
    marker(w, "PegL", -1, vec3(-0.13f, 0.33f, -0.14f));
    marker(w, "PegR", -1, vec3(0.13f, 0.33f, -0.14f));
    marker(w, "KickStart", -1, vec3(0.2f, 0.42f, 0.32f));
    marker(w, "CamCockpit", -1, vec3(0, 1.42f, 0.14f));
    marker(w, "RoofRack", -1, vec3(0.0f, 0.8f, 0.93f));
    return true;
}

// Cruiser: long and low, raked fork, teardrop tank, V-twin, wide swept bar,
// forward pegs and a sissy bar.
bool build_cruiser(GlbWriter& w) {
    add_common_materials(w, vec3(0.36f, 0.03f, 0.07f), 0.5f, 0.25f);
    const float RF = 0.33f, RR = 0.32f;
    // The axle is 0.38 ahead of the fork's origin, against 0.2 on the roadster, which gives the
    // long raked fork.
    BikeFront f{vec3(0, 0.8f, -0.62f),         vec3(0, 1.04f, -0.52f), RF,    0.1f, -1.0f, vec3(0.42f, 1.08f, -0.24f),
                vec3(0.385f, 1.375f, -0.158f), vec3(0, 0.96f, -0.76f), 0.11f, false};
    build_bike_front(w, f);

    MeshBuilder b;
    b.set_material("Paint");
    b.loft({ring(-0.6f, 0.1f, 0.84f, 0.94f, 0.04f), ring(-0.45f, 0.17f, 0.8f, 1.02f, 0.07f, 0.03f),
            ring(-0.1f, 0.16f, 0.78f, 0.98f, 0.07f, 0.03f), ring(0.05f, 0.09f, 0.76f, 0.84f, 0.03f)});
    // Long rear fender over the fat rear tyre.
    {
        // The fender's arc is 0.07 outside the tyre, and its 0.24 width covers the 0.2 wide tyre.
        float r = RR + 0.07f;
        vec3 axle(0, RR, 0.82f);
        for (int i = 0; i < 5; ++i) {
            // Measured from the back of the wheel, up and over to the front: PI - a turns the
            // mudguard formula around. Five steps of 0.42 run from -0.1, just below axle height,
            // to 2.0 radians, past the top.
            float a0 = -0.1f + 0.42f * float(i), a1 = a0 + 0.42f;
            vec3 p0 = axle + vec3(0, std::sin(PI - a0) * r, -std::cos(PI - a0) * r);
            vec3 p1 = axle + vec3(0, std::sin(PI - a1) * r, -std::cos(PI - a1) * r);
            b.beam(p0, p1, 0.24f, 0.025f);
        }
    }
    b.set_material("Seat");
    b.loft({ring(0.02f, 0.11f, 0.66f, 0.72f, 0.03f), ring(0.3f, 0.19f, 0.64f, 0.73f, 0.04f),
            ring(0.52f, 0.17f, 0.68f, 0.78f, 0.04f), ring(0.78f, 0.12f, 0.72f, 0.8f, 0.03f)});
    b.set_material("Trim");
    b.beam(vec3(0, 0.88f, -0.6f), vec3(0, 0.66f, 0.3f), 0.07f, 0.07f);
    b.beam(vec3(0, 0.8f, -0.62f), vec3(0, 0.3f, -0.35f), 0.07f, 0.07f);
    b.beam(vec3(0, 0.3f, -0.35f), vec3(0, 0.3f, 0.3f), 0.07f, 0.07f);
    for (float s : {-1.0f, 1.0f})
        b.beam(vec3(s * 0.12f, 0.38f, 0.28f), vec3(s * 0.12f, RR, 0.82f), 0.04f, 0.07f);
    // V-twin: two finned cylinders over a crankcase.
    b.set_material("Metal");
    b.box(vec3(0, 0.38f, -0.05f), vec3(0.26f, 0.2f, 0.44f));
    b.set_material("Chrome");
    // Both cylinders rise from the crankcase, but one leans forward to z -0.3 and the other back
    // to 0.16, which makes the V.
    b.cylinder(vec3(0, 0.44f, -0.12f), vec3(0, 0.72f, -0.3f), 0.09f, 0.08f, 10);
    b.cylinder(vec3(0, 0.44f, 0.02f), vec3(0, 0.72f, 0.16f), 0.09f, 0.08f, 10);
    b.cylinder(vec3(0.13f, 0.38f, -0.05f), vec3(0.17f, 0.38f, -0.05f), 0.11f, 0.11f, 12);
    // Twin pipes on the right and the sissy bar.
    for (int i = 0; i < 2; ++i) {
        // The pipes are 0.09 apart in height, at 0.3 and 0.39, and start at z -0.2 and 0. Both
        // bend at z 0.1 and then run back side by side.
        float y = 0.3f + 0.09f * float(i);
        b.cylinder(vec3(0.12f, y + 0.16f, -0.2f + 0.2f * float(i)), vec3(0.2f, y, 0.1f), 0.032f, 0.032f, 8);
        b.cylinder(vec3(0.2f, y, 0.1f), vec3(0.22f, y + 0.02f, 1.05f), 0.04f, 0.045f, 10);
    }
    // The uprights lean in and back, and their tops match the ends of the cross bar after them.
    for (float s : {-1.0f, 1.0f})
        b.beam(vec3(s * 0.15f, 0.74f, 0.82f), vec3(s * 0.135f, 1.14f, 1.02f), 0.025f, 0.025f);
    b.beam(vec3(-0.135f, 1.14f, 1.02f), vec3(0.135f, 1.14f, 1.02f), 0.025f, 0.025f);
    b.set_material("Seat");
    b.box(vec3(0, 0.98f, 0.98f), vec3(0.24f, 0.2f, 0.05f));
    // Forward pegs and plate bracket.
    b.set_material("Trim");
    b.beam(vec3(-0.3f, 0.38f, -0.36f), vec3(0.3f, 0.38f, -0.36f), 0.03f, 0.03f);
    b.beam(vec3(0, 0.46f, 1.12f), vec3(0, 0.34f, 1.17f), 0.04f, 0.02f);
    add_part(w, "Body", -1, vec3(0), b);

    build_bike_tail_lamp(w, vec3(0, 0.6f, 1.16f), vec3(0.12f, 0.06f, 0.03f));
    // Its centre must match the axle used for the fender arc and the swing arm.
    add_wheel(w, "Wheel_R", -1, vec3(0, RR, 0.82f), wheel(RR, 0.2f, 10));
    build_side_stand(w, vec3(-0.14f, 0.28f, -0.05f), vec3(-0.34f, 0.0f, 0.04f));
    marker(w, "Seat", -1, vec3(0, 0.64f, 0.28f));
    marker(w, "SeatPillion", -1, vec3(0, 0.74f, 0.66f));
    // Just above the forward peg bar and a little inside its ends at 0.3, so the feet rest on the
    // bar.
    marker(w, "PegL", -1, vec3(-0.26f, 0.39f, -0.36f));
    marker(w, "PegR", -1, vec3(0.26f, 0.39f, -0.36f));
    marker(w, "KickStart", -1, vec3(0.24f, 0.5f, 0.22f));
    marker(w, "CamCockpit", -1, vec3(0, 1.3f, 0.14f));
    // On the right top corner of the sissy bar, 0.04 behind it.
    marker(w, "FlagMount", -1, vec3(0.135f, 1.14f, 1.06f));
    return true;
}

} // namespace

const std::vector<std::string>& VehicleBaker::ids() {
    // Created on the first call and alive until the program ends, so callers may keep the
    // reference. The list and the branches in build() have to name the same ids.
    static const std::vector<std::string> IDS = {"suv", "jeep", "roadster", "scooty", "cruiser"};
    return IDS;
}

// Ids are compared exactly. The builders return true on their single path, so false means the id
// was unknown and the writer is unchanged.
bool VehicleBaker::build(const std::string& id, GlbWriter& out) {
    if (id == "suv") return build_suv(out);
    if (id == "jeep") return build_jeep(out);
    if (id == "roadster") return build_roadster(out);
    if (id == "scooty") return build_scooty(out);
    if (id == "cruiser") return build_cruiser(out);
    return false;
}

} // namespace hv
