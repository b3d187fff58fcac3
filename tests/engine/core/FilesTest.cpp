/*
 * Checks how paths, mounted folders, user files, config text and JSON behave through their public
 * calls, both on good input and on input they must turn down. Tests that touch the disk first make
 * their own folder through an hvtest helper, so none leans on files another one left. Failure is
 * expected as a return value or a fallback, not as an exception. ASSERT guards steps whose results
 * later lines read, while EXPECT lets the rest of a test go on.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "TestUtil.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/UserDir.h"
#include "engine/core/Vfs.h"

using namespace hv;

TEST(Vfs, NormalisesAndRefusesEscapes) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    };
    // Empty and "." segments drop out, so "./data//road.json" becomes "data/road.json". A ".." is
    // refused rather than resolved: "data/../secret" fails even though it would land inside the
    // root.
    const Case cases[] = {
        {"data/road.json", true, "data/road.json"},
        {"./data//road.json", true, "data/road.json"},
        {"data\\models\\car.glb", true, "data/models/car.glb"},
        {"res://assets/x.png", true, "assets/x.png"},
        {"data/../secret", false, ""},
        {"..", false, ""},
        {"/etc/passwd", false, ""},
        {"C:/windows", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Vfs::normalize(c.in, out), c.ok) << c.in;
        // A refused path promises nothing about out, so it is compared only on success.
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
}

TEST(Vfs, LaterMountsReplaceEarlierFiles) {
    hvtest::TempDir base, pack;
    base.write("road.json", "base");
    base.write("heights.bin", "H");
    base.write("sub/a.txt", "A");
    pack.write("data/road.json", "pack");
    pack.write("data/new.txt", "N");

    Vfs vfs;
    ASSERT_TRUE(vfs.mount_dir(base.path(), "data"));
    std::string out;
    ASSERT_TRUE(vfs.read("data/road.json", out));
    EXPECT_EQ(out, "base");
    // This mount sits at the root, so the pack's own data/ folder overlaps the first mount: base's
    // road.json and the pack's data/road.json both answer to "data/road.json", and the later mount
    // wins. Files only base has, such as heights.bin, still show through.
    ASSERT_TRUE(vfs.mount_dir(pack.path(), ""));
    ASSERT_TRUE(vfs.read("data/road.json", out));
    EXPECT_EQ(out, "pack");
    ASSERT_TRUE(vfs.read("data/heights.bin", out));
    EXPECT_EQ(out, "H");
    EXPECT_TRUE(vfs.exists("data/new.txt"));
    // The listing merges both mounts in sorted order, names road.json once, and marks a folder
    // with a trailing slash without going into it.
    EXPECT_EQ(vfs.list("data"), (std::vector<std::string>{"heights.bin", "new.txt", "road.json", "sub/"}));
    EXPECT_EQ(vfs.list(""), (std::vector<std::string>{"data/"}));

    hvtest::LogCapture log;
    EXPECT_FALSE(vfs.read("data/../road.json", out));
    EXPECT_FALSE(vfs.read("data/sub", out)); // a folder is not a file
    EXPECT_FALSE(vfs.read("data/none.txt", out));
    EXPECT_FALSE(vfs.mount_dir(base.file("missing"), "x"));
    EXPECT_TRUE(log.contains("vfs: folder"));
    // Unmounting takes the same disk path that was mounted, and uncovers the base file again.
    vfs.unmount(pack.path());
    ASSERT_TRUE(vfs.read("data/road.json", out));
    EXPECT_EQ(out, "base");
}

TEST(UserDir, StaysInsideItsFolder) {
    hvtest::UserDirOverride user;
    hvtest::LogCapture log;
    EXPECT_TRUE(UserDir::write("photos/photo_1.png", "png"));
    EXPECT_EQ(UserDir::list("photos"), (std::vector<std::string>{"photo_1.png"}));
    EXPECT_FALSE(UserDir::write("../escape.txt", "x"));
    EXPECT_FALSE(UserDir::write("/tmp/escape.txt", "x"));
    EXPECT_TRUE(UserDir::write("account.cfg", "t", 0600));
    struct stat st;
    ASSERT_EQ(::stat(UserDir::path("account.cfg").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode, leaving only the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The folder still holds a photo, so remove must take the contents with it.
    EXPECT_TRUE(UserDir::remove("photos"));
    EXPECT_FALSE(UserDir::exists("photos/photo_1.png"));
}

TEST(ConfigFile, RoundTripsEveryValueTypeAndUnknownSections) {
    ConfigFile cfg;
    cfg.set_value("display", "fullscreen", true);
    cfg.set_value("display", "fps_cap", 60);
    cfg.set_value("display", "scale", 1.25);
    cfg.set_value("display", "whole_float", 2.0);
    cfg.set_value("display", "tiny", 0.1);
    cfg.set_value("player", "name", std::string("Ravi \"R\" \\ Kumar\nline2 \xe0\xa4\xb0\xe0\xa4\xb5\xe0\xa4\xbf"));
    cfg.set_value("player", "list", std::vector<ConfigValue>{1, 2.5, "x", false, std::vector<ConfigValue>{}});
    cfg.set_value("audio", "neg", -42);
    std::string text = cfg.to_text();

    ConfigFile back;
    ASSERT_TRUE(back.parse(text)) << text;
    for (auto& sec : cfg.sections())
        for (auto& key : cfg.section_keys(sec))
            EXPECT_EQ(back.get_value(sec, key), cfg.get_value(sec, key)) << sec << "/" << key << "\n" << text;
    // 2.0 must keep a mark of being a float in the text; written as a bare 2 it could come back as
    // an integer.
    EXPECT_EQ(back.get_value("display", "whole_float").type(), ConfigValue::Type::FLOAT);
    EXPECT_EQ(back.to_text(), text);

    // Someone else's file: comments, unknown sections and keys survive a save.
    ConfigFile other;
    // The list runs over a line break, so a value ends at its closing bracket, not at the end of
    // the line.
    ASSERT_TRUE(other.parse("; made by hand\n[mods]\nfoo=\"bar\"\n[display]\nvsync=false\nlist=[1,\n 2]\n"));
    other.set_value("display", "vsync", true);
    ConfigFile again;
    ASSERT_TRUE(again.parse(other.to_text()));
    EXPECT_EQ(again.get_value("mods", "foo").as_string(), "bar");
    EXPECT_TRUE(again.get_value("display", "vsync").as_bool());
    EXPECT_EQ(again.get_value("display", "list").as_list().size(), 2u);
    EXPECT_EQ(again.get_value("display", "missing", 7).as_int(), 7);
}

TEST(ConfigFile, BrokenFilesLoadEmpty) {
    hvtest::TempDir dir;
    hvtest::LogCapture log;
    const char* broken[] = {
        "[display\nx=1\n", "[a]\nx=\"unterminated\n", "[a]\nnovalue\n",
        "[a]\nx=12abc\n",  "[a]\nx=[1, 2\n",          "[a]\nx=1 junk\n",
    };
    for (const char* text : broken) {
        ConfigFile cfg;
        std::string err;
        EXPECT_FALSE(cfg.parse(text, &err)) << text;
        // Nothing read before the error may remain: in "[a]\nx=1 junk" the section header is fine,
        // yet no section is left.
        EXPECT_TRUE(cfg.sections().empty());
        EXPECT_FALSE(err.empty());
    }
    dir.write("settings.cfg", "[a]\nx=\n");
    ConfigFile cfg;
    EXPECT_EQ(cfg.load(dir.file("settings.cfg")), ConfigFile::LoadResult::BROKEN);
    EXPECT_TRUE(log.contains("config: "));
    EXPECT_EQ(cfg.load(dir.file("nothing.cfg")), ConfigFile::LoadResult::MISSING);
}

TEST(ConfigFile, FailedSaveLeavesTheOldFile) {
    hvtest::TempDir dir;
    hvtest::LogCapture log;
    ConfigFile cfg;
    cfg.set_value("a", "x", 1);
    const std::string path = dir.file("settings.cfg");
    ASSERT_TRUE(cfg.save(path));
    std::string before;
    ASSERT_TRUE(Files::read(path, before));

    // Make the disk "full": the process may not write files bigger than 64 bytes.
    cfg.set_value("a", "big", std::string(4096, 'z'));
    // By default SIGXFSZ ends the process; ignored, the oversized write fails with an error that
    // save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit drops. The hard limit stays as it was, so the process may raise the soft
    // one again afterwards.
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is held until the old limit is back, so the checks and their output don't run
    // under the 64-byte cap.
    bool saved = cfg.save(path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);

    std::string after;
    ASSERT_TRUE(Files::read(path, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(Files::list(dir.path()), (std::vector<std::string>{"settings.cfg"})); // no temp file left
}

TEST(Json, NoExceptionsOnBadInput) {
    json j;
    EXPECT_FALSE(Json::parse("{\"a\": [1, 2", j));
    EXPECT_FALSE(Json::parse("", j));
    ASSERT_TRUE(Json::parse(R"({"n": 2.5, "i": 3, "s": "x", "b": true, "o": {}, "a": [1], "bad": "7"})", j));
    EXPECT_DOUBLE_EQ(Json::num(j, "n"), 2.5);
    EXPECT_EQ(Json::integer(j, "i"), 3);
    EXPECT_EQ(Json::integer(j, "bad", -1), -1); // a text is not a number
    EXPECT_EQ(Json::str(j, "n", "fb"), "fb");
    EXPECT_TRUE(Json::boolean(j, "b"));
    EXPECT_TRUE(Json::object(j, "a").empty());
    EXPECT_EQ(Json::array(j, "a").size(), 1u);
    // A getter handed an array instead of an object gives its fallback too.
    EXPECT_DOUBLE_EQ(Json::num(json::array(), "n", 4.0), 4.0);
    // A lone 0xff is not valid UTF-8, so dump writes the replacement character U+FFFD, bytes ef bf
    // bd, between the quotes.
    EXPECT_EQ(Json::dump(json(std::string("\xff"))), "\"\xef\xbf\xbd\"");
}
