/*
 * Works out where the game's folders lie and mounts the data and asset folders in the Vfs. For
 * each folder an environment variable wins over the built-in place, and an empty one counts as
 * unset. Nothing is cached, so each call looks again.
 */
#include "engine/core/GamePaths.h"

#include <cstdlib>
#include <unistd.h>

#include "engine/core/Files.h"
#include "engine/core/Vfs.h"

namespace hv {

static std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string GamePaths::program_dir() {
#ifdef __EMSCRIPTEN__
    // The browser build's package holds /data and /assets at the top of its file system.
    return "/";
#else
    char buf[4096];
    // readlink adds no terminating zero, so one byte is kept free for the one written below.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return Files::dirname(buf);
#endif
}

std::string GamePaths::data_dir() {
    std::string e = env_or_empty("HILLVANE_DATA_DIR");
    return e.empty() ? Files::join(program_dir(), "data") : e;
}

std::string GamePaths::assets_dir() {
    std::string e = env_or_empty("HILLVANE_ASSETS_DIR");
    return e.empty() ? Files::join(program_dir(), "assets") : e;
}

std::string GamePaths::user_dir() {
    std::string e = env_or_empty("HILLVANE_USER_DIR");
    if (!e.empty()) return e;
    std::string xdg = env_or_empty("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and HOME is used instead.
    if (!xdg.empty() && xdg[0] == '/') return Files::join(xdg, "hillvane-drive");
    std::string home = env_or_empty("HOME");
    if (home.empty()) home = ".";
    return Files::join(home, ".local/share/hillvane-drive");
}

void GamePaths::mount_game_folders() {
    Vfs& vfs = Vfs::main();
    vfs.mount_dir(data_dir(), "data");
    vfs.mount_dir(assets_dir(), "assets");
}

} // namespace hv
