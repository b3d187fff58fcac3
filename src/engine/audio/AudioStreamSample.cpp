#include "engine/audio/AudioStreamSample.h"

#include <algorithm>
#include <cmath>

namespace hv {

AudioStreamSample::AudioStreamSample(std::shared_ptr<const Frames> frames, int rate)
    : _frames(frames ? std::move(frames) : std::make_shared<const Frames>()), _rate(rate > 0 ? rate : 48000) {
    _loop_end = frame_count();
}

std::shared_ptr<AudioStreamSample> AudioStreamSample::from_samples(const std::vector<float>& samples, int channels,
                                                                   int rate) {
    auto frames = std::make_shared<Frames>();
    if (channels == 2) {
        frames->assign(samples.begin(), samples.begin() + (samples.size() / 2) * 2);
    } else if (channels == 1) {
        frames->resize(samples.size() * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            (*frames)[2 * i] = (*frames)[2 * i + 1] = samples[i];
    }
    return std::make_shared<AudioStreamSample>(std::move(frames), rate);
}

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
    _loop = end > begin;
}

void AudioStreamSample::mix(AudioCursor& c, float* out, int frames, double step, float gl, float gr) {
    const float* d = _frames->data();
    const int64_t n = frame_count();
    if (n == 0) {
        c.ended = true;
        return;
    }
    const double span = double(_loop_end - _loop_begin);
    for (int k = 0; k < frames; ++k) {
        if (_loop && c.pos >= double(_loop_end)) c.pos = _loop_begin + std::fmod(c.pos - _loop_begin, span);
        if (!(c.pos >= 0.0)) c.pos = 0.0; // also catches NaN
        if (c.pos >= double(n)) {
            c.ended = true;
            return;
        }
        const int64_t i = int64_t(c.pos);
        int64_t j = i + 1;
        if (_loop && j >= _loop_end) j = _loop_begin;
        if (j >= n) j = i;
        const float f = float(c.pos - double(i));
        const float l = d[2 * i] + (d[2 * j] - d[2 * i]) * f;
        const float r = d[2 * i + 1] + (d[2 * j + 1] - d[2 * i + 1]) * f;
        out[2 * k] += l * gl;
        out[2 * k + 1] += r * gr;
        c.pos += step;
    }
    if (!_loop && c.pos >= double(n)) c.ended = true;
}

} // namespace hv
