#include "engine/audio/AudioStreamVorbis.h"

#include <algorithm>
#include <cmath>

#include <stb_vorbis.h>

namespace hv {

namespace {
// Frames decoded at a time, and the most the window keeps behind the cursor.
constexpr int CHUNK_FRAMES = 2048;
constexpr size_t WINDOW_FRAMES = 4 * CHUNK_FRAMES;
} // namespace

std::shared_ptr<AudioStreamVorbis> AudioStreamVorbis::open(std::shared_ptr<const std::string> bytes,
                                                           std::string* error) {
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return std::shared_ptr<AudioStreamVorbis>();
    };
    if (!bytes || bytes->size() < 4 || bytes->compare(0, 4, "OggS") != 0) return fail("not an Ogg file");
    if (bytes->size() > size_t(1) << 30) return fail("file too large");
    int err = 0;
    stb_vorbis* v = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes->data()), int(bytes->size()),
                                           &err, nullptr);
    if (!v) return fail("not a Vorbis stream");
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned length = stb_vorbis_stream_length_in_samples(v);
    if (info.channels < 1 || info.sample_rate < 1000 || info.sample_rate > 384000 || length == 0) {
        stb_vorbis_close(v);
        return fail("unsupported Vorbis stream");
    }
    std::shared_ptr<AudioStreamVorbis> s(new AudioStreamVorbis());
    s->_bytes = std::move(bytes);
    s->_v = v;
    s->_rate = int(info.sample_rate);
    s->_channels = std::min(info.channels, 2);
    s->_frames = int64_t(length);
    s->_chunk.resize(size_t(CHUNK_FRAMES) * size_t(s->_channels));
    return s;
}

AudioStreamVorbis::~AudioStreamVorbis() {
    if (_v) stb_vorbis_close(_v);
}

bool AudioStreamVorbis::_refill_from(int64_t first) {
    // Backwards (a loop or a seek): start the decoder over at that frame.
    if (first == 0 ? stb_vorbis_seek_start(_v) == 0 : stb_vorbis_seek(_v, unsigned(first)) == 0) return false;
    _window.clear();
    _start = first;
    _next = first;
    return true;
}

bool AudioStreamVorbis::_reach(int64_t first) {
    if (first < 0 || first >= _frames) return false;
    const int64_t end = _start + int64_t(_window.size() / 2);
    if (first < _start || first > end + CHUNK_FRAMES) {
        if (!_refill_from(first)) return false;
    }
    // Decode until frame first + 1 is held (or the piece ends after `first`).
    const int64_t want = std::min(first + 2, _frames);
    while (_start + int64_t(_window.size() / 2) < want) {
        const int got = stb_vorbis_get_samples_float_interleaved(_v, _channels, _chunk.data(), int(_chunk.size()));
        if (got <= 0) {
            // The stream ends sooner than its header said: it is as long as what decoded.
            _frames = _start + int64_t(_window.size() / 2);
            return first < _frames;
        }
        for (int k = 0; k < got; ++k) {
            float l = _chunk[size_t(k) * size_t(_channels)];
            float r = _channels == 2 ? _chunk[size_t(k) * 2 + 1] : l;
            l = std::isfinite(l) ? std::clamp(l, -1.0f, 1.0f) : 0.0f;
            r = std::isfinite(r) ? std::clamp(r, -1.0f, 1.0f) : 0.0f;
            _window.push_back(l);
            _window.push_back(r);
        }
        _next += got;
    }
    // Keep the window short: drop what lies well behind the cursor.
    const size_t held = _window.size() / 2;
    if (held > WINDOW_FRAMES) {
        const int64_t drop = std::min<int64_t>(int64_t(held - WINDOW_FRAMES), first - _start);
        if (drop > 0) {
            _window.erase(_window.begin(), _window.begin() + drop * 2);
            _start += drop;
        }
    }
    return first >= _start && first < _start + int64_t(_window.size() / 2);
}

void AudioStreamVorbis::mix(AudioCursor& c, float* out, int frames, double step, float gl, float gr) {
    for (int k = 0; k < frames; ++k) {
        if (!(c.pos >= 0.0)) c.pos = 0.0; // also catches NaN
        if (_loop && c.pos >= double(_frames)) c.pos = std::fmod(c.pos, double(_frames));
        const int64_t i = int64_t(c.pos);
        if (!_reach(i)) {
            c.ended = true;
            return;
        }
        const float* a = &_window[size_t(i - _start) * 2];
        // At the piece's last frame the next one is the loop's first, not held here: hold the last.
        const bool has_next = i + 1 < _start + int64_t(_window.size() / 2);
        const float* b = has_next ? a + 2 : a;
        const float f = float(c.pos - double(i));
        out[2 * k] += (a[0] + (b[0] - a[0]) * f) * gl;
        out[2 * k + 1] += (a[1] + (b[1] - a[1]) * f) * gr;
        c.pos += step;
    }
    if (!_loop && c.pos >= double(_frames)) c.ended = true;
}

} // namespace hv
