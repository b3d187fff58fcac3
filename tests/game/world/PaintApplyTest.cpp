// Paint and shop finishes on a vehicle's "Paint" materials: each material once,
// the colour and shine it was built with remembered on it, so any number of
// changes comes back exactly.
#include <gtest/gtest.h>

#include "engine/core/Node3D.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "game/core/GameSettings.h"
#include "game/world/SettingsApply.h"

using namespace hv;

namespace {

struct Model {
    Node3D root{"Model"};
    std::shared_ptr<Material> paint = Material::standard({0.74f, 0.22f, 0.19f, 1.0f});
    std::shared_ptr<Material> glass = Material::standard({0.1f, 0.1f, 0.1f, 1.0f});
    Model() {
        paint->name = "Paint";
        paint->metallic = 0.3f;
        paint->roughness = 0.4f;
        glass->name = "Glass";
        // Two parts share the body paint; the glass is left alone.
        for (const char* n : {"Body", "Doors"})
            root.add<MeshInstance>(n, std::make_shared<Mesh>())->set_material_override(paint);
        root.add<MeshInstance>("Windows", std::make_shared<Mesh>())->set_material_override(glass);
    }
};

} // namespace

TEST(PaintApply, ColoursAndFinishesComeBackExactly) {
    Model m;
    const glm::vec4 built = m.paint->albedo;
    const PaintColour& blue = GameSettings::CAR_PAINTS[4];
    for (int round = 0; round < 6; ++round) {
        EXPECT_EQ(SettingsApply::paint(&m.root, &blue), 1) << "one material, met once";
        EXPECT_EQ(m.paint->albedo, glm::vec4(blue.r, blue.g, blue.b, 1.0f));
        EXPECT_EQ(SettingsApply::paint(&m.root, &GameSettings::CAR_PAINTS[0]), 1);
        EXPECT_EQ(m.paint->albedo, built);
    }
    EXPECT_EQ(SettingsApply::paint(&m.root, nullptr), 1);
    EXPECT_EQ(m.paint->albedo, built);
    EXPECT_EQ(m.glass->albedo, glm::vec4(0.1f, 0.1f, 0.1f, 1.0f));
    EXPECT_EQ(SettingsApply::paint(nullptr, &blue), 0);

    // A shop finish wins over the Settings colour; taken off, the shine is the model's again and the colour stays.
    ShopCatalog::Item gold;
    gold.id = "paint_gold";
    gold.col = {0.9f, 0.7f, 0.2f};
    gold.metal = 0.9f;
    gold.rough = 0.15f;
    EXPECT_EQ(SettingsApply::finish(&m.root, gold), 1);
    EXPECT_EQ(m.paint->albedo, glm::vec4(0.9f, 0.7f, 0.2f, 1.0f));
    EXPECT_FLOAT_EQ(m.paint->metallic, 0.9f);
    EXPECT_EQ(SettingsApply::finish(&m.root, ShopCatalog::Item{}), 1);
    EXPECT_FLOAT_EQ(m.paint->metallic, 0.3f);
    EXPECT_FLOAT_EQ(m.paint->roughness, 0.4f);
    EXPECT_EQ(SettingsApply::paint(&m.root, &GameSettings::CAR_PAINTS[0]), 1);
    EXPECT_EQ(m.paint->albedo, built);
}

TEST(PaintApply, VolumesInDecibels) {
    EXPECT_NEAR(SettingsApply::volume_db(100), 0.0f, 1e-5f);
    EXPECT_NEAR(SettingsApply::volume_db(50), -6.02f, 0.01f);
    EXPECT_NEAR(SettingsApply::volume_db(25), -12.04f, 0.01f);
    EXPECT_NEAR(SettingsApply::volume_db(40), -7.96f, 0.01f);
    EXPECT_NEAR(SettingsApply::volume_db(0), -80.0f, 0.01f);
    EXPECT_NEAR(SettingsApply::volume_db(-30), -80.0f, 0.01f);
}
