#pragma once
// The game's animation clips, keyframed by hand in code on the reference
// skeleton, and the cast of characters made from the shared generator.
#include <string>
#include <utility>
#include <vector>

#include "CharacterBaker.h"
#include "game/people/ClipFile.h"

namespace hv {

class ClipBake {
public:
    static const std::vector<std::string>& bone_names();
    static const std::vector<std::string>& clip_names();
    static ClipMap make_all();
    // Each clip's title, as the report names it.
    static const std::vector<std::pair<std::string, std::string>>& titles();
    // Takes a travelling clip's forward travel (and sideways drift) out of its
    // hips and keeps it as `speed`, in hip heights a second.
    static void remove_travel(ClipData& c);
    // `phase0` (where the left foot leads most) and `cycles` (the strides of
    // one loop) from how far the left foot is ahead of the hips in each frame.
    static void measure_steps(ClipData& c, const std::vector<float>& lead);
    // The report line of one baked clip.
    static std::string report_line(const std::string& clip, const ClipData& c);
    // The playable characters other than "arjun", then the two children.
    static std::vector<CharacterLook> cast();
    // Writes anim/clips.bin and characters/<id>.glb under the assets folder.
    static bool run(const std::string& assets_dir, std::string& error);
};

} // namespace hv
