// The bake as a whole: every file written, the same bytes every time, and a
// failure that names the asset it could not write.
#include <gtest/gtest.h>

#include "AssetBake.h"
#include "BakeFixture.h"
#include "GlbWriter.h"
#include "engine/core/Files.h"

using namespace hvtest;

TEST_F(BakedAssets, WritesEveryAssetAndRepeatsByteForByte) {
    ASSERT_TRUE(baked());
    TempDir again;
    hv::AssetBakeOptions o;
    o.out_dir = again.file("assets");
    o.texture_size = 64;
    std::string error;
    LogCapture quiet;
    ASSERT_TRUE(hv::AssetBake::run(o, error)) << error;
    std::vector<std::string> files = hv::AssetBake::model_paths();
    for (const char* t :
         {"nature/noise.png", "nature/grass_diff.jpg", "nature/grass_nor.jpg", "nature/rock_diff.jpg",
          "nature/rock_nor.jpg", "polyhaven/forest_floor_diff.jpg", "temple/masonry.png", "temple/paving.png",
          "nature/flowers.png", "nature/palm_frond.png", "nature/meadow.png"})
        files.push_back(t);
    // With the traffic, the nine forest models, the flora pictures, seven animals, the
    // cow and the buffalo, the bird, the four boats, the road crew's four, the wear and
    // the five place models.
    EXPECT_EQ(files.size(), 71u);
    for (const auto& f : files) {
        std::string a, b;
        ASSERT_TRUE(hv::Files::read(dir() + "/" + f, a)) << f;
        ASSERT_TRUE(hv::Files::read(o.out_dir + "/" + f, b)) << f;
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_TRUE(a == b) << f << " differs between two bakes";
    }
}

TEST(AssetBakeFailure, NamesTheAssetThatCouldNotBeMade) {
    TempDir tmp;
    ASSERT_TRUE(tmp.write("blocker", "a file where a folder should be"));
    ASSERT_TRUE(tmp.write("font.ttf", "font bytes"));
    struct Case {
        std::string out;
        std::vector<std::string> fonts;
        std::string expect;
    };
    const Case cases[] = {
        {tmp.file("blocker/assets"), {}, "models/suv.glb"},
        {tmp.file("ok"), {tmp.file("missing.ttf")}, "fonts/missing.ttf"},
        {"", {}, "no output folder"},
    };
    for (const auto& c : cases) {
        hv::AssetBakeOptions o;
        o.out_dir = c.out;
        o.font_files = c.fonts;
        o.texture_size = 16;
        std::string error;
        LogCapture quiet;
        EXPECT_FALSE(hv::AssetBake::run(o, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
    // A good font source is copied as it is.
    hv::AssetBakeOptions o;
    o.out_dir = tmp.file("fonts_ok");
    o.font_files = {tmp.file("font.ttf")};
    o.texture_size = 16;
    std::string error, copied;
    LogCapture quiet;
    ASSERT_TRUE(hv::AssetBake::run(o, error)) << error;
    ASSERT_TRUE(hv::Files::read(tmp.file("fonts_ok/fonts/font.ttf"), copied));
    EXPECT_EQ(copied, "font bytes");
}

TEST(GlbWriterCheck, RefusesAMeshWithAnUnknownMaterial) {
    hv::GlbWriter w;
    w.add_material({"Paint"});
    hv::MeshBuilder b;
    b.set_material("Paint");
    b.box(glm::vec3(0), glm::vec3(1));
    b.set_material("Nowhere");
    b.box(glm::vec3(2, 0, 0), glm::vec3(1));
    w.set_mesh(w.add_node("Body", -1, glm::vec3(0)), b);
    std::string bytes, error;
    EXPECT_FALSE(w.to_bytes(bytes, error));
    EXPECT_NE(error.find("Body"), std::string::npos);
    EXPECT_NE(error.find("Nowhere"), std::string::npos);
}
