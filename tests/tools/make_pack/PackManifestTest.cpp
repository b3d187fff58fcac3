// make_pack's signed manifest: a key pair of its own, the pack's row laid in and
// signed, other platforms' rows kept, and a manifest of another key refused.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "PackManifest.h"
#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/net/ManifestSigner.h"

using namespace hv;

namespace {

// Each test gets a fresh temporary folder holding a pack with build 12 and a new key pair, so no
// manifest exists until a test writes or signs one. A fatal failure in SetUp keeps the test body
// from running.
class PackManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.write("pack/data/build.json", "{\"build\": 12, \"version\": \"0.3.0\", \"base\": \"desk\"}"));
        ASSERT_EQ(PackManifest::keygen(key()), 0);
        std::string seed;
        ASSERT_TRUE(Files::read(key(), seed));
        // The key file ends with one character that is not part of the seed; it has to go before
        // the public half is derived.
        seed.pop_back();
        public_key = ManifestSigner::public_of(seed);
        ASSERT_EQ(public_key.size(), 64u);
    }
    std::string key() const { return dir.file("maker.key"); }
    PackManifest::Job job(const std::string& platform) const {
        PackManifest::Job j;
        j.keyfile = key();
        j.manifest = dir.file("site/version.json");
        j.platform = platform;
        return j;
    }
    // Opens the signed envelope with the given public key before parsing, so a wrong signature
    // fails here too. The checks are EXPECT because the ASSERT macros cannot be used in a function
    // that returns a value.
    json read_manifest(const std::string& with_key) {
        std::string env, text, why;
        EXPECT_TRUE(Files::read(dir.file("site/version.json"), env));
        EXPECT_TRUE(ManifestSigner::open(env, with_key, text, why)) << why;
        json j;
        EXPECT_TRUE(Json::parse(text, j));
        return j;
    }
    hvtest::TempDir dir;
    hvtest::LogCapture log;
    std::string public_key;
};

} // namespace

TEST_F(PackManifestTest, KeyIsPrivateAndNeverOverwritten) {
    struct stat st {};
    ASSERT_EQ(::stat(key().c_str(), &st), 0);
    // The mask keeps the group and other bits: mode 0600 gives 0, while 0644 would give 044 and
    // fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the secret key is readable by others";
    std::string before, after;
    ASSERT_TRUE(Files::read(key(), before));
    // SetUp has already made a key at this path, so this second call must fail and leave the bytes
    // as they were.
    EXPECT_NE(PackManifest::keygen(key()), 0);
    ASSERT_TRUE(Files::read(key(), after));
    EXPECT_EQ(before, after);
}

TEST_F(PackManifestTest, RowsAreSignedAndOtherPlatformsKept) {
    ASSERT_TRUE(Files::make_dirs(dir.file("site")));
    PackManifest::Job win = job("windows");
    win.notes = "Lake lights.";
    win.notes_set = true;
    ASSERT_EQ(PackManifest::sign(win, dir.file("pack"), dir.file("site/game-12-win.pck"), 100, "AB12"), 0);
    // This job sets no notes, and the first set no page; the second signing starts from the
    // manifest the first one left, so both must be there at the end.
    PackManifest::Job lin = job("linux");
    lin.page = "https://example.org/hillvane/";
    lin.page_set = true;
    ASSERT_EQ(PackManifest::sign(lin, dir.file("pack"), dir.file("site/game-12.pck"), 200, "cd34"), 0);

    const json m = read_manifest(public_key);
    EXPECT_EQ(Json::integer(m, "build"), 12);
    EXPECT_EQ(Json::str(m, "version"), "0.3.0");
    EXPECT_EQ(Json::str(m, "base"), "desk");
    EXPECT_EQ(Json::str(m, "notes"), "Lake lights.");
    EXPECT_EQ(Json::str(m, "page"), "https://example.org/hillvane/");
    // The whole row is compared, so an extra field would fail as well. The pack appears by file
    // name without its folder, and the hash keeps the letter case it was given.
    EXPECT_EQ(m["windows"], (json{{"pck", "game-12-win.pck"}, {"size", 100}, {"sha256", "AB12"}}));
    EXPECT_EQ(m["linux"], (json{{"pck", "game-12.pck"}, {"size", 200}, {"sha256", "cd34"}}));
}

TEST_F(PackManifestTest, ManifestOfAnotherKeyOrWithoutABuildIsRefused) {
    ASSERT_TRUE(Files::make_dirs(dir.file("site")));
    std::string other_seed, other_public;
    ASSERT_TRUE(ManifestSigner::make_key(other_seed, other_public));
    const std::string foreign = ManifestSigner::sign("{\"build\": 3, \"linux\": {\"pck\": \"evil.pck\"}}", other_seed);
    ASSERT_TRUE(Files::write_atomic(dir.file("site/version.json"), foreign));
    EXPECT_NE(PackManifest::sign(job("linux"), dir.file("pack"), dir.file("site/game-12.pck"), 1, "aa"), 0);
    std::string now;
    ASSERT_TRUE(Files::read(dir.file("site/version.json"), now));
    EXPECT_EQ(now, foreign) << "a manifest it cannot vouch for is left alone";

    // With the foreign manifest gone, the missing build number is what is left to cause the
    // refusal, and no new manifest may appear.
    Files::remove(dir.file("site/version.json"));
    ASSERT_TRUE(dir.write("pack/data/build.json", "{\"version\": \"0.3.0\"}"));
    EXPECT_NE(PackManifest::sign(job("linux"), dir.file("pack"), dir.file("site/game-12.pck"), 1, "aa"), 0);
    EXPECT_FALSE(Files::exists(dir.file("site/version.json")));
}
