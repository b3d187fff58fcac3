/*
 * Filters and scales one bus's block of interleaved stereo in place: process() runs the low-pass
 * first, then multiplies by gain(). The filter's last outputs stay in _lp_state, so one block
 * carries on from the one before.
 */
#include "engine/audio/AudioBus.h"

#include <algorithm>
#include <cmath>

namespace hv {

void AudioBus::set_volume_db(float db) {
    if (std::isfinite(db)) _volume_db = std::clamp(db, -200.0f, 48.0f);
}

float AudioBus::gain() const {
    if (_mute || _volume_db <= -150.0f) return 0.0f;
    return std::pow(10.0f, _volume_db / 20.0f);
}

void AudioBus::set_lowpass(bool on) {
    // Switching on starts from rest, so an old state cannot click in.
    if (on && !_lowpass) _lp_state[0] = _lp_state[1] = 0.0f;
    _lowpass = on;
}

void AudioBus::set_lowpass_cutoff(float hz) {
    if (std::isfinite(hz)) _cutoff = std::clamp(hz, 10.0f, 24000.0f);
}

void AudioBus::process(int frames, int mix_rate) {
    float* d = _buffer.data();
    if (_lowpass) {
        // Share of the gap to the input closed per sample: 2000 Hz at a 48000 Hz mix gives 1 -
        // exp(-0.262), about 0.23.
        const float a = 1.0f - std::exp(-2.0f * float(M_PI) * _cutoff / float(mix_rate));
        float l = _lp_state[0], r = _lp_state[1];
        for (int k = 0; k < frames; ++k) {
            l += a * (d[2 * k] - l);
            r += a * (d[2 * k + 1] - r);
            d[2 * k] = l;
            d[2 * k + 1] = r;
        }
        // Denormals would make a silent bus slow.
        _lp_state[0] = std::fabs(l) < 1e-15f ? 0.0f : l;
        _lp_state[1] = std::fabs(r) < 1e-15f ? 0.0f : r;
    }
    const float g = gain();
    // 0 dB gives exactly 1, so the multiply is skipped.
    if (g == 1.0f) return;
    for (int k = 0; k < 2 * frames; ++k)
        d[k] *= g;
}

} // namespace hv
