// The garage's extras model and the shop's baked pictures: the three mesh
// objects the game looks up by name, and every file written where it is read.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "GlbWriter.h"
#include "ShopBaker.h"
#include "TestUtil.h"
#include "engine/core/Files.h"

TEST(ShopBaker, ExtrasModelHoldsTheThreeNamedMeshes) {
    hv::GlbWriter w;
    hv::ShopBaker::build_extras(w);
    std::set<std::string> names;
    for (size_t i = 0; i < w.node_count(); ++i)
        names.insert(w.node_name(int(i)));
    for (const char* n : {"RoofCarrier", "TailBox", "FlagPole"})
        EXPECT_TRUE(names.count(n)) << n;
    EXPECT_GT(w.triangle_count(), 100u);
    std::string bytes, error;
    EXPECT_TRUE(w.to_bytes(bytes, error)) << error;
}

TEST(ShopBaker, WritesTheModelTheClothAndTheHudPictures) {
    hvtest::TempDir dir;
    std::string error;
    ASSERT_TRUE(hv::ShopBaker::write(dir.path(), error)) << error;
    for (const char* rel : {hv::ShopBaker::EXTRAS, hv::ShopBaker::FLAG_FRAG, hv::ShopBaker::FLAG_VERT,
                            hv::ShopBaker::ICON_SHOP, hv::ShopBaker::ICON_SETTINGS})
        EXPECT_TRUE(hv::Files::exists(hv::Files::join(dir.path(), rel))) << rel;
}
