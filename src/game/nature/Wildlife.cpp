/*
 * Places animals in groups beside the road, at a temple and at a lakefront, runs a small state
 * machine for them and draws those near the eye in instanced batches. build lays out the groups,
 * and spawning loads a kind's model on its first use. process steps the groups whose home lies
 * near the threat, and draw_near then copies the stored matrices into the batches, so an animal
 * has to be posed before it is drawn. Animals hold plain pointers to their species, rig and group,
 * which must outlive them and stay where they are in memory.
 */
#include "game/nature/Wildlife.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/render/Image.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Model.h"
#include "engine/render/Texture.h"
#include "game/terrain/RoadFurniture.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265f;
constexpr float TAU = 6.2831853f;

// Brings an angle into -PI up to, but not including, PI. fmod keeps the sign of its input, hence
// the correction for negatives. An angle of 4.0 comes back as about -2.28.
float wrap(float a) {
    a = std::fmod(a + PI, TAU);
    if (a < 0.0f) a += TAU;
    return a - PI;
}
// The share of the remaining gap to close in dt. The exponential makes two half steps equal one
// whole step, so easing doesn't depend on the frame rate, and it never overshoots. With k = 7 and
// dt = 0.1 the share is about one half.
float ease(float k, float dt) { return 1.0f - std::exp(-k * dt); }
// Turns the short way round, also across the seam at PI. The result isn't wrapped, so callers wrap
// the differences they take.
float ease_angle(float from, float to, float k, float dt) { return from + wrap(to - from) * ease(k, dt); }
// Moves at a fixed rate and stops exactly at w.
float move_toward(float v, float w, float r) {
    if (v < w) return std::min(v + r, w);
    return std::max(v - r, w);
}
float flat_dist(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
// The yaw whose forward (-sin, 0, -cos) points along (dx, dz).
float yaw_of(float dx, float dz) { return std::atan2(-dx, -dz); }

// Smooth periodic noise on a lattice of `cells` per side, so the texture tiles.
float tile_noise(float x, float y, int cells, uint32_t salt) {
    // Hashes a lattice point after wrapping it into 0 to cells - 1. The doubled modulo handles
    // negatives, since -1 % cells is -1 in C++. The wrap makes the right edge repeat the left one,
    // and that is what lets the texture tile.
    auto h = [&](int i, int j) {
        i = ((i % cells) + cells) % cells;
        j = ((j % cells) + cells) % cells;
        uint32_t n = uint32_t(i) * 374761393u + uint32_t(j) * 668265263u + salt * 2246822519u;
        n = (n ^ (n >> 13)) * 1274126177u;
        return float((n ^ (n >> 16)) & 0xffffu) / 65535.0f;
    };
    const int i = int(std::floor(x)), j = int(std::floor(y));
    float fx = x - float(i), fy = y - float(j);
    // Smoothing the fractions flattens the slope at lattice points, so the cell borders don't show
    // as creases.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    const float a = h(i, j) + (h(i + 1, j) - h(i, j)) * fx;
    const float b = h(i, j + 1) + (h(i + 1, j + 1) - h(i, j + 1)) * fx;
    return a + (b - a) * fy;
}

} // namespace

const std::vector<Wildlife::Species>& Wildlife::SPECIES() {
    // The rows are filled by position, so their columns have to follow the field order of Species.
    // The list is built on the first call and stays unchanged afterwards, which keeps the pointers
    // handed out by species() valid for the animals that store them.
    static const std::vector<Species> s = {
        {"langur", "langur.glb", 1.1f, 7.0f, 0.55f, 0.0f, true, 26.0f, 4.2f, 12.0f, 0.46f, 0.095f, 0.9f, 1.15f},
        {"macaque", "macaque.glb", 1.0f, 6.5f, 0.55f, 0.0f, true, 20.0f, 3.6f, 9.0f, 0.34f, 0.09f, 0.9f, 1.15f},
        {"squirrel", "squirrel.glb", 0.9f, 5.0f, 0.6f, 0.0f, true, 16.0f, 6.0f, 7.0f, 0.14f, 0.07f, 0.9f, 1.2f},
        {"deer", "deer.glb", 1.0f, 10.5f, 0.42f, 1.55f, false, 70.0f, 38.0f, 55.0f, 0.8f, 0.165f, 0.9f, 1.1f},
        {"stag", "stag.glb", 1.0f, 10.5f, 0.42f, 1.55f, false, 70.0f, 38.0f, 55.0f, 0.88f, 0.175f, 0.95f, 1.1f},
        {"goat", "goat.glb", 0.8f, 5.5f, 0.45f, 1.25f, false, 16.0f, 6.0f, 9.0f, 0.6f, 0.15f, 0.85f, 1.1f},
        {"boar", "boar.glb", 0.9f, 8.5f, 0.45f, 0.55f, false, 55.0f, 30.0f, 45.0f, 0.56f, 0.175f, 0.9f, 1.15f},
    };
    return s;
}

const Wildlife::Species* Wildlife::species(const std::string& kind) {
    for (const Species& s : SPECIES())
        if (kind == s.kind) return &s;
    return nullptr;
}

// Stags draw from the deer's coats. The goat list holds its dark coat twice, so that one comes up
// for half of the goats. Kinds with no entry return null and are tinted by their meshes' own
// colour.
const std::vector<glm::vec3>* Wildlife::coats(const std::string& kind) {
    static const std::map<std::string, std::vector<glm::vec3>> c = {
        {"goat", {{0.1f, 0.085f, 0.07f}, {0.5f, 0.46f, 0.38f}, {0.24f, 0.15f, 0.08f}, {0.1f, 0.085f, 0.07f}}},
        {"deer", {{0.36f, 0.23f, 0.13f}, {0.32f, 0.21f, 0.12f}, {0.4f, 0.27f, 0.16f}}},
        {"langur", {{0.4f, 0.38f, 0.33f}, {0.46f, 0.44f, 0.38f}, {0.35f, 0.34f, 0.3f}}},
    };
    auto it = c.find(kind == "stag" ? std::string("deer") : kind);
    return it == c.end() ? nullptr : &it->second;
}

Wildlife::~Wildlife() = default;

size_t Wildlife::batch_count() const {
    size_t n = 0;
    for (const auto& [k, kind] : _kinds)
        n += kind.batches.size();
    return n;
}

std::shared_ptr<Texture> Wildlife::_fur_texture() {
    if (_fur_tex) return _fur_tex;
    // 128 x 128 of seamless noise, three octaves, ramped from grey to white.
    Image img;
    img.create(128, 128);
    // 128 * 0.09 rounds to 12 cells, and the octaves double that to 24 and 48. Whole numbers of
    // cells across the image are needed for the edges to meet.
    const int cells = std::max(1, int(std::lround(128 * 0.09f)));
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float v = 0.0f, amp = 0.5f, sum = 0.0f;
            for (int o = 0; o < 3; ++o) {
                const int c = cells << o;
                v += amp * tile_noise(float(x) * float(c) / 128.0f, float(y) * float(c) / 128.0f, c, uint32_t(o + 1));
                sum += amp;
                amp *= 0.5f;
            }
            // Dividing by the summed weights keeps the noise in 0 to 1 whatever the number of
            // octaves, so the grey runs from 168 to 255 and darkens the coat colour only mildly.
            const float g = 0.66f + 0.34f * std::clamp(v / sum, 0.0f, 1.0f);
            const auto b = uint8_t(std::lround(g * 255.0f));
            img.set_pixel(x, y, {b, b, b, 255});
        }
    _fur_tex = std::make_shared<Texture>(std::move(img));
    return _fur_tex;
}

// Loads a kind once and remembers failure too: the entry stays in the map with ok unset, so later
// animals of that kind return at once without a second load or warning. The entry also owns the
// rig that animals point to, so it mustn't be erased or moved while they live.
Wildlife::Kind* Wildlife::_kind(const std::string& kind) {
    auto it = _kinds.find(kind);
    if (it != _kinds.end()) return it->second.ok ? &it->second : nullptr;
    Kind& k = _kinds[kind];
    const Species* sp = species(kind);
    if (!sp) return nullptr;
    k.model = model_source ? model_source(kind) : Model::load(std::string(DIR) + sp->scene);
    std::string why = "does not load";
    if (k.model && k.rig.load(*k.model, why)) {
        k.ok = true;
    } else {
        Log::warning(std::string("wildlife: ") + sp->scene + " " + why + " - no " + kind);
        skipped_kinds.push_back(kind);
        k.model.reset();
        return nullptr;
    }
    // One batch per part mesh; the fur surfaces share a material per kind and surface name.
    for (size_t pi = 0; pi < k.rig.parts.size(); ++pi)
        for (const auto& mesh : k.rig.parts[pi].meshes) {
            bool shared = false;
            // A mesh used by several parts, such as one leg drawn four times, gets a single batch
            // that lists those parts. draw_near then writes one instance for each part and animal.
            for (Batch& o : k.batches)
                if (o.mesh == mesh.get()) {
                    o.parts.push_back(int(pi));
                    shared = true;
                }
            if (shared) continue;
            Batch b;
            b.mesh = mesh.get();
            b.parts.push_back(int(pi));
            const Material* src = mesh->material.get();
            const std::string name = src ? src->name : std::string();
            // Fur surfaces share a white material, so their own albedo has to travel as the
            // instance colour instead.
            b.own = src ? glm::vec3(src->albedo) : glm::vec3(1.0f);
            // The animal's coat colours only "Fur"; "FurLight" gets the same texture but keeps the
            // albedo from its model.
            b.fur = name == "Fur";
            auto* node = add<InstancedBatch>(kind + "_" + std::to_string(pi), mesh);
            if (name == "Fur" || name == "FurLight") {
                std::shared_ptr<Material>& m = _fur_mats[kind + "/" + name];
                if (!m) {
                    m = Material::standard(glm::vec4(1.0f));
                    m->name = name;
                    m->albedo_texture = _fur_texture();
                    m->roughness = 0.95f;
                }
                node->set_material(m);
            } else {
                b.own = glm::vec3(1.0f); // other surfaces keep their own material as it is
            }
            b.node = node;
            k.batches.push_back(b);
        }
    return &k;
}

// Needs the terrain and a road of positive length, because placement reads both without checking
// again. Written as a negated comparison, the test also turns away a length that is NaN. Seeding
// comes before the first spawn, since the coats are drawn from this generator, and a changed order
// of groups would give the animals other coats.
void Wildlife::build(const Surroundings& around, const TerrainData* terrain, const RoadFurniture* road_furniture) {
    _around = around;
    _terrain = terrain;
    _rf = road_furniture;
    _rng.seed(SEED);
    if (!_rf || !_terrain || !(_rf->total_length > 0.0f)) {
        Log::warning("wildlife: no road data - no animals");
        return;
    }
    _fur_texture();
    const float total = _rf->total_length;
    // a. hill langur troops
    for (float d = 8600.0f; d < total - 2500.0f; d += 3100.0f) {
        const float at = d + U(-400.0f, 400.0f);
        _troop("langur", at, N(3, 5));
    }
    // b. roadside troops, each followed by squirrels
    int k = 0;
    for (float d = 380.0f; d < total - 300.0f; d += 800.0f, ++k) {
        // Langurs take two troops in three along the middle of the road; the rest are macaques.
        // The troop at k = 8, d = 6780 is langur, while the one at k = 9, d = 7580 is macaque.
        const bool langur = d > 6000.0f && d < total - 3500.0f && k % 3 != 0;
        const float at = d + U(-120.0f, 120.0f);
        _troop(langur ? "langur" : "macaque", at, N(4, 7));
        const float sq = d + 400.0f + U(-150.0f, 150.0f);
        _troop("squirrel", sq, N(2, 3));
    }
    // c. fixed macaque troops
    _troop("macaque", 620.0f, 4);
    _troop("macaque", total - 420.0f, 5);
    _troop("macaque", 0.52f * total, 3);
    // d. the temple's macaques
    if (around.temple) _cluster("macaque", *around.temple + glm::vec3(6.0f, 0.0f, 5.0f), 4, 5.0f, glm::vec3(0.0f));
    // e. the lakeside terrace
    if (around.lakefront) {
        const glm::vec3 c = around.lakefront->first;
        const float y = around.lakefront->second;
        // The terrace has its own axes, built from its yaw. At yaw 0 out is +z and side is +x, so
        // the first troop stands 17 m along x and 6 m back along -z.
        const glm::vec3 out(std::sin(y), 0.0f, std::cos(y)), side(std::cos(y), 0.0f, -std::sin(y)), back = -out;
        _cluster("macaque", c + 17.0f * side + 6.0f * back, 5, 4.5f, glm::vec3(0.0f));
        _cluster("macaque", c - 18.0f * side + 7.0f * back, 4, 4.5f, glm::vec3(0.0f));
        _cluster("langur", c + 30.0f * side + 9.0f * back, 3, 4.0f, glm::vec3(0.0f));
    }
    // f. goats, g. deer, h. boar
    for (float d : {2300.0f, 5600.0f, 11300.0f, 20600.0f})
        _herd("goat", d, N(4, 6), 3.0f, 12.0f);
    for (float d = 7400.0f; d < total - 1800.0f; d += 3600.0f) {
        const float at = d + U(-300.0f, 300.0f);
        _herd("deer", at, N(2, 3), 14.0f, 30.0f);
    }
    for (float d : {13200.0f, 19400.0f, 27300.0f})
        _herd("boar", d, 2, 16.0f, 34.0f);

    std::string c;
    for (const auto& [kind, n] : counts)
        c += (c.empty() ? "" : ", ") + kind + " " + std::to_string(n);
    Log::info(strf("wildlife: %zu animals in %zu groups {%s}", animals.size(), groups.size(), c.c_str()));
}

std::pair<int, float> Wildlife::_gentle_side(int i, float near_b, float far_b) const {
    const float ref = _rf->side_point(i, 1, 0.0f).y;
    int best = -1;
    float best_worst = 0.0f;
    for (int side : {-1, 1}) {
        float worst = 0.0f;
        for (float b : {near_b, (near_b + far_b) * 0.5f, far_b}) {
            const glm::vec3 p = _rf->side_point(i, side, b);
            // Keeps the largest height gap of the three offsets rather than their mean, so that a
            // single ditch or bank counts in full.
            worst = std::max(worst, std::fabs(_terrain->ground_at(p.x, p.z) - ref));
        }
        if (best < 0 || worst < best_worst) {
            best = side;
            best_worst = worst;
        }
    }
    return {best, best_worst};
}

Wildlife::Group* Wildlife::_group(const std::string& kind, const glm::vec3& home, float radius,
                                  const glm::vec3& along, const glm::vec3& away) {
    // Groups are held by pointer, so the address returned here, which members keep, survives
    // growth of the list.
    auto g = std::make_unique<Group>();
    g->kind = kind;
    g->home = {home.x, _terrain->height_at(home.x, home.z), home.z};
    g->radius = radius;
    g->along = along;
    g->away = away;
    groups.push_back(std::move(g));
    return groups.back().get();
}

void Wildlife::_troop(const std::string& kind, float dist, int n) {
    const float total = _rf->total_length;
    // The inner max keeps the upper bound from falling below the lower one on roads shorter than
    // 400 m, where std::clamp would be undefined.
    const int i = _rf->main_index(std::clamp(dist, 200.0f, std::max(200.0f, total - 200.0f)));
    const int side = _gentle_side(i, 1.5f, 6.0f).first;
    const glm::vec3 home = _rf->side_point(i, side, 3.0f);
    const glm::vec3 along = _rf->dir_at(i);
    const glm::vec3 away = glm::vec3(-along.z, 0.0f, along.x) * float(side);
    Group* g = _group(kind, home, 9.0f, along, away);
    for (int m = 0; m < n; ++m) {
        const float a = U(-7.0f, 7.0f), b = U(-1.6f, 3.5f);
        _spawn(g, kind, home + along * a + away * b, 7.0f);
    }
}

void Wildlife::_herd(const std::string& kind, float dist, int n, float near_b, float far_b) {
    const float total = _rf->total_length;
    int best_i = -1, best_side = -1;
    float best = 0.0f;
    // Tries 25 spots 22 m apart, up to 264 m to either side of the wanted distance, and keeps the
    // one with the smallest height gap returned. Equal gaps keep the earlier spot.
    for (int k = -12; k <= 12; ++k) {
        const int i = _rf->main_index(std::clamp(dist + 22.0f * float(k), 200.0f, std::max(200.0f, total - 200.0f)));
        const auto [side, worst] = _gentle_side(i, near_b, far_b);
        if (best_i < 0 || worst < best) {
            best_i = i;
            best_side = side;
            best = worst;
        }
    }
    const glm::vec3 along = _rf->dir_at(best_i);
    const glm::vec3 away = glm::vec3(-along.z, 0.0f, along.x) * float(best_side);
    const float w = far_b - near_b;
    const glm::vec3 home = _rf->side_point(best_i, best_side, (near_b + far_b) * 0.5f);
    Group* g = _group(kind, home, w * 0.5f + 6.0f, along, away);
    for (int m = 0; m < n; ++m) {
        std::string k = kind;
        // Only the first deer of a herd can become a stag. It is counted as "stag", while the
        // group's kind stays "deer".
        if (kind == "deer" && m == 0 && U(0.0f, 1.0f) < 0.6f) k = "stag";
        const float a = U(-9.0f, 9.0f), b = U(-0.4f * w, 0.4f * w);
        _spawn(g, k, home + along * a + away * b, w * 0.5f + 4.0f);
    }
}

void Wildlife::_cluster(const std::string& kind, const glm::vec3& home, int n, float radius, const glm::vec3& away) {
    Group* g = _group(kind, home, radius + 2.0f, glm::vec3(0.0f), away);
    for (int m = 0; m < n; ++m) {
        const float a = U(0.0f, TAU), r = U(1.0f, radius);
        _spawn(g, kind, home + glm::vec3(std::cos(a), 0.0f, std::sin(a)) * r, radius);
    }
}

// A kind that failed to load adds no animal, so a group can end up smaller than asked for, or
// empty.
void Wildlife::_spawn(Group* g, const std::string& kind, const glm::vec3& point, float roam) {
    Kind* k = _kind(kind);
    if (!k) return;
    const Species* sp = species(kind);
    auto a = std::make_unique<Animal>();
    a->kind = kind;
    a->sp = sp;
    a->rig = &k->rig;
    if (const auto* c = coats(kind)) {
        a->coat = (*c)[size_t(_rng.randi_range(0, int(c->size()) - 1))];
        a->has_coat = true;
    }
    a->scale = U(sp->scale_lo, sp->scale_hi);
    a->pos = _off_road(point);
    a->yaw = U(0.0f, TAU);
    // Home is the group's centre and not the spawn point, so members wander around, and return to,
    // a shared place.
    a->home = g->home;
    a->roam = roam;
    a->phase = U(0.0f, TAU);
    a->target = a->pos;
    // Offsets the idle clock so that neighbours don't move in unison.
    a->seed = U(0.0f, 100.0f);
    a->group = g;
    Animal* me = a.get();
    animals.push_back(std::move(a));
    g->members.push_back(me);
    counts[kind] += 1;
    _pick_idle(*me);
    // draw_near indexes the part matrices without checking, so they are filled here before the
    // first draw.
    _pose(*me, 0.0f);
}

glm::vec3 Wildlife::_on_ground(const glm::vec3& p) const {
    return {p.x, _terrain ? _terrain->height_at(p.x, p.z) : p.y, p.z};
}

// Moves a point nearer to the road than KEEP_OFF_M straight out to that distance, on the side
// where it already lies. A point within 5 cm of the centre has no usable side, so a line square to
// the road is taken, and the x axis if the road's direction has no flat part either. The result
// always gets a fresh ground height when there is terrain.
glm::vec3 Wildlife::_off_road(const glm::vec3& p) const {
    if (!_terrain) return p;
    const auto n = _terrain->nearest_road(p.x, p.z);
    if (!n) return _on_ground(p);
    glm::vec3 out(p.x - n->pos.x, 0.0f, p.z - n->pos.z);
    if (glm::length(out) >= KEEP_OFF_M) return _on_ground(p);
    if (glm::length(out) < 0.05f) out = glm::vec3(-n->dir.z, 0.0f, n->dir.x);
    const float len = glm::length(out);
    if (len < 1e-6f) out = glm::vec3(1.0f, 0.0f, 0.0f);
    else out /= len;
    return _on_ground(glm::vec3(n->pos.x, 0.0f, n->pos.z) + out * KEEP_OFF_M);
}

void Wildlife::set_enabled(bool on) {
    _enabled = on;
    set_visible(on);
}

// Steps the behaviour without moving _clock, so the idle motions that read it don't progress here.
// Time short of a whole step is dropped.
void Wildlife::advance(double sec, const glm::vec3& threat, float speed, bool horn) {
    const int n = int(sec / STEP_DT);
    for (int i = 0; i < n; ++i)
        step(float(STEP_DT), threat, speed, horn);
}

void Wildlife::process(double dt) {
    const float fdt = std::isfinite(dt) && dt > 0.0 ? float(dt) : 0.0f;
    // The clock runs on while the animals are disabled or frozen, and a dt that isn't finite or
    // positive counts as 0.
    _clock += fdt;
    if (!_enabled || animals.empty()) return;
    const std::optional<Threat> v = _around.threat ? _around.threat() : std::nullopt;
    if (!frozen && v) {
        const bool horn = tree() && tree()->input().has_action("horn") && tree()->input().is_action_pressed("horn");
        step(fdt, v->pos, v->speed, horn);
    }
    // Drawing is centred on the camera, or on the threat if there is no camera, or on the origin
    // without either. It also runs when nothing was stepped, so frozen animals stay visible.
    glm::vec3 eye = v ? v->pos : glm::vec3(0.0f);
    if (const Node3D* cam = _around.camera ? _around.camera() : nullptr) eye = cam->global_position();
    draw_near(eye);
}

void Wildlife::step(float dt, const glm::vec3& T, float s, bool h) {
    for (auto& g : groups) {
        // Distance is taken from the group's home, so members are stepped or skipped together.
        // Skipped ones hold their state, timer and pose until the threat comes near again.
        if (flat_dist(g->home, T) > STEP_M) continue;
        for (Animal* a : g->members)
            _step_animal(*a, dt, T, s, h);
    }
}

void Wildlife::_step_animal(Animal& a, float dt, const glm::vec3& T, float s, bool h) {
    const Species& sp = *a.sp;
    const float dist = flat_dist(a.pos, T);
    // The flight distance grows with the threat's speed, from 0.7 times flee at rest to 2.3 times
    // from 28.8 upwards. With a flee of 10 and a speed of 18 it is 17 m, and the horn raises it to
    // 42 m.
    float r = sp.flee * (0.7f + std::clamp(s / 18.0f, 0.0f, 1.6f));
    if (h) r = std::max(r, 2.2f * sp.flee + 20.0f);
    a.t -= dt;
    switch (a.state) {
    case IDLE:
        if (dist < r) {
            // Alertness starts above a speed of 1 and inside alert, but ends below 0.5 or beyond
            // 1.25 times alert. The gap between the limits stops an animal near either one from
            // flickering between states.
            _start_flee(a, T);
        } else if (dist < sp.alert && s > 1.0f) {
            a.state = ALERT;
            a.moving = false;
        } else if (a.act == "wander") {
            // A wanderer gets up before it walks. The timer ends the walk if the target hasn't
            // been reached in time.
            if (a.sit <= 0.05f) {
                if (_move_to(a, a.target, sp.walk, dt) || a.t <= 0.0f) _pick_idle(a);
            }
        } else if (a.act == "look") {
            a.look = ease_angle(a.look, a.look_to, 2.5f, dt);
            if (a.t <= 0.0f) _pick_idle(a);
        } else if (a.t <= 0.0f) {
            _pick_idle(a);
        }
        break;
    case ALERT:
        a.moving = false;
        _face_look(a, T, dt);
        if (dist < r) {
            _start_flee(a, T);
        } else if (dist > 1.25f * sp.alert || s < 0.5f) {
            a.state = IDLE;
            _pick_idle(a);
        }
        break;
    case FLEE:
        if (_move_to(a, a.target, sp.run, dt)) {
            a.state = WATCH;
            a.t = U(7.0f, 13.0f);
            a.moving = false;
        } else if (dist < 0.6f * r) {
            _start_flee(a, T);
        }
        break;
    case WATCH:
        _turn_to(a, T, dt);
        _face_look(a, T, dt);
        if (dist < r) {
            // Both conditions have to hold, so an animal whose time is up keeps watching while the
            // threat is still within alert.
            _start_flee(a, T);
        } else if (a.t <= 0.0f && dist > sp.alert) {
            a.state = RETURN;
            const float x = U(-1.0f, 1.0f), z = U(-1.0f, 1.0f);
            a.target = _off_road(a.home + glm::vec3(x, 0.0f, z) * 0.6f * a.roam);
        }
        break;
    case RETURN:
        if (dist < r) {
            _start_flee(a, T);
        } else if (_move_to(a, a.target, 1.3f * sp.walk, dt)) {
            a.state = IDLE;
            _pick_idle(a);
        }
        break;
    default:
        a.state = IDLE;
        break;
    }
    // Sitting and grazing are blend weights, not switches. They rise only in IDLE and fall back in
    // the other states, so an animal startled while seated gets up during its first 0.4 s of
    // running.
    const float want_sit = a.act == "sit" && a.state == IDLE ? 1.0f : 0.0f;
    const float want_graze = a.act == "graze" && a.state == IDLE ? 1.0f : 0.0f;
    a.sit = move_toward(a.sit, want_sit, 2.5f * dt);
    a.graze = move_toward(a.graze, want_graze, 1.6f * dt);
    if (a.state == IDLE && a.act != "look") a.look = ease_angle(a.look, 0.0f, 3.0f, dt);
    // Comes last because it builds the matrices from the position, yaw, look and weights settled
    // above.
    _pose(a, dt);
}

void Wildlife::_start_flee(Animal& a, const glm::vec3& T) {
    glm::vec3 from(a.pos.x - T.x, 0.0f, a.pos.z - T.z);
    if (glm::length(from) < 0.01f) from = glm::vec3(1.0f, 0.0f, 0.0f);
    // The group's away direction weighs 1.3 against 1 for the line from the threat. Where away has
    // unit length it wins even head on: -1 + 1.3 leaves 0.3 along away. Should the two cancel out,
    // the line from the threat is used alone.
    glm::vec3 dir = glm::normalize(from) + 1.3f * (a.group ? a.group->away : glm::vec3(0.0f));
    if (glm::length(dir) < 1e-4f) dir = glm::normalize(from);
    dir = glm::normalize(dir);
    const float turn = U(-0.35f, 0.35f);
    const float c = std::cos(turn), sn = std::sin(turn);
    // Turned about the vertical (the same sense as a yaw).
    dir = glm::vec3(dir.x * c + dir.z * sn, 0.0f, -dir.x * sn + dir.z * c);
    a.target = _off_road(a.pos + dir * a.sp->flee_dist * U(0.8f, 1.2f));
    a.state = FLEE;
    a.act = "stand";
}

// Sitters sit and grazers graze for r below 0.55, r up to 0.78 means looking about, and the rest
// wander. A kind that does neither looks about over the whole range below 0.78.
void Wildlife::_pick_idle(Animal& a) {
    a.moving = false;
    const float r = U(0.0f, 1.0f);
    if (a.sp->sit && r < 0.55f) {
        a.act = "sit";
        a.t = U(6.0f, 16.0f);
    } else if (a.sp->graze > 0.0f && r < 0.55f) {
        a.act = "graze";
        a.t = U(4.0f, 11.0f);
    } else if (r < 0.78f) {
        a.act = "look";
        a.t = U(2.0f, 5.0f);
        a.look_to = U(-1.0f, 1.0f);
    } else {
        a.act = "wander";
        const float b = U(0.0f, TAU);
        // The max keeps the upper bound from dropping below 1 for a small roam.
        const float d = U(1.0f, std::max(1.0f, a.roam));
        a.target = _off_road(a.home + glm::vec3(std::cos(b), 0.0f, std::sin(b)) * d);
        a.t = 20.0f;
    }
}

// Returns true within 0.35 m of the target, which also keeps the division by len away from zero.
// The position goes straight for the target while the yaw eases after it, so a slow turn doesn't
// bend the path.
bool Wildlife::_move_to(Animal& a, const glm::vec3& target, float v, float dt) {
    const glm::vec3 off(target.x - a.pos.x, 0.0f, target.z - a.pos.z);
    const float len = glm::length(off);
    if (len < 0.35f) {
        a.moving = false;
        a.speed = 0.0f;
        return true;
    }
    a.yaw = ease_angle(a.yaw, yaw_of(off.x, off.z), 7.0f, dt);
    // Limited to the distance left, so a long step can't carry the animal past its target.
    const float step = std::min(v * dt, len);
    a.pos = _on_ground(a.pos + off / len * step);
    a.moving = true;
    a.speed = v;
    // The gait advances with the ground covered and not with time, so the leg cycle keeps pace
    // with the body at different speeds. A hip of 0.5 at scale 1 makes one unit of phase last 0.31
    // m; taller animals step longer.
    a.phase += step / (0.62f * a.sp->hip * a.scale);
    return false;
}

void Wildlife::_turn_to(Animal& a, const glm::vec3& T, float dt) {
    const float want = yaw_of(T.x - a.pos.x, T.z - a.pos.z);
    // The body turns only when more than 1 radian off. The head reaches 1.25 radians in
    // _face_look, so it covers what the body leaves.
    if (std::fabs(wrap(want - a.yaw)) > 1.0f) a.yaw = ease_angle(a.yaw, want, 2.0f, dt);
}

void Wildlife::_face_look(Animal& a, const glm::vec3& T, float dt) {
    const float want = std::clamp(wrap(yaw_of(T.x - a.pos.x, T.z - a.pos.z) - a.yaw), -1.25f, 1.25f);
    a.look = ease_angle(a.look, want, 5.0f, dt);
}

float Wildlife::idle_clock(const Animal& a) const { return float(_clock) + a.seed; }

void Wildlife::_pose(Animal& a, float) {
    if (!a.rig) return;
    // The frame: up leans 55 % of the way from the vertical toward the ground's normal.
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    if (_terrain) {
        glm::vec3 n = _terrain->normal_at(a.pos.x, a.pos.z);
        if (glm::length(n) > 1e-4f && std::isfinite(n.x)) {
            n = glm::normalize(n);
            const float cosang = std::clamp(glm::dot(up, n), -1.0f, 1.0f);
            const float ang = std::acos(cosang);
            // On nearly level ground the sine in the divisor nears zero, so up stays vertical.
            // Otherwise the blend follows the arc: a 20 degree slope tilts the animal by 11.
            if (ang > 1e-4f) {
                const float sa = std::sin(ang);
                up = glm::normalize(up * (std::sin(0.45f * ang) / sa) + n * (std::sin(0.55f * ang) / sa));
            }
        }
    }
    glm::vec3 f(-std::sin(a.yaw), 0.0f, -std::cos(a.yaw));
    // Removing the part along up lays the heading into the leaning plane, so the axes below are
    // square to one another.
    f = f - up * glm::dot(f, up);
    f = glm::length(f) > 1e-5f ? glm::normalize(f) : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec3 right = glm::normalize(glm::cross(f, up));
    const glm::vec3 u2 = glm::cross(-f, right);
    // The third column is minus the heading, so a model faces its own -z axis. Scale sits in the
    // axes and leaves the position alone.
    a.xf = glm::mat4(glm::vec4(right * a.scale, 0.0f), glm::vec4(u2 * a.scale, 0.0f), glm::vec4(-f * a.scale, 0.0f),
                     glm::vec4(a.pos, 1.0f));

    AnimalPose::Input in;
    in.sit = a.sit;
    in.graze = a.graze;
    in.moving = a.moving;
    in.speed = a.speed;
    in.walk = a.sp->walk;
    in.amp = a.sp->amp;
    in.phase = a.phase;
    in.tau = idle_clock(a);
    in.hip = a.sp->hip;
    in.rump = a.sp->rump;
    in.graze_drop = a.sp->graze;
    in.look = a.look;
    in.alert = a.state == ALERT || a.state == WATCH;
    a.rig->matrices(AnimalPose::angles(in), a.sp->hip, a.parts);
}

// Sorts the animals within DRAW_M of the eye by rig, then rewrites the batches completely. Returns
// the number of animals, not of instances.
size_t Wildlife::draw_near(const glm::vec3& eye) {
    std::map<const AnimalPose*, std::vector<const Animal*>> near;
    for (const auto& a : animals)
        if (glm::distance(a->pos, eye) <= DRAW_M) near[a->rig].push_back(a.get());
    size_t n = 0;
    for (auto& [name, k] : _kinds) {
        if (!k.ok) continue;
        const auto it = near.find(&k.rig);
        static const std::vector<const Animal*> none;
        const std::vector<const Animal*>& list = it == near.end() ? none : it->second;
        for (Batch& b : k.batches) {
            // Ten animals near the eye and a mesh used by four parts make 40 instances. With none
            // near, the count drops to 0 and the node is hidden, so nothing is left over from the
            // last frame.
            b.node->set_instance_count(list.size() * b.parts.size());
            size_t at = 0;
            for (const Animal* a : list)
                for (int part : b.parts) {
                    InstancedBatch::Instance inst;
                    inst.transform = a->xf * a->parts[size_t(part)];
                    inst.color = glm::vec4(b.fur && a->has_coat ? a->coat : b.own, 1.0f);
                    b.node->set_instance(at++, inst);
                }
            b.node->set_visible(!list.empty());
        }
        n += list.size();
    }
    drawn = n;
    return n;
}

} // namespace hv
