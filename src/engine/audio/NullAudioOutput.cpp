#include "engine/audio/NullAudioOutput.h"

#include <algorithm>
#include <cmath>

namespace hv {

int NullAudioOutput::frames_wanted(double dt) {
    // A stall counts as a quarter second at most, like the game loop's own clamp.
    if (!(dt > 0.0)) return 0;
    _carry += std::min(dt, 0.25) * _rate;
    int n = int(std::floor(_carry));
    _carry -= n;
    return n;
}

void NullAudioOutput::write(const float* stereo, int frames) {
    if (frames <= 0) return;
    _written += uint64_t(frames);
    if (_keep == 0) return;
    _kept.insert(_kept.end(), stereo, stereo + size_t(frames) * 2);
    if (_kept.size() > _keep * 2) _kept.erase(_kept.begin(), _kept.end() - long(_keep * 2));
}

} // namespace hv
