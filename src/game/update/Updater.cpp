#include "game/update/Updater.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/ResourcePack.h"
#include "engine/core/UserDir.h"
#include "engine/core/Vfs.h"
#include "engine/net/Sha256.h"

namespace hv {

BuildInfo Updater::base;
BuildInfo Updater::running;
bool Updater::pack_applied = false;

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The record names its pack by a full path; only a pack lying in the update folder
// itself is taken, so an edited record cannot lay some other file over the game.
bool pack_in_update_folder(const std::string& file) {
    const std::string name = Files::basename(file);
    if (name.empty() || name[0] == '.' || !ends_with(name, ".pck")) return false;
    return Files::dirname(file) == UserDir::path(Updater::DIR);
}

// A pack is only trusted when it is still the file that passed the download's check.
bool matches_record(const std::string& file, const json& record, std::string& why) {
    const long long want_size = Json::integer(record, "size", -1);
    const long long have_size = Files::size(file);
    if (want_size >= 0 && have_size != want_size) {
        why = strf("its size is %lld, the record says %lld", have_size, want_size);
        return false;
    }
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

void Updater::clear_downloads() {
    const std::string dir = UserDir::path(DIR);
    if (dir.empty() || !Files::is_dir(dir)) return;
    for (const std::string& name : Files::list(dir)) {
        const std::string p = Files::join(dir, name);
        if (!Files::is_dir(p)) Files::remove(p);
    }
}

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
    running = read_build();
    Log::info(strf("update: running build %lld (%s) from %s", running.build, running.version.c_str(), file.c_str()));
}

// Asking the site for its manifest belongs to the download side of the updater;
// until it is there a check reports nothing.
void Updater::check() {}

} // namespace hv
