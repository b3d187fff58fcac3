// Bakes the villages' plan file (data/hamlets_plan.bin) from the baked world
// data, so the game starts without searching the hills for village sites.
//   hamlets_bake --data <folder of the world data> --assets <assets folder>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "game/places/Hamlets.h"
#include "game/terrain/RoadView.h"
#include "game/world/World.h"

int main(int argc, char** argv) {
    std::string data, assets;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data") == 0) data = argv[i + 1];
        if (std::strcmp(argv[i], "--assets") == 0) assets = argv[i + 1];
    }
    if (data.empty()) {
        hv::Log::error("usage: hamlets_bake --data <folder> [--assets <folder>]");
        return 2;
    }
    hv::Vfs::main().mount_dir(data, "data");
    if (!assets.empty()) hv::Vfs::main().mount_dir(assets, "assets");
    setenv("BAKE_HAMLETS", "1", 1);
    {
        hv::World w;
        w._load_data();
        const hv::RoadView::GuardrailFile g = hv::RoadView::read_guardrails("data/guardrails.json");
        w._build_road_furniture(g.is_object ? g.segments : hv::json::array());
        w._plan_hamlets();
        if (!w.hamlets || !hv::Vfs::main().exists(hv::Hamlets::PLAN_FILE)) {
            hv::Log::error("hamlets_bake: no plan was written");
            return 1;
        }
    }
    return 0;
}
