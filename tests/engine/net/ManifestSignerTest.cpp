// The update manifest's signature: only the exact signed text under the right
// key opens; keys and signatures of the wrong shape are refused, not guessed at.
#include <gtest/gtest.h>

#include "engine/core/Json.h"
#include "engine/net/ManifestSigner.h"

using namespace hv;

// The envelope made by sign() goes through open() four times: with its own key, with a stranger's
// key, with the text altered and with the signature altered. Only the first may succeed.
TEST(ManifestSigner, SignedTextOpensOnlyWithItsKey) {
    std::string seed, pub, other_seed, other_pub;
    ASSERT_TRUE(ManifestSigner::make_key(seed, pub));
    ASSERT_TRUE(ManifestSigner::make_key(other_seed, other_pub));
    EXPECT_EQ(seed.size(), ManifestSigner::SEED_HEX);
    EXPECT_EQ(pub, ManifestSigner::public_of(seed));
    EXPECT_NE(seed, other_seed);

    const std::string text = "{\"build\": 7}";
    const std::string env = ManifestSigner::sign(text, seed);
    ASSERT_FALSE(env.empty());
    EXPECT_TRUE(ManifestSigner::is_envelope(env));
    std::string out, why;
    EXPECT_TRUE(ManifestSigner::open(env, pub, out, why)) << why;
    EXPECT_EQ(out, text);
    // `out` still holds the text from the successful open above, so the empty check after this
    // shows that a refused open clears it.
    EXPECT_FALSE(ManifestSigner::open(env, other_pub, out, why));
    EXPECT_TRUE(out.empty());

    json j;
    ASSERT_TRUE(Json::parse(env, j));
    json changed = j;
    // The old signature stays in place, so a single changed digit in the text, 7 to 8, has to be
    // enough for a refusal.
    changed["manifest"] = "{\"build\": 8}";
    EXPECT_FALSE(ManifestSigner::open(Json::dump(changed), pub, out, why));
    json upper = j;
    std::string sig = j["signature"];
    // The first character becomes another hex digit ('0' turns into '1', anything else into '0'),
    // so the signature keeps its length and alphabet and is wrong in value only.
    sig[0] = sig[0] == '0' ? '1' : '0';
    upper["signature"] = sig;
    EXPECT_FALSE(ManifestSigner::open(Json::dump(upper), pub, out, why));
}

TEST(ManifestSigner, MisshapenKeysAndEnvelopesAreRefused) {
    std::string seed, pub, out, why;
    ASSERT_TRUE(ManifestSigner::make_key(seed, pub));
    const std::string env = ManifestSigner::sign("{}", seed);
    EXPECT_EQ(ManifestSigner::public_of("abc"), "");
    // Still all hex digits but two too many, so the length has to be checked as well as the
    // characters.
    EXPECT_EQ(ManifestSigner::public_of(seed + "00"), "");
    EXPECT_EQ(ManifestSigner::public_of(std::string(64, 'g')), "");
    EXPECT_EQ(ManifestSigner::sign("{}", "zz"), "");
    // An empty key, one two digits short, one a digit too long and one that is not hex. The
    // envelope itself is good, so the refusal and its message come from the key.
    for (const std::string& key : {std::string(""), pub.substr(2), pub + "0", std::string(64, 'x')}) {
        EXPECT_FALSE(ManifestSigner::open(env, key, out, why)) << key;
        EXPECT_EQ(why, "this build has no valid public key");
    }
    // Here the key is good and the envelope is at fault: a bare manifest, an array, a string, a
    // manifest that is a number, and two proper strings whose signature is just one byte of hex.
    for (const std::string& bad : {std::string("{\"build\": 7}"), std::string("[1]"), std::string("\"x\""),
                                   std::string("{\"manifest\": 3, \"signature\": \"00\"}"),
                                   std::string("{\"manifest\": \"{}\", \"signature\": \"00\"}")}) {
        EXPECT_FALSE(ManifestSigner::open(bad, pub, out, why)) << bad;
    }
}
