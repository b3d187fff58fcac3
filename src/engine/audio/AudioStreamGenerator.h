#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "engine/audio/AudioStream.h"

namespace hv {

// A queue of stereo frames the game pushes into (remote voices) and a player
// drains. When the queue runs dry the player goes on with silence and picks up
// again with the next frames pushed. One player per generator: the queue is
// consumed by whoever plays it.
class AudioStreamGenerator : public AudioStream {
public:
    // `buffer_sec` of sound at `rate` fits in the queue.
    explicit AudioStreamGenerator(int rate = 48000, double buffer_sec = 0.5);

    int sample_rate() const override { return _rate; }
    double length() const override { return 0.0; }
    double buffer_length() const { return double(capacity()) / _rate; }
    int capacity() const { return int(_ring.size()) - 1; }

    // Room for this many more frames.
    int frames_available() const { return capacity() - queued(); }
    int queued() const { return int((_write + _ring.size() - _read) % _ring.size()); }
    bool can_push(int frames) const { return frames >= 0 && frames <= frames_available(); }
    // False (and nothing queued) when the queue is full.
    bool push_frame(glm::vec2 frame);
    // All or nothing: false when the frames do not fit.
    bool push_buffer(const std::vector<glm::vec2>& frames);
    void clear_buffer();
    // Output frames that found the queue empty since the last call.
    int take_underruns();

    void mix(AudioCursor& cursor, float* out, int frames, double step, float gain_l, float gain_r) override;
    void seek(AudioCursor& cursor, double sec) override;

private:
    int _rate;
    std::vector<glm::vec2> _ring;
    size_t _read = 0;
    size_t _write = 0;
    double _frac = 0.0;
    int _underruns = 0;
};

} // namespace hv
