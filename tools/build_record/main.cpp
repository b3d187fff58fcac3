// Writes the game's build record, data/build.json: which release this is, the
// version the player sees, and the base that update packs must be made for.
//   build_record <data folder> <build number> <version> <base>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

using namespace hv;

namespace {

// Short and plain, since the title screen shows the version and packs compare the base.
bool plain(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == '+'))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: build_record <data folder> <build number> <version> <base>\n");
        return 2;
    }
    char* end = nullptr;
    const long long build = std::strtoll(argv[2], &end, 10);
    if (!end || *end || build < 0) {
        std::fprintf(stderr, "build_record: the build number must be a whole number, got '%s'\n", argv[2]);
        return 2;
    }
    const std::string version = argv[3], base = argv[4];
    if (!plain(version) || !plain(base)) {
        std::fprintf(stderr, "build_record: version and base take letters, digits and . - _ + only\n");
        return 2;
    }
    json j = json::object();
    j["build"] = build;
    j["version"] = version;
    j["base"] = base;
    const std::string dir = argv[1];
    const std::string path = Files::join(dir, "build.json");
    if (!Files::make_dirs(dir) || !Files::write_atomic(path, Json::dump(j, 2) + "\n")) {
        Log::error("build_record: cannot write " + path);
        return 1;
    }
    Log::info(strf("build_record: build %lld (%s) for %s", build, version.c_str(), base.c_str()));
    return 0;
}
