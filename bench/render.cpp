// Frame time and draw calls of the baked terrain, roads, guardrails, road
// furniture and place boards at
// 1280 x 720 from the fixed cameras (the start at Kathgodam, a hairpin, the
// lake from above Tallital, with the water on screen), under the game's sky and
// sun at the title hour, at the Low and the High graphics preset, each put
// in force the way the game does it: the settings object holds the preset and
// the graphics applier pushes it into the renderer and the sun. Software GL
// under Xvfb; without a display the null renderer counts the same draw calls
// and the times say only CPU cost. Mesa's LP_NUM_THREADS (raster threads) is
// named in the first line, so runs with 4 threads and with the default can be
// told apart; HV_BENCH_TOP=1 lists the 25 largest draws of each camera. Each
// view's line also gives the vertex shader's runs a frame (GL's pipeline
// statistics, where the driver has them: on llvmpipe the vertex work runs on the
// main thread), the minor page faults a frame (a buffer allocated every frame
// shows there) and the resident memory after the view.
#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <time.h>

#include "engine/core/GamePaths.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/HeapTuning.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/GlApi.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/NullRenderer.h"
#include "game/nature/RainCurtain.h"
#include "game/nature/Flowers.h"
#include "game/nature/Meadow.h"
#include "game/nature/Weather.h"
#include "game/core/GameSettings.h"
#include "game/world/SettingsApply.h"
#include "game/people/DriverRig.h"
#include "game/places/Hamlets.h"
#include "game/places/Houses.h"
#include "game/people/Tourists.h"
#include "game/people/Townsfolk.h"
#include "game/places/LakeFront.h"
#include "game/places/RoadsideLife.h"
#include "game/places/ViewDeck.h"
#include "game/world/World.h"
#include "game/terrain/PlaceSigns.h"
#include "game/terrain/RoadFurniture.h"
#include "game/terrain/RoadView.h"
#include "game/terrain/TerrainData.h"
#include "game/terrain/TerrainView.h"
#include "game/vehicles/Traffic.h"

#include "BenchRenderer.h"

using namespace hv;

namespace {

glm::vec3 road_at(const TerrainData& t, int sec, float ahead, float side = 0.0f) {
    const float* s = t.section(sec);
    glm::vec2 tan(s[TerrainData::TX], s[TerrainData::TZ]);
    glm::vec2 p = glm::vec2(s[TerrainData::CX], s[TerrainData::CZ]) + tan * ahead + glm::vec2(-tan.y, tan.x) * side;
    return {p.x, t.height_at(p.x, p.y), p.y};
}

// CPU seconds used so far, by the whole process (every raster thread) or by
// this thread alone (the draw calls and llvmpipe's vertex work): on a busy
// machine these say what a frame costs when the wall clock cannot.
double cpu_ms(clockid_t which) {
    timespec ts{};
    clock_gettime(which, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1.0e6;
}

// Resident memory now and at its peak, in MiB, from /proc (0 where there is none).
std::pair<double, double> rss_mib() {
    double now = 0.0, peak = 0.0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) now = double(kb) / 1024.0;
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) peak = double(kb) / 1024.0;
        }
        std::fclose(f);
    }
    return {now, peak};
}

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The q-quantile of the frame times (nearest rank).
double percentile(std::vector<double> ms, double q) {
    if (ms.empty()) return 0.0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(double(ms.size()) * q))];
}

} // namespace

int main() {
    // As the game does at start-up.
    HeapTuning::keep_freed_memory();
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const int frames = short_run ? 5 : 40;
    const int w = 1280, h = 720;
    Log::set_quiet(true);
    GamePaths::mount_game_folders();

    // The world is never booted here (it is in no scene tree): it only holds the
    // settings, the sun and the views the graphics applier reaches.
    World world;
    world.settings = std::make_unique<GameSettings>();
    TerrainData& t = world.terrain;
    if (!t.load_heights("data/heights.bin") ||
        !t.load_road_surface("data/road_surface.json", "data/road_surface.bin") || t.section_count() == 0) {
        std::printf("render: no baked world data\n");
        return 1;
    }

    SdlPlatform platform;
    bool gl_ok = false;
    std::unique_ptr<Renderer> r = hvbench::open_renderer(platform, w, h, gl_ok);
    Renderer::set_current(r.get());

    world.terrain_view = world.add<TerrainView>();
    world.terrain_view->build(t);
    auto* roads = world.add<RoadView>();
    world.road_view = roads;
    roads->terrain = &t;
    roads->build();
    RoadView::GuardrailFile rails = RoadView::read_guardrails("data/guardrails.json");
    roads->build_guardrails(rails.segments);
    // The game's own sky, sun and lake at the title hour, so the frame pays for the
    // sky dome, the sun's shadows and the water the way the running game does.
    json facts;
    Json::load_vfs("data/world_info.json", facts, "bench");
    const json& lake_facts = Json::object(facts, "lake");
    world.lake_center = {float(Json::finite(lake_facts, "center_x")), float(Json::finite(lake_facts, "center_z"))};
    world.lake_water_y = float(Json::finite(lake_facts, "water_y", 1943.0));
    world._build_environment();
    world._build_water();
    world.set_time_of_day(World::TITLE_HOUR);
    // The furniture and the place boards, as the road stage builds them.
    world._build_road_furniture(rails.segments);
    // The world in the boot's order: the viewpoints, the temple's hill, the
    // view decks, the villages' plan, the lakefront site, the stalls' plan and
    // the houses are chosen before the forest, which keeps clear of them all
    // (HV_BENCH_NO_SITES=1 leaves them out; HV_BENCH_NO_FOREST=1 the forest).
    const bool sites = !std::getenv("HV_BENCH_NO_SITES");
    if (sites) {
        world._load_data();
        world.walk.terrain = &t;
        world._build_viewpoints();
        world._place_temple();
        world._place_viewdecks();
        world._plan_hamlets();
        world._site_lakefront();
        world._plan_roadside();
        world._build_houses();
    }
    if (!std::getenv("HV_BENCH_NO_FOREST")) world._plant_forest();
    // HV_BENCH_RAIN=1 measures the views in a full thunderstorm: both rain
    // curtains falling round each camera, the puddles out and the wet road.
    Weather* weather = nullptr;
    if (std::getenv("HV_BENCH_RAIN")) {
        weather = world.add<Weather>();
        // What the world's own weather drives; this world has no camera, player or birds.
        Weather::Drives drives;
        drives.env = world.env;
        drives.sky = world.sky_mat;
        drives.sun = world.sun;
        drives.terrain = &t;
        drives.wet_road = [&world](float wet) {
            if (world.road_view) world.road_view->set_wetness(wet);
        };
        drives.wind = [&world](float rain, float storm) { world.weather_wind(rain, storm); };
        drives.sound = [&world](AudioPlayer* p, const std::string& path, bool loop) {
            World::_put_sound(p, world._load_wav(path, loop), loop);
        };
        weather->build(drives);
        weather->set_state(Weather::STORM, true);
        world.set_time_of_day(World::TITLE_HOUR);
    }
    auto* cam = world.add<Camera>("Cam");
    // The chase camera's default field of view.
    cam->fov = glm::radians(72.0f);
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
    // The whole traffic round the hairpin, both ways, so the frame pays for every kind.
    auto* traffic = world.add<Traffic>();
    Traffic::Host host;
    host.player = [&world]() { return world.active_vehicle; };
    host.obstacles = &world.obstacles;
    host.driving = [&world]() { return world.state == World::State::DRIVING; };
    host.lights = [&world]() { return world.headlights_on || (world.weather && world.weather->lights_wanted()); };
    host.load_sound = [&world](const std::string& path, bool loop) { return world._load_wav(path, loop); };
    traffic->build(&host, &t);
    for (int i = 0; i < traffic->vehicle_count(); ++i)
        traffic->place_vehicle(i, "main", float(hairpin + (i / 2) * 3 - 12), i % 2 ? 1 : -1);
    std::printf("traffic: %d vehicles in %d instanced batches\n", traffic->vehicle_count(),
                traffic->look() ? traffic->look()->batch_count() : 0);
    struct View {
        std::string name;
        glm::vec3 eye, target;
        float hour = -1.0f; // the title hour unless set
    };
    std::vector<View> views = {
        {"kathgodam", road_at(t, 0, -12.0f) + glm::vec3(0, 4, 0), road_at(t, 0, 40.0f) + glm::vec3(0, 3, 0)},
        {"hairpin", road_at(t, hairpin, -10.0f, -26.0f) + glm::vec3(0, 14, 0), road_at(t, hairpin, 0.0f)},
        {"lake", tal_road + glm::vec3(0, 120, 0) - glm::normalize(lake_c - tal_road) * 60.0f, lake_c},
    };
    // The town people, the view decks, the villages with their people and the
    // roadside stalls as the later boot stages build them (the terrace without
    // its crowd, which is drawn at random each start); each deck, the first
    // shop and Mall Road's first walker seen from beside the road.
    if (sites) {
        world._build_humans();
        world._build_viewdecks();
        world._build_tourists();
        world.tourists->camera_pos = [cam]() { return std::optional<glm::vec3>(cam->global_position()); };
        world._build_hamlets();
        world._build_roadside();
        if (world.lakefront) {
            const glm::mat4 xf = world.lakefront->global_transform();
            views.push_back({"lakefront", glm::vec3(xf * glm::vec4(-14.0f, 4.5f, -9.0f, 1.0f)),
                             glm::vec3(xf * glm::vec4(2.0f, 0.5f, 3.0f, 1.0f))});
        }
        if (world.roadside && !world.roadside->stalls.empty()) {
            const RoadsideLife::Stall& s = world.roadside->stalls[0];
            const glm::vec3 z(std::sin(s.yaw), 0.0f, std::cos(s.yaw));
            views.push_back({"stall", s.pos + z * 6.5f + glm::vec3(0, 2.2f, 0), s.pos + glm::vec3(0, 1.2f, 0)});
        }
        for (ViewDeck* d : world.view_decks) {
            const glm::mat4 xf = d->global_transform();
            views.push_back({d->name(), glm::vec3(xf * glm::vec4(-7.0f, 3.2f, -9.0f, 1.0f)),
                             glm::vec3(xf * glm::vec4(0.0f, 0.6f, 0.5f, 1.0f))});
        }
        if (world.houses && !world.houses->shops.empty()) {
            const Houses::Placed& sh = world.houses->shops[0];
            const glm::vec3 front(std::sin(sh.yaw), 0.0f, std::cos(sh.yaw));
            views.push_back({"shop", sh.pos + front * 13.0f + glm::vec3(0, 2.4f, 0), sh.pos + glm::vec3(0, 2.2f, 0)});
        }
        // The villages and camps with their people: two villages by day, the
        // third at night with its fire lit, and the first hill camp.
        if (world.hamlets) {
            world.hamlets->camera_pos = world.tourists->camera_pos;
            auto view_of = [&](const Hamlets::Site& s, const char* name, float hour) {
                const glm::vec3 in = s.track.size() >= 2 ? s.track[s.track.size() - 2] : s.centre;
                glm::vec3 back = in - s.centre;
                back.y = 0.0f;
                back = glm::length(back) > 0.1f ? glm::normalize(back) : glm::vec3(0, 0, 1);
                const float far = s.name.empty() ? 17.0f : 30.0f;
                glm::vec3 eye = s.centre + back * far;
                eye.y = std::max(t.ground_at(eye.x, eye.z), s.centre.y) + (s.name.empty() ? 6.0f : 9.0f);
                views.push_back({name, eye, s.centre + glm::vec3(0, 1.0f, 0), hour});
            };
            const auto& vs = world.hamlets->villages;
            if (vs.size() > 0) view_of(vs[0], "village_a", -1.0f);
            if (vs.size() > 1) view_of(vs[1], "village_b", -1.0f);
            if (vs.size() > 2) view_of(vs[2], "village_night", 21.5f);
            if (!world.hamlets->camps.empty()) view_of(world.hamlets->camps[0], "camp", -1.0f);
        }
        if (world.townsfolk && !world.townsfolk->walkers.empty()) {
            const glm::vec3 p = world.townsfolk->walkers[0].rig->global_position();
            views.push_back({"mall_walkers", p + glm::vec3(4.0f, 3.0f, 4.0f), p + glm::vec3(0, 1, 0)});
        }
    }

    // The flowers, palms and meadow last, as the boot plants them once every
    // site stands (HV_BENCH_NO_FLORA=1 leaves them out). Without the sites the
    // palms and lakefront beds stand at a stand-in site on the first stretch of
    // Mall Road with 22 to 45 m of ground down to the water.
    if (!std::getenv("HV_BENCH_NO_FLORA")) {
        world._load_data();
        for (size_t i = 2; i + 2 < world.mall_points.size() && !world.lakefront_site; ++i) {
            const glm::vec3 p = world.mall_points[i];
            glm::vec2 out = world.lake_center - glm::vec2(p.x, p.z);
            if (glm::length(out) < 1.0f) continue;
            out = glm::normalize(out);
            float gap = -1.0f;
            for (float d = 0.0f; d < 60.0f && gap < 0.0f; d += 0.5f)
                if (world.water_depth_at(p.x + out.x * d, p.z + out.y * d) > 0.02f) gap = d;
            if (gap < 22.0f || gap > 45.0f) continue;
            World::Site site;
            site.pos = glm::vec3(p.x + out.x * (gap - 5.0f), 0.0f, p.z + out.y * (gap - 5.0f));
            site.pos.y = t.height_at(site.pos.x, site.pos.z);
            site.yaw = std::atan2(out.x, out.y);
            world.lakefront_site = site;
        }
        world._build_flora();
        // As the boot's last stage: the grass learns every site's hole in the ground.
        if (auto* m = dynamic_cast<Meadow*>(world.meadow)) m->refresh_sites();
        if (auto* f = dynamic_cast<Flowers*>(world.flowers))
            std::printf("flora: %zu flower clumps in %zu batches, %zu palms\n", f->clumps, f->chunks, f->palms);
    }

    // Vertex shader runs, counted by the driver over each view's timed frames.
    GLuint vs_query = 0;
    if (gl_ok && gl_is_desktop() && gl_has_extension("GL_ARB_pipeline_statistics_query")) glGenQueries(1, &vs_query);
    const char* lp = std::getenv("LP_NUM_THREADS");
    if (gl_ok)
        std::printf("renderer: gl, %d frames per view at %dx%d, LP_NUM_THREADS %s\n", frames, w, h,
                    lp && *lp ? lp : "unset");
    else
        std::printf("renderer: null (no display: the times are CPU cost only), %d frames per view at %dx%d\n", frames,
                    w, h);

    struct Run {
        const char* name;
        int preset;
    };
    const Run runs[] = {{"low", GameSettings::LOW}, {"high", GameSettings::HIGH}};
    // The last line sums the High run, the preset a desktop gets by default
    // (Auto): median and 95th percentile over every frame of its three cameras,
    // and the most draw calls any of them took.
    const char* shots = std::getenv("HV_BENCH_SHOTS");
    std::vector<double> summed;
    uint64_t summed_calls = 0;
    for (const Run& run : runs) {
        world.settings->set_value("graphics/preset", run.preset);
        SettingsApply::graphics(world);
        const GraphicsDetails& g = world.graphics_in_force;
        std::printf("preset %s: render scale %d%%, shadows %d, detail distance %d%%, edge smoothing %d\n", run.name,
                    g.render_scale, g.shadows, g.view_distance, g.antialias);
        std::vector<double> all;
        uint64_t calls = 0;
        for (const View& v : views) {
            // HV_BENCH_VIEW=<name> measures that one view alone.
            if (const char* one = std::getenv("HV_BENCH_VIEW"); one && *one && v.name != one) continue;
            cam->set_position(v.eye);
            cam->look_at(v.target);
            world.set_time_of_day(v.hour >= 0.0f ? v.hour : World::TITLE_HOUR);
            if (world.tourists) world.tourists->update(1.0f / 60.0f);
            if (world.hamlets) world.hamlets->update(1.0f / 60.0f);
            // The traffic's draw range follows the camera.
            traffic->advance(0.0f);
            traffic->set_density(1.0f);
            if (weather) {
                weather->light_curtain()->set_centre(v.eye + glm::vec3(0.0f, 13.0f, 0.0f));
                weather->downpour()->set_centre(v.eye + glm::vec3(-2.5f, 12.0f, 0.0f));
                // Without the game's chase camera the weather leaves its curtains be.
                weather->light_curtain()->set_emitting(true);
                weather->downpour()->set_emitting(true);
                for (int i = 0; i < 30; ++i)
                    weather->update(1.0f / 60.0f);
            }
            // HV_BENCH_SHOTS names a folder for one picture per preset and camera.
            if (shots && *shots) r->request_screenshot_png(std::string(shots) + "/" + run.name + "_" + v.name + ".png");
            // The first frames upload, and the driver builds the shader variants
            // the view needs: they are not what the view costs to draw.
            for (int i = 0; i < 3; ++i) {
                r->draw_frame();
                if (gl_ok) platform.swap_buffers();
            }
            std::vector<double> ms;
            const double cpu0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID), main0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
            const long faults0 = minor_faults();
            if (vs_query) glBeginQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB, vs_query);
            for (int i = 0; i < frames; ++i) {
                auto t0 = std::chrono::steady_clock::now();
                r->draw_frame();
                if (gl_ok) platform.swap_buffers();
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
            GLuint64 vs_runs = 0;
            if (vs_query) {
                glEndQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB);
                glGetQueryObjectui64v(vs_query, GL_QUERY_RESULT, &vs_runs);
            }
            const double faults = double(minor_faults() - faults0) / frames;
            const double cpu = (cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / frames;
            const double main_cpu = (cpu_ms(CLOCK_THREAD_CPUTIME_ID) - main0) / frames;
            const std::pair<double, double> rss = rss_mib();
            all.insert(all.end(), ms.begin(), ms.end());
            if (std::getenv("HV_BENCH_TOP")) {
                RenderList list;
                list.build(r->main_view(), r->default_material());
                std::vector<std::pair<uint64_t, std::string>> top;
                for (const auto& it : list.opaque)
                    top.push_back({it.mesh->triangle_count() * it.instances,
                                   (it.mesh_instance ? it.mesh_instance->name() : std::string("batch")) + " " +
                                       it.mesh->name + " d=" + std::to_string(int(it.near_distance))});
                // Draws by the world's top-level part they belong to.
                // Draws and triangles by the world's top-level part they belong to.
                std::map<std::string, std::pair<int, uint64_t>> groups;
                auto top_name = [&](const Node* n) {
                    while (n && n->parent() && n->parent() != &world)
                        n = n->parent();
                    return n ? n->name() : std::string("?");
                };
                auto count_in = [&](const std::vector<RenderList::Item>& items, const char* prefix) {
                    for (const auto& it : items) {
                        auto& g = groups[prefix + top_name(it.mesh_instance ? static_cast<const Node*>(it.mesh_instance)
                                                                            : static_cast<const Node*>(it.batch))];
                        g.first++;
                        g.second += it.mesh->triangle_count() * it.instances;
                    }
                };
                count_in(list.opaque, "");
                count_in(list.transparent, "T:");
                count_in(list.shadow_casters, "S:");
                for (auto& [k, n] : groups)
                    std::printf("   group %s: %d draws, %llu triangles\n", k.c_str(), n.first,
                                (unsigned long long)n.second);
                // Draws that some lamp or fire reaches (the rest skip the lamps' shading).
                size_t lit = 0;
                for (const auto& it : list.opaque)
                    lit += (it.lights & ((1u << list.local_lights.size()) - 1u)) != 0;
                std::printf("   lit by %zu local lights: %zu of %zu opaque draws\n", list.local_lights.size(), lit,
                            list.opaque.size());
                // HV_BENCH_GROUP=Tourists names every draw of that part.
                if (const char* only = std::getenv("HV_BENCH_GROUP"))
                    for (const auto& it : list.opaque) {
                        const Node* n = it.mesh_instance ? static_cast<const Node*>(it.mesh_instance)
                                                         : static_cast<const Node*>(it.batch);
                        if (top_name(n) != only) continue;
                        std::printf("     %s %s %s d=%d x%zu\n", n->parent() ? n->parent()->name().c_str() : "",
                                    n->name().c_str(), it.mesh->name.c_str(), int(it.near_distance), it.instances);
                    }
                std::sort(top.rbegin(), top.rend());
                for (size_t i = 0; i < top.size() && i < 25; ++i)
                    std::printf("   %8llu %s\n", (unsigned long long)top[i].first, top[i].second.c_str());
            }
            calls = std::max<uint64_t>(calls, r->stats().draw_calls);
            std::printf("%s %s: %.2f ms median, %.2f ms p95, %llu draw calls, %llu triangles, %llu culled; "
                        "CPU %.1f ms a frame, %.1f ms of it on the main thread; %s vertex shader runs, "
                        "%.0f page faults a frame; RSS %.0f MiB\n",
                        run.name, v.name.c_str(), percentile(ms, 0.5), percentile(ms, 0.95),
                        (unsigned long long)r->stats().draw_calls, (unsigned long long)r->stats().triangles,
                        (unsigned long long)r->stats().objects_culled, cpu, main_cpu,
                        vs_query ? std::to_string((unsigned long long)(vs_runs / GLuint64(frames))).c_str() : "no",
                        faults, rss.first);
            // What the roadside adds: the same frame drawn once without it.
            const uint64_t with = r->stats().draw_calls;
            for (Node3D* n : {static_cast<Node3D*>(world.road_furniture), static_cast<Node3D*>(world.place_signs)})
                if (n) n->set_visible(false);
            r->draw_frame();
            if (gl_ok) platform.swap_buffers();
            std::printf("%s %s: road furniture and boards %llu of the draw calls\n", run.name, v.name.c_str(),
                        (unsigned long long)(with - std::min(with, r->stats().draw_calls)));
            for (Node3D* n : {static_cast<Node3D*>(world.road_furniture), static_cast<Node3D*>(world.place_signs)})
                if (n) n->set_visible(true);
        }
        std::printf("%s: %.2f ms/frame median, %.2f ms p95\n", run.name, percentile(all, 0.5), percentile(all, 0.95));
        if (run.preset == GameSettings::HIGH) {
            summed = all;
            summed_calls = calls;
        }
    }
    // By night at Kathgodam the lamps' pools and halos join the frame (High preset).
    if (world.road_furniture) {
        world.road_furniture->set_night(1.0f);
        world.road_furniture->update(1.0f, views[0].eye, glm::vec3(0, 0, -1), true, views[0].eye);
        cam->set_position(views[0].eye);
        cam->look_at(views[0].target);
        r->draw_frame();
        if (gl_ok) platform.swap_buffers();
        std::vector<double> ms;
        for (int i = 0; i < frames; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            r->draw_frame();
            if (gl_ok) platform.swap_buffers();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("high kathgodam by night: %.2f ms median, %llu draw calls\n", percentile(ms, 0.5),
                    (unsigned long long)r->stats().draw_calls);
        world.road_furniture->set_night(0.0f);
    }
    if (vs_query) glDeleteQueries(1, &vs_query);
    std::printf("peak RSS %.0f MiB\n", rss_mib().second);
    Renderer::set_current(nullptr);
    std::printf("render: %.2f ms/frame median, %.2f ms p95, %llu draw calls\n", percentile(summed, 0.5),
                percentile(summed, 0.95), (unsigned long long)summed_calls);
    return 0;
}
