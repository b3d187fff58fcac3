/*
 * Turns the registered voices into one stereo block per poll: each playing voice adds itself to
 * the buffer of its bus, the buses are processed from the last to the first and folded toward bus
 * 0, and that bus is copied out to the device. Voices and buses refer to a bus by name, resolved
 * again in each mix, so a name that matches nothing falls back to bus 0. Sounds take a separate
 * path, through one cache of decoded frames and one of compressed bytes. The microphone shares
 * only the headless setting and close() with the rest.
 */
#include "engine/audio/AudioServer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioStreamVorbis.h"
#include "engine/audio/AudioVoice.h"
#include "engine/audio/NullAudioCapture.h"
#include "engine/audio/NullAudioOutput.h"
#include "engine/audio/OpenAlCapture.h"
#include "engine/audio/OpenAlOutput.h"
#include "engine/core/Log.h"
#include "engine/core/Node3D.h"
#include "engine/core/Vfs.h"

namespace hv {

AudioServer& AudioServer::main() {
    static AudioServer server;
    return server;
}

// Bus 0 exists from the start and remove_bus() refuses to erase it, so the mix can use _buses[0]
// without a check. Its empty send is not read, as the fold loop stops at bus 1.
AudioServer::AudioServer() { _buses.push_back(std::make_unique<AudioBus>(MASTER, "")); }

AudioServer::~AudioServer() {
    // Players may outlive a server made for a test; they must not call back.
    for (AudioVoice* v : _voices)
        v->_server = nullptr;
    close();
}

// --- device ------------------------------------------------------------------

bool AudioServer::open_output(bool headless, const std::string& device) {
    // Closing first releases the previous device before another is opened, and also stops a
    // running capture. The capture object itself is kept, so start_capture() can start it again.
    close();
    _headless = headless;
    if (!headless) {
        auto al = std::make_unique<OpenAlOutput>(MIX_RATE);
        if (al->open(device)) {
            Log::info("audio: output on " + al->name());
            _output = std::move(al);
            return true;
        }
        Log::warning("audio: no sound device could be opened — running silent");
    }
    _output = std::make_unique<NullAudioOutput>(MIX_RATE);
    return false;
}

void AudioServer::set_output(std::unique_ptr<AudioOutput> output) {
    // The old output is closed before it is replaced. A null `output` is accepted: the next poll()
    // then puts a null output in its place.
    if (_output) _output->close();
    _output = std::move(output);
}

void AudioServer::close() {
    if (_capture) _capture->stop();
    if (_output) _output->close();
    _output.reset();
}

void AudioServer::poll(double dt) {
    // A server that was not opened, or was closed, still gets an output here, so polling needs no
    // earlier open_output().
    if (!_output) _output = std::make_unique<NullAudioOutput>(MIX_RATE);
    // One poll mixes at most a second of sound, 48000 frames, however much the output asks for
    // after a long stall. That bounds both the block size and the time spent here.
    int n = std::min(_output->frames_wanted(dt), MIX_RATE);
    if (n <= 0) return;
    // Two floats a frame, left and right. The block is a member so that its memory is reused from
    // one poll to the next.
    _block.resize(size_t(n) * 2);
    mix(_block.data(), n);
    _output->write(_block.data(), n);
}

// --- mixing ------------------------------------------------------------------

void AudioServer::mix(float* out, int frames) {
    if (frames <= 0) return;
    const size_t len = size_t(frames) * 2;
    for (auto& b : _buses)
        b->buffer().assign(len, 0.0f);

    const glm::mat4 listener = listener_transform();
    // Each ended voice is kept with a weak token of its life. One handler may free another voice
    // in this list, so the token is tested just before each emit and a freed voice is not touched.
    std::vector<std::pair<std::weak_ptr<void>, AudioVoice*>> ended;
    for (AudioVoice* v : _voices) {
        // A voice skipped here does not advance: its cursor stays where it is, unlike that of a
        // voice that is merely out of earshot.
        if (!v->_playing || !v->_stream || !v->audible()) continue;
        float gl = 0.0f, gr = 0.0f;
        // Out of earshot the sound still runs on, silently, so it is in step
        // when the listener comes back.
        if (!v->place_gains(listener, gl, gr)) gl = gr = 0.0f;
        // Decibels to a linear factor: -20 dB gives 10^-1 = 0.1 and 0 dB gives 1. At -150 dB and
        // below the factor is exactly zero.
        const float vol = v->_volume_db <= -150.0f ? 0.0f : std::pow(10.0f, v->_volume_db / 20.0f);
        // Source frames consumed per output frame. A 44100 Hz sound at pitch 1 steps 44100 / 48000
        // = 0.91875; at pitch 2 it steps 1.8375 and ends in half the time.
        const double step = double(v->_stream->sample_rate()) / MIX_RATE * v->_pitch;
        int bi = bus_index(v->_bus);
        if (bi < 0) bi = 0;
        v->_stream->mix(v->_cursor, _buses[size_t(bi)]->buffer().data(), frames, step, gl * vol, gr * vol);
        if (v->_cursor.ended) {
            v->_playing = false;
            ended.emplace_back(v->_life, v);
        }
    }

    // Buses send only toward the front, so a send can never loop back.
    for (int i = int(_buses.size()) - 1; i >= 1; --i) {
        // Going from the highest index down means a bus has received all its voices and all later
        // buses before it is processed, and is processed before it is passed on.
        AudioBus& b = *_buses[size_t(i)];
        b.process(frames, MIX_RATE);
        int to = bus_index(b.send());
        // A send to a missing bus, to the bus itself or to a later one goes to bus 0 instead. If
        // bus 1 names bus 2, bus 2 has already been folded in, so anything added to it now would
        // be lost.
        if (to < 0 || to >= i) to = 0;
        float* dst = _buses[size_t(to)]->buffer().data();
        const float* src = b.buffer().data();
        for (size_t k = 0; k < len; ++k)
            dst[k] += src[k];
    }
    // Bus 0 comes last, once every other bus has been added to it.
    _buses[0]->process(frames, MIX_RATE);
    std::copy(_buses[0]->buffer().begin(), _buses[0]->buffer().end(), out);

    // Handlers may free or start players, so they run after the mix.
    for (auto& [life, v] : ended)
        if (!life.expired()) v->finished.emit();
}

std::vector<float> AudioServer::mix_frames(int frames) {
    // A negative count gives an empty vector, and mix() then returns before touching the pointer.
    std::vector<float> out(size_t(std::max(frames, 0)) * 2);
    mix(out.data(), frames);
    return out;
}

// --- buses ---------------------------------------------------------------------

int AudioServer::bus_index(const std::string& name) const {
    for (size_t i = 0; i < _buses.size(); ++i)
        if (_buses[i]->name() == name) return int(i);
    return -1;
}

AudioBus* AudioServer::bus(const std::string& name) {
    int i = bus_index(name);
    return i < 0 ? nullptr : _buses[size_t(i)].get();
}

AudioBus* AudioServer::bus_at(int index) {
    return index >= 0 && index < bus_count() ? _buses[size_t(index)].get() : nullptr;
}

int AudioServer::add_bus(const std::string& name, const std::string& send) {
    if (name.empty()) return -1;
    int i = bus_index(name);
    // An existing bus also keeps its send; the `send` given here is ignored.
    if (i >= 0) return i;
    _buses.push_back(std::make_unique<AudioBus>(name, send.empty() ? MASTER : send));
    return bus_count() - 1;
}

bool AudioServer::remove_bus(const std::string& name) {
    int i = bus_index(name);
    // Covers both refusals at once: -1 for an unknown name and 0 for the master bus. Later buses
    // move down one index, so an index held from before may name another bus.
    if (i <= 0) return false;
    _buses.erase(_buses.begin() + i);
    return true;
}

bool AudioServer::set_bus_volume_db(const std::string& name, float db) {
    AudioBus* b = bus(name);
    if (b) b->set_volume_db(db);
    return b != nullptr;
}

bool AudioServer::set_bus_mute(const std::string& name, bool mute) {
    AudioBus* b = bus(name);
    if (b) b->set_mute(mute);
    return b != nullptr;
}

// --- listener ------------------------------------------------------------------

void AudioServer::set_listener(const Node3D* node) {
    _listener_node = node;
    // The token tells when the node has been freed, after which _listener_node must not be
    // followed. listener_transform() then falls back to the last fixed transform, the identity if
    // none was set.
    _listener_life = node ? node->life() : std::weak_ptr<void>();
}

void AudioServer::set_listener_transform(const glm::mat4& m) {
    // The node has to be dropped, since a living one takes precedence over the fixed transform.
    _listener_node = nullptr;
    _listener_life.reset();
    _listener = m;
}

glm::mat4 AudioServer::listener_transform() const {
    if (_listener_node && !_listener_life.expired()) return _listener_node->global_transform();
    return _listener;
}

// --- sounds --------------------------------------------------------------------

std::shared_ptr<AudioStreamSample> AudioServer::load(const std::string& path, bool loop,
                                                     const std::string& missing_text) {
    // The normalised path is the cache key, so different spellings of one path share an entry;
    // warnings show the path as the caller wrote it.
    std::string norm;
    if (!Vfs::normalize(path, norm)) {
        Log::warning(missing_text + path);
        return nullptr;
    }
    auto it = _cache.find(norm);
    std::shared_ptr<AudioStreamSample> proto;
    if (it != _cache.end()) {
        proto = it->second;
    } else {
        std::string bytes;
        if (!Vfs::main().read(norm, bytes)) {
            Log::warning(missing_text + path);
            return nullptr;
        }
        std::string why;
        proto = AudioDecoder::decode(bytes, &why);
        if (!proto) {
            Log::warning(missing_text + path + " (" + why + ")");
            return nullptr;
        }
        // Only a successful decode is stored, so a file that failed is tried again on the next
        // call.
        _cache[norm] = proto;
    }
    // A new stream is made for each call, so setting its loop leaves the cached sound and the
    // streams handed out earlier unchanged.
    auto s = std::make_shared<AudioStreamSample>(proto->shared_frames(), proto->sample_rate());
    s->set_loop(loop);
    return s;
}

std::shared_ptr<AudioStream> AudioServer::open_music(const std::string& path, bool loop,
                                                     const std::string& missing_text) {
    std::string norm;
    if (!Vfs::normalize(path, norm)) {
        Log::warning(missing_text + path);
        return nullptr;
    }
    auto it = _compressed.find(norm);
    std::shared_ptr<const std::string> bytes;
    if (it != _compressed.end()) {
        bytes = it->second;
    } else if (_cache.count(norm) == 0) {
        auto read = std::make_shared<std::string>();
        if (!Vfs::main().read(norm, *read)) {
            Log::warning(missing_text + path);
            return nullptr;
        }
        // Only bytes with the Ogg signature are kept; a file shorter than four bytes compares
        // unequal. For other files `bytes` stays null.
        if (read->compare(0, 4, "OggS") == 0) _compressed[norm] = bytes = std::move(read);
    }
    // Null here means either that the file is not Ogg or that load() has already decoded it, in
    // which case the decoded frames are reused.
    if (!bytes) return load(path, loop, missing_text);
    std::string why;
    auto s = AudioStreamVorbis::open(bytes, &why);
    if (!s) {
        Log::warning(missing_text + path + " (" + why + ")");
        return nullptr;
    }
    s->set_loop(loop);
    return s;
}

// --- microphone ----------------------------------------------------------------

void AudioServer::set_capture(std::unique_ptr<AudioCapture> capture) {
    if (_capture) _capture->stop();
    _capture = std::move(capture);
}

bool AudioServer::start_capture() {
    // The kind of microphone is chosen once, at the first start. Stopping keeps the object, so
    // later starts use the same one until set_capture() replaces it.
    if (!_capture) {
        if (_headless)
            _capture = std::make_unique<NullAudioCapture>(MIX_RATE);
        else
            _capture = std::make_unique<OpenAlCapture>(MIX_RATE);
    }
    return _capture->start();
}

void AudioServer::stop_capture() {
    if (_capture) _capture->stop();
}

int AudioServer::capture_frames_available() { return _capture ? _capture->frames_available() : 0; }

int AudioServer::read_capture(std::vector<float>& stereo, int max_frames) {
    if (!_capture) {
        stereo.clear();
        return 0;
    }
    return _capture->read(stereo, max_frames);
}

// --- players -------------------------------------------------------------------

void AudioServer::register_voice(AudioVoice* v) {
    // A voice listed twice would be mixed twice per block and its cursor would advance at double
    // speed.
    if (v && std::find(_voices.begin(), _voices.end(), v) == _voices.end()) _voices.push_back(v);
}

// Erasing changes the list mix() walks, which is why handlers that may free a player run only
// after that walk. An unknown voice is ignored.
void AudioServer::unregister_voice(AudioVoice* v) {
    auto it = std::find(_voices.begin(), _voices.end(), v);
    if (it != _voices.end()) _voices.erase(it);
}

} // namespace hv
