/*
 * Builds the garage's add-on model, the flag shaders and two HUD pictures, and writes them below
 * an assets directory. write() drives the rest: it fills a GlbWriter through build_extras(), turns
 * it into bytes, then passes the model, both shader texts and the chosen icons to put(). The steps
 * share one error string, and the first failure ends the run; files written before it stay on
 * disk.
 */
#include "ShopBaker.h"

#include "GlbWriter.h"
#include "IconBaker.h"
#include "MeshBuilder.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

namespace {

bool put(const std::string& dir, const std::string& rel, const std::string& bytes, std::string& error) {
    const std::string path = Files::join(dir, rel);
    // The directory comes first: if it cannot be made, || stops there and no write is tried.
    if (!Files::make_dirs(Files::dirname(path)) || !Files::write_atomic(path, bytes)) {
        error = rel + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace

void ShopBaker::build_extras(GlbWriter& out) {
    out.add_material({"RackMetal", {0.12f, 0.12f, 0.13f, 1.0f}, 0.7f, 0.45f});
    out.add_material({"Canvas", {0.55f, 0.42f, 0.22f, 1.0f}, 0.0f, 0.95f});
    out.add_material({"Strap", {0.75f, 0.12f, 0.08f, 1.0f}, 0.0f, 0.8f});
    out.add_material({"BoxShell", {0.1f, 0.11f, 0.12f, 1.0f}, 0.2f, 0.4f});
    out.add_material({"BoxLamp", {0.8f, 0.08f, 0.05f, 1.0f}, 0.0f, 0.3f, {0.6f, 0.04f, 0.02f}});
    out.add_material({"Whip", {0.08f, 0.08f, 0.08f, 1.0f}, 0.3f, 0.5f});

    // The car's roof carrier: a low rail frame with a strapped canvas load, its
    // origin on the roof under the middle of the frame.
    {
        MeshBuilder m;
        m.set_material("RackMetal");
        const float w = 1.0f, l = 1.2f, h = 0.08f;
        for (float x : {-w * 0.5f, w * 0.5f})
            m.beam({x, h, -l * 0.5f}, {x, h, l * 0.5f}, 0.03f, 0.03f);
        for (float z : {-l * 0.5f, 0.0f, l * 0.5f})
            m.beam({-w * 0.5f, h, z}, {w * 0.5f, h, z}, 0.03f, 0.03f);
        for (float x : {-w * 0.5f, w * 0.5f})
            for (float z : {-l * 0.42f, l * 0.42f})
                m.beam({x, 0.0f, z}, {x, h, z}, 0.03f, 0.03f);
        m.set_material("Canvas");
        // box() takes a centre and a full size, so this bundle spans y 0.10 to 0.32, just clear of
        // the rails, whose 0.03 thickness ends at 0.095.
        m.box({0.0f, h + 0.13f, -0.08f}, {0.82f, 0.22f, 0.7f});
        m.box({0.12f, h + 0.09f, 0.38f}, {0.5f, 0.14f, 0.3f});
        m.set_material("Strap");
        // The straps are 0.04 wider and 0.015 taller than the big bundle, so they stand out of its
        // faces instead of sharing a plane with them.
        for (float z : {-0.3f, 0.14f})
            m.box({0.0f, h + 0.13f, z}, {0.86f, 0.235f, 0.04f});
        out.set_mesh(out.add_node("RoofCarrier", -1, glm::vec3(0.0f)), m);
    }
    // The bike's top box: a rounded shell on a small plate, with a red reflector at the back.
    {
        MeshBuilder m;
        m.set_material("RackMetal");
        m.box({0.0f, 0.01f, 0.0f}, {0.3f, 0.02f, 0.32f});
        m.set_material("BoxShell");
        // frustum() takes half extents, unlike box(): the shell is 0.38 x 0.40 at the plate and
        // 0.32 x 0.34 at its top, y 0.28.
        m.frustum({0.0f, 0.02f, 0.0f}, {0.19f, 0.2f}, 0.26f, {0.16f, 0.17f});
        m.box({0.0f, 0.29f, 0.0f}, {0.3f, 0.03f, 0.32f});
        m.set_material("BoxLamp");
        m.box({0.0f, 0.16f, 0.205f}, {0.2f, 0.04f, 0.015f});
        out.set_mesh(out.add_node("TailBox", -1, glm::vec3(0.0f)), m);
    }
    // The pennant's whip: a thin tapering rod, 0.765 m tall from its foot, with a
    // small mount and a ball at the tip.
    {
        MeshBuilder m;
        m.set_material("RackMetal");
        m.cylinder({0.0f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f}, 0.02f, 0.016f, 8);
        m.set_material("Whip");
        m.cylinder({0.0f, 0.05f, 0.0f}, {0.0f, 0.765f, 0.0f}, 0.007f, 0.003f, 6);
        // With radius 0.01 the ball reaches down to 0.76 and covers the rod's end at 0.765.
        m.ellipsoid({0.0f, 0.77f, 0.0f}, glm::vec3(0.01f), 6, 4);
        out.set_mesh(out.add_node("FlagPole", -1, glm::vec3(0.0f)), m);
    }
}

// The sway is weighted by u for the pennant but by v for a string flag, so the edge where that
// coordinate is 0 stays put. The pennant's swing falls from 0.055 at rest to 0.0325 at speed 20
// and above, while the factor on time rises from 3 to 12.
const char* ShopBaker::flag_vertex() {
    return R"(// Cloth of the garage's flags: a travelling wave that grows from the attached
// edge (u = 0) to the free edge, quicker and flatter as the vehicle goes faster.
// Its parameters kind, colour, phase and speed come from the material.

void vertex(inout vec3 world, inout vec3 normal) {
    float s = clamp(speed / 20.0, 0.0, 1.0);
    float k = kind < 0.5 ? a_uv.x : a_uv.y;
    float amp = (kind < 0.5 ? 0.045 : 0.02) * (1.0 - 0.5 * s) + 0.01;
    float w = sin(u_time * (3.0 + 9.0 * s) - a_uv.x * 7.0 + phase);
    world += normalize(normal) * amp * k * w;
}
)";
}

// The pennant's half height shrinks from 0.5 at u = 0 to 0.075 at u = 1, and texels outside it are
// discarded. Snow fills v from 0.75 - peak to 0.8: at u = 0.3 the peak is 0.55, so white starts at
// v = 0.2; at u = 0.1 it is 0.23, so white starts at 0.52.
const char* ShopBaker::flag_fragment() {
    return R"(// The flags' faces. The pennant (kind 0) is teal with a white snow peak near
// the mast and tapers to a point; a string flag (kind 1) is a plain prayer-flag
// square in its colour with a paler band at the top.

void fragment(inout vec3 albedo, inout float alpha, inout vec3 emission, inout float roughness) {
    vec2 uv = v_uv;
    vec3 c = colour.rgb;
    roughness = 0.9;
    if (kind < 0.5) {
        // Tapered: the free end narrows to a point.
        float half_h = 0.5 * (1.0 - uv.x * 0.85);
        if (abs(uv.y - 0.5) > half_h) discard;
        float peak = 0.55 - abs(uv.x - 0.3) * 1.6;
        if (uv.x < 0.6 && uv.y > 1.0 - max(peak, 0.0) - 0.25 && uv.y < 0.8) c = vec3(0.95);
    } else {
        if (uv.y < 0.12) c = mix(c, vec3(1.0), 0.35);
    }
    albedo = c;
}
)";
}

bool ShopBaker::write(const std::string& assets_dir, std::string& error) {
    GlbWriter glb;
    build_extras(glb);
    std::string bytes;
    if (!glb.to_bytes(bytes, error)) {
        error = std::string(EXTRAS) + ": " + error;
        return false;
    }
    if (!put(assets_dir, EXTRAS, bytes, error) || !put(assets_dir, FLAG_FRAG, flag_fragment(), error) ||
        !put(assets_dir, FLAG_VERT, flag_vertex(), error))
        return false;
    // The HUD's shop and settings buttons show the interface's cart and gear.
    for (const BakedTexture& t : IconBaker::bake_all()) {
        // Icons other than these two get a null target and are skipped before any PNG encoding.
        const char* to = t.path == std::string(IconBaker::DIR) + "cart.png"   ? ICON_SHOP
                         : t.path == std::string(IconBaker::DIR) + "gear.png" ? ICON_SETTINGS
                                                                              : nullptr;
        std::string png;
        if (!to) continue;
        if (!t.image.encode_png(png)) {
            error = std::string(to) + ": cannot be made";
            return false;
        }
        if (!put(assets_dir, to, png, error)) return false;
    }
    Log::info("asset_bake: the garage's extras, the flag cloth and the shop's HUD pictures");
    return true;
}

} // namespace hv
