/*
 * Builds, moves and draws the birds: circling flocks and lone birds, birds perched in trees, and
 * small parties that cross ahead of the vehicle. build must come first, since step and draw do
 * nothing without the model. After that process steps every group and then draws, and each step
 * leaves a transform, a wing angle and a fold flag in every bird it moves. draw reads just those,
 * plus head angles and colours, and sorts the birds into one instanced batch per part mesh. The
 * vehicle is known only through the threat callback, which startles perched birds and steers the
 * parties.
 */
#include "game/nature/Birds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Model.h"
#include "game/nature/Forest.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265f;
constexpr float TAU = 6.2831853f;

// Height and crown radius of a tree kind at scale 1; seat_birds multiplies both by the tree's own
// scale.
struct Dims {
    const char* kind;
    float height, crown;
};
constexpr Dims TREE_DIMS[] = {
    {"ph_fir_hero", 8.83f, 2.5f}, {"ph_fir_mid", 8.83f, 2.5f}, {"ph_island", 5.03f, 2.4f},
    {"conifer_a", 8.78f, 3.5f},   {"conifer_b", 8.78f, 3.45f},
};
// Null for an unlisted kind, which read_forest takes as a reason to skip the whole group.
const Dims* dims(const std::string& k) {
    for (const Dims& d : TREE_DIMS)
        if (k == d.kind) return &d;
    return nullptr;
}

// Body colour first, wing colour second, picked by a bird's colour index modulo 4.
const std::array<std::pair<glm::vec3, glm::vec3>, 4> SPECIES = {{
    {{0.42f, 0.22f, 0.1f}, {0.2f, 0.12f, 0.07f}},
    {{0.23f, 0.3f, 0.1f}, {0.14f, 0.18f, 0.07f}},
    {{0.15f, 0.2f, 0.33f}, {0.09f, 0.12f, 0.22f}},
    {{0.3f, 0.26f, 0.2f}, {0.18f, 0.15f, 0.11f}},
}};

// A frame whose -z looks along `dir` with the world's up, rolled about its own z.
glm::mat3 facing(const glm::vec3& dir, float roll) {
    glm::vec3 z = -dir;
    // A zero direction would make normalize divide by zero, so the frame falls back to looking
    // along -z.
    if (glm::length(z) < 1e-6f) z = glm::vec3(0.0f, 0.0f, 1.0f);
    z = glm::normalize(z);
    glm::vec3 x = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), z);
    // Looking straight up or down leaves no cross product with the world's up, so the x axis
    // stands in.
    x = glm::length(x) < 1e-6f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::normalize(x);
    const glm::vec3 y = glm::cross(z, x);
    glm::mat3 m(x, y, z);
    if (roll != 0.0f) m = m * glm::mat3(glm::rotate(glm::mat4(1.0f), roll, glm::vec3(0, 0, 1)));
    return m;
}

// The scale goes into the basis alone, so a bird's size never shifts its position.
glm::mat4 place(const glm::mat3& b, const glm::vec3& p, float s) {
    glm::mat4 m(glm::mat3(b * s));
    m[3] = glm::vec4(p, 1.0f);
    return m;
}

} // namespace

Birds::~Birds() = default;

// Needs at least one road point, since the clamp has no valid range on an empty road; build checks
// this before it calls.
glm::vec3 Birds::_road_point(int i) const {
    // Our road may be shorter than the points asked for: the last point stands in.
    const auto& pts = _ground.road_points;
    return pts[size_t(std::clamp(i, 0, int(pts.size()) - 1))];
}

// Sets ok once both files are read and the record size fits. A document without groups therefore
// gives an empty list with ok true, which differs from missing data.
std::vector<Birds::Tree> Birds::read_forest(bool& ok) {
    std::vector<Tree> out;
    ok = false;
    std::string text, bin;
    if (!Vfs::main().read(Forest::JSON_PATH, text) || !Vfs::main().read(Forest::BIN_PATH, bin)) return out;
    json doc;
    if (!Json::parse(text, doc) || !doc.is_object() || !doc.contains("record_floats") ||
        !doc["record_floats"].is_number())
        return out;
    const double rf = doc["record_floats"].get<double>();
    // Written so that NaN fails too. At least 4 floats are needed because position and scale are
    // read from the first four, and the check must come before the cast to an integer.
    if (!(rf >= 4.0 && rf <= 4096.0) || std::floor(rf) != rf) return out;
    const size_t R = size_t(rf);
    // A trailing partial record rejects the file. With 16 floats a record takes 64 bytes, so 6400
    // bytes hold 100 records.
    if (bin.size() % (R * sizeof(float)) != 0) return out;
    const size_t records = bin.size() / (R * sizeof(float));
    std::vector<float> f(bin.size() / sizeof(float));
    if (!f.empty()) std::memcpy(f.data(), bin.data(), f.size() * sizeof(float));
    ok = true;
    std::vector<std::string> kinds;
    if (doc.contains("kinds") && doc["kinds"].is_array())
        for (const json& k : doc["kinds"])
            kinds.push_back(k.is_string() ? k.get<std::string>() : std::string());
    if (!doc.contains("groups") || !doc["groups"].is_array()) return out;
    for (const json& g : doc["groups"]) {
        if (!g.is_array() || g.size() < 5 || !g[0].is_number() || !g[3].is_number() || !g[4].is_number()) continue;
        const double ki = g[0].get<double>(), first = g[3].get<double>(), count = g[4].get<double>();
        // A group that reaches past the last record is skipped whole, which keeps the record
        // pointer below inside the buffer.
        if (!(ki >= 0 && ki < double(kinds.size())) || !(first >= 0) || !(count >= 0) ||
            first + count > double(records))
            continue;
        const std::string& kind = kinds[size_t(ki)];
        if (!dims(kind)) continue;
        const bool every = kind.rfind("ph_", 0) == 0;
        // Kinds with the ph_ prefix offer every tree as a perch, others every third: a group of 7
        // gives records 0, 3 and 6.
        for (size_t i = 0; i < size_t(count); i += every ? 1 : 3) {
            const float* r = &f[(size_t(first) + i) * R];
            if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2]) || !(r[3] > 0.0f) ||
                !std::isfinite(r[3]))
                continue;
            out.push_back({{r[0], r[1], r[2]}, kind, r[3]});
        }
    }
    return out;
}

// The order sets priority, because seat_birds goes through the list from the front and stops once
// it has enough perches. Empty before build has stored the ground.
std::vector<glm::vec3> Birds::anchors() const {
    std::vector<glm::vec3> a;
    if (!_have_ground) return a;
    for (const glm::vec3& vp : _ground.viewpoints)
        a.push_back(vp);
    const glm::vec3 L = _ground.lake;
    a.push_back(L + glm::vec3(420.0f, 0.0f, 260.0f));
    a.push_back(L + glm::vec3(-380.0f, 0.0f, -300.0f));
    const auto& mall = _ground.mall_points;
    if (!mall.empty()) a.push_back(mall[mall.size() / 2]);
    // Road points past our road's end are left out rather than piled on its last point.
    for (int i : {250, 650, 1050, 1450})
        if (size_t(i) < _ground.road_points.size()) a.push_back(_ground.road_points[size_t(i)]);
    return a;
}

void Birds::build(const Ground& ground) {
    _ground = ground;
    _have_ground = true;
    _rng.seed(SEED);
    _model = Model::load(MODEL);
    if (!_model) {
        Log::warning("birds: bird.glb missing — no birds");
        return;
    }
    // The rig: parts in parent-first order, each mesh marked body or wing colour.
    const auto& nodes = _model->nodes();
    std::vector<int> idx(nodes.size(), -1);
    std::function<void(int, int, int)> walk = [&](int ni, int parent, int role) {
        if (ni < 0 || size_t(ni) >= nodes.size() || idx[size_t(ni)] >= 0) return;
        const auto& n = nodes[size_t(ni)];
        if (n.name == "Head") role = 1;
        if (n.name == "WingL") role = 2;
        if (n.name == "WingR") role = 3;
        Part p;
        p.parent = parent;
        p.local = n.local;
        // Only the named node itself gets the role, so draw turns a wing or head once and its
        // children follow through their parent. The inherited role still marks child meshes of a
        // wing for the wing colour.
        p.role = (n.name == "Head" || n.name == "WingL" || n.name == "WingR") ? role : 0;
        if (n.mesh >= 0 && size_t(n.mesh) < _model->meshes().size())
            for (const auto& m : _model->meshes()[size_t(n.mesh)])
                if (m && !m->empty()) p.meshes.push_back({m, role >= 2});
        idx[size_t(ni)] = int(_parts.size());
        _parts.push_back(std::move(p));
        for (int c : n.children)
            walk(c, idx[size_t(ni)], role);
    };
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].parent < 0) walk(int(i), -1, 0);
    _tint = Material::standard(glm::vec4(1.0f));
    _tint->roughness = 0.95f;
    _tint->double_sided = true;
    // Each part mesh gets two batches, one that keeps its own material and one with the shared
    // tint. A model with 4 part meshes makes 8 batches.
    for (int tinted = 0; tinted < 2; ++tinted)
        for (size_t pi = 0; pi < _parts.size(); ++pi)
            for (const auto& [mesh, wing] : _parts[pi].meshes) {
                Batch b;
                b.part = int(pi);
                b.wing = wing;
                b.tinted = tinted == 1;
                b.node = add<InstancedBatch>(std::string(tinted ? "tinted_" : "bird_") + std::to_string(pi), mesh);
                if (tinted) b.node->set_material(_tint);
                _batches.push_back(b);
            }

    // Flocks and lone birds.
    const glm::vec3 L = _ground.lake;
    // Without a road the lake serves as the centre for the road flocks as well.
    const bool road = !_ground.road_points.empty();
    const glm::vec3 M = road ? _road_point(800) : L, P = road ? _road_point(60) : L;
    struct Row {
        glm::vec3 c;
        glm::vec2 r;
        float speed;
        int n;
        float a;
    };
    // The order matters: the first three rows become flocks and the last two lone birds, by the
    // index tests below.
    const Row rows[] = {
        {L + glm::vec3(0, 150, 0), {430, 300}, 11.0f, 7, 0.0f},
        {M + glm::vec3(0, 175, 0), {540, 270}, 12.0f, 9, 2.1f},
        {P + glm::vec3(-200, 215, -350), {620, 390}, 10.0f, 5, 4.2f},
        {L + glm::vec3(0, 185, 0), {720, 210}, 13.5f, 1, 1.0f},
        {L + glm::vec3(0, 120, 0), {260, 640}, 12.5f, 1, 5.3f},
    };
    for (size_t ri = 0; ri < 5; ++ri) {
        const Row& r = rows[ri];
        Flock f;
        f.c = r.c;
        f.r = r.r;
        // Angular speed is the flying speed over the mean radius. The first row gives 11 / 365 =
        // 0.030 rad/s, a lap of about 208 seconds.
        f.w = r.speed / ((r.r.x + r.r.y) * 0.5f);
        f.a = r.a;
        for (int i = 0; i < r.n; ++i) {
            Bird b;
            b.scale = ri < 3 ? 1.0f : 1.12f;
            b.phase = U(0.0f, TAU);
            b.flap_t = U(0.0f, 3.0f);
            b.cycle_t = U(1.0f, 3.0f);
            const int q = (i + 1) / 2;
            // A V behind the leader, who keeps a zero offset. Birds 1 and 2 sit 9.5 to either
            // side, 1.1 lower and 7.5 back; birds 3 and 4 sit 13 to the side, 2.2 lower and 15
            // back.
            if (i > 0) b.off = {(i % 2 == 0 ? 1.0f : -1.0f) * (6.0f + 3.5f * float(q)), -1.1f * float(q), 7.5f * float(q)};
            f.birds.push_back(b);
        }
        (ri < 3 ? flocks : singles).push_back(std::move(f));
    }

    bool forest_ok = false;
    std::vector<Tree> trees = read_forest(forest_ok);
    if (!forest_ok)
        Log::warning("birds: forest data missing — no perched birds");
    else
        seat_birds(trees, anchors());

    for (int i = 0; i < NEAR_PARTIES; ++i) {
        Party p;
        // The size table has four entries, so NEAR_PARTIES must not exceed 4.
        const int n = std::array<int, 4>{5, 1, 3, 2}[size_t(i)];
        for (int j = 0; j < n; ++j) {
            Bird b;
            b.tinted = true;
            b.colours = i;
            b.scale = U(1.25f, 1.6f);
            b.off = {U(-3.5f, 3.5f), U(-1.2f, 1.2f), float(j) * U(2.0f, 3.6f)};
            b.phase = U(0.0f, TAU);
            b.flap_t = U(0.0f, 3.0f);
            b.cycle_t = U(1.0f, 3.0f);
            // Hidden until _launch_near gives the party a path; before that the bird has no
            // position to draw.
            b.visible = false;
            p.birds.push_back(b);
        }
        // Staggers the first launches at 2, 5.5, 9 and 12.5 seconds of waiting.
        p.t = 2.0f + 3.5f * float(i);
        p.speed = 12.0f;
        near_parties.push_back(std::move(p));
    }
    size_t flying = 0;
    for (const auto* list : {&flocks, &singles})
        for (const Flock& f : *list)
            flying += f.birds.size();
    // A step of zero time gives flocks and perched birds their transforms before the first draw,
    // without moving the clock.
    step(0.0f);
    Log::info(strf("birds: %zu flying, %zu perched", flying, perched.size()));
}

// Gives each anchor the nearest tree within 130 units, measured flat, that stands at least 22 from
// every tree already taken. An anchor with no such tree is passed over, and seating stops at 14
// birds. On equal distance the later tree wins.
void Birds::seat_birds(const std::vector<Tree>& trees, const std::vector<glm::vec3>& anchor_list) {
    std::vector<size_t> chosen;
    for (const glm::vec3& an : anchor_list) {
        if (chosen.size() >= 14) break;
        int best = -1;
        float best_d = 0.0f;
        for (size_t i = 0; i < trees.size(); ++i) {
            const float d = std::hypot(trees[i].base.x - an.x, trees[i].base.z - an.z);
            if (d > 130.0f) continue;
            bool crowded = false;
            for (size_t c : chosen)
                if (std::hypot(trees[i].base.x - trees[c].base.x, trees[i].base.z - trees[c].base.z) < 22.0f)
                    crowded = true;
            if (crowded) continue;
            if (best < 0 || d <= best_d) {
                best = int(i);
                best_d = d;
            }
        }
        if (best < 0) continue;
        chosen.push_back(size_t(best));
        const Tree& t = trees[size_t(best)];
        const Dims* dm = dims(t.kind);
        const int n = int(chosen.size()) - 1;
        const float H = (dm ? dm->height : 8.0f) * t.scale, R = (dm ? dm->crown : 2.5f) * t.scale;
        const float f = U(0.55f, 0.7f);
        // The crown narrows with height except on ph_island. At f = 0.6 a ph_fir_hero of scale 1
        // has a profile of 0.73, so the perch is 2.5 * 0.73 * 0.95 = 1.73 from the trunk and 8.83
        // * 0.6 = 5.3 up.
        const float profile = t.kind == "ph_island" ? 0.95f : 1.0f - 0.45f * f;
        const float th = U(0.0f, TAU);
        const glm::vec3 off = glm::vec3(std::cos(th), 0.0f, std::sin(th)) * R * profile * 0.95f;
        PerchSpot s;
        s.pos = t.base + glm::vec3(off.x, H * f, off.z);
        s.tree = t.base;
        s.kind = t.kind;
        s.out = glm::length(off) < 0.05f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::normalize(off);
        Bird b;
        b.tinted = true;
        b.colours = n % 4;
        b.scale = 0.62f;
        b.phase = U(0.0f, TAU);
        b.flap_t = U(0.0f, 3.0f);
        b.cycle_t = U(1.0f, 3.0f);
        b.yaw = th + PI * 0.5f + U(-0.6f, 0.6f);
        b.folded = true;
        b.state = "perched";
        b.idle_t = U(0.8f, 3.5f);
        // Taken before the spot is added, so it is the index of the spot pushed below. Spots must
        // not be removed or reordered afterwards.
        b.perch = int(perch_spots.size());
        b.pos = s.pos;
        // The flight circle has radius 10 and its centre lies 11 outward, so the path stays 1 unit
        // clear of the perch on the outer side.
        b.circle_c = s.pos + 11.0f * s.out + glm::vec3(0.0f, 7.5f, 0.0f);
        perch_spots.push_back(s);
        perched.push_back(b);
    }
}

// A negative or non-finite time step counts as zero. Frozen birds are still drawn, in their last
// pose.
void Birds::process(double dt) {
    const float fdt = std::isfinite(dt) && dt > 0.0 ? float(dt) : 0.0f;
    if (!frozen) step(fdt);
    draw();
}

// Runs whole fixed steps and drops the remainder. It ignores the frozen flag and leaves drawing to
// the caller.
void Birds::advance(double sec) {
    const int n = int(sec / STEP_DT);
    for (int i = 0; i < n; ++i)
        step(float(STEP_DT));
}

// False when no callback is set or it reports nothing; the outputs are then left untouched, so
// callers must test the result first.
bool Birds::_vehicle(glm::vec3& pos, glm::vec3& fwd, float& speed) const {
    Threat t;
    if (!threat || !threat(t)) return false;
    pos = t.pos;
    fwd = t.fwd;
    speed = t.speed;
    return true;
}

void Birds::step(float dt) {
    if (!_model) return;
    _clock += dt;
    for (Flock& f : flocks)
        _step_flock(f, dt, false);
    for (Flock& f : singles)
        _step_flock(f, dt, true);
    for (Bird& b : perched)
        _step_perched(b, dt);
    for (Party& p : near_parties)
        _step_party(p, dt);
}

// Switches between beating and gliding on a timer and eases the wing swing between 1 and 0.1. It
// also unfolds the wings, so a bird that settles must set its fold flag after this call.
void Birds::_flap(Bird& b, float dt, float f) {
    b.cycle_t -= dt;
    if (b.cycle_t <= 0.0f) {
        b.glide = !b.glide;
        b.cycle_t = b.glide ? U(0.9f, 2.6f) : U(1.8f, 3.4f);
    }
    // The cap at 1 keeps a long step from overshooting the target.
    b.amp += ((b.glide ? 0.1f : 1.0f) - b.amp) * std::min(3.0f * dt, 1.0f);
    // The beat slows with the swing: at rate 2.6 a full swing gives 2.6 beats a second, and a
    // glide 2.6 * 0.325 = 0.85.
    b.flap_t += dt * f * TAU * (0.25f + 0.75f * b.amp);
    b.wing = 0.85f * b.amp * std::sin(b.flap_t + b.phase) + 0.1f;
    b.folded = false;
}

void Birds::_step_flock(Flock& f, float dt, bool) {
    f.a += f.w * dt;
    const float t = float(_clock);
    const glm::vec3 c(f.c.x + f.r.x * std::cos(f.a), f.c.y + 7.0f * std::sin(2.0f * f.a + f.c.x),
                      f.c.z + f.r.y * std::sin(f.a));
    // The derivative of the ellipse above, flattened to the ground plane, so the birds face along
    // their path.
    glm::vec3 head(-f.r.x * std::sin(f.a), 0.0f, f.r.y * std::cos(f.a));
    head = glm::length(head) > 1e-6f ? glm::normalize(head) : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 right(-head.z, 0.0f, head.x);
    for (Bird& b : f.birds) {
        // The offset is applied in the flock's own frame, with positive z trailing behind the
        // leader, so the formation turns with the heading.
        b.pos = c + right * b.off.x + glm::vec3(0.0f, b.off.y, 0.0f) - head * b.off.z +
                glm::vec3(0.0f, 0.5f * std::sin(1.3f * t + b.phase), 0.0f);
        const glm::vec3 aim = head + glm::vec3(0.0f, 0.02f * std::sin(0.9f * t + b.phase), 0.0f);
        b.xf = place(facing(aim, 0.38f), b.pos, b.scale);
        _flap(b, dt, 2.6f);
    }
}

// Runs the cycle perched, flying, landing and back to perched. Only a perched bird can be
// startled; one that is landing finishes its descent first.
void Birds::_step_perched(Bird& b, float dt) {
    const PerchSpot& s = perch_spots[size_t(b.perch)];
    glm::vec3 vp, vf;
    float vs = 0.0f;
    const bool have = _vehicle(vp, vf, vs);
    if (b.state == "perched") {
        if (b.act_t > 0.0f) {
            b.act_t -= dt;
            // A tilt or hop is undone when its time runs out, but a turn stays because yaw isn't
            // reset.
            if (b.act_t <= 0.0f) {
                b.act.clear();
                b.head = glm::vec2(0.0f);
                b.pos = s.pos;
            }
        } else {
            b.idle_t -= dt;
            if (b.idle_t <= 0.0f) {
                b.idle_t = U(1.4f, 4.2f);
                b.act_t = 0.45f;
                const float r = U(0.0f, 3.0f);
                bool has_head = false;
                // A rig without a head part can't show a tilt, so that draw falls through to a
                // hop.
                for (const Part& p : _parts)
                    if (p.role == 1) has_head = true;
                if (r < 1.0f && has_head) {
                    b.act = "tilt";
                    b.head = {U(-0.38f, 0.38f), U(-0.15f, 0.3f)};
                } else if (r < 2.0f && r >= 1.0f) {
                    b.act = "turn";
                    b.yaw += U(-0.9f, 0.9f);
                } else {
                    b.act = "hop";
                    b.pos = s.pos + glm::vec3(0.0f, 0.045f, 0.0f);
                }
            }
        }
        b.folded = true;
        const glm::vec3 fwd(-std::sin(b.yaw), 0.0f, -std::cos(b.yaw));
        b.xf = place(facing(fwd, 0.0f), b.pos, b.scale);
        // Height is tested apart from flat distance, so a vehicle passing far below or above
        // doesn't startle the bird.
        if (have && std::hypot(vp.x - b.pos.x, vp.z - b.pos.z) < 8.0f && std::fabs(vp.y - b.pos.y) < 8.5f) {
            b.state = "flying";
            b.fly_t = 0.0f;
            b.amp = 1.0f;
            b.glide = false;
            b.folded = false;
            b.act.clear();
            b.act_t = 0.0f;
            b.head = glm::vec2(0.0f);
        }
    } else if (b.state == "flying") {
        b.fly_t += dt;
        const float ang = 1.15f * b.fly_t + b.phase;
        b.pos = {b.circle_c.x + 10.0f * std::cos(ang), b.circle_c.y + 0.8f * std::sin(2.0f * b.fly_t),
                 b.circle_c.z + 10.0f * std::sin(ang)};
        b.fly_basis = facing(glm::vec3(-std::sin(ang), 0.0f, std::cos(ang)), 0.42f);
        b.xf = place(b.fly_basis, b.pos, b.scale);
        _flap(b, dt, 3.4f);
        // At least 5 seconds in the air, then down once the vehicle is gone or over 30 away. That
        // is well beyond the 8 that startles, so the bird doesn't take off again at once.
        if (b.fly_t > 5.0f && (!have || glm::distance(vp, b.pos) > 30.0f)) {
            b.state = "landing";
            b.land_t = 0.0f;
            b.land_from = b.pos;
        }
    } else if (b.state == "landing") {
        b.land_t += dt;
        const float k = std::min(b.land_t / 1.3f, 1.0f);
        // A straight line to the perch with a hump that is 1.2 high halfway and zero at both ends.
        // The cap on k makes the bird arrive exactly on its spot.
        b.pos = b.land_from + (s.pos - b.land_from) * k + glm::vec3(0.0f, 1.2f * std::sin(k * PI), 0.0f);
        b.xf = place(b.fly_basis, b.pos, b.scale);
        if (k < 1.0f) {
            _flap(b, dt * (1.0f - 0.6f * k), 3.0f);
        } else {
            b.state = "perched";
            b.folded = true;
            b.idle_t = U(1.0f, 3.0f);
            b.pos = s.pos;
        }
    }
}

void Birds::_launch_near(Party& p) {
    glm::vec3 V, F;
    float sp = 0.0f;
    if (!_vehicle(V, F, sp)) return;
    const glm::vec3 R(-F.z, 0.0f, F.x);
    const float side = U(0.0f, 1.0f) < 0.5f ? 1.0f : -1.0f;
    // Leads the vehicle by 2.5 seconds of its travel on top of the base distance; at speed 20 that
    // adds 50.
    const float ahead = U(70.0f, 150.0f) + 2.5f * std::fabs(sp);
    p.from = V + F * ahead + R * side * U(55.0f, 85.0f);
    // The end lies on the opposite side from the start, so the path cuts across the vehicle's
    // heading.
    p.to = V + F * (ahead + U(-20.0f, 60.0f)) - R * side * U(55.0f, 85.0f);
    // Both ends are raised from the highest of the vehicle and, when terrain is given, the ground
    // under each end.
    float top = V.y;
    if (const TerrainData* g = _ground.terrain)
        top = std::max({top, g->ground_at(p.from.x, p.from.z), g->ground_at(p.to.x, p.to.z)});
    p.from.y = top + U(9.0f, 20.0f);
    p.to.y = top + U(9.0f, 20.0f);
    p.speed = U(10.0f, 14.0f);
    p.state = 1;
    p.k = 0.0f;
    for (Bird& b : p.birds)
        b.visible = true;
}

void Birds::_step_party(Party& p, float dt) {
    glm::vec3 V, F;
    float sp = 0.0f;
    // Without a vehicle the party stands still as it is: neither the wait nor a crossing advances.
    if (!_vehicle(V, F, sp)) return;
    if (p.state == 0) {
        p.t -= dt;
        if (p.t <= 0.0f) _launch_near(p);
        // A party launched just above carries on and takes its first flight step now, so its birds
        // have a transform before they are drawn.
        if (p.state == 0) return;
    }
    // Progress is a fraction of the path: speed 12 over 120 units adds 0.1 a second. The floor of
    // 1 guards against a path of no length.
    p.k += p.speed * dt / std::max(glm::length(p.to - p.from), 1.0f);
    const glm::vec3 c = p.from + (p.to - p.from) * std::min(p.k, 1.0f) - glm::vec3(0.0f, 3.0f * std::sin(p.k * PI), 0.0f);
    glm::vec3 head = p.to - p.from;
    head = glm::length(head) > 1e-6f ? glm::normalize(head) : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 side(-head.z, 0.0f, head.x);
    const float t = float(_clock);
    for (Bird& b : p.birds) {
        b.pos = c + side * b.off.x + glm::vec3(0.0f, b.off.y + 0.4f * std::sin(2.1f * t + b.phase), 0.0f) - head * b.off.z;
        b.xf = place(facing(head, 0.0f), b.pos, b.scale);
        _flap(b, dt, 4.2f);
    }
    // A party also ends once it is over 420 from the vehicle, and that counts as a crossing too.
    if (p.k >= 1.0f || glm::distance(c, V) > 420.0f) {
        p.state = 0;
        p.t = U(5.0f, 13.0f);
        ++near_crossings;
        for (Bird& b : p.birds)
            b.visible = false;
    }
}

// Covers flocks and lone birds only. Perched birds are drawn whatever their flag says, and the
// parties manage their own.
void Birds::set_flying_visible(bool v) {
    for (auto* list : {&flocks, &singles})
        for (Flock& f : *list)
            for (Bird& b : f.birds)
                b.visible = v;
}

std::string Birds::perch_state(int i) const {
    if (i < 0 || size_t(i) >= perched.size()) return "none";
    return perched[size_t(i)].state;
}

// An index out of range throws std::out_of_range, unlike perch_state, which answers with a word.
glm::vec3 Birds::flock_bird_pos(int f, int b) const {
    return flocks.at(size_t(f)).birds.at(size_t(b)).pos;
}

// Returns the number of birds drawn, each counted once however many parts it has. Instances are
// gathered per batch first because the count must be known before the node is filled.
size_t Birds::draw() {
    if (!_model) return 0;
    std::vector<const Bird*> all;
    for (const auto* list : {&flocks, &singles})
        for (const Flock& f : *list)
            for (const Bird& b : f.birds)
                if (b.visible) all.push_back(&b);
    for (const Bird& b : perched)
        all.push_back(&b);
    for (const Party& p : near_parties)
        for (const Bird& b : p.birds)
            if (b.visible) all.push_back(&b);
    std::vector<glm::mat4> m(_parts.size());
    std::vector<std::vector<InstancedBatch::Instance>> out(_batches.size());
    for (const Bird* b : all) {
        for (size_t i = 0; i < _parts.size(); ++i) {
            const Part& p = _parts[i];
            glm::mat4 local = p.local;
            if (p.role == 1) {
                local = local * glm::rotate(glm::mat4(1.0f), b->head.y, glm::vec3(1, 0, 0)) *
                        glm::rotate(glm::mat4(1.0f), b->head.x, glm::vec3(0, 0, 1));
            } else if (p.role == 2 || p.role == 3) {
                // Mirrors the fold and the beat, so one wing angle serves both sides.
                const float s = p.role == 2 ? 1.0f : -1.0f;
                if (b->folded)
                    local = local * glm::mat4(Node3D::basis_from_euler(glm::vec3(0.0f, 0.55f * s, 0.85f * s)));
                else
                    local = local * glm::rotate(glm::mat4(1.0f), -s * b->wing, glm::vec3(0, 0, 1));
            }
            // Reads the parent's matrix from this same pass, which works because build stored
            // parents before their children.
            m[i] = p.parent >= 0 ? m[size_t(p.parent)] * local : local;
        }
        for (size_t bi = 0; bi < _batches.size(); ++bi) {
            const Batch& bt = _batches[bi];
            // A bird goes only into the batches of its own kind, tinted or plain, or it would be
            // drawn twice.
            if (bt.tinted != b->tinted) continue;
            InstancedBatch::Instance inst;
            inst.transform = b->xf * m[size_t(bt.part)];
            if (bt.tinted) {
                const auto& c = SPECIES[size_t(b->colours % 4)];
                inst.color = glm::vec4(bt.wing ? c.second : c.first, 1.0f);
            }
            out[bi].push_back(inst);
        }
    }
    for (size_t bi = 0; bi < _batches.size(); ++bi) {
        InstancedBatch* node = _batches[bi].node;
        // The count is set afresh on every draw, so birds that were hidden since the last one
        // leave no instance behind.
        node->set_instance_count(out[bi].size());
        for (size_t i = 0; i < out[bi].size(); ++i)
            node->set_instance(i, out[bi][i]);
        node->set_visible(!out[bi].empty());
    }
    return all.size();
}

} // namespace hv
