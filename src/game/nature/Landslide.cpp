/*
 * Finds up to four places on the road where rock could come down and runs a landslide at one of
 * them as a state machine, from idle through armed, falling, waiting and clearing to cleared.
 * build has to succeed first, because it fills the sites, batches and obstacle slots the rest
 * relies on. physics_process cuts time into fixed ticks for _update, which moves the states on.
 * _start_fall draws the random layout once and _fall plays it back from the state clock _t; the
 * crew then works on this object's state, and _reset clears the site for the next slide.
 */
#include "game/nature/Landslide.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioStreamSample.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Model.h"
#include "engine/render/Primitives.h"
#include "engine/ui/UiLayer.h"
#include "game/nature/LandslideBanner.h"
#include "game/nature/RoadCrew.h"
#include "game/terrain/TerrainData.h"

namespace hv {

// Indexed by state, so the order must follow the state numbers.
const std::array<const char*, 6> Landslide::STATE_NAMES = {"idle",    "armed",    "falling",
                                                           "waiting", "clearing", "cleared"};
// Indexed by the same prop number as models and _have.
const std::array<const char*, Landslide::PROPS> Landslide::PROP_NAMES = {"boulders", "loader", "workers", "cones",
                                                                         "barricade"};

namespace {

constexpr float PI = 3.14159265f;
// The banner stands over the HUD and under every menu.
constexpr int BANNER_LAYER = 6;

std::string km1(float km) { return strf("%.1f", double(km)); }

glm::mat4 turn_about(const glm::vec3& axis, float a) { return glm::rotate(glm::mat4(1.0f), a, axis); }

} // namespace

Landslide::Landslide() : Node3D("Landslide") {}

Landslide::~Landslide() = default;

// The clamp keeps the lookup inside the table whatever state holds.
const char* Landslide::state_name() const { return STATE_NAMES[size_t(std::clamp(state, 0, 5))]; }

void Landslide::_set_obstacle(int idx, const glm::vec3& circle) {
    std::vector<glm::vec3>* o = _obs();
    // An index outside the list, or no list at all, is passed over without an error.
    if (o && idx >= 0 && size_t(idx) < o->size()) (*o)[size_t(idx)] = circle;
}

bool Landslide::_has_player() const { return hooks.has_player && hooks.has_player(); }

const std::string& Landslide::banner_text() const {
    // A static empty string, so the returned reference stays valid when there is no banner.
    static const std::string none;
    return _banner ? _banner->text() : none;
}

// --- the site frame ---------------------------------------------------------

glm::vec3 Landslide::_p(float s, float l, float lift) const {
    // The site frame: s metres along the road and l metres to its right, from the site's centre.
    // With c (100, 50), d (1, 0) and r (0, 1), s 2 and l 3 land at x 102, z 53.
    const Site& k = _site();
    const glm::vec2 q = k.c + s * k.d + l * k.r;
    return {q.x, _terrain->height_at(q.x, q.y) + lift, q.y};
}

glm::vec3 Landslide::_ground(float s, float l) const {
    const Site& k = _site();
    const glm::vec2 q = k.c + s * k.d + l * k.r;
    return {q.x, _terrain->ground_at(q.x, q.y), q.y};
}

glm::vec3 Landslide::_normal(float s, float l) const {
    const Site& k = _site();
    const glm::vec2 q = k.c + s * k.d + l * k.r;
    return _terrain->normal_at(q.x, q.y);
}

float Landslide::_yaw_of(float a) const {
    const Site& k = _site();
    // Angle 0 looks along the road and a quarter turn looks to its right; the yaw is 0 for a
    // heading towards negative z.
    const glm::vec2 f = k.d * std::cos(a) + k.r * std::sin(a);
    return std::atan2(-f.x, -f.y);
}

// --- build ------------------------------------------------------------------

void Landslide::build(const TerrainData* terrain, bool arm_itself) {
    _terrain = terrain;
    // The fixed seed makes the random draws come in the same order in every run.
    _rng.seed(90210);
    sites.clear();
    const Road& road = hooks.road;
    // Each of these is called later without a check, so all must be there. When one is missing,
    // sites stays empty and _update returns at once.
    _on_road = terrain && road.pose_at && road.radius_at && road.player && road.move_traffic && road.close && road.open;
    if (!_on_road) {
        Log::warning("landslide: no traffic road data - disabled");
        return;
    }
    auto_arm = arm_itself;
    _find_sites();
    _build_props();
    _crew = std::make_unique<RoadCrew>(*this);
    _crew->build();
    {
        auto layer = std::make_unique<UiLayer>("LandslideBannerLayer", BANNER_LAYER);
        // The node tree owns the layer and the banner; the members only point at them.
        _banner_layer = static_cast<UiLayer*>(add_child(std::move(layer)));
        _banner = static_cast<LandslideBanner*>(_banner_layer->add_child(std::make_unique<LandslideBanner>()));
    }
    // The slots are added once and afterwards rewritten by index. Other code may append to this
    // list, but removing or reordering earlier entries would make these indices move the wrong
    // circles.
    if (std::vector<glm::vec3>* o = _obs()) {
        _wall_idx.clear();
        for (int k = 0; k < WALL_SLOTS; ++k) {
            o->push_back(glm::vec3(PARKED, PARKED, 0.1f));
            _wall_idx.push_back(int(o->size()) - 1);
        }
        o->push_back(glm::vec3(PARKED, PARKED, 0.1f));
        _loader_idx = int(o->size()) - 1;
    }
    std::string list;
    for (const Site& s : sites)
        list += (list.empty() ? "" : ", ") + km1(s.km);
    Log::info(strf("landslide: %zu sites at km %s", sites.size(), list.empty() ? "-" : list.c_str()));
}

void Landslide::_find_sites() {
    const Road& R = hooks.road;
    const int n = R.sections;
    // Leaves 350 sections free at both ends and cuts the rest into four equal stretches. With 4700
    // sections the span is 1000, and the first stretch is searched from 390 up to 1310.
    const int span = (n - 700) / 4;
    // With 80 or less, the margins of 40 on either side of a stretch leave nothing to search.
    if (span <= 80) return;
    const std::vector<glm::vec3>& avoid_vp = hooks.viewpoints;
    // A temple position of exactly zero counts as not set.
    const bool temple = hooks.temple != glm::vec3(0.0f);
    for (int z = 0; z < 4; ++z) {
        float best = -INF;
        int best_i = -1;
        float best_up = 1.0f;
        for (int i = 350 + z * span + 40; i < 350 + (z + 1) * span - 40; i += 6) {
            // The road must stay nearly straight for seven sections either way; the radius carries
            // a sign, hence the absolute value.
            bool straight = true;
            for (int j = i - 7; j <= i + 7 && straight; ++j)
                straight = std::fabs(R.radius_at(float(j))) >= 110.0f;
            if (!straight) continue;
            const Road::Pose p = R.pose_at(float(i));
            const float y0 = _terrain->height_at(p.c.x, p.c.y);
            // Probes the ground on both sides and compares it with the road's height; the higher
            // side is where the rock comes from.
            const glm::vec2 a = p.c + SLOPE_PROBE * p.right, b = p.c - SLOPE_PROBE * p.right;
            const float hr = _terrain->ground_at(a.x, a.y) - y0, hl = _terrain->ground_at(b.x, b.y) - y0;
            const float up = hr > hl ? 1.0f : -1.0f;
            const float high = std::max(hr, hl), low = std::min(hr, hl);
            // Needs a bank of at least 5 m on one side and no more than 1.5 m on the other, so a
            // cutting with two high banks is left out.
            if (high < 5.0f || low > 1.5f) continue;
            const glm::vec3 at(p.c.x, y0, p.c.y);
            if (temple && glm::distance(at, hooks.temple) < 220.0f) continue;
            bool near_vp = false;
            for (const glm::vec3& v : avoid_vp)
                near_vp = near_vp || glm::distance(at, v) < 160.0f;
            if (near_vp) continue;
            // A high bank and a drop opposite both raise the score, each up to a limit: 9 m up and
            // 2 m down give 10, while 20 m up and 6 m down give 14 + 2 = 16.
            const float score = std::min(high, 14.0f) - 0.5f * std::max(low, -4.0f);
            // On equal scores the earlier section stays.
            if (score > best) {
                best = score;
                best_i = i;
                best_up = up;
            }
        }
        // A stretch without a fitting place adds no site, so there may be fewer than four; those
        // found stay in road order.
        if (best_i < 0) continue;
        const Road::Pose p = R.pose_at(float(best_i));
        Site s;
        s.fi = float(best_i);
        s.c = p.c;
        s.d = p.dir;
        s.r = p.right;
        s.up = best_up;
        s.off_l = p.off_l;
        s.off_r = p.off_r;
        s.km = s.fi * R.step / 1000.0f;
        sites.push_back(s);
    }
}

std::shared_ptr<Model> Landslide::_model(int prop) {
    const std::string& path = models[size_t(prop)];
    std::shared_ptr<Model> m = Vfs::main().exists(path) ? Model::load(path) : nullptr;
    // Records whether the model really loaded, so a file that exists but cannot be read counts as
    // missing too.
    _have[size_t(prop)] = m != nullptr;
    if (!m) Log::warning(strf("landslide: missing model %s - the %s are left out", path.c_str(), PROP_NAMES[size_t(prop)]));
    return m;
}

std::vector<InstancedBatch*> Landslide::_batches_of(const Model& m, size_t count, const std::string& name) {
    // One batch per mesh part, placed by its nodes' transforms down the tree.
    std::vector<InstancedBatch*> out;
    const auto& nodes = m.nodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const int mi = nodes[i].mesh;
        if (mi < 0 || size_t(mi) >= m.meshes().size()) continue;
        glm::mat4 g(1.0f);
        std::vector<size_t> chain;
        // Walks from the node up to its root. The limit on the chain's length ends the walk even
        // if the parent links form a ring.
        for (int c = int(i); c >= 0 && c < int(nodes.size()) && chain.size() <= nodes.size(); c = nodes[size_t(c)].parent)
            chain.push_back(size_t(c));
        // The chain was gathered from the leaf up, so it is multiplied in reverse, root first.
        for (auto c = chain.rbegin(); c != chain.rend(); ++c)
            g = g * nodes[*c].local;
        for (const std::shared_ptr<Mesh>& mesh : m.meshes()[size_t(mi)]) {
            if (!mesh || mesh->empty()) continue;
            auto* b = add<InstancedBatch>(name + std::to_string(out.size()), mesh);
            // Instances start at scale zero, so none shows at the origin before it is placed.
            b->set_instance_count(count);
            for (size_t k = 0; k < count; ++k)
                b->set_instance_transform(k, glm::scale(glm::mat4(1.0f), glm::vec3(0.0f)));
            b->set_visible(false);
            out.push_back(b);
            // Grows in step with the returned batches: entry b is the place of batch b. The caller
            // clears the list beforehand and copies it afterwards, as _build_props does.
            _part_places.push_back(g);
        }
    }
    return out;
}

void Landslide::_build_props() {
    boulders.assign(ROCKS, Boulder{});
    if (std::shared_ptr<Model> m = _model(BOULDER)) {
        _part_places.clear();
        _rock_batches = _batches_of(*m, ROCKS, "Boulder");
        _rock_parts = _part_places;
        // The pebbles are the boulder's last mesh part, small.
        std::shared_ptr<Mesh> last;
        for (const auto& prims : m->meshes())
            for (const auto& mesh : prims)
                if (mesh && !mesh->empty()) last = mesh;
        if (last) {
            _pebbles = add<InstancedBatch>("Pebbles", last);
            _pebbles->set_instance_count(PEBBLES);
            _pebbles->set_visibility_range(0.0f, 260.0f);
            _pebbles->set_visible(false);
        }
    }
    _pebble.assign(PEBBLES, Pebble{});
    {
        auto mat = Material::standard({0.16f, 0.115f, 0.075f, 1.0f});
        mat->roughness = 1.0f;
        auto sphere = Primitives::sphere(1.0f, 14, 7);
        sphere->material = mat;
        _mud = add<InstancedBatch>("Mud", sphere);
        _mud->set_instance_count(MUDS);
        _mud->set_visible(false);
        // Size and place of each mud heap are kept apart so that _set_mud can scale the heap
        // without moving it.
        _mud_base.assign(MUDS, glm::vec3(1.0f));
        _mud_place.assign(MUDS, glm::mat4(1.0f));
    }
    {
        auto mat = Material::standard({0.42f, 0.34f, 0.25f, 1.0f});
        mat->unshaded = true;
        mat->blend = Material::Blend::ALPHA;
        mat->cast_shadow = false;
        auto puff = Primitives::sphere(0.5f, 8, 5);
        puff->material = mat;
        _dust_batch = add<InstancedBatch>("Dust", puff);
        _dust_batch->set_instance_count(PUFFS);
        _dust_batch->set_visible(false);
        _puffs.assign(PUFFS, Puff{});
    }
    _rockfall = _sound3d("rockfall.wav", false, 650.0f, 4.0f, this);
}

AudioPlayer3D* Landslide::_sound3d(const std::string& file, bool loop, float max, float db, Node3D* parent) {
    // Gives null when there is no sound hook, parent or sample, so the result must be checked
    // before it is played.
    if (!hooks.sound || !parent) return nullptr;
    std::shared_ptr<AudioStreamSample> s = hooks.sound(file, loop);
    if (!s) return nullptr;
    auto p = std::make_unique<AudioPlayer3D>(file);
    p->set_stream(std::move(s));
    p->set_max_distance(max);
    // The unit size follows the range: 650 m gives 104.
    p->set_unit_size(0.16f * max);
    p->set_volume_db(db);
    p->set_bus("Effects");
    return static_cast<AudioPlayer3D*>(parent->add_child(std::move(p)));
}

// --- where the player is ----------------------------------------------------

float Landslide::_ahead_m(int i) const {
    if (!_on_road || i < 0 || size_t(i) >= sites.size()) return INF;
    const Road::Player p = hooks.road.player();
    if (!p.on_road || !p.here) return INF;
    // Positive while the site lies ahead in the direction of travel. With the site at section
    // 1000, the player at 1100 heading down the count (-1) and a step of 4 m, it is 400 m ahead.
    // INF stands for no answer, so callers test for a finite value.
    return (sites[size_t(i)].fi - p.fi) * p.dir_sign * hooks.road.step;
}

float Landslide::_player_s() const {
    if (!_on_road || site < 0) return INF;
    const Road::Player p = hooks.road.player();
    if (!p.here) return INF;
    // Measured in the road's own direction whichever way the player drives: negative before the
    // site, positive past it.
    return (p.fi - _site().fi) * hooks.road.step;
}

// --- the update -------------------------------------------------------------

void Landslide::physics_process(double dt) {
    if (frozen || !std::isfinite(dt) || dt <= 0.0) return;
    // Caps the time owed at a quarter second, so a long stall is not followed by a long burst of
    // ticks.
    _acc = std::min(_acc + float(dt), 0.25f);
    // The small tolerance keeps rounding in the sum from putting a due tick off to the next frame.
    while (_acc >= TICK - 1e-6f) {
        _acc -= TICK;
        _update(TICK);
    }
}

void Landslide::advance(float seconds) {
    // Ticks directly, past both the frozen flag and the time saved up in _acc.
    for (float t = 0.0f; t + 1e-6f < seconds; t += TICK)
        _update(TICK);
}

void Landslide::_update(float dt_real) {
    if (sites.empty() || !_has_player()) return;
    const float dt = dt_real * time_scale;
    // Dust runs on unscaled time; the states below run on time_scale.
    _dust(dt_real);
    switch (state) {
    case IDLE:
        _cool -= dt;
        _check_t -= dt;
        // The check timer also runs down during the cool-down, so the first look comes as soon as
        // that ends; after it, looks are half a second apart.
        if (auto_arm && enabled && _cool <= 0.0f && _check_t <= 0.0f) {
            _check_t = 0.5f;
            _look_for_site();
        }
        break;
    case ARMED: {
        const float a = _ahead_m(site);
        // Stands down when the player leaves the road, turns away (the distance goes negative) or
        // gets out of the 60 to 900 m window.
        if (!enabled || !std::isfinite(a) || a < 60.0f || a > 900.0f) {
            state = IDLE;
            _cool = 5.0f;
            site = -1;
        } else if (a < FALL_AT) {
            // Someone driving up the section count (+1) comes from negative s, so their side is
            // -1.
            ps = -hooks.road.player().dir_sign;
            _start_fall();
        }
        break;
    }
    case FALLING:
        _t += dt;
        _fall(dt);
        break;
    case WAITING:
        _t += dt;
        if (_crew->drive_in(dt)) {
            state = CLEARING;
            // The plan and its step are emptied on arrival, so clear_step does not go on from an
            // earlier slide's work.
            _crew->_lplan.clear();
            _crew->_lstep = 0;
            _t = 0.0f;
        }
        _say("Landslide - road blocked.  A road crew is on its way\u2026");
        _crew->animate(dt);
        break;
    case CLEARING:
        _t += dt;
        _crew->clear_step(dt);
        // clear_step may have moved the state on, so it is read again before the banner is
        // written. The small addition keeps a progress a hair under a whole percent from showing
        // one less.
        if (state == CLEARING) {
            const int pct = int(std::floor(progress * 100.0f + 1e-3f));
            _say(strf("Landslide - road crew clearing the road:  %d%%", pct));
        }
        _crew->animate(dt);
        break;
    case CLEARED:
        _t += dt;
        _crew->after_clear(dt);
        // after_clear can end the slide, and then the crew is not animated again this tick.
        if (state == CLEARED) _crew->animate(dt);
        break;
    default: break;
    }
}

void Landslide::_look_for_site() {
    int pick = -1;
    for (size_t i = 0; i < sites.size(); ++i) {
        // Takes the first site in road order that lies in the window, not the nearest.
        const float a = _ahead_m(int(i));
        if (std::isfinite(a) && a >= 300.0f && a <= ARM_FROM) {
            pick = int(i);
            break;
        }
    }
    // A site is rolled once, not at every look: while it stays the pick, _rolled turns it away.
    if (pick < 0 || pick == _rolled) return;
    _rolled = pick;
    // Until a slide has started the chance is 1, so the first site met arms for certain; later
    // ones depend on the rain.
    float chance = 1.0f;
    if (first_done) {
        chance = hooks.rain && hooks.rain() > 0.4f ? chance_wet : chance_dry;
    }
    if (float(_rng.randf()) <= chance) {
        site = pick;
        state = ARMED;
        Log::info("landslide: armed at km " + km1(sites[size_t(pick)].km));
    }
}

void Landslide::force(int i, float side) {
    if (!_on_road || i < 0 || size_t(i) >= sites.size()) return;
    // Must come before the site is set, since _reset puts site back to -1.
    if (state >= FALLING) _reset();
    // The site comes first: the player's side is read against it.
    site = i;
    if (side == 0.0f) {
        const float s = _player_s();
        // With no usable player position the positive side is taken.
        ps = (!std::isfinite(s) || s >= 0.0f) ? 1.0f : -1.0f;
    } else {
        ps = side;
    }
    _start_fall();
}

glm::vec3 Landslide::_unit3(float ylo, float yhi) {
    glm::vec3 a(_rand(-1, 1), _rand(ylo, yhi), _rand(-1, 1));
    const float len = glm::length(a);
    // A vector too short to normalise becomes straight up, which avoids dividing by nearly zero.
    return len > 1e-4f ? a / len : glm::vec3(0, 1, 0);
}

// Needs site and ps set beforehand: the road closure, the wall and the placing of every rock are
// read from them.
void Landslide::_start_fall() {
    first_done = true;
    state = FALLING;
    _t = 0.0f;
    progress = 0.0f;
    const Site& k = _site();
    hooks.road.move_traffic(k.fi, 34.0f, 11.0f);
    // Only one closure is remembered, so the old one is opened before _block_fi is overwritten;
    // otherwise it would stay shut.
    _remove_block();
    // The HOLD_NEAR distance goes to the player's side: ps -1 puts it first and 40 second, ps 1
    // the other way round.
    hooks.road.close(k.fi, ps < 0.0f ? HOLD_NEAR + 6.0f : 40.0f, ps > 0.0f ? HOLD_NEAR + 6.0f : 40.0f);
    _block_on = true;
    _block_fi = k.fi;

    // Both lines lie 1.2 m beyond the road's edges. With up 1 and both offsets 4, the uphill line
    // is at 5.2 and the valley line at -5.2.
    const float up_line = k.up > 0.0f ? k.off_r + 1.2f : -(k.off_l + 1.2f);
    const float valley_line = k.up > 0.0f ? -(k.off_l + 1.2f) : k.off_r + 1.2f;
    for (size_t i = 0; i < boulders.size(); ++i) {
        Boulder& r = boulders[i];
        const float s = _rand(-6.5f, 6.5f);
        // u is 0 at the uphill line and 1 towards the valley, with the power leaning it to the
        // valley (0.5 becomes about 0.59). Size falls with it, from about 2.3 down to 1.0 before
        // the random factor, so the big rocks lie nearest the slope.
        const float u = std::pow(float(_rng.randf()), 0.75f);
        const float l = up_line + (valley_line - up_line) * 0.92f * u;
        r.scale = (2.3f - 1.3f * u) * _rand(0.75f, 1.25f);
        r.rest = _p(s, l, -0.1f * r.scale);
        r.from = _ground(s + _rand(-5.0f, 5.0f), k.up * _rand(FROM_NEAR, FROM_FAR));
        // The longest delay and duration add up to 4.7 s, which must stay under the 5.2 s after
        // which _fall hands over to the crew; a rock still moving then would stop in the air.
        r.delay = _rand(0.0f, 1.7f);
        r.dur = _rand(1.7f, 3.0f);
        r.axis = _unit3(-0.3f, 0.3f);
        r.spin = _rand(5.0f, 11.0f);
        r.yaw = _rand(0.0f, 2.0f * PI);
        r.st = 1;
        r.lpos = {s, l};
        r.v = glm::vec3(0.0f);
        r.t = 0.0f;
        r.pos = r.from;
        // The same turn _fall works out at the start of its path, so the rock does not jump on the
        // first tick.
        r.turn = r.spin + r.yaw;
        r.size = r.scale;
        _pose_boulder(i);
    }
    for (InstancedBatch* b2 : _rock_batches)
        b2->set_visible(true);

    const float h = (k.up > 0.0f ? k.off_r : k.off_l) + 1.2f;
    for (int m = 0; m < MUDS; ++m) {
        const float s = _rand(-7.5f, 7.5f);
        // The first seven heaps run up the slope side and are 1.6 times thicker; the rest lie
        // about the middle of the road.
        const float l = m < 7 ? k.up * _rand(0.3f * h, h + 2.0f) : k.up * _rand(-2.0f, 1.5f);
        const float bx = _rand(2.0f, 3.6f), by = _rand(0.16f, 0.42f) * (m < 7 ? 1.6f : 1.0f), bz = _rand(1.6f, 2.8f);
        _mud_base[size_t(m)] = {bx, by, bz};
        _mud_place[size_t(m)] = glm::translate(glm::mat4(1.0f), _p(s, l, -0.05f)) *
                                turn_about({0, 1, 0}, _rand(0.0f, 2.0f * PI));
    }
    _set_mud(0.01f);
    _mud->set_visible(true);

    for (Pebble& pb : _pebble) {
        const float s = float(_rng.randfn(0.0, 4.2));
        // The power leans the pebbles towards the uphill line: 0.5 becomes about 0.38.
        const float l = up_line + (valley_line - up_line) * std::pow(float(_rng.randf()), 1.4f);
        const float size = _rand(0.1f, 0.38f);
        const glm::vec3 axis = _unit3(-1.0f, 1.0f);
        const float a = _rand(0.0f, 2.0f * PI);
        pb.at = _p(s, l, 0.02f);
        pb.xf = glm::translate(glm::mat4(1.0f), pb.at) * turn_about(axis, a) * glm::scale(glm::mat4(1.0f), glm::vec3(size));
    }
    // No real count is -1, so the next call cannot take its shortcut and writes every pebble's new
    // place.
    _pebbles_shown = -1;
    _set_pebbles(0.0f);
    if (_pebbles) _pebbles->set_visible(true);

    // The dust burst.
    const glm::vec3 c = _p(0.0f, 3.0f * k.up, 1.5f);
    const glm::vec3 dx(k.d.x, 0, k.d.y), dz(k.r.x, 0, k.r.y);
    for (Puff& p : _puffs) {
        // Births are spread over 1.8 s and a puff lives 4 s, so the burst is over within 5.8 s.
        p.born = _rand(0.0f, 1.8f);
        p.pos = c + dx * _rand(-7.0f, 7.0f) + dz * _rand(-7.0f, 7.0f) + glm::vec3(0, _rand(-1.5f, 1.5f), 0);
        // Directions stay within 60 degrees of straight up.
        const float tilt = _rand(0.0f, PI / 3.0f), around = _rand(0.0f, 2.0f * PI);
        const glm::vec3 dir(std::sin(tilt) * std::cos(around), std::cos(tilt), std::sin(tilt) * std::sin(around));
        p.vel = dir * _rand(0.8f, 3.0f);
        p.size = _rand(2.5f, 6.0f);
    }
    _dust_t = 0.0f;
    if (_dust_batch) _dust_batch->set_visible(true);

    if (_rockfall) {
        _rockfall->set_position(_p(0.0f, 0.0f, 1.0f));
        _rockfall->play();
    }
    // The wall stands from the first moment, while the rocks are still coming down.
    _place_wall(true);
    _toast("Landslide ahead!");
    Log::info("landslide: slide at km " + km1(k.km) + " side " + strf("%d", int(ps)));
}

void Landslide::_fall(float dt) {
    (void)dt;
    const float t = _t;
    for (size_t i = 0; i < boulders.size(); ++i) {
        Boulder& r = boulders[i];
        if (r.st != 1) continue;
        // The path depends on _t alone. At t 2.0 with delay 0.5 and duration 3.0, u is 0.5 and the
        // eased e is 0.5 as well.
        const float u = std::clamp((t - r.delay) / r.dur, 0.0f, 1.0f);
        const float e = u * u * (3.0f - 2.0f * u);
        const glm::vec3 flat = r.from + (r.rest - r.from) * e;
        const float g = _terrain->ground_at(flat.x, flat.z);
        // The height follows the slope at first and blends into the resting height with e squared,
        // never below it. The hops shrink to nothing: they touch down at u 2/7, 4/7 and 6/7, and
        // at u 0.5 add about 0.46 m.
        const float y = std::max(g + (r.rest.y - g) * e * e, r.rest.y) +
                        std::fabs(std::sin(3.5f * PI * u)) * 1.3f * (1.0f - u);
        r.pos = {flat.x, y, flat.z};
        // The spin dies away so that the rock ends exactly at its yaw.
        r.turn = r.spin * (1.0f - u) * (1.0f - u) + r.yaw;
        r.size = r.scale;
        if (u >= 1.0f) {
            // State 2 is at rest, and later ticks skip the rock; 1 is falling and 0 is hidden.
            r.st = 2;
            r.pos = r.rest;
        }
        _pose_boulder(i);
    }
    const float a = std::clamp(t / 3.5f, 0.0f, 1.0f);
    _set_pebbles(a);
    _set_mud(std::max(a, 0.01f));
    if (t > 5.2f) {
        state = WAITING;
        _t = 0.0f;
        _crew->spawn();
    }
}

void Landslide::_pose_boulder(size_t i) {
    const Boulder& r = boulders[i];
    // Read from the right: the mesh part takes its place in the model, then the rock's size, turn
    // and position.
    const glm::mat4 m = glm::translate(glm::mat4(1.0f), r.pos) * turn_about(r.axis, r.turn) *
                        glm::scale(glm::mat4(1.0f), glm::vec3(std::max(r.size, 0.001f)));
    for (size_t b = 0; b < _rock_batches.size(); ++b)
        _rock_batches[b]->set_instance_transform(i, m * _rock_parts[b]);
}

void Landslide::_hide_boulder(size_t i) {
    boulders[i].st = 0;
    for (InstancedBatch* b : _rock_batches)
        b->set_instance_transform(i, glm::scale(glm::mat4(1.0f), glm::vec3(0.0f)));
}

int Landslide::resting() const {
    int n = 0;
    for (const Boulder& r : boulders)
        n += r.st == 2 ? 1 : 0;
    return n;
}

int Landslide::boulders_shown() const {
    int n = 0;
    for (const Boulder& r : boulders)
        n += r.st != 0 ? 1 : 0;
    return n;
}

void Landslide::_set_pebbles(float a) {
    // The tolerance keeps rounding from adding a pebble when the product is a whole number.
    const int want = std::clamp(int(std::ceil(a * PEBBLES - 1e-4f)), 0, PEBBLES);
    // The instances are rewritten only when the count changes, not at every tick.
    if (want == _pebbles_shown || !_pebbles) {
        _pebbles_shown = want;
        return;
    }
    _pebbles_shown = want;
    for (int i = 0; i < PEBBLES; ++i) {
        const Pebble& p = _pebble[size_t(i)];
        // Pebbles show in index order, so a falling share takes the last ones away first. Hidden
        // ones go 5 m down and shrink to almost nothing.
        if (float(i) / PEBBLES < a)
            _pebbles->set_instance_transform(size_t(i), p.xf);
        else
            _pebbles->set_instance_transform(size_t(i), glm::translate(glm::mat4(1.0f), p.at - glm::vec3(0, 5, 0)) *
                                                            glm::scale(glm::mat4(1.0f), glm::vec3(0.0001f)));
    }
}

void Landslide::_set_mud(float k) {
    if (!_mud) return;
    for (int m = 0; m < MUDS; ++m)
        _mud->set_instance_transform(size_t(m), _mud_place[size_t(m)] *
                                                    glm::scale(glm::mat4(1.0f), _mud_base[size_t(m)] * k));
}

void Landslide::_dust(float dt) {
    // A negative clock means no burst is running.
    if (_dust_t < 0.0f || !_dust_batch) return;
    _dust_t += dt;
    bool alive = false;
    for (size_t i = 0; i < _puffs.size(); ++i) {
        Puff& p = _puffs[i];
        const float age = _dust_t - p.born;
        if (age < 0.0f || age > 4.0f) {
            _dust_batch->set_instance_transform(i, glm::scale(glm::mat4(1.0f), glm::vec3(0.0f)));
            // Puffs not yet born keep the burst going; without this it could end before the first
            // one appears.
            alive = alive || age < 0.0f;
            continue;
        }
        alive = true;
        p.vel.y += 0.25f * dt;
        p.pos += p.vel * dt;
        const float grow = 0.6f + 0.4f * std::min(age / 1.5f, 1.0f);
        _dust_batch->set_instance_transform(
            i, glm::translate(glm::mat4(1.0f), p.pos) * glm::scale(glm::mat4(1.0f), glm::vec3(p.size * grow)));
        // Fades in over 0.4 s and out until 4 s: at age 2 the fade is 0.5 and the opacity 0.1.
        const float fade = std::min(age / 0.4f, 1.0f) * (1.0f - age / 4.0f);
        _dust_batch->set_instance_color(i, {1.0f, 1.0f, 1.0f, 0.2f * fade});
    }
    if (!alive) {
        _dust_t = -1.0f;
        _dust_batch->set_visible(false);
    }
}

void Landslide::_place_wall(bool up) {
    _wall_up = up && site >= 0;
    for (int k = 0; k < int(_wall_idx.size()); ++k) {
        if (!_wall_up) {
            _set_obstacle(_wall_idx[size_t(k)], glm::vec3(PARKED, PARKED, 0.1f));
            continue;
        }
        const Site& s = _site();
        // Spreads the circles across the road and 2.6 m past each edge. With both offsets 4, slot
        // 0 is at -6.6 and slot 7 at 6.6, about 1.9 m apart; at a radius of 1.45 they overlap and
        // leave no gap for a car.
        const float l = -(s.off_l + 2.6f) + float(k) / 7.0f * (s.off_l + s.off_r + 5.2f);
        const glm::vec3 p = _p(ps * 17.4f, l);
        _set_obstacle(_wall_idx[size_t(k)], glm::vec3(p.x, p.z, 1.45f));
    }
}

void Landslide::_say(const std::string& text) {
    // Called at every tick, so the banner is touched only when its words change.
    if (_banner && _banner->text() != text) _banner->say(text);
}

void Landslide::_remove_block() {
    if (!_block_on || !_on_road) return;
    // Opens at the section stored when the road was closed, which holds even if site has changed
    // since.
    hooks.road.open(_block_fi);
    _block_on = false;
}

void Landslide::_toast(const std::string& text) {
    if (hooks.toast) hooks.toast(text);
}

// Puts everything back from any state. first_done and _rolled are kept, so the next slide is left
// to chance and the site last rolled is not tried again straight away.
void Landslide::_reset() {
    for (size_t i = 0; i < boulders.size(); ++i)
        _hide_boulder(i);
    for (InstancedBatch* b : _rock_batches)
        b->set_visible(false);
    if (_mud) _mud->set_visible(false);
    if (_pebbles) _pebbles->set_visible(false);
    if (_crew) _crew->hide();
    _place_wall(false);
    _set_obstacle(_loader_idx, glm::vec3(PARKED, PARKED, 0.1f));
    _remove_block();
    _say("");
    state = IDLE;
    // Holds back the search for a new site for 150 s; force does not wait for it.
    _cool = 150.0f;
    site = -1;
}

} // namespace hv
