/*
 * Two paths run through this voice node. Outgoing, pump reads the captured sound, mixes it to
 * mono, thins it, gates it on loudness and hands packed frames to the client. Incoming, receive
 * unpacks a frame and queues it on the sender's own stream, making that stream's player when there
 * is none yet. setup must join the node to a client first; _acc and _hang carry the sending state
 * from one pump to the next.
 */
#include "game/online/MpVoice.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/AudioStreamGenerator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "game/online/MultiplayerClient.h"

namespace hv {

namespace {

const float LN256 = std::log(256.0f);

float sign_of(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

} // namespace

MpVoice::MpVoice(std::string name) : Node(std::move(name)) {
    // Voices go on under the pause menu too.
    set_process_mode(ProcessMode::ALWAYS);
}

MpVoice::~MpVoice() {
    if (mic_on) _audio().stop_capture();
}

AudioServer& MpVoice::_audio() const { return audio ? *audio : AudioServer::main(); }

int64_t MpVoice::_now_msec() const {
    // Outside a scene tree the time stays 0, so is_talking then holds for each sender heard and
    // not yet forgotten.
    if (SceneTree* t = tree()) return static_cast<int64_t>(t->clock().ticks_msec());
    return 0;
}

void MpVoice::setup(MultiplayerClient* client) {
    mp = client;
    if (!mp) return;
    mp->voice_received.connect([this](int sender, const std::string& frame) { receive(sender, frame); }, life());
    mp->player_left.connect([this](int sender) { forget(sender); }, life());
    mp->disconnected.connect([this]() { forget_all(); }, life());
}

bool MpVoice::can_record() const { return true; }

bool MpVoice::set_mic(bool on) {
    // Cleared on each call, even one that changes nothing, so a caller with a reason of its own
    // must write it after set_mic returns, as pump does.
    mic_error.clear();
    if (on && !can_record()) {
        mic_error = CANNOT_RECORD;
        return false;
    }
    if (on == mic_on) return true;
    if (on) {
        if (!_start_capture()) {
            mic_error = NO_MIC;
            return false;
        }
        mic_on = true;
    } else {
        _stop_capture();
        mic_on = false;
    }
    return true;
}

bool MpVoice::_start_capture() {
    AudioServer& a = _audio();
    if (!a.start_capture()) return false;
    const int rate = a.capture() ? a.capture()->sample_rate() : a.mix_rate();
    // 48000 Hz gives 48000 / 11025 = 4.35, so a step of 4 and a frame rate of 12000; 44100 Hz
    // gives 4 and 11025. The floor of 1 keeps the next division valid for very low rates.
    _step = std::max(1, static_cast<int>(std::lround(double(rate) / TARGET_RATE)));
    _frame_rate = static_cast<int>(std::lround(double(rate) / double(_step)));
    // Whatever the microphone heard before it was wanted is not sent.
    std::vector<float> drop;
    while (a.read_capture(drop, 4096) > 0) {
    }
    _acc.clear();
    _hang = 0;
    return true;
}

void MpVoice::_stop_capture() {
    _audio().stop_capture();
    level = 0.0f;
    _hang = 0;
    _acc.clear();
}

bool MpVoice::is_talking(int sender) const {
    auto it = talking.find(sender);
    return it != talking.end() && double(_now_msec() - it->second) < TALK_SHOW_SEC * 1000.0;
}

std::vector<float> MpVoice::thin(const std::vector<float>& samples, int step) {
    step = std::max(step, 1);
    // Averages each group of `step` samples into one. A short tail is dropped: 10 samples with
    // step 4 give 2, and the last 2 go unused. pump passes whole groups.
    std::vector<float> out(samples.size() / size_t(step));
    for (size_t i = 0; i < out.size(); ++i) {
        float sum = 0.0f;
        for (int k = 0; k < step; ++k)
            sum += samples[i * size_t(step) + size_t(k)];
        out[i] = sum / float(step);
    }
    return out;
}

uint8_t MpVoice::compand(float s) {
    // A NaN would pass through the clamps and make the final cast undefined, so it counts as
    // silence.
    if (!std::isfinite(s)) s = 0.0f;
    // The gain of 2.2 lifts quiet speech, and input beyond about 0.45 clips. A sample of 0.05
    // becomes 0.11, then m is about 0.608, and the byte is 205.
    const float x = std::clamp(s * 2.2f, -1.0f, 1.0f);
    const float m = sign_of(x) * std::log(1.0f + 255.0f * std::fabs(x)) / LN256;
    const float b = std::round((m + 1.0f) * 127.5f); // halves away from zero
    return static_cast<uint8_t>(std::clamp(b, 0.0f, 255.0f));
}

float MpVoice::expand(uint8_t b) {
    // Undoes compand, gain included: byte 205 comes back as about 0.0501, and 255 as 0.4545, the
    // loudest value there is. Zero goes out as 128 and returns as about 0.00004.
    const float m = float(b) / 127.5f - 1.0f;
    return sign_of(m) * (std::pow(256.0f, std::fabs(m)) - 1.0f) / 255.0f / 2.2f;
}

std::string MpVoice::pack(const std::vector<float>& mono, int rate) {
    std::string f;
    f.reserve(mono.size() + 3);
    f.push_back(char(1));
    // The rate travels low byte first: 12000 is 0x2EE0, sent as 0xE0 then 0x2E. A 50 ms frame at
    // that rate has 600 samples and takes 603 bytes.
    f.push_back(char(rate & 0xff));
    f.push_back(char((rate >> 8) & 0xff));
    for (float s : mono)
        f.push_back(char(compand(s)));
    return f;
}

MpVoice::Unpacked MpVoice::unpack(const std::string& frame) {
    Unpacked u;
    if (frame.size() < 4 || static_cast<uint8_t>(frame[0]) != 1) return u;
    const int rate = static_cast<uint8_t>(frame[1]) | (static_cast<uint8_t>(frame[2]) << 8);
    if (rate < MIN_RATE || rate > MAX_RATE) return u;
    u.ok = true;
    u.rate = rate;
    u.mono.reserve(frame.size() - 3);
    for (size_t i = 3; i < frame.size(); ++i)
        u.mono.push_back(expand(static_cast<uint8_t>(frame[i])));
    return u;
}

void MpVoice::pump() {
    if (!mic_on) return;
    // Out of a room in any way (left, back on the title, the socket dropped): the
    // microphone goes off with it.
    if (!mp || !mp->in_room() || !mp->is_online()) {
        set_mic(false);
        return;
    }
    AudioServer& a = _audio();
    if (!a.is_capturing()) return;
    const int got = a.read_capture(_read, 1 << 16);
    if (a.capture_refused()) {
        // set_mic clears mic_error, so the reason is written after it and before the signal, whose
        // listeners can then read it.
        set_mic(false);
        mic_error = MIC_REFUSED;
        mic_lost.emit();
        return;
    }
    if (got <= 0) return;
    // With nobody to hear it, the sound already read is thrown away, so a rider who joins later
    // does not get a backlog.
    if (!mp || !mp->in_room() || mp->player_count() < 2) {
        level = 0.0f;
        _acc.clear();
        return;
    }
    for (int i = 0; i < got; ++i)
        _acc.push_back((_read[size_t(2 * i)] + _read[size_t(2 * i + 1)]) * 0.5f);
    // At 12000 Hz and step 4 this is 600 samples, made from 2400 captured ones. Fewer than that
    // wait in _acc for the next pump.
    const size_t per_frame = static_cast<size_t>(double(_frame_rate) * FRAME_SEC);
    const size_t chunk = per_frame * size_t(_step);
    size_t at = 0;
    while (chunk > 0 && _acc.size() - at >= chunk) {
        const std::vector<float> raw(_acc.begin() + long(at), _acc.begin() + long(at + chunk));
        at += chunk;
        const std::vector<float> samples = thin(raw, _step);
        double sq = 0.0;
        for (float s : samples)
            sq += double(s) * double(s);
        const float r = samples.empty() ? 0.0f : float(std::sqrt(sq / double(samples.size())));
        // The meter moves half way to its target each frame and is full at an RMS of one sixth:
        // from 0, loud speech reads 0.5, then 0.75.
        level += (std::min(r * 6.0f, 1.0f) - level) * 0.5f;
        // The hang time counted in whole frames: a frame above the gate and the
        // nine after it go out.
        bool send = false;
        if (r > GATE) {
            _hang = HANG_FRAMES;
            send = true;
        } else if (_hang > 0) {
            --_hang;
            send = true;
        }
        if (send) {
            mp->send_voice(pack(samples, _frame_rate));
            ++sent_frames;
        }
    }
    _acc.erase(_acc.begin(), _acc.begin() + long(at));
}

void MpVoice::receive(int sender, const std::string& frame) {
    const Unpacked u = unpack(frame);
    if (!u.ok) return;
    auto it = _playback.find(sender);
    if (it == _playback.end() && !_room_for_playback()) return;
    it = _playback.find(sender);
    ++got_frames;
    talking[sender] = _now_msec();
    if (it == _playback.end() || it->second.rate != u.rate) {
        if (it != _playback.end()) {
            if (it->second.player) it->second.player->queue_free();
            _playback.erase(it);
        }
        Playback pb;
        pb.rate = u.rate;
        pb.stream = std::make_shared<AudioStreamGenerator>(u.rate, 0.6);
        auto p = std::make_unique<AudioPlayer>("Talk" + std::to_string(sender), audio);
        p->set_stream(pb.stream);
        p->set_volume_db(4.0f);
        p->set_bus("Master");
        // The tree owns the player from here; the record keeps a plain pointer, so dropping the
        // record must go with queue_free.
        pb.player = static_cast<AudioPlayer*>(add_child(std::move(p)));
        pb.player->play();
        it = _playback.emplace(sender, pb).first;
    }
    Playback& pb = it->second;
    if (!pb.stream || pb.stream->frames_available() < int(u.mono.size())) return; // full: drop, never wait
    for (float s : u.mono)
        pb.stream->push_frame(glm::vec2(s, s));
}

bool MpVoice::_room_for_playback() {
    if (_playback.size() < MAX_PLAYBACKS) return true;
    for (auto it = _playback.begin(); it != _playback.end();) {
        const int id = it->first;
        // Stepped on before forget, which erases the entry the iterator would still point to.
        ++it;
        if (!mp || !mp->players.count(id)) forget(id);
    }
    return _playback.size() < MAX_PLAYBACKS;
}

void MpVoice::forget(int sender) {
    auto it = _playback.find(sender);
    if (it != _playback.end()) {
        if (it->second.player) it->second.player->queue_free();
        _playback.erase(it);
    }
    talking.erase(sender);
}

void MpVoice::forget_all() {
    for (auto& [id, pb] : _playback)
        if (pb.player) pb.player->queue_free();
    _playback.clear();
    talking.clear();
}

int MpVoice::playback_rate(int sender) const {
    auto it = _playback.find(sender);
    return it == _playback.end() ? 0 : it->second.rate;
}

const AudioStreamGenerator* MpVoice::playback_stream(int sender) const {
    auto it = _playback.find(sender);
    return it == _playback.end() ? nullptr : it->second.stream.get();
}

} // namespace hv
