/*
 * Queues pushed mono samples while started and not refused, hands them out oldest first as stereo,
 * and drops unread ones on stop.
 */
#include "engine/audio/NullAudioCapture.h"

#include <algorithm>

namespace hv {

bool NullAudioCapture::start() {
    _active = true;
    return true;
}

void NullAudioCapture::stop() {
    _active = false;
    _pending.clear();
}

void NullAudioCapture::push(const std::vector<float>& mono) {
    if (_active && !_refuse) _pending.insert(_pending.end(), mono.begin(), mono.end());
}

int NullAudioCapture::read(std::vector<float>& stereo, int max_frames) {
    // With 3 samples waiting, a request for 10 gives 3 frames.
    int n = std::clamp(max_frames, 0, int(_pending.size()));
    stereo.resize(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        stereo[2 * i] = stereo[2 * i + 1] = _pending.front();
        _pending.pop_front();
    }
    return n;
}

} // namespace hv
