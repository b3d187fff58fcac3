// Cost of posing people: the rig is posed for every visible person every
// frame, by clip (with the feet on the ground) or by inverse kinematics.
// Reads the baked "arjun" and clips from the assets folder next to bench/.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/Model.h"
#include "game/people/Clips.h"
#include "game/people/DriverRig.h"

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
    return 0;
}
