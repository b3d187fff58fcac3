/*
 * Moves a loader, two workers, a barricade and cones through the clearing of a landslide.
 * Positions are kept in road coordinates, along and across, and Landslide turns them into world
 * places whenever something is posed. build loads the models once, spawn sets the scene, drive_in
 * brings the loader up, clear_step pushes rocks off in batches until it calls finish, and
 * after_clear packs up and in the end resets the event. The boulders belong to Landslide and are
 * shared with it: their st goes from 2 on the road to 3 in front of the bucket and 4 while
 * falling.
 */
#include "game/nature/RoadCrew.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/audio/AudioPlayer3D.h"
#include "engine/core/Log.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "game/nature/Landslide.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265f;
// How far the bucket's lip lies ahead of the loader's own position.
constexpr float REACH = 3.3f;
const char* WHEELS[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
// Wheel radii in the order of WHEELS; _pose_loader divides by them, so the larger rear wheels turn
// more slowly.
const float WHEEL_R[4] = {0.44f, 0.44f, 0.7f, 0.7f};

// Lands exactly on the target instead of swinging past it, which the arm checks in clear_step rely
// on to end a step.
float toward(float from, float to, float step) {
    if (std::fabs(to - from) <= step) return to;
    return from + (to > from ? step : -step);
}

// Heading a along the shorter way toward b by the fraction k.
float ease_angle(float a, float b, float k) {
    // Wraps the difference into -PI to PI. From 3 to -3 the plain difference is -6, but d comes
    // out near 3.425, so the turn is about 0.283 forward.
    float d = std::fmod(b - a + PI, 2.0f * PI);
    if (d < 0.0f) d += 2.0f * PI;
    return a + (d - PI) * k;
}

glm::vec2 dir_of(float h) { return {std::cos(h), std::sin(h)}; }

} // namespace

RoadCrew::RoadCrew(Landslide& event) : _ev(event) {
    for (auto& c : _cone_at)
        c = glm::vec2(0.0f);
    _worker_at[0] = _worker_at[1] = glm::vec2(0.0f);
}

RoadCrew::~RoadCrew() = default;

RoadCrew::Part RoadCrew::_part(Node3D* root, const char* name) {
    Part p;
    if (!root) return p;
    p.node = root->find<Node3D>(name);
    // The rest pose is kept so that each turn starts from it; turning the current transform would
    // add up frame by frame.
    if (p.node) p.base = p.node->transform();
    return p;
}

void RoadCrew::_turn_x(Part& p, float a) {
    if (p.node) p.node->set_transform(p.base * glm::rotate(glm::mat4(1.0f), a, glm::vec3(1, 0, 0)));
}

void RoadCrew::build() {
    // Without the model the loader stays null and the clearing still runs unseen, since its motion
    // lives in _lpos and _lyaw, not in the node.
    if (std::shared_ptr<Model> m = _ev._model(Landslide::LOADER)) {
        _loader = static_cast<Node3D*>(_ev.add_child(m->instantiate()));
        _loader->set_name("Loader");
        _arm = _part(_loader, "LoaderArm");
        _bucket = _part(_loader, "Bucket");
        _beacon = _part(_loader, "Beacon");
        for (int i = 0; i < 4; ++i)
            _wheels[i] = _part(_loader, WHEELS[i]);
        if (auto* mi = dynamic_cast<MeshInstance*>(_beacon.node)) {
            Material* src = mi->active_material();
            // The beacon gets a material of its own, so its blinking doesn't show on anything else
            // that uses the model's.
            _beacon_mat = src ? src->duplicate() : Material::standard({1.0f, 0.55f, 0.05f, 1.0f});
            _beacon_mat->emission = glm::vec3(1.0f, 0.5f, 0.05f);
            _beacon_mat->emission_strength = 0.15f;
            mi->set_material_override(_beacon_mat);
        }
        _loader->set_visible(false);
        _engine = _ev._sound3d("loader.wav", true, 170.0f, -2.0f, _loader);
        _beeper = _ev._sound3d("beep.wav", true, 120.0f, -9.0f, _loader);
    }
    if (std::shared_ptr<Model> m = _ev._model(Landslide::WORKER)) {
        for (int w = 0; w < 2; ++w) {
            _workers[w] = static_cast<Node3D*>(_ev.add_child(m->instantiate()));
            _workers[w]->set_name(w == 0 ? "Worker0" : "Worker1");
            _flag_arm[w] = _part(_workers[w], "FlagArm");
            _workers[w]->set_visible(false);
        }
    }
    if (std::shared_ptr<Model> m = _ev._model(Landslide::CONE)) {
        // Cleared before and copied right after, because _place_props pairs _cone_parts[b] with
        // _cone_batches[b]; entries left from another model would shift the pairs.
        _ev._part_places.clear();
        _cone_batches = _ev._batches_of(*m, 5, "Cone");
        _cone_parts = _ev._part_places;
    }
    if (std::shared_ptr<Model> m = _ev._model(Landslide::BARRICADE)) {
        _barricade = static_cast<Node3D*>(_ev.add_child(m->instantiate()));
        _barricade->set_name("Barricade");
        _barricade->set_visible(false);
    }
}

glm::vec3 RoadCrew::loader_position() const { return _ev._p(_lpos.x, _lpos.y); }

void RoadCrew::spawn() {
    const Landslide::Site& k = _ev._site();
    const float ps = _ev.ps, up = _ev.site >= 0 ? k.up : 1.0f;
    const float e = (up > 0.0f ? k.off_r : k.off_l) - 0.3f;
    // ps mirrors the whole layout along the road: worker 0, the barricade and the cones take its
    // sign, the loader and worker 1 the opposite one.
    _lpos = {-ps * Landslide::LOADER_START, -ps * 1.2f};
    _lyaw = ps > 0.0f ? 0.0f : PI;
    _larm = 0.42f;
    _lplan.clear();
    _lstep = 0;
    _push.clear();
    _leave_t = 0.0f;
    _parked = false;
    _worker_at[0] = {ps * 18.5f, up * (e + 0.5f)};
    _worker_yaw[0] = ps > 0.0f ? 0.0f : PI;
    _worker_at[1] = {-ps * 24.0f, up * e};
    _worker_yaw[1] = ps > 0.0f ? PI : 0.0f;
    _bar_at = {ps * 15.0f, 0.0f};
    _bar_yaw = 0.0f;
    // Spaces the cones evenly over the road, 0.5 in from both edges. With 4 on either side they
    // stand at -3.5, -1.75, 0, 1.75 and 3.5.
    for (int i = 0; i < 5; ++i)
        _cone_at[i] = {ps * 15.9f, -k.off_l + 0.5f + (k.off_l + k.off_r - 1.0f) * float(i) / 4.0f};
    _shown = true;
    if (_loader) _loader->set_visible(true);
    for (Node3D* w : _workers)
        if (w) w->set_visible(true);
    if (_barricade) _barricade->set_visible(true);
    for (InstancedBatch* b : _cone_batches)
        b->set_visible(true);
    _place_props();
    // Zero speed and time set the loader on its new spot without turning the wheels.
    _pose_loader(0.0f, 0.0f);
    if (_engine && !_engine->is_playing()) _engine->play();
}

// The workers, the barricade and the cones where they stand now.
void RoadCrew::_place_props() {
    for (int w = 0; w < 2; ++w) {
        if (!_workers[w]) continue;
        const glm::vec3 p = _ev._p(_worker_at[w].x, _worker_at[w].y);
        _workers[w]->set_transform(glm::translate(glm::mat4(1.0f), p) *
                                   glm::rotate(glm::mat4(1.0f), _ev._yaw_of(_worker_yaw[w]), glm::vec3(0, 1, 0)));
    }
    if (_barricade) {
        const glm::vec3 p = _ev._p(_bar_at.x, _bar_at.y);
        // The boards run across the model's x: heading 0 faces along the road, so they close it.
        _barricade->set_transform(glm::translate(glm::mat4(1.0f), p) *
                                  glm::rotate(glm::mat4(1.0f), _ev._yaw_of(_bar_yaw), glm::vec3(0, 1, 0)));
    }
    for (int i = 0; i < 5; ++i) {
        // Cone i uses slot i in each batch, one batch per part of the model, with the part's own
        // place applied first.
        const glm::mat4 m = glm::translate(glm::mat4(1.0f), _ev._p(_cone_at[i].x, _cone_at[i].y));
        for (size_t b = 0; b < _cone_batches.size(); ++b)
            _cone_batches[b]->set_instance_transform(size_t(i), m * _cone_parts[b]);
    }
}

void RoadCrew::_pose_loader(float speed, float dt) {
    const glm::vec3 pos = _ev._p(_lpos.x, _lpos.y);
    const float yaw = _ev._yaw_of(_lyaw);
    // Halfway between upright and the ground's normal, so the loader leans about half as much as
    // the slope.
    glm::vec3 up = glm::normalize(glm::vec3(0, 1, 0) + _ev._normal(_lpos.x, _lpos.y));
    glm::vec3 fwd(-std::sin(yaw), 0.0f, -std::cos(yaw));
    // Takes out the part of fwd along up, so the three axes stay at right angles and the matrix
    // doesn't skew the model.
    fwd = glm::normalize(fwd - up * glm::dot(fwd, up));
    const glm::vec3 right = glm::cross(fwd, up);
    if (_loader) {
        glm::mat4 m(1.0f);
        m[0] = glm::vec4(right, 0.0f);
        m[1] = glm::vec4(up, 0.0f);
        m[2] = glm::vec4(-fwd, 0.0f);
        m[3] = glm::vec4(pos, 1.0f);
        _loader->set_transform(m);
    }
    for (int i = 0; i < 4; ++i) {
        // Rolls each wheel by distance over radius: 0.28 travelled turns a front wheel 0.64
        // radians and a rear one 0.4. Reversing passes a negative speed and so turns them back.
        _wheel_turn[i] += -speed * dt / WHEEL_R[i];
        _turn_x(_wheels[i], _wheel_turn[i]);
    }
    _turn_x(_arm, _larm);
    // The bucket tips against the arm by 0.8 of its angle, so an arm at 0.42 gives -0.336.
    _turn_x(_bucket, -0.8f * _larm);
    _ev._set_obstacle(_ev._loader_idx, glm::vec3(pos.x, pos.z, 2.3f));
}

// Moves straight at the target while the heading only eases round, so it may slide a little
// sideways at first. Returns true within 0.25 of the target, without a further step.
bool RoadCrew::_loader_go(const glm::vec2& target, float speed, float dt, bool reverse) {
    const glm::vec2 to = target - _lpos;
    const float dist = glm::length(to);
    if (dist < 0.25f) {
        _pose_loader(0.0f, dt);
        return true;
    }
    float want = std::atan2(to.y, to.x);
    if (reverse) want += PI;
    // The exponential makes the turn depend on elapsed time rather than on the number of frames; a
    // dt of 0.1 covers about a fifth of what is left.
    _lyaw = ease_angle(_lyaw, want, 1.0f - std::exp(-2.2f * dt));
    // Capped at the remaining distance, so a long frame can't overshoot. dist is at least 0.25
    // here, which keeps the division below sound.
    const float step = std::min(speed * dt, dist);
    _lpos += to / dist * step;
    _pose_loader(reverse ? -speed : speed, dt);
    return false;
}

glm::vec2 RoadCrew::_bucket_reach() const { return dir_of(_lyaw) * REACH; }

bool RoadCrew::drive_in(float dt) {
    _larm = 0.42f;
    const float ps = _ev.ps;
    return _loader_go({-ps * 17.0f, -ps * 0.6f}, 6.5f, dt);
}

void RoadCrew::clear_step(float dt) {
    const Landslide::Site& k = _ev._site();
    const float ps = _ev.ps, up = k.up;
    // The dumping line, 1.6 past the road edge on the side away from up.
    const float ev = (up > 0.0f ? k.off_l : k.off_r) + 1.6f;
    auto& rocks = _ev.boulders;
    if (_lplan.empty()) {
        std::vector<int> on_road;
        for (size_t i = 0; i < rocks.size(); ++i)
            if (rocks[i].st == 2) on_road.push_back(int(i));
        if (on_road.empty()) {
            // Returns before progress is worked out again, so the 1.0 set by finish stands.
            finish();
            return;
        }
        // Takes the rocks nearest the loader's side first, so it needn't push through others to
        // reach them.
        std::stable_sort(on_road.begin(), on_road.end(), [&](int a, int b) {
            return rocks[size_t(a)].lpos.x * -ps > rocks[size_t(b)].lpos.x * -ps;
        });
        if (on_road.size() > size_t(Landslide::PER_PUSH)) on_road.resize(Landslide::PER_PUSH);
        _push = on_road;
        glm::vec2 m(0.0f);
        for (int i : _push)
            m += rocks[size_t(i)].lpos;
        m /= float(_push.size());
        // One push, planned round the mean place m of its rocks. With ps 1, up 1 and m at (2, 1),
        // the loader backs to (-9, 2), lowers the bucket, drives to (-1.4, 1), shoves toward (3.5,
        // -ev) and lifts.
        _lplan = {{"rev", {m.x - ps * 11.0f, std::clamp(m.y + up * 2.5f, -2.0f, 2.0f)}},
                  {"lower", {}},
                  {"fwd", {m.x - ps * 3.4f, m.y}},
                  {"shove", {m.x + ps * 1.5f, -up * ev}},
                  {"lift", {}}};
        _lstep = 0;
    }
    if (_lstep < int(_lplan.size())) {
        Step& st = _lplan[size_t(_lstep)];
        bool done = false;
        if (st.name == "rev") {
            _larm = toward(_larm, 0.3f, 0.5f * dt);
            _beep(true);
            done = _loader_go(st.at, 2.6f, dt, true);
        } else if (st.name == "lower") {
            _larm = toward(_larm, 0.0f, 0.7f * dt);
            _beep(false);
            _pose_loader(0.0f, dt);
            done = _larm <= 0.001f;
        } else if (st.name == "fwd") {
            done = _loader_go(st.at, 2.8f, dt);
        } else if (st.name == "shove") {
            // Aims the bucket rather than the loader at the spot. The reach is worked out afresh
            // each frame because the heading is still turning.
            done = _loader_go(st.at - _bucket_reach(), 2.0f, dt);
            _carry_rocks(dt);
            if (done)
                for (int i : _push) {
                    // Lets go of the rocks from rest with their timers at zero; drop_rocks takes
                    // them from here.
                    Landslide::Boulder& r = rocks[size_t(i)];
                    r.st = 4;
                    r.v = glm::vec3(0.0f);
                    r.t = 0.0f;
                }
        } else if (st.name == "lift") {
            _larm = toward(_larm, 0.3f, 0.6f * dt);
            _pose_loader(0.0f, dt);
            done = _larm >= 0.299f;
        }
        // The step counter moves on only when a step is done. Emptying the plan makes the next
        // call choose new rocks.
        if (done && ++_lstep >= int(_lplan.size())) {
            _lplan.clear();
            _lstep = 0;
            _push.clear();
        }
    }
    drop_rocks(dt);
    int gone = 0;
    for (const auto& r : rocks)
        gone += (r.st == 0 || r.st == 4) ? 1 : 0;
    _ev.progress = float(gone) / float(Landslide::ROCKS);
    // Half progress leaves 0.575 of the pebbles and 0.55 of the mud; at the end 0.15 and 0.1
    // remain as traces.
    _ev._set_pebbles(1.0f - 0.85f * _ev.progress);
    _ev._set_mud(std::max(1.0f - 0.9f * _ev.progress, 0.08f));
}

void RoadCrew::_carry_rocks(float dt) {
    const float h = _lyaw;
    const glm::vec2 lip = _lpos + _bucket_reach();
    const int n = int(_push.size());
    for (int k = 0; k < n; ++k) {
        Landslide::Boulder& r = _ev.boulders[size_t(_push[size_t(k)])];
        // Lines the rocks up side by side just ahead of the lip, 0.85 apart and centred: three sit
        // at -0.85, 0 and 0.85.
        const glm::vec2 want =
            lip + dir_of(h) * 0.35f + glm::vec2(-std::sin(h), std::cos(h)) * (float(k) - float(n - 1) * 0.5f) * 0.85f;
        const glm::vec2 to = want - r.lpos;
        // Rocks slide into line at 3.2 a second instead of jumping; that beats the loader's 2.0,
        // so they catch up with it.
        const float d = glm::length(to), step = 3.2f * dt;
        r.lpos = d <= step ? want : r.lpos + to / d * step;
        r.st = 3;
        r.pos = _ev._p(r.lpos.x, r.lpos.y, -0.1f * r.scale);
        r.turn = r.yaw + 0.8f * glm::length(r.lpos);
        r.size = r.scale;
        _ev._pose_boulder(size_t(_push[size_t(k)]));
    }
}

void RoadCrew::drop_rocks(float dt) {
    const Landslide::Site& k = _ev._site();
    const glm::vec2 valley = k.r * -k.up;
    for (size_t i = 0; i < _ev.boulders.size(); ++i) {
        Landslide::Boulder& r = _ev.boulders[i];
        if (r.st != 4) continue;
        r.t += dt;
        r.v += glm::vec3(valley.x * 5.0f, -9.0f, valley.y * 5.0f) * dt;
        r.pos += r.v * dt;
        const float g = _ev._terrain->ground_at(r.pos.x, r.pos.z) - 0.2f;
        if (r.pos.y < g) {
            r.pos.y = g;
            // A bounce keeps a quarter of the vertical speed: 4 down becomes 1 up.
            r.v.y = std::fabs(r.v.y) * 0.25f;
        }
        r.turn += 4.0f * dt;
        // Full size for 2.2 seconds, half at 2.8 and nearly nothing at 3.4, when the rock is
        // hidden. The floor of 0.001 keeps the scale from reaching zero.
        r.size = std::max(r.scale * std::clamp(1.0f - (r.t - 2.2f) / 1.2f, 0.0f, 1.0f), 0.001f);
        _ev._pose_boulder(i);
        if (r.t > 3.4f) _ev._hide_boulder(i);
    }
}

// The last push is usually still falling when finish is called, since clear_step waits only for st
// 2 to run out.
bool RoadCrew::any_dropping() const {
    for (const auto& r : _ev.boulders)
        if (r.st == 4) return true;
    return false;
}

void RoadCrew::_beep(bool on) {
    // Acts only on a change, so callers can ask each frame without restarting the sound.
    if (on == _beeping) return;
    _beeping = on;
    if (!_beeper) return;
    if (on)
        _beeper->play();
    else
        _beeper->stop();
}

void RoadCrew::finish() {
    Landslide& e = _ev;
    e.state = Landslide::CLEARED;
    e._t = 0.0f;
    // after_clear runs on these two, so they must start fresh for each cleared slide.
    _leave_t = 0.0f;
    _parked = false;
    e.progress = 1.0f;
    e.slides_cleared += 1;
    _beep(false);
    e._place_wall(false);
    e._remove_block();
    e._say("");
    e._toast("Road clear - drive on");
    Log::info("landslide: cleared at km " + strf("%.1f", double(e._site().km)));
}

void RoadCrew::after_clear(float dt) {
    const Landslide::Site& k = _ev._site();
    const float ps = _ev.ps, up = k.up;
    const float sd = up * ((up > 0.0f ? k.off_r : k.off_l) + 0.4f);
    _leave_t += dt;
    drop_rocks(dt);
    // The barricade takes 2.5 seconds to slide aside and make a quarter turn; at 1.25 it is
    // halfway, at 45 degrees.
    const float f = std::clamp(_leave_t / 2.5f, 0.0f, 1.0f);
    _bar_at = {ps * 15.0f, sd * f};
    _bar_yaw = PI * 0.5f * f;
    const float ease = 1.0f - std::exp(-1.5f * dt);
    for (int i = 0; i < 5; ++i)
        _cone_at[i] += (glm::vec2(ps * (16.5f + 2.2f * float(i)), sd) - _cone_at[i]) * ease;
    _place_props();
    _larm = toward(_larm, 0.42f, 0.4f * dt);
    if (!_parked) {
        _beep(true);
        if (_loader_go({-ps * 24.0f, sd + up * 0.4f}, 3.0f, dt, true)) {
            _parked = true;
            _beep(false);
            // Snaps to a heading straight along the road, since the eased one may stop short of
            // it.
            _lyaw = ps > 0.0f ? 0.0f : PI;
            _pose_loader(0.0f, dt);
        }
    } else {
        _pose_loader(0.0f, dt);
    }
    const float s = _ev._player_s();
    // The scene stays for at least 20 seconds, then goes once the player has no finite road
    // position, is over 260 away on the side opposite ps, or over 700 away on either side.
    if (_leave_t > 20.0f && (!std::isfinite(s) || s * ps < -260.0f || std::fabs(s) > 700.0f)) _ev._reset();
}

void RoadCrew::animate(float dt) {
    _blink += dt;
    // Bright for the first half of each 0.7 second cycle, dim for the second.
    _glow = std::fmod(_blink, 0.7f) < 0.35f ? 3.5f : 0.15f;
    if (_beacon_mat) _beacon_mat->emission_strength = _glow;
    const bool cleared = _ev.state == Landslide::CLEARED;
    for (int w = 0; w < 2; ++w) {
        // Once the road is clear both flag arms swing widely; before that they are held to
        // opposite sides with a slight sway.
        _flag[w] = cleared ? glm::vec3(0.0f, 0.9f * std::sin(5.0f * _blink), 0.0f)
                           : glm::vec3(0.12f * std::sin(1.6f * _blink), w == 0 ? -1.2f : 1.2f, 0.0f);
        if (_flag_arm[w].node)
            _flag_arm[w].node->set_transform(_flag_arm[w].base * glm::mat4(Node3D::basis_from_euler(_flag[w])));
    }
}

void RoadCrew::hide() {
    _shown = false;
    if (_loader) _loader->set_visible(false);
    for (Node3D* w : _workers)
        if (w) w->set_visible(false);
    if (_barricade) _barricade->set_visible(false);
    for (InstancedBatch* b : _cone_batches)
        b->set_visible(false);
    if (_engine) _engine->stop();
    _beep(false);
    // Stopped directly as well, because _beep does nothing when its flag is already off.
    if (_beeper) _beeper->stop();
    // Dropping a half-done plan keeps its stale rock indices out of the next clearing.
    _lplan.clear();
    _lstep = 0;
    _push.clear();
}

} // namespace hv
