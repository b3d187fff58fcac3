/*
 * Checks the random generator against known outputs, then the ranges and statistics of its draws,
 * and last the bounds checks of the binary writer and reader. The seeds are fixed, so a failure in
 * the random checks repeats on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/BinaryData.h"
#include "engine/core/Rng.h"

using namespace hv;

// Reference outputs of the PCG32 demo program (pcg32_srandom_r(42, 54)).
TEST(Rng, Pcg32ReferenceVectors) {
    Rng r;
    r.seed_stream(42u, 54u);
    const uint32_t want[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t w : want)
        EXPECT_EQ(r.next_u32(), w);
}

TEST(Rng, SameSeedSameSequenceAndRanges) {
    Rng a(20261119), b(20261119), c(20261120);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.next_u32();
        EXPECT_EQ(x, b.next_u32());
        differs |= x != c.next_u32();
    }
    EXPECT_TRUE(differs);

    Rng r(7);
    int seen_lo = 0, seen_hi = 0;
    double sum = 0, sq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        int v = r.randi_range(3, -2); // either order
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        // Both ends belong to the range: six values from -2 to 3, so about 3333 hits each in 20000
        // even draws.
        seen_lo += v == -2;
        seen_hi += v == 3;
        double f = r.randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        double g = r.randfn(5.0, 2.0);
        sum += g;
        sq += g * g;
    }
    EXPECT_GT(seen_lo, 0);
    EXPECT_GT(seen_hi, 0);
    // The standard error of the mean is 2 / sqrt(20000), about 0.014, so a tolerance of 0.1 leaves
    // wide room.
    double mean = sum / n, var = sq / n - mean * mean;
    EXPECT_NEAR(mean, 5.0, 0.1);
    EXPECT_NEAR(std::sqrt(var), 2.0, 0.1);
    EXPECT_EQ(r.randi_range(4, 4), 4);
}

TEST(BinaryData, BoundsAreChecked) {
    BinaryWriter w;
    w.u32(3);
    w.f32(1.5f);
    w.f32(-2.0f);
    w.i32(-7);
    std::string bytes = w.data();
    BinaryReader r(bytes);
    EXPECT_EQ(r.u32(), 3u);
    std::vector<float> f;
    EXPECT_TRUE(r.f32_array(2, f));
    EXPECT_EQ(f[1], -2.0f);
    EXPECT_EQ(r.i32(), -7);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.u32(), 0u); // past the end
    EXPECT_FALSE(r.ok());
    BinaryReader r2(bytes);
    // 2^30 floats take 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so a size check must not
    // multiply in 32 bits.
    EXPECT_FALSE(r2.f32_array(1u << 30, f)); // a lying count
    std::vector<float> all;
    EXPECT_FALSE(BinaryReader::all_f32(bytes.substr(0, 7), all));
    EXPECT_TRUE(BinaryReader::all_f32(bytes, all));
    EXPECT_EQ(all.size(), 4u);
}
