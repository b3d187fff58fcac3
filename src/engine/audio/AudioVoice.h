#pragma once
#include <memory>
#include <string>

#include <glm/mat4x4.hpp>

#include "engine/audio/AudioStream.h"
#include "engine/core/Signal.h"

namespace hv {

class AudioServer;
class Node;

// What every sound player has in common: a stream, a cursor in it, volume,
// pitch and bus. The plain and the positional player are nodes that carry one;
// code that routes players to buses looks for this type.
class AudioVoice {
public:
    virtual ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    void set_stream(std::shared_ptr<AudioStream> stream);
    const std::shared_ptr<AudioStream>& stream() const { return _stream; }
    void set_volume_db(float db);
    float volume_db() const { return _volume_db; }
    // Playback speed; 2 plays an octave up in half the time.
    void set_pitch_scale(float scale);
    float pitch_scale() const { return _pitch; }
    // A bus that does not exist plays on "Master".
    void set_bus(const std::string& bus) { _bus = bus; }
    const std::string& bus() const { return _bus; }

    // From the start (or `from_sec`); restarts a playing sound. Nothing without a stream.
    void play(double from_sec = 0.0);
    void stop();
    bool is_playing() const { return _playing; }
    // Seconds into the stream.
    double playback_position() const;

    // A player keeps sounding while the game is paused when set (the horn).
    void set_run_while_paused(bool on);
    bool run_while_paused() const;

    // Emitted after a sound without a loop played to its end.
    Signal<> finished;

    AudioServer* server() const { return _server; }
    std::weak_ptr<void> voice_life() const { return _life; }

protected:
    AudioVoice(Node* owner, AudioServer* server);
    Node* owner() const { return _owner; }

private:
    friend class AudioServer;
    // Per-channel gains from where the sound is heard; false when it is silent
    // there. Plain players are heard the same everywhere.
    virtual bool place_gains(const glm::mat4& /*listener*/, float& gain_l, float& gain_r) const {
        gain_l = gain_r = 1.0f;
        return true;
    }
    // Whether the node may sound now (pause and process modes).
    bool audible() const;

    Node* _owner;
    AudioServer* _server;
    std::shared_ptr<AudioStream> _stream;
    AudioCursor _cursor;
    float _volume_db = 0.0f;
    float _pitch = 1.0f;
    std::string _bus = "Master";
    bool _playing = false;
    std::shared_ptr<int> _life = std::make_shared<int>(0);
};

} // namespace hv
