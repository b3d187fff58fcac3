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

    // How many kept-aside copies of one file are kept.
    static constexpr int KEEP_ASIDE = 5;
    // Keeps `data` (a file the game could not read) beside `rel` so that no later
    // save writes over it: "<rel>.bad", then "<rel>.bad2" up to "<rel>.bad5"; when
    // all are taken the oldest is replaced. A copy already kept is not kept twice.
    // Answers the name written, or "" when nothing could be written.
    static std::string keep_aside(const std::string& rel, const std::string& data);
    // Removes the temp files that writes cut short by a crash left in the folder.
    static int remove_stray_temps();
    // Called once at start: past a file-size limit the system would end the game
    // (SIGXFSZ) in the middle of a save; with the signal ignored the write fails
    // instead, is reported, and the old file stays whole. Then the stray temps go.
    static void prepare_for_saves();
};

} // namespace hv
