/*
 * Turns a model's node tree into a flat list of parts and poses it from a few numbers about the
 * animal. load runs first and fills the part list and the named indices; angles is a pure function
 * of its input, and matrices combines its result with the loaded rig. Nothing is kept between
 * poses, so equal inputs give equal matrices. The list order, parents before children, is what
 * lets matrices finish in one pass.
 */
#include "game/nature/AnimalPose.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Model.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265f;

// Eases a weight with zero slope at both ends; 0.25 becomes 0.0625 * 2.5 = 0.156, and input
// outside 0..1 is clamped.
float smooth(float s) {
    s = std::clamp(s, 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}

glm::mat4 rot_x(float a) { return glm::rotate(glm::mat4(1.0f), a, glm::vec3(1, 0, 0)); }
glm::mat4 rot_y(float a) { return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0, 1, 0)); }

} // namespace

bool AnimalPose::load(const Model& model, std::string& why) {
    *this = AnimalPose();
    const auto& nodes = model.nodes();
    // Parents before children: walk the tree from its roots.
    std::vector<int> index(nodes.size(), -1);
    std::function<void(int, int)> walk = [&](int ni, int parent_part) {
        // Bad child indices and nodes already visited are dropped, so a malformed tree can't
        // recurse for ever.
        if (ni < 0 || size_t(ni) >= nodes.size() || index[size_t(ni)] >= 0) return;
        const Model::NodeInfo& n = nodes[size_t(ni)];
        Part p;
        p.parent = parent_part;
        p.local = n.local;
        if (n.mesh >= 0 && size_t(n.mesh) < model.meshes().size())
            for (const auto& m : model.meshes()[size_t(n.mesh)])
                if (m && !m->empty()) p.meshes.push_back(m);
        const int me = int(parts.size());
        index[size_t(ni)] = me;
        parts.push_back(std::move(p));
        auto named = [&](const std::string& s) { return n.name == s; };
        // The first node with a name wins; later duplicates stay as unposed parts.
        if (named("Body") && body < 0) body = me;
        if (named("Head") && head < 0) head = me;
        if (named("Tail") && tail < 0) tail = me;
        for (size_t k = 0; k < LEG_TAGS.size(); ++k) {
            if (named(std::string("Leg") + LEG_TAGS[k]) && legs[k] < 0) legs[k] = me;
            if (named(std::string("Shin") + LEG_TAGS[k]) && shins[k] < 0) shins[k] = me;
        }
        for (int c : n.children)
            walk(c, me);
    };
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].parent < 0) walk(int(i), -1);
    if (body < 0) {
        why = "no \"Body\" part";
        parts.clear();
        return false;
    }
    // A leg is posed only with both of its parts.
    for (size_t k = 0; k < 4; ++k)
        if (legs[k] < 0 || shins[k] < 0) legs[k] = shins[k] = -1;
    body_rest = glm::vec3(parts[size_t(body)].local[3]);
    return true;
}

AnimalPose::Angles AnimalPose::angles(const Input& in) {
    Angles a;
    const float S = smooth(in.sit), G = smooth(in.graze);
    // Running starts above twice the walking speed. Standing sets the swing to zero, which leaves
    // only the seated blend on the legs.
    const bool running = in.moving && in.speed > 2.0f * in.walk;
    const float A = running ? 1.35f * in.amp : in.moving ? in.amp : 0.0f;
    const float phi = in.phase, tau = in.tau;

    a.drop = (in.hip - 1.05f * in.rump) * S;
    a.bob = running ? 0.035f * std::fabs(std::sin(phi))
                    : in.moving ? 0.012f * std::sin(2.0f * phi) : 0.004f * std::sin(1.3f * tau);
    a.body_pitch = 1.0f * S + (running ? 0.07f * std::sin(phi) : 0.0f);

    // Walking pairs legs 0 and 3 against 1 and 2, half a cycle apart. Running pairs front against
    // rear, with the right leg of each pair 0.25 rad ahead.
    for (int k = 0; k < 4; ++k) {
        const bool front = k < 2;
        float o;
        if (running)
            o = (front ? 0.0f : 0.85f * PI) + ((k == 1 || k == 3) ? 0.25f : 0.0f);
        else
            o = (k == 0 || k == 3) ? 0.0f : PI;
        float hip = A * std::sin(phi + o);
        // The shin bends only in the half cycle where the cosine is positive, and stays straight
        // for the rest.
        float shin = -A * std::max(0.0f, std::cos(phi + o)) * (front ? 1.5f : 1.1f);
        const float hip_seat = front ? -0.78f : 1.05f, shin_seat = front ? -0.15f : -2.25f;
        a.hip[size_t(k)] = hip + (hip_seat - hip) * S;
        a.shin[size_t(k)] = shin + (shin_seat - shin) * S;
    }

    const float nod = in.moving ? 0.05f * std::sin(2.0f * phi) : 0.03f * std::sin(0.7f * tau);
    const float graze_term = -in.graze_drop * G + 0.05f * G * std::sin(5.0f * tau);
    a.head_pitch = graze_term - 0.85f * S + nod + (in.alert ? 0.12f : 0.0f);
    // Grazing fades the look out, so a fully lowered head doesn't turn.
    a.head_yaw = in.look * (1.0f - G);

    float flick = 0.12f * std::sin(2.3f * tau);
    if (std::fmod(tau, 7.0f) < 0.6f) flick += 0.25f * std::sin(9.0f * tau);
    a.tail_yaw = flick;
    a.tail_pitch = -0.9f * S + (running ? 0.5f : 0.0f);
    return a;
}

void AnimalPose::matrices(const Angles& a, float hip, std::vector<glm::mat4>& out) const {
    out.resize(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        glm::mat4 local = p.local;
        const int me = int(i);
        if (me == body) {
            // The drop is in model units but the bob is a fraction of hip height. With hip 0.5 and
            // rump 0.1, a full sit lowers the body by 0.5 - 0.105 = 0.395.
            local[3] = glm::vec4(body_rest + glm::vec3(0.0f, -a.drop + a.bob * hip, 0.0f), 1.0f);
            local = local * rot_x(a.body_pitch);
        } else if (me == head) {
            local = local * rot_y(a.head_yaw) * rot_x(a.head_pitch);
        } else if (me == tail) {
            local = local * rot_y(a.tail_yaw) * rot_x(a.tail_pitch);
        } else {
            for (size_t k = 0; k < 4; ++k) {
                // Missing legs hold -1, which matches no part, so they keep their rest transform.
                if (me == legs[k]) local = local * rot_x(a.hip[k]);
                if (me == shins[k]) local = local * rot_x(a.shin[k]);
            }
        }
        out[i] = p.parent >= 0 ? out[size_t(p.parent)] * local : local;
    }
}

} // namespace hv
