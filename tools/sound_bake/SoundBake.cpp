/*
 * Holds the table of sounds and bakes them in table order: an entry's closure synthesises a
 * buffer, file_bytes encodes it as WAV or Ogg, and run writes the bytes and, on request, a
 * spectrogram of the same buffer. The entry's name is also its file name and the key that `only`
 * is matched against, and outside the steps it feeds the noise seed, so a rename can change the
 * samples too. The first failure ends the bake and leaves the files already written in place.
 */
#include "SoundBake.h"

#include <algorithm>

#include "SoundFile.h"
#include "SoundSynth.h"
#include "Spectrogram.h"
#include "engine/core/Files.h"

namespace hv {

namespace {

// Each sound draws its noise from a seed of its own, so adding a sound never
// changes another.
uint64_t seed_of(const std::string& name) {
    // An FNV-1a style hash written out by hand, because std::hash may differ between standard
    // libraries and the seeds must not. The multiplication wraps modulo 2^64 on purpose.
    uint64_t h = SoundBake::SEED ^ 1469598103934665603ULL;
    // Read as unsigned so that a byte above 127 is not sign-extended over the upper bits of the
    // hash.
    for (unsigned char c : name)
        h = (h ^ c) * 1099511628211ULL;
    return h;
}

SoundBake::Entry wav(const std::string& name, bool loop, SoundBuffer (*fn)(uint64_t)) {
    // Captured by value, since the closure lives on in the static list after this call returns.
    return {name, false, loop, [name, fn]() { return fn(seed_of(name)); }};
}

SoundBake::Entry ogg(const std::string& name, std::function<SoundBuffer(uint64_t)> fn) {
    return {name, true, true, [name, fn]() { return fn(seed_of(name)); }};
}

} // namespace

const std::vector<SoundBake::Entry>& SoundBake::entries() {
    using namespace SoundSynth;
    // Built once, on the first call; the returned reference stays valid until the program exits.
    static const std::vector<Entry> list = [] {
        std::vector<Entry> v = {
            wav("car_low", true, car_low),
            wav("car_high", true, car_high),
            wav("bike_low", true, bike_low),
            wav("bike_high", true, bike_high),
            wav("start_car", false, start_car),
            wav("start_bike", false, start_bike),
            wav("horn_car", true, horn_car),
            wav("horn_bike", true, horn_bike),
            wav("horn_air", true, horn_air),
            wav("horn_bulb", true, horn_bulb),
            wav("horn_bell", true, horn_bell),
            wav("horn_tune", true, horn_tune),
            wav("roll", true, roll),
            wav("loader", true, loader),
            wav("beep", true, beep),
            wav("click", false, click),
            wav("shutter", false, shutter),
            wav("crash", false, crash),
            wav("thud", false, thud),
            wav("door_open", false, door_open),
            wav("door_close", false, door_close),
            wav("stand", false, stand),
            wav("whoosh", false, whoosh),
            wav("rockfall", false, rockfall),
            wav("thunder_1", false, thunder_near),
            wav("thunder_2", false, thunder_far),
            wav("temple_bell", false, temple_bell),
            wav("fire", true, fire),
            ogg("wind", wind),
            ogg("birdsong", birdsong),
            ogg("rain", [](uint64_t s) { return rain(s, false); }),
            ogg("rain_heavy", [](uint64_t s) { return rain(s, true); }),
            ogg("temple_1", [](uint64_t s) { return temple_track(s, 0); }),
            ogg("temple_2", [](uint64_t s) { return temple_track(s, 1); }),
            ogg("temple_3", [](uint64_t s) { return temple_track(s, 2); }),
        };
        // All four steps receive the seed of "step", not of their own names, so the number i is
        // the one thing that differs between the calls.
        for (int i = 1; i <= 4; ++i) {
            const std::string name = "step_" + std::to_string(i);
            v.push_back({name, false, false, [name, i]() { return step(seed_of("step"), i); }});
        }
        return v;
    }();
    return list;
}

bool SoundBake::file_bytes(const Entry& e, const SoundBuffer& s, std::string& out, std::string& error) {
    if (!e.ogg) {
        out = SoundFile::wav_bytes(s);
        return true;
    }
    // The mask keeps the serial within 31 bits, so it stays non-negative when ogg_bytes casts it
    // to int.
    return SoundFile::ogg_bytes(s, 0.45f, uint32_t(seed_of(e.name) & 0x7fffffff), out, error);
}

bool SoundBake::run(const std::string& assets_dir, const std::string& previews_dir, std::string& error,
                    const std::vector<std::string>& only) {
    if (assets_dir.empty()) {
        error = "no output folder";
        return false;
    }
    const std::string audio = Files::join(assets_dir, DIR);
    if (!Files::make_dirs(audio)) {
        error = audio + ": cannot make the folder";
        return false;
    }
    if (!previews_dir.empty() && !Files::make_dirs(previews_dir)) {
        error = previews_dir + ": cannot make the folder";
        return false;
    }
    for (const Entry& e : entries()) {
        // An empty `only` bakes the whole table; a name in it that matches no entry is passed over
        // without an error.
        if (!only.empty() && std::find(only.begin(), only.end(), e.name) == only.end()) continue;
        const SoundBuffer s = e.make();
        std::string bytes, why;
        if (!file_bytes(e, s, bytes, why)) {
            error = e.file() + ": " + why;
            return false;
        }
        // Joined to assets_dir and not to `audio`, because file() already starts with "audio/".
        if (!Files::write_atomic(Files::join(assets_dir, e.file()), bytes)) {
            error = e.file() + ": cannot write";
            return false;
        }
        if (!previews_dir.empty()) {
            // Drawn from the synthesised samples, so the picture does not show what the Vorbis
            // encoding changes.
            const std::string pic = Spectrogram::png(s, e.loop);
            if (pic.empty() || !Files::write_atomic(Files::join(previews_dir, e.name + ".png"), pic)) {
                error = e.name + ".png: cannot write the spectrogram";
                return false;
            }
        }
    }
    return true;
}

} // namespace hv
