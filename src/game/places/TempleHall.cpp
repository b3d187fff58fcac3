/*
 * Builds the temple grounds from boxes and cylinders, then keeps the bells and the flag moving.
 * build() runs through numbered sections: the heavy stone is gathered in Stonework batches and
 * committed, smaller parts become mesh instances whose materials are shared by name, and matching
 * floors, walls, posts and seats go to the walk space when there is one. Later sections read what
 * earlier ones leave behind, such as the stairs' measures and the list of pillars, so their order
 * matters. The television's text is drawn into an image that goes onto the screen's own material.
 * process() turns a ring into a swing that dies away.
 */
#include "game/places/TempleHall.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "engine/ui/FontFace.h"
#include "game/terrain/Stonework.h"
#include "game/terrain/WalkSpace.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;
// Far ends of the visibility ranges given to boxes and cylinders. The cylinders are mostly thin or
// small parts, so they drop out sooner.
constexpr float BOX_VIS = 900.0f;
constexpr float CYL_VIS = 700.0f;

// One named look. glow is an emission strength: above zero the part also emits its own col, and at
// zero _mat leaves the emission alone.
struct MatRow {
    const char* name;
    glm::vec3 col;
    float rough;
    float metal;
    float glow;
};
const MatRow MATS[] = {
    {"white", {0.9f, 0.87f, 0.8f}, 0.8f, 0.0f, 0.0f},        {"saffron", {0.86f, 0.36f, 0.05f}, 0.7f, 0.0f, 0.0f},
    {"red", {0.55f, 0.08f, 0.05f}, 0.7f, 0.0f, 0.0f},        {"brass", {0.72f, 0.55f, 0.18f}, 0.35f, 0.8f, 0.0f},
    {"dark", {0.05f, 0.05f, 0.055f}, 0.5f, 0.0f, 0.0f},      {"wood", {0.3f, 0.19f, 0.1f}, 0.8f, 0.0f, 0.0f},
    {"flame", {1.0f, 0.62f, 0.18f}, 0.5f, 0.0f, 3.2f},       {"hall_floor", {0.42f, 0.14f, 0.08f}, 0.5f, 0.0f, 0.0f},
    {"mat", {0.62f, 0.42f, 0.1f}, 0.8f, 0.0f, 0.0f},         {"leaf", {0.1f, 0.22f, 0.07f}, 0.8f, 0.0f, 0.0f},
    {"radio_dial", {0.95f, 0.85f, 0.55f}, 0.4f, 0.0f, 1.2f},
};

// Rounds to the nearest multiple of q, up or down: snap(0.95, 0.25) gives 1.0 and snap(0.23, 0.16)
// gives 0.16.
float snap(float v, float q) { return std::round(v / q) * q; }

// Draws lines of text, centred, onto an image with the game's font; nothing when
// the font is not there (tests without the assets).
void draw_lines(Image& img, const std::vector<std::pair<std::string, int>>& lines, const std::vector<glm::vec3>& cols) {
    // Loaded for each picture: the screen changes only on a track change.
    const std::shared_ptr<FontFace> face = FontFace::load("assets/fonts/NotoSans-Bold.ttf");
    // ft is only borrowed from face, so the shared pointer has to stay in scope until the last
    // glyph is drawn.
    if (!face || !face->ft_face()) return;
    FT_Face ft = face->ft_face();
    float y = img.height * 0.36f;
    // cols needs an entry for each line. The baselines are fixed at 0.36 and 0.78 of the image
    // height, so there is room for two lines; a third would land on top of the second.
    for (size_t li = 0; li < lines.size(); ++li) {
        const std::string& s = lines[li].first;
        FT_Set_Pixel_Sizes(ft, 0, lines[li].second);
        int width = 0;
        // A first pass adds up the advances so that the line can be centred before anything is
        // drawn. FreeType gives advances in 1/64 pixel, hence the shift by 6. Each byte outside
        // ASCII counts as one '?', so a two-byte UTF-8 letter shows as two; the drawing pass must
        // use the same substitution or the centring drifts.
        for (unsigned char c : s)
            if (FT_Load_Char(ft, c < 0x80 ? c : '?', FT_LOAD_DEFAULT) == 0) width += int(ft->glyph->advance.x >> 6);
        // A line wider than the image starts 4 pixels in and runs off the right edge, where the
        // bounds check below drops the rest.
        int pen = std::max(4, (img.width - width) / 2);
        const glm::vec3 col = cols[li] * 255.0f;
        for (unsigned char c : s) {
            if (FT_Load_Char(ft, c < 0x80 ? c : '?', FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap& bm = ft->glyph->bitmap;
            // bitmap_top is measured upwards from the baseline while image rows run downwards, so
            // it is subtracted.
            const int ox = pen + ft->glyph->bitmap_left, oy = int(y) - ft->glyph->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r)
                for (unsigned q = 0; q < bm.width; ++q) {
                    const int px = ox + int(q), py = oy + int(r);
                    if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
                    // The glyph bitmap holds coverage from 0 to 255. It blends the text colour
                    // over what is already there, which keeps the edges smooth: over a background
                    // red of 10, a text red of 255 at coverage 51 (a = 0.2) gives about 59.
                    const float a = bm.buffer[r * bm.pitch + q] / 255.0f;
                    if (a <= 0.0f) continue;
                    const glm::u8vec4 o = img.pixel(px, py);
                    img.set_pixel(px, py,
                                  {uint8_t(o.r + (col.r - o.r) * a), uint8_t(o.g + (col.g - o.g) * a),
                                   uint8_t(o.b + (col.b - o.b) * a), 255});
                }
            pen += int(ft->glyph->advance.x >> 6);
        }
        y = img.height * 0.78f;
    }
}

} // namespace

// Makes each material on first use and hands out the same one afterwards, so a change to it shows
// on every piece of that name. A name that is not in MATS still gets a material, in plain light
// grey.
std::shared_ptr<Material> TempleHall::_mat(const std::string& name) {
    auto it = _mats.find(name);
    if (it != _mats.end()) return it->second;
    auto m = Material::standard({0.8f, 0.8f, 0.8f, 1.0f});
    m->name = "temple_" + name;
    for (const MatRow& r : MATS)
        if (name == r.name) {
            m->albedo = glm::vec4(r.col, 1.0f);
            m->roughness = r.rough;
            m->metallic = r.metal;
            if (r.glow > 0.0f) {
                m->emission = r.col;
                m->emission_strength = r.glow;
            }
        }
    _mats[name] = m;
    return m;
}

// Adds a box centred on at, in the parent's frame. Only direct children of the grounds are noted
// as solids, because that list is in the grounds' frame; a part of the radio, placed relative to
// its own node, would end up near the origin.
MeshInstance* TempleHall::_piece(Node3D* parent, const std::string& mat, const glm::vec3& size, const glm::vec3& at) {
    auto* mi = parent->add<MeshInstance>("Piece", Primitives::box(size));
    if (parent == this) solids.push_back({size, at, 0.0f});
    mi->set_material_override(_mat(mat));
    mi->set_position(at);
    mi->set_visibility_range(0.0f, BOX_VIS);
    return mi;
}

// Adds an upright 12-sided cylinder centred on at. It takes the bottom radius first while
// Primitives::cylinder takes the top one first, so the two swap places in the call. Cylinders are
// not added to solids.
MeshInstance* TempleHall::_cyl(Node3D* parent, const std::string& mat, float r_bottom, float r_top, float h,
                               const glm::vec3& at) {
    auto* mi = parent->add<MeshInstance>("Piece", Primitives::cylinder(r_top, r_bottom, h, 12));
    mi->set_material_override(_mat(mat));
    mi->set_position(at);
    mi->set_visibility_range(0.0f, CYL_VIS);
    return mi;
}

void TempleHall::build(const GroundFn& ground_in, const Site& site) {
    const GroundFn ground = ground_in ? ground_in : GroundFn([](glm::vec2) { return 0.0f; });
    WalkSpace* walk = site.walk;
    const glm::mat4& xf = site.xf;
    // Asks for a hole in the drawn ground and counts requests and grants separately, so a refusal
    // can be seen from outside. Without a hole function nothing is counted.
    auto hole = [&](glm::vec2 c, glm::vec2 h) {
        if (!site.hole) return;
        ++holes_asked;
        if (site.hole(c, h)) ++holes_cut;
    };
    bells.clear();
    pillars.clear();
    solids.clear();

    Stonework sw;
    // The stone batches and _piece append to this one list, so it is cleared before the first
    // block is made.
    sw.solids = &solids;
    sw.use("coping", Stonework::flat_mat("coping", {0.8f, 0.77f, 0.7f, 1.0f}, 0.85f));
    sw.use("saffron_trim", Stonework::flat_mat("saffron_trim", {0.86f, 0.36f, 0.05f, 1.0f}, 0.7f));

    // 1-3. The court: paving, walls that follow the ground, the hole under it.
    sw.box("paving", {25.0f, 0.36f, 17.0f}, {5.0f, -0.12f, -1.0f});
    const glm::vec2 fl = COURT_MIN, br = COURT_MAX, bl{COURT_MIN.x, COURT_MAX.y}, fr{COURT_MAX.x, COURT_MIN.y};
    sw.ground_wall("stone", "coping", fl, bl, floor_y, ground);
    sw.ground_wall("stone", "coping", bl, br, floor_y, ground);
    sw.ground_wall("stone", "coping", br, fr, floor_y, ground);
    // The front wall comes in two parts that stop at x = -2.35 and 2.35, leaving the gateway open
    // between them.
    sw.ground_wall("stone", "coping", {-7.5f, -9.5f}, {-2.35f, -9.5f}, floor_y, ground);
    sw.ground_wall("stone", "coping", {2.35f, -9.5f}, {17.5f, -9.5f}, floor_y, ground);
    // Half extents of 12.4 by 8.4 keep the hole 0.1 m inside the 25 by 17 m court on every side,
    // so its rim stays hidden under the paving.
    hole({5.0f, -1.0f}, {12.4f, 8.4f});

    // 4. The stairs from the gate to the ground outside.
    const float z0 = -9.5f, gl = -1.9f, gr = 1.9f;
    const float outside = ground({0.0f, -12.5f});
    // The ground 3 m outside the gate decides whether the stairs go down (-1) or up (1). Within
    // 0.12 m of the floor there are none.
    stairs_dir = outside < floor_y - 0.12f ? -1 : (outside > floor_y + 0.12f ? 1 : 0);
    stairs_steps = 0;
    stairs_foot = {GATE_X, 0.0f, z0};
    float last_h = 0.0f, last_z = z0;
    if (stairs_dir != 0) {
        // Treads are laid outwards one by one until the next would meet the ground. With level
        // ground at -0.5, the tops are -0.16 and -0.32; the third, at -0.48, is no longer 0.05
        // above the ground, so the loop ends with stairs_steps = 2, last_h = -0.32 and last_z =
        // -10.14. The first tread may already fail this test, which leaves no steps although
        // stairs_dir is not zero.
        for (int k = 1; k <= MAX_TREADS; ++k) {
            const float z = z0 - STEP_RUN * (k - 0.5f);
            const float top = stairs_dir * STEP_RISE * k;
            const float g = ground({0.0f, z});
            const float gl_g = ground({gl, z}), gr_g = ground({gr, z});
            const float gmin = std::min({g, gl_g, gr_g}), gmax = std::max({g, gl_g, gr_g});
            if (stairs_dir < 0 ? top <= g + 0.05f : top >= g - 0.05f) break;
            stairs_steps = k;
            last_h = top;
            last_z = z0 - STEP_RUN * k;
            // Each block reaches 0.8 m below the lower of tread and ground, so no gap shows under
            // it on a slope. Its depth of 0.34 is a little more than STEP_RUN, so neighbours
            // overlap.
            const float lo = std::min(top, gmin) - 0.8f;
            sw.box("step", {3.8f, top - lo, 0.34f}, {0.0f, (top + lo) * 0.5f, z});
            for (float sx : {-2.1f, 2.1f}) {
                // The ground is sampled at x = -2.4 or 2.4, just beyond the side wall, so the wall
                // also clears a bank that rises outside it.
                const float gs = ground({sx * (2.4f / 2.1f), z});
                const float bottom = std::min({top, gmin, gs}) - 1.0f;
                // The cap stands about 0.55 above the tread, or above the ground plus 0.1 where
                // that is higher. Snapping to 0.16, the same as STEP_RISE, makes the coping climb
                // in whole steps.
                const float cap = snap(std::max(top, std::max(gs, gmax) + 0.1f) + 0.55f, 0.16f);
                sw.box("stone", {0.4f, cap - bottom, 0.34f}, {sx, (cap + bottom) * 0.5f, z});
                sw.box("coping", {0.5f, 0.08f, 0.36f}, {sx, cap + 0.04f, z});
            }
        }
        if (stairs_steps > 0) {
            const float lz = last_z - 0.9f;
            // The landing takes the lower of the last tread and the ground and sits 0.04 above it.
            // In the example above that is -0.5 + 0.04 = -0.46.
            const float ltop = std::min(last_h, ground({0.0f, lz})) + 0.04f;
            sw.box("paving", {4.8f, 1.2f, 1.8f}, {0.0f, ltop - 0.6f, lz});
            // The drawn ground and its grass give way under the treads and the
            // landing, which stand only a little above it (or cut into the hill).
            const float far_z = last_z - 1.75f;
            hole({0.0f, (z0 + far_z) * 0.5f}, {2.2f, (z0 - far_z) * 0.5f + (stairs_dir > 0 ? 0.2f : 0.0f)});
        }
        stairs_foot = {GATE_X, last_h, last_z};
    }

    // 5. Walk space, first part: court, walls, stairs, plinth, shrine steps, sanctum, porch, seats.
    if (walk) {
        walk->add_floor(xf, {-7.5f, -9.5f, 25.0f, 17.0f}, 0.06f);
        // The gap from -1.9 to 1.9 is the gateway and has the same width as the stairs below; if
        // they differ, people meet an invisible wall at the top step.
        walk->add_wall_rect(xf, {-7.5f, -9.5f, 25.0f, 17.0f}, {{0, -1.9f, 1.9f}});
        // last_h belongs to the outer end of the stairs and 0.06 to the court end. The two walls
        // keep people from stepping off the sides.
        if (stairs_steps > 0) {
            walk->add_stairs(xf, {-1.9f, last_z, 3.8f, z0 - last_z}, last_h, 0.06f, stairs_steps);
            walk->add_wall(xf, {-1.9f, last_z}, {-1.9f, z0});
            walk->add_wall(xf, {1.9f, last_z}, {1.9f, z0});
        }
        walk->add_floor(xf, {SHRINE_MIN.x, SHRINE_MIN.y, SHRINE_MAX.x - SHRINE_MIN.x, SHRINE_MAX.y - SHRINE_MIN.y},
                        SHRINE_FLOOR);
        // These steps end at z = -6.69 + 2.09 = -4.6, exactly the front edge of the shrine floor,
        // so the two surfaces join.
        walk->add_stairs(xf, {-1.7f, -6.69f, 3.4f, 2.09f}, 0.06f, SHRINE_FLOOR, 5);
        walk->add_wall(xf, {-1.95f, 0.95f}, {-1.95f, 4.85f});
        walk->add_wall(xf, {1.95f, 0.95f}, {1.95f, 4.85f});
        walk->add_wall(xf, {-1.95f, 4.85f}, {1.95f, 4.85f});
        // The front wall of the sanctum is split to leave a doorway 1.8 m wide.
        walk->add_wall(xf, {-1.95f, 0.95f}, {-0.9f, 0.95f});
        walk->add_wall(xf, {0.9f, 0.95f}, {1.95f, 0.95f});
        walk->add_wall(xf, {-0.95f, 3.75f}, {0.95f, 3.75f});
        for (float px : {-2.6f, 2.6f})
            for (float pz : {-0.1f, -4.1f})
                walk->add_post(xf, {px, pz}, 0.24f);
        // Two seats for each court bench of section 8, 0.4 m either side of its middle, at the
        // bench top of 0.47 + 0.05 = 0.52. Moving a bench means moving its seats here.
        for (float z : {-5.9f, -5.1f, -1.9f, -1.1f, 2.1f, 2.9f})
            walk->add_seat(xf, {-6.65f, 0.52f, z}, -PI * 0.5f);
    }

    // 6. The gate.
    for (float x : {-2.12f, 2.12f}) {
        _piece(this, "red", {0.62f, 0.3f, 0.62f}, {x, 0.15f, -9.5f});
        _piece(this, "white", {0.5f, 3.4f, 0.5f}, {x, 1.7f, -9.5f});
        _cyl(this, "saffron", 0.3f, 0.05f, 0.3f, {x, 3.55f, -9.5f});
        // Every upright noted in pillars gets a post in section 17, so this has to happen before
        // then.
        pillars.push_back({x, -9.5f});
    }
    _piece(this, "saffron", {5.2f, 0.4f, 0.5f}, {0.0f, 3.2f, -9.5f});
    _piece(this, "red", {5.6f, 0.12f, 0.7f}, {0.0f, 3.46f, -9.5f});

    // 7. The gate bells, each swinging about its pivot.
    for (float x : {-1.2f, -0.6f, 0.0f, 0.6f, 1.2f}) {
        auto* pivot = add<Node3D>("GateBell");
        // The pivot sits on the underside of the gate beam (3.2 - 0.2 = 3.0), and rod and bell are
        // its children, hanging below it. Turning the pivot in process() therefore swings both
        // from the beam.
        pivot->set_position({x, 3.0f, -9.5f});
        _cyl(pivot, "dark", 0.008f, 0.008f, 0.28f, {0.0f, -0.14f, 0.0f});
        _cyl(pivot, "brass", 0.1f, 0.045f, 0.16f, {0.0f, -0.34f, 0.0f});
        bells.push_back(pivot);
    }

    // 8. Court benches along the left wall.
    for (float z : {-5.5f, -1.5f, 2.5f}) {
        sw.box("coping", {0.5f, 0.1f, 1.7f}, {-6.65f, 0.47f, z});
        for (float dz : {-0.6f, 0.6f})
            sw.box("stone", {0.4f, 0.42f, 0.25f}, {-6.65f, 0.21f, z + dz});
    }
    // 9.
    sw.commit(this);

    // 10. The hall.
    Stonework hall;
    hall.solids = &solids;
    hall.box("stone", {9.8f, 0.22f, 7.8f}, {11.5f, 0.11f, 1.0f});
    hall.commit(this);
    // The heights stack up: the stone base ends at 0.22 and this floor at 0.25, which is also the
    // hall's walk height. The pillars rise from 0.22 to 3.52, where the roof slab begins.
    _piece(this, "hall_floor", {9.3f, 0.03f, 7.3f}, {11.5f, 0.235f, 1.0f});
    _piece(this, "mat", {3.0f, 0.02f, 5.2f}, {11.5f, 0.26f, 0.7f});
    for (float x : {7.0f, 10.0f, 13.0f, 16.0f}) {
        _cyl(this, "white", 0.19f, 0.19f, HALL_H, {x, 0.22f + HALL_H * 0.5f, -2.5f});
        _cyl(this, "saffron", 0.26f, 0.26f, 0.22f, {x, 0.33f, -2.5f});
        _cyl(this, "saffron", 0.26f, 0.26f, 0.22f, {x, 0.22f + HALL_H - 0.11f, -2.5f});
        pillars.push_back({x, -2.5f});
    }
    _piece(this, "white", {9.3f, HALL_H, 0.3f}, {11.5f, 0.22f + HALL_H * 0.5f, 4.5f});
    for (float x : {7.0f, 16.0f}) {
        _piece(this, "white", {0.3f, 1.0f, 7.0f}, {x, 0.72f, 1.0f});
        _piece(this, "white", {0.3f, HALL_H, 0.3f}, {x, 0.22f + HALL_H * 0.5f, 4.5f});
    }
    _piece(this, "white", {10.4f, 0.22f, 8.6f}, {11.5f, 3.63f, 1.0f});
    _piece(this, "saffron", {10.5f, 0.28f, 0.12f}, {11.5f, 3.54f, -3.3f});
    _cyl(this, "white", 0.9f, 0.25f, 1.5f, {11.5f, 4.49f, 2.6f});
    _cyl(this, "brass", 0.16f, 0.02f, 0.5f, {11.5f, 5.47f, 2.6f});

    // 11. The television: bezel and screen facing the hall's open front.
    _piece(this, "dark", {2.54f, 1.49f, 0.09f}, {11.5f, 2.17f, 4.3f});
    {
        // The screen gets a material of its own instead of one from _mat, because set_screen and
        // _draw_screen_text change it while the game runs and a shared one would change other
        // pieces too.
        auto scr = Material::standard({0.02f, 0.03f, 0.05f, 1.0f});
        scr->name = "temple_tv";
        scr->roughness = 0.2f;
        scr->emission = {0.1f, 0.22f, 0.42f};
        scr->emission_strength = 0.9f;
        scr->cast_shadow = false;
        tv_screen = add<MeshInstance>("TvScreen", Primitives::box({TV_SIZE.x, TV_SIZE.y, 0.01f}));
        tv_screen->set_material_override(scr);
        tv_screen->set_position(SCREEN_AT);
        tv_screen->set_visibility_range(0.0f, BOX_VIS);
    }

    // 12. The radio set on its shelf.
    _piece(this, "wood", {1.6f, 0.06f, 0.4f}, {14.4f, 1.27f, 4.15f});
    radio = add<Node3D>("Radio");
    // RADIO_AT is the set's foot: its y of 1.30 is the top of the shelf (1.27 + 0.03). The parts
    // below are placed relative to it, with the front towards -z.
    radio->set_position(RADIO_AT);
    _piece(radio, "wood", {0.62f, 0.34f, 0.2f}, {0.0f, 0.17f, 0.0f});
    _piece(radio, "dark", {0.26f, 0.22f, 0.02f}, {-0.15f, 0.17f, -0.105f});
    _piece(radio, "radio_dial", {0.22f, 0.07f, 0.02f}, {0.15f, 0.24f, -0.105f});
    for (float x : {0.1f, 0.21f}) {
        auto* k = _cyl(radio, "brass", 0.035f, 0.035f, 0.03f, {x, 0.11f, -0.11f});
        // Cylinders are made upright; a quarter turn about x points the knobs out of the front.
        k->set_rotation_euler({PI * 0.5f, 0.0f, 0.0f});
    }
    _cyl(radio, "dark", 0.006f, 0.006f, 0.5f, {0.26f, 0.55f, 0.05f});

    // 13. Oil lamps on the front wall, and two on the hall floor.
    auto lamp = [&](float x, float z, float h) {
        _cyl(this, "brass", 0.07f, 0.09f, 0.04f, {x, h + 0.02f, z});
        _cyl(this, "flame", 0.022f, 0.004f, 0.07f, {x, h + 0.08f, z});
    };
    // Lamps stand every 1.6 m, leaving out those less than 2.8 m from the gate's middle: -1.7,
    // -0.1 and 1.5 are skipped, which leaves twelve.
    for (float x = -6.5f; x < 17.0f; x += 1.6f) {
        if (std::fabs(x - GATE_X) < 2.8f) continue;
        const float g = std::max(ground({x - 0.7f, -9.5f}), ground({x + 0.7f, -9.5f}));
        // Uses the higher ground sample so that a lamp does not sink into a slope. With floor and
        // ground at 0 this is 0.15 + 0.8 = 0.95, snapped to 1.0, plus 0.1 = 1.1.
        const float h = snap(std::max(floor_y, g + 0.15f) + 0.8f, 0.25f) + 0.1f;
        lamp(x, -9.5f, h);
    }
    lamp(9.9f, 3.9f, 0.25f);
    lamp(13.1f, 3.9f, 0.25f);

    // 14. The planter.
    _piece(this, "white", {0.6f, 0.8f, 0.6f}, {-5.0f, 0.4f, -6.0f});
    _piece(this, "saffron", {0.7f, 0.08f, 0.7f}, {-5.0f, 0.84f, -6.0f});
    _cyl(this, "leaf", 0.26f, 0.12f, 0.5f, {-5.0f, 1.12f, -6.0f});

    // 15. The flag on its pole.
    _cyl(this, "white", 0.05f, 0.05f, 7.0f, {16.3f, 3.5f, -8.3f});
    pillars.push_back({16.3f, -8.3f});
    flag = add<Node3D>("Flag");
    // The node stands on the pole's axis, so the turn about y in process() sweeps the pennant
    // round the pole.
    flag->set_position({16.3f, 0.0f, -8.3f});
    {
        // A saffron pennant: a triangle 0.9 m at the pole tapering to its point
        // 1.4 m out along +x, 0.02 m thick.
        auto m = std::make_shared<Mesh>();
        m->name = "Pennant";
        const glm::vec2 tri[3] = {{0.02f, 6.95f}, {0.02f, 6.05f}, {1.42f, 6.5f}};
        // Adds one triangle with three vertices of its own, so that each face keeps its flat
        // normal and the edges stay sharp. n need not be unit length.
        auto face = [&m](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 n) {
            // Front faces wind clockwise seen along their normal.
            if (glm::dot(glm::cross(b - a, c - a), n) > 0.0f) std::swap(b, c);
            const uint32_t base = static_cast<uint32_t>(m->positions.size());
            for (const glm::vec3& q : {a, b, c}) {
                m->positions.push_back(q);
                m->normals.push_back(glm::normalize(n));
            }
            m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
        };
        for (float s : {-1.0f, 1.0f})
            face({tri[0], 0.01f * s}, {tri[1], 0.01f * s}, {tri[2], 0.01f * s}, {0.0f, 0.0f, s});
        for (int k = 0; k < 3; ++k) {
            const glm::vec2 a = tri[k], b = tri[(k + 1) % 3];
            const glm::vec2 mid = (a + b) * 0.5f, centre = (tri[0] + tri[1] + tri[2]) / 3.0f;
            // A perpendicular of the edge, turned round if it points towards the triangle's
            // centre. For the edge at the pole it is (-0.9, 0), which already points outwards.
            glm::vec2 out(b.y - a.y, a.x - b.x);
            if (glm::dot(out, mid - centre) < 0.0f) out = -out;
            const glm::vec3 n(out, 0.0f);
            face({a, -0.01f}, {b, -0.01f}, {b, 0.01f}, n);
            face({a, -0.01f}, {b, 0.01f}, {a, 0.01f}, n);
        }
        m->finalize();
        auto* mi = flag->add<MeshInstance>("Piece", m);
        mi->set_material_override(_mat("saffron"));
        mi->set_visibility_range(0.0f, BOX_VIS);
    }

    // 16. Hall benches along the left parapet.
    for (float z : {-0.6f, 1.6f}) {
        _piece(this, "wood", {0.4f, 0.06f, 1.6f}, {7.5f, 0.67f, z});
        for (float dz : {-0.6f, 0.6f})
            _piece(this, "wood", {0.34f, 0.45f, 0.1f}, {7.5f, 0.445f, z + dz});
    }

    // 17. Walk space, second part: the hall, its walls, posts, planter and benches.
    if (walk) {
        // Only the back and the two sides get walls; the front stays open between the pillars'
        // posts.
        walk->add_floor(xf, {6.6f, -2.9f, 9.8f, 7.8f}, 0.25f);
        walk->add_wall(xf, {7.0f, 4.5f}, {16.0f, 4.5f});
        walk->add_wall(xf, {7.0f, -2.5f}, {7.0f, 4.5f});
        walk->add_wall(xf, {16.0f, -2.5f}, {16.0f, 4.5f});
        for (const glm::vec2& p : pillars)
            walk->add_post(xf, p, 0.24f);
        walk->add_post(xf, {-5.0f, -6.0f}, 0.45f);
        walk->add_seat(xf, {7.55f, 0.72f, -0.6f}, -PI * 0.5f);
        walk->add_seat(xf, {7.55f, 0.72f, 1.6f}, -PI * 0.5f);
    }
    // Set before the call below, since set_screen does nothing until the grounds are built.
    _built = true;
    // 18.
    set_screen("Hanuman Temple", "Press E at the screen");
}

// Stores the lines and the lit state first, because _draw_screen_text reads them from the members.
// Before build() the call is dropped and the text is not kept.
void TempleHall::set_screen(const std::string& title, const std::string& sub, bool lit) {
    if (!_built || !tv_screen) return;
    tv_label = title;
    tv_sub = sub;
    tv_lit = lit;
    if (auto* m = tv_screen->active_material()) m->emission_strength = lit ? 0.9f : 0.05f;
    _draw_screen_text();
}

void TempleHall::_draw_screen_text() {
    auto* m = tv_screen ? tv_screen->active_material() : nullptr;
    if (!m) return;
    // Unlit, or with both lines empty, the screen goes back to plain blue without a picture; the
    // strength set in set_screen makes that bright or nearly dark.
    if (!tv_lit || (tv_label.empty() && tv_sub.empty())) {
        m->albedo_texture = nullptr;
        m->emission = {0.1f, 0.22f, 0.42f};
        return;
    }
    Image img;
    // 512 by 288 has the same 16:9 shape as the 2.4 by 1.35 m screen, so the letters are not
    // stretched.
    img.create(512, 288, {10, 22, 44, 255});
    draw_lines(img, {{tv_label, 52}, {tv_sub, 30}}, {{1.0f, 0.86f, 0.45f}, {0.85f, 0.9f, 1.0f}});
    m->albedo = glm::vec4(1.0f);
    m->albedo_texture = std::make_shared<Texture>(std::move(img), false);
    // The picture glows through the emission of its own colours.
    m->emission = {0.35f, 0.35f, 0.35f};
}

// Corners in world space, as seen by someone facing the screen: top left, top right, bottom right,
// bottom left. The offsets are half of TV_SIZE written out, so they must follow it.
std::vector<glm::vec3> TempleHall::screen_corners() const {
    const glm::mat4 g = global_transform();
    std::vector<glm::vec3> out;
    for (glm::vec2 c :
         {glm::vec2(-1.2f, 0.675f), glm::vec2(1.2f, 0.675f), glm::vec2(1.2f, -0.675f), glm::vec2(-1.2f, -0.675f)}) {
        // The screen faces -z, so its own right is the frame's -x.
        out.push_back(glm::vec3(g * glm::vec4(SCREEN_AT + glm::vec3(-c.x, c.y, 0.0f), 1.0f)));
    }
    return out;
}

glm::vec3 TempleHall::screen_centre() const { return glm::vec3(global_transform() * glm::vec4(SCREEN_AT, 1.0f)); }

glm::vec3 TempleHall::screen_back() const {
    // A w of 0 leaves out the translation, as this is a direction; normalizing removes any scale.
    return glm::normalize(glm::vec3(global_transform() * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)));
}

void TempleHall::process(double dt_d) {
    const float dt = float(dt_d);
    clock += dt;
    // A ring sets _kick to 1 and it falls by 0.5 a second, so the bells settle after two seconds.
    _kick = std::max(0.0f, _kick - 0.5f * dt);
    for (size_t i = 0; i < bells.size(); ++i) {
        // A slow sway of 0.05 rad is always there, and a ring adds a quick swing of up to 0.35
        // rad. The bell's index shifts the phase so that they do not move in step.
        const float a = std::sin(1.3f * clock + 0.9f * i) * 0.05f + std::sin(9.0f * clock + i) * 0.35f * _kick;
        bells[i]->set_rotation_euler({a, 0.0f, 0.0f});
    }
    if (flag) flag->set_rotation_euler({0.0f, std::sin(1.7f * clock) * 0.25f, 0.0f});
}

} // namespace hv
