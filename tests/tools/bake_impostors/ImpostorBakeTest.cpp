// The card bake's frames and its refusal of a missing model, and the tool's
// exit code naming the job.
#include <cstdlib>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "ImpostorBake.h"
#include "TestUtil.h"
#include "engine/core/Files.h"

using namespace hv;

TEST(ImpostorFrame, SideFramesKeepTheWholeCrown) {
    struct Case {
        float w, h;
        int px_w, px_h;
        float m_w, m_h;
    } cases[] = {
        {5.0f, 10.0f, 512, 1024, 5.0f, 10.0f},  // slender: as wide as the crown
        {0.3f, 10.0f, 64, 1024, 0.625f, 10.0f}, // very slender: the narrowest picture
        {12.0f, 6.0f, 1024, 512, 12.0f, 6.0f},  // broad: the frame spans the crown
        {7.07f, 8.78f, 824, 1024, 7.066f, 8.78f},
    };
    for (const Case& c : cases) {
        const ImpostorBake::Frame f = ImpostorBake::side_frame(c.w, c.h);
        EXPECT_EQ(f.px_w, c.px_w) << c.w;
        EXPECT_EQ(f.px_h, c.px_h) << c.w;
        EXPECT_EQ(f.px_w % 4, 0);
        EXPECT_NEAR(f.m_w, c.m_w, 0.01f) << c.w;
        EXPECT_NEAR(f.m_h, c.m_h, 0.01f) << c.w;
        EXPECT_GE(f.m_w + 0.02f, c.w); // never narrower than the crown (but for rounding to 4 px)
    }
}

TEST(ImpostorFrame, HalvingKeepsEdgeColourAndMeanCover) {
    Image img;
    img.create(5, 2, {0, 0, 0, 0}); // the odd last column is dropped
    img.set_pixel(0, 0, {200, 40, 10, 255}); // one leaf pixel among three clear ones
    img.set_pixel(2, 0, {255, 255, 255, 255});
    img.set_pixel(3, 0, {0, 0, 0, 255});
    img.set_pixel(2, 1, {255, 255, 255, 255});
    img.set_pixel(3, 1, {0, 0, 0, 128});
    img.set_pixel(4, 0, {9, 9, 9, 255});
    const Image h = ImpostorBake::halve(img);
    ASSERT_EQ(h.width, 2);
    ASSERT_EQ(h.height, 1);
    // Clear pixels add nothing to the colour: the edge keeps the leaf's own.
    EXPECT_EQ(glm::ivec4(h.pixel(0, 0)), glm::ivec4(200, 40, 10, 64));
    // Colour weighted by cover: 2 x 255 white against 1.5 x 255 black.
    EXPECT_EQ(glm::ivec4(h.pixel(1, 0)), glm::ivec4(146, 146, 146, 223));
    EXPECT_TRUE(ImpostorBake::halve(Image{}).empty());
}

TEST(ImpostorBakeRun, MissingModelFailsNamingTheJob) {
    hvtest::TempDir dir;
    ImpostorBake::Loaded l;
    std::string error;
    EXPECT_FALSE(ImpostorBake::load(ImpostorBake::jobs()[0], dir.file("polyhaven"), l, error));
    EXPECT_NE(error.find("job conifer_a"), std::string::npos) << error;
    EXPECT_NE(error.find("fir_medium_hero.glb"), std::string::npos) << error;
    // The tool itself: exit 1, never "IMPOSTOR DONE".
    const std::string tool = Files::join(HV_BUILD_DIR, "bake_impostors");
    if (!Files::exists(tool)) GTEST_SKIP() << "tool not built";
    const std::string log = dir.file("out.txt");
    const int rc = std::system((tool + " --assets " + dir.path() + " > " + log + " 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    std::string text;
    Files::read(log, text);
    EXPECT_NE(text.find("job conifer_a"), std::string::npos) << text;
    EXPECT_EQ(text.find("IMPOSTOR DONE"), std::string::npos) << text;
}

TEST(ImpostorBakeRun, BakedModelsLoadForEveryJob) {
    const char* assets = std::getenv("HILLVANE_ASSETS_DIR");
    if (!assets || !Files::exists(Files::join(assets, "polyhaven/fir_medium.glb"))) GTEST_SKIP() << "no baked assets";
    for (const ImpostorBake::Job& job : ImpostorBake::jobs()) {
        ImpostorBake::Loaded l;
        std::string error;
        ASSERT_TRUE(ImpostorBake::load(job, Files::join(assets, "polyhaven"), l, error)) << error;
        EXPECT_GT(l.hi.y, 0.5f) << job.name;
    }
}
