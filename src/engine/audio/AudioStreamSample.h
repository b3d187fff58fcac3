#pragma once
#include <memory>
#include <vector>

#include "engine/audio/AudioStream.h"

namespace hv {

// Decoded sound, always held as interleaved stereo float. The sample data is
// shared between every stream made from the same file; the loop settings are
// each stream's own, so one file can serve a looping and a one-shot player.
class AudioStreamSample : public AudioStream {
public:
    using Frames = std::vector<float>; // L R L R ...

    AudioStreamSample(std::shared_ptr<const Frames> frames, int rate);
    // Copies mono or stereo samples; `channels` other than 1 or 2 gives silence.
    static std::shared_ptr<AudioStreamSample> from_samples(const std::vector<float>& samples, int channels, int rate);

    int sample_rate() const override { return _rate; }
    double length() const override { return _rate > 0 ? double(frame_count()) / _rate : 0.0; }
    int64_t frame_count() const { return int64_t(_frames->size() / 2); }
    const Frames& frames() const { return *_frames; }
    std::shared_ptr<const Frames> shared_frames() const { return _frames; }

    // Loop over the whole sound.
    void set_loop(bool on);
    // Loop from frame `begin` up to (not including) frame `end`; end <= 0 means
    // the last frame. Points are clamped into the sound; an empty range turns
    // the loop off.
    void set_loop_points(int64_t begin, int64_t end);
    bool loops() const { return _loop; }
    int64_t loop_begin() const { return _loop_begin; }
    int64_t loop_end() const { return _loop_end; }

    void mix(AudioCursor& cursor, float* out, int frames, double step, float gain_l, float gain_r) override;

private:
    std::shared_ptr<const Frames> _frames;
    int _rate;
    bool _loop = false;
    int64_t _loop_begin = 0;
    int64_t _loop_end = 0;
};

} // namespace hv
