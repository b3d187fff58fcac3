#pragma once
#include <string>
#include <vector>

namespace hv {

// One mixing bus: a stereo sum with a volume, a mute, an optional one-pole
// low-pass, sending into another bus ("Master" sends to the device).
class AudioBus {
public:
    static constexpr float DEFAULT_CUTOFF_HZ = 2000.0f;

    explicit AudioBus(std::string name, std::string send = "Master") : _name(std::move(name)), _send(std::move(send)) {}

    const std::string& name() const { return _name; }
    void set_name(const std::string& n) { _name = n; }
    const std::string& send() const { return _send; }
    void set_send(const std::string& s) { _send = s; }
    float volume_db() const { return _volume_db; }
    // Non-finite values are ignored; very low values are silence.
    void set_volume_db(float db);
    bool is_mute() const { return _mute; }
    void set_mute(bool m) { _mute = m; }
    // Linear gain the bus applies, 0 when muted.
    float gain() const;

    void set_lowpass(bool on);
    bool lowpass() const { return _lowpass; }
    void set_lowpass_cutoff(float hz);
    float lowpass_cutoff() const { return _cutoff; }

    // The bus's working sum for the current block.
    std::vector<float>& buffer() { return _buffer; }
    // Low-pass, then gain, over `frames` stereo frames of the buffer.
    void process(int frames, int mix_rate);

private:
    std::string _name;
    std::string _send;
    float _volume_db = 0.0f;
    bool _mute = false;
    bool _lowpass = false;
    float _cutoff = DEFAULT_CUTOFF_HZ;
    float _lp_state[2] = {0.0f, 0.0f};
    std::vector<float> _buffer;
};

} // namespace hv
