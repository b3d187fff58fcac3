/*
 * Keeps the player's folder in the browser's IndexedDB through Emscripten's IDBFS. mount() starts
 * one load from storage into memory, ready() and failed() report how it went, and changed() asks
 * for a copy the other way. On other platforms the same methods do nothing and report a folder
 * that is ready.
 */
#include "engine/core/WebUserStore.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

// State lives on the JavaScript side (Module.hvStore) because the IndexedDB calls
// answer in later turns of the browser's event loop.
EM_JS(void, hv_store_mount, (const char* dir), {
    var path = UTF8ToString(dir);
    var st = Module.hvStore = {ready : false, failed : false, busy : false, again : false};
    try {
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        st.failed = true;
        // Set on failure too, so a caller waiting for ready() goes on and can then ask failed().
        st.ready = true;
        return;
    }
    FS.syncfs(true, function(err) {
        if (err) st.failed = true;
        st.ready = true;
    });
    st.flush = function() {
        // One copy runs at a time. Three changes during a running copy set the same flag and cause
        // one further copy, which picks up all of them.
        if (st.busy) {
            st.again = true;
            return;
        }
        st.busy = true;
        FS.syncfs(false, function(err) {
            // Cleared before `again` is looked at; otherwise the flush below would only queue
            // itself once more.
            st.busy = false;
            if (err) console.warn("user: could not keep the saved files in the browser's storage");
            if (st.again) {
                st.again = false;
                st.flush();
            }
        });
    };
    // A tab closed right after a save: whatever is still waiting goes now.
    window.addEventListener("pagehide", function() {
        if (st.again || !st.busy) st.flush();
    });
});
EM_JS(int, hv_store_ready, (), { return Module.hvStore && Module.hvStore.ready ? 1 : 0; });
EM_JS(int, hv_store_failed, (), { return Module.hvStore && Module.hvStore.failed ? 1 : 0; });
// Copying out also deletes stored files that are absent from memory, so this does nothing while
// the folder is still loading or after loading failed.
EM_JS(void, hv_store_flush, (), {
    if (Module.hvStore && Module.hvStore.ready && !Module.hvStore.failed) Module.hvStore.flush();
});

namespace hv {

void WebUserStore::mount(const std::string& dir) {
    if (!Files::make_dirs(dir)) {
        Log::warning("user: could not make the saved-files folder " + dir);
        return;
    }
    hv_store_mount(dir.c_str());
}

bool WebUserStore::ready() { return hv_store_ready() != 0; }
bool WebUserStore::failed() { return hv_store_failed() != 0; }
void WebUserStore::changed() { hv_store_flush(); }

} // namespace hv

#else

namespace hv {

void WebUserStore::mount(const std::string&) {}
bool WebUserStore::ready() { return true; }
bool WebUserStore::failed() { return false; }
void WebUserStore::changed() {}

} // namespace hv

#endif
