/*
 * Puts figures on the ground at given spots, sends up to three more to and fro along a road, and
 * poses them all as the clock runs. Building resamples the mall polyline into points pulled onto
 * the road's middle line where a road is near, with running distances in path_cum and sideways
 * offsets in pave, all three sharing one index. A walker holds a distance along that path and a
 * direction; path_point turns the distance into a place and walker_pos shifts it onto the
 * pavement. The terrain given to build must outlive this object, because later updates read walker
 * heights from it.
 */
#include "game/people/Townsfolk.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Rng.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/VisualInstance.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {
constexpr float TAU = 6.28318530718f;

// Depth first, starting with the node itself. A node that is not a VisualInstance is passed over,
// but its children are still searched.
void each_visual(Node* n, const std::function<void(VisualInstance*)>& f) {
    if (auto* v = dynamic_cast<VisualInstance*>(n)) f(v);
    for (const auto& c : n->children())
        each_visual(c.get(), f);
}
} // namespace

// Must hold at least six entries, as must pants_colors: _make wraps its index with a literal 6,
// not with the list's size.
const std::vector<glm::vec3>& Townsfolk::shirt_colors() {
    static const std::vector<glm::vec3> c = {{0.75f, 0.2f, 0.15f}, {0.95f, 0.7f, 0.15f}, {0.15f, 0.5f, 0.5f},
                                             {0.9f, 0.9f, 0.88f},  {0.45f, 0.25f, 0.55f}, {0.2f, 0.35f, 0.75f}};
    return c;
}

const std::vector<glm::vec3>& Townsfolk::pants_colors() {
    static const std::vector<glm::vec3> c = {{0.15f, 0.2f, 0.45f},  {0.12f, 0.12f, 0.14f}, {0.35f, 0.25f, 0.15f},
                                             {0.25f, 0.3f, 0.25f}, {0.5f, 0.4f, 0.3f},    {0.3f, 0.3f, 0.35f}};
    return c;
}

// The scene tree owns the figure; the pointer returned here is borrowed and is kept in standing or
// walkers. Null means the rig could not be set up.
DriverRig* Townsfolk::_make(const Model& model, const glm::vec3& pos, float yaw, int variant) {
    auto rig = std::make_unique<DriverRig>("Townsman" + std::to_string(standing.size() + walkers.size()));
    // Setup runs before the rig joins the tree, so a rig that fails is destroyed with its
    // unique_ptr and leaves no empty node behind.
    if (!rig->setup(model)) return nullptr;
    auto* r = static_cast<DriverRig*>(add_child(std::move(rig)));
    r->set_position(pos);
    r->set_rotation_euler({0.0f, yaw, 0.0f});
    // Shirt and trousers share one index, so there are six fixed outfits: variant 7 wears entry 1
    // of both lists.
    const glm::vec3 shirt = shirt_colors()[static_cast<size_t>(variant) % 6];
    const glm::vec3 pants = pants_colors()[static_cast<size_t>(variant) % 6];
    each_visual(r, [&](VisualInstance* v) {
        // The general range goes first, because the material checks below may return early or
        // replace it with a shorter one.
        v->set_visibility_range(0.0f, VISIBLE_TO);
        auto* mi = dynamic_cast<MeshInstance*>(v);
        if (!mi || !mi->active_material()) return;
        const std::string& mat = mi->active_material()->name;
        // Eyes, brows, lashes and teeth only count up close.
        if (mat == "Eyes" || mat == "Brow" || mat == "Lash" || mat == "Teeth") v->set_visibility_range(0.0f, FACE_TO);
        // Farther off the hair's own surface gives way to the head's.
        if (mat == "Hair") v->set_visibility_range(0.0f, HAIR_TO);
        // The clothes take the figure's own colours; the shared model is left as it is.
        const bool shirt_mat = mat == "Shirt" || mat == "Clothes";
        if (!shirt_mat && mat != "Pants") return;
        // Recolouring works on a copy set as this instance's override. Writing to the active
        // material would tint the other figures that share the model.
        auto own = mi->active_material()->duplicate();
        own->albedo = glm::vec4(mat == "Pants" ? pants : shirt, 1.0f);
        own->roughness = 0.9f;
        mi->set_material_override(own);
    });
    return r;
}

void Townsfolk::build(const TerrainData& terrain, const std::vector<glm::vec2>& spots,
                      const std::vector<glm::vec3>& mall, Rng& rng, const ModelFor& model_for) {
    _terrain = &terrain;
    int v = 0;
    for (const glm::vec2& s : spots) {
        // Drawn before the model is looked up, so a spot whose figure can't be made still uses up
        // its draw and later spots keep their yaws.
        const float yaw = static_cast<float>(rng.randf_range(0.0, TAU));
        const Model* m = model_for ? model_for(v) : nullptr;
        DriverRig* r = m ? _make(*m, {s.x, terrain.height_at(s.x, s.y), s.y}, yaw, v) : nullptr;
        if (!r) continue;
        standing.push_back({r, yaw, v});
        // Counts figures made, not spots: after a failure the next spot asks for the same variant
        // again. The walkers carry on from this number.
        ++v;
    }
    if (mall.size() <= 4) return;
    path.clear();
    path_cum.clear();
    float run = 0.0f;
    for (size_t i = 0; i < mall.size(); ++i) {
        glm::vec3 p = mall[i];
        p.y = terrain.height_at(p.x, p.z) + 0.05f;
        // Distances are measured between the points after they are set on the ground, so slopes
        // count toward the length.
        if (i > 0) run += glm::length(p - path.back());
        path.push_back(p);
        path_cum.push_back(run);
    }
    length = run;
    // The polyline cuts the corners of the drawn road; walk it in 4 m steps,
    // each point moved onto the road's own middle line, and note how far out the
    // pavement runs on either side there: x for walkers heading toward the
    // path's end (their left), y for the others.
    std::vector<glm::vec3> dense;
    // Collected apart from path and path_cum, because path_point still reads the old polyline
    // while the new one is being made.
    std::vector<float> dense_cum;
    pave.clear();
    const int steps = std::max(1, static_cast<int>(std::ceil(length / 4.0f)));
    for (int k = 0; k <= steps; ++k) {
        // Dividing by the rounded-up step count lands the last point exactly on the end: 10 m
        // gives three steps, at 0, 3.33, 6.67 and 10 m.
        const float at = length * static_cast<float>(k) / steps;
        glm::vec3 p = path_point(at);
        const glm::vec3 d = path_point(at + 1.0f) - path_point(at - 1.0f);
        // Stays at KEEP_LEFT on both sides when no road is close enough, the path has no clear
        // direction here, or the road's half widths are unusable.
        glm::vec2 pv(KEEP_LEFT);
        const auto near = terrain.nearest_road(p.x, p.z);
        if (near && near->dist < terrain.road_cut && glm::length(glm::vec2(d.x, d.z)) > 1e-4f) {
            const float* sec = terrain.section(near->index);
            const glm::vec2 n(-sec[TerrainData::TZ], sec[TerrainData::TX]);
            // Signed distance from the middle line along the section's normal. With the centre at
            // (10, 0) and tangent (1, 0), the point (12, 3) has lateral 3 and moves to (12, 0).
            const float lateral = (p.x - sec[TerrainData::CX]) * n.x + (p.z - sec[TerrainData::CZ]) * n.y;
            p.x -= n.x * lateral;
            p.z -= n.y * lateral;
            p.y = terrain.height_at(p.x, p.z) + 0.05f;
            // The section's left and right follow its own tangent, which may run against the path;
            // the two widths are swapped when it does. Half widths 3 and 4 with a 1 m shoulder
            // give (3.5, 4.5) along it and (4.5, 3.5) against it.
            const bool along = d.x * sec[TerrainData::TX] + d.z * sec[TerrainData::TZ] >= 0.0f;
            const float l = sec[TerrainData::HW_LEFT], r = sec[TerrainData::HW_RIGHT];
            const float half_shoulder = 0.5f * terrain.road_shoulder;
            if (std::isfinite(l) && std::isfinite(r) && l >= 0.5f && r >= 0.5f)
                pv = along ? glm::vec2(l, r) + half_shoulder : glm::vec2(r, l) + half_shoulder;
        }
        // Measured again from the moved points, since shifting them onto the middle line changes
        // the spacing.
        dense_cum.push_back(dense.empty() ? 0.0f : dense_cum.back() + glm::length(p - dense.back()));
        dense.push_back(p);
        pave.push_back(pv);
    }
    path = std::move(dense);
    path_cum = std::move(dense_cum);
    length = path_cum.back();
    for (int i = 0; i < 3; ++i) {
        const Model* m = model_for ? model_for(v + i) : nullptr;
        DriverRig* r = m ? _make(*m, glm::vec3(0.0f), 0.0f, v + i) : nullptr;
        // The draws happen whether or not the figure was made, so the others stay put.
        const float speed = static_cast<float>(rng.randf_range(1.1, 1.5));
        const float phase = static_cast<float>(rng.randf_range(0.0, TAU));
        if (!r) continue;
        Walker w;
        w.rig = r;
        // Starts them at 20, 50 and 80 percent of the path, with the middle one heading back.
        w.offset = length * (0.2f + 0.3f * i);
        w.dir = i == 1 ? -1.0f : 1.0f;
        w.speed = speed;
        w.phase = phase;
        w.cycle = phase / TAU;
        w.variant = v + i;
        walkers.push_back(w);
    }
    // A step of no time: it moves the walkers from the origin, where they were made, to their
    // places on the path.
    update(0.0, 0.0f);
}

glm::vec3 Townsfolk::path_point(float s) const {
    if (path.empty()) return glm::vec3(0.0f);
    s = std::clamp(s, 0.0f, length);
    // Finds the last point at or before s. With distances 0, 10, 30 and s = 15 that is point 1,
    // and k = 5 / 20 = 0.25. At s = length there is no next point, so the last one is returned.
    const auto it = std::upper_bound(path_cum.begin(), path_cum.end(), s);
    const size_t i = it == path_cum.begin() ? 0 : static_cast<size_t>(it - path_cum.begin()) - 1;
    if (i + 1 >= path.size()) return path.back();
    const float seg = path_cum[i + 1] - path_cum[i];
    const float k = seg > 1e-5f ? (s - path_cum[i]) / seg : 0.0f;
    return glm::mix(path[i], path[i + 1], k);
}

glm::vec3 Townsfolk::walker_pos(const Walker& w) const {
    const glm::vec3 p = path_point(w.offset);
    // Direction from one metre either side. At the path's ends path_point clamps one sample, which
    // leaves a shorter but still usable difference.
    glm::vec3 d = path_point(w.offset + 1.0f) - path_point(w.offset - 1.0f);
    d.y = 0.0f;
    if (glm::length(d) < 1e-4f) return p;
    d = glm::normalize(d) * w.dir;
    // Each keeps to the pavement on its own left, so the two ways pass.
    const glm::vec3 left(d.z, 0.0f, -d.x);
    float side = KEEP_LEFT;
    if (!pave.empty()) {
        const float s = std::clamp(w.offset, 0.0f, length);
        const auto it = std::upper_bound(path_cum.begin(), path_cum.end(), s);
        const size_t i = it == path_cum.begin() ? 0 : static_cast<size_t>(it - path_cum.begin()) - 1;
        // The offset is that of the segment's first point, not blended toward the next.
        const glm::vec2 pv = pave[std::min(i, pave.size() - 1)];
        side = w.dir > 0.0f ? pv.x : pv.y;
    }
    glm::vec3 q = p + left * side;
    if (_terrain) q.y = _terrain->height_at(q.x, q.z);
    return q;
}

void Townsfolk::update(double t, float dt) {
    const bool clips = Clips::has("walk");
    const float ft = static_cast<float>(t);
    for (size_t i = 0; i < standing.size(); ++i) {
        Standing& s = standing[i];
        // A slow look about, set by the clock rather than added up per frame.
        const float yaw = s.yaw + SWAY * std::sin(0.5f * ft + 1.7f * static_cast<float>(i));
        s.rig->set_rotation_euler({0.0f, yaw, 0.0f});
        PoseRecord rec;
        if (Clips::has("idle")) rec.clip = Clips::at_time("idle", ft + 1.3f * static_cast<float>(i));
        s.rig->pose(rec);
    }
    for (Walker& w : walkers) {
        w.offset += w.dir * w.speed * dt;
        // Turning comes before placing, so a walker reaching the limit gets its new side and
        // heading in the same update. On a 100 m path it is held at 94 m and sent back.
        if (w.offset > length - TURN_M) {
            w.offset = length - TURN_M;
            w.dir = -1.0f;
        } else if (w.offset < TURN_M) {
            w.offset = TURN_M;
            w.dir = 1.0f;
        }
        const glm::vec3 at = walker_pos(w);
        // A copy moved a little ahead, so the heading follows the pavement line and the walker's
        // real offset is untouched.
        Walker ahead = w;
        ahead.offset = std::clamp(w.offset + w.dir * LOOK_AHEAD, 0.0f, length);
        const glm::vec3 to = walker_pos(ahead);
        w.rig->set_position(at);
        const glm::vec2 d(to.x - at.x, to.z - at.z);
        // The rig looks along its -z.
        if (glm::length(d) > 0.01f) w.rig->set_rotation_euler({0.0f, std::atan2(-d.x, -d.y), 0.0f});
        PoseRecord rec;
        if (clips) {
            const float h = w.rig->hip_height;
            // Ground covered by one walk cycle, scaled by hip height so that steps match the
            // speed. At 1.35 m a cycle, a walker doing 1.35 m/s finishes one each second. The
            // floor keeps the division below away from zero.
            const float cyc = std::max(Clips::speed("walk") * h * Clips::length("walk"), 0.3f);
            w.cycle = std::fmod(w.cycle + w.speed * dt / cyc, 1.0f);
            rec.clip = Clips::at_phase("walk", w.cycle, true);
        } else {
            // No clip library: arms and legs swing by the clock.
            const float swing = 0.5f * std::sin(6.5f * ft + w.phase);
            rec.foot_l = {-0.1f, 0.0f, -0.3f * swing};
            rec.foot_r = {0.1f, 0.0f, 0.3f * swing};
            rec.swing_l = -0.7f * swing;
            rec.swing_r = 0.7f * swing;
        }
        w.rig->pose(rec);
    }
}

} // namespace hv
