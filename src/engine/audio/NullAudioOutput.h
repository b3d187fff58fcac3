#pragma once
#include <cstdint>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace hv {

// Mixes into memory at the pace of the game clock: tests, benchmarks and
// headless runs. It can keep what was written for a test to look at.
class NullAudioOutput : public AudioOutput {
public:
    explicit NullAudioOutput(int mix_rate = 48000) : _rate(mix_rate) {}
    bool open(const std::string&) override { return true; }
    int frames_wanted(double dt) override;
    void write(const float* stereo, int frames) override;
    std::string name() const override { return "null"; }

    // Keeps at most this many of the latest frames (0 keeps none).
    void set_keep_frames(size_t frames) { _keep = frames; }
    const std::vector<float>& kept() const { return _kept; }
    void clear_kept() { _kept.clear(); }
    uint64_t frames_written() const { return _written; }

private:
    int _rate;
    double _carry = 0.0;
    size_t _keep = 0;
    std::vector<float> _kept;
    uint64_t _written = 0;
};

} // namespace hv
