// Laying an installed update pack over the game at launch: only a newer pack of
// the same base that is still the file the download verified.
#include <cctype>
#include <ostream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/ResourcePackWriter.h"
#include "engine/core/SceneTree.h"
#include "engine/core/UserDir.h"
#include "engine/core/Vfs.h"
#include "engine/net/Sha256.h"
#include "game/world/Launch.h"
#include "game/update/Updater.h"

using namespace hv;

namespace {

std::string build_json(long long build, const std::string& version, const std::string& base) {
    return strf("{\"build\": %lld, \"version\": \"%s\", \"base\": \"%s\"}", build, version.c_str(), base.c_str());
}

// An app data folder (build 5 of base "desk") mounted as the game's data, and a
// per-user folder of its own.
class UpdateFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.write("data/build.json", build_json(5, "1.0", "desk")));
        ASSERT_TRUE(app.write("data/shared.txt", "app"));
        ASSERT_TRUE(Vfs::main().mount_dir(app.file("data"), "data"));
        update_dir = UserDir::path(Updater::DIR);
        ASSERT_TRUE(Files::make_dirs(update_dir));
    }
    void TearDown() override {
        Vfs::main().unmount(app.file("data"));
        for (const auto& p : packs)
            Vfs::main().unmount(p);
    }
    // A pack of the given build and base, written as the download leaves it.
    std::string make_pack(const std::string& name, long long build, const std::string& base) {
        ResourcePackWriter w;
        EXPECT_TRUE(w.add_bytes("data/build.json", build_json(build, "2.0", base)));
        EXPECT_TRUE(w.add_bytes("data/shared.txt", "pack"));
        EXPECT_TRUE(w.add_bytes("data/only_in_pack.txt", "new"));
        const std::string path = Files::join(update_dir, name);
        EXPECT_TRUE(w.write(path));
        packs.push_back(path);
        return path;
    }
    void record(long long build, const std::string& base, const std::string& file, const std::string& sha,
                long long size = -1) {
        json r = {{"build", build}, {"version", "2.0"}, {"base", base}, {"file", file}, {"sha256", sha}};
        if (size >= 0) r["size"] = size;
        ASSERT_TRUE(UserDir::write(std::string(Updater::DIR) + "/" + Updater::RECORD, Json::dump(r)));
    }
    static std::string digest(const std::string& path) {
        std::string hex;
        EXPECT_TRUE(Sha256::file_hex(path, hex));
        return hex;
    }
    static std::string read_data(const std::string& path) {
        std::string s;
        Vfs::main().read(path, s);
        return s;
    }

    hvtest::UserDirOverride user;
    hvtest::TempDir app;
    hvtest::LogCapture log;
    std::string update_dir;
    std::vector<std::string> packs;
};

} // namespace

TEST_F(UpdateFolder, NewerPackOfTheSameBaseIsMountedOverTheGame) {
    const std::string pack = make_pack("game-7.pck", 7, "desk");
    const std::string old_pack = make_pack("game-6.pck", 6, "desk");
    ASSERT_TRUE(Files::write_atomic(pack + ".part", "half"));
    record(7, "desk", pack, digest(pack), Files::size(pack));

    Updater::apply_installed();
    EXPECT_TRUE(Updater::pack_applied);
    EXPECT_EQ(Updater::running.build, 7);
    EXPECT_EQ(Updater::running.version, "2.0");
    EXPECT_EQ(Updater::base.build, 5);
    EXPECT_EQ(Updater::base.base, "desk");
    EXPECT_EQ(Updater::read_build().build, 7);
    EXPECT_EQ(read_data("data/shared.txt"), "pack");
    EXPECT_EQ(read_data("data/only_in_pack.txt"), "new");
    EXPECT_TRUE(log.contains("update: running build 7 (2.0) from " + pack));
    // The recorded pack and its record stay; older packs and partial files go.
    EXPECT_TRUE(Files::exists(pack));
    EXPECT_FALSE(Files::exists(old_pack));
    EXPECT_FALSE(Files::exists(pack + ".part"));
    EXPECT_FALSE(Updater::read_state().empty());
}

TEST_F(UpdateFolder, UpperCaseDigestAndNoSizeStillVerify) {
    const std::string pack = make_pack("game-9.pck", 9, "desk");
    std::string upper = digest(pack);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    record(9, "desk", pack, upper);
    Updater::apply_installed();
    EXPECT_TRUE(Updater::pack_applied);
    EXPECT_EQ(read_data("data/only_in_pack.txt"), "new");
}

// Every way a recorded pack can be unfit: the folder is cleared and nothing is mounted.
struct Refusal {
    const char* what;
    long long record_build;
    const char* record_base;
    // How the recorded pack differs from the one the download verified.
    enum { NONE, MISSING, TAMPERED, WRONG_SIZE, NO_DIGEST, OUTSIDE } change;
    const char* log_part;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class RefusedPack : public UpdateFolder, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedPack, IsClearedAndNotMounted) {
    const Refusal& c = GetParam();
    std::string pack = make_pack("game-8.pck", 8, "desk");
    std::string sha = digest(pack);
    long long size = Files::size(pack);
    switch (c.change) {
    case Refusal::NONE:
        break;
    case Refusal::MISSING:
        Files::remove(pack);
        break;
    case Refusal::TAMPERED: {
        // Same length, one byte of a file's content changed after the check.
        std::string bytes;
        ASSERT_TRUE(Files::read(pack, bytes));
        bytes[bytes.size() - 1] ^= 0x20;
        ASSERT_TRUE(Files::write_atomic(pack, bytes));
        break;
    }
    case Refusal::WRONG_SIZE:
        size += 1;
        break;
    case Refusal::NO_DIGEST:
        sha.clear();
        break;
    case Refusal::OUTSIDE: {
        // A sound pack, but lying elsewhere than the update folder.
        ResourcePackWriter w;
        ASSERT_TRUE(w.add_bytes("data/only_in_pack.txt", "new"));
        pack = app.file("elsewhere/game-8.pck");
        ASSERT_TRUE(Files::make_dirs(app.file("elsewhere")));
        ASSERT_TRUE(w.write(pack));
        packs.push_back(pack);
        sha = digest(pack);
        size = Files::size(pack);
        break;
    }
    }
    record(c.record_build, c.record_base, pack, sha, size);

    Updater::apply_installed();
    EXPECT_FALSE(Updater::pack_applied) << c.what;
    EXPECT_EQ(Updater::running.build, 5) << c.what;
    EXPECT_EQ(read_data("data/shared.txt"), "app") << c.what;
    EXPECT_FALSE(Vfs::main().exists("data/only_in_pack.txt")) << c.what;
    EXPECT_TRUE(Files::list(update_dir).empty()) << c.what;
    EXPECT_TRUE(Updater::read_state().empty()) << c.what;
    EXPECT_TRUE(log.contains(c.log_part)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPack,
    ::testing::Values(
        Refusal{"as new as the app", 5, "desk", Refusal::NONE, "the app is as new as the downloaded pack"},
        Refusal{"older than the app", 3, "desk", Refusal::NONE, "the app is as new as the downloaded pack"},
        Refusal{"another base", 8, "phone", Refusal::NONE, "the app is as new as the downloaded pack"},
        Refusal{"pack file gone", 8, "desk", Refusal::MISSING, "(or it is gone) - clearing it"},
        Refusal{"outside the update folder", 8, "desk", Refusal::OUTSIDE, "(or it is gone) - clearing it"},
        Refusal{"changed after the download", 8, "desk", Refusal::TAMPERED, "does not match its install record"},
        Refusal{"length differs", 8, "desk", Refusal::WRONG_SIZE, "does not match its install record"},
        Refusal{"no digest", 8, "desk", Refusal::NO_DIGEST, "does not match its install record"}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(UpdateFolder, NoRecordLeavesEverythingAlone) {
    ASSERT_TRUE(Files::write_atomic(Files::join(update_dir, "game-4.pck.part"), "half"));
    Updater::apply_installed();
    EXPECT_FALSE(Updater::pack_applied);
    EXPECT_EQ(Updater::running.build, 5);
    EXPECT_TRUE(Files::exists(Files::join(update_dir, "game-4.pck.part")));
}

TEST_F(UpdateFolder, BrokenRecordOrPackReadsAsNothing) {
    ASSERT_TRUE(UserDir::write(std::string(Updater::DIR) + "/" + Updater::RECORD, "[1, 2"));
    EXPECT_TRUE(Updater::read_state().empty());
    // A pack file that is no pack at all, recorded with its right digest, is refused by the reader.
    const std::string bogus = Files::join(update_dir, "game-8.pck");
    ASSERT_TRUE(Files::write_atomic(bogus, "not a pack"));
    record(8, "desk", bogus, Sha256::hash_hex("not a pack"));
    Updater::apply_installed();
    EXPECT_FALSE(Updater::pack_applied);
    EXPECT_TRUE(log.contains("update: could not load " + bogus + " - clearing it"));
    EXPECT_TRUE(Files::list(update_dir).empty());
}

TEST(BuildRecord, MissingOrBrokenReadsAsDev) {
    hvtest::TempDir dir;
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "data"));
    for (const char* text : {"", "[1]", "{broken"}) {
        if (*text) {
            ASSERT_TRUE(dir.write("build.json", text));
        }
        const BuildInfo b = Updater::read_build();
        EXPECT_EQ(b.build, 0) << text;
        EXPECT_EQ(b.version, "dev") << text;
        EXPECT_EQ(b.base, "") << text;
    }
    Vfs::main().unmount(dir.path());
}

// The start scene puts the pack in force before the main scene exists, so the
// main scene's first read already sees the pack's files.
TEST_F(UpdateFolder, LaunchMountsThePackThenHandsOverToTheMainScene) {
    const std::string pack = make_pack("game-7.pck", 7, "desk");
    record(7, "desk", pack, digest(pack));
    struct Main : Node {
        Main() : Node("Main") {}
        void ready() override { Vfs::main().read("data/shared.txt", seen); }
        std::string seen;
    };
    Main* main_scene = nullptr;
    SceneTree tree;
    tree.root()->add<Launch>([&main_scene]() {
        auto m = std::make_unique<Main>();
        main_scene = m.get();
        return m;
    });
    EXPECT_TRUE(Updater::pack_applied);
    EXPECT_EQ(main_scene, nullptr);
    tree.iteration_dt(SceneTree::PHYSICS_DT);
    ASSERT_NE(main_scene, nullptr);
    EXPECT_EQ(main_scene->parent(), tree.root());
    EXPECT_EQ(main_scene->seen, "pack");
    EXPECT_EQ(tree.root()->find_child("Launch", false), nullptr);
}

TEST_F(UpdateFolder, FifoInPlaceOfThePackIsRefusedWithoutWaiting) {
    // A record without a size, so the start-up goes straight to the digest: reading
    // a FIFO for it used to hang the game before its first frame.
    const std::string fifo = Files::join(update_dir, "game-7.pck");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    record(7, "desk", fifo, std::string(64, 'a'));
    Updater::apply_installed();
    EXPECT_FALSE(Updater::pack_applied);
    EXPECT_EQ(Updater::running.build, 5);
    EXPECT_FALSE(Files::exists(fifo));
    EXPECT_TRUE(Updater::read_state().empty());

    // The install record itself as a FIFO reads as no record.
    const std::string rec = Files::join(update_dir, Updater::RECORD);
    ASSERT_EQ(::mkfifo(rec.c_str(), 0600), 0);
    EXPECT_TRUE(Updater::read_state().empty());
}
