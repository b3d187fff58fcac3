#pragma once
// Writes the whole assets folder: vehicle and character models, ground and
// stone textures, and the fonts with their licence.
#include <string>
#include <vector>

namespace hv {

struct AssetBakeOptions {
    std::string out_dir;                 // the assets folder
    std::vector<std::string> font_files; // copied into fonts/
    std::string font_licence;            // copied as fonts/LICENSE-Noto.txt
    int texture_size = 512;
};

class AssetBake {
public:
    // False at the first asset that cannot be made or written; `error` names it.
    static bool run(const AssetBakeOptions& options, std::string& error);
    // Relative paths (in the assets folder) of the models the bake writes.
    static std::vector<std::string> model_paths();
};

} // namespace hv
