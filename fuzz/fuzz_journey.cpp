// journey.cfg: the config file, the JSON record inside it, the cleaning, and the
// merge with itself and with a blank log (which must never add anything up).
#include "FuzzSupport.h"
#include "engine/core/ConfigFile.h"
#include "game/economy/Journey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    hvfuzz::quiet_start();
    const std::string in = hvfuzz::bytes_of(data, size);
    hv::json raw;
    hv::ConfigFile file;
    if (file.parse(in)) {
        const hv::ConfigValue v = file.get_value("journey", "json");
        if (!hv::Json::parse(v.as_string(""), raw)) return 0;
    } else if (!hv::Json::parse(in, raw)) {
        // The bare JSON record too, so the fuzzer need not find the file's frame first.
        return 0;
    }
    const hv::Journey::Record r = hv::Journey::clean(raw);
    const hv::json once = hv::Journey::to_json(r);
    (void)hv::Json::dump(once);
    const hv::Journey::Record twice = hv::Journey::clean(once);
    if (hv::Journey::to_json(twice) != once) __builtin_trap();
    const hv::Journey::Record self = hv::Journey::merge(once, once);
    if (self.trips != r.trips || self.total_m != r.total_m) __builtin_trap();
    (void)hv::Journey::merge(raw, hv::Journey::to_json(hv::Journey::blank()));
    (void)hv::Journey::clock(r.total_seconds);
    return 0;
}
