#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

// The price list: every look, ride, pose and fitting that coins buy or that
// every player owns from the start. One fixed table; nothing changes it while
// the game runs, and stored ids it does not hold are dropped by the wallet.
class ShopCatalog {
public:
    // One parameter handed by name to the jacket material: a number (size 1) or a colour (size 3).
    struct Param {
        std::string name;
        int size = 1;
        glm::vec3 value{0.0f};
    };

    // One row of the table. Only the look fields of the row's category are filled.
    struct Item {
        std::string id;
        std::string cat;
        std::string name;
        std::string blurb;
        int price = 0;
        std::string slot;  // vehicles only: "ride_car" or "ride_bike"
        std::string model; // characters and vehicles
        glm::vec3 col{0.0f};
        float metal = 0.0f;
        float rough = 0.5f;
        int pose = 0;
        std::string shell;
        std::vector<Param> cloth;
        std::string mesh;
        std::vector<std::pair<std::string, glm::vec3>> tint;
        glm::vec3 bg{0.0f}, fg{0.0f}, rim{0.0f};
        std::string sfx;
        std::string kind;
        bool cycle = false;

        bool empty() const { return id.empty(); }
    };

    struct Tab {
        const char* key;
        const char* label;
    };
    struct Section {
        const char* cat;
        const char* title;
    };

    static constexpr int CATEGORY_COUNT = 13;
    static const std::array<const char*, CATEGORY_COUNT> CATEGORIES;
    static const std::array<Tab, 5> CATS;
    static const std::vector<std::pair<std::string, std::string>> TAB_OF;
    static const std::array<Section, 11> SECTIONS;
    static constexpr int SLOT_COUNT = 12;
    static const std::array<const char*, SLOT_COUNT> SLOTS;
    static const std::array<const char*, 4> WEAR_SLOTS;
    static constexpr const char* NO_PAINT = "paint_factory";
    static const std::vector<std::pair<std::string, std::string>> DEFAULTS;

    static const std::vector<Item>& items();

    // The row with that id, or an empty row (the empty id included).
    static const Item& find(const std::string& id);
    static int price(const std::string& id);
    static std::vector<const Item*> in_cat(const std::string& cat);
    static std::vector<const Item*> in_tab(const std::string& tab);
    static std::string section_title(const std::string& cat);
    static std::string tab_of(const std::string& cat_or_tab);
    static std::string slot_of(const std::string& id);
    static std::vector<const Item*> for_slot(const std::string& slot);
    static std::string character_id(const std::string& model_id) { return "char_" + model_id; }
    static const Item& pose_item(int pose);
    // The number key that strikes a pose (1 to 9, then 0 for the tenth), "" beyond.
    static std::string pose_key(int pose);
    // A price or a balance with thousands commas: "1,234,567".
    static std::string commas(int64_t n);
    // The slot's default item, "" for a slot without one.
    static std::string default_of(const std::string& slot);
    static bool is_slot(const std::string& slot);
};

} // namespace hv
