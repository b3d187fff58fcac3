// Records the voice lines into the assets folder.
//   voice_bake <assets folder> [--only <file name>]...
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "VoiceBake.h"
#include "engine/core/Log.h"

using namespace hv;

int main(int argc, char** argv) {
    std::string out;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The value after --only is taken whatever it looks like, even with a leading dash, and
        // the extra step of i keeps it from being read again as the folder.
        if (a == "--only" && i + 1 < argc) {
            only.push_back(argv[++i]);
        } else if (out.empty() && !a.empty() && a[0] != '-') {
            out = a;
        } else {
            // A second folder, an unknown flag or an empty argument lands here; breaking out at
            // once matters, since a later plain argument would otherwise fill the emptied name
            // again.
            out.clear();
            break;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: voice_bake <assets folder> [--only <file name>]...\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    if (!VoiceBake::run(out, error, only)) {
        Log::error("voice_bake: failed: " + error);
        return 1;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Log::info(strf("voice_bake: recorded %zu lines in %.2f s", only.empty() ? VoiceLines::recordings().size() : only.size(), s));
    return 0;
}
