#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioStream.h"

struct stb_vorbis;

namespace hv {

// Ogg Vorbis decoded while it plays: a long piece of music costs its compressed
// bytes (shared by every stream opened over them) and a few thousand decoded
// frames, not minutes of float frames. Each stream has its own decoder and is
// meant for one player; it loops over the whole piece when asked to.
class AudioStreamVorbis : public AudioStream {
public:
    // Null, with the reason in `error`, when the bytes hold no playable Vorbis stream.
    static std::shared_ptr<AudioStreamVorbis> open(std::shared_ptr<const std::string> bytes,
                                                   std::string* error = nullptr);
    ~AudioStreamVorbis() override;
    AudioStreamVorbis(const AudioStreamVorbis&) = delete;
    AudioStreamVorbis& operator=(const AudioStreamVorbis&) = delete;

    int sample_rate() const override { return _rate; }
    double length() const override { return _rate > 0 ? double(_frames) / _rate : 0.0; }
    int64_t frame_count() const { return _frames; }
    void set_loop(bool on) { _loop = on; }
    bool loops() const { return _loop; }

    void mix(AudioCursor& cursor, float* out, int frames, double step, float gain_l, float gain_r) override;

    // Decoded frames held at a time (stereo), whatever the piece's length.
    size_t window_frames() const { return _window.size() / 2; }

private:
    AudioStreamVorbis() = default;
    // Makes frames `first` and `first + 1` available in the window; false past the end.
    bool _reach(int64_t first);
    bool _refill_from(int64_t first);

    std::shared_ptr<const std::string> _bytes;
    stb_vorbis* _v = nullptr;
    int _rate = 0;
    int _channels = 1;
    int64_t _frames = 0;
    bool _loop = false;
    // Stereo frames [_start, _start + size / 2) of the piece, and where the
    // decoder stands (the frame it decodes next).
    std::vector<float> _window;
    int64_t _start = 0;
    int64_t _next = 0;
    std::vector<float> _chunk;
};

} // namespace hv
