// Bakes the game's sounds into the assets folder.
//   sound_bake <assets folder> [--previews <folder>] [--only <name>]...
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "SoundBake.h"
#include "engine/core/Log.h"

using namespace hv;

int main(int argc, char** argv) {
    std::string out, previews;
    std::vector<std::string> only;
    // Flags and the folder may come in any order. A flag given last has no value to take, so it
    // fails the first test, fails the folder test through its dash, and ends as a usage error.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--previews" || a == "--only") && i + 1 < argc) {
            if (a == "--previews")
                previews = argv[++i];
            else
                only.push_back(argv[++i]);
        } else if (out.empty() && !a.empty() && a[0] != '-') {
            out = a;
        } else {
            // An emptied folder name is how a bad argument is reported: the test below sees it and
            // exits with 2, apart from the 1 of a failed bake.
            out.clear();
            break;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: sound_bake <assets folder> [--previews <folder>] [--only <name>]...\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    if (!SoundBake::run(out, previews, error, only)) {
        Log::error("sound_bake: failed: " + error);
        return 1;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Log::info(
        strf("sound_bake: baked %zu sounds in %.2f s", only.empty() ? SoundBake::entries().size() : only.size(), s));
    return 0;
}
