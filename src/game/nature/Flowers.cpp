/*
 * Plants flower clumps along the road, around villages, viewpoints, the temple and the lakefront,
 * and sets palms on the shore. _roadside and _beds choose places and pass each clump through _add,
 * which only collects it in _pending by ground chunk; _flush then turns every chunk into one
 * instanced batch and empties the collection. _palms works apart from that store and bakes its
 * trees into three merged meshes. One random stream, _rng, runs through the planting steps, so
 * changing their order or the number of draws moves what is planted afterwards.
 */
#include "game/nature/Flowers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "game/places/Hamlets.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"
#include "game/terrain/WalkSpace.h"

namespace hv {

namespace {

constexpr float TAU = 6.2831853f;

// Builds a turn about the vertical with separate widths and heights, column by column. A quarter
// turn sends the model's +x to world -z, the same sense as the yaw axes used for the sites below.
glm::mat4 turned_scaled(const glm::vec3& pos, float turn, float across, float up) {
    const float c = std::cos(turn), s = std::sin(turn);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(across * c, 0.0f, -across * s, 0.0f);
    m[1] = glm::vec4(0.0f, up, 0.0f, 0.0f);
    m[2] = glm::vec4(across * s, 0.0f, across * c, 0.0f);
    m[3] = glm::vec4(pos, 1.0f);
    return m;
}

// A flat-shaded triangle: its own three corners with the face's normal.
void flat_tri(Mesh& m, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& outward) {
    // The cross product gives the normal for the order a, b, c. When it points away from outward,
    // the normal is negated and b and c swap places, so winding and normal stay in agreement and
    // callers need not care about corner order. A triangle with no area gets an upward normal
    // instead of a division by zero.
    glm::vec3 n = glm::cross(b - a, c - a);
    const float l = glm::length(n);
    n = l > 1e-8f ? n / l : glm::vec3(0.0f, 1.0f, 0.0f);
    const bool flip = glm::dot(n, outward) < 0.0f;
    if (flip) n = -n;
    const uint32_t base = uint32_t(m.positions.size());
    m.positions.insert(m.positions.end(), {a, flip ? c : b, flip ? b : c});
    m.normals.insert(m.normals.end(), {n, n, n});
    m.uvs.insert(m.uvs.end(), {glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f)});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

} // namespace

// Builds one palm shape with its foot at the origin, from its own generator, so the same height,
// bend and seed give the same shape and the planting stream is left untouched.
Flowers::PalmMesh Flowers::palm_mesh(float height, float bend, uint64_t seed) {
    Rng rng(seed);
    auto r = [&](float lo, float hi) { return float(rng.randf_range(lo, hi)); };
    PalmMesh out;
    out.trunk = std::make_shared<Mesh>();
    out.fronds = std::make_shared<Mesh>();
    out.nuts = std::make_shared<Mesh>();
    out.trunk->name = "palm_trunk";
    out.fronds->name = "palm_fronds";
    out.nuts->name = "palm_nuts";

    // Trunk: ten rings of seven points leaning towards +x.
    const int rings = 10, around = 7;
    std::vector<glm::vec3> ring_c(rings);
    std::vector<std::vector<glm::vec3>> pts(rings, std::vector<glm::vec3>(around));
    for (int i = 0; i < rings; ++i) {
        const float t = float(i) / float(rings - 1);
        // The sideways shift grows with the square of the height, so the trunk leaves the ground
        // upright and curves more towards the top. With bend 1.3 it has moved 0.325 m at half
        // height. The last ring is centred exactly on the crown, where the fronds start.
        ring_c[size_t(i)] = glm::vec3(bend * t * t, height * t, 0.0f);
        // The radius narrows from 0.26 m to 0.14 m, with a ripple of up to 6 percent along the
        // trunk.
        const float rad = (0.26f + (0.14f - 0.26f) * t) * (1.0f + 0.06f * std::sin(40.0f * t));
        for (int s = 0; s < around; ++s) {
            const float a = float(s) / float(around) * TAU;
            pts[size_t(i)][size_t(s)] = ring_c[size_t(i)] + glm::vec3(std::cos(a) * rad, 0.0f, std::sin(a) * rad);
        }
    }
    for (int i = 0; i + 1 < rings; ++i)
        for (int s = 0; s < around; ++s) {
            const glm::vec3& a = pts[size_t(i)][size_t(s)];
            const glm::vec3& b = pts[size_t(i)][size_t((s + 1) % around)];
            const glm::vec3& c = pts[size_t(i + 1)][size_t((s + 1) % around)];
            const glm::vec3& d = pts[size_t(i + 1)][size_t(s)];
            // From the middle of the trunk segment to the middle of the quad: this tells flat_tri
            // which side is outside, even where the trunk leans.
            const glm::vec3 out_dir = (a + b + c + d) * 0.25f - (ring_c[size_t(i)] + ring_c[size_t(i + 1)]) * 0.5f;
            flat_tri(*out.trunk, a, b, c, out_dir);
            flat_tri(*out.trunk, a, c, d, out_dir);
        }

    // Fronds: fifteen drooping strips of five segments from the crown.
    const glm::vec3 crown(bend, height, 0.0f);
    Mesh& f = *out.fronds;
    for (int k = 0; k < 15; ++k) {
        const float heading = float(k) / 15.0f * TAU + r(-0.15f, 0.15f);
        const float lift = r(-0.15f, 0.75f);
        const float length = r(2.9f, 3.8f);
        const glm::vec3 o(std::cos(heading), 0.0f, std::sin(heading));
        const glm::vec3 side(-o.z, 0.0f, o.x);
        glm::vec3 near_c = crown;
        float near_w = 0.1f;
        for (int j = 0; j < 5; ++j) {
            const float t0 = float(j) / 5.0f, t1 = float(j + 1) / 5.0f;
            // The height along a frond is length * (lift * t - 0.95 * t * t). With the strongest
            // lift, 0.75, it rises until t is about 0.39 and still ends 0.2 lengths below the
            // crown; with -0.15 it falls from the start and ends 1.1 lengths below.
            const glm::vec3 far_c =
                crown + o * length * t1 + glm::vec3(0.0f, length * (lift * t1 - 0.95f * t1 * t1), 0.0f);
            // Half the strip's width: about 0.66 m at t = 0.4, shrinking to 0.05 m at the tip. The
            // min stops the sine at pi, since beyond it the width would turn negative and the
            // strip would cross over itself.
            const float far_w = 0.62f * std::sin(3.14159265f * std::min(1.1f * t1, 1.0f)) + 0.05f;
            const uint32_t base = uint32_t(f.positions.size());
            f.positions.insert(f.positions.end(), {near_c - side * near_w, near_c + side * near_w, far_c + side * far_w,
                                                   far_c - side * far_w});
            f.uvs.insert(f.uvs.end(), {{t0, 0.0f}, {t0, 1.0f}, {t1, 1.0f}, {t1, 0.0f}});
            // Every corner gets a straight upward normal whatever the droop, so the shading does
            // not break at the segment joints.
            f.normals.insert(f.normals.end(), 4, glm::vec3(0.0f, 1.0f, 0.0f));
            f.indices.insert(f.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            // The far edge becomes the next segment's near edge, which leaves no gap between the
            // segments.
            near_c = far_c;
            near_w = far_w;
        }
    }

    // Nuts: five small octahedra under the crown.
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) / 5.0f * TAU + 0.4f;
        const glm::vec3 c = crown + glm::vec3(0.28f * std::cos(a), -0.32f, 0.28f * std::sin(a));
        const float s = 0.15f, u = 1.15f * 0.15f;
        const glm::vec3 ring[4] = {c + glm::vec3(s, 0, 0), c + glm::vec3(0, 0, s), c + glm::vec3(-s, 0, 0),
                                   c + glm::vec3(0, 0, -s)};
        const glm::vec3 top = c + glm::vec3(0, u, 0), bottom = c - glm::vec3(0, u, 0);
        for (int e = 0; e < 4; ++e) {
            const glm::vec3& p = ring[e];
            const glm::vec3& q = ring[(e + 1) % 4];
            flat_tri(*out.nuts, p, q, top, (p + q + top) / 3.0f - c);
            flat_tri(*out.nuts, q, p, bottom, (p + q + bottom) / 3.0f - c);
        }
    }
    out.trunk->finalize();
    out.fronds->finalize();
    out.nuts->finalize();
    return out;
}

// Answers whether a point lies on something built, or on a site where something will be. The walk
// space is asked first; the temple and deck tests then use fixed rectangles in each site's own
// axes.
bool Flowers::_built_on(float x, float z) const {
    if (ground.walk && ground.walk->on_built(x, z)) return true;
    // The temple court with the stairs before its gate, and the view decks, are
    // built later in the boot than the flowers: their sites answer for them.
    auto local = [&](const glm::vec3& at, float yaw) {
        // Turns the world offset back by the site's yaw. This is the inverse of the ax and az axes
        // in _beds, so both must keep the same sign convention or the court would be tested at the
        // wrong angle.
        const glm::vec2 d(x - at.x, z - at.z);
        return glm::vec2(d.x * std::cos(yaw) - d.y * std::sin(yaw), d.x * std::sin(yaw) + d.y * std::cos(yaw));
    };
    // A temple position of exactly zero stands for no chosen site, and the court test is then
    // skipped.
    if (ground.temple_pos != glm::vec3(0.0f)) {
        const glm::vec2 l = local(ground.temple_pos, ground.temple_yaw);
        if (l.x >= COURT_MIN.x && l.x <= COURT_MAX.x && l.y >= COURT_MIN.y && l.y <= COURT_MAX.y) return true;
        // The stairs take a strip 24 m long in front of the court, as wide as the gate plus 0.7 m
        // on each side.
        if (std::fabs(l.x - GATE_X) <= GATE_W * 0.5f + 0.7f && l.y < COURT_MIN.y && l.y > COURT_MIN.y - 24.0f)
            return true;
    }
    for (const Viewpoint& vp : ground.viewpoints) {
        if (!vp.deck) continue;
        // A deck is 12 x 5.6 m about its site.
        const glm::vec2 l = local(vp.deck->pos, vp.deck->yaw);
        if (std::fabs(l.x) <= 6.0f && std::fabs(l.y) <= 2.8f) return true;
    }
    return false;
}
// Without a water_depth function no point counts as lake. Films of water up to 2 cm still count as
// dry ground.
bool Flowers::_lake(float x, float z) const { return ground.water_depth && ground.water_depth(x, z) > 0.02f; }
// A patch of this radius would reach into the lake.
bool Flowers::_shore(const glm::vec3& c, float r) const {
    if (_lake(c.x, c.z)) return true;
    // Besides the centre, eight points on the rim are tested, 45 degrees apart.
    for (int k = 0; k < 8; ++k) {
        const float a = TAU * float(k) / 8.0f;
        if (_lake(c.x + r * std::cos(a), c.z + r * std::sin(a))) return true;
    }
    return false;
}
bool Flowers::_road(float x, float z) const { return _terrain && _terrain->on_road(x, z); }

void Flowers::build(const TerrainData* terrain) {
    _terrain = terrain;
    // Reseeding here makes the draws of each build start from the same place, whatever was drawn
    // before.
    _rng.seed(SEED);
    std::string code;
    if (!terrain || !Vfs::main().exists(SHEET) || !Vfs::main().read(SHADER, code) || code.empty()) {
        Log::warning("Flowers: sheet or shader missing");
        return;
    }
    std::shared_ptr<Texture> sheet = Texture::load(SHEET);
    if (!sheet) {
        Log::warning("Flowers: sheet or shader missing");
        return;
    }
    _material = Material::shader("Flowers", code);
    _material->set_texture("sheet", sheet);
    _material->set_float("kinds", float(KINDS));
    _material->double_sided = true;
    _material->cast_shadow = false;

    // Two upright quads crossed at right angles, a metre wide and a metre high.
    _clump_mesh = std::make_shared<Mesh>();
    _clump_mesh->name = "flower_clump";
    for (int k = 0; k < 2; ++k) {
        // Half a width to each side of the middle, so a clump turns about its own stem line. The
        // foot is at y = 0 with v = 1 and the top at y = 1 with v = 0, which puts the picture's
        // lower edge on the ground.
        const glm::vec3 d = k == 0 ? glm::vec3(0.5f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 0.5f);
        const glm::vec3 up(0.0f, 1.0f, 0.0f);
        const uint32_t base = uint32_t(_clump_mesh->positions.size());
        _clump_mesh->positions.insert(_clump_mesh->positions.end(), {-d, d, d + up, -d + up});
        _clump_mesh->uvs.insert(_clump_mesh->uvs.end(), {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}});
        _clump_mesh->indices.insert(_clump_mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    _clump_mesh->normals.assign(_clump_mesh->positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    _clump_mesh->finalize();

    _roadside();
    _beds();
    // Must follow _roadside and _beds: the clumps they add have no batch, and so are not drawn,
    // until this runs.
    _flush();
    _palms();
    Log::info(strf("flowers: %zu clumps in %zu chunks, %zu palms", clumps, chunks, palms));
}

// The first kind is listed twice, so an even pick from the three entries gives it two times in
// three and the second kind once. _roadside picks with bounded(3) and relies on exactly three
// entries.
std::vector<int> Flowers::_draw_kinds() {
    const int first = int(_rng.bounded(KINDS));
    const int offset = 1 + int(_rng.bounded(5));
    return {first, first, (first + offset) % KINDS};
}

void Flowers::_add(const glm::vec3& pos, int kind, float size) {
    // The height comes from the terrain and pos.y is ignored, so callers may offset a centre
    // sideways without following the slope. The 3 cm of sinking hides the lower edge on uneven
    // ground.
    const float y = _terrain->height_at(pos.x, pos.z) - 0.03f;
    const float turn = _rand(0.0f, TAU);
    const float factor = _rand(0.85f, 1.15f);
    const glm::vec3 at(pos.x, y, pos.z);
    // floor, not a plain cast, which would round towards zero and merge the cells on both sides of
    // each axis into one of double width.
    const std::pair<int, int> key{int(std::floor(pos.x / CHUNK_M)), int(std::floor(pos.z / CHUNK_M))};
    auto it = _pending.find(key);
    if (it == _pending.end()) {
        // Remembers the chunks in the order they were first planted, and _flush creates its
        // batches in that order.
        _order.push_back(key);
        it = _pending.emplace(key, std::vector<Clump>{}).first;
    }
    it->second.push_back({turned_scaled(at, turn, size, size * factor), kind});
    clump_feet.push_back({pos.x, pos.z});
    ++clumps;
}

// Scatters clumps over a disc without testing the ground under each of them; callers check the
// site before calling. With no kinds given, the patch draws its own mix once and keeps it for all
// its clumps.
void Flowers::_patch(const glm::vec3& centre, float radius, int count, std::vector<int> kinds) {
    if (kinds.empty()) kinds = _draw_kinds();
    for (int i = 0; i < count; ++i) {
        const float angle = _rand(0.0f, TAU);
        const float u = _rand(0.0f, 1.0f);
        // The square root spreads the clumps evenly by area. A draw of 0.25 gives half the radius,
        // and that inner disc holds a quarter of the area; using u directly would crowd the
        // middle.
        const float r = radius * std::sqrt(u);
        const int kind = kinds[_rng.bounded(uint32_t(kinds.size()))];
        const float size = _rand(0.55f, 0.95f);
        _add(centre + glm::vec3(r * std::cos(angle), 0.0f, r * std::sin(angle)), kind, size);
    }
}

void Flowers::_roadside() {
    const float total = ground.road_length;
    float d = 260.0f;
    // Strips start at least 260 m from the road's beginning and more than 120 m before its end. As
    // a strip is at most about 90 m long, it still finishes on the road, and a road of 380 m or
    // less gets none.
    while (d < total - 120.0f) {
        Strip strip;
        strip.start = d;
        strip.length = _rand(35.0f, 90.0f);
        const int sides = int(_rng.bounded(3)); // 0 left, 1 right, 2 both
        const std::vector<int> kinds = _draw_kinds();
        for (float s = 0.0f; s < strip.length;) {
            // Where the road gives no point, or no road_at is set, nothing is planted, but s still
            // advances below, so the loop ends.
            if (auto rp = ground.road_at ? ground.road_at(d + s) : std::nullopt) {
                const glm::vec3 along = rp->dir;
                const glm::vec3 right(-along.z, 0.0f, along.x);
                for (int side : {-1, 1}) {
                    if (sides == 0 && side != -1) continue;
                    if (sides == 1 && side != 1) continue;
                    const float dist = _rand(5.3f, 7.6f);
                    const float jitter = _rand(-0.7f, 0.7f);
                    const glm::vec3 across = right * float(side);
                    const glm::vec3 p = rp->pos + across * dist + along * jitter;
                    const glm::vec3 out = p + across * 0.8f;
                    // Compares the ground here with the ground 0.8 m further from the road; a
                    // height difference of 0.75 m or more, up or down, counts as a bank and stays
                    // bare.
                    const bool gentle =
                        std::abs(_terrain->height_at(out.x, out.z) - _terrain->height_at(p.x, p.z)) < 0.75f;
                    const int kind = kinds[_rng.bounded(3)];
                    const float size = _rand(0.55f, 0.9f);
                    if (gentle && !_lake(p.x, p.z)) {
                        _add(p, kind, size);
                        ++strip.planted;
                    }
                }
            }
            s += _rand(0.8f, 1.7f);
        }
        // A strip is recorded even if planted stayed 0, so the list shows where strips were tried.
        strips.push_back(strip);
        d += strip.length + _rand(420.0f, 1100.0f);
    }
}

void Flowers::_beds() {
    // The villages' and camps' beds: round each centre and before each house.
    if (ground.hamlets)
        for (const Hamlets::Bed& b : ground.hamlets->flower_spots) {
            if (_built_on(b.centre.x, b.centre.z) || _lake(b.centre.x, b.centre.z)) continue;
            _patch(b.centre, b.radius, b.count);
        }
    for (const Viewpoint& vp : ground.viewpoints) {
        for (int k = 0; k < 9; ++k) {
            const float a = float(k) / 9.0f * TAU + _rand(-0.2f, 0.2f);
            const float dist = _rand(9.0f, 15.0f);
            const glm::vec3 p = vp.pos + glm::vec3(std::cos(a) * dist, 0.0f, std::sin(a) * dist);
            if (_built_on(p.x, p.z) || _lake(p.x, p.z) || _road(p.x, p.z)) continue;
            _patch(p, 1.6f, 9);
        }
    }
    // The temple is built on its chosen site later in the boot; its ring is planted now.
    if (ground.temple || ground.temple_pos != glm::vec3(0.0f)) {
        const float yaw = ground.temple_yaw;
        const glm::vec3 origin = ground.temple_pos;
        // The temple's own axes: x across its front, z from the road (forward is -z).
        const glm::vec3 ax(std::cos(yaw), 0.0f, -std::sin(yaw)), az(std::sin(yaw), 0.0f, std::cos(yaw));
        // The ring runs 2.4 m outside the court on all four sides, with beds 2.6 m apart. The
        // small tolerance in the loops keeps the last bed when repeated adding lands slightly
        // beyond the edge.
        const glm::vec2 lo = COURT_MIN - glm::vec2(2.4f), hi = COURT_MAX + glm::vec2(2.4f);
        std::vector<glm::vec2> points;
        for (float x = lo.x; x <= hi.x + 1e-4f; x += 2.6f) {
            points.push_back({x, lo.y});
            points.push_back({x, hi.y});
        }
        for (float z = lo.y; z <= hi.y + 1e-4f; z += 2.6f) {
            points.push_back({lo.x, z});
            points.push_back({hi.x, z});
        }
        for (const glm::vec2& l : points) {
            // Leaves the gate side open: beds within half the gate's width plus 1.6 m of its
            // middle are skipped, a little wider than the stair strip in _built_on, so blooms do
            // not crowd the steps.
            if (l.y < 0.0f && std::abs(l.x - GATE_X) <= GATE_W * 0.5f + 1.6f) continue;
            const glm::vec3 p = origin + ax * l.x + az * l.y;
            if (_built_on(p.x, p.z) || _lake(p.x, p.z) || _road(p.x, p.z)) continue;
            temple_beds.push_back({p.x, p.z});
            // Passing a list bypasses the random mix. Kind 0 appears twice, so it makes up about
            // half of the clumps.
            _patch(p, 1.1f, 7, {0, 0, 2, 5});
        }
    }
    if (ground.lakefront) {
        const Site& s = *ground.lakefront;
        const glm::vec3 a(std::cos(s.yaw), 0.0f, -std::sin(s.yaw));
        const glm::vec3 b(-std::sin(s.yaw), 0.0f, -std::cos(s.yaw));
        for (int i = 0; i < 16; ++i) {
            // Sixteen places from -17 m to 17 m along the front, about 2.27 m apart, each with a
            // patch in two rows.
            const float x = -17.0f + 34.0f * float(i) / 15.0f;
            for (float depth : {4.6f, 6.4f}) {
                const glm::vec3 p = s.pos + a * x + b * depth;
                if (_built_on(p.x, p.z) || _shore(p, 1.0f)) continue;
                _patch(p, 1.0f, 5);
            }
        }
        for (int k = 0; k < 14; ++k) {
            // Integer halving pairs the steps: k = 0 and 1 give 13 m and -13 m, k = 2 and 3 give
            // 18 m and -18 m, up to 43 m on both sides.
            const float x = (13.0f + 5.0f * float(k / 2)) * (k % 2 == 0 ? 1.0f : -1.0f);
            const glm::vec3 p = s.pos + a * x + b * 2.5f;
            if (_built_on(p.x, p.z) || _shore(p, 1.4f)) continue;
            _patch(p, 1.4f, 7);
        }
    }
}

void Flowers::_flush() {
    for (const std::pair<int, int>& key : _order) {
        const std::vector<Clump>& list = _pending[key];
        if (list.empty()) continue;
        // The batch stands at the mean of its clumps and each instance stores only its offset from
        // there. Both halves must use the same mean, or the whole chunk would shift.
        glm::vec3 mean(0.0f);
        for (const Clump& c : list)
            mean += glm::vec3(c.transform[3]);
        mean /= float(list.size());
        auto* b =
            add<InstancedBatch>("Flowers_" + std::to_string(key.first) + "_" + std::to_string(key.second), _clump_mesh);
        b->set_material(_material);
        b->set_position(mean);
        b->set_cast_shadow(false);
        b->set_visibility_range(0.0f, BAND_M);
        b->set_meta("range0", double(BAND_M));
        b->set_instance_count(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            InstancedBatch::Instance one;
            one.transform = list[i].transform;
            one.transform[3] = glm::vec4(glm::vec3(list[i].transform[3]) - mean, 1.0f);
            // The clump's kind travels to the flower shader in the first custom value; all the
            // kinds share one mesh and one material.
            one.custom = glm::vec4(float(list[i].kind), 0.0f, 0.0f, 0.0f);
            b->set_instance(i, one);
        }
        ++chunks;
    }
    _pending.clear();
    _order.clear();
}

void Flowers::_palms() {
    // Without a lakefront site or a frond picture there are no palms at all, including those at
    // the boat-hire stations.
    if (!ground.lakefront || !Vfs::main().exists(FROND)) return;
    std::shared_ptr<Texture> frond = Texture::load(FROND);
    if (!frond) return;
    auto bark = Material::standard(glm::vec4(0.2f, 0.15f, 0.1f, 1.0f));
    bark->roughness = 0.95f;
    // The leaves cut their shape out of the frond picture; without the shader
    // they draw the plain tinted picture.
    std::string leaf_code;
    std::shared_ptr<Material> leaves;
    if (Vfs::main().read(FROND_SHADER, leaf_code) && !leaf_code.empty()) {
        leaves = Material::shader("PalmLeaves", leaf_code);
        leaves->set_texture("frond_tex", frond);
    } else {
        leaves = Material::standard();
        leaves->albedo_texture = frond;
    }
    leaves->albedo = glm::vec4(0.8f, 0.86f, 0.72f, 1.0f);
    leaves->double_sided = true;
    leaves->roughness = 0.8f;
    auto nut = Material::standard(glm::vec4(0.16f, 0.2f, 0.06f, 1.0f));
    nut->roughness = 0.7f;
    const PalmMesh meshes[3] = {palm_mesh(8.2f, 1.3f, 1), palm_mesh(9.6f, -0.9f, 2), palm_mesh(7.0f, 2.0f, 3)};

    const Site& s = *ground.lakefront;
    const glm::vec3 a(std::cos(s.yaw), 0.0f, -std::sin(s.yaw));
    const glm::vec3 b(-std::sin(s.yaw), 0.0f, -std::cos(s.yaw));
    std::vector<glm::vec3> spots;
    for (int k = 0; k < 12; ++k) {
        // Pairs go outwards as in the lakefront beds, 7.5 m apart. The jitter is added before the
        // sign, so the nearest palm on either side stays at least 12 m from the middle.
        const float x = (13.5f + 7.5f * float(k / 2) + _rand(-1.5f, 1.5f)) * (k % 2 == 0 ? 1.0f : -1.0f);
        const float depth = _rand(1.5f, 4.5f);
        spots.push_back(s.pos + a * x + b * depth);
    }
    // Two palms flank each boat-hire station, a little inland of its sign.
    for (const Station& st : ground.stations) {
        // The station's direction is flat, with its y holding world z; across is that direction
        // turned by a quarter, along the shore.
        const glm::vec3 inland(st.dir.x, 0.0f, st.dir.y), across(-st.dir.y, 0.0f, st.dir.x);
        for (float s : {-5.0f, 5.0f}) {
            const float in = _rand(1.0f, 3.0f);
            spots.push_back(st.shore + across * s + inland * in);
        }
    }

    // Each palm is one of three shapes; every palm's copy of a surface goes into
    // one mesh, so the whole shore costs three draws (trunks, fronds, nuts).
    std::vector<std::pair<int, glm::mat4>> placed;
    for (const glm::vec3& p : spots) {
        // Rejected spots are dropped before the shape, turn and scale are drawn, and they leave no
        // obstacle behind. An accepted palm is entered in obstacles, palm_spots and the count
        // together, so the three agree.
        if (_lake(p.x, p.z) || _built_on(p.x, p.z) || _road(p.x, p.z)) continue;
        const glm::vec3 at(p.x, _terrain->height_at(p.x, p.z) - 0.15f, p.z);
        const int which = int(_rng.bounded(3));
        const float turn = _rand(0.0f, TAU);
        const float scale = _rand(0.9f, 1.15f);
        placed.push_back({which, turned_scaled(at, turn, scale, scale)});
        if (ground.obstacles) ground.obstacles->push_back({p.x, p.z, PALM_R});
        palm_spots.push_back({p.x, p.z});
        ++palms;
    }
    if (placed.empty()) return;
    glm::vec3 mean(0.0f);
    for (const auto& one : placed)
        mean += glm::vec3(one.second[3]);
    mean /= float(placed.size());
    const std::shared_ptr<Material> surfaces[3] = {bark, leaves, nut};
    const char* names[3] = {"palm_trunk", "palm_fronds", "palm_nuts"};
    for (int part = 0; part < 3; ++part) {
        auto merged = std::make_shared<Mesh>();
        merged->name = names[part];
        for (const auto& [which, xf] : placed) {
            const PalmMesh& shape = meshes[which];
            const Mesh& src = part == 0 ? *shape.trunk : (part == 1 ? *shape.fronds : *shape.nuts);
            glm::mat4 local = xf;
            // Vertices are baked relative to the mean, and the batch's position below adds it
            // back; the single instance therefore needs only the identity.
            local[3] = glm::vec4(glm::vec3(xf[3]) - mean, 1.0f);
            // Turned and scaled the same way on every axis: the normals only turn.
            const glm::mat3 turn = glm::mat3(local) / local[1][1];
            // Taken before this palm's vertices are appended. Its indices count from zero, so each
            // one is moved up by the number of vertices already merged; otherwise every palm would
            // point at the first one's vertices.
            const uint32_t base = uint32_t(merged->positions.size());
            for (const glm::vec3& v : src.positions)
                merged->positions.push_back(glm::vec3(local * glm::vec4(v, 1.0f)));
            for (const glm::vec3& n : src.normals)
                merged->normals.push_back(turn * n);
            merged->uvs.insert(merged->uvs.end(), src.uvs.begin(), src.uvs.end());
            for (uint32_t i : src.indices)
                merged->indices.push_back(base + i);
        }
        merged->finalize();
        auto* batch = add<InstancedBatch>("Palm_" + std::to_string(part), merged);
        batch->set_material(surfaces[part]);
        batch->set_position(mean);
        batch->set_visibility_range(0.0f, PALM_SEE_M);
        batch->set_instance_count(1);
        InstancedBatch::Instance one;
        one.transform = glm::mat4(1.0f);
        batch->set_instance(0, one);
    }
}

} // namespace hv
