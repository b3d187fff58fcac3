/*
 * Records mono 16-bit samples from the default capture device and gives them out as stereo floats.
 * Reading asks for the available count first, and that query is also where a refusal is noticed,
 * so a refused device simply yields no frames.
 */
#include "engine/audio/OpenAlCapture.h"

#include <algorithm>

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/core/Log.h"

namespace hv {

namespace {
ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
} // namespace

OpenAlCapture::~OpenAlCapture() { stop(); }

bool OpenAlCapture::start() {
    // A repeated start keeps the open device and its refused flag; only stopping first leads to a
    // fresh attempt.
    if (_device) return true;
    _refused = false;
    _device = alcCaptureOpenDevice(nullptr, ALCuint(_rate), AL_FORMAT_MONO16, ALCsizei(_rate / 2));
    if (!_device) {
        Log::warning("audio: no microphone found — voice capture is off");
        return false;
    }
    alcCaptureStart(dev(_device));
    return true;
}

void OpenAlCapture::stop() {
    if (!_device) return;
    alcCaptureStop(dev(_device));
    alcCaptureCloseDevice(dev(_device));
    _device = nullptr;
}

int OpenAlCapture::frames_available() {
    if (!_device || _refused) return 0;
    ALCint n = 0;
    alcGetIntegerv(dev(_device), ALC_CAPTURE_SAMPLES, 1, &n);
    // In the browser the device opens at once and the permission prompt answers
    // later; a "no" (or a microphone that went away) shows as an invalid device.
    if (alcGetError(dev(_device)) == ALC_INVALID_DEVICE) {
        // Once set, later calls return early, so the warning is logged once per opened device.
        _refused = true;
        Log::warning("audio: the microphone was refused — voice capture is off");
        return 0;
    }
    return std::max(0, int(n));
}

int OpenAlCapture::read(std::vector<float>& stereo, int max_frames) {
    int n = std::clamp(max_frames, 0, frames_available());
    stereo.resize(size_t(n) * 2);
    if (n == 0) return 0;
    _pcm.resize(size_t(n));
    alcCaptureSamples(dev(_device), _pcm.data(), ALCsizei(n));
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just under 1.0.
    for (int i = 0; i < n; ++i)
        stereo[2 * i] = stereo[2 * i + 1] = float(_pcm[i]) / 32768.0f;
    return n;
}

} // namespace hv
