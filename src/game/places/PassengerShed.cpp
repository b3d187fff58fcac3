/*
 * Finds a place for a roadside waiting shed and builds it, with its platform, roof, furniture,
 * lettering, walk space and waiting people. The search steps along the road from near its start
 * and returns the first place that fits, not the best one. The build works in the node's local
 * frame, with the floor at y = 0 and the road towards -z, and reads the global transform once, so
 * the node must be placed beforehand. Straight parts are gathered into one set of stonework and
 * the sloping roof into a second one under a tilted node. The text is drawn into textures last,
 * because it hangs on surfaces laid out before.
 */
#include "game/places/PassengerShed.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/ShapedLine.h"
#include "engine/ui/TextShaper.h"
#include "game/terrain/Stonework.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"
#include "game/terrain/WalkSpace.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

float snap_quarter(float v) { return std::floor(v / 0.25f + 0.5f) * 0.25f; }

} // namespace

// Returns nullopt when the roads are incomplete or no place passes. The order of the offsets is
// the preference: the wanted distance first, then close by on either side, then ever further up
// the road, with the left side tried before the right.
std::optional<PassengerShed::Site> PassengerShed::site(const Roads& roads) {
    if (!roads.terrain || roads.points.size() < 12 || !roads.dist_of || !roads.point_at) return std::nullopt;
    const TerrainData& terrain = *roads.terrain;
    const float start = roads.dist_of(roads.points[3]);
    const float inner = terrain.road_cut - 0.5f;
    for (float a : {0.0f, 14.0f, -14.0f, 30.0f, 60.0f, 110.0f, 160.0f}) {
        const float at = start + START_M + a;
        glm::vec3 rp, dir;
        // A distance at which the road gives no point is skipped, as is a direction with no
        // horizontal part, which could not be normalised.
        if (!roads.point_at(at, rp, dir)) continue;
        dir.y = 0.0f;
        if (glm::length(dir) < 1e-5f) continue;
        dir = glm::normalize(dir);
        const glm::vec3 left(dir.z, 0.0f, -dir.x);
        for (float side : {1.0f, -1.0f}) {
            const glm::vec3 out = left * side;
            // The front edge lands on `inner`, half a metre inside the road cut, so the platform
            // meets the road without a strip of bank between.
            const glm::vec3 c = rp + out * (inner + D * 0.5f);
            const glm::vec3 lip = rp + out * (inner - 1.0f);
            // The floor takes its height from the road a metre in from the platform's edge, plus 4
            // cm. A height that is not finite would slip through the comparisons below, hence the
            // test after it.
            const float floor = terrain.height_at(lip.x, lip.z) + 0.04f;
            if (!std::isfinite(floor)) continue;
            float lo = 1e9f, hi = -1e9f;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 4; ++j) {
                    const glm::vec3 q = c + dir * (-W * 0.5f + W * i / 4.0f) + out * (-D * 0.5f + D * j / 3.0f);
                    const float g = terrain.ground_at(q.x, q.z);
                    lo = std::min(lo, g);
                    hi = std::max(hi, g);
                }
            // Another loop of the road just behind the platform rules the spot out.
            const glm::vec3 behind = c + out * (D * 0.5f + 1.0f);
            bool clear = true;
            if (const auto near = terrain.nearest_road(behind.x, behind.z)) {
                // The shed's own road must not trip this test: on a straight stretch it lies
                // road_cut + D + 0.5 from this point, which passes as long as D is at least 2.5.
                const float d = glm::length(glm::vec2(near->pos.x - behind.x, near->pos.z - behind.z));
                if (d < terrain.road_cut + 3.0f) clear = false;
            }
            // At most 3 m of wall down to the lowest ground and 2.2 m of bank above the floor.
            if (!clear || floor - lo > 3.0f || hi - floor > 2.2f) continue;
            Site s;
            s.pos = {c.x, floor, c.z};
            // This yaw turns local +z onto `out`, away from the road, so -z is the open front.
            s.yaw = std::atan2(out.x, out.z);
            s.dist = at;
            s.out = out;
            s.dir = dir;
            // The kerb point lies 5.4 m from the road's middle on the shed's side; where the
            // terrain gives no finite height the road point's own is used.
            const glm::vec3 k = rp + out * 5.4f;
            const float kh = terrain.height_at(k.x, k.z);
            s.kerb = {k.x, std::isfinite(kh) ? kh : rp.y, k.z};
            s.drop = floor - lo;
            s.rise = hi - floor;
            return s;
        }
    }
    return std::nullopt;
}

// Picks up to four stops spread over the list and gives their distances from `from`. An empty list
// gives no rows.
std::vector<std::string> PassengerShed::fare_rows(const std::vector<Stop>& stops, float from) {
    std::vector<std::string> out;
    const size_t n = stops.size();
    const size_t want = std::min<size_t>(4, n);
    for (size_t i = 0; i < want; ++i) {
        // Spread evenly and ending on the last stop: nine stops give (i + 1) * 8 / 4, so indices
        // 2, 4, 6 and 8. A single stop is handled apart and takes index 0.
        const size_t k =
            want == 1 ? 0 : static_cast<size_t>(std::lround(static_cast<double>((i + 1) * (n - 1)) / want));
        const Stop& s = stops[std::min(k, n - 1)];
        const float km = (s.dist - from) / 1000.0f;
        // Leaves out stops that lie behind or within half a kilometre, so a row cannot read 0 km:
        // 0.6 km rounds to 1.
        if (km <= 0.5f) continue;
        char buf[160];
        // The size limit cuts an overlong name short instead of running past the buffer.
        std::snprintf(buf, sizeof buf, "%s   %d km", s.name.c_str(), static_cast<int>(std::lround(km)));
        out.push_back(buf);
    }
    return out;
}

// Registers the platform's floor from a pose alone, before any node is built. The build adds the
// same rectangle unless floor_laid is set, and this function does not set it. The pose has to be
// the one the node will get.
void PassengerShed::lay_floor(WalkSpace& walk, const glm::vec3& pos, float yaw) {
    const glm::mat4 xf = glm::rotate(glm::translate(glm::mat4(1.0f), pos), yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    walk.add_floor(xf, {-W * 0.5f, -D * 0.5f, W, D}, 0.0f);
}

// Draws a line of text into its own texture and hangs it on a quad centred at `at`. `pixel` is
// metres per texture pixel, so size 72 at 0.0046 makes letters on a body of about 0.33 m. Returns
// null without a font or text, or when the picture would be too large; the build ignores the
// result, so such a label is simply absent.
MeshInstance* PassengerShed::_label(const std::string& text, const glm::vec3& at, float pixel, const glm::vec3& col,
                                    int size, bool facing_road, float visible_to) {
    const std::shared_ptr<Font> font = Font::default_font();
    if (!font || text.empty()) return nullptr;
    const ShapedLine sl = TextShaper::shape(*font, text, static_cast<float>(size));
    // The empty border keeps glyph edges off the rim of the texture, where filtering would cut
    // them hard.
    const int pad = 2;
    const int img_w = static_cast<int>(std::ceil(sl.width)) + 2 * pad;
    const int img_h = static_cast<int>(std::ceil(std::max(sl.height(), static_cast<float>(size)))) + 2 * pad;
    if (img_w <= 2 * pad || img_h <= 0 || img_w > 4096 || img_h > 1024) return nullptr;
    Image img;
    // White with zero alpha: the material supplies the colour, and the glyphs write only alpha, so
    // blended edges pick up no dark fringe.
    img.create(img_w, img_h, {255, 255, 255, 0});
    GlyphAtlas& atlas = GlyphAtlas::main();
    // The baseline in rows from the top. The floor of 0.8 of the size covers a font that reports a
    // small ascent.
    const float base = pad + std::max(sl.ascent, size * 0.8f);
    for (const ShapedGlyph& g : sl.glyphs) {
        if (!g.face) continue;
        const GlyphAtlas::Entry& e = atlas.get(*g.face, g.glyph, size, 0.0f, 0);
        if (e.page < 0) continue;
        // The atlas entry's left and top are offsets from the pen position and the baseline; rows
        // grow downward, so top is subtracted.
        const int ox = static_cast<int>(std::lround(pad + g.x)) + e.left;
        const int oy = static_cast<int>(std::lround(base + g.y)) - e.top;
        for (int r = 0; r < e.h; ++r)
            for (int c = 0; c < e.w; ++c) {
                const int px = ox + c, py = oy + r;
                if (px < 0 || py < 0 || px >= img_w || py >= img_h) continue;
                glm::u8vec4 cur = img.pixel(px, py);
                // Taking the larger coverage keeps a glyph's empty corner from erasing a neighbour
                // that it overlaps.
                cur.a = std::max(cur.a, atlas.coverage(e.page, e.x + c, e.y + r));
                img.set_pixel(px, py, cur);
            }
    }
    auto mat = Material::standard(glm::vec4(col, 1.0f));
    mat->albedo_texture = std::make_shared<Texture>(std::move(img), true);
    // Drawn as it is made, never read back.
    mat->albedo_texture->set_drops_pixels(true);
    mat->blend = Material::Blend::ALPHA;
    mat->roughness = 0.8f;
    mat->cast_shadow = false;
    auto* mi = add<MeshInstance>("Text", Primitives::plane({img_w * pixel, img_h * pixel}));
    mi->set_material_override(mat);
    mi->set_cast_shadow(false);
    mi->set_visibility_range(0.0f, visible_to);
    // The quad lies face up; stood on edge it faces +z, turned about y it faces the road.
    glm::mat4 xf = glm::translate(glm::mat4(1.0f), at);
    if (facing_road) xf = glm::rotate(xf, PI, glm::vec3(0.0f, 1.0f, 0.0f));
    // Each rotate multiplies on the right, so this one acts on the quad first: it is stood upright
    // and only then turned to the road.
    xf = glm::rotate(xf, PI / 2.0f, glm::vec3(1.0f, 0.0f, 0.0f));
    mi->set_transform(xf);
    labels.push_back(mi);
    return mi;
}

// Needs the node in its final place. Without terrain_view, walk or add_person the matching part is
// left out and the rest is still built.
void PassengerShed::build(const TerrainData& terrain, TerrainView* terrain_view, WalkSpace* walk,
                          const AddPerson& add_person, const std::vector<Stop>& stops, float p_own_dist) {
    own_dist = p_own_dist;
    const glm::mat4 xf = global_transform();
    const float floor_y = xf[3].y;
    auto world_of = [&](glm::vec3 p) { return glm::vec3(xf * glm::vec4(p, 1.0f)); };
    // Ground height relative to the floor at a local (x, z), for an upright node; the retaining
    // walls and the test for the terrain cut both use it.
    auto ground = [&](glm::vec2 p) {
        const glm::vec3 w = world_of({p.x, 0.0f, p.y});
        return terrain.ground_at(w.x, w.z) - floor_y;
    };
    const float hw = W * 0.5f, hd = D * 0.5f;

    Stonework sw;
    sw.use("coping", Stonework::flat_mat("coping", {0.8f, 0.77f, 0.7f, 1.0f}, 0.85f));
    sw.use("post", Stonework::flat_mat("shed_post", {0.03f, 0.12f, 0.16f, 1.0f}, 0.5f, 0.0f, 0.5f));
    sw.use("tin", Stonework::flat_mat("shed_tin", {0.1f, 0.22f, 0.24f, 1.0f}, 0.45f, 0.0f, 0.6f));
    sw.use("tin_rib", Stonework::flat_mat("shed_tin_rib", {0.14f, 0.28f, 0.3f, 1.0f}, 0.4f, 0.0f, 0.6f));
    sw.use("iron", Stonework::flat_mat("bench_iron", {0.05f, 0.05f, 0.055f, 1.0f}, 0.5f, 0.0f, 0.5f));
    sw.use("steel", Stonework::flat_mat("shed_steel", {0.55f, 0.56f, 0.58f, 1.0f}, 0.3f, 0.0f, 0.9f));
    sw.use("tube", Stonework::flat_mat("shed_tube", {0.95f, 0.95f, 0.9f, 1.0f}, 0.4f, 1.6f));
    // The plain painted parts share one material that takes each box's colour: one draw.
    sw.use("paint", Stonework::paint_mat("shed_paint", 0.8f));
    // Keys found in the map become tinted "paint" boxes; other keys must be materials registered
    // above. The tint is cleared after use so that it does not carry over to the boxes that
    // follow.
    auto box = [&](const std::string& key, const glm::vec3& size, const glm::vec3& at, float yaw = 0.0f) {
        static const std::map<std::string, glm::vec4> paint = {
            {"wall_low", {0.3f, 0.06f, 0.05f, 1.0f}},
            {"wall_up", {0.72f, 0.66f, 0.5f, 1.0f}},
            {"wood", {0.33f, 0.2f, 0.1f, 1.0f}},
            {"board", {0.03f, 0.09f, 0.2f, 1.0f}},
            {"yellow", {0.8f, 0.58f, 0.03f, 1.0f}},
            {"green", {0.04f, 0.22f, 0.09f, 1.0f}},
            {"case_a", {0.25f, 0.13f, 0.06f, 1.0f}},
            {"case_b", {0.05f, 0.12f, 0.25f, 1.0f}},
            {"sack", {0.5f, 0.42f, 0.26f, 1.0f}},
            {"white", {0.85f, 0.85f, 0.82f, 1.0f}},
        };
        const auto it = paint.find(key);
        if (it == paint.end()) {
            sw.box(key, size, at, yaw);
            return;
        }
        sw.set_tint(it->second);
        sw.box("paint", size, at, yaw);
        sw.clear_tint();
    };

    // Platform, front kerb and its paint.
    box("paving", {W, 0.36f, D}, {0.0f, -0.18f, 0.0f});
    box("coping", {W + 0.2f, 0.12f, 0.22f}, {0.0f, -0.02f, -hd - 0.05f});
    // Nine blocks fill the kerb's whole length, and the odd count puts yellow at both ends. They
    // are 5 mm thicker than the kerb in both directions, so the paint stands just proud of it.
    const float blk = (W + 0.2f) / 9.0f;
    for (int k = 0; k < 9; ++k)
        box(k % 2 == 0 ? "yellow" : "iron", {blk, 0.125f, 0.225f},
               {-hw - 0.1f + (k + 0.5f) * blk, -0.02f, -hd - 0.05f});
    // Retaining walls on three sides, down to the ground.
    const glm::vec2 fl(-hw, -hd), bl(-hw, hd), br(hw, hd), fr(hw, -hd);
    sw.ground_wall("stone", "coping", fl, bl, 0.0f, ground, 0.45f, 0.0f);
    sw.ground_wall("stone", "coping", bl, br, 0.0f, ground, 0.45f, 0.0f);
    sw.ground_wall("stone", "coping", br, fr, 0.0f, ground, 0.45f, 0.0f);

    // Posts, base plates, brackets and beams.
    const float front_z = -hd + 0.75f, back_z = hd - 0.3f;
    const float front_h = 3.05f, back_h = 2.55f;
    const float post_x[3] = {-hw + 0.35f, 0.0f, hw - 0.35f};
    for (float x : post_x) {
        box("post", {0.11f, front_h, 0.11f}, {x, front_h * 0.5f, front_z});
        box("post", {0.11f, back_h, 0.11f}, {x, back_h * 0.5f, back_z});
        box("iron", {0.26f, 0.05f, 0.26f}, {x, 0.025f, front_z});
        box("iron", {0.26f, 0.05f, 0.26f}, {x, 0.025f, back_z});
        box("post", {0.06f, 0.06f, 0.62f}, {x, front_h - 0.36f, front_z + 0.26f});
    }
    box("post", {W - 0.5f, 0.1f, 0.08f}, {0.0f, front_h - 0.05f, front_z});
    box("post", {W - 0.5f, 0.1f, 0.08f}, {0.0f, back_h - 0.05f, back_z});

    // Back and side walls: red below, cream above, a coping cap.
    const float wz = hd - 0.14f;
    // The heights are fixed inside: red to 0.55, cream to 1.17, then the cap to 1.23. The low size
    // must therefore have a y of 0.55, and the y of `c` is not used.
    auto wall = [&](const glm::vec3& size_low, const glm::vec3& c) {
        box("wall_low", size_low, {c.x, 0.275f, c.z});
        box("wall_up", {size_low.x * 0.999f, 0.62f, size_low.z * 0.94f}, {c.x, 0.86f, c.z});
        box("coping", {size_low.x + 0.06f, 0.06f, size_low.z + 0.06f}, {c.x, 1.2f, c.z});
    };
    wall({W - 0.2f, 0.55f, 0.18f}, {0.0f, 0.0f, wz});
    for (float s : {-1.0f, 1.0f})
        wall({0.18f, 0.55f, D - 1.9f}, {s * (hw - 0.1f), 0.0f, 0.75f});

    // Benches along the back wall, sitters facing the road.
    const float bench_z = hd - 0.62f;
    for (float x : {-3.1f, 0.0f, 3.1f}) {
        for (float dz : {-0.14f, 0.0f, 0.14f})
            box("wood", {2.2f, 0.04f, 0.125f}, {x, 0.45f, bench_z + dz});
        // The back slats are on the +z side, so sitters look at the road. The seat slats end at
        // 0.47, the height that the seats and sitters below are given.
        box("wood", {2.2f, 0.11f, 0.035f}, {x, 0.7f, bench_z + 0.21f});
        box("wood", {2.2f, 0.11f, 0.035f}, {x, 0.86f, bench_z + 0.23f});
        for (float dx : {-0.98f, 0.0f, 0.98f}) {
            box("iron", {0.05f, 0.43f, 0.4f}, {x + dx, 0.215f, bench_z});
            box("iron", {0.05f, 0.52f, 0.045f}, {x + dx, 0.69f, bench_z + 0.22f});
        }
    }

    // Fare board on its legs against the back wall.
    const glm::vec3 board_c(-1.55f, 1.92f, wz - 0.03f);
    // The board stands in front of a slightly larger white box, which shows as a 4 cm border. Its
    // face is at wz - 0.055, and the lettering on it hangs at wz - 0.06.
    box("board", {1.9f, 1.15f, 0.05f}, board_c);
    box("white", {1.98f, 1.23f, 0.03f}, {board_c.x, board_c.y, wz});
    for (float x : {-2.3f, -0.8f})
        box("iron", {0.06f, 1.3f, 0.06f}, {x, 1.85f, wz + 0.05f});

    // The taxi sign at the up-road front corner.
    const glm::vec3 sign(hw + 0.55f, 2.52f, -hd - 0.35f);
    box("post", {0.07f, 2.7f, 0.07f}, {sign.x, 1.35f, sign.z});
    box("yellow", {0.78f, 0.4f, 0.045f}, sign);
    // Larger but thinner than the yellow plate at the same centre, so it shows only as a dark
    // frame around it.
    box("iron", {0.84f, 0.46f, 0.03f}, sign);

    // Clock, dust bin, water pot stand and luggage.
    box("iron", {0.34f, 0.34f, 0.05f}, {2.2f, 2.05f, wz - 0.03f});
    box("white", {0.28f, 0.28f, 0.055f}, {2.2f, 2.05f, wz - 0.035f});
    // Each layer of the clock comes a few millimetres nearer the road than the last. Seen from
    // there +x lies to the left, so the long hand up and the short one towards +x read nine
    // o'clock.
    box("iron", {0.015f, 0.11f, 0.06f}, {2.2f, 2.1f, wz - 0.038f});
    box("iron", {0.09f, 0.015f, 0.06f}, {2.245f, 2.05f, wz - 0.038f});
    box("green", {0.36f, 0.62f, 0.36f}, {hw - 0.55f, 0.31f, -hd + 1.25f});
    box("iron", {0.4f, 0.04f, 0.4f}, {hw - 0.55f, 0.64f, -hd + 1.25f});
    box("white", {0.2f, 0.1f, 0.012f}, {hw - 0.55f, 0.42f, -hd + 1.066f});
    box("iron", {0.42f, 0.52f, 0.42f}, {-hw + 0.62f, 0.26f, hd - 0.55f});
    box("steel", {0.075f, 0.1f, 0.075f}, {-hw + 0.46f, 0.57f, hd - 0.42f});
    box("case_a", {0.62f, 0.42f, 0.24f}, {1.55f, 0.21f, hd - 1.22f}, 0.25f);
    // Rests on the first case, whose top is at 0.42: 0.59 less half of 0.34.
    box("case_b", {0.5f, 0.34f, 0.2f}, {1.5f, 0.59f, hd - 1.22f}, 0.1f);
    box("sack", {0.5f, 0.34f, 0.4f}, {2.15f, 0.17f, hd - 1.3f}, -0.3f);
    box("iron", {0.16f, 0.03f, 0.03f}, {1.55f, 0.44f, hd - 1.22f}, 0.25f);

    // Tube light under the roof.
    box("iron", {1.3f, 0.05f, 0.09f}, {0.0f, back_h + 0.22f, 0.2f});
    box("tube", {1.2f, 0.035f, 0.035f}, {0.0f, back_h + 0.18f, 0.2f});

    // Fascia along the roof's front edge.
    const float slope = std::atan2(front_h - back_h, back_z - front_z);
    const float z0 = front_z - 0.85f, z1 = back_z + 0.45f;
    // The roof plane passes front_h + 0.1 above the front posts and keeps rising towards the road,
    // so at z0, 0.85 m further out, it is a little higher. The fascia hangs 0.26 m below that.
    const float fy = front_h + 0.1f - std::tan(slope) * (z0 - front_z) - 0.26f;
    box("board", {W + 0.9f, 0.46f, 0.05f}, {0.0f, fy, z0 + 0.03f});
    for (float dy : {-0.215f, 0.215f})
        box("yellow", {W + 0.9f, 0.035f, 0.055f}, {0.0f, fy + dy, z0 + 0.03f});
    sw.commit(this, VISIBLE_TO);

    // The sloping parts: roof, ribs and rafters in a frame tilted down to the back.
    const float roof_len = (z1 - z0) / std::cos(slope);
    const float zc = (z0 + z1) * 0.5f;
    const float yc = front_h + 0.1f - std::tan(slope) * (zc - front_z);
    auto* roof = add<Node3D>("Roof");
    roof->set_position({0.0f, yc, zc});
    // A positive turn about x lowers the +z end, the back. The node stands at the middle of the
    // sheet, so the boxes in it use simple centred coordinates.
    roof->set_rotation_euler({slope, 0.0f, 0.0f});
    // A second set, since this one is committed to the tilted node. It takes over the first set's
    // materials, so its boxes match.
    Stonework rw;
    rw.use("post", sw.material_of("post"));
    rw.use("tin", sw.material_of("tin"));
    rw.use("tin_rib", sw.material_of("tin_rib"));
    rw.box("tin", {W + 0.9f, 0.035f, roof_len}, {0.0f, 0.0f, 0.0f});
    for (int i = 0; i < 44; ++i)
        rw.box("tin_rib", {0.085f, 0.03f, roof_len + 0.02f}, {-hw - 0.42f + (i + 0.5f) * (W + 0.84f) / 44.0f, 0.028f, 0.0f});
    const float rafter_len = std::hypot(back_z - front_z, front_h - back_h) + 1.5f;
    // The rafters sit just under the roof sheet, centred between the post rows.
    const float mid_z = (front_z + back_z) * 0.5f + 0.1f;
    // Turns a horizontal offset from the roof's middle into one along the slope, the z of the
    // tilted frame.
    const float along = (mid_z - zc) / std::cos(slope);
    for (float x : post_x)
        rw.box("post", {0.08f, 0.1f, rafter_len}, {x, -0.08f, along});
    rw.commit(roof, VISIBLE_TO);

    // The round water pot on its stand.
    {
        auto clay = Material::standard({0.42f, 0.2f, 0.1f, 1.0f});
        clay->roughness = 0.95f;
        auto steel = Stonework::render_material(sw.material_of("steel"));
        // The parts stack by height: the stand ends at 0.52, the flattened pot spans 0.5 to 0.94,
        // the neck runs to 1.005, and the lid sits on it.
        const glm::vec3 pot(-hw + 0.62f, 0.72f, hd - 0.55f);
        auto* body = add<MeshInstance>("Pot", Primitives::sphere(0.24f, 16, 8));
        body->set_material_override(clay);
        body->set_scale({1.0f, 0.44f / 0.48f, 1.0f});
        body->set_position(pot);
        body->set_visibility_range(0.0f, POT_VISIBLE_TO);
        auto* neck = add<MeshInstance>("PotNeck", Primitives::cylinder(0.1f, 0.085f, 0.09f, 14));
        neck->set_material_override(clay);
        neck->set_position({pot.x, 0.96f, pot.z});
        neck->set_visibility_range(0.0f, POT_VISIBLE_TO);
        auto* lid = add<MeshInstance>("PotLid", Primitives::cylinder(0.02f, 0.115f, 0.05f, 14));
        lid->set_material_override(steel);
        lid->set_position({pot.x, 1.03f, pot.z});
        lid->set_visibility_range(0.0f, POT_VISIBLE_TO);
    }

    // Lettering.
    const glm::vec3 cream(0.92f, 0.88f, 0.72f), amber(0.9f, 0.68f, 0.1f), ink(0.03f, 0.03f, 0.03f);
    _label("YATRI SHED", {-1.9f, fy, z0 - 0.002f}, 0.0046f, cream, 72);
    _label("KATHGODAM TAXI STAND", {2.35f, fy, z0 - 0.002f}, 0.003f, amber, 72);
    _label("TAXI FARES", {-1.55f, 1.92f + 0.44f, wz - 0.06f}, 0.0026f, amber, 64);
    // Kept in the member as well as drawn. The limit of four rows matters here: at 0.165 m each
    // the fourth is at 1.665, and a fifth at 1.5 would crowd the footer at 1.44.
    rows = fare_rows(stops, own_dist);
    for (size_t i = 0; i < rows.size(); ++i)
        _label(rows[i], {-1.55f, 1.92f + 0.24f - 0.165f * i, wz - 0.06f}, 0.0019f, cream, 64);
    _label("Fare by distance  •  smooth ride, good tip", {-1.55f, 1.92f - 0.48f, wz - 0.06f}, 0.0013f,
           {0.7f, 0.74f, 0.8f}, 64);
    _label("TAXI", {sign.x, sign.y, sign.z - 0.026f}, 0.0042f, ink, 72);
    // The sign's other face, left unturned so that it reads from behind the shed.
    _label("TAXI", {sign.x, sign.y, sign.z + 0.026f}, 0.0042f, ink, 72, false, 120.0f);
    _label("USE ME", {hw - 0.55f, 0.42f, -hd + 1.058f}, 0.001f, {0.04f, 0.22f, 0.09f}, 64);

    // Cut the drawn ground where it would show through the floor.
    hole_cut = false;
    if (terrain_view) {
        bool under = false;
        for (int i = 0; i < 7 && !under; ++i)
            for (int j = 0; j < 4; ++j)
                if (ground({-hw + W * i / 6.0f, -hd + D * j / 3.0f}) > -0.05f) {
                    under = true;
                    break;
                }
        // Cut only when a sample finds ground higher than 5 cm below the floor. The opening is a
        // little smaller than the platform, so its rim stays covered.
        if (under) {
            glm::vec2 ax(xf[0].x, xf[0].z);
            ax = glm::length(ax) > 1e-5f ? glm::normalize(ax) : glm::vec2(1.0f, 0.0f);
            hole_cut = terrain_view->add_hole({xf[3].x, xf[3].z}, ax, {hw - 0.1f, hd - 0.05f});
        }
    }

    if (walk) {
        // Skipped when the floor was already registered by itself, which would otherwise put a
        // second one in the same place.
        if (!floor_laid) walk->add_floor(xf, {-hw, -hd, W, D}, 0.0f);
        walk->add_wall(xf, {-hw + 0.1f, wz}, {hw - 0.1f, wz});
        walk->add_wall(xf, {-hw + 0.1f, -0.2f}, {-hw + 0.1f, wz});
        walk->add_wall(xf, {hw - 0.1f, -0.2f}, {hw - 0.1f, wz});
        for (float x : post_x)
            walk->add_post(xf, {x, front_z}, 0.12f);
        walk->add_post(xf, {hw - 0.55f, -hd + 1.25f}, 0.26f);
        // One round post stands for the whole pile of luggage.
        walk->add_post(xf, {1.7f, hd - 1.25f}, 0.5f);
        // These two places are free for the player: the sitters placed below are at -3.75, -2.55,
        // 0.7 and 3.35, at least a metre away. Moving either list means checking the other.
        walk->add_seat(xf, {-0.75f, 0.47f, hd - 0.6f}, 0.0f);
        walk->add_seat(xf, {2.35f, 0.47f, hd - 0.6f}, 0.0f);
    }

    // The people waiting, turned with the shed.
    waiting = 0;
    if (add_person) {
        // People face -z at a turn of zero, so the direction of the shed's +z axis makes them look
        // at the road.
        const float yaw0 = std::atan2(xf[2].x, xf[2].z); // facing the road
        // Passes on the registry's answer, and `waiting` counts only those it accepted.
        auto posed = [&](const char* kind, const glm::vec3& at, float yaw, float seat_h) {
            PlacedPerson p;
            p.kind = kind;
            p.at = at;
            p.yaw = yaw;
            p.seat_h = seat_h;
            return add_person(p);
        };
        for (float x : {-3.75f, -2.55f, 0.7f, 3.35f})
            if (posed("bench", world_of({x, 0.0f, hd - 0.6f}), yaw0, 0.47f)) ++waiting;
        struct Standing {
            const char* clip;
            const char* kind;
            glm::vec2 at;
            float turn;
        };
        const Standing standing[] = {{"phone", "clip", {-1.4f, -0.55f}, 0.35f},
                                     {"text", "clip", {2.6f, -0.9f}, -0.5f},
                                     {"idle", "clip", {-4.2f, -1.2f}, 0.9f},
                                     {"idle", "kid_clip", {0.9f, -1.55f}, 0.1f}};
        for (const Standing& s : standing) {
            PlacedPerson p;
            p.kind = s.kind;
            p.clip = s.clip;
            p.at = world_of({s.at.x, 0.0f, s.at.y});
            p.yaw = yaw0 + s.turn;
            if (add_person(p)) ++waiting;
        }
        if (posed("chai", world_of({4.0f, 0.0f, -0.2f}), yaw0 - 0.6f, 0.46f)) ++waiting;
    }
    (void)snap_quarter;
}

} // namespace hv
