/*
 * Gives roadside riders full figures that are seen only close to the eye. build makes one entry
 * per rider, with clothes chosen by position in the groups, and poses each rig once on its bike.
 * show then picks the nearest riders, moves their rigs into place and hides the rest. The two
 * share nothing but the flat order of riders across the groups, so build must run again whenever
 * that order changes.
 */
#include "game/people/RiderFigures.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/core/PoseRecord.h"

namespace hv {

namespace {

// Visits the node itself and then everything below it, depth first. The start node must not be
// null.
void each_mesh(Node* n, const std::function<void(MeshInstance*)>& f) {
    if (auto* mi = dynamic_cast<MeshInstance*>(n)) f(mi);
    for (const auto& c : n->children())
        each_mesh(c.get(), f);
}

// Where a rider sits on the traffic's motorbike and scooter: the seat's top,
// the grips and the foot pegs, in the bike's frame (front -z, right +x).
struct Seat {
    glm::vec3 seat, grip, peg;
};
// Grip and peg are given for the right side only; seat_pose mirrors x for the left. Entry 1 is
// used for kind 1 and entry 0 for any other kind.
const Seat SEATS[2] = {
    {{0.0f, 0.9f, 0.3f}, {0.32f, 1.08f, -0.4f}, {0.2f, 0.32f, -0.15f}},
    {{0.0f, 0.85f, 0.38f}, {0.3f, 1.05f, -0.6f}, {0.14f, 0.33f, -0.2f}},
};

} // namespace

const char* const RiderFigures::HELMETS[3] = {"hat_helmet_red", "hat_helmet_black", "hat_helmet_white"};
const char* const RiderFigures::JACKETS[7] = {"jk_leather",    "jk_leather_brown", "jk_bomber", "jk_denim",
                                              "jk_puffer_red", "jk_puffer_teal",   "jk_rain"};
// The empty name means no bag, so one number in five gives a rider without one.
const char* const RiderFigures::BAGS[5] = {"bag_trek", "bag_trek_red", "bag_day", "bag_day_blue", ""};

// The sitting pose in the bike's frame, so the rig can take the bike's transform unchanged. Hands
// and feet aim slightly behind the grips and pegs, and kind 1 sits more upright than the rest.
PoseRecord RiderFigures::seat_pose(int kind) {
    const Seat& s = SEATS[kind == 1 ? 1 : 0];
    PoseRecord p;
    p.hips = s.seat + glm::vec3(0.0f, HIP_UP, 0.0f);
    p.lean = kind == 1 ? 0.18f : 0.36f;
    p.curl = 0.34f;
    p.hand_l = glm::vec3(-s.grip.x, s.grip.y, s.grip.z + 0.055f);
    p.hand_r = glm::vec3(s.grip.x, s.grip.y, s.grip.z + 0.055f);
    p.grip_l = p.grip_r = 0.95f;
    p.foot_l = glm::vec3(-s.peg.x, s.peg.y, s.peg.z + 0.06f);
    p.foot_r = glm::vec3(s.peg.x, s.peg.y, s.peg.z + 0.06f);
    p.knee_out = 0.3f;
    p.elbow_out = 0.55f;
    p.head_pitch = 0.42f;
    return p;
}

// Replaces all figures. A rider whose model is absent or whose rig fails to set up still gets an
// entry, with a null rig.
void RiderFigures::build(const RiderGroups& groups, const Source& src) {
    for (Figure& f : figures)
        if (f.rig) f.rig->queue_free();
    figures.clear();
    int count = 0;
    for (size_t g = 0; g < groups.groups.size(); ++g)
        for (size_t k = 0; k < groups.groups[g].riders.size(); ++k) {
            // Depends only on the place in the groups, so a rebuild dresses everyone the same.
            // Numbers stay unique while a group has at most four riders. The first rider of the
            // second group has n = 4: the second helmet, the third jacket and no bag.
            const int n = 4 * static_cast<int>(g) + static_cast<int>(k);
            Figure f;
            f.kind = groups.groups[g].riders[k].kind;
            f.helmet = HELMETS[n % 3];
            f.jacket = JACKETS[(2 * n + 1) % 7];
            f.bag = BAGS[n % 5];
            const int c = count++ % CHARACTERS;
            // The count runs through CHARACTERS slots even when fewer names are given; a slot
            // beyond the list leaves the name empty and the rider without a figure.
            if (c < static_cast<int>(src.characters.size())) f.character = src.characters[size_t(c)];
            const std::shared_ptr<Model> model =
                src.model_of && !f.character.empty() ? src.model_of(f.character) : nullptr;
            if (model) {
                auto r = std::make_unique<DriverRig>("Rider" + std::to_string(n));
                if (r->setup(*model, Driver::BODY_SCALE)) {
                    // Ownership passes to the node tree and the figure keeps a plain pointer,
                    // which is why the old rigs are freed through queue_free above.
                    f.rig = static_cast<DriverRig*>(add_child(std::move(r)));
                    if (f.rig->model)
                        each_mesh(f.rig->model, [](MeshInstance* mi) {
                            // Under a helmet on a moving bike no one sees lashes, teeth or eyes.
                            const std::string& nm = mi->name();
                            if (nm.rfind("Lashes", 0) == 0 || nm.rfind("Teeth", 0) == 0 || nm.rfind("Eyes", 0) == 0 ||
                                nm.rfind("Brows", 0) == 0)
                                mi->set_visible(false);
                        });
                    std::vector<std::string> items{f.helmet, f.jacket};
                    if (!f.bag.empty()) items.push_back(f.bag);
                    if (src.dress) src.dress(f.rig, f.character, items);
                    f.rig->pose_at(seat_pose(f.kind), 0, 0.0);
                    f.rig->set_visible(false);
                }
            }
            // Added even without a rig, because show finds a figure by the rider's running index.
            figures.push_back(std::move(f));
        }
    int made = 0;
    for (const Figure& f : figures)
        made += f.rig ? 1 : 0;
    Log::info(strf("roadside life: %d of %zu riders have their own figure close to", made, figures.size()));
}

// Returns one flag per rider in flat order, set for those whose own figure is shown. Riders in
// hidden groups, not yet placed, without a rig or at least near_m away stay at zero.
std::vector<char> RiderFigures::show(const RiderGroups& groups, const glm::vec3& eye,
                                     const std::function<glm::mat4(const RiderGroups::Rider&)>& xf_of) {
    std::vector<char> on;
    std::vector<std::pair<float, size_t>> near;
    std::vector<const RiderGroups::Rider*> riders;
    for (const RiderGroups::Group& g : groups.groups)
        for (const RiderGroups::Rider& r : g.riders) {
            const size_t i = riders.size();
            riders.push_back(&r);
            on.push_back(0);
            if (!g.shown || !r.placed || i >= figures.size() || !figures[i].rig) continue;
            const float d = glm::length(r.pos - eye);
            if (d < near_m) near.push_back({d, i});
        }
    // Sorting by distance first means the cap of MOST drops the farthest riders; equal distances
    // fall back to the lower index.
    std::sort(near.begin(), near.end());
    if (near.size() > static_cast<size_t>(MOST)) near.resize(size_t(MOST));
    for (const auto& n : near)
        on[n.second] = 1;
    _shown = 0;
    for (size_t i = 0; i < figures.size(); ++i) {
        DriverRig* rig = figures[i].rig;
        if (!rig) continue;
        // Figures beyond the current rider count are hidden as well, so a shorter list leaves no
        // one standing about.
        const bool show = i < on.size() && on[i];
        if (show) {
            rig->set_transform(xf_of(*riders[i]));
            ++_shown;
        }
        if (rig->visible() != show) rig->set_visible(show);
    }
    return on;
}

} // namespace hv
