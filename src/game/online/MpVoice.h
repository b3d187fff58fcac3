#pragma once
// Voice chat in an online room: the microphone in 50 ms frames, thinned to about
// 11 kHz, sent only while the player speaks (a level gate with a hang time) as
// 8-bit mu-law bytes; each other member's frames play through a stream of their own.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Signal.h"

namespace hv {

class AudioPlayer;
class AudioServer;
class AudioStreamGenerator;
class MultiplayerClient;

class MpVoice : public Node {
public:
    static constexpr double TARGET_RATE = 11025.0;
    static constexpr double FRAME_SEC = 0.05;
    static constexpr float GATE = 0.012f;
    static constexpr double HANG_SEC = 0.45;
    static constexpr int HANG_FRAMES = 9; // HANG_SEC in frames
    static constexpr double TALK_SHOW_SEC = 0.6;
    static constexpr int MIN_RATE = 4000;
    static constexpr int MAX_RATE = 48000;
    // Playbacks at most: a room holds ten riders, and ids from the relay cannot
    // grow this past a few megabytes of buffers.
    static constexpr size_t MAX_PLAYBACKS = 16;

    static constexpr const char* NO_MIC = "No microphone found — voice chat is off";
    static constexpr const char* MIC_REFUSED = "Microphone access was refused — voice chat is off";
    static constexpr const char* CANNOT_RECORD = "This build cannot use the microphone";

    explicit MpVoice(std::string name = "Voice");
    ~MpVoice() override;

    MultiplayerClient* mp = nullptr;
    bool mic_on = false;
    float level = 0.0f;
    std::map<int, int64_t> talking; // sender id -> local msec of their last frame
    int sent_frames = 0;
    int got_frames = 0;
    // Why the microphone could not be switched on ("" when it could).
    std::string mic_error;
    // The microphone went off by itself after it was on (refused or gone), with
    // `mic_error` saying why; the panel tells the player.
    Signal<> mic_lost;
    // The sound system; the main one unless a test hands its own.
    AudioServer* audio = nullptr;

    void setup(MultiplayerClient* client);
    // Audio input is there to use (a microphone device is known to the sound system).
    bool can_record() const;
    bool set_mic(bool on);
    bool is_talking(int sender) const;
    // Plays one frame from a sender as the relay handed it (the sender id already off).
    void receive(int sender, const std::string& frame);
    void forget(int sender);
    void forget_all();
    size_t playback_count() const { return _playback.size(); }
    int playback_rate(int sender) const;
    // The stream a sender's frames are queued on for their playback (null before their first frame).
    const AudioStreamGenerator* playback_stream(int sender) const;

    static std::vector<float> thin(const std::vector<float>& samples, int step);
    static std::string pack(const std::vector<float>& mono, int rate);
    struct Unpacked {
        bool ok = false;
        int rate = 0;
        std::vector<float> mono;
    };
    static Unpacked unpack(const std::string& frame);
    static uint8_t compand(float s);
    static float expand(uint8_t b);

    // One frame's sending work; `process` calls it.
    void pump();
    void process(double) override { pump(); }

private:
    AudioServer& _audio() const;
    int64_t _now_msec() const;
    bool _start_capture();
    void _stop_capture();
    // Room for one more playback: frees those of senders no longer in the room
    // when the cap is reached; false when it is still full.
    bool _room_for_playback();

    struct Playback {
        AudioPlayer* player = nullptr;
        std::shared_ptr<AudioStreamGenerator> stream;
        int rate = 0;
    };
    std::map<int, Playback> _playback;
    int _step = 4;
    int _frame_rate = 11025;
    std::vector<float> _acc;
    std::vector<float> _read;
    int _hang = 0; // frames still sent after the last one above the gate
};

} // namespace hv
