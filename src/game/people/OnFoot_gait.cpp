// The walker's body pose each frame: clips of the library played in step with
// the ground speed (with the feet set on the ground by the rig), or, without
// them, a gait computed from the speed with a path for each foot. In water the
// swim clips or the procedural swim pose take over.
#include <algorithm>
#include <cmath>

#include "game/people/Clips.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/people/OnFoot.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

// Cubic ease with zero slope at both ends, so a blend starts and stops without a jerk. The input
// is clamped first; 0.25 gives about 0.16 and 0.5 stays 0.5.
float smooth(float w) {
    w = std::clamp(w, 0.0f, 1.0f);
    return w * w * (3.0f - 2.0f * w);
}
float smoothstep(float a, float b, float x) { return smooth((x - a) / (b - a)); }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

// Turns an offset in the walker's own frame by yaw and adds the position. At yaw 0 forward (-z)
// stays world -z, and a quarter turn of positive yaw makes it world -x. The result holds world x
// and z in its x and y.
glm::vec2 OnFoot::_to_world(float x, float z) const {
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {pos.x + c * x + s * z, pos.z - s * x + c * z};
}

// Leaves the hips 18 mm lower than a straight leg would put them above the ankle, so the standing
// knee is never fully locked.
float OnFoot::_stand_hips() const {
    const DriverRig* r = _rig();
    return (r ? r->leg_len : 0.9f) + _ankle() - 0.018f;
}

// Metres covered in one full clip cycle at the present speed. Clip speeds are per unit of hip
// height, so they are scaled by the rig first. The blend weights repeat those in _locomotion_clip,
// so the length fits the mix that plays: halfway between a 1.4 m walk and a 2.0 m jog it is 1.7 m.
// Change both methods together.
float OnFoot::_clip_stride() const {
    const DriverRig* r = _rig();
    if (!r || !Clips::has("walk") || !Clips::has("run")) return 1.5f;
    const float h = r->hip_height;
    const float v_walk = Clips::speed("walk") * h, v_run = Clips::speed("run") * h;
    const float walk_cyc = v_walk * Clips::length("walk"), run_cyc = v_run * Clips::length("run");
    float stride;
    if (Clips::has("jog")) {
        // Keeping the jog 0.3 m/s away from both neighbours keeps the two divisors below from
        // reaching zero. The bounds are only in order when the run is at least 0.6 m/s faster than
        // the walk. The cycle length on the next line uses the clip's own speed, not this clamped
        // one.
        const float v_jog = std::clamp(Clips::speed("jog") * h, v_walk + 0.3f, v_run - 0.3f);
        const float jog_cyc = Clips::speed("jog") * h * Clips::length("jog");
        if (speed_now <= v_jog)
            stride = walk_cyc + (jog_cyc - walk_cyc) * clamp01((speed_now - v_walk) / (v_jog - v_walk));
        else
            stride = jog_cyc + (run_cyc - jog_cyc) * clamp01((speed_now - v_jog) / (v_run - v_jog));
    } else {
        stride = walk_cyc + (run_cyc - walk_cyc) * clamp01((speed_now - v_walk) / std::max(v_run - v_walk, 0.01f));
    }
    return std::max(stride, 0.3f);
}

float OnFoot::_stride_length() const {
    if (swimming) return 2.2f;
    const float k = 1.0f / (1.0f + 1.6f * std::fabs(_slope));
    if (speed_now <= WALK_SPEED)
        return (1.25f + 0.85f * clamp01((speed_now - STROLL_SPEED) / (WALK_SPEED - STROLL_SPEED))) * k;
    return (2.1f + 1.2f * clamp01((speed_now - WALK_SPEED) / (RUN_SPEED - WALK_SPEED))) * k;
}

// Share of the cycle a foot spends on the ground, falling from 0.62 to 0.46 at walking speed and
// 0.36 at a run. Below one half there are moments with both feet off the ground.
float OnFoot::_duty() const {
    float d;
    if (speed_now <= STROLL_SPEED)
        d = 0.62f;
    else if (speed_now <= WALK_SPEED)
        d = 0.62f - 0.16f * (speed_now - STROLL_SPEED) / (WALK_SPEED - STROLL_SPEED);
    else
        d = 0.46f - 0.10f * clamp01((speed_now - WALK_SPEED) / (RUN_SPEED - WALK_SPEED));
    // A planted foot travels stride times duty, which must not exceed twice the leg's reach. With
    // a 3.3 m stride and a 0.9 m leg the cap is about 0.55 times REACH. Without it _standing_pose
    // would clip the foot's travel and the planted foot would slide.
    if (const DriverRig* r = _rig()) d = std::min(d, 2.0f * REACH * r->leg_len / std::max(_stride_length(), 0.1f));
    return d;
}

// One foot's path over a cycle, with ph in 0 to 1 and duty strictly between. The result packs the
// fore and aft offset (negative is ahead), the height above the ankle's rest and the toe angle.
// The stance and swing halves must agree at both joins, or the foot would jump at push-off or
// strike.
glm::vec3 OnFoot::_foot_path(float ph, float half, float duty, float lift, float run) {
    const float strike_a = -0.3f + 0.24f * run, push_a = 0.55f + 0.25f * run;
    if (ph < duty) {
        const float s = ph / duty;
        // Linear on purpose: the body moves at a steady speed over the ground, so a planted foot
        // must move back through the rig at a steady speed too.
        const float fore = -half + 2.0f * half * s;
        const float strike = (1.0f - smoothstep(0.0f, 0.22f, s)) * strike_a;
        const float push = smoothstep(0.58f, 1.0f, s) * push_a;
        // The ankle rises as the foot rolls onto its toes, at most 0.1 times the sine of the push
        // angle. The swing starts from that same height.
        return {fore, 0.1f * std::sin(push), strike + push};
    }
    const float u = (ph - duty) / (1.0f - duty);
    const float e = smooth(u);
    const float fore = half - 2.0f * half * e;
    // The first term carries on from the push-off height and dies out. The second arches over the
    // swing and peaks early, near u = 0.42. The third, for running only, peaks near u = 0.29 and
    // ends by 0.59. All three are zero at u = 1, so the foot lands at ground level.
    const float h = 0.1f * std::sin(push_a) * (1.0f - e) + lift * std::sin(PI * std::pow(u, 0.8f)) +
                    0.9f * lift * run * std::sin(PI * std::clamp(1.7f * u, 0.0f, 1.0f));
    const float toe = push_a + (strike_a - push_a) * smoothstep(0.15f, 0.9f, u);
    return {fore, h, toe};
}

// Builds the whole procedural body from speed, phase and time. g grows from standstill to a
// stroll, j from stroll to walk and r from walk to run; most amplitudes are chained through these
// three, so they change without steps. Everything driven by the phase is scaled by g, which leaves
// a still figure with only breathing and a slow shift of weight.
PoseRecord OnFoot::_standing_pose() const {
    const DriverRig* rig = _rig();
    const float leg = rig ? rig->leg_len : 0.9f;
    const float arm_len = rig ? rig->arm_len : 0.6f;
    const float ankle = _ankle();
    const float sp = speed_now, t = _t;
    const float g = clamp01(sp / STROLL_SPEED);
    const float j = clamp01((sp - STROLL_SPEED) / (WALK_SPEED - STROLL_SPEED));
    const float r = clamp01((sp - WALK_SPEED) / (RUN_SPEED - WALK_SPEED));
    const float run = clamp01(0.55f * j + 0.45f * r);
    const float th = _phase;
    const float duty = _duty();
    const float stride = _stride_length();
    // The phase at which the left foot is halfway through its stance. The right foot reaches the
    // same point half a cycle later.
    const float mid = PI * duty;
    const float half = std::min(stride * duty * 0.5f, leg * REACH) * g;
    // Swing height: 0.06 m at a stroll, 0.13 m at walking speed and 0.22 m at full run.
    const float lift = (0.06f + (0.13f + 0.09f * r - 0.06f) * j) * g;

    PoseRecord p;
    // A walk is lowest when a foot strikes (phase 0 and PI), while a run is lowest in mid-stance,
    // when the leg takes the load. Both dip twice per cycle, and the blend by run moves from one
    // timing to the other.
    const float bob_walk = -0.034f * (0.5f + 0.5f * std::cos(2.0f * th));
    const float bob_run = -(0.05f + 0.035f * r) * (0.5f + 0.5f * std::cos(2.0f * (th - mid)));
    const float breathe = 0.004f * std::sin(1.5f * t) * (1.0f - g);
    const float shift = 0.012f * std::sin(0.37f * t) * (1.0f - g) * std::clamp(_idle_t - 1.0f, 0.0f, 1.0f);
    // At the left foot's mid-stance the cosine is 1 and the hips move to -x, over the supporting
    // foot. The idle shift in the line above only begins after a second of standing and is full
    // after two.
    const float sway = -(0.022f - 0.01f * run) * std::cos(th - mid) * g + shift;
    const float uneven = std::fabs(_foot_g[0] - _foot_g[1]);
    // Lowers the hips so the lower foot can still reach its ground when the two feet stand at
    // different heights. A step of 0.3 m between them takes the hips down by about 0.13 m.
    const float crouch = 0.035f * run * g + 0.42f * uneven + 0.05f * std::fabs(_slope);
    p.hips =
        glm::vec3(sway, _stand_hips() - 0.004f - crouch + (bob_walk + (bob_run - bob_walk) * run) * g + breathe, 0.0f);

    p.lean = (0.025f + (0.09f + 0.11f * r - 0.025f) * j) * g + 0.22f * std::clamp(_slope, -0.5f, 0.6f) * g +
             std::clamp(0.012f * _accel, -0.05f, 0.1f);
    const float twist = -(0.07f + 0.06f * run) * std::cos(th) * g;
    p.twist = twist;
    // The chest turns against the hips by more than their own twist, so the shoulders oppose the
    // pelvis. At a stroll hip, chest and head turns add up to only -0.1 of the twist, which keeps
    // the face nearly forward.
    p.chest_twist = -twist * (1.9f + 0.4f * run);
    p.roll = std::clamp(-0.018f * _yaw_rate * (0.4f + 0.25f * sp), -0.16f, 0.16f) + 0.6f * sway;
    p.chest_roll = -1.2f * sway;
    p.head_yaw = 0.8f * twist;
    p.head_pitch = -0.55f * p.lean;
    p.curl = 0.02f + 0.05f * run * g;

    for (int side = 0; side < 2; ++side) {
        const float offset = side == 0 ? 0.0f : 0.5f;
        const float sign = side == 0 ? -1.0f : 1.0f;
        const float stagger = side == 0 ? 0.02f : -0.02f;
        // The floor wraps the phase into 0 to 1 for negative values as well, as _foot_path
        // requires.
        float ph = th / (2.0f * PI) + offset;
        ph -= std::floor(ph);
        const glm::vec3 fp = _foot_path(ph, half, duty, lift, run);
        const float x = sign * 0.085f * (1.0f - 0.45f * run * g);
        const float z = fp.x - 0.1f * half + stagger * (1.0f - g);
        // Kept for _ease_feet, which samples the ground under each foot at this z. The method is
        // const, so calling it still changes the walker's state.
        const_cast<OnFoot*>(this)->_foot_z[static_cast<size_t>(side)] = z;
        const glm::vec3 foot(x + 0.4f * sway, ankle + _foot_g[static_cast<size_t>(side)] + fp.y * g, z);
        (side == 0 ? p.foot_l : p.foot_r) = foot;
        (side == 0 ? p.toe_l : p.toe_r) = fp.z * g;
    }

    const float upper = 0.5f * arm_len;
    const float amp = (0.36f + (0.62f + 0.33f * r - 0.36f) * j) * g;
    const float bend = 0.2f + (1.3f + 0.32f * r - 0.2f) * j * g;
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -1.0f : 1.0f;
        // Each arm swings against the leg on its own side: at phase 0 the left foot is ahead and
        // the left arm behind. The backward swing is cut to three quarters, and a forward swing
        // adds to the elbow bend.
        const float swing = (side == 0 ? -std::cos(th) : std::cos(th)) * amp;
        const float a = swing * (swing > 0.0f ? 1.0f : 0.75f) - 0.04f;
        const float b = bend + std::max(swing, 0.0f) * (0.45f - 0.2f * run);
        const float out = 0.1f + 0.06f * run;
        // Upper arm and forearm are summed as two vectors of half the arm's length, the forearm
        // turned further by the bend. The forearm is 2% short, so the target stays within reach
        // even with a straight elbow.
        const glm::vec3 reach =
            glm::vec3(s * out, -std::cos(a), -std::sin(a)) * upper +
            glm::vec3(-0.1f * s * std::min(b, 1.2f), -std::cos(a + b), -std::sin(a + b)) * (0.98f * upper);
        (side == 0 ? p.reach_l : p.reach_r) = reach;
    }
    p.grip_l = p.grip_r = 0.25f + 0.45f * run * g;
    p.knee_out = 0.04f;
    p.elbow_out = 0.22f - 0.12f * run * g;
    return p;
}

// Blends treading water upright into a prone crawl by go, which is full from 0.8 m/s and zero when
// not swimming. Treading runs on time, so it goes on at a standstill; the crawl and its kick run
// on the gait phase, so they follow the distance swum.
PoseRecord OnFoot::_swim_pose() const {
    const DriverRig* rig = _rig();
    const float arm = 0.96f * (rig ? rig->arm_len : 0.6f);
    const float ankle = _ankle();
    const float go = swimming ? clamp01(speed_now / 0.8f) : 0.0f;
    const float t = _t, gp = _phase, sh = _stand_hips();
    PoseRecord p;
    p.hips = glm::vec3(0.0f, sh + (FLOAT_DEPTH - 0.14f - sh) * go, 0.12f * go);
    p.lean = 0.1f + 1.08f * go;
    p.curl = 0.04f - 0.18f * go;
    p.twist = 0.16f * std::sin(gp) * go;
    p.chest_twist = 0.18f * std::sin(gp) * go;
    p.roll = p.chest_roll = p.head_yaw = 0.0f;
    p.head_pitch = 0.1f + 0.7f * go;
    p.knee_out = 0.3f - 0.24f * go;
    p.elbow_out = 0.75f - 0.4f * go;
    p.grip_l = p.grip_r = 0.1f;
    for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -1.0f : 1.0f;
        const float o = side == 0 ? 0.0f : PI;
        const glm::vec3 tread(0.16f * s, ankle + 0.1f + 0.1f * std::sin(3.2f * t + o), 0.16f * std::cos(3.2f * t + o));
        // The legs kick half a wave apart and at twice the stroke phase, giving two kicks per leg
        // for each arm cycle.
        const glm::vec3 kick(0.1f * s, FLOAT_DEPTH - 0.2f + 0.11f * std::sin(2.0f * gp + o), 0.74f);
        (side == 0 ? p.foot_l : p.foot_r) = glm::mix(tread, kick, go);
        (side == 0 ? p.toe_l : p.toe_r) = 0.3f + 0.7f * go;
        const glm::vec3 scull(s * (0.42f + 0.1f * std::sin(2.6f * t + o)), -0.1f,
                              -0.22f + 0.08f * std::cos(2.6f * t + o));
        // fmod keeps the sign of its input, so a negative phase is lifted back into 0 to 2 PI
        // before the half is chosen.
        float th = std::fmod(gp + o, 2.0f * PI);
        if (th < 0.0f) th += 2.0f * PI;
        // In the first half the hand sweeps from up to down through -z, reaching 0.55 of the arm's
        // length at the middle; the second half brings it back up close on the +z side.
        const glm::vec3 crawl = th < PI ? glm::vec3(0.14f * s, std::cos(th), -0.55f * std::sin(th)) * arm
                                        : glm::vec3(0.32f * s, std::cos(th), 0.14f * std::fabs(std::sin(th))) * arm;
        (side == 0 ? p.reach_l : p.reach_r) = glm::mix(scull, crawl, go);
    }
    return p;
}

// Mixes two procedural records: numbers and points linearly, a hand target only
// one side has taken from b past half way; the swing and knee lift that the
// swim pose lacks fade out.
PoseRecord OnFoot::_mix(const PoseRecord& a, const PoseRecord& b, float k) {
    // Starting from a copy means that fields not mixed below, such as the clip and its lift, come
    // from a.
    PoseRecord o = a;
    auto mf = [k](float x, float y) { return x + (y - x) * k; };
    auto mo = [k](const std::optional<glm::vec3>& x, const std::optional<glm::vec3>& y) -> std::optional<glm::vec3> {
        if (x && y) return glm::mix(*x, *y, k);
        if (y) return k > 0.5f ? y : x;
        return x;
    };
    o.hips = mo(a.hips, b.hips);
    o.twist = mf(a.twist, b.twist);
    o.roll = mf(a.roll, b.roll);
    o.lean = mf(a.lean, b.lean);
    o.curl = mf(a.curl, b.curl);
    o.chest_twist = mf(a.chest_twist, b.chest_twist);
    o.chest_roll = mf(a.chest_roll, b.chest_roll);
    o.head_yaw = mf(a.head_yaw, b.head_yaw);
    o.head_pitch = mf(a.head_pitch, b.head_pitch);
    o.grip_l = mf(a.grip_l, b.grip_l);
    o.grip_r = mf(a.grip_r, b.grip_r);
    o.foot_l = glm::mix(a.foot_l, b.foot_l, k);
    o.foot_r = glm::mix(a.foot_r, b.foot_r, k);
    o.toe_l = mf(a.toe_l, b.toe_l);
    o.toe_r = mf(a.toe_r, b.toe_r);
    o.knee_out = mf(a.knee_out, b.knee_out);
    o.knee_up = a.knee_up * (1.0f - k);
    o.hand_l = mo(a.hand_l, b.hand_l);
    o.hand_r = mo(a.hand_r, b.hand_r);
    o.reach_l = mo(a.reach_l, b.reach_l);
    o.reach_r = mo(a.reach_r, b.reach_r);
    o.swing_l = a.swing_l * (1.0f - k);
    o.swing_r = a.swing_r * (1.0f - k);
    o.elbow_out = mf(a.elbow_out, b.elbow_out);
    return o;
}

// Picks the clip mix for the speed. All moving clips are sampled at one shared phase so their
// footfalls coincide; mixing different phases would blur the steps. The weights must stay the same
// as in _clip_stride.
ClipSamplePtr OnFoot::_locomotion_clip() const {
    const DriverRig* rig = _rig();
    const float h = rig ? rig->hip_height : 0.95f;
    const ClipSamplePtr idle = Clips::at_time("idle", _t);
    const float sp = speed_now;
    const float v_walk = Clips::speed("walk") * h, v_run = Clips::speed("run") * h;
    if (sp < 0.12f && !_air) return idle;
    ClipSamplePtr move;
    if (Clips::has("jog")) {
        const float v_jog = std::clamp(Clips::speed("jog") * h, v_walk + 0.3f, v_run - 0.3f);
        if (sp <= v_jog)
            move = Clips::mix(Clips::at_phase("walk", _cphase, true), Clips::at_phase("jog", _cphase, true),
                              clamp01((sp - v_walk) / (v_jog - v_walk)));
        else
            move = Clips::mix(Clips::at_phase("jog", _cphase, true), Clips::at_phase("run", _cphase, true),
                              clamp01((sp - v_jog) / (v_run - v_jog)));
    } else {
        move = Clips::mix(Clips::at_phase("walk", _cphase, true), Clips::at_phase("run", _cphase, true),
                          clamp01((sp - v_walk) / std::max(v_run - v_walk, 0.01f)));
    }
    // In the air the legs hold a fixed phase of the run clip instead of stepping on. The final
    // shares are 76.5% held run, 13.5% current movement and 10% idle, also for a jump from
    // standstill.
    if (_air) {
        const ClipSamplePtr flight = Clips::mix(move, Clips::at_phase("run", 0.14f, true), 0.85f);
        return Clips::mix(idle, flight, 0.9f);
    }
    // Idle gives way to movement between 0.12 m/s and 55% of the walk clip's speed, starting where
    // the early return above ends, so there is no pop.
    return Clips::mix(idle, move, clamp01((sp - 0.12f) / std::max(0.55f * v_walk - 0.12f, 0.01f)));
}

// Moves each stored foot height towards the ground under that foot, so a kerb or stair does not
// snap the leg. The exponential makes the pace independent of frame rate: at 60 frames a second
// about 31% of the gap closes per frame. Heights beyond 0.45 m from the walker are cut off.
void OnFoot::_ease_feet(float dt) {
    const float k = 1.0f - std::exp(-22.0f * dt);
    for (int side = 0; side < 2; ++side) {
        const glm::vec2 w = _to_world(side == 0 ? -0.09f : 0.09f, _foot_z[static_cast<size_t>(side)]);
        const float want = std::clamp(ground(w.x, w.y, true) - pos.y, -0.45f, 0.45f);
        float& g = _foot_g[static_cast<size_t>(side)];
        g += (want - g) * k;
    }
}

// Height under a rig-space point relative to the walker, neither eased nor limited as in
// _ease_feet. The rig calls it through the record's ground function.
float OnFoot::_foot_ground(const glm::vec3& local) const {
    // The driver and its rig hang at identity under the walker, so rig space is
    // the walker's own frame.
    const glm::vec2 w = _to_world(local.x, local.z);
    return ground(w.x, w.y, true) - pos.y;
}

// Chooses between clips and the procedural body. Clips need at least the walk, and in water both
// swim clips as well. A pose without a clip falls through to the procedural path once any emote
// clip has faded out, and is then laid over the gait there.
PoseRecord OnFoot::_build_pose(float dt) {
    const bool clip_form = Clips::has("walk") && (_swim <= 0.0f || (Clips::has("swim") && Clips::has("tread")));
    const DriverRig* rig = _rig();
    if (clip_form) {
        // The emote weight: an emote clip fades in and out over 0.2 s.
        const char* want = pose_clip(pose_id);
        if (want && Clips::has(want)) {
            _emote_w = std::min(1.0f, _emote_w + dt / 0.2f);
            // The name is kept when the pose ends, so the old clip still has something to play
            // while its weight falls to zero.
            _emote_clip = want;
        } else {
            _emote_w = std::max(0.0f, _emote_w - dt / 0.2f);
        }
        const bool clip_rec = (pose_id == 0 && _pose_blend <= 0.0f) || pose_clip(pose_id) || _emote_w > 0.0f;
        if (clip_rec) {
            ClipSamplePtr c = _locomotion_clip();
            if (_emote_w > 0.0f && !_emote_clip.empty() && Clips::has(_emote_clip))
                c = Clips::mix(c, Clips::at_time(_emote_clip, _t - _pose_t0), smooth(_emote_w));
            PoseRecord rec;
            if (_swim > 0.0f) {
                const float go = swimming ? clamp01(speed_now / 0.8f) : 0.0f;
                const ClipSamplePtr layer = Clips::mix(Clips::at_time("tread", _t), Clips::at_time("swim", _t), go);
                const float k = smooth(_swim);
                const float hh = rig ? rig->hip_height : 0.95f;
                // Target hip height in the water: 0.1 m above standing height when treading, 0.07
                // m below FLOAT_DEPTH at full swim.
                const float float_h = _stand_hips() + 0.1f + (FLOAT_DEPTH - 0.07f - _stand_hips() - 0.1f) * go;
                rec.clip = Clips::mix(c, layer, k);
                // The lift is the gap between the wanted hip height and the one the clip gives,
                // whose hips are in units of hip height. It is scaled by k, so it enters with the
                // swim layer.
                rec.lift = (float_h - (layer ? layer->hips.y : 1.0f) * hh) * k;
                return rec;
            }
            rec.clip = c;
            // Leaving ground empty stops the rig from pulling the feet down during a jump. Water
            // of 0.3 m or more skips the correction in the same way.
            if (_air) return rec;
            if (depth_now < 0.3f) {
                // The function captures the walker itself, so the record must not outlive it.
                rec.ground = [this](const glm::vec3& p) { return _foot_ground(p); };
                rec.lift = SOLE_LIFT * clamp01(speed_now / 1.2f);
                rec.toe_guard = clamp01((speed_now - 0.4f) / 0.8f);
            }
            return rec;
        }
    }
    // Order matters here: gait first, then the swim mix, then the pose on top, so that a pose
    // fades over whatever the body is already doing.
    PoseRecord p = _standing_pose();
    if (_swim > 0.0f) p = _mix(p, _swim_pose(), smooth(_swim));
    if (_pose_blend <= 0.0f || _blend_pose == 0) return p;
    if (auto shape = _special_pose(_blend_pose)) return _overlay(p, *shape);
    return p;
}

} // namespace hv
