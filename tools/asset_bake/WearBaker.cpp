/*
 * Builds the hats, glasses and bags that a figure wears into a GLB writer, and supplies the shader
 * text that patterns a jacket. The build registers a table of materials, then walks the list of
 * mesh names, fills a fresh MeshBuilder for each through the matching helper and attaches it to a
 * node of that name. The helpers choose materials by string, so those strings must agree with the
 * table. The jacket text shares no state with the baking.
 */
#include "WearBaker.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hv {

namespace {

using glm::vec3;

// Where the standard head's centre lies from the eyes, in the wear frame.
const vec3 HEAD(0.0f, 0.015f, 0.079f);

// A tilt about x through a point, so a crown follows its rim plane (back lower).
glm::mat4 tilt_about(const vec3& at, float a) {
    // The matrices apply right to left: move the point to the origin, rotate, move back, so the
    // point itself stays put. With the back toward +z a positive angle lowers the back, and
    // atan(0.2) makes the rim plane drop 0.2 for each unit of depth.
    return glm::translate(glm::mat4(1.0f), at) * glm::rotate(glm::mat4(1.0f), a, vec3(1, 0, 0)) *
           glm::translate(glm::mat4(1.0f), -at);
}

// Dome, button and peak are placed as if level and tilted together, so they keep their fit. The
// dome tops out at 0.04 + 0.1 = 0.14 and the button is centred at 0.142; move one and the other
// must follow.
void cap(MeshBuilder& m) {
    const vec3 rim(0.0f, 0.045f, 0.0f);
    m.set_transform(tilt_about(rim, std::atan(0.2f)));
    m.set_material("CapCloth");
    m.ellipsoid(vec3(0.0f, 0.04f, HEAD.z - 0.004f), vec3(0.104f, 0.1f, 0.113f), 12, 8, 4);
    m.set_material("CapTrim");
    m.box(vec3(0.0f, 0.142f, HEAD.z - 0.004f), vec3(0.02f, 0.012f, 0.02f));
    m.frustum(vec3(0.0f, 0.044f, -0.06f), glm::vec2(0.08f, 0.045f), 0.008f, glm::vec2(0.078f, 0.044f));
    m.reset_transform();
}

void beanie(MeshBuilder& m) {
    const vec3 rim(0.0f, 0.03f, 0.0f);
    m.set_transform(tilt_about(rim, std::atan(0.16f)));
    m.set_material("Wool");
    m.ellipsoid(vec3(0.0f, 0.03f, HEAD.z), vec3(0.106f, 0.125f, 0.114f), 12, 8, 4);
    m.set_material("WoolTrim");
    m.cylinder(vec3(0.0f, 0.026f, HEAD.z), vec3(0.0f, 0.056f, HEAD.z), 0.11f, 0.108f, 12, false);
    // The bobble is sunk into the crown: its underside is at 0.162 - 0.03 = 0.132, while the crown
    // peaks at 0.03 + 0.125 = 0.155.
    m.ellipsoid(vec3(0.0f, 0.162f, HEAD.z), vec3(0.03f), 6, 4);
    m.reset_transform();
}

// Set level, without the tilt of the other hats. The crown narrows far more across than front to
// back, which leaves a long ridge on top.
void topi(MeshBuilder& m) {
    m.set_material("Topi");
    m.frustum(vec3(0.0f, 0.046f, HEAD.z), glm::vec2(0.1f, 0.112f), 0.075f, glm::vec2(0.05f, 0.1f));
    m.set_material("TopiBand");
    m.frustum(vec3(0.0f, 0.044f, HEAD.z), glm::vec2(0.103f, 0.115f), 0.02f, glm::vec2(0.1f, 0.113f));
}

void sun_hat(MeshBuilder& m) {
    const vec3 rim(0.0f, 0.046f, 0.0f);
    m.set_transform(tilt_about(rim, std::atan(0.1f)));
    m.set_material("Straw");
    m.cylinder(vec3(0.0f, 0.046f, HEAD.z), vec3(0.0f, 0.15f, HEAD.z), 0.107f, 0.092f, 12);
    // The brim's top at 0.048 lies above the crown's lower edge at 0.046, so no gap shows between
    // them.
    m.cylinder(vec3(0.0f, 0.04f, HEAD.z), vec3(0.0f, 0.048f, HEAD.z), 0.2f, 0.19f, 16);
    m.set_material("HatBand");
    // The band follows the crown's taper slightly outside it: at height 0.07 the crown's radius is
    // about 0.1035 and the band's 0.106. Equal radii would make the surfaces fight.
    m.cylinder(vec3(0.0f, 0.05f, HEAD.z), vec3(0.0f, 0.07f, HEAD.z), 0.109f, 0.106f, 12, false);
    m.reset_transform();
}

// The steepest tilt of the hats, 0.42 per unit of depth; the visor is drawn before the reset so
// that it tilts with the shell.
void helmet(MeshBuilder& m) {
    const vec3 rim(0.0f, 0.034f, 0.0f);
    m.set_transform(tilt_about(rim, std::atan(0.42f)));
    m.set_material("HelmetShell");
    m.ellipsoid(vec3(0.0f, 0.03f, HEAD.z), vec3(0.128f, 0.14f, 0.142f), 12, 8, 4);
    m.set_material("Visor");
    m.frustum(vec3(0.0f, 0.06f, -0.055f), glm::vec2(0.1f, 0.02f), 0.012f, glm::vec2(0.09f, 0.03f));
    m.reset_transform();
}

// Glasses: two lenses before the eyes, a bridge and arms back to the ears.
void glasses(MeshBuilder& m, int style) {
    const float z = -0.03f;
    for (float sx : {-1.0f, 1.0f}) {
        const vec3 c(sx * 0.033f, 0.0f, z);
        m.set_material("Frame");
        if (style == 0) {
            m.torus(c, vec3(0, 0, 1), 0.019f, 0.0025f, 12, 4);
        } else {
            const float w = style == 1 ? 0.052f : 0.046f, h = style == 1 ? 0.03f : 0.036f;
            m.box(c + vec3(0.0f, h * 0.5f, 0.0f), vec3(w, 0.005f, 0.005f));
            m.box(c - vec3(0.0f, h * 0.5f, 0.0f), vec3(w * (style == 2 ? 0.7f : 1.0f), 0.005f, 0.005f));
            // Only the outer side gets an upright, since sx points away from the nose.
            m.box(c + vec3(sx * w * 0.5f, 0.0f, 0.0f), vec3(0.005f, h, 0.005f));
        }
        m.beam(c + vec3(sx * 0.024f, 0.006f, 0.0f), vec3(sx * 0.09f, 0.004f, 0.082f), 0.005f, 0.006f);
        m.set_material("Lens");
        const float r = style == 0 ? 0.018f : style == 1 ? 0.025f : 0.021f;
        m.cylinder(c + vec3(0.0f, 0.0f, 0.001f), c - vec3(0.0f, 0.0f, 0.001f), r, r, style == 1 ? 4 : 10);
    }
    // The loop leaves Lens as the current material, so Frame is chosen again. The bridge ends at x
    // 0.014, just where the round ring's centreline comes nearest the nose: 0.033 - 0.019.
    m.set_material("Frame");
    m.beam(vec3(-0.014f, 0.004f, z), vec3(0.014f, 0.004f, z), 0.005f, 0.005f);
}

// Straps from the top of the bag over the shoulders and down to the chest.
void straps(MeshBuilder& m, float top) {
    m.set_material("Strap");
    for (float sx : {-1.0f, 1.0f}) {
        const vec3 a(sx * 0.075f, top, 0.01f), b(sx * 0.085f, 0.19f, -0.06f), c(sx * 0.09f, 0.12f, -0.2f),
            d(sx * 0.1f, -0.08f, -0.215f);
        m.beam(a, b, 0.04f, 0.008f);
        m.beam(b, c, 0.04f, 0.008f);
        m.beam(c, d, 0.04f, 0.008f);
    }
}

void day_pack(MeshBuilder& m) {
    m.set_material("DayPack");
    m.box(vec3(0.0f, -0.07f, 0.068f), vec3(0.27f, 0.34f, 0.12f));
    m.box(vec3(0.0f, -0.14f, 0.135f), vec3(0.2f, 0.14f, 0.03f));
    // The straps start at y 0.08 and z 0.01, just inside the bag, whose top is at 0.1 and front
    // face at 0.008.
    straps(m, 0.08f);
}

void sling(MeshBuilder& m) {
    m.set_material("Satchel");
    m.box(vec3(-0.1f, -0.3f, 0.045f), vec3(0.24f, 0.18f, 0.07f));
    m.set_material("Strap");
    m.beam(vec3(-0.14f, -0.22f, 0.03f), vec3(0.09f, 0.19f, 0.0f), 0.035f, 0.008f);
    m.beam(vec3(0.09f, 0.19f, 0.0f), vec3(0.1f, 0.15f, -0.16f), 0.035f, 0.008f);
    m.beam(vec3(0.1f, 0.15f, -0.16f), vec3(-0.12f, -0.22f, -0.215f), 0.035f, 0.008f);
}

void trek_pack(MeshBuilder& m) {
    m.set_material("PackCloth");
    m.box(vec3(0.0f, -0.05f, 0.1f), vec3(0.31f, 0.52f, 0.19f));
    m.set_material("PackLid");
    m.box(vec3(0.0f, 0.23f, 0.1f), vec3(0.3f, 0.07f, 0.2f));
    // The roll overlaps the pack's underside: its top is at -0.34 + 0.055 = -0.285, the pack's
    // bottom at -0.31.
    m.cylinder(vec3(-0.15f, -0.34f, 0.1f), vec3(0.15f, -0.34f, 0.1f), 0.055f, 0.055f, 8);
    straps(m, 0.16f);
}

} // namespace

// The text reads names it does not declare, such as pattern, base, zip and shine, so the shader it
// joins must provide them. Adding 0.5 before truncating rounds the pattern number, and one outside
// 1 to 5 keeps the plain base colour. The zip is blended last, over the pattern.
const char* WearBaker::jacket_fragment() {
    return R"(// Jacket shell: a plain coat, a quilted puffer, leather, a knit with a patterned
// band, denim or a flannel check, by `pattern`. The shell's coordinates are the
// body's own (planar by facing), so a pattern stays put on a moving figure.
void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    int pat = int(pattern + 0.5);
    vec2 q = v_uv;
    vec3 c = base.rgb;
    if (pat == 1) {
        float band = fract(q.y * 11.0);
        c *= 0.78 + 0.22 * smoothstep(0.0, 0.3, band) * smoothstep(1.0, 0.7, band);
    } else if (pat == 2) {
        float crease = sin(q.y * 90.0 + sin(q.x * 40.0) * 2.0);
        c *= 0.92 + 0.08 * crease;
    } else if (pat == 3) {
        float y = fract(q.y * 1.6);
        float band = step(abs(y - 0.55), 0.07);
        float knit = 0.9 + 0.1 * step(0.5, fract(q.x * 60.0));
        float dots = step(0.5, fract(q.x * 14.0)) * step(abs(y - 0.55), 0.03);
        c = mix(c * knit, base2.rgb, max(band - dots, 0.0));
    } else if (pat == 4) {
        float twill = fract((q.x + q.y) * 120.0);
        c = mix(c, base2.rgb, 0.18 + 0.14 * step(0.5, twill));
    } else if (pat == 5) {
        float a = step(0.55, fract(q.x * 7.0));
        float b = step(0.55, fract(q.y * 7.0));
        c = mix(base.rgb, base2.rgb, clamp(a + b - a * b * 0.4, 0.0, 1.0) * 0.85);
    }
    // The zip runs down the middle of the front.
    if (abs(v_uv.x) < 0.006 && rib_width >= 0.0 && open_front < 0.5) c = mix(c, zip.rgb, 0.8);
    albedo = c;
    roughness = clamp(rough - 0.3 * shine, 0.05, 1.0);
    emission = vec3(0.0);
}
)";
}

// Each name needs its own branch in build(); one without a branch leaves its mesh empty and fails
// the whole bake.
std::vector<std::string> WearBaker::mesh_names() {
    return {"hat_cap",    "hat_beanie",  "hat_topi", "hat_sun",   "hat_helmet", "eye_round",
            "eye_square", "eye_aviator", "bag_day",  "bag_sling", "bag_trek"};
}

bool WearBaker::build(GlbWriter& w) {
    const struct {
        const char* name;
        glm::vec4 colour;
        float metal, rough;
    } mats[] = {
        {"CapCloth", {0.06f, 0.16f, 0.42f, 1.0f}, 0.0f, 0.9f},
        {"CapTrim", {0.9f, 0.9f, 0.88f, 1.0f}, 0.0f, 0.8f},
        {"Wool", {0.48f, 0.06f, 0.05f, 1.0f}, 0.0f, 1.0f},
        {"WoolTrim", {0.85f, 0.82f, 0.72f, 1.0f}, 0.0f, 1.0f},
        {"Topi", {0.12f, 0.1f, 0.09f, 1.0f}, 0.0f, 0.95f},
        {"TopiBand", {0.5f, 0.08f, 0.06f, 1.0f}, 0.0f, 0.8f},
        {"Straw", {0.78f, 0.66f, 0.4f, 1.0f}, 0.0f, 1.0f},
        {"HatBand", {0.18f, 0.1f, 0.06f, 1.0f}, 0.0f, 0.8f},
        {"HelmetShell", {0.62f, 0.04f, 0.03f, 1.0f}, 0.1f, 0.3f},
        {"Visor", {0.03f, 0.03f, 0.035f, 1.0f}, 0.2f, 0.2f},
        {"Frame", {0.05f, 0.05f, 0.05f, 1.0f}, 0.6f, 0.35f},
        {"Lens", {0.1f, 0.12f, 0.14f, 1.0f}, 0.3f, 0.08f},
        {"DayPack", {0.2f, 0.32f, 0.18f, 1.0f}, 0.0f, 0.9f},
        {"Strap", {0.08f, 0.07f, 0.06f, 1.0f}, 0.0f, 0.85f},
        {"Satchel", {0.36f, 0.2f, 0.09f, 1.0f}, 0.0f, 0.6f},
        {"PackCloth", {0.35f, 0.12f, 0.04f, 1.0f}, 0.0f, 0.9f},
        {"PackLid", {0.12f, 0.12f, 0.13f, 1.0f}, 0.0f, 0.85f},
    };
    for (const auto& m : mats)
        w.add_material({m.name, m.colour, m.metal, m.rough});
    for (const std::string& name : mesh_names()) {
        MeshBuilder m;
        if (name == "hat_cap") cap(m);
        if (name == "hat_beanie") beanie(m);
        if (name == "hat_topi") topi(m);
        if (name == "hat_sun") sun_hat(m);
        if (name == "hat_helmet") helmet(m);
        if (name == "eye_round") glasses(m, 0);
        if (name == "eye_square") glasses(m, 1);
        if (name == "eye_aviator") glasses(m, 2);
        if (name == "bag_day") day_pack(m);
        if (name == "bag_sling") sling(m);
        if (name == "bag_trek") trek_pack(m);
        // On failure the writer keeps the materials and the nodes already added, so a caller
        // should discard it.
        if (m.empty()) return false;
        w.set_mesh(w.add_node(name, -1, vec3(0.0f)), m);
    }
    return true;
}

} // namespace hv
