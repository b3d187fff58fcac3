/*
 * Keeps pushed frames in a ring and plays them out with linear interpolation at the player's step.
 * The position lives in _read and _frac rather than in the cursor, and mix() does not mark the
 * cursor as ended, so a dry queue gives silence instead of stopping the player.
 */
#include "engine/audio/AudioStreamGenerator.h"

#include <algorithm>
#include <cmath>

namespace hv {

AudioStreamGenerator::AudioStreamGenerator(int rate, double buffer_sec) : _rate(std::clamp(rate, 1000, 192000)) {
    // Written as a negation so that NaN gets the default too.
    if (!(buffer_sec > 0.0)) buffer_sec = 0.5;
    buffer_sec = std::min(buffer_sec, 30.0);
    // One slot more than the capacity: 0.5 s at 48000 Hz makes 24001 slots for 24000 frames. With
    // the spare slot a full ring never has _read equal to _write, which means empty.
    _ring.resize(size_t(std::max(1.0, std::ceil(buffer_sec * _rate))) + 1);
}

bool AudioStreamGenerator::push_frame(glm::vec2 frame) {
    if (frames_available() < 1) return false;
    _ring[_write] = frame;
    _write = (_write + 1) % _ring.size();
    return true;
}

bool AudioStreamGenerator::push_buffer(const std::vector<glm::vec2>& frames) {
    // The size is capped before the cast because a huge one could wrap to a small or negative int
    // and seem to fit. The cap is still far above the largest ring, 30 s at 192000 Hz.
    if (!can_push(int(std::min<size_t>(frames.size(), size_t(1) << 30)))) return false;
    for (const auto& f : frames)
        push_frame(f);
    return true;
}

void AudioStreamGenerator::clear_buffer() {
    _read = _write = 0;
    _frac = 0.0;
}

int AudioStreamGenerator::take_underruns() {
    int n = _underruns;
    _underruns = 0;
    return n;
}

void AudioStreamGenerator::seek(AudioCursor& cursor, double) {
    // A queue has no position: playing again picks up what is queued.
    cursor.pos = 0.0;
    cursor.ended = false;
    _frac = 0.0;
}

void AudioStreamGenerator::mix(AudioCursor&, float* out, int frames, double step, float gl, float gr) {
    const size_t cap = _ring.size();
    for (int k = 0; k < frames; ++k) {
        if (_read == _write) {
            ++_underruns;
            _frac = 0.0;
            continue;
        }
        const glm::vec2 a = _ring[_read];
        const size_t next = (_read + 1) % cap;
        // The newest queued frame has no successor yet, so it is held rather than blended with a
        // stale slot.
        const glm::vec2 b = next != _write ? _ring[next] : a;
        const float f = float(_frac);
        out[2 * k] += (a.x + (b.x - a.x) * f) * gl;
        out[2 * k + 1] += (a.y + (b.y - a.y) * f) * gr;
        _frac += step;
        // With a step of 1.5, _frac goes from 0 to 1.5, which drops one frame and leaves 0.5; the
        // next step reaches 2.0 and drops two.
        while (_frac >= 1.0 && _read != _write) {
            _read = (_read + 1) % cap;
            _frac -= 1.0;
        }
        // A remainder left when the queue runs dry is discarded, so the next push is heard from
        // its first frame.
        if (_read == _write) _frac = 0.0;
    }
}

} // namespace hv
