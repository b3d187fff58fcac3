#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/core/PoseRecord.h"
#include "game/people/ClipFile.h"

namespace hv {

// The process-wide clip library. The file is read once, on the first question,
// and kept for the run; without a (valid) file the library is empty and every
// caller poses procedurally instead.
class Clips {
public:
    static void load_all();
    static bool has(const std::string& name);
    static float length(const std::string& name);
    static float speed(const std::string& name);
    // The clip must be in the library (ask `has` first); otherwise null.
    static ClipSamplePtr at_phase(const std::string& name, float phase, bool sync = false);
    static ClipSamplePtr at_time(const std::string& name, float seconds);
    // The first record itself at w <= 0.001, the second at w >= 0.999.
    static ClipSamplePtr mix(const ClipSamplePtr& a, const ClipSamplePtr& b, float w);

    // Samples a record that is not in the library (the bake tool and tests).
    static ClipSamplePtr sample(const ClipData& clip, float phase, bool sync = false);
    // Forgets the loaded library so the next question reads the file again
    // (tests and tools only; the game never reloads).
    static void reset();
    static size_t count();
};

} // namespace hv
