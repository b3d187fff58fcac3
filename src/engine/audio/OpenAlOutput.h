#pragma once
#include <cstdint>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace hv {

// The sound card through OpenAL Soft: one streaming source fed with a few
// short queued buffers. The main loop refills whatever the source has
// finished playing; if a long frame drains the queue the source is restarted.
class OpenAlOutput : public AudioOutput {
public:
    static constexpr int BUFFER_FRAMES = 1024; // about 21 ms at 48 kHz
    static constexpr int BUFFER_COUNT = 4;

    explicit OpenAlOutput(int mix_rate = 48000) : _rate(mix_rate) {}
    ~OpenAlOutput() override;
    bool open(const std::string& device) override;
    void close() override;
    int frames_wanted(double dt) override;
    void write(const float* stereo, int frames) override;
    std::string name() const override { return _name; }

private:
    int _rate;
    void* _device = nullptr;  // ALCdevice, kept out of the header
    void* _context = nullptr; // ALCcontext
    unsigned _source = 0;
    unsigned _buffers[BUFFER_COUNT] = {};
    std::vector<unsigned> _free;
    std::vector<int16_t> _pcm;
    std::string _name = "openal";
};

} // namespace hv
