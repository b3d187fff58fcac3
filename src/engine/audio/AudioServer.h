#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/audio/AudioBus.h"
#include "engine/audio/AudioCapture.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioStreamSample.h"

namespace hv {

class AudioVoice;
class Node3D;

// The game's sound: buses, the players registered with it, the listener, the
// output device and the microphone. The main loop calls poll() once a frame;
// it mixes exactly what the output can take, so nothing here runs on a thread
// of its own and nothing blocks.
class AudioServer {
public:
    static constexpr int MIX_RATE = 48000;
    static constexpr const char* MASTER = "Master";

    // The game's one server.
    static AudioServer& main();

    AudioServer();
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    int mix_rate() const { return MIX_RATE; }

    // --- device
    // Headless runs use the null output; otherwise OpenAL, falling back to the
    // null output with one log line when no device opens. True when a real
    // device plays.
    bool open_output(bool headless, const std::string& device = "");
    void set_output(std::unique_ptr<AudioOutput> output);
    AudioOutput* output() const { return _output.get(); }
    void close();
    // Once a frame: mixes what the output wants and hands it over.
    void poll(double dt);

    // --- mixing (poll uses these; tests call them directly)
    // Mixes `frames` stereo frames into `out` (overwritten).
    void mix(float* out, int frames);
    std::vector<float> mix_frames(int frames);

    // --- buses; "Master" is always bus 0
    int bus_count() const { return int(_buses.size()); }
    // -1 when there is no such bus.
    int bus_index(const std::string& name) const;
    AudioBus* bus(const std::string& name);
    AudioBus* bus_at(int index);
    // Adds a bus after the others sending to `send`; an existing bus is kept
    // as it is. Returns its index, or -1 for an empty name.
    int add_bus(const std::string& name, const std::string& send = MASTER);
    // "Master" cannot be removed.
    bool remove_bus(const std::string& name);
    bool set_bus_volume_db(const std::string& name, float db);
    bool set_bus_mute(const std::string& name, bool mute);

    // --- listener: a node (followed until it is freed) or a fixed transform
    void set_listener(const Node3D* node);
    void set_listener_transform(const glm::mat4& m);
    glm::mat4 listener_transform() const;

    // --- sounds
    // Decodes a WAV or Ogg file from the game's files once and hands out a
    // stream over the cached sound. On a missing or broken file, logs
    // `missing_text` followed by the path as a warning and gives null.
    std::shared_ptr<AudioStreamSample> load(const std::string& path, bool loop = false,
                                            const std::string& missing_text = "audio: missing audio ");
    // A long piece of music: an Ogg file is decoded while it plays, a few thousand
    // frames at a time, over compressed bytes read once; any other sound file
    // comes as `load` gives it. Each call gives a stream of its own, for one player.
    std::shared_ptr<AudioStream> open_music(const std::string& path, bool loop = false,
                                            const std::string& missing_text = "audio: missing audio ");
    void clear_cache() {
        _cache.clear();
        _compressed.clear();
    }
    size_t cache_size() const { return _cache.size(); }

    // --- microphone
    // Replaces the microphone (a null one for tests).
    void set_capture(std::unique_ptr<AudioCapture> capture);
    AudioCapture* capture() const { return _capture.get(); }
    // False (with a log line from the device) when there is no microphone.
    bool start_capture();
    void stop_capture();
    bool is_capturing() const { return _capture && _capture->is_active(); }
    bool capture_refused() const { return _capture && _capture->refused(); }
    int capture_frames_available();
    // Replaces `stereo` with up to `max_frames` captured frames; returns how many.
    int read_capture(std::vector<float>& stereo, int max_frames);

    // --- players (AudioVoice registers itself)
    void register_voice(AudioVoice* v);
    void unregister_voice(AudioVoice* v);
    size_t voice_count() const { return _voices.size(); }

private:
    std::vector<std::unique_ptr<AudioBus>> _buses;
    std::vector<AudioVoice*> _voices;
    std::unique_ptr<AudioOutput> _output;
    std::unique_ptr<AudioCapture> _capture;
    bool _headless = true;
    const Node3D* _listener_node = nullptr;
    std::weak_ptr<void> _listener_life;
    glm::mat4 _listener{1.0f};
    // Decoded sounds by normalised path; streams handed out share their frames.
    std::map<std::string, std::shared_ptr<AudioStreamSample>> _cache;
    // Music files' bytes by normalised path, shared by the streams that play them.
    std::map<std::string, std::shared_ptr<const std::string>> _compressed;
    std::vector<float> _block;
};

} // namespace hv
