/*
 * Poses a character skeleton from a pose record, either by laying sampled clip rotations over the
 * rest pose or by solving the hips, legs and arms from targets. A successful setup has to come
 * first, because it stores the rest pose, the bone name map and the conversion between skeleton
 * and rig space that the solvers use. A pose then fills two sets of transforms: locals relative to
 * the parent, and fixed ones that override them in skeleton space. Resolving both from parent to
 * child gives the globals, which are turned back into local matrices for the skeleton. When the
 * kind of pose changes, the globals last shown are kept and blended into the new ones.
 */
#include "game/people/DriverRig.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/Skeleton.h"

namespace hv {

const std::vector<std::string> DriverRig::HEAD_PARTS = {"Hair", "Eyes", "Brows", "Lashes", "Teeth"};
const std::vector<std::string> DriverRig::SPINE = {"Abdomen", "Torso", "Chest"};

namespace {

const glm::vec3 UP(0, 1, 0), RIGHT(1, 0, 0), FORWARD(0, 0, -1), BACK(0, 0, 1);

// Pairs the rig's bone name with the base name used in the skeleton. Setup adds sides and joint
// numbers, so the Index entry also covers "Index1.L" when the skeleton has "index_01_l".
struct Alias {
    const char* canonical;
    const char* skeleton;
};
const Alias ALIAS[] = {{"Hips", "pelvis"},  {"Abdomen", "spine_01"}, {"Torso", "spine_02"},    {"Chest", "spine_03"},
                       {"Neck", "neck_01"}, {"Head", "head"},        {"UpperArm", "upperarm"}, {"LowerArm", "lowerarm"},
                       {"Hand", "hand"},    {"UpperLeg", "thigh"},   {"LowerLeg", "calf"},     {"Foot", "foot"},
                       {"Index", "index"},  {"Middle", "middle"},    {"Ring", "ring"},         {"Pinky", "pinky"},
                       {"Thumb", "thumb"}};

glm::quat axis_angle(const glm::vec3& axis, float a) { return glm::angleAxis(a, axis); }

// Depth first, starting with the node itself; the first skeleton met wins, and null means the
// subtree has none.
Skeleton* find_skeleton(Node* n) {
    if (auto* s = dynamic_cast<Skeleton*>(n)) return s;
    for (const auto& c : n->children())
        if (Skeleton* s = find_skeleton(c.get())) return s;
    return nullptr;
}

void for_meshes(Node* n, const std::function<void(MeshInstance*)>& f) {
    if (auto* mi = dynamic_cast<MeshInstance*>(n)) f(mi);
    for (const auto& c : n->children())
        for_meshes(c.get(), f);
}

} // namespace

// Shortest rotation that turns direction a onto b; lengths don't matter. The quaternion (1 + dot,
// cross) points at half the angle once normalized: for a = x and b = y it is (1, 0, 0, 1), which
// becomes (0.707, 0, 0, 0.707), a quarter turn about z.
glm::quat DriverRig::aim(const glm::vec3& a, const glm::vec3& b) {
    float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-9f || lb < 1e-9f) return glm::quat(1, 0, 0, 0);
    glm::vec3 ua = a / la, ub = b / lb;
    float d = glm::dot(ua, ub);
    if (d > 0.99999f) return glm::quat(1, 0, 0, 0);
    // For opposite directions both 1 + d and the cross product vanish, so a half turn about some
    // perpendicular axis is built instead. UP can't supply that axis when the vector is itself
    // vertical, hence the second try with RIGHT.
    if (d < -0.99999f) {
        glm::vec3 ax = glm::cross(ua, UP);
        if (glm::length(ax) < 0.01f) ax = glm::cross(ua, RIGHT);
        return glm::angleAxis(float(M_PI), glm::normalize(ax));
    }
    glm::vec3 ax = glm::cross(ua, ub);
    return glm::normalize(glm::quat(1.0f + d, ax.x, ax.y, ax.z));
}

// Looks up rig names and the skeleton's own names alike; -1 means the bone is absent, which
// callers must check before indexing.
int DriverRig::bone(const std::string& name) const {
    auto it = _names.find(name);
    return it == _names.end() ? -1 : it->second;
}

bool DriverRig::setup(const Model& m, float body_scale) { return setup(m.instantiate(), body_scale); }

bool DriverRig::setup(std::unique_ptr<Node3D> inst, float body_scale) {
    if (skel || !inst) return false;
    // The half turn about y brings the model's +z round to -z, the rig's forward. The body scale
    // sits in this node's transform, so it reaches the solvers through the skeleton-to-rig matrix
    // below.
    inst->set_transform(glm::rotate(glm::mat4(1.0f), float(M_PI), UP) *
                        glm::scale(glm::mat4(1.0f), glm::vec3(body_scale)));
    model = static_cast<Node3D*>(add_child(std::move(inst)));
    Skeleton* s = find_skeleton(model);
    if (!s || s->bone_count() == 0) {
        Log::warning("DriverRig: the character model has no skeleton");
        return false;
    }
    // Skeleton to rig: every transform from the skeleton up to (not including) the rig.
    glm::mat4 m(1.0f);
    // Walking upwards, each parent's transform is multiplied on the left, so the product maps
    // skeleton space to rig space. The rig's own transform is left out, which keeps the
    // measurements independent of where the figure stands.
    for (Node* n = s; n && n != this; n = n->parent())
        if (auto* n3 = dynamic_cast<Node3D*>(n)) m = n3->transform() * m;
    _sk2rig = m;
    _rig2sk = glm::inverse(m);
    glm::mat3 basis(m);
    // Lifts in rig units are divided by this to get skeleton units, so it is kept above zero.
    _scale_y = std::max(glm::length(basis[1]), 0.001f);
    // The scale has to be taken out of the columns before the conversion, since a quaternion can
    // hold rotation only.
    for (int i = 0; i < 3; ++i)
        basis[i] = glm::normalize(basis[i]);
    _rot = glm::normalize(glm::quat_cast(basis));

    const int n = s->bone_count();
    _parent.assign(size_t(n), -1);
    _rest_local.assign(size_t(n), Xf());
    _rest_global.assign(size_t(n), Xf());
    _names.clear();
    for (int i = 0; i < n; ++i) {
        const auto& b = s->bone(i);
        _parent[size_t(i)] = b.parent;
        glm::mat3 r(b.rest);
        for (int k = 0; k < 3; ++k)
            r[k] = glm::normalize(r[k]);
        _rest_local[size_t(i)] = {glm::vec3(b.rest[3]), glm::normalize(glm::quat_cast(r))};
        // Reads the parent's global from the same pass, so a parent must have a lower index than
        // its children. The update method relies on the same order.
        _rest_global[size_t(i)] =
            b.parent >= 0 ? _rest_global[size_t(b.parent)] * _rest_local[size_t(i)] : _rest_local[size_t(i)];
        _names[b.name] = i;
    }
    auto has = [&](const std::string& nm) { return s->find_bone(nm) >= 0; };
    for (const auto& a : ALIAS) {
        std::string canon = a.canonical, base = a.skeleton;
        // A bone that already carries the rig's name keeps it; the alias is added only when that
        // name is absent.
        if (has(base) && !has(canon)) _names[canon] = s->find_bone(base);
        const char* sides[2][2] = {{"_l", ".L"}, {"_r", ".R"}};
        for (const auto& sd : sides) {
            if (has(base + sd[0])) _names[canon + sd[1]] = s->find_bone(base + sd[0]);
            for (int j = 1; j <= 4; ++j) {
                // Numbered joints: base "thumb" with j = 2 and the left side looks for
                // "thumb_02_l" and files it as "Thumb2.L".
                std::string raw = base + "_0" + std::to_string(j) + sd[0];
                if (has(raw)) _names[canon + std::to_string(j) + sd[1]] = s->find_bone(raw);
            }
        }
    }
    const char* required[] = {"Hips",       "Chest",      "Head",       "UpperArm.L", "LowerArm.L",
                              "Hand.L",     "UpperLeg.L", "LowerLeg.L", "Foot.L",     "UpperArm.R",
                              "LowerArm.R", "Hand.R",     "UpperLeg.R", "LowerLeg.R", "Foot.R"};
    for (const char* r : required)
        if (bone(r) < 0) {
            std::string canon = r;
            Log::warning("DriverRig: bone missing: " + canon);
            return false;
        }
    // Set only once the required bones are known to exist. A null skel therefore means "not
    // ready", and pose_at and the bone queries test it before they index anything.
    skel = s;
    _hips = bone("Hips");
    _chest = bone("Chest");
    _head = bone("Head");
    for (int sd = 0; sd < 2; ++sd) {
        const std::string x = sd == 0 ? ".L" : ".R";
        _thigh[size_t(sd)] = bone("UpperLeg" + x);
        _calf[size_t(sd)] = bone("LowerLeg" + x);
        _foot[size_t(sd)] = bone("Foot" + x);
        _upper[size_t(sd)] = bone("UpperArm" + x);
        _lower[size_t(sd)] = bone("LowerArm" + x);
        _hand[size_t(sd)] = bone("Hand" + x);
        // The shoulder bone is taken as whatever the upper arm hangs from, so no name is needed
        // for it; -1 if the arm has no parent.
        _clav[size_t(sd)] = _parent[size_t(_upper[size_t(sd)])];
        _ball[size_t(sd)] = bone(sd == 0 ? "ball_l" : "ball_r");
        // Rest position of the hip joint in the frame of the hips bone. Applying posed hips to it
        // gives the point from which the leg is solved.
        _socket[size_t(sd)] = _rest_global[size_t(_hips)].inverse().apply(_rest_global[size_t(_thigh[size_t(sd)])].p);
    }
    _local = _rest_local;
    _global = _rest_global;
    _fixed.assign(size_t(n), Xf());
    _has_fixed.assign(size_t(n), 0);

    // The body's measurements come from the rest pose in rig units, so they include the body
    // scale. The left limbs stand for both sides.
    auto rp = [&](int b) { return rig_point(_rest_global[size_t(b)].p); };
    hip_height = rp(_hips).y;
    leg_len = glm::length(rp(_calf[0]) - rp(_thigh[0])) + glm::length(rp(_foot[0]) - rp(_calf[0]));
    ankle_height = rp(_foot[0]).y;
    _toe_rest = _ball[0] >= 0 ? rp(_ball[0]).y : 0.02f;
    arm_len = glm::length(rp(_lower[0]) - rp(_upper[0])) + glm::length(rp(_hand[0]) - rp(_lower[0]));
    height = rp(_head).y + 0.22f;
    // Height correction for clip poses in rig units. With an ankle height of 0.08 and a hip height
    // of 0.95 it is 0.08 - 0.0822 + 0.012, about 0.01.
    clip_ground = ankle_height - 0.0865f * hip_height + 0.012f;
    return true;
}

// Resolves globals in index order, parents first. A fixed bone ignores its local transform and its
// parent, but its unfixed children still follow it.
void DriverRig::update() {
    for (size_t i = 0; i < _local.size(); ++i) {
        if (_has_fixed[i])
            _global[i] = _fixed[i];
        else
            _global[i] = _parent[i] >= 0 ? _global[size_t(_parent[i])] * _local[i] : _local[i];
    }
}

// The skeleton is given parent-relative poses, so a fixed bone is converted back by removing its
// parent's resolved global. Calling this needs a non-null skel.
void DriverRig::push() {
    update();
    for (size_t i = 0; i < _local.size(); ++i) {
        Xf l = _local[i];
        if (_has_fixed[i]) l = _parent[i] >= 0 ? _global[size_t(_parent[i])].inverse() * _global[i] : _global[i];
        glm::mat4 m = glm::mat4_cast(l.r);
        m[3] = glm::vec4(l.p, 1.0f);
        skel->set_bone_pose(int(i), m);
    }
}

void DriverRig::pose(const PoseRecord& rec) {
    SceneTree* t = tree();
    if (t)
        pose_at(rec, int64_t(t->process_frames()), t->game_time() * 1000.0);
    else {
        // Outside a scene tree each call counts as one frame at 60 per second, so the third call
        // is frame 3 at 50 ms and fades still advance.
        ++_own_frames;
        pose_at(rec, _own_frames, double(_own_frames) * (1000.0 / 60.0));
    }
}

void DriverRig::pose_at(const PoseRecord& rec, int64_t frame, double now_msec) {
    if (!skel) return;
    const Mode mode = rec.clip ? Mode::CLIP : Mode::IK;
    // A gap of up to two frames counts as unbroken posing: after frame 100, frames 100 to 102 are
    // continuous, while 103 or 99 is not. Only an unbroken change of mode starts a fade.
    const bool continuous = frame >= _last_frame && frame - _last_frame <= 2;
    const bool changed = mode != _mode;
    if (changed && _mode != Mode::NONE && continuous) {
        // Must run before the flags and locals are reset below, as it resolves the pose last
        // shown. If the mode changes in the middle of a fade, that pose is the blend itself, so
        // the new fade starts without a jump.
        update();
        _captured = _global;
        _fade = true;
        _fade_start = now_msec;
    } else if (!continuous) {
        _fade = false;
    }
    // The last fade frame marked each bone as fixed. Without clearing those marks, the new pose
    // would be hidden behind the old blend.
    if (changed || _fade) std::fill(_has_fixed.begin(), _has_fixed.end(), 0);
    // Each solver writes only some of the bones, so those it leaves alone must start from rest and
    // not from the other mode's rotations.
    if (changed) _local = _rest_local;

    if (mode == Mode::CLIP)
        apply_clip(rec);
    else
        apply_ik(rec);

    if (_fade) {
        float k = std::clamp(float((now_msec - _fade_start) / FADE_MS), 0.0f, 1.0f);
        if (k >= 1.0f) {
            _fade = false;
        } else {
            // Eases both ends of the fade: at a quarter of the time k becomes 0.156, at half it
            // stays 0.5.
            k = k * k * (3.0f - 2.0f * k);
            update();
            for (size_t i = 0; i < _global.size(); ++i) {
                glm::quat a = _captured[i].r, b = _global[i].r;
                // A quaternion and its negative are the same rotation; flipping the sign makes the
                // blend take the shorter way round.
                if (glm::dot(a, b) < 0.0f) b = -b;
                // The blend is stored in skeleton space as an override for each bone, so push
                // shows it whatever the locals contain.
                _fixed[i] = {glm::mix(_captured[i].p, _global[i].p, k), glm::normalize(glm::slerp(a, b, k))};
                _has_fixed[i] = 1;
            }
        }
    }
    push();
    // Recorded last, because the tests at the top compare with the previous frame's mode and
    // number.
    _mode = mode;
    _last_frame = frame;
}

// Clip rotations are offsets from the rest pose, applied in each bone's own frame. Bones the clip
// doesn't list keep their local transform.
void DriverRig::apply_clip(const PoseRecord& rec) {
    const ClipSample& s = *rec.clip;
    // The name lookup is redone only when the bone list changes. Comparing the pointers first is
    // cheap; comparing the contents also spares the work when two clips hold equal lists in
    // separate objects.
    if (s.bones != _clip_bones && !(s.bones && _clip_bones && *s.bones == *_clip_bones)) {
        _clip_bones = s.bones;
        _clip_index.clear();
        if (s.bones)
            for (const auto& nm : *s.bones)
                _clip_index.push_back(skel->find_bone(nm));
    }
    for (size_t i = 0; i < _clip_index.size() && i < s.q.size(); ++i) {
        int b = _clip_index[i];
        // Bones the skeleton lacks have index -1 and are skipped, so a clip may list more bones
        // than the model has.
        if (b >= 0) _local[size_t(b)].r = glm::normalize(_rest_local[size_t(b)].r * s.q[i]);
    }
    const glm::vec3 R = _rest_global[size_t(_hips)].p;
    const glm::vec3 h = s.hips;
    // Clip hips are measured in rest hip heights: h.y = 1 is the rest height and 0.9 lowers the
    // hips by a tenth. The lift and the clip correction are in rig units and are divided by the
    // scale to match.
    glm::vec3 target(R.x + h.x * R.y, h.y * R.y + (rec.lift + clip_ground) / _scale_y, R.z + h.z * R.y);
    const int hp = _parent[size_t(_hips)];
    // A local position is relative to the parent, so the target is moved into the parent's rest
    // frame.
    _local[size_t(_hips)].p = hp >= 0 ? _rest_global[size_t(hp)].inverse().apply(target) : target;
    if (rec.ground) ground_feet(rec);
}

// Fits the feet to uneven ground in two steps: the hips sink by the lower foot's offset, then
// knees bend to raise a foot that should be higher. With offsets of -0.10 and 0.05 the hips drop
// 0.10, the first leg stays as it is and the second foot rises 0.15.
void DriverRig::ground_feet(const PoseRecord& rec) {
    update();
    auto ground = [&](const glm::vec3& p) { return std::clamp(rec.ground(p), -FOOT_REACH, FOOT_REACH); };
    float d[2];
    for (int sd = 0; sd < 2; ++sd) {
        glm::vec3 ankle = rig_point(_global[size_t(_foot[size_t(sd)])].p);
        float g = ground(ankle);
        // How far the ankle is below its rest height. The clamp further down makes this a push
        // upwards only, so a foot swinging through the air isn't pulled to the ground.
        float p = ankle_height - ankle.y;
        int toe = _ball[size_t(sd)];
        if (toe >= 0 && rec.toe_guard > 0.0f) {
            glm::vec3 tp = rig_point(_global[size_t(toe)].p);
            // Checks the toe against the ground under the toe, after the foot has been moved by g.
            // On a rising slope this can ask for more lift than the ankle does; toe_guard weights
            // it.
            p = std::max(p, (_toe_rest - (tp.y + g - ground(tp))) * rec.toe_guard);
        }
        d[sd] = g + std::clamp(p, 0.0f, 0.14f);
    }
    feet_offset = {d[0], d[1]};
    if (std::fabs(d[0]) < 0.004f && std::fabs(d[1]) < 0.004f) return;
    // The zero in the list means the hips are only ever lowered here; raised ground is met by
    // bending the legs.
    const float drop = std::min({0.0f, d[0], d[1]});
    if (drop < 0.0f) {
        // The w of 0 makes this a direction, so the matrix applies rotation and scale but no
        // translation.
        glm::vec3 v = glm::vec3(_rig2sk * glm::vec4(0.0f, drop, 0.0f, 0.0f));
        const int hp = _parent[size_t(_hips)];
        if (hp >= 0) v = glm::inverse(_rest_global[size_t(hp)].r) * v;
        _local[size_t(_hips)].p += v;
        update();
    }
    const glm::vec3 up_sk = glm::normalize(sk_dir(UP));
    const glm::vec3 fwd_sk = glm::normalize(sk_dir(FORWARD));
    for (int sd = 0; sd < 2; ++sd) {
        float lift = (d[sd] - drop) / _scale_y;
        if (lift < 0.003f) continue;
        const int th = _thigh[size_t(sd)], ca = _calf[size_t(sd)], ft = _foot[size_t(sd)];
        glm::vec3 A = _global[size_t(th)].p, K = _global[size_t(ca)].p, F = _global[size_t(ft)].p;
        glm::vec3 T = F + up_sk * lift;
        float l1 = glm::length(K - A), l2 = glm::length(F - K);
        // Keeps the hip, knee and ankle a valid triangle. Stopping at 99.9 percent of the leg's
        // length leaves a trace of bend, so the knee's direction stays defined.
        float dist = std::clamp(glm::length(T - A), std::fabs(l1 - l2) + 0.001f, 0.999f * (l1 + l2));
        glm::vec3 u = glm::normalize(T - A);
        // The part of the knee's offset that is perpendicular to the line from hip to target, so
        // the knee keeps bending the way the clip bends it. A nearly straight leg gives no
        // direction, and forward is used.
        glm::vec3 w = (K - A) - u * glm::dot(K - A, u);
        if (glm::length(w) < 0.004f) w = fwd_sk - u * glm::dot(fwd_sk, u);
        w = glm::normalize(w);
        float ca_ = std::clamp((l1 * l1 + dist * dist - l2 * l2) / (2.0f * l1 * dist), -1.0f, 1.0f);
        float sa = std::sqrt(std::max(0.0f, 1.0f - ca_ * ca_));
        glm::vec3 mid = A + u * l1 * ca_ + w * l1 * sa;
        glm::vec3 tip = A + u * dist;
        glm::quat thigh_r = glm::normalize(aim(K - A, mid - A) * _global[size_t(th)].r);
        glm::quat calf_r = glm::normalize(aim(F - K, tip - mid) * _global[size_t(ca)].r);
        const int tp = _parent[size_t(th)];
        glm::quat parent_r = tp >= 0 ? _global[size_t(tp)].r : glm::quat(1, 0, 0, 0);
        _local[size_t(th)].r = glm::normalize(glm::inverse(parent_r) * thigh_r);
        _local[size_t(ca)].r = glm::normalize(glm::inverse(thigh_r) * calf_r);
        // The foot's global here is still the one from before the leg moved, so the foot keeps its
        // tilt while the calf turns above it.
        _local[size_t(ft)].r = glm::normalize(glm::inverse(calf_r) * _global[size_t(ft)].r);
        update();
    }
}

// Turns a bone from rest by a rotation given in rig axes. The rotation is changed to skeleton axes
// and then, through the rest global G, to the bone's own. Starting from rest each time means
// repeated frames don't add up, and an absent bone is skipped.
void DriverRig::bend(int b, const glm::quat& q_rig) {
    if (b < 0) return;
    const glm::quat G = _rest_global[size_t(b)].r;
    _local[size_t(b)].r = glm::normalize(_rest_local[size_t(b)].r * (glm::inverse(G) * sk_rot(q_rig) * G));
}

// An amount of 1 turns each finger joint by 1.1 radians, about 63 degrees, and each thumb joint by
// 0.5. The sign is mirrored between the hands, and joints the skeleton lacks are passed over by
// bend.
void DriverRig::curl_fingers(int sd, float a) {
    const float sgn = sd == 0 ? 1.0f : -1.0f;
    const std::string x = sd == 0 ? ".L" : ".R";
    const glm::quat q = axis_angle(BACK, sgn * a * 1.1f);
    for (const char* f : {"Index", "Middle", "Ring", "Pinky"})
        for (int j = 1; j <= 4; ++j)
            bend(bone(f + std::to_string(j) + x), q);
    const glm::quat qt = axis_angle(BACK, sgn * a * 0.5f);
    for (int j = 1; j <= 3; ++j)
        bend(bone("Thumb" + std::to_string(j) + x), qt);
}

// Places a limb of two bones so that its end reaches the target, with the middle joint bent
// towards the hint. The points and the hint are in skeleton space, and lengths come from the rest
// pose. The results go into the fixed transforms, so parents don't move the limb afterwards.
void DriverRig::two_bone(int upper, int lower, int end, const glm::vec3& root, const glm::vec3& target,
                         const glm::vec3& hint) {
    const glm::vec3 ru = _rest_global[size_t(upper)].p, rl = _rest_global[size_t(lower)].p,
                    re = _rest_global[size_t(end)].p;
    const float l1 = glm::length(rl - ru), l2 = glm::length(re - rl);
    glm::vec3 d = target - root;
    float len = glm::length(d);
    // A target out of reach is replaced by the farthest point allowed on the same line, at 99.9
    // percent of the limb's length.
    float dist = std::clamp(len, std::fabs(l1 - l2) + 0.0001f * (l1 + l2), 0.999f * (l1 + l2));
    glm::vec3 u = len < 1e-9f ? UP : d / len;
    // Only the part of the hint across the limb matters. If the hint lies along the limb, a cross
    // product supplies a direction; the second one covers a limb that runs along RIGHT.
    glm::vec3 w = hint - u * glm::dot(hint, u);
    if (glm::length(w) < 1e-6f) w = glm::cross(u, RIGHT);
    if (glm::length(w) < 1e-6f) w = glm::cross(u, UP);
    w = glm::normalize(w);
    // Law of cosines for the angle at the root. Two bones of 0.45 and a distance of 0.72 give c =
    // 0.8 and s = 0.6, so the joint sits 0.36 along the line and 0.27 out to the side.
    float c = std::clamp((l1 * l1 + dist * dist - l2 * l2) / (2.0f * l1 * dist), -1.0f, 1.0f);
    float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    glm::vec3 mid = root + u * l1 * c + w * l1 * s;
    glm::vec3 tip = root + u * dist;
    glm::quat a_up = aim(rl - ru, mid - root);
    glm::quat a_lo = aim(re - rl, tip - mid);
    _fixed[size_t(upper)] = {root, glm::normalize(a_up * _rest_global[size_t(upper)].r)};
    _fixed[size_t(lower)] = {mid, glm::normalize(a_lo * _rest_global[size_t(lower)].r)};
    // The end bone turns with the lower bone. Hands keep this rotation, while apply_ik replaces it
    // for the feet.
    _fixed[size_t(end)] = {tip, glm::normalize(a_lo * _rest_global[size_t(end)].r)};
    _has_fixed[size_t(upper)] = _has_fixed[size_t(lower)] = _has_fixed[size_t(end)] = 1;
}

// Works outwards from the hips, and the order matters: legs start at the posed hips, and arms
// start at shoulders that are known only after the spine is bent and the globals are resolved.
void DriverRig::apply_ik(const PoseRecord& r) {
    const glm::vec3 P = r.hips ? *r.hips : glm::vec3(0.0f, hip_height, 0.0f);
    // The right-hand factor acts first: lean, then roll, then twist. Lean is negated so that a
    // positive value tips the body towards -z, which is forward.
    const glm::quat B =
        glm::normalize(axis_angle(UP, r.twist) * axis_angle(FORWARD, r.roll) * axis_angle(RIGHT, -r.lean));
    const glm::quat Bs = sk_rot(B);
    const Xf hips{sk_point(P), glm::normalize(Bs * _rest_global[size_t(_hips)].r)};
    _fixed[size_t(_hips)] = hips;
    _has_fixed[size_t(_hips)] = 1;

    // The turn is shared by the three spine bones, so a curl of 0.3 bends each by 0.1 and the back
    // curves instead of folding at one joint.
    const glm::quat spine = axis_angle(UP, r.chest_twist / 3.0f) * axis_angle(FORWARD, r.chest_roll / 3.0f) *
                            axis_angle(RIGHT, -r.curl / 3.0f);
    for (const auto& nm : SPINE)
        bend(bone(nm), spine);
    const glm::quat head = axis_angle(UP, r.head_yaw * 0.5f) * axis_angle(RIGHT, r.head_pitch * 0.5f);
    bend(bone("Neck"), head);
    bend(_head, head);
    curl_fingers(0, r.grip_l);
    curl_fingers(1, r.grip_r);

    for (int sd = 0; sd < 2; ++sd) {
        const float side = sd == 0 ? -1.0f : 1.0f;
        const glm::vec3 hip = hips.apply(_socket[size_t(sd)]);
        const glm::vec3 target = sk_point(sd == 0 ? r.foot_l : r.foot_r);
        const glm::vec3 hint = sk_dir(B * (FORWARD + RIGHT * side * r.knee_out + UP * r.knee_up));
        two_bone(_thigh[size_t(sd)], _calf[size_t(sd)], _foot[size_t(sd)], hip, target, hint);
        const float toe = sd == 0 ? r.toe_l : r.toe_r;
        // The foot follows the body, not the calf. A positive toe value points the toes down, and
        // the foot turns outwards by half the knee's outward amount.
        const glm::quat q = B * axis_angle(RIGHT, -toe) * axis_angle(UP, -side * r.knee_out * 0.5f);
        const int ft = _foot[size_t(sd)];
        _fixed[size_t(ft)].r = glm::normalize(sk_rot(q) * _rest_global[size_t(ft)].r);
    }
    // Brings the spine bends into the globals; without it the shoulders below would be read from
    // an earlier pose.
    update();
    for (int sd = 0; sd < 2; ++sd) {
        const float side = sd == 0 ? -1.0f : 1.0f;
        const int up = _upper[size_t(sd)];
        const int cl = _clav[size_t(sd)];
        const glm::vec3 shoulder_sk =
            cl >= 0 ? _global[size_t(cl)].apply(_rest_local[size_t(up)].p) : _rest_local[size_t(up)].p;
        const glm::vec3 shoulder = rig_point(shoulder_sk);
        const auto& hand = sd == 0 ? r.hand_l : r.hand_r;
        const auto& reach = sd == 0 ? r.reach_l : r.reach_r;
        glm::vec3 target;
        // An exact hand position in rig space comes first, then a reach measured from the shoulder
        // in the body's frame. With neither, the arm hangs at 93 percent of its length, 0.56 down
        // for an arm of 0.6, and swing moves it forward.
        if (hand)
            target = *hand;
        else if (reach)
            target = shoulder + B * *reach;
        else
            target =
                shoulder + B * glm::vec3(side * 0.09f, -0.93f * arm_len, -0.05f - (sd == 0 ? r.swing_l : r.swing_r));
        const glm::vec3 hint = -UP * 0.8f + B * RIGHT * side * r.elbow_out - B * FORWARD * 0.5f;
        two_bone(up, _lower[size_t(sd)], _hand[size_t(sd)], shoulder_sk, sk_point(target), sk_dir(hint));
    }
}

void DriverRig::add_hair() {
    if (!model) return;
    for_meshes(model, [&](MeshInstance* mi) {
        const std::string& n = mi->name();
        Material* m = mi->active_material();
        if (m && m->kind == Material::Kind::STANDARD) {
            // Changes go to a copy set as an override, so the material the mesh came with is left
            // as it was.
            auto own = m->duplicate();
            own->metallic = 0.0f;
            own->roughness = n == "Body" ? 0.72f : (n == "Eyes" ? 0.35f : 0.9f);
            if (n == "Body") own->albedo = glm::vec4(0.78f, 0.76f, 0.74f, own->albedo.a);
            if (n == "Brows" || n == "Lashes") own->double_sided = true;
            mi->set_material_override(own);
        }
    });
    // Runs after the material pass because attach puts its own shader in place of the override set
    // there. A mesh that yields no hair leaves the pointer null, so a later one named Hair can
    // still be tried.
    for_meshes(model, [&](MeshInstance* mi) {
        if (!hair && mi->name() == "Hair") hair = Hair::attach(mi);
    });
}

void DriverRig::set_head_visible(bool shown) {
    if (!model) return;
    for_meshes(model, [&](MeshInstance* mi) {
        const std::string& n = mi->name();
        bool head = n.find("Head") != std::string::npos ||
                    std::find(HEAD_PARTS.begin(), HEAD_PARTS.end(), n) != HEAD_PARTS.end();
        if (head) mi->set_visible(shown);
    });
}

// World transform of the head from the globals last resolved, which pose_at refreshes at its end.
// Before setup it falls back to the rig's own transform.
glm::mat4 DriverRig::head_global() const {
    if (!skel || _head < 0) return global_transform();
    const Xf& h = _global[size_t(_head)];
    glm::mat4 m = glm::mat4_cast(h.r);
    m[3] = glm::vec4(h.p, 1.0f);
    return global_transform() * _sk2rig * m;
}

// Rig-space position, resolved afresh on each call. An unknown name or a rig that isn't ready
// gives the zero vector, which is also the rig's origin.
glm::vec3 DriverRig::bone_pos(const std::string& name) {
    int b = skel ? bone(name) : -1;
    if (b < 0) return glm::vec3(0.0f);
    update();
    return rig_point(_global[size_t(b)].p);
}

glm::mat4 DriverRig::bone_rig_transform(const std::string& name) {
    int b = skel ? bone(name) : -1;
    if (b < 0) return glm::mat4(1.0f);
    update();
    glm::mat4 m = glm::mat4_cast(_global[size_t(b)].r);
    m[3] = glm::vec4(_global[size_t(b)].p, 1.0f);
    // The skeleton-to-rig matrix is included, so the axes carry the model's scale and aren't
    // necessarily of unit length.
    return _sk2rig * m;
}

} // namespace hv
