/*
 * Streams mixed stereo floats to an OpenAL source through a fixed set of buffers that move between
 * the source's queue and a free list. Opening queues them all with silence; after that, asking for
 * the wanted frames collects the finished ones, and writing fills and queues them again. Writing
 * alone never reclaims a buffer, so the query has to come before it.
 */
#include "engine/audio/OpenAlOutput.h"

#include <algorithm>
#include <cmath>

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/efx.h>)
#include <AL/efx.h>
#endif

namespace hv {

namespace {
ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }
} // namespace

OpenAlOutput::~OpenAlOutput() { close(); }

bool OpenAlOutput::open(const std::string& device) {
    close();
    _device = alcOpenDevice(device.empty() ? nullptr : device.c_str());
    if (!_device) return false;
    // One source plays what we mix ourselves, with no effects: a context asked
    // for no more keeps no effect sends on any of its voices.
    const ALCint attributes[] = {ALC_MONO_SOURCES, 1, ALC_STEREO_SOURCES, 1,
#ifdef ALC_MAX_AUXILIARY_SENDS
                                 ALC_MAX_AUXILIARY_SENDS, 0,
#endif
                                 0};
    _context = alcCreateContext(dev(_device), attributes);
    // If the attributes are turned down, a context with default settings will do.
    if (!_context) _context = alcCreateContext(dev(_device), nullptr);
    if (!_context || !alcMakeContextCurrent(ctx(_context))) {
        close();
        return false;
    }
    // Clears any earlier error, so the check below speaks only for the source and buffers made
    // here.
    alGetError();
    alGenSources(1, &_source);
    alGenBuffers(BUFFER_COUNT, _buffers);
    if (alGetError() != AL_NO_ERROR) {
        close();
        return false;
    }
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    const ALCchar* n = alcGetString(dev(_device), ALC_DEVICE_SPECIFIER);
    _name = std::string("openal:") + (n ? n : "default");
    // Start on silence so the first real block finds the source already running.
    std::vector<int16_t> silence(size_t(BUFFER_FRAMES) * 2, 0);
    for (unsigned b : _buffers)
        alBufferData(b, AL_FORMAT_STEREO16, silence.data(), ALsizei(silence.size() * 2), _rate);
    alSourceQueueBuffers(_source, BUFFER_COUNT, _buffers);
    alSourcePlay(_source);
    _free.clear();
    return true;
}

void OpenAlOutput::close() {
    if (_context) {
        // AL calls act on the current context, so ours must be current while its source and
        // buffers are deleted, and released again before it is destroyed.
        alcMakeContextCurrent(ctx(_context));
        if (_source) {
            alSourceStop(_source);
            // Detaches the queue, as OpenAL refuses to delete a buffer still attached to a source.
            alSourcei(_source, AL_BUFFER, 0);
            alDeleteSources(1, &_source);
        }
        if (_buffers[0]) alDeleteBuffers(BUFFER_COUNT, _buffers);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(ctx(_context));
    }
    if (_device) alcCloseDevice(dev(_device));
    // Zeroed handles let close run again harmlessly: open calls it first and on failure, and the
    // destructor calls it too.
    _source = 0;
    std::fill(std::begin(_buffers), std::end(_buffers), 0u);
    _free.clear();
    _context = nullptr;
    _device = nullptr;
}

int OpenAlOutput::frames_wanted(double) {
    if (!_source) return 0;
    ALint done = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &done);
    while (done-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(_source, 1, &b);
        _free.push_back(b);
    }
    // Two finished buffers ask for 2048 frames; none finished asks for 0.
    return int(_free.size()) * BUFFER_FRAMES;
}

void OpenAlOutput::write(const float* stereo, int frames) {
    if (!_source) return;
    _pcm.resize(size_t(BUFFER_FRAMES) * 2);
    int off = 0;
    // Only whole blocks are queued: 2500 frames with three buffers free fill two and leave 452
    // unplayed.
    while (frames - off >= BUFFER_FRAMES && !_free.empty()) {
        for (int i = 0; i < BUFFER_FRAMES * 2; ++i) {
            float s = stereo[size_t(off) * 2 + i];
            // Clamping keeps the product within 16 bits, from -32767 to 32767, and a NaN or
            // infinite sample becomes silence.
            s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
            _pcm[i] = int16_t(std::lrint(s * 32767.0f));
        }
        ALuint b = _free.back();
        _free.pop_back();
        alBufferData(b, AL_FORMAT_STEREO16, _pcm.data(), ALsizei(_pcm.size() * 2), _rate);
        alSourceQueueBuffers(_source, 1, &b);
        off += BUFFER_FRAMES;
    }
    ALint state = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // A source that ran out of buffers has stopped and does not resume by itself when new ones are
    // queued.
    if (state != AL_PLAYING) alSourcePlay(_source);
}

} // namespace hv
