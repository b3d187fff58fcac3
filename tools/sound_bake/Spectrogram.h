#pragma once
// The listening sheet's pictures: a spectrogram of a sound, time left to right,
// pitch upward on a logarithmic scale (40 Hz to 16 kHz), loudness as colour.
// A loop is drawn across its seam (its end, then its start, the seam marked at
// the top in the middle), so a step at the join shows as a vertical line.
#include <string>

#include "SoundDsp.h"

namespace hv {

namespace Spectrogram {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 360;

// PNG bytes; empty on failure.
std::string png(const SoundBuffer& s, bool loop);

} // namespace Spectrogram
} // namespace hv
