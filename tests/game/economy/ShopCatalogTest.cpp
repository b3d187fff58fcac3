// The price list: its rows, and the lookups the wallet, the shop and the garage rely on.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "game/economy/ShopCatalog.h"

using namespace hv;

namespace {

// Pins the catalog by exact counts, ids and prices, so adding, removing or repricing a row can
// need a matching change here. The first test walks the whole table and ties it to find, price and
// slot_of. The second reads single fields of chosen rows, and the third checks the lookups by tab,
// slot and category, including what they give for unknown words. The helper below turns a list of
// row pointers into ids, so that order and membership can be compared as plain strings.
std::vector<std::string> ids(const std::vector<const ShopCatalog::Item*>& list) {
    std::vector<std::string> out;
    for (auto* it : list)
        out.push_back(it->id);
    return out;
}

} // namespace

TEST(ShopCatalog, TableHoldsEveryRowOnceWithTheFreeItems) {
    const auto& items = ShopCatalog::items();
    ASSERT_EQ(items.size(), 93u);
    std::set<std::string> seen;
    std::map<std::string, int> per_cat;
    std::set<std::string> free;
    for (const auto& it : items) {
        EXPECT_TRUE(seen.insert(it.id).second) << it.id;
        ++per_cat[it.cat];
        if (it.price == 0) free.insert(it.id);
        EXPECT_FALSE(it.name.empty()) << it.id;
        EXPECT_FALSE(it.blurb.empty()) << it.id;
        // Compares addresses, not contents: find must hand back the table's own row, so returning
        // a copy would fail here.
        EXPECT_EQ(&ShopCatalog::find(it.id), &it);
    }
    // These counts add up to the 93 rows asserted above, so a new row changes both numbers.
    const std::map<std::string, int> want = {
        {"character", 12}, {"paint", 10}, {"pose", 16}, {"jacket", 14}, {"head", 11}, {"eyes", 3}, {"bag", 5},
        {"vehicle", 5},    {"plate", 5},  {"horn", 5},  {"carrier", 1}, {"flag", 2},  {"glow", 4}};
    EXPECT_EQ(per_cat, want);
    const std::set<std::string> want_free = {
        "char_arjun", "char_meera", "char_kabir",   "char_tara", "char_rocky",   "paint_factory", "pose_sit",
        "pose_sleep", "pose_wave",  "pose_namaste", "veh_suv",   "veh_roadster", "plate_white",   "horn_stock"};
    EXPECT_EQ(free, want_free);

    int dearest_person = 0, dearest = 0;
    std::string who, what;
    for (const auto& it : items) {
        // The strict comparison keeps the first row when prices tie, so the order of the table
        // decides which id is reported.
        if (it.cat == "character" && it.price > dearest_person) dearest_person = it.price, who = it.id;
        if (it.price > dearest) dearest = it.price, what = it.id;
    }
    EXPECT_EQ(who, "char_amara");
    EXPECT_EQ(dearest_person, 1200);
    EXPECT_EQ(what, "veh_cruiser");
    EXPECT_EQ(dearest, 4000);

    // Every slot's default is a free item that sits in that slot.
    for (const auto& [slot, id] : ShopCatalog::DEFAULTS) {
        // An unknown id also has price 0, so the slot check on the next line is what catches a
        // misspelt default.
        EXPECT_EQ(ShopCatalog::price(id), 0) << id;
        EXPECT_EQ(ShopCatalog::slot_of(id), slot) << id;
    }
}

TEST(ShopCatalog, LooksCarryWhatTheGarageAndWardrobeRead) {
    EXPECT_EQ(ShopCatalog::find("veh_jeep").model, "jeep");
    EXPECT_EQ(ShopCatalog::find("char_kofi").model, "kofi");
    EXPECT_FLOAT_EQ(ShopCatalog::find("paint_midnight").metal, 0.7f);
    EXPECT_FLOAT_EQ(ShopCatalog::find("paint_army").rough, 0.95f);
    EXPECT_FLOAT_EQ(ShopCatalog::find("plate_gold").metal, 0.9f);
    EXPECT_FLOAT_EQ(ShopCatalog::find("plate_black").rim.x, 0.55f);
    EXPECT_EQ(ShopCatalog::find("horn_stock").sfx, "");
    EXPECT_EQ(ShopCatalog::find("horn_air").sfx, "horn_air");
    EXPECT_EQ(ShopCatalog::find("flag_prayer").kind, "string");
    EXPECT_TRUE(ShopCatalog::find("glow_rainbow").cycle);
    const auto& cap = ShopCatalog::find("hat_cap_black");
    // The size is asserted, not just expected, because the next line indexes the second entry.
    ASSERT_EQ(cap.tint.size(), 2u);
    EXPECT_EQ(cap.tint[1].first, "CapTrim");
    const auto& check = ShopCatalog::find("jk_check");
    EXPECT_EQ(check.shell, "Jacket");
    ASSERT_FALSE(check.cloth.empty());
    EXPECT_EQ(check.cloth[0].name, "pattern");
    EXPECT_FLOAT_EQ(check.cloth[0].value.x, 5.0f);
    EXPECT_EQ(ShopCatalog::find("vest_wool").shell, "Vest");
}

TEST(ShopCatalog, TabsSectionsAndSlots) {
    EXPECT_EQ(ShopCatalog::in_tab("character").size(), 12u);
    EXPECT_EQ(ShopCatalog::in_tab("pose").size(), 16u);
    // Wear gathers four categories: 14 jackets, 11 head items, 3 eyes and 5 bags make 33.
    EXPECT_EQ(ShopCatalog::in_tab("wear").size(), 33u);
    const auto garage = ids(ShopCatalog::in_tab("garage"));
    ASSERT_EQ(garage.size(), 32u);
    EXPECT_EQ(garage.front(), "veh_suv");
    // The five vehicles fill positions 0 to 4, so the first paint sits at 5.
    EXPECT_EQ(garage[5], "paint_factory");
    EXPECT_EQ(garage.back(), "glow_rainbow");
    // A category name is not a tab name: "paint" finds nothing here although tab_of turns it into
    // "garage".
    for (const char* none : {"look", "earn", "paint", "jacket", ""})
        EXPECT_TRUE(ShopCatalog::in_tab(none).empty()) << none;

    // A word that is neither a category nor a tab comes back unchanged, as "xyz" does.
    const std::vector<std::pair<std::string, std::string>> tabs = {
        {"paint", "garage"}, {"jacket", "wear"}, {"character", "character"}, {"garage", "garage"}, {"xyz", "xyz"}};
    for (const auto& [word, tab] : tabs)
        EXPECT_EQ(ShopCatalog::tab_of(word), tab) << word;

    // Vehicles split over two slots, while characters, poses and unknown ids share the empty
    // answer.
    const std::vector<std::pair<std::string, std::string>> slots = {
        {"veh_jeep", "ride_car"}, {"veh_cruiser", "ride_bike"}, {"glow_blue", "glow"}, {"char_emma", ""},
        {"pose_dance", ""},       {"hat_sun", "head"},          {"nope", ""},          {"", ""}};
    for (const auto& [id, slot] : slots)
        EXPECT_EQ(ShopCatalog::slot_of(id), slot) << id;

    EXPECT_EQ(ids(ShopCatalog::for_slot("ride_bike")),
              (std::vector<std::string>{"veh_roadster", "veh_scooty", "veh_cruiser"}));
    EXPECT_EQ(ShopCatalog::section_title("carrier"), "Luggage carrier");
    EXPECT_EQ(ShopCatalog::section_title("character"), "");
    EXPECT_EQ(ShopCatalog::section_title("pose"), "");
    EXPECT_EQ(ShopCatalog::character_id("amara"), "char_amara");
    // Poses are numbered from 1 to 16, so both 0 and 17 give the empty item.
    EXPECT_EQ(ShopCatalog::pose_item(16).name, "Sip of chai");
    EXPECT_TRUE(ShopCatalog::pose_item(17).empty());
    EXPECT_TRUE(ShopCatalog::pose_item(0).empty());
    EXPECT_TRUE(ShopCatalog::find("").empty());
    EXPECT_TRUE(ShopCatalog::find("char_nobody").empty());
    EXPECT_EQ(ShopCatalog::price("char_nobody"), 0);
    EXPECT_TRUE(ShopCatalog::in_cat("hat").empty());
}
