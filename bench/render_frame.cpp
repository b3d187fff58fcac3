// Frame cost of a busy scene at 1280 x 720: 20,000 batched instances (ten
// batches of 2,000 trees) and 200 separate meshes under a shadowed sun with fog.
// Draws on the GL context of a hidden window (run under tests/run_xvfb.sh for
// software GL); without a display it measures the null renderer instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Rng.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"

#include "BenchRenderer.h"

using namespace hv;

int main() {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const int frames = short_run ? 10 : 120;
    const int w = 1280, h = 720;

    SdlPlatform platform;
    bool gl_ok = false;
    std::unique_ptr<Renderer> r = hvbench::open_renderer(platform, w, h, gl_ok);

    Node3D world("World");
    auto* cam = world.add<Camera>("Cam");
    cam->set_position({0, 12, 60});
    cam->look_at({0, 0, -100});
    auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({0.4f, -1.0f, -0.3f});
    sun->shadows = true;
    sun->shadow_distance = 150;
    Environment& env = r->main_view().environment;
    env.fog_enabled = true;
    env.fog_density = 0.003f;
    env.fog_sky_tint = 0.7f;

    auto ground = world.add<MeshInstance>("Ground", Primitives::plane({1200, 1200}, 8));
    ground->set_material_override(Material::standard({0.3f, 0.45f, 0.2f, 1}));

    Rng rng(20261119);
    auto tree_mesh = Primitives::cylinder(0.0f, 1.6f, 5.0f, 8);
    auto tree_mat = Material::standard({0.15f, 0.4f, 0.15f, 1});
    for (int b = 0; b < 10; ++b) {
        auto* batch = world.add<InstancedBatch>("Trees", tree_mesh);
        batch->set_material(tree_mat);
        batch->set_instance_count(2000);
        for (size_t i = 0; i < 2000; ++i) {
            glm::vec3 p(rng.randf_range(-300, 300), 2.5f, rng.randf_range(-500, 40));
            batch->set_instance_transform(i, glm::translate(glm::mat4(1.0f), p));
            batch->set_instance_color(i, glm::vec4(0.8f + 0.2f * rng.randf(), 1, 0.8f, 1));
        }
    }
    for (int i = 0; i < 200; ++i) {
        // Separate meshes, not shared, as buildings and props are.
        auto mesh = (i % 2) ? Primitives::box({3, 3 + float(i % 5), 3}) : Primitives::sphere(1.5f, 12, 8);
        auto* m = world.add<MeshInstance>("Prop", mesh);
        m->set_position({rng.randf_range(-150, 150), 1.5f, rng.randf_range(-300, 30)});
        m->set_material_override(Material::standard({rng.randf(), rng.randf(), rng.randf(), 1}));
    }
    r->main_view().world = &world;

    r->draw_frame(); // uploads
    Image picture;
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        // Reading the picture back waits for the GPU, so the figure is the frame's real cost.
        if (gl_ok) r->request_screenshot([&picture](const Image& img) { picture = img; });
        r->set_time(f / 60.0);
        r->draw_frame();
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / frames;
    const FrameStats& st = r->stats();
    std::printf("renderer: %s\n", r->name().c_str());
    std::printf("frames: %d at %dx%d\n", frames, w, h);
    std::printf("draw calls: %llu\ntriangles: %llu\ninstances drawn: %llu\nculled: %llu\n",
                (unsigned long long)st.draw_calls, (unsigned long long)st.triangles, (unsigned long long)st.instances,
                (unsigned long long)st.objects_culled);
    std::printf("render frame: %.2f ms per frame, %llu draw calls (%s, 20000 instances + 200 meshes)\n", ms,
                (unsigned long long)st.draw_calls, gl_ok ? "gl" : "null: no display");
    r.reset();
    platform.shutdown();
    return 0;
}
