/*
 * Checks the pack format from both ends: packs made by ResourcePackWriter must mount and read
 * back, and packs damaged by hand must be refused with a reason. The fixture mounts two plain
 * folders first, so a pack mounted later lies over them and its files win until it is unmounted.
 * raw_pack writes the bytes itself, because the writer refuses bad paths and could not produce
 * most of the damage. Each test gets its own temporary folder and Vfs, so mounts and files do not
 * leak between tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TestUtil.h"
#include "engine/core/BinaryData.h"
#include "engine/core/Files.h"
#include "engine/core/ResourcePack.h"
#include "engine/core/ResourcePackWriter.h"
#include "engine/core/Vfs.h"

using hv::ResourcePack;
using hv::ResourcePackWriter;
using hv::Vfs;

namespace {

// A pack laid out by hand, so each kind of damage can be made on purpose.
// Offsets are counted from the start of the data area (negative ones point into the table).
struct RawEntry {
    std::string path;
    long long offset;
    uint64_t size;
};

// Lays out header, table, then data. The two deltas make the header lie: count_delta changes the
// stated number of entries without adding any, and table_delta lengthens the table with zero bytes
// after the last entry. With both at zero, any damage comes from the entries, the version or later
// edits to the returned bytes.
std::string raw_pack(const std::vector<RawEntry>& entries, const std::string& data, uint32_t version = 1,
                     long long count_delta = 0, long long table_delta = 0) {
    hv::BinaryWriter table;
    uint64_t table_size = 0;
    // An entry takes a 2-byte path length, the path, then 8 bytes each for offset and size.
    // "data/a.txt" has 10 characters, so its entry takes 28 bytes.
    for (auto& e : entries)
        table_size += 2 + e.path.size() + 16;
    // Includes the padding, so with a longer table the offsets still point at the right data and
    // only the trailing bytes are wrong.
    const uint64_t data_start = ResourcePack::HEADER_SIZE + table_size + static_cast<uint64_t>(table_delta);
    for (auto& e : entries) {
        table.u16(static_cast<uint16_t>(e.path.size()));
        table.raw(e.path);
        // Stored offsets count from the start of the file. The sum is done signed so that a
        // negative offset can step back into the table.
        table.put<uint64_t>(static_cast<uint64_t>(static_cast<long long>(data_start) + e.offset));
        table.put<uint64_t>(e.size);
    }
    if (table_delta > 0) table.raw(std::string(static_cast<size_t>(table_delta), '\0'));
    hv::BinaryWriter out;
    // The length is given outright, so exactly 8 bytes are written. The header fields add up to 8
    // + 4 + 4 + 8 + 8 = 32 bytes.
    out.raw(std::string(ResourcePack::MAGIC, 8));
    out.u32(version);
    out.u32(static_cast<uint32_t>(static_cast<long long>(entries.size()) + count_delta));
    out.put<uint64_t>(table_size + static_cast<uint64_t>(table_delta));
    // The total counts the bytes really written, padding included, so a bad count or table size is
    // not hidden behind a wrong file size.
    out.put<uint64_t>(ResourcePack::HEADER_SIZE + table.data().size() + data.size());
    out.raw(table.data());
    out.raw(data);
    return out.data();
}

class ResourcePackTest : public ::testing::Test {
protected:
    // Declared before vfs so that it is destroyed after it: the folders outlive the mounts that
    // point at them.
    hvtest::TempDir dir;
    Vfs vfs;

    // The shipped folders: data with two files, assets with one.
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-built set of folders.
        ASSERT_TRUE(dir.write("game/data/build.json", "{\"build\":3}"));
        ASSERT_TRUE(dir.write("game/data/road.json", "[old road]"));
        ASSERT_TRUE(dir.write("game/assets/sounds/bell.wav", "RIFFold"));
        ASSERT_TRUE(vfs.mount_dir(dir.file("game/data"), "data"));
        ASSERT_TRUE(vfs.mount_dir(dir.file("game/assets"), "assets"));
    }
};

} // namespace

TEST_F(ResourcePackTest, PackBuiltFromFolderReplacesExactlyItsFiles) {
    std::string big(300000, '\0');
    // 7 is odd, so the low byte runs through all 256 values, NUL and newline included, before it
    // repeats. Text handling or a cut at a NUL would show up in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(dir.write("src/data/build.json", "{\"build\":4}"));
    ASSERT_TRUE(dir.write("src/data/places/new_place.json", "{}"));
    ASSERT_TRUE(dir.write("src/assets/sounds/bell.wav", big));
    ASSERT_TRUE(dir.write("src/assets/empty.txt", ""));
    ResourcePackWriter w;
    ASSERT_TRUE(w.add_folder(dir.file("src"))) << w.error();
    ASSERT_TRUE(w.write(dir.file("game-4.pck"))) << w.error();
    EXPECT_EQ(w.file_count(), 4u);
    EXPECT_EQ(hv::Files::size(dir.file("game-4.pck")), static_cast<long long>(w.written_size()));
    EXPECT_FALSE(hv::Files::exists(dir.file("game-4.pck.tmp")));

    ASSERT_TRUE(ResourcePack::mount(vfs, dir.file("game-4.pck")));
    std::string s;
    ASSERT_TRUE(vfs.read("data/build.json", s));
    EXPECT_EQ(s, "{\"build\":4}");
    ASSERT_TRUE(vfs.read("assets/sounds/bell.wav", s));
    EXPECT_EQ(s, big);
    ASSERT_TRUE(vfs.read("data/places/new_place.json", s));
    EXPECT_EQ(s, "{}");
    // s still holds "{}" from the read before, so an empty file must clear it and still count as a
    // success.
    ASSERT_TRUE(vfs.read("assets/empty.txt", s));
    EXPECT_EQ(s, "");
    // What the pack does not hold still comes from the folders.
    ASSERT_TRUE(vfs.read("data/road.json", s));
    EXPECT_EQ(s, "[old road]");
    EXPECT_EQ(vfs.real_path("data/road.json"), hv::Files::join(dir.file("game/data"), "road.json"));
    // Falling through to the folder would give the path of the shipped build.json, whose content
    // is the older build 3.
    EXPECT_EQ(vfs.real_path("data/build.json"), "") << "a packed file has no real path to hand out";
    EXPECT_TRUE(vfs.exists("data/places"));
    EXPECT_FALSE(vfs.exists("data/places/none.json"));
    EXPECT_FALSE(vfs.read("data/places", s)) << "a folder is not a file";
    // Both layers are merged: build.json is in each but listed once, and places/, known only from
    // the pack, carries a slash as a folder.
    EXPECT_EQ(vfs.list("data"), (std::vector<std::string>{"build.json", "places/", "road.json"}));
    EXPECT_EQ(vfs.list("assets/sounds"), (std::vector<std::string>{"bell.wav"}));
    // Unmounting brings the shipped files back.
    vfs.unmount(dir.file("game-4.pck"));
    ASSERT_TRUE(vfs.read("data/build.json", s));
    EXPECT_EQ(s, "{\"build\":3}");
}

TEST_F(ResourcePackTest, BadPacksAreRefusedWithALogLine) {
    const std::string data = "AAAABBBB";
    // The base for several cases. Two 28-byte entries after the 32-byte header put the data at 88
    // and the end at 96, so cutting 3 bytes or adding 4 no longer matches the stated total.
    const std::string good = raw_pack({{"data/a.txt", 0, 4}, {"data/b.txt", 4, 4}}, data);
    // The reason is a part of the expected message, so a pack refused by the wrong check fails the
    // test. In the wrap-around case the data starts at 60 and the entry at 64; adding a size of
    // 2^64 - 1 gives 63, which looks inside the 68-byte file unless the check allows for overflow.
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty file", "", "too short"},
        {"wrong magic", "XXPACK\x1a\n" + good.substr(8), "not a resource pack"},
        {"unknown version", raw_pack({{"data/a.txt", 0, 4}}, data, 2), "version"},
        {"cut short", good.substr(0, good.size() - 3), "cut short"},
        {"padded", good + "junk", "cut short or padded"},
        {"overlap", raw_pack({{"data/a.txt", 0, 6}, {"data/b.txt", 4, 4}}, data), "overlap"},
        {"past the end", raw_pack({{"data/a.txt", 6, 4}}, data), "outside the pack"},
        {"size wraps around", raw_pack({{"data/a.txt", 4, ~0ull}}, data), "outside the pack"},
        {"data inside the table", raw_pack({{"data/a.txt", -8, 4}}, data), "outside the pack"},
        {"parent path", raw_pack({{"data/../../etc/passwd", 0, 4}}, data), "refused path"},
        {"absolute path", raw_pack({{"/etc/passwd", 0, 4}}, data), "refused path"},
        {"drive letter", raw_pack({{"C:/game/data/a.txt", 0, 4}}, data), "refused path"},
        {"backslash path", raw_pack({{"data\\..\\a.txt", 0, 4}}, data), "refused path"},
        {"not normal form", raw_pack({{"data//a.txt", 0, 4}}, data), "refused path"},
        {"outside data and assets", raw_pack({{"scripts/boot.sh", 0, 4}}, data), "refused path"},
        {"control character", raw_pack({{"data/a\n.txt", 0, 4}}, data), "refused path"},
        {"twice", raw_pack({{"data/a.txt", 0, 4}, {"data/a.txt", 4, 4}}, data), "twice"},
        {"file and folder", raw_pack({{"data/a", 0, 4}, {"data/a/b.txt", 4, 4}}, data), "both a file and a folder"},
        {"table longer than its entries", raw_pack({{"data/a.txt", 0, 4}}, data, 1, 0, 5), "trailing"},
        {"count beyond the table", raw_pack({{"data/a.txt", 0, 4}}, data, 1, 1), "table"},
        {"huge count", raw_pack({{"data/a.txt", 0, 4}}, data, 1, 1000000), "table"},
    };
    for (auto& c : cases) {
        // A new capture for each case, so a line logged for an earlier pack cannot satisfy this
        // one.
        hvtest::LogCapture log;
        const std::string path = dir.file("bad.pck");
        ASSERT_TRUE(hv::Files::write_atomic(path, c.bytes));
        std::string why;
        EXPECT_EQ(ResourcePack::open(path, &why), nullptr) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        // Taken before the attempt, to show that a refused pack leaves the mounts as they were.
        const size_t mounts = vfs.mount_count();
        EXPECT_FALSE(ResourcePack::mount(vfs, path)) << c.what;
        EXPECT_EQ(vfs.mount_count(), mounts) << c.what;
        EXPECT_TRUE(log.contains("pack: refused " + path)) << c.what;
        // Matters for the control character case, whose path holds a newline that would otherwise
        // split the message in two.
        for (auto& l : log.lines)
            EXPECT_EQ(l.find('\n'), std::string::npos) << "a path from the pack cannot break the log line";
    }
    // The undamaged pack opens, and a missing file is refused too.
    auto ok = ResourcePack::open((hv::Files::write_atomic(dir.file("good.pck"), good), dir.file("good.pck")));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->entries().size(), 2u);
    hvtest::LogCapture log;
    EXPECT_FALSE(ResourcePack::mount(vfs, dir.file("missing.pck")));
    EXPECT_TRUE(log.contains("pack: refused"));
}

TEST_F(ResourcePackTest, WriterTakesOnlyDataAndAssetPaths) {
    ResourcePackWriter w;
    for (const char* bad : {"../x", "/abs", "readme.txt", "data", "data/", "data/./a", "assets\\a", "data/a\tb"})
        EXPECT_FALSE(w.add_bytes(bad, "x")) << bad;
    EXPECT_TRUE(w.add_bytes("data/a.json", "1"));
    EXPECT_FALSE(w.add_bytes("data/a.json", "2")) << "twice";
    EXPECT_FALSE(w.error().empty());
    // A folder with a stray top-level file is refused whole, and no pack appears.
    ASSERT_TRUE(dir.write("stray/data/ok.json", "{}"));
    // Its path within the folder is just launch.sh, outside data and assets, and the error has to
    // name it.
    ASSERT_TRUE(dir.write("stray/launch.sh", "#!/bin/sh"));
    ResourcePackWriter w2;
    EXPECT_FALSE(w2.add_folder(dir.file("stray")));
    EXPECT_NE(w2.error().find("launch.sh"), std::string::npos);
    EXPECT_FALSE(w2.add_folder(dir.file("nowhere")));
    // Writing into a folder that does not exist fails without leaving anything behind.
    EXPECT_FALSE(w.write(dir.file("no/such/dir/p.pck")));
    EXPECT_FALSE(hv::Files::exists(dir.file("no/such/dir/p.pck.tmp")));
}

TEST_F(ResourcePackTest, SameFilesGiveTheSameBytes) {
    ResourcePackWriter a, b;
    // The two writers get the same files in opposite order, so equal bytes mean that neither the
    // order of adding nor the name of the pack reaches the output.
    a.add_bytes("data/z.json", "z");
    a.add_bytes("assets/a.bin", "a");
    b.add_bytes("assets/a.bin", "a");
    b.add_bytes("data/z.json", "z");
    ASSERT_TRUE(a.write(dir.file("a.pck")));
    ASSERT_TRUE(b.write(dir.file("b.pck")));
    std::string x, y;
    ASSERT_TRUE(hv::Files::read(dir.file("a.pck"), x));
    ASSERT_TRUE(hv::Files::read(dir.file("b.pck"), y));
    EXPECT_EQ(x, y);
}
