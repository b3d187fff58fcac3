// The poses the player can strike on foot: which end by themselves and when,
// the clips that show some of them, the procedural shapes of the others, how a
// shape is laid over the gait, and the seats a sitting walker is drawn onto.
#include <algorithm>
#include <cmath>

#include "game/people/DriverRig.h"
#include "game/people/OnFoot.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265358979f;

float smooth(float w) {
    w = std::clamp(w, 0.0f, 1.0f);
    return w * w * (3.0f - 2.0f * w);
}

} // namespace

// Seconds until a pose ends by itself. Zero means it has no end of its own, as with sitting or
// dancing; set_pose stores the value as the time left.
float OnFoot::emote_time(int id) {
    switch (id) {
    case 3:
    case 4:
        return 3.2f;
    case 5:
        return 2.8f;
    case 8:
        return 3.4f;
    case 16:
        return 8.8f;
    default:
        return 0.0f;
    }
}

// Null sends _build_pose to the procedural shapes, as for sitting, sleeping and poses 6, 7 and 9.
// Poses 3, 4, 5, 8 and 10 have both a clip and a shape, so they still show without the clips; 11
// to 16 exist as clips only.
const char* OnFoot::pose_clip(int id) {
    switch (id) {
    case 3:
        return "wave";
    case 4:
        return "pray";
    case 5:
        return "salute";
    case 8:
        return "cheer";
    case 10:
        return "dance1";
    case 11:
        return "clap";
    case 12:
        return "dance2";
    case 13:
        return "dance3";
    case 14:
        return "phone";
    case 15:
        return "text";
    case 16:
        return "drink";
    default:
        return nullptr;
    }
}

const char* OnFoot::pose_name(int id) {
    static const char* const NAMES[] = {
        "",          "Sit",   "Sleep", "Wave",        "Namaste", "Salute",       "Hands on hips", "Selfie",     "Cheer",
        "Tree pose", "Dance", "Clap",  "Twist dance", "Samba",   "On the phone", "Texting",       "Sip of chai"};
    // POSE_COUNT is itself a valid id, so the table needs POSE_COUNT + 1 entries, with the empty
    // one for no pose. A new pose needs its name added here at the matching index.
    return id >= 0 && id <= POSE_COUNT ? NAMES[id] : "";
}

// Starts a pose, or ends it when the same id comes again. Ids out of range are clamped, and in
// water deeper than 0.5 m any request ends the pose.
void OnFoot::set_pose(int id) {
    id = std::clamp(id, 0, POSE_COUNT);
    if (depth_now > 0.5f) id = 0;
    pose_id = id == pose_id ? 0 : id;
    // The old seat is dropped before a new one is sought, so a walker who sits down away from any
    // seat gets the ground pose.
    seat.reset();
    if (pose_id == 1 && walk) {
        if (const WalkSpace::Seat* s = walk->seat_near(pos)) seat = *s;
    }
    // Read after the toggle above, so a pose that was just cancelled gets zero. The start time
    // then lets shapes and emote clips count from their own beginning.
    _emote_left = emote_time(pose_id);
    _pose_t0 = _t;
}

// Shapes for ids 5 to 10, built only from the arguments, so shop_pose can use them without a
// walker; other ids give nothing. The values set before the switch are a plain upright stance that
// each case alters. has names the optional fields the shape really sets, and _overlay ignores a
// hand target whose flag is absent.
std::optional<OnFoot::Shape> OnFoot::_shop_shape(int id, float tt, float hy, float ankle) {
    if (id < 5 || id > 10) return std::nullopt;
    Shape s;
    PoseRecord& p = s.r;
    s.has = K_HEAD_YAW;
    p.hips = glm::vec3(0.0f, hy, 0.0f);
    p.lean = 0.0f;
    p.curl = 0.0f;
    p.foot_l = {-0.09f, ankle, 0.0f};
    p.foot_r = {0.09f, ankle, 0.0f};
    p.knee_out = 0.04f;
    p.elbow_out = 0.4f;
    p.grip_l = p.grip_r = 0.2f;
    p.head_yaw = 0.0f;
    p.head_pitch = 0.0f;
    switch (id) {
    case 5:
        p.hand_r = glm::vec3(0.13f, hy + 0.69f, -0.12f);
        s.has |= K_HAND_R;
        p.elbow_out = 1.1f;
        p.grip_r = 0.0f;
        p.lean = -0.03f;
        p.head_pitch = -0.04f;
        break;
    case 6:
        p.foot_l = {-0.19f, ankle, 0.0f};
        p.foot_r = {0.19f, ankle, 0.0f};
        p.hips = glm::vec3(0.0f, hy - 0.025f, 0.0f);
        p.hand_l = glm::vec3(-0.21f, hy + 0.1f, -0.02f);
        p.hand_r = glm::vec3(0.21f, hy + 0.1f, -0.02f);
        s.has |= K_HAND_L | K_HAND_R;
        p.elbow_out = 1.0f;
        p.grip_l = p.grip_r = 0.6f;
        p.lean = -0.05f;
        p.head_pitch = -0.08f;
        p.head_yaw = 0.25f * std::sin(0.5f * tt);
        break;
    case 7: {
        const float drift = 0.02f * std::sin(0.9f * tt);
        p.hand_r = glm::vec3(0.2f + drift, hy + 0.78f, -0.52f);
        p.hand_l = glm::vec3(-0.27f, hy + 0.5f, -0.15f);
        // Both rolls need their flags here; without them _overlay would fade the body's roll to
        // zero instead of moving it to these values.
        s.has |= K_HAND_L | K_HAND_R | K_CHEST_ROLL | K_ROLL;
        p.grip_r = 0.55f;
        p.grip_l = 0.5f;
        p.elbow_out = 0.45f;
        p.head_yaw = -0.16f;
        p.head_pitch = 0.1f;
        p.chest_roll = 0.07f;
        p.roll = 0.04f;
        break;
    }
    case 8: {
        // The absolute sine gives a bounce on each half wave, about 2.2 a second. The hips rise 5
        // cm and the feet 3 cm, so the legs stretch a little at the top.
        const float hop = std::fabs(std::sin(7.0f * tt));
        p.hips = glm::vec3(0.0f, hy - 0.03f + 0.05f * hop, 0.0f);
        p.hand_l = glm::vec3(-0.3f - 0.04f * hop, hy + 1.02f + 0.06f * hop, -0.06f);
        p.hand_r = glm::vec3(0.3f + 0.04f * hop, hy + 1.02f + 0.06f * hop, -0.06f);
        s.has |= K_HAND_L | K_HAND_R;
        p.grip_l = p.grip_r = 0.9f;
        p.elbow_out = 0.7f;
        p.head_pitch = -0.12f;
        p.foot_l = {-0.1f, ankle + 0.03f * hop, 0.0f};
        p.foot_r = {0.1f, ankle + 0.03f * hop, 0.0f};
        break;
    }
    case 9: {
        const float sway = 0.008f * std::sin(0.8f * tt);
        // The hips move towards the left foot, which carries the weight while the right one is
        // held 0.4 m up against the leg with the knee turned out.
        p.hips = glm::vec3(-0.035f + sway, hy, 0.0f);
        p.foot_l = {-0.07f, ankle, 0.0f};
        p.foot_r = {0.015f, ankle + 0.4f, -0.02f};
        p.knee_out = 0.9f;
        p.hand_l = glm::vec3(-0.035f, hy + 1.06f, -0.03f);
        p.hand_r = glm::vec3(0.035f, hy + 1.06f, -0.03f);
        s.has |= K_HAND_L | K_HAND_R;
        p.grip_l = p.grip_r = 0.0f;
        p.elbow_out = 0.75f;
        break;
    }
    case 10: {
        const float b = 5.2f * tt, w = std::sin(b);
        p.hips = glm::vec3(0.06f * w, hy - 0.035f + 0.03f * std::fabs(std::cos(b)), 0.0f);
        // Hips and feet share one wave: when the hips go right, the left foot lifts, and the other
        // way round, so the raised foot is never the loaded one. The hips are highest as they pass
        // the middle.
        p.foot_l = {-0.13f, ankle + 0.07f * std::max(w, 0.0f), 0.02f};
        p.foot_r = {0.13f, ankle + 0.07f * std::max(-w, 0.0f), -0.02f};
        p.hand_l = glm::vec3(-0.36f, hy + 0.55f + 0.28f * w, -0.2f);
        p.hand_r = glm::vec3(0.36f, hy + 0.55f - 0.28f * w, -0.2f);
        s.has |= K_HAND_L | K_HAND_R | K_CHEST_TWIST | K_CHEST_ROLL;
        p.grip_l = p.grip_r = 0.1f;
        p.elbow_out = 0.65f;
        p.chest_twist = 0.3f * w;
        p.chest_roll = 0.1f * w;
        p.head_yaw = 0.2f * w;
        p.knee_out = 0.12f;
        break;
    }
    default:
        break;
    }
    return s;
}

// Gives the bare record without the flags, so a caller cannot tell the fields a shape set from
// those left at their defaults.
std::optional<PoseRecord> OnFoot::shop_pose(int id, float tt, float hy, float ankle) {
    if (auto s = _shop_shape(id, tt, hy, ankle)) return s->r;
    return std::nullopt;
}

// Shape for a pose id at the time since it began; ids not handled here go to _shop_shape, and
// those without a shape give nothing. The hips stand 5 mm below the gait's standing height.
std::optional<OnFoot::Shape> OnFoot::_special_pose(int id) const {
    const float ankle = _ankle();
    const float hy = _stand_hips() - 0.005f;
    const float t = _t - _pose_t0;
    Shape s;
    PoseRecord& p = s.r;
    switch (id) {
    case 1:
        if (seat) {
            // Seat height relative to the walker's feet. Hips and hands are placed from it, so one
            // shape fits low and high seats, while the feet stay at ground level.
            const float sh = seat->pos.y - pos.y;
            p.hips = glm::vec3(0.0f, sh + 0.085f, 0.05f);
            p.lean = -0.06f;
            p.curl = 0.1f;
            p.foot_l = {-0.12f, ankle, -0.36f};
            p.foot_r = {0.12f, ankle, -0.38f};
            p.knee_out = 0.06f;
            p.hand_l = glm::vec3(-0.15f, sh + 0.19f, -0.24f);
            p.hand_r = glm::vec3(0.15f, sh + 0.19f, -0.26f);
            p.grip_l = p.grip_r = 0.25f;
            p.elbow_out = 0.2f;
            p.head_pitch = 0.04f;
            s.has = K_HAND_L | K_HAND_R;
        } else {
            p.hips = glm::vec3(0.0f, 0.135f, 0.12f);
            p.lean = 0.2f;
            p.curl = 0.22f;
            p.foot_l = {-0.15f, ankle, -0.4f};
            p.foot_r = {0.15f, ankle, -0.44f};
            p.knee_out = 0.1f;
            // Only the seat on the ground sets this, and it takes effect through K_KNEE_UP.
            p.knee_up = 3.0f;
            p.hand_l = glm::vec3(-0.17f, 0.37f, -0.27f);
            p.hand_r = glm::vec3(0.17f, 0.37f, -0.3f);
            p.grip_l = p.grip_r = 0.3f;
            p.elbow_out = 0.25f;
            p.head_pitch = 0.1f;
            s.has = K_HAND_L | K_HAND_R | K_KNEE_UP;
        }
        return s;
    case 2:
        p.hips = glm::vec3(0.0f, 0.13f, 0.22f);
        // About 82 degrees backwards, so the body lies almost flat with its hips 0.13 m above the
        // ground.
        p.lean = -1.44f;
        p.curl = -0.04f;
        p.foot_l = {-0.1f, ankle + 0.01f, -0.6f};
        p.foot_r = {0.13f, ankle + 0.01f, -0.63f};
        p.knee_out = 0.1f;
        p.hand_l = glm::vec3(-0.3f, 0.07f, 0.16f);
        p.hand_r = glm::vec3(0.06f, 0.27f, 0.34f);
        p.grip_l = p.grip_r = 0.2f;
        p.elbow_out = 0.5f;
        p.head_pitch = -0.08f;
        p.head_yaw = 0.12f;
        s.has = K_HAND_L | K_HAND_R | K_HEAD_YAW;
        return s;
    case 3: {
        const float w = std::sin(9.0f * t);
        p.hips = glm::vec3(0.0f, hy, 0.0f);
        p.lean = 0.0f;
        p.curl = 0.0f;
        p.foot_l = {-0.085f, ankle, 0.02f};
        p.foot_r = {0.085f, ankle, -0.02f};
        p.knee_out = 0.04f;
        p.elbow_out = 0.55f;
        // The hand's height is counted from the ground, not from the hips as in _shop_shape, so it
        // does not change with leg length.
        p.hand_r = glm::vec3(0.36f + 0.11f * w, 1.6f - 0.03f * std::fabs(w), -0.16f);
        p.grip_l = 0.25f;
        p.grip_r = 0.0f;
        p.head_yaw = -0.12f;
        p.head_pitch = 0.06f;
        s.has = K_HAND_R | K_HEAD_YAW;
        return s;
    }
    case 4: {
        // A single bow: deepest at 1.2 s and upright again at 2.4 s. The clamp then holds the sine
        // at zero, which leaves 0.8 s standing straight before the pose's 3.2 s are over.
        const float bow = std::sin(PI * std::clamp(t / 2.4f, 0.0f, 1.0f));
        p.hips = glm::vec3(0.0f, hy, 0.0f);
        p.lean = 0.04f + 0.16f * bow;
        p.curl = 0.05f + 0.12f * bow;
        p.foot_l = {-0.085f, ankle, 0.0f};
        p.foot_r = {0.085f, ankle, 0.0f};
        p.knee_out = 0.04f;
        p.elbow_out = 0.6f;
        p.hand_l = glm::vec3(-0.06f, 1.16f - 0.1f * bow, -0.25f - 0.1f * bow);
        p.hand_r = glm::vec3(0.06f, 1.16f - 0.1f * bow, -0.25f - 0.1f * bow);
        p.grip_l = p.grip_r = 0.0f;
        p.head_yaw = 0.0f;
        p.head_pitch = -0.05f - 0.22f * bow;
        s.has = K_HAND_L | K_HAND_R | K_HEAD_YAW;
        return s;
    }
    default:
        return _shop_shape(id, t, hy, ankle);
    }
}

// Lays a shape over the gait by the eased blend weight. Fields that every shape sets are mixed all
// the way. Optional ones obey the flags, and hand targets change over at a blend of 0.45, because
// the gait moves arms by reach and the shape by a fixed hand point, which cannot be mixed.
PoseRecord OnFoot::_overlay(const PoseRecord& gait, const Shape& shape) const {
    const float k = smooth(_pose_blend);
    const PoseRecord& s = shape.r;
    PoseRecord o = gait;
    auto mf = [k](float a, float b) { return a + (b - a) * k; };
    o.hips = glm::mix(gait.hips.value_or(glm::vec3(0.0f, _stand_hips(), 0.0f)),
                      s.hips.value_or(glm::vec3(0.0f, _stand_hips(), 0.0f)), k);
    o.lean = mf(gait.lean, s.lean);
    o.curl = mf(gait.curl, s.curl);
    o.foot_l = glm::mix(gait.foot_l, s.foot_l, k);
    o.foot_r = glm::mix(gait.foot_r, s.foot_r, k);
    o.knee_out = mf(gait.knee_out, s.knee_out);
    o.elbow_out = mf(gait.elbow_out, s.elbow_out);
    o.grip_l = mf(gait.grip_l, s.grip_l);
    o.grip_r = mf(gait.grip_r, s.grip_r);
    o.head_pitch = mf(gait.head_pitch, s.head_pitch);
    if (shape.has & K_HEAD_YAW) o.head_yaw = mf(gait.head_yaw, s.head_yaw);
    if (_pose_blend > 0.45f) {
        if (shape.has & K_KNEE_UP) o.knee_up = s.knee_up;
        if (shape.has & K_HAND_L) {
            o.hand_l = s.hand_l;
            // The gait's reach is cleared so that the arm has only one target once the hand point
            // takes over.
            o.reach_l.reset();
        }
        if (shape.has & K_HAND_R) {
            o.hand_r = s.hand_r;
            o.reach_r.reset();
        }
        // Past the hand-over, a flagged field mixes towards the shape and an unflagged one fades
        // out, so a walking twist does not linger in a held pose. At k = 0.5 a twist of -0.07
        // without its flag becomes -0.035.
        auto keep_or_fade = [&](unsigned key, float& out, float shape_v) {
            out = (shape.has & key) ? mf(out, shape_v) : out * (1.0f - k);
        };
        keep_or_fade(K_TWIST, o.twist, s.twist);
        keep_or_fade(K_CHEST_TWIST, o.chest_twist, s.chest_twist);
        keep_or_fade(K_ROLL, o.roll, s.roll);
        keep_or_fade(K_CHEST_ROLL, o.chest_roll, s.chest_roll);
        keep_or_fade(K_TOE_L, o.toe_l, s.toe_l);
        keep_or_fade(K_TOE_R, o.toe_r, s.toe_r);
    } else {
        // Keys that both have still mix below the hand-over point.
        if (shape.has & K_ROLL) o.roll = mf(gait.roll, s.roll);
        if (shape.has & K_CHEST_ROLL) o.chest_roll = mf(gait.chest_roll, s.chest_roll);
        if (shape.has & K_CHEST_TWIST) o.chest_twist = mf(gait.chest_twist, s.chest_twist);
    }
    return o;
}

} // namespace hv
