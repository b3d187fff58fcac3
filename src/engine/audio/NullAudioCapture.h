#pragma once
#include <deque>

#include "engine/audio/AudioCapture.h"

namespace hv {

// A microphone that hears only what a test pushes into it (mono samples).
class NullAudioCapture : public AudioCapture {
public:
    explicit NullAudioCapture(int rate = 48000) : _rate(rate) {}
    bool start() override;
    void stop() override;
    bool is_active() const override { return _active; }
    int sample_rate() const override { return _rate; }
    int frames_available() override { return int(_pending.size()); }
    int read(std::vector<float>& stereo, int max_frames) override;
    std::string name() const override { return "null"; }

    // Heard only while active, as a real microphone would.
    void push(const std::vector<float>& mono);

private:
    int _rate;
    bool _active = false;
    std::deque<float> _pending;
};

} // namespace hv
