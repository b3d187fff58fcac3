#pragma once
// The voice bake: every line the people of the game speak, recorded with the
// espeak-ng speech synthesiser in English and Hindi, a man's and a woman's voice
// each, and kept as Ogg Vorbis in the assets folder's voice/.
#include <string>
#include <vector>

#include "SoundDsp.h"
#include "game/people/VoiceLines.h"

namespace hv {

class VoiceBake {
public:
    static constexpr const char* DIR = "voice";
    // The synthesiser, found on the PATH (Debian package espeak-ng).
    static constexpr const char* PROGRAM = "espeak-ng";
    static constexpr float QUALITY = 0.3f;

    // The synthesiser's fixed arguments for one recording: its voice, speed and
    // pitch, the text read from `text_file` as UTF-8 and the sound written to `wav_file`.
    static std::vector<std::string> speaker_args(const std::string& program, const VoiceLines::Recording& r,
                                                 const std::string& text_file, const std::string& wav_file);
    // Runs a program with these arguments, no shell in between, its output dropped;
    // its exit status, or -1 with `error` set when it could not be started.
    static int run_program(const std::vector<std::string>& args, std::string& error);
    // 16-bit PCM WAV (what the synthesiser writes) to float samples; false on anything else.
    static bool read_wav(const std::string& bytes, SoundBuffer& out, std::string& error);
    // Cuts the quiet before and after the words, keeping a short pause at each end.
    static void trim(SoundBuffer& s);

    // Records every line (or those whose file names are in `only`) into
    // `assets_dir`/voice. Fails, naming it, when the synthesiser is missing or a
    // line cannot be recorded or written.
    static bool run(const std::string& assets_dir, std::string& error, const std::vector<std::string>& only = {},
                    const std::string& program = PROGRAM);
};

} // namespace hv
