/*
 * Keeps one process-wide clip dictionary, loaded on the first lookup, and turns a clip plus a
 * phase into a pose sample. Lookups by name go through a single finder that triggers the load,
 * then pass the record to the sampler, which blends two neighbouring frames. The dictionary and
 * the load flag are plain shared state without a lock.
 */
#include "game/people/Clips.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"

namespace hv {

namespace {

ClipMap& lib() {
    static ClipMap m;
    return m;
}
bool g_attempted = false;

// The pointer leads into the shared map and is good only until reset clears it.
const ClipData* find(const std::string& name) {
    Clips::load_all();
    auto it = lib().find(name);
    return it == lib().end() ? nullptr : &it->second;
}

// Rotations lie frame by frame, bone by bone: with 10 bones, frame 2, bone 3 starts at float (2 *
// 10 + 3) * 4 = 92. The file order is x, y, z, w, while the glm constructor takes w first.
glm::quat quat_at(const ClipData& c, int frame, int bone) {
    const size_t B = c.bones->size();
    const float* v = &c.rot[(size_t(frame) * B + size_t(bone)) * 4];
    return glm::quat(v[3], v[0], v[1], v[2]);
}

glm::vec3 hips_at(const ClipData& c, int frame) {
    const float* v = &c.hips[size_t(frame) * 3];
    return {v[0], v[1], v[2]};
}

// Spherical interpolation along the shorter arc.
glm::quat slerp_short(const glm::quat& a, glm::quat b, float k) {
    // A quaternion and its negative are the same rotation, so flipping the sign changes only the
    // path taken.
    if (glm::dot(a, b) < 0.0f) b = -b;
    return glm::normalize(glm::slerp(a, b, k));
}

} // namespace

void Clips::load_all() {
    if (g_attempted) return;
    // Set before the attempt, so a missing or refused file is not tried again on each lookup.
    g_attempted = true;
    Vfs& vfs = Vfs::main();
    if (!vfs.exists(ClipFile::PATH)) return;
    std::string bytes, why;
    ClipMap m;
    if (!vfs.read(ClipFile::PATH, bytes) || !ClipFile::read(bytes, m, why)) {
        // The parser gives a reason whenever it refuses, so an empty one means the bytes never
        // arrived.
        if (why.empty()) why = "cannot be read";
        Log::warning("clips: clips.bin refused: " + why);
        m.clear();
    }
    lib() = std::move(m);
    Log::info(strf("clips: %zu loaded", lib().size()));
}

bool Clips::has(const std::string& name) { return find(name) != nullptr; }

float Clips::length(const std::string& name) {
    const ClipData* c = find(name);
    return c ? float(c->n) / c->fps : 0.0f;
}

float Clips::speed(const std::string& name) {
    const ClipData* c = find(name);
    return c ? c->speed : 0.0f;
}

ClipSamplePtr Clips::sample(const ClipData& c, float phase, bool sync) {
    if (!c.bones || c.n < 1) return nullptr;
    if (sync) phase += c.phase0;
    const int n = c.n;
    float x;
    if (c.loop) {
        float p = phase - std::floor(phase);
        // A tiny negative phase such as -1e-9 rounds to exactly 1 in the subtraction above; it
        // counts as the start.
        if (p >= 1.0f) p = 0.0f;
        // A loop has n steps, the last leading back to frame 0: with 10 frames, phase 0.95 gives
        // 9.5, halfway between frames 9 and 0. A one-shot clip has n - 1 steps, so phase 1 rests
        // on frame 9.
        x = p * float(n);
    } else {
        x = std::clamp(phase, 0.0f, 1.0f) * float(n - 1);
    }
    float fl = std::floor(x);
    int f0 = int(fl) % n;
    int f1 = c.loop ? (f0 + 1) % n : std::min(f0 + 1, n - 1);
    float k = x - fl;
    auto out = std::make_shared<ClipSample>();
    const int B = int(c.bones->size());
    out->q.resize(size_t(B));
    for (int b = 0; b < B; ++b)
        out->q[size_t(b)] = slerp_short(quat_at(c, f0, b), quat_at(c, f1, b), k);
    out->hips = glm::mix(hips_at(c, f0), hips_at(c, f1), k);
    out->bones = c.bones;
    return out;
}

ClipSamplePtr Clips::at_phase(const std::string& name, float phase, bool sync) {
    const ClipData* c = find(name);
    return c ? sample(*c, phase, sync) : nullptr;
}

ClipSamplePtr Clips::at_time(const std::string& name, float seconds) {
    // The floor avoids a division by zero for an unknown clip, for which at_phase then returns
    // null.
    return at_phase(name, seconds / std::max(length(name), 0.001f), false);
}

// Near either end, or with one side null, the input pointer itself comes back, not a copy.
// Otherwise the result follows the bones of a, matched by index; those beyond b's count keep a's
// rotation.
ClipSamplePtr Clips::mix(const ClipSamplePtr& a, const ClipSamplePtr& b, float w) {
    if (w <= 0.001f || !b) return a;
    if (w >= 0.999f || !a) return b;
    auto out = std::make_shared<ClipSample>();
    const size_t n = std::min(a->q.size(), b->q.size());
    out->q.resize(a->q.size());
    for (size_t i = 0; i < a->q.size(); ++i)
        out->q[i] = i < n ? slerp_short(a->q[i], b->q[i], w) : a->q[i];
    out->hips = glm::mix(a->hips, b->hips, w);
    out->bones = a->bones;
    return out;
}

void Clips::reset() {
    g_attempted = false;
    lib().clear();
}

size_t Clips::count() {
    load_all();
    return lib().size();
}

} // namespace hv
