// Cost of the ground and road queries that every vehicle, walker and builder
// makes many times per frame. Runs on the baked data when HILLVANE_DATA_DIR holds
// it, otherwise on a generated world of the same size with a winding 35 km road.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/BinaryData.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Rng.h"
#include "engine/core/Vfs.h"
#include "game/terrain/RoadTracker.h"
#include "game/terrain/TerrainData.h"

using namespace hv;

namespace {

std::string make_fixture() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/hvbench.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) return "";
    std::string dir = buf.data();

    BinaryWriter grid;
    for (int r = 0; r < TerrainData::GRID; ++r)
        for (int c = 0; c < TerrainData::GRID; ++c)
            grid.f32(600.0f + 900.0f * r / 900.0f + 40.0f * std::sin(c * 0.07f) * std::cos(r * 0.05f));
    Files::write_atomic(Files::join(dir, "heights.bin"), grid.data());

    // A road snaking north across the world, a section every 4 m.
    BinaryWriter body;
    const int n = 35000 / 4;
    float dist = 0, px = 0, pz = 0;
    for (int i = 0; i < n; ++i) {
        float z = 500.0f + i * 3.0f;
        float x = 12000.0f + 4000.0f * std::sin(z * 0.0008f);
        float tx = x - px, tz = z - pz;
        if (i) {
            float len = std::sqrt(tx * tx + tz * tz);
            dist += len;
            tx /= len;
            tz /= len;
        } else {
            tx = 0;
            tz = 1;
        }
        float y = 600.0f + 900.0f * z / TerrainData::WORLD_D;
        for (float v : {x, z, tx, tz, 3.5f, 3.5f, y, 0.05f, -0.05f, dist, 400.0f})
            body.f32(v);
        px = x;
        pz = z;
    }
    Files::write_atomic(Files::join(dir, "road_surface.bin"), body.data());
    json meta = {{"cut", 8.5},
                 {"shoulder", 1.6},
                 {"step", 4.0},
                 {"roads", {{{"name", "main"}, {"start", 0}, {"count", n}, {"width", 7.0}}}}};
    Files::write_atomic(Files::join(dir, "road_surface.json"), Json::dump(meta));
    return dir;
}

template <typename F> double ns_per_call(int calls, F&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    return ns / calls;
}

} // namespace

int main() {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const int calls = short_run ? 20000 : 1000000;

    std::string dir;
    bool baked = false;
    const char* env = std::getenv("HILLVANE_DATA_DIR");
    if (env && Files::exists(Files::join(env, "heights.bin"))) {
        dir = env;
        baked = true;
    } else {
        dir = make_fixture();
    }
    if (dir.empty() || !Vfs::main().mount_dir(dir, "data")) {
        std::fprintf(stderr, "terrain_queries: no data folder\n");
        return 1;
    }
    TerrainData t;
    t.load_heights("data/heights.bin");
    t.load_road_surface("data/road_surface.json", "data/road_surface.bin");
    if (!baked) Files::remove_tree(dir);
    const int sections = t.section_count();
    if (sections == 0) {
        std::fprintf(stderr, "terrain_queries: no road sections\n");
        return 1;
    }

    // Random points along the road, up to 15 m to either side of a section.
    Rng rng(20261119);
    std::vector<glm::vec2> pts(static_cast<size_t>(calls));
    for (auto& p : pts) {
        const float* s = t.section(static_cast<int>(rng.bounded(static_cast<uint32_t>(sections))));
        float side = static_cast<float>(rng.randf_range(-15, 15));
        float along = static_cast<float>(rng.randf_range(-2, 2));
        p = {s[TerrainData::CX] + s[TerrainData::TX] * along - s[TerrainData::TZ] * side,
             s[TerrainData::CZ] + s[TerrainData::TZ] * along + s[TerrainData::TX] * side};
    }

    // One vehicle's worth: points in road order, as a driver asks them.
    std::vector<glm::vec2> drive(pts.size());
    for (size_t i = 0; i < drive.size(); ++i) {
        const float* s = t.section(static_cast<int>(i % static_cast<size_t>(sections)));
        drive[i] = {s[TerrainData::CX] - s[TerrainData::TZ] * 1.5f, s[TerrainData::CZ] + s[TerrainData::TX] * 1.5f};
    }

    volatile double sink = 0;
    double acc = 0;
    // Warm the caches and the clock before the first figure.
    for (size_t i = 0; i < pts.size() && i < 20000; ++i)
        acc += t.height_at(pts[i].x, pts[i].y);
    double h = ns_per_call(calls, [&] {
        for (auto& p : pts)
            acc += t.height_at(p.x, p.y);
    });
    // The same answers found by the plain search over each cell's whole list.
    double hu = ns_per_call(calls, [&] {
        for (auto& p : pts)
            acc += t.height_at_unindexed(p.x, p.y);
    });
    double g = ns_per_call(calls, [&] {
        for (auto& p : pts)
            acc += t.ground_at(p.x, p.y);
    });
    double nrm = ns_per_call(calls, [&] {
        for (auto& p : pts)
            acc += t.normal_at(p.x, p.y).y;
    });
    double hd = ns_per_call(calls, [&] {
        for (auto& p : drive)
            acc += t.height_at(p.x, p.y);
    });
    int on = 0;
    double o = ns_per_call(calls, [&] {
        for (auto& p : pts)
            on += t.on_road(p.x, p.y) ? 1 : 0;
    });
    double nr = ns_per_call(calls, [&] {
        for (auto& p : pts)
            acc += t.nearest_road(p.x, p.y)->dist;
    });
    // What traffic, walkers and animals pay each frame instead of nearest_road:
    // one remembered section each, walked from frame to frame as they move.
    RoadTracker tracker(&t);
    double tr = ns_per_call(calls, [&] {
        for (auto& p : drive)
            acc += tracker.update(p.x, p.y);
    });
    sink = acc + on;
    (void)sink;

    std::printf("data: %s\n", baked ? "baked" : "generated fixture");
    std::printf("sections: %d\ncalls per query: %d\non road: %.1f %%\n", sections, calls, 100.0 * on / calls);
    std::printf("height_at: %.1f ns per call\n", h);
    std::printf("height_at by the plain search: %.1f ns per call\n", hu);
    std::printf("height_at in road order: %.1f ns per call\n", hd);
    std::printf("ground_at: %.1f ns per call\n", g);
    std::printf("normal_at: %.1f ns per call\n", nrm);
    std::printf("on_road: %.1f ns per call\n", o);
    std::printf("nearest_road: %.1f ns per call\n", nr);
    std::printf("road tracker in road order: %.1f ns per update, %d full searches\n", tr, tracker.full_searches());
    std::printf("terrain queries: height_at %.0f ns, on_road %.0f ns, nearest_road %.0f ns per call\n", h, o, nr);
    return 0;
}
