// world_bake: writes the game's world data (height grid, road surface, road points,
// guardrails, places, lake) and its baked assets, or checks a data folder.
//
//   world_bake --data DIR --assets DIR [--preview FILE.png] [--fonts DIR]
//   world_bake --check DIR [--assets DIR]
#include <chrono>
#include <cstdio>
#include <string>

#include "WorldBake.h"
#include "WorldCheck.h"

using namespace hv;

namespace {
int usage() {
    std::fprintf(stderr, "usage: world_bake --data DIR --assets DIR [--preview FILE.png] [--fonts DIR]\n"
                         "       world_bake --check DIR [--assets DIR]\n");
    return 2;
}

int report(const std::string& data, const std::string& assets) {
    std::vector<std::string> failures;
    WorldFigures fig;
    bool ok = WorldCheck::run(data, assets, failures, fig);
    for (const auto& f : failures)
        std::printf("world_bake: FAIL %s\n", f.c_str());
    std::printf("world_bake: %s\n", WorldCheck::describe(fig).c_str());
    std::printf("world_bake: check %s\n", ok ? "passed" : "failed");
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    BakeOptions o;
    std::string check;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        std::string v = argv[++i];
        if (a == "--data")
            o.data_dir = v;
        else if (a == "--assets")
            o.assets_dir = v;
        else if (a == "--preview")
            o.preview_png = v;
        else if (a == "--fonts")
            o.font_dir = v;
        else if (a == "--check")
            check = v;
        else
            return usage();
    }
    if (!check.empty()) return report(check, o.assets_dir);
    if (o.data_dir.empty() || o.assets_dir.empty()) return usage();
    auto t0 = std::chrono::steady_clock::now();
    WorldBake bake;
    std::string error;
    if (!bake.run(o, error)) {
        std::fprintf(stderr, "world_bake: %s\n", error.c_str());
        return 1;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("world_bake: baked in %.2f s\n", secs);
    return report(o.data_dir, o.assets_dir);
}
