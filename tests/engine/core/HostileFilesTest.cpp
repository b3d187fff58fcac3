// Files made to hurt the game: FIFOs, huge files, deep nesting, thousands of keys,
// byte-order marks, kept-aside copies and writes past a file-size limit. Each must
// be refused or cleaned quickly, never crash, hang or cost another file.
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestUtil.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Node.h"
#include "engine/core/ResourcePack.h"
#include "engine/core/UserDir.h"
#include "engine/core/Vfs.h"

using namespace hv;

TEST(HostileFiles, FifoIsRefusedAtOnce) {
    hvtest::TempDir dir;
    const std::string fifo = dir.file("journey.cfg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string out = "stale";
    // Without a writer, opening a FIFO for reading would wait for ever.
    EXPECT_FALSE(Files::read(fifo, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(Files::open_regular(fifo), -1);
    std::string why;
    EXPECT_EQ(ResourcePack::open(fifo, &why), nullptr);
    EXPECT_FALSE(why.empty());

    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "data"));
    EXPECT_FALSE(Vfs::main().read("data/journey.cfg", out));
    Vfs::main().unmount(dir.path());
}

TEST(HostileFiles, FileOverTheLimitIsRefusedBeforeReading) {
    hvtest::TempDir dir;
    ASSERT_TRUE(dir.write("big.bin", std::string(1000, 'x')));
    std::string out;
    EXPECT_FALSE(Files::read(dir.file("big.bin"), out, 999));
    EXPECT_TRUE(Files::read(dir.file("big.bin"), out, 1000));
    EXPECT_EQ(out.size(), 1000u);
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "data"));
    EXPECT_EQ(Vfs::main().size("data/big.bin"), 1000);
    EXPECT_FALSE(Vfs::main().read("data/big.bin", out, 10));
    EXPECT_TRUE(Vfs::main().read("data/big.bin", out, 4096));
    Vfs::main().unmount(dir.path());
}

TEST(HostileFiles, DeepListsAreRefusedLikeAnyBadValue) {
    // 50,000 nested lists used to run the parser out of stack.
    const std::string deep = "[game]\nlanguage=" + std::string(50000, '[') + "\n";
    ConfigFile cfg;
    std::string err;
    EXPECT_FALSE(cfg.parse(deep, &err));
    EXPECT_NE(err.find("bad value for language"), std::string::npos) << err;

    // Kept to that one line when the reader salvages the rest.
    std::vector<std::string> skipped;
    ASSERT_TRUE(cfg.parse("[player]\nname=\"Asha\"\n" + deep.substr(7) + "[audio]\nmaster=40\n", &err, &skipped));
    EXPECT_EQ(skipped.size(), 1u);
    EXPECT_EQ(cfg.get_value("player", "name").as_string(), "Asha");
    EXPECT_EQ(cfg.get_value("audio", "master").as_int(), 40);

    // The depth limit itself: as deep as allowed reads back, one more does not.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    ConfigValue v;
    EXPECT_TRUE(ConfigValue::from_text(nested(ConfigValue::MAX_DEPTH), v));
    EXPECT_FALSE(ConfigValue::from_text(nested(ConfigValue::MAX_DEPTH + 1), v));
}

TEST(HostileFiles, ByteOrderMarkAndHugeWholeNumbersRead) {
    ConfigFile cfg;
    ASSERT_TRUE(cfg.parse("\xEF\xBB\xBF[audio]\nmaster=99999999999999999999\nmusic=-99999999999999999999\n"));
    EXPECT_TRUE(cfg.has_section("audio"));
    // Too big for 64 bits: a float, which the settings then clamp like any other number.
    const ConfigValue master = cfg.get_value("audio", "master");
    EXPECT_EQ(master.type(), ConfigValue::Type::FLOAT);
    EXPECT_GT(master.as_float(), 9e19);
    EXPECT_LT(cfg.get_value("audio", "music").as_float(), -9e19);

    // A mark at the start of a later line (two files pasted together) is no part of the key.
    ASSERT_TRUE(cfg.parse("[a]\nx=1\n\xEF\xBB\xBFy=2\n"));
    EXPECT_EQ(cfg.get_value("a", "y").as_int(), 2);
    // A NUL byte ends no number: what follows it is junk, not ignored.
    EXPECT_FALSE(cfg.parse(std::string("[a]\nx=12\0junk\n", 14)));
    ConfigValue v;
    EXPECT_FALSE(ConfigValue::from_text(std::string("1.5\0x", 5), v));
}

TEST(HostileFiles, SalvagedFileKeepsEveryGoodLine) {
    const std::string text = "[a]\nx=1\n[b\ny=2\n[c]\nz=12abc\nw=\"ok\"\nnot a key\nv=[1, 2\n";
    ConfigFile cfg;
    std::vector<std::string> skipped;
    ASSERT_TRUE(cfg.parse(text, nullptr, &skipped));
    // The broken header takes its key with it rather than filing it under [a].
    EXPECT_EQ(cfg.get_value("a", "x").as_int(), 1);
    EXPECT_FALSE(cfg.has_section_key("a", "y"));
    EXPECT_FALSE(cfg.has_section_key("c", "z"));
    EXPECT_EQ(cfg.get_value("c", "w").as_string(), "ok");
    EXPECT_FALSE(cfg.has_section_key("c", "v"));
    ASSERT_EQ(skipped.size(), 4u);
    EXPECT_EQ(skipped[0], "line 3: bad section header");
}

TEST(HostileFiles, TooManyKeysOrSectionsAreRefusedClearly) {
    std::string keys = "[game]\n";
    for (size_t i = 0; i <= ConfigFile::MAX_KEYS; ++i)
        keys += "k" + std::to_string(i) + "=1\n";
    ConfigFile cfg;
    std::string err;
    EXPECT_FALSE(cfg.parse(keys, &err));
    EXPECT_NE(err.find("more than 4096 keys"), std::string::npos) << err;

    std::string sections;
    for (size_t i = 0; i <= ConfigFile::MAX_SECTIONS; ++i)
        sections += "[s" + std::to_string(i) + "]\nk=1\n";
    EXPECT_FALSE(cfg.parse(sections, &err));
    EXPECT_NE(err.find("more than 256 sections"), std::string::npos) << err;

    // A file of 120,000 keys (about 1 MB) is refused at once, and salvaging keeps
    // the first ones; neither scans the keys already read for each new one.
    std::string many = "[player]\nname=\"Ravi\"\n[junk]\n";
    for (int i = 0; i < 120000; ++i)
        many += "k" + std::to_string(i) + "=1\n";
    EXPECT_FALSE(cfg.parse(many, &err));
    std::vector<std::string> skipped;
    ASSERT_TRUE(cfg.parse(many, nullptr, &skipped));
    EXPECT_EQ(cfg.get_value("player", "name").as_string(), "Ravi");
    EXPECT_EQ(cfg.section_keys("junk").size(), ConfigFile::MAX_KEYS - 1);
    EXPECT_EQ(skipped.size(), 120000u - (ConfigFile::MAX_KEYS - 1));

    // Text past the size limit is not looked at.
    EXPECT_FALSE(cfg.parse(std::string(ConfigFile::MAX_TEXT + 1, ';'), &err, &skipped));
}

TEST(HostileFiles, KeysStayFoundAfterEdits) {
    ConfigFile cfg;
    ASSERT_TRUE(cfg.parse("[a]\nx=1\ny=2\nz=3\n[b]\nq=4\n"));
    cfg.erase_section_key("a", "x");
    EXPECT_FALSE(cfg.has_section_key("a", "x"));
    EXPECT_EQ(cfg.get_value("a", "z").as_int(), 3);
    cfg.erase_section("a");
    EXPECT_EQ(cfg.get_value("b", "q").as_int(), 4);
    cfg.set_value("a", "x", 9);
    EXPECT_EQ(cfg.get_value("a", "x").as_int(), 9);
    EXPECT_EQ(cfg.to_text(), "[b]\n\nq=4\n\n[a]\n\nx=9\n");
}

TEST(HostileFiles, DeepJsonIsRefused) {
    json j;
    EXPECT_FALSE(Json::parse(std::string(100000, '['), j));
    EXPECT_FALSE(
        Json::parse("{\"a\":" + std::string(Json::MAX_DEPTH, '[') + std::string(Json::MAX_DEPTH, ']') + "}", j));
    EXPECT_TRUE(Json::parse(std::string(Json::MAX_DEPTH, '[') + std::string(Json::MAX_DEPTH, ']'), j));
    // Brackets inside strings do not count.
    EXPECT_TRUE(Json::parse("{\"a\": \"" + std::string(1000, '[') + "\\\"[\"}", j));
}

TEST(HostileFiles, ManyChildrenOfOneNameGetUniqueNamesFast) {
    // A model of 100,000 parts all called "Mesh" used to scan every sibling per name.
    Node root("Root");
    const int N = 100000;
    for (int i = 0; i < N; ++i)
        root.add<Node>("Mesh");
    EXPECT_EQ(root.child(0)->name(), "Mesh");
    EXPECT_EQ(root.child(1)->name(), "Mesh2");
    EXPECT_EQ(root.child(N - 1)->name(), "Mesh" + std::to_string(N));
    EXPECT_EQ(root.find_child("Mesh77777", false), root.child(77776));
    // A freed name is taken again by the next child that wants it.
    root.remove_child(root.child(4));
    EXPECT_EQ(root.find_child("Mesh5", false), nullptr);
    EXPECT_EQ(root.add<Node>("Mesh")->name(), "Mesh5");
    root.child(0)->set_name("Other");
    EXPECT_EQ(root.find_child("Other", false), root.child(0));
    EXPECT_EQ(root.add<Node>("Mesh")->name(), "Mesh");
    EXPECT_EQ(root.add<Node>("Mesh")->name(), "Mesh" + std::to_string(N + 1));
}

TEST(HostileFiles, KeptAsideCopiesAreNumberedAndBounded) {
    hvtest::UserDirOverride user;
    EXPECT_EQ(UserDir::keep_aside("settings.cfg", "first"), "settings.cfg.bad");
    EXPECT_EQ(UserDir::keep_aside("settings.cfg", "second"), "settings.cfg.bad2");
    // The same damaged file is not kept twice.
    EXPECT_EQ(UserDir::keep_aside("settings.cfg", "first"), "settings.cfg.bad");
    for (int i = 3; i <= UserDir::KEEP_ASIDE; ++i)
        EXPECT_EQ(UserDir::keep_aside("settings.cfg", "copy " + std::to_string(i)),
                  "settings.cfg.bad" + std::to_string(i));
    // All taken: the oldest one goes, never more than a few.
    const std::string oldest = UserDir::path("settings.cfg.bad3");
    struct timespec old_times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, oldest.c_str(), old_times, 0), 0);
    EXPECT_EQ(UserDir::keep_aside("settings.cfg", "sixth"), "settings.cfg.bad3");
    std::string text;
    ASSERT_TRUE(UserDir::read("settings.cfg.bad", text));
    EXPECT_EQ(text, "first");
    ASSERT_TRUE(UserDir::read("settings.cfg.bad3", text));
    EXPECT_EQ(text, "sixth");
    EXPECT_EQ(UserDir::list("").size(), static_cast<size_t>(UserDir::KEEP_ASIDE));
}

TEST(HostileFiles, StrayTempFilesGoAtStart) {
    hvtest::UserDirOverride user;
    hvtest::LogCapture log;
    ASSERT_TRUE(UserDir::write("settings.cfg", "[a]\nx=1\n"));
    ASSERT_TRUE(UserDir::write("settings.cfg.tmp" + std::to_string(::getpid()), "torn"));
    ASSERT_TRUE(UserDir::write("journey.cfg.tmp999999999", "torn"));
    ASSERT_TRUE(UserDir::write("update/game-7.pck.tmp999999998", "torn"));
    ASSERT_TRUE(UserDir::write("notes.tmp", "mine"));
    ASSERT_TRUE(UserDir::write("photos.tmpx1", "mine"));
    EXPECT_EQ(UserDir::remove_stray_temps(), 3);
    EXPECT_TRUE(UserDir::exists("settings.cfg"));
    EXPECT_TRUE(UserDir::exists("notes.tmp"));
    EXPECT_TRUE(UserDir::exists("photos.tmpx1"));
    EXPECT_FALSE(UserDir::exists("journey.cfg.tmp999999999"));
    EXPECT_FALSE(UserDir::exists("update/game-7.pck.tmp999999998"));
}

TEST(HostileFiles, FileSizeLimitFailsTheWriteInsteadOfKillingTheGame) {
    hvtest::UserDirOverride user;
    hvtest::LogCapture log;
    ASSERT_TRUE(UserDir::write("settings.cfg", "[a]\nx=1\n"));
    // In a child process, so the limit and the signal setting stay there.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        UserDir::prepare_for_saves();
        rlimit small{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &small);
        hv::Log::set_quiet(true);
        const bool wrote = UserDir::write("settings.cfg", std::string(4096, 'z'));
        std::string kept;
        const bool intact = UserDir::read("settings.cfg", kept) && kept == "[a]\nx=1\n";
        ::_exit(!wrote && intact ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(UserDir::list("").size(), 1u); // no temp file left behind
}
