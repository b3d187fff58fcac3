#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Vfs.h"

namespace hv {

// A resource pack: one file holding replacement data and asset files, laid
// over the game's folders so each file in it wins over the shipped one.
//
// Layout (little-endian):
//   header, 32 bytes: magic "HVPACK\x1a\n", u32 version (1), u32 file count,
//                     u64 table length in bytes, u64 length of the whole pack
//   table:  per file u16 path length, the path (UTF-8), u64 offset, u64 size
//   data:   the files' bytes, each at its offset from the start of the pack
// Paths are game paths ("data/road.json", "assets/models/car.glb") already in
// normal form, and only under "data/" and "assets/".
//
// The whole table is checked before anything is mounted: a pack that is cut
// short, has overlapping or out-of-range files, or a path that could point
// anywhere else is refused as a whole. A pack is only ever read, never run.
class ResourcePack : public Vfs::Source {
public:
    static constexpr char MAGIC[9] = "HVPACK\x1a\n";
    static constexpr uint32_t VERSION = 1;
    static constexpr size_t HEADER_SIZE = 32;
    static constexpr uint32_t MAX_FILES = 200000;
    static constexpr size_t MAX_PATH = 1024;
    static constexpr uint64_t MAX_TABLE = 64ull << 20;

    struct Entry {
        std::string path;
        uint64_t offset = 0;
        uint64_t size = 0;
    };

    ~ResourcePack() override;

    // Opens and checks a pack; null with `error` set when it is refused.
    static std::unique_ptr<ResourcePack> open(const std::string& real_path, std::string* error = nullptr);
    // Opens a pack and mounts it over the whole file system of `vfs`; logs the reason and
    // returns false when the pack is refused (nothing is mounted then).
    static bool mount(Vfs& vfs, const std::string& real_path);
    // A path as packs store it: normal form, under "data/" or "assets/", no control characters.
    static bool valid_path(const std::string& path);

    const std::vector<Entry>& entries() const { return _entries; }
    const std::string& file_path() const { return _path; }

    bool read(const std::string& rel, std::string& out) const override;
    bool exists(const std::string& rel) const override;
    long long size(const std::string& rel) const override;
    std::vector<std::string> list(const std::string& rel) const override;
    std::string describe() const override { return _path; }

private:
    ResourcePack() = default;
    bool load(const std::string& real_path, std::string& error);

    std::string _path;
    int _fd = -1;
    std::vector<Entry> _entries;
    std::map<std::string, size_t> _index;                  // path -> entry
    std::map<std::string, std::set<std::string>> _folders; // folder ("" top) -> names, folders end in '/'
};

} // namespace hv
