#pragma once
// Mounts the baked data and assets folders for a test's lifetime: the folders
// named by HILLVANE_DATA_DIR / HILLVANE_ASSETS_DIR when set (the sanitizer tree
// reads the plain build's bake that way), else the ones in this build tree.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Vfs.h"

namespace hvtest {

class BakedFolders {
public:
    BakedFolders() {
        mount(std::getenv("HILLVANE_DATA_DIR"), "data");
        mount(std::getenv("HILLVANE_ASSETS_DIR"), "assets");
    }
    ~BakedFolders() {
        for (auto& d : _mounted)
            hv::Vfs::main().unmount(d);
    }
    BakedFolders(const BakedFolders&) = delete;
    BakedFolders& operator=(const BakedFolders&) = delete;

    bool have_world() const { return hv::Vfs::main().exists("data/heights.bin"); }
    bool have_assets() const { return hv::Vfs::main().exists("assets/ui/icons/gear.png"); }

private:
    void mount(const char* env, const char* point) {
        std::string dir = (env && *env) ? std::string(env) : std::string(HV_BUILD_DIR) + "/" + point;
        if (hv::Files::is_dir(dir) && hv::Vfs::main().mount_dir(dir, point)) _mounted.push_back(dir);
    }
    std::vector<std::string> _mounted;
};

} // namespace hvtest
