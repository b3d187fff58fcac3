#pragma once
#include <string>
#include <vector>

namespace hv {

// Plain file access on real paths. Every per-user file goes through write_atomic.
class Files {
public:
    static bool read(const std::string& path, std::string& out);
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
    static std::string join(const std::string& a, const std::string& b);
    static std::string dirname(const std::string& path);
    static std::string basename(const std::string& path);
};

} // namespace hv
