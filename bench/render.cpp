// Frame time and draw calls of the baked terrain, roads and guardrails at
// 1280 x 720 from the fixed cameras (the start at Kathgodam, a hairpin, the
// lake from above Tallital). Software GL under Xvfb; without a display the
// null renderer counts the same draw calls and the times say only CPU cost.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/GamePaths.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/NullRenderer.h"
#include "game/nature/RoadView.h"
#include "game/nature/TerrainData.h"
#include "game/nature/TerrainView.h"

using namespace hv;

namespace {

glm::vec3 road_at(const TerrainData& t, int sec, float ahead, float side = 0.0f) {
    const float* s = t.section(sec);
    glm::vec2 tan(s[TerrainData::TX], s[TerrainData::TZ]);
    glm::vec2 p = glm::vec2(s[TerrainData::CX], s[TerrainData::CZ]) + tan * ahead + glm::vec2(-tan.y, tan.x) * side;
    return {p.x, t.height_at(p.x, p.y), p.y};
}

} // namespace

int main() {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const int frames = short_run ? 5 : 40;
    const int w = 1280, h = 720;
    Log::set_quiet(true);
    GamePaths::mount_game_folders();

    TerrainData t;
    if (!t.load_heights("data/heights.bin") ||
        !t.load_road_surface("data/road_surface.json", "data/road_surface.bin") || t.section_count() == 0) {
        std::printf("render: no baked world data\n");
        return 1;
    }

    SdlPlatform platform;
    bool gl_ok = false;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        WindowConfig wc;
        wc.width = w;
        wc.height = h;
        wc.hidden = true;
        wc.vsync = false;
        gl_ok = platform.init(wc);
    }
    std::unique_ptr<Renderer> r;
    if (gl_ok) {
        auto gl = std::make_unique<GlRenderer>();
        gl_ok = gl->init();
        gl->set_screen_size({w, h});
        r = std::move(gl);
    }
    if (!gl_ok) r = std::make_unique<NullRenderer>();
    r->main_view().size = {w, h};

    Node3D world("World");
    world.add<TerrainView>()->build(t);
    auto* roads = world.add<RoadView>();
    roads->terrain = &t;
    roads->build();
    RoadView::GuardrailFile rails = RoadView::read_guardrails("data/guardrails.json");
    roads->build_guardrails(rails.segments);
    auto* sun = world.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({0.3f, -0.7f, -0.5f});
    sun->energy = 2.2f;
    auto* cam = world.add<Camera>("Cam");
    cam->fov = 1.0f;
    r->main_view().world = &world;
    r->main_view().camera = cam;

    json info;
    Json::load_vfs("data/world_info.json", info, "bench");
    const json& tal = Json::object(info, "tallital");
    const json& lake = Json::object(info, "lake");
    glm::vec3 lake_c(Json::finite(lake, "center_x"), Json::finite(lake, "water_y"), Json::finite(lake, "center_z"));
    auto near_tal = t.nearest_road(float(Json::finite(tal, "x")), float(Json::finite(tal, "z")));
    const glm::vec3 tal_road = road_at(t, near_tal ? near_tal->index : 0, 0.0f);
    int hairpin = 0;
    const json& mps = Json::array(t.road_meta, "main_point_section");
    if (rails.segments.is_array() && !rails.segments.empty() && !mps.empty()) {
        const long long a = Json::integer(rails.segments[0], "start_idx");
        if (a >= 0 && size_t(a) < mps.size() && mps[size_t(a)].is_number_integer())
            hairpin = std::clamp(mps[size_t(a)].get<int>(), 0, t.section_count() - 1);
    }
    struct View {
        const char* name;
        glm::vec3 eye, target;
    } views[] = {
        {"kathgodam", road_at(t, 0, -12.0f) + glm::vec3(0, 4, 0), road_at(t, 0, 40.0f) + glm::vec3(0, 3, 0)},
        {"hairpin", road_at(t, hairpin, -10.0f, -26.0f) + glm::vec3(0, 14, 0), road_at(t, hairpin, 0.0f)},
        {"lake", tal_road + glm::vec3(0, 120, 0) - glm::normalize(lake_c - tal_road) * 60.0f, lake_c},
    };

    std::printf("renderer: %s, %d frames per view at %dx%d\n", r->name().c_str(), frames, w, h);
    std::printf("preset: one (graphics presets are not applied to the terrain yet)\n");
    std::vector<double> all;
    uint64_t calls = 0;
    for (const View& v : views) {
        cam->set_position(v.eye);
        cam->look_at(v.target);
        r->draw_frame(); // uploads
        platform.swap_buffers();
        std::vector<double> ms;
        for (int i = 0; i < frames; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            r->draw_frame();
            if (gl_ok) platform.swap_buffers();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        calls = std::max<uint64_t>(calls, r->stats().draw_calls);
        std::printf("%s: %.2f ms median, %llu draw calls, %llu triangles, %llu culled\n", v.name, ms[ms.size() / 2],
                    (unsigned long long)r->stats().draw_calls, (unsigned long long)r->stats().triangles,
                    (unsigned long long)r->stats().objects_culled);
        all.insert(all.end(), ms.begin(), ms.end());
    }
    std::sort(all.begin(), all.end());
    const double median = all[all.size() / 2];
    const double p95 = all[std::min(all.size() - 1, size_t(double(all.size()) * 0.95))];
    std::printf("render: %.2f ms/frame median, %.2f ms p95, %llu draw calls\n", median, p95, (unsigned long long)calls);
    return 0;
}
