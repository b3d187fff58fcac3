#pragma once
// The game's animation clips, keyframed by hand in code on the reference
// skeleton, and the cast of characters made from the shared generator.
#include <string>
#include <vector>

#include "CharacterBaker.h"
#include "game/people/ClipFile.h"

namespace hv {

class ClipBake {
public:
    static const std::vector<std::string>& bone_names();
    static const std::vector<std::string>& clip_names();
    static ClipMap make_all();
    // The playable characters other than "arjun", then the two children.
    static std::vector<CharacterLook> cast();
    // Writes anim/clips.bin and characters/<id>.glb under the assets folder.
    static bool run(const std::string& assets_dir, std::string& error);
};

} // namespace hv
