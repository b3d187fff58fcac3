/*
 * Plays shared 16-bit frames at any step, blending linearly between neighbouring frames and
 * wrapping inside the loop range. The frames are read only, while the loop points belong to the
 * stream and the position to the caller's cursor, so several players can use one stream.
 */
#include "engine/audio/AudioStreamSample.h"

#include <algorithm>
#include <cmath>

namespace hv {

int16_t AudioStreamSample::to_int16(float v) {
    if (!std::isfinite(v)) return 0;
    // The result is held in a long because +1 scales to 32768, one more than int16_t can hold; the
    // limit has to come before the cast.
    const long q = std::lround(double(std::clamp(v, -1.0f, 1.0f)) * 32768.0);
    return int16_t(std::min(q, 32767L));
}

// Unusable frames are replaced by an empty set, so _frames is never null after construction.
// _count reads _frames, so _frames must stay declared before it.
AudioStreamSample::AudioStreamSample(std::shared_ptr<const Frames> frames, int rate)
    : _frames(frames && (frames->channels == 1 || frames->channels == 2) ? std::move(frames)
                                                                         : std::make_shared<const Frames>()),
      _count(_frames->frame_count()), _rate(rate > 0 ? rate : 48000) {
    _loop_end = frame_count();
}

std::shared_ptr<AudioStreamSample> AudioStreamSample::from_samples(const std::vector<float>& samples, int channels,
                                                                   int rate) {
    auto frames = std::make_shared<Frames>();
    if (channels == 1 || channels == 2) {
        frames->channels = channels;
        // Five floats in stereo give two frames: four samples are kept and the odd one is dropped.
        frames->samples.resize((samples.size() / size_t(channels)) * size_t(channels)); // whole frames only
        for (size_t i = 0; i < frames->samples.size(); ++i)
            frames->samples[i] = to_int16(samples[i]);
    }
    return std::make_shared<AudioStreamSample>(std::move(frames), rate);
}

float AudioStreamSample::sample(int64_t frame, int channel) const {
    if (frame < 0 || frame >= frame_count() || channel < 0 || channel > 1) return 0.0f;
    const int c = _frames->channels;
    // The channel is limited to the last one held, so asking a mono sound for channel 1 reads its
    // channel 0.
    return to_float(_frames->samples[size_t(frame * c + std::min(channel, c - 1))]);
}

// Turning the loop on replaces points set earlier with the whole sound; turning it off leaves them
// stored but unused.
void AudioStreamSample::set_loop(bool on) {
    if (on)
        set_loop_points(0, 0);
    else
        _loop = false;
}

void AudioStreamSample::set_loop_points(int64_t begin, int64_t end) {
    const int64_t n = frame_count();
    if (end <= 0 || end > n) end = n;
    begin = std::clamp<int64_t>(begin, 0, n);
    _loop_begin = begin;
    _loop_end = end;
    // For 100 frames, (20, 0) loops 20 to 100, while (150, 0) clamps to 100 and 100 and turns the
    // loop off. An empty sound therefore cannot loop, and mixing can rely on a span above zero.
    _loop = end > begin;
}

// C channels a frame; a mono frame gives the same value to both sides.
template <int C> void AudioStreamSample::_mix(AudioCursor& c, float* out, int frames, double step, float gl, float gr) {
    const int16_t* d = _frames->samples.data();
    const int64_t n = frame_count();
    if (n == 0) {
        c.ended = true;
        return;
    }
    const double span = double(_loop_end - _loop_begin);
    // The samples are interpolated as they are held and the 1 / 32768 that
    // makes them [-1, 1) goes into the gains: a power of two, so the sum is to
    // the bit what interpolating to_float() values and then the gains gives
    // (but for gains under 1e-33, whose product would lose bits).
    gl *= 1.0f / 32768.0f;
    gr *= 1.0f / 32768.0f;
    for (int k = 0; k < frames; ++k) {
        // The remainder copes with a step longer than the loop. For a loop from 100 to 300,
        // position 305.5 becomes 100 + fmod(205.5, 200) = 105.5. Frames before the loop's start
        // are played once, as a lead-in.
        if (_loop && c.pos >= double(_loop_end)) c.pos = _loop_begin + std::fmod(c.pos - _loop_begin, span);
        if (!(c.pos >= 0.0)) c.pos = 0.0; // also catches NaN
        if (c.pos >= double(n)) {
            c.ended = true;
            return;
        }
        const int64_t i = int64_t(c.pos);
        int64_t j = i + 1;
        // The last frame of the loop blends into its first, so the seam is interpolated like any
        // other pair.
        if (_loop && j >= _loop_end) j = _loop_begin;
        // The sound's last frame has no successor and is held, which also keeps the read inside
        // the data.
        if (j >= n) j = i;
        const float f = float(c.pos - double(i));
        const float li = float(d[C * i]), lj = float(d[C * j]);
        const float l = li + (lj - li) * f;
        float r = l;
        if constexpr (C == 2) {
            const float ri = float(d[C * i + 1]), rj = float(d[C * j + 1]);
            r = ri + (rj - ri) * f;
        }
        out[2 * k] += l * gl;
        out[2 * k + 1] += r * gr;
        c.pos += step;
    }
    // Marks the end in the block that used the last frame, so the caller need not mix another
    // block to learn of it.
    if (!_loop && c.pos >= double(n)) c.ended = true;
}

void AudioStreamSample::mix(AudioCursor& c, float* out, int frames, double step, float gl, float gr) {
    if (_frames->channels == 2)
        _mix<2>(c, out, frames, step, gl, gr);
    else
        _mix<1>(c, out, frames, step, gl, gr);
}

} // namespace hv
