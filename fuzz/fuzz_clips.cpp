// assets/anim/clips.bin: the clip file reader, then sampling every clip it accepts.
#include "FuzzSupport.h"
#include "game/people/ClipFile.h"
#include "game/people/Clips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hvfuzz::quiet_start();
    hv::ClipMap clips;
    std::string why;
    if (!hv::ClipFile::read(hvfuzz::bytes_of(data, size), clips, why)) return 0;
    for (const auto& [name, clip] : clips)
        for (float phase : {0.0f, 0.37f, 0.999f, 1.0f})
            (void)hv::Clips::sample(clip, phase, phase > 0.5f);
    (void)hv::ClipFile::write(clips);
    return 0;
}
