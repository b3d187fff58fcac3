#pragma once
#include <memory>
#include <string>

#include "engine/audio/AudioStreamSample.h"

namespace hv {

// Turns sound files into 16-bit samples in their own channel count (8-bit and
// float files are converted, Vorbis is decoded a block at a time and put to 16
// bits as it comes). Every size and count in a file is
// checked against the bytes actually there, so a truncated or hostile file
// yields what it really holds, or an error text, never a read past its end.
class AudioDecoder {
public:
    // Longest sound we agree to decode (10 minutes at 48 kHz); longer files are cut.
    static constexpr long long MAX_FRAMES = 48000LL * 600;

    // RIFF WAVE: PCM 8 and 16 bit, 32-bit float; mono or stereo.
    static std::shared_ptr<AudioStreamSample> decode_wav(const std::string& bytes, std::string* error = nullptr);
    // Ogg Vorbis, mono or stereo (further channels are dropped).
    static std::shared_ptr<AudioStreamSample> decode_ogg(const std::string& bytes, std::string* error = nullptr);
    // Chooses by the content's signature, not by the file name.
    static std::shared_ptr<AudioStreamSample> decode(const std::string& bytes, std::string* error = nullptr);
};

} // namespace hv
