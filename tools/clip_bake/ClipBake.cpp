#include "ClipBake.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include <glm/gtc/quaternion.hpp>

#include "GlbWriter.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace hv {

namespace {

using glm::quat;
using glm::vec3;
constexpr float PI = 3.14159265358979f;
constexpr float TAU = 2.0f * PI;
constexpr float FPS = 30.0f;

// Bone slots in the file's order.
enum B {
    PELVIS,
    SPINE1,
    SPINE2,
    SPINE3,
    NECK,
    HEAD,
    CLAV_L,
    UARM_L,
    LARM_L,
    HAND_L,
    THIGH_L,
    CALF_L,
    FOOT_L,
    CLAV_R,
    UARM_R,
    LARM_R,
    HAND_R,
    THIGH_R,
    CALF_R,
    FOOT_R,
    BONES
};

quat rx(float a) { return glm::angleAxis(a, vec3(1, 0, 0)); }
quat ry(float a) { return glm::angleAxis(a, vec3(0, 1, 0)); }
quat rz(float a) { return glm::angleAxis(a, vec3(0, 0, 1)); }

// One frame: a rotation per bone (model axes: +y up, facing +z, left +x; the
// reference skeleton's rest rotations are all identity) and the hips offset.
struct Frame {
    quat q[BONES];
    vec3 hips{0.0f, 1.0f, 0.0f};
    Frame() {
        for (auto& x : q)
            x = quat(1, 0, 0, 0);
    }
};

// Arm poses described the way one thinks of them: how far the upper arm is
// lowered from the T (1 = hanging), swung forward, and the elbow bend.
struct Arm {
    float down = 1.0f;   // 0: straight out to the side, 1: hanging, -1: straight up
    float fwd = 0.0f;    // forward swing of the upper arm (radians)
    float elbow = 0.15f; // forward bend of the forearm (radians)
    float twist = 0.0f;  // turn of the forearm about the vertical (radians)
};

void set_arm(Frame& f, int side, const Arm& a) {
    const float s = side == 0 ? 1.0f : -1.0f; // left arm points +x at rest
    const float lower = a.down * (PI / 2.0f - 0.12f);
    f.q[side == 0 ? UARM_L : UARM_R] = rx(-a.fwd) * rz(-s * lower);
    f.q[side == 0 ? LARM_L : LARM_R] = ry(-s * a.elbow) * rz(s * a.twist);
}

struct Leg {
    float thigh = 0.0f; // forward swing (radians)
    float knee = 0.0f;  // bend (radians)
    float foot = 0.0f;  // extra pitch, toes down positive
    float out = 0.0f;   // sideways spread (radians)
};

void set_leg(Frame& f, int side, const Leg& l) {
    const float s = side == 0 ? 1.0f : -1.0f;
    f.q[side == 0 ? THIGH_L : THIGH_R] = rz(s * l.out) * rx(-l.thigh);
    f.q[side == 0 ? CALF_L : CALF_R] = rx(l.knee);
    // Keep the sole level unless asked otherwise.
    f.q[side == 0 ? FOOT_L : FOOT_R] = rx(l.thigh - l.knee + l.foot);
}

void bend_spine(Frame& f, float pitch_fwd, float yaw = 0.0f, float roll = 0.0f) {
    for (int b : {SPINE1, SPINE2, SPINE3})
        f.q[b] = ry(yaw / 3.0f) * rz(roll / 3.0f) * rx(pitch_fwd / 3.0f);
}

void head(Frame& f, float nod_down, float yaw = 0.0f) {
    f.q[NECK] = ry(yaw * 0.5f) * rx(nod_down * 0.5f);
    f.q[HEAD] = ry(yaw * 0.5f) * rx(nod_down * 0.5f);
}

using FrameFn = std::function<Frame(float)>; // t: 0..1 through the clip

// Forward kinematics of the reference skeleton, for measuring feet.
struct RefSkeleton {
    std::vector<CharacterBone> bones;
    std::map<std::string, int> index;
    float hip_h = 0.95f;
    RefSkeleton() {
        bones = CharacterBaker::skeleton(CharacterBaker::arjun());
        for (size_t i = 0; i < bones.size(); ++i)
            index[bones[i].name] = int(i);
        hip_h = bones[size_t(index.at("pelvis"))].pos.y;
    }
    // Whole positions of every bone for one frame.
    std::vector<vec3> solve(const Frame& f) const {
        const auto& names = ClipBake::bone_names();
        std::vector<quat> local(bones.size(), quat(1, 0, 0, 0));
        for (size_t b = 0; b < names.size(); ++b)
            local[size_t(index.at(names[b]))] = f.q[b];
        std::vector<vec3> pos(bones.size());
        std::vector<quat> rot(bones.size());
        for (size_t i = 0; i < bones.size(); ++i) {
            const auto& bn = bones[i];
            if (bn.parent < 0) {
                pos[i] = vec3(bn.pos.x + f.hips.x * hip_h, f.hips.y * hip_h, bn.pos.z + f.hips.z * hip_h);
                rot[i] = local[i];
            } else {
                size_t p = size_t(bn.parent);
                pos[i] = pos[p] + rot[p] * (bn.pos - bones[p].pos);
                rot[i] = rot[p] * local[i];
            }
        }
        return pos;
    }
    float y(const std::vector<vec3>& p, const char* n) const { return p[size_t(index.at(n))].y; }
    float z(const std::vector<vec3>& p, const char* n) const { return p[size_t(index.at(n))].z; }
    float ankle() const { return bones[size_t(index.at("foot_l"))].pos.y; }
};

const RefSkeleton& ref() {
    static RefSkeleton r;
    return r;
}

// Where a bone of the frame is, in the model's axes.
vec3 bone_at(const Frame& f, const char* name) { return ref().solve(f)[size_t(ref().index.at(name))]; }

// The arm that puts the wrist of one side on `target` (model axes), nearest the
// seed among the arms that reach it: emotes are keyed by where the hands go
// (palms together before the chest, fingers at the brow), and the arm follows.
// With an elbow point as well, the elbow is drawn toward it (so the forearm, and the
// hand that continues it, points the way the shape wants).
Arm reach(const Frame& f, int side, const vec3& target, const Arm& seed, const vec3* elbow_at = nullptr) {
    const char* hand = side == 0 ? "hand_l" : "hand_r";
    const char* elbow = side == 0 ? "lowerarm_l" : "lowerarm_r";
    auto cost = [&](const Arm& a) {
        Frame g = f;
        set_arm(g, side, a);
        const std::vector<vec3> p = ref().solve(g);
        const vec3 d = p[size_t(ref().index.at(hand))] - target;
        float e = 0.0f;
        if (elbow_at) {
            const vec3 de = p[size_t(ref().index.at(elbow))] - *elbow_at;
            e = 0.15f * glm::dot(de, de);
        }
        const float dd = (a.down - seed.down) * (a.down - seed.down) + (a.fwd - seed.fwd) * (a.fwd - seed.fwd) +
                         (a.elbow - seed.elbow) * (a.elbow - seed.elbow) +
                         (a.twist - seed.twist) * (a.twist - seed.twist);
        return glm::dot(d, d) + e + 0.0004f * dd;
    };
    Arm best = seed;
    float best_c = cost(seed);
    for (float down = -1.0f; down <= 1.21f; down += 0.275f)
        for (float fwd = -0.4f; fwd <= 2.41f; fwd += 0.35f)
            for (float elbow = 0.0f; elbow <= 2.61f; elbow += 0.325f) {
                const Arm a{down, fwd, elbow, seed.twist};
                const float c = cost(a);
                if (c < best_c) {
                    best_c = c;
                    best = a;
                }
            }
    for (float step = 0.16f; step > 0.002f; step *= 0.5f) {
        for (bool moved = true; moved;) {
            moved = false;
            for (int k = 0; k < 4; ++k)
                for (float sgn : {-1.0f, 1.0f}) {
                    Arm a = best;
                    float* v[4] = {&a.down, &a.fwd, &a.elbow, &a.twist};
                    *v[k] += sgn * step;
                    a.elbow = std::clamp(a.elbow, 0.0f, 2.7f);
                    const float c = cost(a);
                    if (c < best_c - 1e-9f) {
                        best_c = c;
                        best = a;
                        moved = true;
                    }
                }
        }
    }
    return best;
}

// Turns the hand of one side at the wrist so its fingers point along `dir` as
// nearly as it can (the palms of a namaste stand upright, fingers up).
void point_fingers(Frame& f, int side, const vec3& dir) {
    const char* hand = side == 0 ? "hand_l" : "hand_r";
    const char* finger = side == 0 ? "middle_01_l" : "middle_01_r";
    const int slot = side == 0 ? HAND_L : HAND_R;
    const vec3 want = glm::normalize(dir);
    quat best = f.q[slot];
    float best_c = -2.0f;
    for (float a = -1.6f; a <= 1.61f; a += 0.1f)
        for (float b = -1.6f; b <= 1.61f; b += 0.1f) {
            Frame g = f;
            g.q[slot] = rz(a) * ry(b);
            const std::vector<vec3> p = ref().solve(g);
            const vec3 d = p[size_t(ref().index.at(finger))] - p[size_t(ref().index.at(hand))];
            const float c = glm::dot(glm::normalize(d), want);
            if (c > best_c) {
                best_c = c;
                best = g.q[slot];
            }
        }
    f.q[slot] = best;
}

Arm mix(const Arm& a, const Arm& b, float k) {
    return {a.down + (b.down - a.down) * k, a.fwd + (b.fwd - a.fwd) * k, a.elbow + (b.elbow - a.elbow) * k,
            a.twist + (b.twist - a.twist) * k};
}

float smooth01(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// The arms of the standing frame (hanging just clear of the body).
const Arm HANG{0.97f, 0.03f, 0.18f, 0.0f};

ClipData make(int n, bool loop, const FrameFn& fn, bool plant_feet) {
    ClipData c;
    c.n = n;
    c.fps = FPS;
    c.loop = loop;
    c.bones = std::make_shared<std::vector<std::string>>(ClipBake::bone_names());
    for (int i = 0; i < n; ++i) {
        float t = loop ? float(i) / float(n) : (n > 1 ? float(i) / float(n - 1) : 0.0f);
        Frame f = fn(t);
        if (plant_feet) {
            // Lower (or raise) the hips so the lower ankle rests at its standing height.
            Frame probe = f;
            probe.hips.y = 1.0f;
            auto p = ref().solve(probe);
            float low = std::min(ref().y(p, "foot_l"), ref().y(p, "foot_r"));
            f.hips.y = 1.0f + (ref().ankle() - low) / ref().hip_h;
        }
        for (int b = 0; b < BONES; ++b) {
            quat q = glm::normalize(f.q[b]);
            if (q.w < 0.0f) q = -q;
            c.rot.insert(c.rot.end(), {q.x, q.y, q.z, q.w});
        }
        c.hips.insert(c.hips.end(), {f.hips.x, f.hips.y, f.hips.z});
    }
    return c;
}

// A travelling gait: `amp` thigh swing, `knee` swing-leg bend, `flight` > 0 for
// running (more knee in stance, arms bent).
ClipData gait(float seconds, float amp, float knee, float lean, float arm_swing, float elbow, bool run) {
    const int n = std::max(8, int(std::lround(seconds * FPS)));
    auto fn = [=](float t) {
        Frame f;
        for (int side = 0; side < 2; ++side) {
            // The left thigh is farthest forward at t = 0.
            float ph = TAU * (t + (side == 0 ? 0.0f : 0.5f));
            Leg l;
            l.thigh = amp * std::cos(ph);
            // The swing half runs from back to front: sin(ph) < 0 there.
            float swing = std::max(0.0f, -std::sin(ph));
            l.knee = knee * swing * swing * 1.0f + (run ? 0.25f : 0.06f) * std::max(0.0f, std::sin(ph));
            l.foot = 0.15f * swing - 0.1f * std::max(0.0f, std::cos(ph)) * (run ? 1.0f : 0.5f);
            set_leg(f, side, l);
            // Arms swing against the legs.
            Arm a;
            a.down = 0.93f;
            a.fwd = -arm_swing * std::cos(ph);
            a.elbow = elbow + 0.15f * std::max(0.0f, -std::cos(ph));
            set_arm(f, side, a);
        }
        bend_spine(f, lean, 0.08f * std::cos(TAU * t) * amp);
        f.q[PELVIS] = ry(-0.1f * amp * std::cos(TAU * t));
        head(f, -lean * 0.6f);
        return f;
    };
    ClipData c = make(n, true, fn, true);
    // How far the left foot is ahead of the hips, frame by frame: a planted foot
    // moves back from the front of its stance to the back in half a cycle.
    std::vector<float> lead(static_cast<size_t>(n));
    float front = -1e9f, back = 1e9f;
    for (int i = 0; i < n; ++i) {
        auto p = ref().solve(fn(float(i) / float(n)));
        lead[static_cast<size_t>(i)] = ref().z(p, "foot_l") - ref().z(p, "pelvis");
        front = std::max(front, lead[static_cast<size_t>(i)]);
        back = std::min(back, lead[static_cast<size_t>(i)]);
    }
    // The keyed cycle steps on the spot. Walking for real, the hips move on by two
    // stances a cycle, as a clip with root motion does: the bake then takes that
    // travel out again and keeps it as the clip's speed, like any travelling clip.
    const float per_frame = 2.0f * (front - back) / ref().hip_h / float(n);
    for (int i = 0; i < n; ++i)
        c.hips[static_cast<size_t>(i) * 3 + 2] += per_frame * float(i);
    ClipBake::remove_travel(c);
    ClipBake::measure_steps(c, lead);
    return c;
}

Frame standing(float breathe) {
    Frame f;
    set_arm(f, 0, {0.97f, 0.03f, 0.18f, 0.0f});
    set_arm(f, 1, {0.97f, 0.03f, 0.18f, 0.0f});
    bend_spine(f, 0.02f + 0.015f * breathe);
    head(f, 0.03f - 0.01f * breathe);
    set_leg(f, 0, {0.0f, 0.02f, 0.0f, 0.03f});
    set_leg(f, 1, {0.0f, 0.02f, 0.0f, 0.03f});
    return f;
}

Frame sitting(float k) { // k: 0 standing, 1 seated
    Frame f = standing(0.0f);
    const float th = k * 1.5f, kn = k * 1.5f;
    set_leg(f, 0, {th, kn, 0.0f, 0.06f * k});
    set_leg(f, 1, {th, kn, 0.0f, 0.06f * k});
    bend_spine(f, 0.1f + 0.25f * std::sin(PI * k));
    set_arm(f, 0, {0.97f, 0.35f * k, 0.18f + 0.9f * k, 0.0f});
    set_arm(f, 1, {0.97f, 0.35f * k, 0.18f + 0.9f * k, 0.0f});
    // The seat is the caller's: the hips go down to a knee-high seat.
    f.hips.y = 1.0f - 0.5f * k;
    f.hips.z = -0.08f * k;
    return f;
}

} // namespace

const std::vector<std::string>& ClipBake::bone_names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v = {"pelvis", "spine_01", "spine_02", "spine_03", "neck_01", "head"};
        for (const char* s : {"_l", "_r"})
            for (const char* b : {"clavicle", "upperarm", "lowerarm", "hand", "thigh", "calf", "foot"})
                v.push_back(std::string(b) + s);
        return v;
    }();
    return names;
}

const std::vector<std::string>& ClipBake::clip_names() {
    static const std::vector<std::string> names = {
        "idle",  "walk",   "jog",    "run",    "sit_idle", "sit_down", "stand_up", "wave",  "salute", "pray", "clap",
        "cheer", "dance1", "dance2", "dance3", "phone",    "text",     "drink",    "sleep", "swim",   "tread"};
    return names;
}

const std::vector<std::pair<std::string, std::string>>& ClipBake::titles() {
    static const std::vector<std::pair<std::string, std::string>> t = {
        {"idle", "Breathing Idle"},
        {"walk", "Standard Walk"},
        {"jog", "Jogging"},
        {"run", "Standard Run"},
        {"sit_idle", "Sitting Idle"},
        {"sit_down", "Stand To Sit"},
        {"stand_up", "Sit To Stand"},
        {"wave", "Waving"},
        {"salute", "Salute"},
        {"pray", "Praying"},
        {"clap", "Clapping"},
        {"cheer", "Cheering"},
        {"dance1", "Hip Hop Dancing"},
        {"dance2", "Silly Dancing"},
        {"dance3", "Samba Dancing"},
        {"phone", "Talking On Phone"},
        {"text", "Texting While Standing"},
        {"drink", "Drinking"},
        {"sleep", "Sleeping Idle"},
        {"swim", "Swimming"},
        {"tread", "Treading Water"},
    };
    return t;
}

void ClipBake::remove_travel(ClipData& c) {
    const size_t n = static_cast<size_t>(c.n);
    if (n < 2 || c.hips.size() < n * 3) {
        c.speed = 0.0f;
        return;
    }
    auto x = [&](size_t f) -> float& { return c.hips[f * 3]; };
    auto z = [&](size_t f) -> float& { return c.hips[f * 3 + 2]; };
    // One whole cycle's travel: last minus first, plus the step that closes the loop.
    const float dz = z(n - 1) - z(0) + (z(n - 1) - z(n - 2));
    const float dx = x(n - 1) - x(0);
    c.speed = dz / (float(n) / FPS);
    const float z0 = z(0);
    for (size_t f = 0; f < n; ++f) {
        const float share = float(f) / float(n);
        z(f) -= z0 + dz * share;
        x(f) -= dx * share;
    }
}

void ClipBake::measure_steps(ClipData& c, const std::vector<float>& lead) {
    c.phase0 = 0.0f;
    c.cycles = 1;
    const size_t n = lead.size();
    if (n == 0) return;
    size_t best = 0;
    for (size_t i = 1; i < n; ++i)
        if (lead[i] > lead[best]) best = i;
    c.phase0 = float(best) / float(n);
    // A stride is a peak of the lead: well up towards the largest, at least its
    // predecessor and above its successor (the cycle wraps around).
    int peaks = 0;
    for (size_t i = 0; i < n; ++i) {
        const float prev = lead[(i + n - 1) % n], next = lead[(i + 1) % n];
        if (lead[i] > 0.6f * lead[best] && lead[i] >= prev && lead[i] > next) ++peaks;
    }
    c.cycles = std::max(peaks, 1);
}

std::string ClipBake::report_line(const std::string& clip, const ClipData& c) {
    std::string title = clip;
    for (const auto& [name, t] : titles())
        if (name == clip) title = t;
    // A loop holds its cycle without the closing frame, a one-shot both ends.
    const float seconds = (c.loop ? float(c.n) : float(std::max(c.n - 1, 0))) / c.fps;
    return strf("bake: %-9s %-24s %5.2f s  %3d frames  speed %.2f /hip  phase0 %.2f  strides %d", clip.c_str(),
                title.c_str(), seconds, c.n, c.speed, c.phase0, c.cycles);
}

ClipMap ClipBake::make_all() {
    ClipMap m;
    m["idle"] = make(
        90, true, [](float t) { return standing(std::sin(TAU * t)); }, true);
    m["walk"] = gait(1.06f, 0.40f, 1.0f, 0.05f, 0.3f, 0.25f, false);
    m["jog"] = gait(0.76f, 0.55f, 1.4f, 0.14f, 0.45f, 1.1f, true);
    m["run"] = gait(0.62f, 0.72f, 1.8f, 0.22f, 0.7f, 1.4f, true);
    m["sit_idle"] = make(
        60, true,
        [](float t) {
            Frame f = sitting(1.0f);
            head(f, 0.05f + 0.03f * std::sin(TAU * t));
            return f;
        },
        false);
    m["sit_down"] = make(
        36, false, [](float t) { return sitting(t * t * (3 - 2 * t)); }, false);
    m["stand_up"] = make(
        36, false, [](float t) { return sitting(1.0f - t * t * (3 - 2 * t)); }, false);
    m["wave"] = make(
        36, true,
        [](float t) {
            // The right hand up beside the head, waving side to side.
            Frame f = standing(0.0f);
            head(f, -0.05f, -0.1f);
            const float w = std::sin(TAU * t);
            const vec3 to = bone_at(f, "head") + vec3(-(0.27f + 0.09f * w), -0.02f * std::fabs(w), 0.12f);
            set_arm(f, 1, reach(f, 1, to, {-0.45f, 0.2f, 0.9f, 0.0f}));
            return f;
        },
        true);
    {
        // The fingers of the right hand come up to the brow in the first half second and stay
        // there: the clip plays once and holds its last frame.
        Frame at = standing(0.0f);
        head(at, -0.04f);
        bend_spine(at, -0.03f);
        const Arm brow = reach(at, 1, bone_at(at, "head") + vec3(-0.11f, 0.07f, 0.11f), {0.1f, 1.2f, 2.2f, 0.0f});
        m["salute"] = make(
            45, false,
            [brow](float t) {
                Frame f = standing(0.0f);
                const float k = smooth01(t / 0.35f);
                head(f, -0.04f * k);
                bend_spine(f, 0.02f - 0.05f * k);
                set_arm(f, 1, mix(HANG, brow, k));
                return f;
            },
            true);
    }
    m["pray"] = make(
        60, true,
        [](float t) {
            // Palms together before the chest, with a slow bow.
            Frame f = standing(std::sin(TAU * t));
            const float k = 0.5f - 0.5f * std::cos(TAU * t);
            bend_spine(f, 0.04f + 0.13f * k);
            head(f, 0.06f + 0.2f * k);
            // The elbows low and out, so the forearms rise to the hands and the fingers point up.
            const vec3 chest = bone_at(f, "spine_03");
            for (int side = 0; side < 2; ++side) {
                const float sx = side == 0 ? 1.0f : -1.0f;
                const vec3 to = chest + vec3(sx * 0.045f, 0.0f - 0.04f * k, 0.2f + 0.04f * k);
                const vec3 el = chest + vec3(sx * 0.24f, -0.3f, 0.06f);
                set_arm(f, side, reach(f, side, to, {0.85f, 0.55f, 2.0f, 0.0f}, &el));
                point_fingers(f, side, vec3(0.0f, 0.95f, 0.3f));
            }
            return f;
        },
        true);
    m["clap"] = make(
        20, true,
        [](float t) {
            // The hands meet before the chest and part again.
            Frame f = standing(0.0f);
            const float open = 0.5f + 0.5f * std::cos(TAU * t);
            const vec3 chest = bone_at(f, "spine_03");
            for (int side = 0; side < 2; ++side) {
                const float sx = side == 0 ? 1.0f : -1.0f;
                const vec3 to = chest + vec3(sx * (0.035f + 0.11f * open), -0.08f, 0.3f);
                set_arm(f, side, reach(f, side, to, {0.8f, 0.7f, 1.3f, 0.0f}));
            }
            return f;
        },
        true);
    m["cheer"] = make(
        24, true,
        [](float t) {
            // Both arms up over the head, bouncing on the toes.
            Frame f = standing(0.0f);
            const float b = std::sin(TAU * t);
            head(f, -0.2f);
            set_leg(f, 0, {0.1f, 0.2f + 0.1f * b, 0.0f, 0.05f});
            set_leg(f, 1, {0.1f, 0.2f + 0.1f * b, 0.0f, 0.05f});
            const vec3 top = bone_at(f, "head");
            for (int side = 0; side < 2; ++side) {
                const float sx = side == 0 ? 1.0f : -1.0f;
                const vec3 to = top + vec3(sx * (0.26f + 0.03f * b), 0.4f + 0.04f * b, 0.06f);
                set_arm(f, side, reach(f, side, to, {-0.75f, 0.2f, 0.3f, 0.0f}));
            }
            return f;
        },
        true);
    m["dance1"] = make(
        32, true,
        [](float t) {
            Frame f = standing(0.0f);
            float s = std::sin(TAU * t);
            f.q[PELVIS] = rz(0.12f * s);
            bend_spine(f, 0.05f, 0.0f, -0.2f * s);
            set_arm(f, 0, {0.3f + 0.3f * s, 0.5f, 1.2f, 0.0f});
            set_arm(f, 1, {0.3f - 0.3f * s, 0.5f, 1.2f, 0.0f});
            set_leg(f, 0, {0.15f * std::max(0.0f, s), 0.35f * std::max(0.0f, s), 0.0f, 0.05f});
            set_leg(f, 1, {0.15f * std::max(0.0f, -s), 0.35f * std::max(0.0f, -s), 0.0f, 0.05f});
            return f;
        },
        true);
    m["dance2"] = make(
        40, true,
        [](float t) {
            Frame f = standing(0.0f);
            float s = std::sin(TAU * t), c2 = std::cos(2.0f * TAU * t);
            f.q[PELVIS] = ry(0.35f * s);
            bend_spine(f, 0.1f, -0.3f * s);
            set_arm(f, 0, {-0.6f, 0.3f, 0.8f + 0.3f * c2, 0.3f * s});
            set_arm(f, 1, {0.9f, 0.6f, 1.4f, 0.0f});
            set_leg(f, 0, {0.05f, 0.25f + 0.15f * c2, 0.0f, 0.08f});
            set_leg(f, 1, {0.05f, 0.25f + 0.15f * c2, 0.0f, 0.08f});
            return f;
        },
        true);
    m["dance3"] = make(
        24, true,
        [](float t) {
            Frame f = standing(0.0f);
            float s = std::sin(TAU * t), c = std::cos(TAU * t);
            bend_spine(f, 0.15f + 0.1f * c, 0.0f, 0.1f * s);
            head(f, 0.1f * c, 0.2f * s);
            set_arm(f, 0, {0.2f, 0.9f + 0.3f * s, 1.6f, 0.0f});
            set_arm(f, 1, {0.2f, 0.9f - 0.3f * s, 1.6f, 0.0f});
            set_leg(f, 0, {0.35f * std::max(0.0f, s), 0.6f * std::max(0.0f, s), 0.0f, 0.05f});
            set_leg(f, 1, {0.35f * std::max(0.0f, -s), 0.6f * std::max(0.0f, -s), 0.0f, 0.05f});
            return f;
        },
        true);
    m["phone"] = make(
        60, true,
        [](float t) {
            // The phone at the right ear.
            Frame f = standing(std::sin(TAU * t));
            head(f, 0.05f, -0.15f + 0.1f * std::sin(TAU * t));
            const vec3 to = bone_at(f, "head") + vec3(-0.11f, -0.01f, 0.04f);
            set_arm(f, 1, reach(f, 1, to, {0.55f, 0.5f, 2.5f, 0.0f}));
            return f;
        },
        true);
    m["text"] = make(
        60, true,
        [](float t) {
            // Both hands low before the chest round the phone, the head bowed over it.
            Frame f = standing(0.0f);
            const float tap = 0.012f * std::sin(2.0f * TAU * t);
            head(f, 0.5f);
            const vec3 chest = bone_at(f, "spine_03");
            for (int side = 0; side < 2; ++side) {
                const float sx = side == 0 ? 1.0f : -1.0f;
                const vec3 to = chest + vec3(sx * 0.07f, -0.24f + sx * tap, 0.27f);
                set_arm(f, side, reach(f, side, to, {0.85f, 0.3f, 1.5f, 0.0f}));
            }
            return f;
        },
        true);
    {
        // The cup held before the chest, up to the lips for a sip, and down again to be held.
        Frame held = standing(0.0f);
        const Arm cup =
            reach(held, 1, bone_at(held, "spine_03") + vec3(-0.13f, -0.27f, 0.25f), {0.9f, 0.5f, 1.6f, 0.0f});
        Frame sip = standing(0.0f);
        head(sip, -0.15f);
        const Arm lips = reach(sip, 1, bone_at(sip, "head") + vec3(-0.04f, -0.03f, 0.13f), {0.6f, 0.6f, 2.4f, 0.0f});
        m["drink"] = make(
            90, false,
            [cup, lips](float t) {
                Frame f = standing(0.0f);
                const float u = smooth01(t / 0.3f) - smooth01((t - 0.6f) / 0.3f);
                head(f, -0.15f * u);
                set_arm(f, 1, mix(cup, lips, u));
                return f;
            },
            true);
    }
    m["sleep"] = make(
        90, true,
        [](float t) {
            Frame f = standing(std::sin(TAU * t));
            head(f, 0.65f + 0.05f * std::sin(TAU * t));
            bend_spine(f, 0.12f);
            return f;
        },
        true);
    m["swim"] = make(
        40, true,
        [](float t) {
            Frame f;
            // Face down along the way of travel; the water line is the caller's.
            f.q[PELVIS] = rx(PI / 2.0f - 0.1f);
            float ph = TAU * t;
            // Crawl: each arm circles through over the head and back along the body.
            for (int side = 0; side < 2; ++side) {
                float a = ph + (side == 0 ? 0.0f : PI);
                Arm arm;
                arm.down = std::cos(a) * 1.0f;
                arm.fwd = 0.3f + 0.3f * std::sin(a);
                arm.elbow = 0.3f + 0.3f * std::max(0.0f, std::sin(a));
                set_arm(f, side, arm);
                set_leg(f, side, {0.2f * std::sin(2.0f * a), 0.15f + 0.15f * std::cos(2.0f * a), 0.6f, 0.0f});
            }
            head(f, -0.6f, 0.3f * std::sin(ph));
            f.hips.y = 0.12f;
            return f;
        },
        false);
    m["tread"] = make(
        48, true,
        [](float t) {
            Frame f;
            float ph = TAU * t;
            for (int side = 0; side < 2; ++side) {
                float a = ph + (side == 0 ? 0.0f : PI);
                set_arm(f, side, {0.55f, 0.5f + 0.25f * std::sin(a), 0.6f, 0.3f * std::cos(a)});
                set_leg(f, side, {0.5f + 0.3f * std::sin(a), 0.9f + 0.4f * std::cos(a), 0.4f, 0.1f});
            }
            head(f, -0.15f);
            f.hips.y = 1.0f + 0.02f * std::sin(2.0f * ph);
            return f;
        },
        false);
    return m;
}

std::vector<CharacterLook> ClipBake::cast() {
    // Arjun comes from the asset bake; this tool writes every other character.
    std::vector<CharacterLook> out;
    for (const CharacterLook& l : CharacterBaker::cast())
        if (l.id != "arjun") out.push_back(l);
    return out;
}

bool ClipBake::run(const std::string& assets_dir, std::string& error) {
    const std::string clips_path = Files::join(assets_dir, "anim/clips.bin");
    ClipMap clips = make_all();
    for (const auto& kv : clips) {
        std::string why;
        if (!ClipFile::valid(kv.second, why)) {
            error = "clip " + kv.first + ": " + why;
            return false;
        }
    }
    if (!Files::make_dirs(Files::dirname(clips_path)) || !Files::write_atomic(clips_path, ClipFile::write(clips))) {
        error = "anim/clips.bin: cannot be written";
        return false;
    }
    for (const std::string& name : clip_names())
        if (clips.count(name)) std::printf("%s\n", report_line(name, clips.at(name)).c_str());
    const long long bytes = std::max(Files::size(clips_path), 0LL);
    std::printf("bake: wrote %s with %zu clips, %lld kB\n", clips_path.c_str(), clips.size(), bytes / 1024);
    std::fflush(stdout);
    for (const CharacterLook& look : cast()) {
        GlbWriter w;
        const std::string rel = "characters/" + look.id + ".glb";
        std::string why;
        if (!CharacterBaker::build(look, w) || !w.write(Files::join(assets_dir, rel), why)) {
            error = rel + ": " + (why.empty() ? "cannot be built" : why);
            return false;
        }
        Log::info(strf("clip_bake: %s (%zu triangles)", rel.c_str(), w.triangle_count()));
    }
    return true;
}

} // namespace hv
