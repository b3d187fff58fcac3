#pragma once
#include <string>
#include <vector>

namespace hv {

// The microphone. Polled by the main loop: whatever arrived since the last
// read is handed out as interleaved stereo float at sample_rate().
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    // False when there is no microphone to start.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool is_active() const = 0;
    virtual int sample_rate() const = 0;
    virtual int frames_available() = 0;
    // Replaces `stereo` with up to `max_frames` frames; returns how many.
    virtual int read(std::vector<float>& stereo, int max_frames) = 0;
    virtual std::string name() const = 0;
    // True once a microphone that started was then refused (the browser's
    // permission prompt answered no) or went away; it hears nothing more.
    virtual bool refused() const { return false; }
};

} // namespace hv
