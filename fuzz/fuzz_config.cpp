// A settings-style file (settings.cfg, progress.cfg, journey.cfg): strict and
// salvaging reads, the settings table reading it, and the writer's text, which
// must always read back to the same values.
#include "FuzzSupport.h"
#include "engine/core/ConfigFile.h"
#include "game/core/GameSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hvfuzz::quiet_start();
    const std::string in = hvfuzz::bytes_of(data, size);
    std::vector<std::string> skipped;
    for (bool salvage : {false, true}) {
        hv::ConfigFile file;
        if (!file.parse(in, nullptr, salvage ? &skipped : nullptr)) continue;
        hv::GameSettings settings;
        settings.read(file);
        settings.write(file);
        const std::string text = file.to_text();
        size_t keys = 0;
        for (const std::string& s : file.sections())
            keys += file.section_keys(s).size();
        // Near the caps the settings' own keys may tip a file over them.
        if (keys + 100 > hv::ConfigFile::MAX_KEYS || file.sections().size() + 20 > hv::ConfigFile::MAX_SECTIONS)
            continue;
        hv::ConfigFile back;
        if (!back.parse(text)) __builtin_trap();
        if (back.to_text() != text) __builtin_trap();
        for (const std::string& s : file.sections())
            for (const std::string& k : file.section_keys(s))
                (void)file.get_value(s, k).to_text();
    }
    return 0;
}
