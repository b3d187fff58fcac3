#pragma once
#include <string>

namespace hv {

// The update site the service can offer beside the account and the relay: the
// files of one folder (what make_pack writes: version.json and the packs) under
// "/hillvane/update/", so a game pointed at ".../hillvane/update/version.json"
// finds its manifest and the packs the manifest names beside it. Only plain
// names inside the folder are served: no "..", no dot files, no absolute or
// percent-encoded paths, and nothing a link leads out of the folder to.
class UpdateFolder {
public:
    static constexpr const char* PREFIX = "/hillvane/update/";
    // Files past this size are not read into memory; packs are far smaller.
    static constexpr long long MAX_FILE = 256ll << 20;

    struct File {
        int status = 404;
        std::string body;
        std::string type = "application/json; charset=utf-8";
    };

    // False with `error` set when `dir` is not a folder.
    bool open(const std::string& dir, std::string& error);
    bool is_open() const { return !_root.empty(); }
    const std::string& root() const { return _root; }

    // Whether `path` (a request target without its query) asks for an update file.
    static bool wants(const std::string& path);
    // The relative name a request path asks for, or "" when it is not a safe one.
    static std::string name_of(const std::string& path);
    // The file at `path`, or a 404 (a name refused, missing, or not inside the folder).
    File get(const std::string& path) const;

private:
    std::string _root; // the folder's real path, without a trailing slash
};

} // namespace hv
