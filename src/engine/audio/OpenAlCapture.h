#pragma once
#include <cstdint>
#include <vector>

#include "engine/audio/AudioCapture.h"

namespace hv {

// The system's default microphone through OpenAL capture, mono 16-bit with
// half a second of buffer; handed out as stereo float.
class OpenAlCapture : public AudioCapture {
public:
    explicit OpenAlCapture(int rate = 48000) : _rate(rate) {}
    ~OpenAlCapture() override;
    bool start() override;
    void stop() override;
    bool is_active() const override { return _device != nullptr; }
    int sample_rate() const override { return _rate; }
    int frames_available() override;
    int read(std::vector<float>& stereo, int max_frames) override;
    std::string name() const override { return "openal-capture"; }
    bool refused() const override { return _refused; }

private:
    int _rate;
    void* _device = nullptr; // ALCdevice, kept out of the header
    bool _refused = false;
    std::vector<int16_t> _pcm;
};

} // namespace hv
