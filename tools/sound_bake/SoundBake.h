#pragma once
// The sound bake: every sound file the game plays, made from fixed seeds into
// the assets folder's audio/, and a spectrogram of each for the listening sheet.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SoundDsp.h"

namespace hv {

class SoundBake {
public:
    struct Entry {
        std::string name; // the name the game knows it by ("car_low")
        bool ogg;         // Ogg Vorbis for the long loops, WAV for the rest
        bool loop;
        std::function<SoundBuffer()> make;
        // The file under the assets folder: "audio/car_low.wav".
        std::string file() const { return std::string(DIR) + "/" + name + (ogg ? ".ogg" : ".wav"); }
    };
    static constexpr const char* DIR = "audio";
    static constexpr uint64_t SEED = 20261231;

    static const std::vector<Entry>& entries();
    // Writes every sound under `assets_dir`/audio and, when `previews_dir` is not
    // empty, one spectrogram PNG per sound there. `only` limits the bake to the
    // named sounds (tests). On failure names the file in `error`.
    static bool run(const std::string& assets_dir, const std::string& previews_dir, std::string& error,
                    const std::vector<std::string>& only = {});
    // The bytes of one baked sound file.
    static bool file_bytes(const Entry& e, const SoundBuffer& s, std::string& out, std::string& error);
};

} // namespace hv
