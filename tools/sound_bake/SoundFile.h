#pragma once
// Writes a baked sound as the bytes of a file: 16-bit PCM WAV for the short
// sounds, Ogg Vorbis for the long loops. Both are exact: the Ogg stream ends on
// the sound's last frame, so a loop decodes to the length it was made with.
#include <cstdint>
#include <string>

#include "SoundDsp.h"

namespace hv {

namespace SoundFile {

std::string wav_bytes(const SoundBuffer& s);
// `quality` is libvorbis's -0.1 .. 1.0; `serial` fixes the Ogg stream number so
// every bake writes the same bytes.
bool ogg_bytes(const SoundBuffer& s, float quality, uint32_t serial, std::string& out, std::string& error);

} // namespace SoundFile
} // namespace hv
