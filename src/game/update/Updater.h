#pragma once
#include <string>

#include "engine/core/Json.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"

namespace hv {

// The game's own release identity: data/build.json of the data folder (a mounted
// pack brings its own copy, which then wins).
struct BuildInfo {
    long long build = 0;
    std::string version = "dev";
    std::string base;
};

// Keeps an installed game current through resource packs downloaded into the
// update folder of the per-user folder. At launch `apply_installed` lays the
// recorded pack over the game's folders; the world makes one updater node in
// its boot to ask the update site whether a newer release exists.
class Updater : public Node {
public:
    // The folder in the per-user folder that holds the install record and packs.
    static constexpr const char* DIR = "update";
    static constexpr const char* RECORD = "installed.json";
    static constexpr const char* BUILD_PATH = "data/build.json";
    static constexpr const char* DEFAULT_URL = "https://hillvane-drive.example/hillvane/update/version.json";

    Updater() : Node("Updater") {}

    // --- shared state, set at launch
    // The app's own identity, read before any pack is mounted.
    static BuildInfo base;
    // What runs: the mounted pack's identity, else the app's.
    static BuildInfo running;
    static bool pack_applied;

    static BuildInfo read_build();
    // The install record, or an empty object.
    static json read_state();
    // The launch step. Every native build counts as an exported one; `force`
    // exists for the web build, which never mounts on its own.
    static void apply_installed(bool force = false);
    // Removes every file in the update folder.
    static void clear_downloads();

    // --- per updater node
    std::string url = DEFAULT_URL;
    std::string kind = "none";
    // "none", "error", "pack", "app" or "web" after every check.
    Signal<std::string> checked;
    // Asks the site for its manifest.
    void check();
};

} // namespace hv
