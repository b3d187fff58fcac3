// Cost of posing people: the rig is posed for every visible person every
// frame, by clip (with the feet on the ground) or by inverse kinematics.
// Also the player's body on foot: the walker's whole frame (step, ground and
// slope queries, the pose built and handed to the rig) walking, running and
// holding a procedural pose. Reads the baked "arjun" and clips from the assets
// folder next to bench/.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Model.h"
#include "game/people/Clips.h"
#include "game/people/Driver.h"
#include "game/people/DriverRig.h"
#include "game/people/OnFoot.h"
#include "game/terrain/WalkSpace.h"

using namespace hv;

int main(int, char** argv) {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const std::string assets = Files::join(Files::dirname(Files::dirname(argv[0])), "assets");
    Log::set_quiet(true);
    std::string bytes;
    if (!Files::read(Files::join(assets, "characters/arjun.glb"), bytes)) {
        std::printf("people_pose: no baked assets\n");
        return 1;
    }
    auto model = Model::from_glb(bytes, "arjun");
    Vfs::main().mount_dir(assets, "assets");
    if (!model || !Clips::has("walk")) {
        std::printf("people_pose: no character or clips\n");
        return 1;
    }
    const int people = 40, frames = short_run ? 20 : 300;
    std::vector<std::unique_ptr<DriverRig>> rigs;
    for (int i = 0; i < people; ++i) {
        rigs.push_back(std::make_unique<DriverRig>());
        rigs.back()->setup(*model, 0.94f);
    }
    auto ground = [](const glm::vec3& p) { return 0.05f * p.x; };
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < people; ++i) {
            PoseRecord p;
            p.clip =
                Clips::mix(Clips::at_phase("walk", f / 30.0f, true), Clips::at_phase("run", f / 30.0f, true), 0.3f);
            p.ground = ground;
            rigs[size_t(i)]->pose_at(p, f, f * 16.7);
        }
    auto t1 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < people; ++i) {
            PoseRecord p;
            p.hand_l = glm::vec3(-0.3f, 1.1f, -0.3f - 0.001f * f);
            p.hand_r = glm::vec3(0.3f, 1.1f, -0.3f);
            rigs[size_t(i)]->pose_at(p, frames + f, (frames + f) * 16.7);
        }
    auto t2 = std::chrono::steady_clock::now();
    const double n = double(frames) * people;
    const double clip_us = std::chrono::duration<double, std::micro>(t1 - t0).count() / n;
    const double ik_us = std::chrono::duration<double, std::micro>(t2 - t1).count() / n;
    std::printf("clip pose with ground: %.2f us per person\n", clip_us);
    std::printf("inverse-kinematics pose: %.2f us per person\n", ik_us);
    std::printf("people_pose: %d people x %d frames, clip %.2f us, ik %.2f us per pose\n", people, frames, clip_us,
                ik_us);

    // The walker with a rig: its frame (without the rig's own posing), then the
    // rig posed from the record, on a walk space with a few floors and walls.
    WalkSpace walk;
    for (int i = 0; i < 40; ++i) {
        walk.add_floor(glm::mat4(1.0f), {float(i) * 30.0f, 50.0f, 8.0f, 8.0f}, 0.3f);
        walk.add_wall(glm::mat4(1.0f), {float(i) * 30.0f, 40.0f}, {float(i) * 30.0f + 8.0f, 40.0f});
    }
    OnFoot walker;
    walker.walk = &walk;
    auto d = std::make_unique<Driver>();
    d->setup(*model, "arjun");
    Driver* driver = static_cast<Driver*>(walker.add_child(std::move(d)));
    walker.driver = driver;
    walker.begin(glm::vec3(0.0f), 0.0f);
    const int steps = short_run ? 60 : 3000;
    struct Phase {
        const char* what;
        OnFoot::Controls c;
        int pose;
    } phases[] = {{"walking", {0.3f, -1.0f, false, false, false}, 0},
                  {"running", {-0.3f, -1.0f, true, false, false}, 0},
                  {"holding pose 9", {}, 9}};
    double worst_us = 0.0;
    for (const Phase& ph : phases) {
        if (ph.pose) walker.set_pose(ph.pose);
        double step_s = 0.0, pose_s = 0.0;
        for (int f = 0; f < steps; ++f) {
            auto a = std::chrono::steady_clock::now();
            walker.update(1.0f / 60.0f, ph.c);
            auto b = std::chrono::steady_clock::now();
            driver->rig->pose_at(*driver->override_pose, f, f * 16.7);
            auto c = std::chrono::steady_clock::now();
            step_s += std::chrono::duration<double>(b - a).count();
            pose_s += std::chrono::duration<double>(c - b).count();
        }
        const double step_us = step_s * 1e6 / steps, pose_us = pose_s * 1e6 / steps;
        worst_us = std::max(worst_us, step_us + pose_us);
        std::printf("on foot %s: step %.2f us, rig pose %.2f us per frame\n", ph.what, step_us, pose_us);
    }
    std::printf("people_pose: on-foot body %.2f us per frame at most (step and pose)\n", worst_us);
    return 0;
}
