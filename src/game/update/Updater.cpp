/*
 * Checks an update site for a newer build, downloads its resource pack and mounts that pack at the
 * next launch. At launch apply_installed() reads the install record, checks the pack it names and
 * mounts it over the app's files. Later check() fetches the manifest and decide() turns it into
 * `kind`, which download() requires to be "pack". A finished pack is compared with the manifest,
 * moved into place and recorded for the following launch. process() must run each frame, since it
 * polls the requests, reports progress and ends stalled downloads.
 */
#include "game/update/Updater.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/ResourcePack.h"
#include "engine/core/SceneTree.h"
#include "engine/core/UserDir.h"
#include "engine/core/Vfs.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/ManifestSigner.h"
#include "engine/net/Sha256.h"

#ifndef HV_UPDATE_PUBKEY
#define HV_UPDATE_PUBKEY ""
#endif

namespace hv {

// Shared by all updaters and filled by apply_installed(); until then both identities hold their
// defaults, which _on_manifest() takes as a sign to read the build file itself.
BuildInfo Updater::base;
BuildInfo Updater::running;
bool Updater::pack_applied = false;
bool Updater::restart_wanted = false;
const char* const Updater::DEFAULT_PUBLIC_KEY = HV_UPDATE_PUBKEY;

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The record names its pack by a full path; only a pack lying in the update folder
// itself is taken, so an edited record cannot lay some other file over the game.
bool pack_in_update_folder(const std::string& file) {
    // A bare name that is hidden or lacks the pack ending is refused first; then the folder part
    // must equal the update folder's path exactly, so a pack in a subfolder fails as well.
    const std::string name = Files::basename(file);
    if (name.empty() || name[0] == '.' || !ends_with(name, ".pck")) return false;
    return Files::dirname(file) == UserDir::path(Updater::DIR);
}

// A pack is only trusted when it is still the file that passed the download's check.
bool matches_record(const std::string& file, const json& record, std::string& why) {
    // A record without a size yields -1, which skips the size comparison; the digest is still
    // required.
    const long long want_size = Json::integer(record, "size", -1);
    const long long have_size = Files::size(file);
    if (want_size >= 0 && have_size != want_size) {
        why = strf("its size is %lld, the record says %lld", have_size, want_size);
        return false;
    }
    // Hexadecimal digits may be recorded in capitals, so they are lowered before the plain text
    // comparison below.
    std::string want = Json::str(record, "sha256");
    for (char& c : want)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (want.size() != 64) {
        why = "the record has no digest";
        return false;
    }
    std::string have;
    if (!Sha256::file_hex(file, have)) {
        why = "it cannot be read";
        return false;
    }
    if (have != want) {
        why = "its digest differs from the record's";
        return false;
    }
    return true;
}

} // namespace

// An unreadable or malformed file gives the defaults, build 0 and version "dev". What it returns
// depends on what is mounted at the time of the call.
BuildInfo Updater::read_build() {
    BuildInfo b;
    std::string text;
    json j;
    if (!Vfs::main().read(BUILD_PATH, text) || !Json::parse(text, j) || !j.is_object()) return b;
    b.build = Json::integer(j, "build", 0);
    b.version = Json::str(j, "version", "");
    b.base = Json::str(j, "base", "");
    return b;
}

json Updater::read_state() {
    std::string text;
    json j;
    if (!UserDir::read(std::string(DIR) + "/" + RECORD, text) || !Json::parse(text, j) || !j.is_object())
        return json::object();
    return j;
}

// The install record lives in this folder too, so it goes with the packs and the next launch finds
// nothing to apply. Subfolders are left alone.
void Updater::clear_downloads() {
    const std::string dir = UserDir::path(DIR);
    if (dir.empty() || !Files::is_dir(dir)) return;
    for (const std::string& name : Files::list(dir)) {
        const std::string p = Files::join(dir, name);
        if (!Files::is_dir(p)) Files::remove(p);
    }
}

// The order matters: the app's identity is read before mounting, because a mounted pack's build
// file hides the app's own. Any failure after a record is found clears the downloads and leaves
// the app running as shipped.
void Updater::apply_installed(bool force) {
    base = read_build();
    running = base;
    pack_applied = false;
#ifdef __EMSCRIPTEN__
    if (!force) return;
#else
    (void)force;
#endif
    const json record = read_state();
    if (record.empty()) return;

    const std::string file = Json::str(record, "file");
    // The pack must be strictly newer than the app and made for the same base. After the app
    // itself is updated to build 12, a recorded pack of build 12 or lower is dropped.
    const bool usable = Json::integer(record, "build", 0) > base.build && Json::str(record, "base") == base.base &&
                        pack_in_update_folder(file) && Files::exists(file) && !Files::is_dir(file);
    if (!usable) {
        Log::info("update: the app is as new as the downloaded pack (or it is gone) - clearing it");
        clear_downloads();
        return;
    }
    // Older packs and broken downloads go; the record and its pack stay.
    const std::string dir = UserDir::path(DIR);
    for (const std::string& name : Files::list(dir)) {
        const std::string p = Files::join(dir, name);
        if (p != file && (ends_with(name, ".pck") || ends_with(name, ".part"))) Files::remove(p);
    }
    std::string why;
    // The digest is taken again at every launch that gets this far, so a file changed since its
    // download is caught before it is mounted.
    if (!matches_record(file, record, why)) {
        Log::warning(
            strf("update: %s does not match its install record (%s) - clearing it", file.c_str(), why.c_str()));
        clear_downloads();
        return;
    }
    if (!ResourcePack::mount(Vfs::main(), file)) {
        Log::warning(strf("update: could not load %s - clearing it", file.c_str()));
        clear_downloads();
        return;
    }
    pack_applied = true;
    // Read again through the file system that now includes the pack, so this yields the pack's
    // identity while `base` keeps the app's.
    running = read_build();
    Log::info(strf("update: running build %lld (%s) from %s", running.build, running.version.c_str(), file.c_str()));
}

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Searching backwards from position 0 can only match at the very start, so this is a prefix test.
bool full_address(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

// Android is tested ahead of Linux because its compilers define both macros; the other way round
// it would be reported as Linux.
const char* system_name() {
#if defined(__EMSCRIPTEN__)
    return "Web";
#elif defined(__ANDROID__)
    return "Android";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__APPLE__)
    return "macOS";
#elif defined(__FreeBSD__)
    return "FreeBSD";
#elif defined(__linux__)
    return "Linux";
#else
    return "Unknown";
#endif
}

} // namespace

Updater::Updater() : Node("Updater"), _http(std::make_unique<HttpRequest>()) {
    unix_time = []() { return static_cast<long long>(std::time(nullptr)); };
}

// Defined here, where HttpRequest is a complete type; the header only declares it, and the owning
// pointer needs the full type to delete it.
Updater::~Updater() = default;

// The BSD systems share the Linux row of the manifest.
std::string Updater::platform_key_for(const std::string& name) {
    if (name == "Web") return "web";
    if (name == "Android") return "android";
    if (name == "Windows") return "windows";
    if (name == "Linux" || name == "FreeBSD" || name == "NetBSD" || name == "OpenBSD" || name == "BSD") return "linux";
    if (name == "macOS") return "macos";
    return lower(name);
}

std::string Updater::platform_key() { return platform_key_for(system_name()); }

// Tests run from the cheapest update to the dearest. With build 12 running, a site at 12 gives
// "none"; at 13 it gives "pack" if the bases match and the row names a pack, and otherwise "app"
// if there is something to open.
std::string Updater::decide(const json& site, const BuildInfo& now, const BuildInfo& app, const std::string& platform) {
    if (!site.is_object() || site.empty() || Json::integer(site, "build", 0) <= now.build) return "none";
    if (platform == "web") return "web";
    const auto it = site.find(platform);
    if (it == site.end() || !it->is_object() || it->empty()) return "none";
    const json& row = *it;
    // Compared with the app's own base, not the running pack's, since a pack is laid over the
    // app's files.
    if (Json::str(site, "base") == app.base && !Json::str(row, "pck").empty()) return "pack";
    // A new app is offered by its download, or by the release page when the row names none.
    if (!Json::str(row, "app").empty() || !Json::str(site, "page").empty()) return "app";
    return "none";
}

// Only sets a flag and asks the tree to quit; starting again is left to whoever reads the flag
// after the end. On the web and Android the flag stays false.
void Updater::restart(SceneTree* tree) {
    const std::string name = system_name();
    restart_wanted = name == "Windows" || name == "Linux" || name == "macOS" || name == "FreeBSD";
    if (tree) tree->quit();
}

std::string Updater::reload_js() { return "window.location.reload();"; }

// A page at /play/index.html?a=1#b gives /play/update/version.json on the same host.
std::string Updater::page_manifest_url(const std::string& page_address) {
    std::string a = page_address.substr(0, page_address.find('#'));
    a = a.substr(0, a.find('?'));
    if (!full_address(a)) return "";
    // Spaces, control characters, quotes and backslashes make the whole address count as unusable.
    for (char c : a)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '"' || c == '\\') return "";
    // Marks where the host begins, so that the slashes of "://" are not mistaken for the end of a
    // folder.
    const size_t host = a.find("://") + 3;
    const size_t slash = a.rfind('/');
    // A bare site address has no folder to cut back to.
    if (slash != std::string::npos && slash >= host) a = a.substr(0, slash);
    if (a.size() <= host) return "";
    return a + "/update/version.json";
}

// One request runs at a time, so a call during a check or a download does nothing. Every check
// that does start ends in `checked`, unless it is cancelled.
void Updater::check() {
    if (_busy) return;
    if (url.empty()) {
        kind = "error";
        Log::info("update: no update site is set");
        checked.emit(kind);
        return;
    }
    _busy = true;
    _downloading = false;
    // The time makes each address different, so a cached manifest is not served again. It is
    // joined with "&" when the address already has a query.
    const std::string address =
        url + (url.find('?') == std::string::npos ? "?" : "&") + "t=" + std::to_string(unix_time ? unix_time() : 0);
    HttpRequest::Options o;
    o.timeout_sec = CHECK_TIMEOUT_SEC;
    o.connect_timeout_sec = CHECK_TIMEOUT_SEC;
    o.max_body = 1u << 20; // a manifest is a few hundred bytes
    _request = _http->request(address, o,
                              [this](const HttpRequest::Response& r) { _on_manifest(r.result, r.status, r.body); });
    // A negative number means that no request was started; the busy mark must be taken back or
    // every later check would return at once.
    if (_request < 0) {
        _busy = false;
        kind = "error";
        checked.emit(kind);
    }
}

// The busy mark is cleared before `checked` is emitted, so a listener can call download() straight
// from the signal.
void Updater::_on_manifest(int result, int status, const std::string& body) {
    _busy = false;
    _request = -1;
    if (result != HttpRequest::OK || status != 200) {
        kind = "error";
        Log::info(strf("update: could not ask the site (result %d, HTTP %d)", result, status));
        checked.emit(kind);
        return;
    }
    // Only the maker's signature makes a manifest count; anything else is
    // dropped before a byte of any pack is asked for.
    std::string text, why;
    // From here on only `text`, the part the signature covers, is used and not the raw body.
    if (!ManifestSigner::open(body, public_key, text, why)) {
        kind = "error";
        Log::warning(strf("update: the site's manifest was refused: %s", why.c_str()));
        checked.emit(kind);
        return;
    }
    json j;
    // A signed text that is not a JSON object becomes an empty one, for which decide() answers
    // "none".
    remote = Json::parse(text, j) && j.is_object() ? j : json::object();
    const BuildInfo now = running.build || !running.base.empty() ? running : read_build();
    const BuildInfo app = base.build || !base.base.empty() ? base : read_build();
    kind = decide(remote, now, app, platform);
    Log::info(strf("update: site has build %lld, this game %lld -> %s", Json::integer(remote, "build", 0), now.build,
                   kind.c_str()));
    checked.emit(kind);
}

json Updater::entry() const {
    const auto it = remote.find(platform);
    if (it == remote.end() || !it->is_object()) return json::object();
    return *it;
}

// A bare name is taken to lie beside the manifest: its address is cut at the last slash and the
// name put after it.
std::string Updater::file_url(const std::string& name) const {
    if (full_address(name)) return name;
    const size_t slash = url.rfind('/');
    return (slash == std::string::npos ? url : url.substr(0, slash)) + "/" + name;
}

std::string Updater::app_url() const {
    const std::string app = Json::str(entry(), "app");
    if (!app.empty()) return file_url(app);
    return Json::str(remote, "page");
}

// The build number is part of the name, so build 42 is stored as game-42.pck and different builds
// do not overwrite each other.
std::string Updater::pack_path() const {
    return Files::join(UserDir::path(DIR), strf("game-%lld.pck", Json::integer(remote, "build", 0)));
}

// Does nothing unless the last check answered "pack". The bytes go to a ".part" file, which gets
// its final name only after it has been checked.
void Updater::download() {
    if (_busy || kind != "pack") return;
    // A copy of the row is kept, so the finished file is compared with the same values the
    // download began with.
    _row = entry();
    const std::string dir = UserDir::path(DIR);
    Files::make_dirs(dir);
    _final = pack_path();
    _part = _final + ".part";
    Files::remove(_part);
    _busy = true;
    _downloading = true;
    _done = 0;
    _seen = 0;
    _total = -1;
    _quiet = 0.0;
    HttpRequest::Options o;
    // No time limit is set, as a large pack may rightly take long; process() watches for silence
    // instead.
    o.download_path = _part;
    // The second callback only notes the counts; process() passes them on once per frame.
    _request = _http->request(
        file_url(Json::str(_row, "pck")), o, [this](const HttpRequest::Response& r) { _on_pack(r.result, r.status); },
        [this](long long done, long long total) {
            _done = done;
            _total = total;
        });
    if (_request < 0) {
        _busy = false;
        _downloading = false;
        finished.emit(false, MSG_CANT_START);
    }
}

// The partial file goes before the signal, so a listener that starts a new download at once does
// not lose its file.
void Updater::_fail(const std::string& message) {
    Files::remove(_part);
    finished.emit(false, message);
}

// The state is reset first, so a listener to `finished` may start another download.
void Updater::_on_pack(int result, int status) {
    _busy = false;
    _downloading = false;
    _request = -1;
    if (result != HttpRequest::OK || status != 200) {
        Log::info(strf("update: the download did not finish (result %d, HTTP %d)", result, status));
        _fail(MSG_NOT_FINISHED);
        return;
    }
    const long long want_size = Json::integer(_row, "size", 0);
    const std::string want = lower(Json::str(_row, "sha256"));
    std::string have;
    // A size is compared only if the row gives one, whereas a missing digest always fails. The
    // short-circuit also spares hashing a file whose length is already wrong.
    const bool size_ok = !_row.contains("size") || Files::size(_part) == want_size;
    if (!size_ok || want.empty() || !Sha256::file_hex(_part, have) || have != want) {
        Log::info("update: the downloaded pack does not match the manifest - removed");
        _fail(MSG_DAMAGED);
        return;
    }
    // Only a pack that is both in place and recorded counts as installed; when
    // either step fails the player is told, and nothing half-done is left behind.
    Files::remove(_final);
    // The old file is removed beforehand because on Windows rename() does not replace an existing
    // one.
    if (std::rename(_part.c_str(), _final.c_str()) != 0) {
        Log::warning(strf("update: could not move the pack to %s", _final.c_str()));
        _fail(MSG_CANT_SAVE);
        return;
    }
    // matches_record() reads these fields at the next launch, so their names must agree with it.
    // The digest and size are those of the file on disk.
    json rec = {{"build", Json::integer(remote, "build", 0)},
                {"version", Json::str(remote, "version")},
                {"base", Json::str(remote, "base")},
                {"file", _final},
                {"sha256", have},
                {"size", Files::size(_final)}};
    // Written last, so a record never names a pack that has not yet been moved into place.
    if (!UserDir::write(std::string(DIR) + "/" + RECORD, Json::dump(rec, 2))) {
        Log::warning("update: could not write the install record - the pack is not installed");
        Files::remove(_final);
        finished.emit(false, MSG_CANT_SAVE);
        return;
    }
    Log::info(strf("update: build %lld is installed and runs from the next start", Json::integer(remote, "build", 0)));
    finished.emit(true, "");
}

void Updater::cancel() {
    if (_request >= 0) _http->cancel(_request);
    _request = -1;
    // Remembered before the flags are cleared, because only a download leaves a partial file to
    // remove.
    const bool was_download = _downloading;
    _busy = false;
    _downloading = false;
    if (was_download && !_part.empty()) Files::remove(_part);
}

void Updater::process(double dt) {
    // Polling comes first, so the tests below work with the state and byte counts it leaves
    // behind.
    _http->poll();
    if (!downloading()) return;
    // Receiving nothing at all for a minute counts as a lost connection: curl
    // itself would wait for ever, with the dialog stuck on its bar.
    if (_done > _seen) {
        _seen = _done;
        _quiet = 0.0;
    } else {
        _quiet += dt;
    }
    // cancel() emits nothing itself, so the failure is reported here, after the state is reset and
    // the partial file removed.
    if (_quiet >= stall_sec) {
        Log::info(strf("update: the download stalled for %.0f s - giving up", stall_sec));
        cancel();
        finished.emit(false, MSG_NOT_FINISHED);
        return;
    }
    // The total is -1 until the transfer reports one, and the manifest's size then stands in: -1
    // and 5000 give 5000. With neither known the total is 0, which a listener must not divide by.
    progress.emit(_done, std::max(_total, Json::integer(_row, "size", 0)));
}
} // namespace hv
