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

    bool refused() const override { return _active && _refuse; }

    // Heard only while active, as a real microphone would.
    void push(const std::vector<float>& mono);
    // From now on the microphone starts but is then refused, as a browser does
    // when the player says no to its permission prompt.
    void refuse(bool on = true) { _refuse = on; }

private:
    int _rate;
    bool _active = false;
    bool _refuse = false;
    std::deque<float> _pending;
};

} // namespace hv
