// The lake's rings: a bounded pool that ages its rings, drops them at seven
// seconds and gives its oldest slot to a new ring when full.
#include <cmath>

#include <gtest/gtest.h>

#include "game/nature/RipplePool.h"
#include "game/nature/Waves.h"

using namespace hv;

TEST(RipplePool, KeepsTheTwelveNewestOfThirteen) {
    RipplePool pool;
    // Ring i is added with x = i and z = -i, so a ring can be recognised by its position. Once
    // ring 0 gives way the others move down one: index 0 holds x 1 and index 11 holds x 12.
    for (int i = 0; i < 13; ++i)
        pool.add(float(i), float(-i), 0.5f);
    ASSERT_EQ(pool.size(), RipplePool::MAX);
    EXPECT_FLOAT_EQ(pool[0].x, 1.0f) << "the first went";
    EXPECT_FLOAT_EQ(pool[11].x, 12.0f) << "newest last";
    EXPECT_FLOAT_EQ(pool[11].z, -12.0f);
}

TEST(RipplePool, AgesAndDropsAtSevenSeconds) {
    RipplePool pool;
    pool.add(1, 2, 1.0f);
    pool.update(3.0f);
    pool.add(3, 4, 0.4f);
    ASSERT_EQ(pool.size(), 2u);
    EXPECT_FLOAT_EQ(pool[0].age, 3.0f);
    EXPECT_FLOAT_EQ(pool[1].age, 0.0f);
    // The rings are now 6.9 s and 3.9 s old. The next 0.1 s takes only the first to the limit, and
    // the second moves down to index 0.
    pool.update(3.9f);
    EXPECT_EQ(pool.size(), 2u) << "6.9 s old: still spreading";
    pool.update(0.1f);
    ASSERT_EQ(pool.size(), 1u) << "gone at the first update that makes it 7 s old";
    EXPECT_FLOAT_EQ(pool[0].x, 3.0f);
    pool.update(7.0f);
    EXPECT_TRUE(pool.empty());
}

TEST(RipplePool, BlockHasFortyEightFloatsOldestFirst) {
    RipplePool pool;
    EXPECT_EQ(pool.block(), std::vector<float>(48, 0.0f));
    pool.add(10, 20, 1.0f);
    // Only the first ring exists during this step, so it alone shows an age of 0.5 in the block.
    pool.update(0.5f);
    pool.add(30, 40, 0.3f);
    pool.add(50, 60, 0.7f);
    const std::vector<float> b = pool.block();
    ASSERT_EQ(b.size(), 48u);
    // Four floats for each ring: x, z, age and the third argument of add. Twelve slots of four
    // make the 48.
    const std::vector<float> head = {10, 20, 0.5f, 1.0f, 30, 40, 0, 0.3f, 50, 60, 0, 0.7f};
    EXPECT_EQ(std::vector<float>(b.begin(), b.begin() + 12), head);
    for (size_t i = 12; i < 48; ++i)
        EXPECT_EQ(b[i], 0.0f) << "slots 4 to 12 are empty";
}

TEST(RipplePool, RefusesWhatIsNotANumber) {
    RipplePool pool;
    pool.add(NAN, 0, 1);
    pool.add(0, INFINITY, 1);
    pool.add(0, 0, NAN);
    EXPECT_TRUE(pool.empty());
    pool.add(0, 0, 1);
    // A NaN added to an age would stay there, and NaN compares false with any limit.
    pool.update(NAN);
    ASSERT_EQ(pool.size(), 1u);
    EXPECT_FLOAT_EQ(pool[0].age, 0.0f);
}

TEST(Waves, SwellStaysWithinNineCentimetres) {
    // The bounds start crossed, so the first sample replaces both.
    float lo = 1, hi = -1;
    for (int i = 0; i < 2000; ++i) {
        const float h = Waves::height(float(i) * 3.7f, float(i) * -1.3f, float(i) * 0.05f);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    EXPECT_LE(hi, 0.09f + 1e-6f);
    EXPECT_GE(lo, -0.09f - 1e-6f);
    EXPECT_GT(hi - lo, 0.1f) << "and it does move";
    // The tilt is the slope of the height.
    const float x = 120, z = -40, t = 3, e = 0.01f;
    const glm::vec2 tilt = Waves::tilt(x, z, t);
    // A central difference over 2e = 0.02 checks the tilt against the height itself.
    EXPECT_NEAR(tilt.x, (Waves::height(x + e, z, t) - Waves::height(x - e, z, t)) / (2 * e), 1e-4f);
    EXPECT_NEAR(tilt.y, (Waves::height(x, z + e, t) - Waves::height(x, z - e, t)) / (2 * e), 1e-4f);
}
