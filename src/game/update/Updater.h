#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Json.h"
#include "engine/core/Node.h"
#include "engine/core/Signal.h"

namespace hv {

class HttpRequest;
class SceneTree;

// The game's own release identity: data/build.json of the data folder (a mounted
// pack brings its own copy, which then wins).
struct BuildInfo {
    long long build = 0;
    std::string version = "dev";
    std::string base;
};

// Keeps an installed game current through resource packs downloaded into the
// update folder of the per-user folder. At launch `apply_installed` lays the
// recorded pack over the game's folders; the world makes one updater node in
// its boot to ask the update site whether a newer release exists, and the
// update dialog drives the download.
//
// The manifest is trusted only when it carries the maker's Ed25519 signature
// (see ManifestSigner); the pack is trusted through the manifest's length and
// SHA-256. Packs are data only: nothing downloaded is ever run.
class Updater : public Node {
public:
    // The folder in the per-user folder that holds the install record and packs.
    static constexpr const char* DIR = "update";
    static constexpr const char* RECORD = "installed.json";
    static constexpr const char* BUILD_PATH = "data/build.json";
    // The maker's manifest key, hexadecimal; a build sets its own with -DHV_UPDATE_PUBKEY.
    static const char* const DEFAULT_PUBLIC_KEY;
    static constexpr double CHECK_TIMEOUT_SEC = 30.0;
    // A download that receives nothing for this long is given up.
    static constexpr double STALL_SEC = 60.0;

    static constexpr const char* MSG_CANT_START = "Could not start the download.";
    static constexpr const char* MSG_NOT_FINISHED = "The download did not finish. Try again later.";
    static constexpr const char* MSG_DAMAGED = "The download was damaged, so it was not installed. Try again later.";
    static constexpr const char* MSG_CANT_SAVE = "The update could not be saved. Check the free space and try again.";

    Updater();
    ~Updater() override;

    // --- shared state, set at launch
    // The app's own identity, read before any pack is mounted.
    static BuildInfo base;
    // What runs: the mounted pack's identity, else the app's.
    static BuildInfo running;
    static bool pack_applied;
    // Set by `restart`: the program starts itself again once it has ended.
    static bool restart_wanted;

    static BuildInfo read_build();
    // The install record, or an empty object.
    static json read_state();
    // The launch step. Every native build counts as an exported one; `force`
    // exists for the web build, which never mounts on its own.
    static void apply_installed(bool force = false);
    // Removes every file in the update folder.
    static void clear_downloads();
    // "linux", "windows", "macos", "android", "web" or the system's name in lower case.
    static std::string platform_key();
    static std::string platform_key_for(const std::string& system_name);
    // "none", "web", "pack", "app" for a manifest against what runs and the app's own identity.
    static std::string decide(const json& site, const BuildInfo& now, const BuildInfo& app,
                              const std::string& platform);
    // Ends the game; on the desktop systems it starts again afterwards.
    static void restart(SceneTree* tree);
    // The page script that reloads the web build's page.
    static std::string reload_js();
    // The manifest beside a web page: its address without fragment and query, cut
    // back to its folder, then "/update/version.json". "" unless an http(s) address.
    static std::string page_manifest_url(const std::string& page_address);

    // --- per updater node
    // The manifest's address; "" when no update site is set, and then a check
    // asks nothing and reports "error".
    std::string url;
    std::string public_key = DEFAULT_PUBLIC_KEY;
    // The platform whose row is used; the running system's unless a test sets it.
    std::string platform = platform_key();
    double stall_sec = STALL_SEC;
    // Seconds since 1970 for the check's cache-breaking query; injectable for tests.
    std::function<long long()> unix_time;

    // The last manifest read (its signed body), {} before the first answer.
    json remote = json::object();
    // "none", "error", "pack", "app" or "web" after every check.
    std::string kind = "none";
    bool busy() const { return _busy; }
    bool downloading() const { return _busy && _downloading; }

    Signal<std::string> checked;
    // Bytes received and the expected total, every frame while a download runs.
    Signal<long long, long long> progress;
    // Once per download that was not cancelled: ok, and the player's message when not.
    Signal<bool, std::string> finished;

    // Asks the site for its manifest.
    void check();
    // This platform's row of the manifest, or {}.
    json entry() const;
    // The address of a file the manifest names.
    std::string file_url(const std::string& name) const;
    // The address to open for a new app: the row's `app`, else the manifest's `page`.
    std::string app_url() const;
    // The paths the download writes.
    std::string pack_path() const;
    std::string part_path() const { return pack_path() + ".part"; }
    void download();
    // Stops what runs; a partial download goes. No `finished` follows.
    void cancel();

    void process(double dt) override;

private:
    void _on_manifest(int result, int status, const std::string& body);
    void _on_pack(int result, int status);
    void _fail(const std::string& message);

    std::unique_ptr<HttpRequest> _http;
    int _request = -1;
    bool _busy = false;
    bool _downloading = false;
    json _row = json::object();
    std::string _final, _part;
    long long _done = 0, _total = -1, _seen = 0;
    double _quiet = 0.0;
};

} // namespace hv
