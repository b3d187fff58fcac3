#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// Builds a resource pack (see ResourcePack.h) from files in memory or on disk.
// The pack is streamed to a temp file beside the target and renamed over it,
// so a failed build never leaves a torn pack.
class ResourcePackWriter {
public:
    // Each returns false (with error() set) for a path a pack may not hold or one added twice.
    bool add_bytes(const std::string& path, const std::string& bytes);
    bool add_file(const std::string& path, const std::string& real_path);
    // Every regular file under `real_dir`, stored under its path relative to the folder
    // (so the folder holds "data/..." and "assets/..."). Symbolic links are skipped.
    bool add_folder(const std::string& real_dir);

    bool write(const std::string& out_path);

    size_t file_count() const { return _items.size(); }
    uint64_t written_size() const { return _written; }
    const std::string& error() const { return _error; }

private:
    struct Item {
        std::string path;
        std::string real_path; // "" when the bytes are in memory
        std::string bytes;
        uint64_t size = 0;
    };
    bool add(Item item);
    bool walk(const std::string& real_dir, const std::string& rel);

    std::vector<Item> _items;
    std::string _error;
    uint64_t _written = 0;
};

} // namespace hv
