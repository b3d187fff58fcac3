/*
 * Checks Sha256 against written-out digests and against OpenSSL's SHA256 run over the same bytes.
 * The helper openssl_hex() gives the reference digest, and pattern() makes repeatable data of a
 * chosen length. The tests feed that data whole, in pieces through update() and final_hex(), and
 * from a file. Paths that are missing or are not plain files must fail and leave the result string
 * empty.
 */
#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <sys/stat.h>

#include "TestUtil.h"
#include "engine/net/Sha256.h"

using hv::Sha256;

namespace {

std::string openssl_hex(const std::string& data) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
    // The length is passed along because a digest may contain zero bytes. Both sides can share
    // hex(), so a mistake in it would show against the written-out digests in NistVectors.
    return Sha256::hex(std::string(reinterpret_cast<char*>(d), sizeof d));
}

// Bytes that are not all alike, so a mixed-up word order shows.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    // The start value must not be zero: shifts and xors of zero stay zero, and every byte would be
    // alike. A fixed start gives the same bytes on each run.
    uint32_t x = 2463534242u;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

} // namespace

TEST(Sha256, NistVectors) {
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqr"
         "stu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Sha256::hash_hex(c.input), c.digest) << c.input.size() << " bytes";
        // The reference helper is held to the same digests, since the other tests compare against
        // it.
        EXPECT_EQ(openssl_hex(c.input), c.digest);
    }
}

TEST(Sha256, StreamedInAnyPiecesMatchesOpenSsl) {
    // Lengths around the 55/56/64-byte padding edges, and pieces that straddle blocks.
    for (size_t len : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u, 4097u}) {
        const std::string data = pattern(len);
        const std::string want = openssl_hex(data);
        for (size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u}) {
            Sha256 s;
            // substr() shortens the last piece: 120 bytes in pieces of 65 go in as 65 and 55. At
            // length 0 the loop does not run, so final_hex() is asked without any update().
            for (size_t p = 0; p < data.size(); p += piece)
                s.update(data.substr(p, piece));
            EXPECT_EQ(s.final_hex(), want) << "length " << len << ", pieces of " << piece;
        }
    }
    // A digest object is ready for a new message after final().
    Sha256 s;
    s.update("junk");
    // Without a reset here the next digest would be that of "junkabc".
    s.final();
    s.update("abc");
    EXPECT_EQ(s.final_hex(), openssl_hex("abc"));
}

TEST(Sha256, FileDigestMatchesOpenSsl) {
    hvtest::TempDir dir;
    // 196625 bytes: the 17 left over make the last 64-byte hash block a partial one too.
    const std::string data = pattern(3 * 65536 + 17); // more than one read block
    ASSERT_TRUE(dir.write("blob.bin", data));
    std::string hex;
    ASSERT_TRUE(Sha256::file_hex(dir.file("blob.bin"), hex));
    EXPECT_EQ(hex, openssl_hex(data));
    EXPECT_FALSE(Sha256::file_hex(dir.file("missing.bin"), hex));
    // `hex` held the good digest from above, so a failed call has to clear it.
    EXPECT_TRUE(hex.empty());
    EXPECT_FALSE(Sha256::file_hex(dir.path(), hex)) << "a folder has no digest";
}

TEST(Sha256, FifoOrFolderIsRefusedWithoutWaiting) {
    hvtest::TempDir dir;
    const std::string fifo = dir.file("game-7.pck");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Starts out filled, so that finding it empty later proves the call cleared it.
    std::string hex = "x";
    // Reading a FIFO with no writer would never end; the start-up check must go on.
    EXPECT_FALSE(Sha256::file_hex(fifo, hex));
    EXPECT_TRUE(hex.empty());
    EXPECT_FALSE(Sha256::file_hex(dir.path(), hex));
}
