/*
 * Holds the renderer's GLSL as text pieces to be joined into programs. The version header has to
 * come first, then the #defines, then COMMON, because the mesh stages and the sky's fragment stage
 * use uniforms and helpers declared there. VERTEX hands world position, normal and colours to
 * FRAGMENT, which lights, fogs and tone maps them; the sky pair does the same for a screen-filling
 * triangle. Features are switched by #ifdef, and LOW_DETAIL and FLAT_NORMALS also add varyings, so
 * both stages of a program need the same defines or their inputs and outputs stop matching.
 */
#include "engine/render/GlShaderSource.h"

namespace hv {
namespace GlShaderSource {

// GLSL accepts nothing but comments and white space ahead of #version, so this text must lead the
// source, with feature defines after it. Both strings end in a newline, so the next piece starts
// on its own line.
std::string prefix(bool es) {
    // ES fragment shaders have no default precision for float, and no ES stage has one for
    // sampler2DShadow, so FRAGMENT would not compile without these lines. Setting float and int to
    // highp in both stages also keeps uniforms declared in both, such as those in COMMON, at
    // matching precision, which linking requires.
    if (es) return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

// The sky colours arrive in screen gamma and are made linear before mixing. Above the horizon the
// curve is an exponent, held at 0.01 or more; below it the ground has fully taken over by dir.y =
// -0.125, since -y is scaled by 8. Cosine falls as the angle grows, so the sun's smoothstep runs
// from the rim inward: zero at the full disc size, one within 0.8 of it. Each polynomial's
// coefficients add up to about 1, which keeps white white. FRAGMENT undoes the LOW_DETAIL square
// with a sqrt, so those two change together.
const char* const COMMON = R"(
uniform mat4 u_view;
uniform mat4 u_proj;
uniform vec3 u_camera_pos;
uniform float u_time;

uniform vec3 u_sky_top;
uniform vec3 u_sky_horizon;
uniform vec3 u_ground;
uniform vec4 u_sky_params; // curve, sun disc size, energy, unused
uniform vec3 u_sun_dir;    // towards the sun
uniform vec3 u_sun_color;  // colour * energy, 0 without a sun

#ifdef LOW_DETAIL
// A square for the 2.2 power: two instructions instead of a logarithm and an exponent per call.
vec3 to_linear(vec3 c) { return max(c, vec3(0.0)) * max(c, vec3(0.0)); }
#else
// The 2.2 power without a pow (a logarithm and an exponent a channel, which a
// software rasteriser pays on every pixel): x^2 times a quadratic in x^(1/4),
// within a twentieth of an 8-bit level once lit and back at the screen's gamma.
vec3 to_linear(vec3 c) {
    c = max(c, vec3(0.0));
    vec3 q = sqrt(sqrt(c));
    return c * c * (0.107292 + q * (0.986607 - 0.093917 * q));
}
#endif
// Back to the screen's gamma, x^(1/2.2) for x in [0, 1], the same way: a quartic
// in x^(1/4), within a third of an 8-bit level.
vec3 to_screen(vec3 x) {
    vec3 q = sqrt(sqrt(clamp(x, 0.0, 1.0)));
    return q * (0.051287 + q * (1.151574 + q * (-0.277975 + q * 0.075195)));
}

vec3 sky_color(vec3 dir) {
    float y = dir.y;
    vec3 top = to_linear(u_sky_top);
    vec3 hor = to_linear(u_sky_horizon);
    vec3 c;
    if (y >= 0.0) {
        c = mix(hor, top, pow(clamp(y, 0.0, 1.0), max(u_sky_params.x, 0.01)));
    } else {
        c = mix(hor, to_linear(u_ground), clamp(-y * 8.0, 0.0, 1.0));
    }
    float sd = dot(dir, u_sun_dir);
    float disc = smoothstep(cos(u_sky_params.y), cos(u_sky_params.y * 0.8), sd);
    c += u_sun_color * disc * 4.0;
    return c * u_sky_params.z;
}
)";

// The matrix product applies right to left: a vertex is skinned first, then placed by its
// instance, then by u_model. joint() turns the stored rows into the columns mat4 expects; 64
// joints take 192 vectors. The custom hook runs before v_world, v_eye and gl_Position are written,
// so a displaced vertex is lit, fogged and, in the SHADOW variant, casts its shadow from its new
// place. CUSTOM_UNIFORMS and CUSTOM_VERTEX_CODE are placeholders that need real source before
// compiling. The low-detail fog tests u_fog.x here, so FRAGMENT does not; a density of 0.01 at 100
// m gives 1 - exp(-1), about 0.63.
const char* const VERTEX = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 5) in vec4 a_joints;
layout(location = 6) in vec4 a_weights;
layout(location = 7) in vec4 a_inst0;
layout(location = 8) in vec4 a_inst1;
layout(location = 9) in vec4 a_inst2;
layout(location = 10) in vec4 a_inst3;
layout(location = 11) in vec4 a_inst_color;
layout(location = 12) in vec4 a_inst_custom;

uniform mat4 u_model;
#ifdef INSTANCED
// 1 for a batch, whose instances tint its mesh's colours, and for a single mesh
// whose material shows them; 0 for a single mesh whose material leaves them out.
uniform float u_mesh_colors;
#endif
#ifdef SKINNED
// Three rows of each joint's affine matrix: 64 joints fit the 256 vertex
// uniform vectors ES 3.0 promises, with room for the rest.
uniform vec4 u_joints[MAX_JOINTS * 3];
mat4 joint(float f) {
    int i = int(f) * 3;
    vec4 r0 = u_joints[i], r1 = u_joints[i + 1], r2 = u_joints[i + 2];
    return mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0), vec4(r0.z, r1.z, r2.z, 0.0),
                vec4(r0.w, r1.w, r2.w, 1.0));
}
#endif
#ifdef SHADOW
uniform mat4 u_shadow_vp;
#endif

out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_custom;
#ifdef FLAT_NORMALS
// Where the pixel lies from the camera: small numbers, so their differences
// across a pixel stay exact where the world's own coordinates would round.
out vec3 v_eye;
#endif
#if defined(LOW_DETAIL) && !defined(SHADOW)
// Slow machines: how much fog, worked out per vertex and interpolated.
uniform vec4 u_fog;
out float v_fog;
#endif

#ifdef CUSTOM_VERTEX
CUSTOM_UNIFORMS
CUSTOM_VERTEX_CODE
#endif

void main() {
    mat4 m = u_model;
#ifdef INSTANCED
    m = m * mat4(a_inst0, a_inst1, a_inst2, a_inst3);
    v_color = (u_mesh_colors > 0.5 ? a_color : vec4(1.0)) * a_inst_color;
    v_custom = a_inst_custom;
#else
    v_color = a_color;
    v_custom = vec4(0.0);
#endif
#ifdef SKINNED
    mat4 sk = joint(a_joints.x) * a_weights.x + joint(a_joints.y) * a_weights.y + joint(a_joints.z) * a_weights.z +
              joint(a_joints.w) * a_weights.w;
    m = m * sk;
#endif
    vec4 w = m * vec4(a_position, 1.0);
    v_normal = mat3(m) * a_normal;
#ifdef CUSTOM_VERTEX
    vertex(w.xyz, v_normal);
#endif
    v_world = w.xyz;
#ifdef FLAT_NORMALS
    v_eye = w.xyz - u_camera_pos;
#endif
    v_uv = a_uv;
#ifdef SHADOW
    gl_Position = u_shadow_vp * w;
#else
    gl_Position = u_proj * u_view * w;
#ifdef LOW_DETAIL
    v_fog = u_fog.x > 0.5 ? 1.0 - exp(-u_fog.y * length(w.xyz - u_camera_pos)) : 0.0;
#endif
#endif
}
)";

// Custom code runs after to_linear and before lighting, so it edits linear colours. Points outside
// the shadow map count as lit. With an orthographic map 100 m deep, per_metre is 0.01 and the bias
// 0.0012, or 12 cm; below 80 m of depth the 0.0015 cap takes over. Local lights fade with the
// square of the remaining range: a quarter is left at half range. Shininess runs from 256 at
// roughness 0 to 4 at roughness 1. Emission joins before fog, so fog hides it too; exposure, tone
// curve and gamma follow in that order. Additive surfaces are scaled by alpha last, in screen
// gamma.
const char* const FRAGMENT = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_custom;
#ifdef LOW_DETAIL
in float v_fog;
#endif
#ifdef FLAT_NORMALS
in vec3 v_eye;
#endif
layout(location = 0) out vec4 o_color;

uniform vec4 u_albedo;
uniform sampler2D u_albedo_tex;
uniform vec4 u_flags;    // has texture (2: of coverage), vertex colour, unshaded, no fog
uniform float u_triplanar; // metres per texture repeat projected from world space, 0 off
uniform vec4 u_surface;  // roughness, metallic, emission strength, additive
uniform vec3 u_emission;

uniform vec3 u_ambient;     // colour * energy
uniform vec4 u_fog;         // enabled, density, sky tint, unused
uniform vec3 u_fog_color;
uniform vec4 u_post;        // aces on, exposure, unused, unused

uniform sampler2DShadow u_shadow_map;
uniform mat4 u_shadow_vp;
uniform float u_shadow_on;

uniform vec4 u_light_pos[4];   // xyz, range
uniform vec4 u_light_color[4]; // rgb * energy, type (1 point, 2 spot)
uniform vec4 u_light_dir[4];   // spot direction, cos outer
uniform float u_light_inner[4];
uniform int u_light_count;

#ifdef CUSTOM
CUSTOM_UNIFORMS
CUSTOM_CODE
#endif

vec3 aces(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

float shadow_at(vec3 world, vec3 n) {
    if (u_shadow_on < 0.5) return 1.0;
    vec4 p = u_shadow_vp * vec4(world + n * 0.05, 1.0);
    vec3 s = p.xyz / p.w * 0.5 + 0.5;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // The bias as a reach in metres: a fixed share of the map's depth range would
    // lift whole cars out of their shadows once the map spans a few hundred metres.
    float per_metre = 0.5 * length(vec3(u_shadow_vp[0][2], u_shadow_vp[1][2], u_shadow_vp[2][2]));
    float bias = min(0.0015, 0.12 * per_metre);
    vec2 texel = 1.0 / vec2(textureSize(u_shadow_map, 0));
    float sum = 0.0;
    for (int i = -1; i <= 1; i += 2)
        for (int j = -1; j <= 1; j += 2)
            sum += texture(u_shadow_map, vec3(s.xy + vec2(float(i), float(j)) * texel * 0.75, s.z - bias));
    return sum * 0.25;
}

void main() {
#ifdef FLAT_NORMALS
    // A flat-shaded mesh whose corners are shared: the face's own normal, from
    // how the position changes across the pixel, turned to the camera as a
    // front face's normal (or a back face's flipped one) is.
    vec3 face_normal = normalize(cross(dFdx(v_eye), dFdy(v_eye)));
    if (dot(face_normal, v_eye) > 0.0) face_normal = -face_normal;
#endif
    vec4 base = u_albedo;
#ifndef NO_ALBEDO_TEXTURE
    if (u_flags.x > 0.5) {
        if (u_triplanar > 0.0) {
#ifdef FLAT_NORMALS
            vec3 w = abs(face_normal);
#else
            vec3 w = abs(normalize(v_normal));
#endif
            w = w * w;
            w /= max(w.x + w.y + w.z, 1e-4);
            vec3 q = v_world / u_triplanar;
            base *= texture(u_albedo_tex, q.zy) * w.x + texture(u_albedo_tex, q.xz) * w.y +
                    texture(u_albedo_tex, q.xy) * w.z;
        } else {
            vec4 t = texture(u_albedo_tex, v_uv);
            // 2: a page of coverage in .r (sign letters), white with that alpha.
            base *= u_flags.x > 1.5 ? vec4(1.0, 1.0, 1.0, t.r) : t;
        }
    }
#endif
#ifndef NO_VERTEX_COLORS
    if (u_flags.y > 0.5) base *= v_color;
#endif
#ifdef INSTANCED
    else base.rgb *= v_color.rgb;
#endif
    vec3 albedo = to_linear(base.rgb);
    float alpha = base.a;
    vec3 emission = to_linear(u_emission) * u_surface.z;
    float roughness = u_surface.x;
#ifdef CUSTOM
    fragment(albedo, alpha, emission, roughness);
#endif
#ifdef FLAT_NORMALS
    vec3 n = face_normal;
#else
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
#endif
    vec3 v = normalize(u_camera_pos - v_world);
    vec3 color;
    if (u_flags.z > 0.5) {
        color = albedo;
    } else {
        float metallic = u_surface.y;
        vec3 diffuse = albedo * (1.0 - metallic);
        vec3 spec_col = mix(vec3(0.04), albedo, metallic);
        float shininess = mix(256.0, 4.0, clamp(roughness, 0.0, 1.0));
        color = diffuse * u_ambient;
        float ndl = max(dot(n, u_sun_dir), 0.0);
#ifdef LOW_DETAIL
        // Slow machines: the sun lights without a highlight (the power per
        // pixel costs more than the rest of the lighting); Low has no shadows.
        color += diffuse * u_sun_color * ndl;
#else
        if (ndl > 0.0) {
            vec3 h = normalize(u_sun_dir + v);
            float spec = pow(max(dot(n, h), 0.0), shininess) * (1.0 - roughness * 0.7);
            color += (diffuse + spec_col * spec) * u_sun_color * ndl * shadow_at(v_world, n);
        }
#endif
#ifndef NO_LOCAL_LIGHTS
        for (int i = 0; i < 4; ++i) {
            if (i >= u_light_count) break;
            vec3 d = u_light_pos[i].xyz - v_world;
            float dist = length(d);
            vec3 l = d / max(dist, 1e-4);
            float att = clamp(1.0 - dist / max(u_light_pos[i].w, 1e-3), 0.0, 1.0);
            att *= att;
            if (u_light_color[i].w > 1.5) {
                float c = dot(-l, u_light_dir[i].xyz);
                att *= smoothstep(u_light_dir[i].w, u_light_inner[i], c);
            }
            float nl = max(dot(n, l), 0.0);
#ifdef LOW_DETAIL
            // As for the sun: lamps and fires light without a highlight on slow machines.
            color += diffuse * u_light_color[i].rgb * nl * att;
#else
            vec3 h = normalize(l + v);
            float spec = pow(max(dot(n, h), 0.0), shininess) * (1.0 - roughness * 0.7);
            color += (diffuse + spec_col * spec) * u_light_color[i].rgb * nl * att;
#endif
        }
#endif
    }
    color += emission;
#ifdef LOW_DETAIL
    // The sky's horizon stands in for the sky behind each pixel.
    if (u_flags.w < 0.5)
        color = mix(color, mix(to_linear(u_fog_color), to_linear(u_sky_horizon) * u_sky_params.z, u_fog.z), v_fog);
#else
    if (u_fog.x > 0.5 && u_flags.w < 0.5) {
        vec3 to = v_world - u_camera_pos;
        float dist = length(to);
        float f = 1.0 - exp(-u_fog.y * dist);
        vec3 fc = mix(to_linear(u_fog_color), sky_color(to / max(dist, 1e-4)), u_fog.z);
        color = mix(color, fc, f);
    }
#endif
    color *= u_post.y;
    if (u_post.x > 0.5) color = aces(color);
#ifdef LOW_DETAIL
    color = sqrt(clamp(color, 0.0, 1.0));
#else
    color = to_screen(color);
#endif
    if (u_surface.w > 0.5) color *= alpha;
    o_color = vec4(color, alpha);
}
)";

// Makes its corners from gl_VertexID, so it reads no attributes and expects a draw of three
// vertices. IDs 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3): one triangle that covers the whole
// clip square, with no diagonal seam. Its z of 0 is depth 0.5 in the default range, not the far
// plane, so depth testing against it does not put the sky behind everything.
const char* const SKY_VERTEX = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Unprojects the pixel on the near and far planes and takes the direction between them, so it
// needs no camera position; the divisions by w must come before the subtraction. It applies the
// same exposure and tone curve as FRAGMENT, which lets fully tinted fog fade into this sky. aces
// is repeated in FRAGMENT, so a change to one belongs in both.
const char* const SKY_FRAGMENT = R"(
in vec2 v_ndc;
layout(location = 0) out vec4 o_color;
uniform mat4 u_inv_view_proj;
uniform vec4 u_post;
vec3 aces(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
void main() {
    vec4 a = u_inv_view_proj * vec4(v_ndc, -1.0, 1.0);
    vec4 b = u_inv_view_proj * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = sky_color(dir) * u_post.y;
    if (u_post.x > 0.5) c = aces(c);
    o_color = vec4(to_screen(c), 1.0);
}
)";

// Pairs with VERTEX built with SHADOW. It takes no varyings and never discards, so a surface casts
// its full outline whatever its texture's alpha.
const char* const SHADOW_FRAGMENT = R"(
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

} // namespace GlShaderSource
} // namespace hv
