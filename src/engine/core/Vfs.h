#pragma once
#include <memory>
#include <string>
#include <vector>

namespace hv {

// Read-only virtual file system over the game's data and assets folders.
// Game paths look like "data/road.json" or "assets/models/car.glb". Sources are
// mounted at a mount point; a later mount replaces earlier files of the same
// path (that is how an installed update pack wins over the shipped files).
class Vfs {
public:
    class Source {
    public:
        virtual ~Source() = default;
        // `rel` is already normalised and relative to the mount point.
        virtual bool read(const std::string& rel, std::string& out) const = 0;
        virtual bool exists(const std::string& rel) const = 0;
        // The file's length in bytes, or -1 when unknown; lets a loader refuse a huge
        // file before reading it.
        virtual long long size(const std::string& /*rel*/) const { return -1; }
        // Names directly inside folder `rel` ("" is the top); folders end in '/'.
        virtual std::vector<std::string> list(const std::string& rel) const = 0;
        // A real file path for libraries that need one, or "" if the source has none.
        virtual std::string real_path(const std::string& /*rel*/) const { return ""; }
        virtual std::string describe() const = 0;
    };

    // The game's one file system.
    static Vfs& main();

    // Normalises a game path: '\' to '/', no "." parts, no duplicate slashes.
    // Absolute paths, drive letters and any ".." are refused (returns false).
    static bool normalize(const std::string& path, std::string& out);

    bool mount_dir(const std::string& real_dir, const std::string& mount_point);
    void mount(std::unique_ptr<Source> source, const std::string& mount_point);
    // Drops every mount whose source describes itself as `description`.
    void unmount(const std::string& description);
    void clear();
    size_t mount_count() const { return _mounts.size(); }

    bool read(const std::string& path, std::string& out) const;
    // As read, but a file longer than `max_bytes` is refused before it is read.
    bool read(const std::string& path, std::string& out, size_t max_bytes) const;
    // Length of the file that wins for `path`, or -1.
    long long size(const std::string& path) const;
    bool exists(const std::string& path) const;
    // Union of all mounts' entries of a folder, sorted, without duplicates.
    std::vector<std::string> list(const std::string& dir) const;
    // The real path of the file that wins for `path`, or "" (e.g. inside a pack).
    std::string real_path(const std::string& path) const;

private:
    struct Mount {
        std::string point; // normalised, "" for the top
        std::unique_ptr<Source> source;
    };
    // Finds the path relative to a mount, or false when the mount does not cover it.
    static bool relative_to(const Mount& m, const std::string& path, std::string& rel);
    std::vector<Mount> _mounts;
};

} // namespace hv
