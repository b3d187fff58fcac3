// The baked cow and buffalo: the parts the yards pose, standing on the ground
// facing -z, a head that reaches down to the grass when it nods, few triangles.
#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "BakeFixture.h"
#include "CattleBaker.h"
#include "GlbWriter.h"
#include "engine/core/Files.h"

using namespace hv;

class CattleModel : public hvtest::BakedAssets {};

TEST_F(CattleModel, CowAndBuffaloStandOnTheGroundWithHeadAndTail) {
    ASSERT_TRUE(baked());
    struct Case {
        const char* kind;
        float lo_h, hi_h; // height of the back
    };
    for (const Case& c : {Case{"cow", 1.0f, 1.45f}, Case{"buffalo", 1.15f, 1.6f}}) {
        SCOPED_TRACE(c.kind);
        hvtest::LoadedGlb g;
        ASSERT_TRUE(g.load(Files::join(dir(), std::string("models/animals/") + c.kind + ".glb"))) << g.error;
        const int body = g.find("Body"), head = g.find("Head"), tail = g.find("Tail");
        ASSERT_GE(body, 0);
        ASSERT_GE(head, 0);
        ASSERT_GE(tail, 0);
        EXPECT_TRUE(g.is_below(head, body));
        EXPECT_TRUE(g.is_below(tail, body));
        for (const char* leg : {"FL", "FR", "RL", "RR"}) {
            EXPECT_GE(g.find(std::string("Leg") + leg), 0) << leg;
            EXPECT_GE(g.find(std::string("Shin") + leg), 0) << leg;
        }
        // Hooves on the ground, the back at a cow's or a buffalo's height.
        float lo = 1e9f, hi = -1e9f;
        for (size_t n = 0; n < g.world.size(); ++n)
            for (const glm::vec3& v : g.vertices(int(n))) {
                lo = std::min(lo, v.y);
                if (!g.is_below(int(n), head) && int(n) != head) hi = std::max(hi, v.y);
            }
        EXPECT_NEAR(lo, 0.0f, 0.03f);
        EXPECT_GT(hi, c.lo_h);
        EXPECT_LT(hi, c.hi_h);
        // The head is in front (-z), the tail behind.
        EXPECT_LT(g.position(head).z, -0.4f);
        EXPECT_GT(g.position(tail).z, 0.4f);
        // Nodded down by 0.75 rad about its pivot, the muzzle comes down near the grass.
        const glm::mat4 nod = glm::rotate(glm::mat4(1.0f), -0.75f, glm::vec3(1, 0, 0));
        float muzzle = 1e9f;
        for (const glm::vec3& v : g.vertices(head, false))
            muzzle = std::min(muzzle, g.position(head).y + glm::vec3(nod * glm::vec4(v, 1.0f)).y);
        EXPECT_LT(muzzle, 0.45f);
        EXPECT_GT(muzzle, -0.05f);
        GlbWriter w;
        ASSERT_TRUE(CattleBaker::build(c.kind, w));
        EXPECT_LT(w.triangle_count(), 2500u);
    }
    GlbWriter w;
    EXPECT_FALSE(CattleBaker::build("yak", w));
}
