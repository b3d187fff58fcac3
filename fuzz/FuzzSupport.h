#pragma once
// What every fuzz target shares: the log kept quiet, a per-user folder of its own,
// and a file system source in memory so the loaders read the fuzzer's bytes exactly
// as they read the game's data folder.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"

namespace hvfuzz {

class MemorySource : public hv::Vfs::Source {
public:
    std::map<std::string, std::string> files;
    bool read(const std::string& rel, std::string& out) const override {
        auto it = files.find(rel);
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
    bool exists(const std::string& rel) const override { return files.count(rel) > 0; }
    long long size(const std::string& rel) const override {
        auto it = files.find(rel);
        return it == files.end() ? -1 : static_cast<long long>(it->second.size());
    }
    std::vector<std::string> list(const std::string&) const override { return {}; }
    std::string describe() const override { return "fuzz-memory"; }
};

// Mounts one memory source at "data" (once) and hands it back for each input.
inline MemorySource& data_folder() {
    static MemorySource* source = [] {
        auto s = std::make_unique<MemorySource>();
        MemorySource* raw = s.get();
        hv::Vfs::main().mount(std::move(s), "data");
        return raw;
    }();
    return *source;
}

// Once per process: no log output, and a scratch per-user folder.
inline void quiet_start() {
    static bool done = [] {
        hv::Log::set_hook([](hv::Log::Level, const std::string&) {});
        hv::Log::set_quiet(true);
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/hvfuzz.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (char* p = ::mkdtemp(buf.data())) ::setenv("HILLVANE_USER_DIR", p, 1);
        return true;
    }();
    (void)done;
}

inline std::string bytes_of(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Splits an input at its first NUL byte: two files in one input.
inline void split_two(const std::string& in, std::string& a, std::string& b) {
    const size_t at = in.find('\0');
    a = in.substr(0, at);
    b = at == std::string::npos ? std::string() : in.substr(at + 1);
}

// A few query points taken from the input's own bytes, so the fuzzer steers them.
inline std::vector<float> points_from(const std::string& in, size_t count) {
    std::vector<float> out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v * 131u + static_cast<uint8_t>(in.empty() ? 0 : in[(i * 4 + k) % in.size()]);
        out.push_back(static_cast<float>(v % 30000u) - 1000.0f);
    }
    return out;
}

} // namespace hvfuzz
