/*
 * Keeps the playback state of one sound player (stream, cursor, playing flag, clamped settings)
 * and has it registered with one audio server from construction to destruction. Setting a stream
 * or stopping rewinds the cursor, while playing seeks it first and then raises the flag. Pausing
 * is left to the owner node's process mode.
 */
#include "engine/audio/AudioVoice.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioServer.h"
#include "engine/core/Node.h"

namespace hv {

AudioVoice::AudioVoice(Node* owner, AudioServer* server)
    : _owner(owner), _server(server ? server : &AudioServer::main()) {
    _server->register_voice(this);
}

AudioVoice::~AudioVoice() {
    if (_server) _server->unregister_voice(this);
}

void AudioVoice::set_stream(std::shared_ptr<AudioStream> stream) {
    // A new sound always starts silent; the caller decides when it plays.
    _stream = std::move(stream);
    _playing = false;
    _cursor = AudioCursor{};
}

void AudioVoice::set_volume_db(float db) {
    // A NaN or infinite value keeps the old volume; clamp alone would let NaN through.
    if (std::isfinite(db)) _volume_db = std::clamp(db, -200.0f, 48.0f);
}

void AudioVoice::set_pitch_scale(float scale) {
    if (std::isfinite(scale)) _pitch = std::clamp(scale, 0.01f, 16.0f);
}

void AudioVoice::play(double from_sec) {
    if (!_stream) return;
    _stream->seek(_cursor, std::isfinite(from_sec) ? from_sec : 0.0);
    _playing = true;
}

void AudioVoice::stop() {
    _playing = false;
    _cursor = AudioCursor{};
}

double AudioVoice::playback_position() const {
    // The cursor counts stream frames: 24000 at 48000 Hz gives 0.5.
    if (!_stream || _stream->sample_rate() <= 0) return 0.0;
    return _cursor.pos / _stream->sample_rate();
}

void AudioVoice::set_run_while_paused(bool on) {
    _owner->set_process_mode(on ? ProcessMode::ALWAYS : ProcessMode::INHERIT);
}

bool AudioVoice::run_while_paused() const { return _owner->process_mode() == ProcessMode::ALWAYS; }

bool AudioVoice::audible() const { return _owner->can_process(); }

} // namespace hv
