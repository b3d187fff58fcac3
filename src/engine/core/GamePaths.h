#pragma once
#include <string>

namespace hv {

// Where the game finds its folders. The data and assets folders sit next to the
// program (build/data, build/assets) unless HILLVANE_DATA_DIR / HILLVANE_ASSETS_DIR
// say otherwise; the per-user folder is $XDG_DATA_HOME/hillvane-drive (or
// ~/.local/share/hillvane-drive), or HILLVANE_USER_DIR for tests.
class GamePaths {
public:
    static std::string program_dir();
    static std::string data_dir();
    static std::string assets_dir();
    static std::string user_dir();
    // Mounts the data folder at "data" and the assets folder at "assets" in Vfs::main().
    static void mount_game_folders();
};

} // namespace hv
