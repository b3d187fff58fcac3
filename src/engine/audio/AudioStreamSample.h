#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioStream.h"

namespace hv {

// A decoded sound's samples as 16-bit integers in the file's own channel
// count: mono M M M ..., stereo L R L R ... A quarter of the stereo float the
// sounds were once held in for a mono file, half for a stereo one.
struct AudioSampleData {
    std::vector<int16_t> samples;
    int channels = 1; // 1 or 2

    int64_t frame_count() const { return channels > 0 ? int64_t(samples.size() / size_t(channels)) : 0; }
    size_t bytes() const { return samples.size() * sizeof(int16_t); }
};

// Decoded sound. The sample data is shared between every stream made from the
// same file; the loop settings are each stream's own, so one file can serve a
// looping and a one-shot player. Mono plays the same on both sides.
class AudioStreamSample : public AudioStream {
public:
    using Frames = AudioSampleData;

    // A float sample to 16 bits: clamped to [-1, 1], scaled by 32768 and
    // rounded, +1 landing on 32767; not a number gives 0. `to_float` is its
    // inverse (divides by 32768), within half a step.
    static int16_t to_int16(float v);
    static float to_float(int16_t v) { return float(v) * (1.0f / 32768.0f); }

    // `frames` with other than one or two channels, or none, gives silence.
    AudioStreamSample(std::shared_ptr<const Frames> frames, int rate);
    // Copies mono or stereo samples; `channels` other than 1 or 2 gives silence.
    static std::shared_ptr<AudioStreamSample> from_samples(const std::vector<float>& samples, int channels, int rate);

    int sample_rate() const override { return _rate; }
    double length() const override { return _rate > 0 ? double(frame_count()) / _rate : 0.0; }
    int64_t frame_count() const { return _count; }
    int channels() const { return _frames->channels; }
    // One sample as played, in [-1, 1): channel 0 left, 1 right (a mono sound
    // gives its one channel for both); 0 outside the sound.
    float sample(int64_t frame, int channel) const;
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
    template <int C> void _mix(AudioCursor& cursor, float* out, int frames, double step, float gain_l, float gain_r);

    std::shared_ptr<const Frames> _frames;
    int64_t _count; // the frames', counted once: the data never changes
    int _rate;
    bool _loop = false;
    int64_t _loop_begin = 0;
    int64_t _loop_end = 0;
};

} // namespace hv
