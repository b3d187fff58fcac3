// The updater against an update site on a loopback server: the signed manifest,
// the decision, the pack's download with its checks, and the pack in force at
// the next start. Every failure leaves the installed game as it was.
#include <ostream>

#include "UpdateSiteFixture.h"
#include "engine/core/SceneTree.h"

using namespace hv;
using hvtest::build_json;
using hvtest::pack_bytes;
using hvtest::pump;

namespace {

// The app: build 5 of base "desk", its own data mounted, a per-user folder of its own.
class UpdaterSite : public ::testing::Test {
protected:
    // The app's data is mounted before apply_installed, so that build 5 can be found there. That
    // call also renews the Updater's static state, which would otherwise carry over from an
    // earlier test.
    void SetUp() override {
        ASSERT_TRUE(app.write("data/build.json", build_json(5, "1.0", "desk")));
        // The pack holds the same path with other content, so reading it shows which of the two
        // mounts wins.
        ASSERT_TRUE(app.write("data/shared.txt", "app"));
        ASSERT_TRUE(Vfs::main().mount_dir(app.file("data"), "data"));
        Updater::apply_installed(true);
        u.url = site.manifest_url();
        u.public_key = site.public_key;
        // Set by hand so that the manifest's "linux" row applies whatever system runs the tests.
        u.platform = "linux";
        u.checked.connect([this](std::string k) { checks.push_back(k); });
        u.progress.connect([this](long long done, long long total) {
            ++progress_calls;
            last_done = done;
            last_total = total;
        });
        u.finished.connect([this](bool ok, std::string m) {
            ++finishes;
            finished_ok = ok;
            message = m;
        });
    }
    // The main Vfs is shared by the whole process, so a mount left behind would show up in the
    // next test. The pack is unmounted here too, although few tests get as far as mounting it.
    void TearDown() override {
        Vfs::main().unmount(app.file("data"));
        Vfs::main().unmount(Files::join(UserDir::path(Updater::DIR), "game-7.pck"));
    }
    // A null row leaves the platform entry out. The keys match what decide() looks at: build, base
    // and the row named after the platform.
    json manifest(long long build, const std::string& base, const json& row) {
        json m = {{"build", build}, {"version", "2.0"}, {"base", base}, {"notes", "New road signs."}};
        if (!row.is_null()) m["linux"] = row;
        return m;
    }
    // Size and digest are taken from the given bytes, so the row is correct until a test spoils
    // it. With upper set the digest is in capitals, which must still match. The cast to unsigned
    // char is needed because toupper is undefined for negative values.
    json pack_row(const std::string& bytes, bool upper = false) {
        std::string sha = Sha256::hash_hex(bytes);
        if (upper)
            for (char& c : sha)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return {{"pck", "game-7.pck"}, {"size", static_cast<long long>(bytes.size())}, {"sha256", sha}};
    }
    // Runs one check to its end and returns the decision it reported. The number of earlier
    // answers is noted first, so that a second check in the same test does not return on the old
    // one.
    std::string check() {
        const size_t before = checks.size();
        u.check();
        EXPECT_TRUE(pump(u, [&]() { return checks.size() > before; }));
        return checks.empty() ? "" : checks.back();
    }
    // Counts from the moment of this call, so it has to follow download() directly; a finish
    // signalled inside download() itself would be missed.
    bool finish(double max_sec = hvtest::HANG_SEC) {
        const int before = finishes;
        return pump(
            u, [&]() { return finishes > before; }, max_sec);
    }
    std::string update_file(const std::string& name) const { return Files::join(UserDir::path(Updater::DIR), name); }
    // An earlier install of build 6 that every failure must leave alone.
    void earlier_install() {
        // The pack is written before the record that names it. The record is then read back
        // through read_state, so that later comparisons set two results of the same call against
        // each other.
        const std::string pack = update_file("game-6.pck");
        ASSERT_TRUE(Files::make_dirs(UserDir::path(Updater::DIR)));
        ASSERT_TRUE(Files::write_atomic(pack, pack_bytes(6, "desk")));
        json r = {{"build", 6}, {"version", "1.5"}, {"base", "desk"}, {"file", pack}, {"sha256", "ab"}};
        ASSERT_TRUE(UserDir::write(std::string(Updater::DIR) + "/" + Updater::RECORD, Json::dump(r)));
        earlier_record = Updater::read_state();
    }

    // Declaration order matters: the user folder override comes first and goes last, so the site
    // and the updater live entirely inside it, and the site outlives the updater that talks to it.
    hvtest::UserDirOverride user;
    hvtest::TempDir app;
    hvtest::LogCapture log;
    hvtest::UpdateSite site;
    Updater u;
    std::vector<std::string> checks;
    // The signal handlers in SetUp fill these. Counting finishes, not just noting one, lets a test
    // tell a new result from an old one and prove that none came.
    int progress_calls = 0, finishes = 0;
    long long last_done = 0, last_total = 0;
    bool finished_ok = false;
    std::string message;
    json earlier_record;
};

} // namespace

// --- the decision ------------------------------------------------------------

struct Decision {
    const char* what;
    // The manifest body as decide() receives it, already parsed and without its signature.
    json site;
    const char* platform;
    const char* kind;
};
// GoogleTest finds this by argument type, so it must stay in the namespace of Decision. Failures
// then show the row's name instead of a dump of the struct.
void PrintTo(const Decision& d, std::ostream* os) { *os << d.what; }

class UpdaterDecision : public ::testing::TestWithParam<Decision> {};

TEST_P(UpdaterDecision, FollowsTheRules) {
    const Decision& d = GetParam();
    // Running build and app build are the same here, as with no pack in force, so the table varies
    // just the manifest and the platform.
    BuildInfo now{5, "1.0", "desk"}, app{5, "1.0", "desk"};
    EXPECT_EQ(Updater::decide(d.site, now, app, d.platform), d.kind);
}

// decide() sees the manifest alone, so no pack with this size or digest has to exist.
const json PACK_ROW = {{"pck", "game-7.pck"}, {"size", 10}, {"sha256", "00"}};
const json APP_ROW = {{"app", "https://example.org/hillvane.tar.gz"}};

// A build must be above 5 to count. With the same base a pack row is enough. With another base the
// pack is of no use, so an app address or a page is needed, otherwise the answer is "none". On the
// web a newer build suffices without a row.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdaterDecision,
    ::testing::Values(
        Decision{"own build", {{"build", 5}, {"base", "desk"}, {"linux", PACK_ROW}}, "linux", "none"},
        Decision{"older build", {{"build", 4}, {"base", "desk"}, {"linux", PACK_ROW}}, "linux", "none"},
        Decision{"empty manifest", json::object(), "linux", "none"},
        Decision{"newer pack", {{"build", 7}, {"base", "desk"}, {"linux", PACK_ROW}}, "linux", "pack"},
        Decision{"newer, other base, app", {{"build", 7}, {"base", "phone"}, {"linux", APP_ROW}}, "linux", "app"},
        Decision{"newer, other base, only a page",
                 {{"build", 7}, {"base", "phone"}, {"page", "https://example.org/"}, {"linux", PACK_ROW}},
                 "linux",
                 "app"},
        Decision{"newer, other base, nothing to offer",
                 {{"build", 7}, {"base", "phone"}, {"linux", PACK_ROW}},
                 "linux",
                 "none"},
        Decision{"newer on the web, no rows", {{"build", 7}, {"base", "desk"}}, "web", "web"},
        Decision{"newer, only another platform's row",
                 {{"build", 7}, {"base", "desk"}, {"windows", PACK_ROW}},
                 "linux",
                 "none"},
        Decision{
            "newer, row not an object", {{"build", 7}, {"base", "desk"}, {"linux", "game-7.pck"}}, "linux", "none"}));

TEST(UpdaterPlatform, KeysOfTheSystems) {
    EXPECT_EQ(Updater::platform_key_for("Linux"), "linux");
    EXPECT_EQ(Updater::platform_key_for("OpenBSD"), "linux");
    EXPECT_EQ(Updater::platform_key_for("Windows"), "windows");
    EXPECT_EQ(Updater::platform_key_for("macOS"), "macos");
    // A system without a mapping of its own falls back to its name in lower case.
    EXPECT_EQ(Updater::platform_key_for("Haiku"), "haiku");
    // This asks about the machine running the test, so it holds where that system maps to "linux".
    EXPECT_EQ(Updater::platform_key(), "linux");
}

// --- the check ---------------------------------------------------------------

TEST_F(UpdaterSite, NewerSignedPackIsOfferedAndEveryCheckAsksAFreshAddress) {
    // The pack itself is not served, since a check reads nothing but the manifest.
    site.manifest(manifest(7, "desk", pack_row("x")));
    // A fixed clock makes the query predictable. The changing t value gives each check a new
    // address, so a cached manifest is not returned; the site cuts the query off before it looks
    // up the route.
    u.unix_time = []() { return 1700000000LL; };
    EXPECT_EQ(check(), "pack");
    EXPECT_EQ(u.kind, "pack");
    EXPECT_EQ(Json::integer(u.remote, "build"), 7);
    EXPECT_EQ(site.last_target("version.json"), "/hillvane/update/version.json?t=1700000000");
    EXPECT_TRUE(log.contains("update: site has build 7, this game 5 -> pack"));
    // A bare file name is resolved against the manifest's folder, while a full address is left as
    // it is.
    EXPECT_EQ(u.file_url("game-7.pck"), site.server.url("/hillvane/update/game-7.pck"));
    EXPECT_EQ(u.file_url("https://cdn.example/p.pck"), "https://cdn.example/p.pck");
}

TEST_F(UpdaterSite, SameOlderOrForeignReleasesAreNotOffered) {
    const json row = pack_row("x");
    // In turn: the running build, an older one, a newer one for another base, and a newer one
    // without a row for this platform. The last is built by hand because manifest() puts its row
    // under "linux".
    for (const json& m : {manifest(5, "desk", row), manifest(3, "desk", row), manifest(9, "phone", row),
                          json{{"build", 9}, {"base", "desk"}, {"windows", row}}}) {
        SCOPED_TRACE(Json::dump(m));
        site.manifest(m);
        EXPECT_EQ(check(), "none");
    }
    u.download();
    EXPECT_FALSE(u.busy()) << "a download without a pack decision does nothing";
}

TEST_F(UpdaterSite, UnsignedOrWronglySignedManifestIsRefusedAndNothingIsFetched) {
    std::string other_seed, other_public;
    ASSERT_TRUE(ManifestSigner::make_key(other_seed, other_public));
    const json m = manifest(7, "desk", pack_row("x"));
    struct Case {
        const char* what;
        std::string body;
        const char* why;
    };
    std::string tampered = ManifestSigner::sign(Json::dump(m), site.seed);
    // The signed form carries the body as a JSON string, so its quotes are escaped. Both texts are
    // 11 characters long and differ in one digit, leaving the old signature over a changed body.
    // If the text were not found, replace() would throw, so the case cannot pass with an unchanged
    // body.
    tampered.replace(tampered.find("\\\"build\\\":7"), 11, "\\\"build\\\":8");
    const Case cases[] = {
        {"plain manifest", Json::dump(m), "it is not signed"},
        {"another key", ManifestSigner::sign(Json::dump(m), other_seed), "does not match"},
        {"body changed after signing", tampered, "does not match"},
        {"not JSON", "<html>", "not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        site.serve("version.json", c.body);
        EXPECT_EQ(check(), "error");
        EXPECT_TRUE(log.contains(std::string("update: the site's manifest was refused: ")));
        EXPECT_TRUE(log.contains(c.why));
        // A refused manifest must leave nothing behind in remote, and without a pack decision the
        // download call below does nothing.
        EXPECT_TRUE(u.remote.empty());
        u.download();
        EXPECT_FALSE(u.busy());
    }
    EXPECT_EQ(site.hits("game-7.pck"), 0);
}

TEST_F(UpdaterSite, UnreachableSiteOrBadStatusFailsQuietly) {
    // The transfer itself succeeds here, so it is the HTTP status that has to turn the check into
    // an error. The second address gets no answer at all, hence status 0 in its message.
    site.route("version.json", hvtest::UpdateSite::Reply{503, "busy", {}, 0, 0, 0, true});
    EXPECT_EQ(check(), "error");
    EXPECT_TRUE(log.contains("update: could not ask the site (result 0, HTTP 503)"));
    u.url = "http://127.0.0.1:1/hillvane/update/version.json";
    EXPECT_EQ(check(), "error");
    EXPECT_TRUE(log.contains("update: could not ask the site (result 3, HTTP 0)"));
}

TEST_F(UpdaterSite, SecondCheckWhileOneRunsIsIgnored) {
    hvtest::UpdateSite::Reply slow;
    slow.body = ManifestSigner::sign(Json::dump(manifest(7, "desk", pack_row("x"))), site.seed);
    // The delay keeps the first request open while the second check is called.
    slow.delay_sec = 0.3;
    site.route("version.json", slow);
    u.check();
    u.check();
    ASSERT_TRUE(pump(u, [&]() { return !checks.empty(); }));
    // The condition never holds, so this simply lets 0.4 s pass, longer than the reply's delay, to
    // give a second answer time to show up.
    pump(
        u, []() { return false; }, 0.4);
    EXPECT_EQ(checks.size(), 1u);
    EXPECT_EQ(site.hits("version.json"), 1);
}

// --- the download ------------------------------------------------------------

TEST_F(UpdaterSite, NewerPackIsDownloadedVerifiedInstalledAndRunsFromTheNextStart) {
    earlier_install();
    // 3 MiB of noise sent in 256 KiB pieces makes about twelve pieces with gaps between them, so
    // the download spans several process() calls and progress can be seen.
    const std::string bytes = pack_bytes(7, "desk", 3u << 20);
    hvtest::UpdateSite::Reply pack;
    pack.body = bytes;
    pack.chunk = 256 * 1024;
    pack.chunk_gap_sec = 0.01;
    site.route("game-7.pck", pack);
    // The manifest gives the digest in capitals, while the record checked below holds it as
    // hash_hex writes it.
    site.manifest(manifest(7, "desk", pack_row(bytes, /*upper=*/true)));
    ASSERT_EQ(check(), "pack");
    u.download();
    EXPECT_TRUE(u.busy());
    ASSERT_TRUE(finish());
    EXPECT_TRUE(finished_ok) << message;
    EXPECT_EQ(message, "");
    EXPECT_GT(progress_calls, 0);
    EXPECT_EQ(last_total, static_cast<long long>(bytes.size()));

    const json rec = Updater::read_state();
    EXPECT_EQ(Json::integer(rec, "build"), 7);
    EXPECT_EQ(Json::str(rec, "base"), "desk");
    EXPECT_EQ(Json::str(rec, "file"), update_file("game-7.pck"));
    EXPECT_EQ(Json::str(rec, "sha256"), Sha256::hash_hex(bytes));
    EXPECT_TRUE(Files::exists(update_file("game-7.pck")));
    // The bytes are collected under the .part name, so the final name appears only for a complete
    // and verified pack.
    EXPECT_FALSE(Files::exists(update_file("game-7.pck.part")));
    EXPECT_EQ(u.kind, "pack") << "a further download stays possible";

    // The next start: the pack lies over the game, the old one goes.
    Updater::apply_installed(true);
    EXPECT_TRUE(Updater::pack_applied);
    // running follows the pack in force, while base remains the build of the installed app.
    EXPECT_EQ(Updater::running.build, 7);
    EXPECT_EQ(Updater::base.build, 5);
    std::string s;
    ASSERT_TRUE(Vfs::main().read("data/only_in_pack.txt", s));
    EXPECT_EQ(s, "new");
    ASSERT_TRUE(Vfs::main().read("data/shared.txt", s));
    EXPECT_EQ(s, "pack");
    EXPECT_FALSE(Files::exists(update_file("game-6.pck")));
}

// Every way a download can go wrong: the damaged or unfinished message, no file
// of the new build in the update folder, the earlier install untouched.
struct BadDownload {
    const char* what;
    // What the test spoils; each value has its own branch in the switch below.
    enum { WRONG_DIGEST, EMPTY_DIGEST, WRONG_SIZE, CUT_SHORT, NOT_FOUND, PART_UNWRITABLE } how;
    const char* message;
};
void PrintTo(const BadDownload& c, std::ostream* os) { *os << c.what; }

// UpdaterSite already derives from Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class UpdaterBadDownload : public UpdaterSite, public ::testing::WithParamInterface<BadDownload> {};

TEST_P(UpdaterBadDownload, IsRefusedAndCleanedAway) {
    const BadDownload& c = GetParam();
    earlier_install();
    const std::string bytes = pack_bytes(7, "desk", 64 * 1024);
    json row = pack_row(bytes);
    hvtest::UpdateSite::Reply pack;
    pack.body = bytes;
    // Each branch spoils one thing and leaves the rest correct, so the refusal can be traced to a
    // single check.
    switch (c.how) {
    case BadDownload::WRONG_DIGEST:
        row["sha256"] = std::string(64, '0');
        break;
    case BadDownload::EMPTY_DIGEST:
        row["sha256"] = "";
        break;
    case BadDownload::WRONG_SIZE:
        // The digest still fits the bytes, so the size has to be compared in its own right.
        row["size"] = static_cast<long long>(bytes.size()) + 1;
        break;
    case BadDownload::CUT_SHORT:
        // The automatic length is switched off so that the doubled one is the only one sent. The
        // connection then ends halfway through the promised body, which counts as an unfinished
        // transfer, not a damaged pack.
        pack.announce_length = false;
        pack.headers.push_back({"Content-Length", std::to_string(bytes.size() * 2)});
        break;
    case BadDownload::NOT_FOUND:
        // The body is still the right pack with the right digest, so the status alone must cause
        // the refusal.
        pack.status = 404;
        break;
    // A folder with something in it under the .part name can neither be opened for writing nor
    // deleted like a file.
    case BadDownload::PART_UNWRITABLE:
        // A full disk, as far as the download can tell: the partial file cannot be written.
        ASSERT_TRUE(Files::make_dirs(update_file("game-7.pck.part/x")));
        break;
    }
    site.route("game-7.pck", pack);
    site.manifest(manifest(7, "desk", row));
    ASSERT_EQ(check(), "pack");
    // Noted before download(), unlike in finish(), so that a failure reported during the call
    // itself is counted too.
    const int before = finishes;
    u.download();
    ASSERT_TRUE(pump(u, [&]() { return finishes > before; }));
    EXPECT_FALSE(finished_ok);
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(Files::exists(update_file("game-7.pck")));
    // In the unwritable case the test's own folder occupies that name, so its presence says
    // nothing about the cleaning up.
    if (c.how != BadDownload::PART_UNWRITABLE) {
        EXPECT_FALSE(Files::exists(update_file("game-7.pck.part")));
    }
    EXPECT_EQ(Updater::read_state(), earlier_record);
    EXPECT_TRUE(Files::exists(update_file("game-6.pck")));
    EXPECT_FALSE(u.busy());
}

// Bytes that arrive but do not fit the row count as damaged, a failed transfer as not finished,
// and a partial file that cannot be opened as not started.
INSTANTIATE_TEST_SUITE_P(Cases, UpdaterBadDownload,
                         ::testing::Values(BadDownload{"wrong digest", BadDownload::WRONG_DIGEST, Updater::MSG_DAMAGED},
                                           BadDownload{"empty digest", BadDownload::EMPTY_DIGEST, Updater::MSG_DAMAGED},
                                           BadDownload{"wrong size", BadDownload::WRONG_SIZE, Updater::MSG_DAMAGED},
                                           BadDownload{"cut short", BadDownload::CUT_SHORT, Updater::MSG_NOT_FINISHED},
                                           BadDownload{"not found", BadDownload::NOT_FOUND, Updater::MSG_NOT_FINISHED},
                                           BadDownload{"full disk", BadDownload::PART_UNWRITABLE,
                                                       Updater::MSG_CANT_START}));

TEST_F(UpdaterSite, StalledDownloadGivesUpWithAMessage) {
    earlier_install();
    const std::string bytes = pack_bytes(7, "desk", 64 * 1024);
    hvtest::UpdateSite::Reply pack;
    pack.body = bytes;
    pack.chunk = 1024;
    pack.chunk_gap_sec = 20.0; // one piece, then silence
    site.route("game-7.pck", pack);
    site.manifest(manifest(7, "desk", pack_row(bytes)));
    ASSERT_EQ(check(), "pack");
    // Far below the 20 s gap between pieces, so the stall limit ends the download before more data
    // can arrive.
    u.stall_sec = 0.5;
    u.download();
    ASSERT_TRUE(finish());
    EXPECT_FALSE(finished_ok);
    EXPECT_EQ(message, Updater::MSG_NOT_FINISHED);
    EXPECT_TRUE(log.contains("update: the download stalled"));
    EXPECT_FALSE(Files::exists(update_file("game-7.pck.part")));
    EXPECT_EQ(Updater::read_state(), earlier_record);
    EXPECT_FALSE(u.busy());
}

TEST_F(UpdaterSite, CancelRemovesThePartialFileAndReportsNothing) {
    const std::string bytes = pack_bytes(7, "desk", 256 * 1024);
    hvtest::UpdateSite::Reply pack;
    pack.body = bytes;
    // 256 KiB in pieces of 8 KiB every 0.05 s takes about 1.6 s, which leaves time to cancel in
    // the middle.
    pack.chunk = 8 * 1024;
    pack.chunk_gap_sec = 0.05;
    site.route("game-7.pck", pack);
    site.manifest(manifest(7, "desk", pack_row(bytes)));
    ASSERT_EQ(check(), "pack");
    u.download();
    // Waiting for the first reported bytes makes sure there is a partial file to remove.
    ASSERT_TRUE(pump(u, [&]() { return last_done > 0; }));
    EXPECT_TRUE(Files::exists(update_file("game-7.pck.part")));
    u.cancel();
    // No process() call comes between, so cancel() must have stopped the transfer and removed the
    // file by the time it returns.
    EXPECT_FALSE(u.busy());
    EXPECT_FALSE(Files::exists(update_file("game-7.pck.part")));
    // Time for a late finished signal to arrive, which would be wrong after a cancel.
    pump(
        u, []() { return false; }, 0.3);
    EXPECT_EQ(finishes, 0);
    EXPECT_TRUE(Updater::read_state().empty());
}

// A verified pack that cannot be recorded or moved in place is not "ready": the
// player is told, and nothing of it is left to be half-mounted.
TEST_F(UpdaterSite, PackThatCannotBeRecordedOrMovedIsReportedAsAFailure) {
    // Pack and manifest are correct, so both failures below come from storing the result.
    const std::string bytes = pack_bytes(7, "desk");
    site.serve("game-7.pck", bytes);
    site.manifest(manifest(7, "desk", pack_row(bytes)));
    ASSERT_EQ(check(), "pack");

    // The record's place is taken by a folder.
    ASSERT_TRUE(Files::make_dirs(update_file(std::string(Updater::RECORD) + "/x")));
    u.download();
    ASSERT_TRUE(finish());
    EXPECT_FALSE(finished_ok);
    EXPECT_EQ(message, Updater::MSG_CANT_SAVE);
    EXPECT_FALSE(Files::exists(update_file("game-7.pck")));
    EXPECT_TRUE(log.contains("update: could not write the install record"));
    // The first obstacle has to go, or the second download could fail on the record again instead
    // of on the pack's place. No new check is needed, since a failed download keeps the pack
    // decision.
    Files::remove_tree(update_file(Updater::RECORD));

    // The pack's own place is taken by a folder that cannot be replaced.
    ASSERT_TRUE(Files::make_dirs(update_file("game-7.pck/x")));
    u.download();
    ASSERT_TRUE(finish());
    EXPECT_FALSE(finished_ok);
    EXPECT_EQ(message, Updater::MSG_CANT_SAVE);
    EXPECT_FALSE(Files::exists(update_file("game-7.pck.part")));
    // No record may remain that names a pack which is not in place.
    EXPECT_TRUE(Updater::read_state().empty());
}

TEST(UpdaterRestart, EndsTheGameAndAsksForAFreshStartOnTheDesktop) {
    SceneTree tree;
    // The flag is static, so it is cleared before the call to make the result meaningful, and
    // again afterwards so that no later test sees it.
    Updater::restart_wanted = false;
    Updater::restart(&tree);
    // restart() merely leaves requests behind: the tree is asked to quit and the flag is set,
    // while the process itself runs on.
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_TRUE(Updater::restart_wanted);
    Updater::restart_wanted = false;
    EXPECT_EQ(Updater::reload_js(), "window.location.reload();");
}

TEST(UpdaterWebAddress, TheManifestLiesBesideThePage) {
    // Query and fragment must be cut before the last slash is sought, as "#ak_error=x/y" has a
    // slash of its own. An address without a path gets the folder at its root. Other schemes, an
    // absent host or a space in the address give an empty result.
    const struct {
        const char* page;
        const char* manifest;
    } cases[] = {
        {"https://games.example/hillvane/index.html", "https://games.example/hillvane/update/version.json"},
        {"https://games.example/hillvane/", "https://games.example/hillvane/update/version.json"},
        {"https://games.example/hillvane/?room=AB12#ak_error=x/y", "https://games.example/hillvane/update/version.json"},
        {"http://127.0.0.1:8080/index.html#a?b", "http://127.0.0.1:8080/update/version.json"},
        {"https://games.example", "https://games.example/update/version.json"},
        {"file:///home/me/index.html", ""},
        {"", ""},
        {"https:///x.html", ""},
        {"https://games.example/a b/index.html", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Updater::page_manifest_url(c.page), c.manifest) << c.page;
}
