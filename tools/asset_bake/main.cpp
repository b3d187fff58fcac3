// Bakes the game's own models, textures and fonts into the assets folder.
//   asset_bake <assets folder> [--font <file>]... [--licence <file>] [--texture-size N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AssetBake.h"
#include "BrandBaker.h"
#include "IconBaker.h"
#include "ShopBaker.h"
#include "engine/core/Log.h"

using namespace hv;

// Exits with 2 on bad arguments, before anything is baked, and with 1 when a baker fails.
int main(int argc, char** argv) {
    AssetBakeOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option counts only when a value follows it. A trailing "--font" falls through to the
        // usage message, as do an unknown option and a second folder.
        if ((a == "--font" || a == "--licence" || a == "--texture-size") && i + 1 < argc) {
            std::string v = argv[++i];
            if (a == "--font")
                o.font_files.push_back(v);
            else if (a == "--licence")
                o.font_licence = v;
            else {
                char* end = nullptr;
                long n = std::strtol(v.c_str(), &end, 10);
                // The range is checked while n is still a long, so the narrowing to int below
                // loses nothing. Trailing text such as "512k" stops at *end, and an empty value
                // parses as 0 and fails the lower limit.
                if (!end || *end || n < 16 || n > 4096) {
                    std::fprintf(stderr, "asset_bake: bad texture size %s\n", v.c_str());
                    return 2;
                }
                o.texture_size = int(n);
            }
        } else if (o.out_dir.empty() && !a.empty() && a[0] != '-') {
            o.out_dir = a;
        } else {
            std::fprintf(stderr, "usage: asset_bake <assets folder> [--font <file>]... [--licence <file>] "
                                 "[--texture-size N]\n");
            return 2;
        }
    }
    if (o.out_dir.empty()) {
        std::fprintf(stderr, "usage: asset_bake <assets folder> [--font <file>]... [--licence <file>]\n");
        return 2;
    }
    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    // The || chain runs the bakers in this order and stops at the first failure, so the logged
    // error comes from the baker that failed.
    if (!AssetBake::run(o, error) || !BrandBaker::write(o.out_dir, error) || !IconBaker::write(o.out_dir, error)) {
        Log::error("asset_bake: failed: " + error);
        return 1;
    }
    if (!ShopBaker::write(o.out_dir, error)) {
        Log::error("asset_bake: failed: " + error);
        return 1;
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Log::info(strf("asset_bake: baked in %.2f s", s));
    return 0;
}
