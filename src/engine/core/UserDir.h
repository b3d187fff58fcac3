#pragma once
#include <string>
#include <vector>

namespace hv {

// The per-user folder: settings, ride progress, travel log, account, photos,
// downloaded updates. Names are relative ("photos/photo_3.png"); absolute names
// and ".." are refused, so no outside text can point elsewhere.
class UserDir {
public:
    static std::string root();
    // Full path for a relative name, or "" when the name is refused.
    static std::string path(const std::string& rel);
    static bool ensure(const std::string& rel_dir = "");
    static bool exists(const std::string& rel);
    static bool read(const std::string& rel, std::string& out);
    // Atomic; creates the parent folders. Secrets pass mode 0600.
    static bool write(const std::string& rel, const std::string& data, unsigned mode = 0644);
    static std::vector<std::string> list(const std::string& rel_dir);
    static bool remove(const std::string& rel);
};

} // namespace hv
