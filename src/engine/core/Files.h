#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// Plain file access on real paths. Every per-user file goes through write_atomic.
class Files {
public:
    // Regular files only: a FIFO, a device or a folder is refused at once (never
    // waited on), and so is a file larger than `max_bytes` (checked before reading).
    static bool read(const std::string& path, std::string& out, size_t max_bytes = SIZE_MAX);
    // Opens `path` for reading when it is a regular file, without blocking on a FIFO;
    // -1 otherwise. The caller closes the descriptor.
    static int open_regular(const std::string& path);
    static bool exists(const std::string& path);
    static bool is_dir(const std::string& path);
    static long long size(const std::string& path); // -1 when missing
    // Writes to a temp file beside `path`, flushes, fsyncs and renames it over
    // `path`. On any failure the old file is untouched and false is returned.
    static bool write_atomic(const std::string& path, const std::string& data, unsigned mode = 0644);
    // Creates the folder and its parents.
    static bool make_dirs(const std::string& path);
    // Names of the entries of a folder (files and folders, no "." or ".."), sorted.
    static std::vector<std::string> list(const std::string& dir);
    static bool remove(const std::string& path);
    // Removes a folder with everything in it.
    static bool remove_tree(const std::string& path);
    // Removes temp files an interrupted write_atomic left in `dir` (names ending in
    // ".tmp" and digits); answers how many went.
    static int remove_stray_temps(const std::string& dir);
    static std::string join(const std::string& a, const std::string& b);
    static std::string dirname(const std::string& path);
    static std::string basename(const std::string& path);
};

} // namespace hv
