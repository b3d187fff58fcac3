// Bakes the animation clips and the cast of characters into the assets folder.
//   clip_bake <assets folder>
#include <cstdio>
#include <string>

#include "ClipBake.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: clip_bake <assets folder>\n");
        return 2;
    }
    std::string error;
    if (!hv::ClipBake::run(argv[1], error)) {
        hv::Log::error("clip_bake: failed: " + error);
        return 1;
    }
    return 0;
}
