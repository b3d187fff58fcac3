#pragma once
#include <string>

namespace hv {

// Where the mix goes. The server asks each frame how much the output can take
// and hands it exactly that much; an output never blocks.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // `device` "" is the system's default.
    virtual bool open(const std::string& device) = 0;
    virtual void close() {}
    // Stereo frames the output takes now, `dt` seconds after the last ask.
    virtual int frames_wanted(double dt) = 0;
    // Interleaved stereo float, at most what frames_wanted gave.
    virtual void write(const float* stereo, int frames) = 0;
    virtual std::string name() const = 0;
};

} // namespace hv
