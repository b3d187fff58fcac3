// The name plate: capitals, one or two lines, fitting, and the shop's styles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/HudFixture.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/ui/Font.h"
#include "game/vehicles/NamePlate.h"

using namespace hv;

namespace {

const glm::vec2 BIKE_PLATE{0.21f, 0.135f};
const glm::vec2 SUV_PLATE{0.4f, 0.12f};

class NamePlateTest : public testing::Test {
protected:
    void SetUp() override { Font::load_default(); }
    hvtest::HudFolders baked;
};

} // namespace

TEST_F(NamePlateTest, NamesAreCapitalisedAndSplitOnlyOnNarrowPlates) {
    struct Case {
        const char* name;
        glm::vec2 size;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", SUV_PLATE, {"PLAYER"}},
        {"  \t ", BIKE_PLATE, {"PLAYER"}},
        {"  asha rawat ", BIKE_PLATE, {"ASHA", "RAWAT"}},
        {"asha rawat", SUV_PLATE, {"ASHA RAWAT"}},
        {"Ravi", BIKE_PLATE, {"RAVI"}},
        {"ab cd", BIKE_PLATE, {"AB CD"}},                 // five characters or fewer
        {"chandrasekhar", BIKE_PLATE, {"CHANDRASEKHAR"}}, // no blank to break at
        {"ab cde fg", BIKE_PLATE, {"AB", "CDE FG"}},      // two blanks equally near: the first
        {"abc de fgh", BIKE_PLATE, {"ABC DE", "FGH"}},    // the nearer blank
        {"a bcdefgh", BIKE_PLATE, {"A", "BCDEFGH"}},
        {"नमस्ते दोस्त", BIKE_PLATE, {"नमस्ते", "दोस्त"}},
    };
    for (const Case& c : cases) {
        NamePlate plate;
        plate.build(c.size);
        plate.set_text(c.name);
        EXPECT_EQ(plate.lines(), c.lines) << '"' << c.name << '"';
        std::string joined = c.lines[0];
        if (c.lines.size() > 1) joined += " " + c.lines[1];
        EXPECT_EQ(plate.text(), joined);
        EXPECT_NE(plate.find_child("Name", false), nullptr);
    }
}

TEST_F(NamePlateTest, LettersFillTheHeightUnlessTheNameIsTooWide) {
    auto font = Font::default_font();
    if (!font || font->faces().empty()) GTEST_SKIP() << "fonts not baked";
    struct Case {
        const char* name;
        glm::vec2 size;
        bool width_bound;
    };
    for (const Case& c : {Case{"Ravi", SUV_PLATE, false}, Case{"Om Jai", BIKE_PLATE, false},
                          Case{"Maharaja Ranjit Singh of the Hills", SUV_PLATE, true}}) {
        NamePlate plate;
        plate.build(c.size);
        plate.set_text(c.name);
        const bool two = plate.lines().size() > 1;
        const float by_height = c.size.y * (two ? 0.86f : 0.74f) / (96.0f * (two ? 1.72f : 1.0f));
        float widest = 0.0f;
        for (const auto& l : plate.lines())
            widest = std::max(widest, font->text_width(l, 96.0f));
        EXPECT_LE(widest * plate.pixel_size(), c.size.x * 0.9f + 1e-5f) << c.name;
        if (c.width_bound)
            EXPECT_LT(plate.pixel_size(), by_height * 0.9f) << c.name << " is shrunk to the width";
        else
            EXPECT_FLOAT_EQ(plate.pixel_size(), by_height) << c.name;
        auto* label = plate.find<MeshInstance>("Name", false);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->mesh(), nullptr) << "lettering drawn";
        ASSERT_NE(plate.letter_material()->albedo_texture, nullptr);
        const Image& img = plate.letter_material()->albedo_texture->image();
        int inked = 0;
        for (size_t i = 3; i < img.pixels.size(); i += 4)
            inked += img.pixels[i] > 128;
        EXPECT_GT(inked, 200) << c.name;
    }
}

TEST_F(NamePlateTest, TextSetBeforeBuildWaitsForIt) {
    NamePlate plate;
    plate.set_text("  meera ");
    EXPECT_EQ(plate.text(), "MEERA");
    EXPECT_TRUE(plate.lines().empty());
    plate.build(SUV_PLATE, 0.02f);
    EXPECT_EQ(plate.lines(), std::vector<std::string>{"MEERA"});
}

TEST_F(NamePlateTest, StylesRecolourFaceRimAndLetters) {
    NamePlate plate;
    plate.set_style(ShopCatalog::find("plate_black")); // before build: nothing to colour, no harm
    plate.build(SUV_PLATE);
    const ShopCatalog::Item& black = ShopCatalog::find("plate_black");
    ASSERT_FALSE(black.empty());
    plate.set_style(black);
    EXPECT_LT(plate.face_material()->albedo.r, 0.1f) << "black face";
    EXPECT_GT(plate.letter_material()->albedo.r, 0.7f) << "silver letters";

    ShopCatalog::Item shiny = black;
    shiny.metal = 0.8f;
    plate.set_style(shiny);
    EXPECT_FLOAT_EQ(plate.face_material()->roughness, 0.3f);
    EXPECT_FLOAT_EQ(plate.face_material()->metallic, 0.8f);

    plate.set_style(ShopCatalog::Item{});
    EXPECT_EQ(glm::vec3(plate.face_material()->albedo), glm::vec3(0.93f, 0.93f, 0.9f));
    EXPECT_EQ(glm::vec3(plate.letter_material()->albedo), glm::vec3(0.02f, 0.02f, 0.03f));
    EXPECT_EQ(glm::vec3(plate.rim_material()->albedo), glm::vec3(0.03f, 0.03f, 0.03f));
    EXPECT_FLOAT_EQ(plate.face_material()->roughness, 0.45f);
    EXPECT_FLOAT_EQ(plate.face_material()->metallic, 0.0f);
}
