#pragma once
#include <cstdint>

namespace hv {

// Where one player stands in the stream it plays; the stream itself holds no
// per-player state (except a generated stream, which is a queue).
struct AudioCursor {
    double pos = 0.0; // frames from the start, fractional while resampling
    bool ended = false;
};

// Something a player can play: decoded sound or a stream the game feeds.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual int sample_rate() const = 0;
    // Length in seconds; 0 for a stream without an end.
    virtual double length() const = 0;
    // Adds `frames` stereo frames into `out` (interleaved L R), each channel
    // scaled by its gain, advancing the cursor by `step` source frames per
    // output frame. Sets cursor.ended when a stream without a loop runs out.
    virtual void mix(AudioCursor& cursor, float* out, int frames, double step, float gain_l, float gain_r) = 0;
    // Called when a player starts playing from `sec`.
    virtual void seek(AudioCursor& cursor, double sec) {
        cursor.pos = sec > 0.0 ? sec * sample_rate() : 0.0;
        cursor.ended = false;
    }
};

} // namespace hv
