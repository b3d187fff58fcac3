#pragma once
#include <string>

namespace hv {

// The player's folder in the browser: an IndexedDB-backed folder (IDBFS) in the
// page's virtual file system. mount() starts loading what an earlier visit saved;
// the game must not read its files until ready(). Every finished write (temp file,
// then rename) calls changed(), which copies the folder's new state to IndexedDB in
// one transaction, so a closed tab keeps either the old file or the new one.
// On the desktop the folder is a plain folder: ready() is always true and the rest
// does nothing.
class WebUserStore {
public:
    static void mount(const std::string& dir);
    static bool ready();
    // Whether loading failed (the game then runs with an empty folder it cannot keep).
    static bool failed();
    static void changed();
};

} // namespace hv
