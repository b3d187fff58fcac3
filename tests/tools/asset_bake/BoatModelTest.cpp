// The baked boats carry the seat markers the game seats people at, stay
// low-poly, and an unknown boat is refused.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "BoatBaker.h"
#include "GlbWriter.h"

using namespace hv;

TEST(BoatModel, EveryBoatHasItsSeatsAndFewTriangles) {
    struct Case {
        const char* id;
        std::set<std::string> seats;
    };
    const Case cases[] = {{"boat", {"SeatRower", "SeatPassenger"}},
                          {"pedal_swan", {"SeatL", "SeatR"}},
                          {"pedal_duck", {"SeatL", "SeatR"}},
                          {"pedal_classic", {"SeatL", "SeatR"}}};
    // Ties the table above to the baker: a fifth boat fails here until the count and the table are
    // brought up to date.
    ASSERT_EQ(BoatBaker::ids().size(), 4u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        GlbWriter w;
        ASSERT_TRUE(BoatBaker::build(c.id, w));
        std::set<std::string> found;
        // Only expected names are gathered, so other nodes are ignored and a missing seat leaves
        // the set short.
        for (size_t i = 0; i < w.node_count(); ++i)
            if (c.seats.count(w.node_name(int(i)))) found.insert(w.node_name(int(i)));
        EXPECT_EQ(found, c.seats);
        EXPECT_GT(w.triangle_count(), 50u);
        EXPECT_LT(w.triangle_count(), 3000u);
        // Serialising reports faults that building alone does not, such as a mesh that uses a
        // material the writer was never given.
        std::string bytes, error;
        EXPECT_TRUE(w.to_bytes(bytes, error)) << error;
    }
    GlbWriter w;
    EXPECT_FALSE(BoatBaker::build("pedal_dragon", w));
}
