/*
 * Holds the shop's fixed stock and answers questions about it by id, category, tab, slot or pose
 * number. The stock is built once, on first use, by small maker functions that each fill the
 * fields their kind of item needs; lookups then hand out pointers and references into that one
 * table. A category leads to a tab through `TAB_OF` and to a heading through `SECTIONS`, while an
 * item's slot is its own slot word or, without one, its category. A failed lookup gives a shared
 * empty item or an empty string or list, not null or an error.
 */
#include "game/economy/ShopCatalog.h"

#include <unordered_map>

namespace hv {

// Each item's `cat` in `make_items` is one of these words. One name more than `CATEGORY_COUNT`
// does not compile, but one fewer does and leaves a null pointer at the end, so change the list
// and the count together.
const std::array<const char*, ShopCatalog::CATEGORY_COUNT> ShopCatalog::CATEGORIES = {
    "character", "paint", "pose", "jacket",  "head", "eyes", "bag",
    "vehicle",   "plate", "horn", "carrier", "flag", "glow"};

// Each pair is the key used in code and the title beside it. The key "look" has no category behind
// it, so `in_tab` returns an empty list for it; the other four keys are the tabs that `TAB_OF`
// leads to.
const std::array<ShopCatalog::Tab, 5> ShopCatalog::CATS = {
    {{"look", "My Look"}, {"character", "People"}, {"wear", "Wear"}, {"garage", "Garage"}, {"pose", "Poses"}}};

// A new category needs an entry here. Without one `tab_of` hands back the category's own name, and
// `in_tab` then leaves its section out of both "wear" and "garage".
const std::vector<std::pair<std::string, std::string>> ShopCatalog::TAB_OF = {
    {"character", "character"}, {"pose", "pose"},   {"jacket", "wear"},    {"head", "wear"},
    {"eyes", "wear"},           {"bag", "wear"},    {"vehicle", "garage"}, {"paint", "garage"},
    {"plate", "garage"},        {"horn", "garage"}, {"carrier", "garage"}, {"flag", "garage"},
    {"glow", "garage"}};

// The order here is the order in which `in_tab` lists the wear and garage items, whatever their
// order in the stock table. People and poses have no heading because `in_tab` fetches those two
// categories directly.
const std::array<ShopCatalog::Section, 11> ShopCatalog::SECTIONS = {{{"jacket", "Jackets and vests"},
                                                                     {"head", "Caps, hats and helmets"},
                                                                     {"eyes", "Glasses"},
                                                                     {"bag", "Bags"},
                                                                     {"vehicle", "Vehicles"},
                                                                     {"paint", "Paint"},
                                                                     {"plate", "Number plate"},
                                                                     {"horn", "Horn"},
                                                                     {"carrier", "Luggage carrier"},
                                                                     {"flag", "Flags"},
                                                                     {"glow", "Underglow"}}};

// "vehicle" is missing on purpose of the lookup: cars and bikes fill two separate slots,
// "ride_car" and "ride_bike", so choosing one need not displace the other. "character" and "pose"
// are not slots either, and `slot_of` answers with an empty string for them. The list must fill
// `SLOT_COUNT` exactly, since `is_slot` compares with every entry and a null one would break it.
const std::array<const char*, ShopCatalog::SLOT_COUNT> ShopCatalog::SLOTS = {
    "paint", "ride_car", "ride_bike", "plate", "horn", "carrier", "flag", "glow", "jacket", "head", "eyes", "bag"};

// The same four words that `TAB_OF` sends to the "wear" tab; a new kind of clothing has to be
// added in both places, and in `SLOTS` as well.
const std::array<const char*, 4> ShopCatalog::WEAR_SLOTS = {"jacket", "head", "eyes", "bag"};

// Only these five slots have something in them by default, and each of the items costs 0 in the
// stock table. The ids are typed by hand, so renaming an item there means renaming it here too;
// otherwise `find` gives the empty item for the default.
const std::vector<std::pair<std::string, std::string>> ShopCatalog::DEFAULTS = {{"paint", "paint_factory"},
                                                                                {"ride_car", "veh_suv"},
                                                                                {"ride_bike", "veh_roadster"},
                                                                                {"plate", "plate_white"},
                                                                                {"horn", "horn_stock"}};

namespace {

using glm::vec3;
using Item = ShopCatalog::Item;
using Param = ShopCatalog::Param;

// Fills the five fields shared by every kind of item. Whatever a maker does not set afterwards
// keeps the default from `Item`, so a field that matters to one kind must be set by that kind's
// maker.
Item base(const char* id, const char* cat, const char* name, int price, const char* blurb) {
    Item it;
    it.id = id;
    it.cat = cat;
    it.name = name;
    it.price = price;
    it.blurb = blurb;
    return it;
}

// The id is derived from the model's name by `character_id`, so the two cannot drift apart. The
// empty id given to `base` is only a placeholder until the next line.
Item character(const char* model, const char* name, int price, const char* blurb) {
    Item it = base("", "character", name, price, blurb);
    it.id = ShopCatalog::character_id(model);
    it.model = model;
    return it;
}

// Colour parts, `metal` and `rough` all run from 0 to 1 in the table. Chrome, for example, is
// fully metallic at 1.0 with a roughness of 0.08, while Matte Olive has no metal and a roughness
// of 0.95.
Item paint(const char* id, const char* name, int price, vec3 col, float metal, float rough, const char* blurb) {
    Item it = base(id, "paint", name, price, blurb);
    it.col = col;
    it.metal = metal;
    it.rough = rough;
    return it;
}

// The number is what `pose_item` and `pose_key` go by. It must differ from that of every other
// pose, because `pose_item` stops at the first match; the table uses 1 to 16 once each, though not
// in order.
Item pose(const char* id, const char* name, int price, int number, const char* blurb) {
    Item it = base(id, "pose", name, price, blurb);
    it.pose = number;
    return it;
}

// The middle value tells a single number (1) from a colour (3), as both travel in the same vec3.
// Only x carries a single number: `num("pattern", 4)` stores (4, 0, 0).
Param num(const char* name, float v) { return {name, 1, vec3(v, 0.0f, 0.0f)}; }
Param colour(const char* name, vec3 v) { return {name, 3, v}; }

// Several jackets share one shell and differ only in their cloth parameters: the red and teal
// puffers have the same pattern and ribbing and change just the "base" colour. The list is taken
// by value and moved into the item, so it is not copied a second time.
Item jacket(const char* id, const char* name, int price, const char* shell, std::vector<Param> cloth,
            const char* blurb) {
    Item it = base(id, "jacket", name, price, blurb);
    it.shell = shell;
    it.cloth = std::move(cloth);
    return it;
}

// Serves hats, glasses and bags alike, which is why the category is an argument here. Each tint
// pairs a part's name with a colour, so one mesh can make several items: the blue, red and black
// caps all use "hat_cap", the blue one with no tint and the black one with two.
Item wear(const char* id, const char* cat, const char* name, int price, const char* mesh,
          std::vector<std::pair<std::string, vec3>> tint, const char* blurb) {
    Item it = base(id, cat, name, price, blurb);
    it.mesh = mesh;
    it.tint = std::move(tint);
    return it;
}

// The only maker that sets `slot`. The category stays "vehicle", which places the item in the
// shop, while the slot decides whether it competes with the cars or the bikes.
Item vehicle(const char* id, const char* name, int price, const char* slot, const char* model, const char* blurb) {
    Item it = base(id, "vehicle", name, price, blurb);
    it.slot = slot;
    it.model = model;
    return it;
}

// Background, letters and rim come in that order, and all three are plain vec3 values, so swapping
// two of them still compiles. `metal` is 0 for every plate but the gold one, which has 0.9.
Item plate(const char* id, const char* name, int price, vec3 bg, vec3 fg, vec3 rim, float metal, const char* blurb) {
    Item it = base(id, "plate", name, price, blurb);
    it.bg = bg;
    it.fg = fg;
    it.rim = rim;
    it.metal = metal;
    return it;
}

// For the bell, bulb, air and musical horns the sound's name is the same word as the id, but both
// are typed separately; renaming one does not rename the other.
Item horn(const char* id, const char* name, int price, const char* sfx, const char* blurb) {
    Item it = base(id, "horn", name, price, blurb);
    it.sfx = sfx;
    return it;
}

// `kind` tells the two forms apart, "pennant" and "string". Both share the category "flag" and
// therefore the same slot.
Item flag(const char* id, const char* name, int price, const char* kind, const char* blurb) {
    Item it = base(id, "flag", name, price, blurb);
    it.kind = kind;
    return it;
}

// `cycle` marks a light that changes colour. The rainbow one sets it and gives plain white as its
// colour, while the other three keep it off and give the colour itself.
Item glow(const char* id, const char* name, int price, vec3 col, bool cycle, const char* blurb) {
    Item it = base(id, "glow", name, price, blurb);
    it.col = col;
    it.cycle = cycle;
    return it;
}

// The order matters: `in_cat`, `for_slot` and `in_tab` list items of one category as they stand
// here. Ids must be unique, because the index in `find` keeps the first item with a given id and a
// later one could not be found by it.
std::vector<Item> make_items() {
    // These named colours are each used by more than one item, so a change reaches all of them:
    // `denim_fade`, for instance, affects both the denim jacket and the denim vest.
    const vec3 rib_dark(0.03f, 0.03f, 0.035f);
    const vec3 denim_fade(0.45f, 0.52f, 0.62f);
    const vec3 brass(0.62f, 0.45f, 0.2f);
    const vec3 ink(0.02f, 0.02f, 0.03f);
    const vec3 frame(0.03f, 0.03f, 0.03f);
    return {
        character("arjun", "Arjun", 0, "Weekend rider from the plains"),
        character("meera", "Meera", 0, "Never misses a road trip"),
        character("kabir", "Kabir", 0, "Scouts every trail first"),
        character("tara", "Tara", 0, "Maps the hills on foot"),
        character("rocky", "Rocky", 0, "Happiest on the road at night"),
        character("gopal", "Gopal", 400, "Knows every bend to the lake"),
        character("emma", "Emma", 600, "Backpacker on a long trip"),
        character("jack", "Jack", 600, "Stops for every photo"),
        character("wei", "Wei", 800, "City traveller on a hill break"),
        character("lin", "Lin", 800, "Collects teas from every stall"),
        character("kofi", "Kofi", 1000, "Long-distance rider"),
        character("amara", "Amara", 1200, "Sharp suit, sharp lines"),

        paint("paint_factory", "Your own colours", 0, vec3(0.5f), 0.0f, 0.5f, "The colours chosen in Settings"),
        paint("paint_pearl", "Himalaya Pearl", 300, vec3(0.78f, 0.79f, 0.76f), 0.35f, 0.22f,
              "Soft white with a snowy shimmer"),
        paint("paint_midnight", "Midnight Blue", 300, vec3(0.02f, 0.05f, 0.16f), 0.7f, 0.25f,
              "Deep blue that glints under lamps"),
        paint("paint_army", "Matte Olive", 350, vec3(0.1f, 0.13f, 0.06f), 0.0f, 0.95f, "Flat olive, no shine at all"),
        paint("paint_candy", "Candy Red", 450, vec3(0.45f, 0.01f, 0.02f), 0.55f, 0.12f, "Glossy red, like a toffee"),
        paint("paint_teal", "Lake Teal", 450, vec3(0.02f, 0.26f, 0.24f), 0.6f, 0.2f, "The colour of Naini lake"),
        paint("paint_purple", "Royal Purple", 500, vec3(0.16f, 0.03f, 0.28f), 0.65f, 0.22f, "A rich metallic purple"),
        paint("paint_black", "Stealth Black", 600, vec3(0.012f, 0.012f, 0.014f), 0.1f, 0.8f,
              "Satin black that drinks the light"),
        paint("paint_chrome", "Chrome", 1500, vec3(0.62f, 0.63f, 0.65f), 1.0f, 0.08f, "A mirror on wheels"),
        paint("paint_gold", "Gold Rush", 2500, vec3(0.72f, 0.47f, 0.08f), 1.0f, 0.16f, "Polished gold, end to end"),

        pose("pose_sit", "Sit", 0, 1, "On a bench if one is beside you"),
        pose("pose_sleep", "Sleep", 0, 2, "Lie down and rest a while"),
        pose("pose_wave", "Wave", 0, 3, "Hello to everyone passing"),
        pose("pose_namaste", "Namaste", 0, 4, "Hands together in greeting"),
        pose("pose_salute", "Salute", 120, 5, "A smart salute"),
        pose("pose_hero", "Hands on hips", 150, 6, "Stand tall like a hero"),
        pose("pose_selfie", "Selfie", 200, 7, "Phone up, best smile"),
        pose("pose_cheer", "Cheer", 250, 8, "Both arms up, you made it"),
        pose("pose_tree", "Tree pose", 350, 9, "Balance on one leg"),
        pose("pose_dance", "Dance", 500, 10, "A few happy steps"),
        pose("pose_clap", "Clap", 150, 11, "Applause for the view"),
        pose("pose_drink", "Sip of chai", 150, 16, "A hot cup by the road"),
        pose("pose_phone", "On the phone", 200, 14, "Calling home from the hills"),
        pose("pose_text", "Texting", 200, 15, "Sending the photos on"),
        pose("pose_twist", "Twist dance", 600, 12, "An old dance floor move"),
        pose("pose_samba", "Samba", 900, 13, "Carnival on the hillside"),

        jacket("jk_denim", "Denim jacket", 350, "Jacket",
               {num("pattern", 4), colour("base", vec3(0.05f, 0.1f, 0.22f)), colour("base2", denim_fade),
                num("rib_width", 0.0f), colour("zip", brass)},
               "Classic blue denim"),
        jacket("jk_check", "Flannel check", 300, "Jacket",
               {num("pattern", 5), colour("base", vec3(0.42f, 0.04f, 0.04f)),
                colour("base2", vec3(0.03f, 0.03f, 0.035f)), colour("rib", vec3(0.75f, 0.7f, 0.55f)),
                num("rib_width", 0.0f), num("open_front", 1.0f)},
               "Warm flannel, worn open"),
        jacket("jk_rain", "Yellow raincoat", 300, "Jacket",
               {num("pattern", 0), colour("base", vec3(0.72f, 0.5f, 0.02f)), num("rib_width", 0.0f),
                colour("zip", vec3(0.05f)), num("rough", 0.35f), num("shine", 0.5f)},
               "For the monsoon climbs"),
        jacket("jk_bomber", "Olive bomber", 400, "Jacket",
               {num("pattern", 0), colour("base", vec3(0.11f, 0.13f, 0.06f)),
                colour("rib", vec3(0.05f, 0.055f, 0.035f)), num("rib_width", 0.05f), num("rough", 0.7f)},
               "Ribbed cuffs and collar"),
        jacket("jk_puffer_red", "Red puffer", 450, "Jacket",
               {num("pattern", 1), colour("base", vec3(0.52f, 0.04f, 0.03f)), colour("rib", rib_dark),
                num("rib_width", 0.028f), num("rough", 0.55f), num("shine", 0.35f)},
               "Quilted against the cold"),
        jacket("jk_puffer_teal", "Teal puffer", 450, "Jacket",
               {num("pattern", 1), colour("base", vec3(0.02f, 0.24f, 0.26f)), colour("rib", rib_dark),
                num("rib_width", 0.028f), num("rough", 0.55f), num("shine", 0.35f)},
               "Quilted, in lake teal"),
        jacket("jk_wool", "Hill wool sweater", 500, "Jacket",
               {num("pattern", 3), colour("base", vec3(0.2f, 0.19f, 0.16f)), colour("base2", vec3(0.78f, 0.74f, 0.62f)),
                colour("rib", vec3(0.14f, 0.13f, 0.11f)), num("rib_width", 0.05f), num("open_front", 1.0f)},
               "Knitted in the hills"),
        jacket("jk_wool_red", "Maroon wool sweater", 500, "Jacket",
               {num("pattern", 3), colour("base", vec3(0.26f, 0.03f, 0.05f)), colour("base2", vec3(0.8f, 0.76f, 0.62f)),
                colour("rib", vec3(0.18f, 0.02f, 0.035f)), num("rib_width", 0.05f), num("open_front", 1.0f)},
               "A patterned band on maroon"),
        jacket("jk_leather", "Rider's leather", 700, "Jacket",
               {num("pattern", 2), colour("base", vec3(0.028f, 0.024f, 0.02f)), num("rib_width", 0.0f),
                num("rough", 0.42f), num("shine", 0.5f)},
               "Black leather for the road"),
        jacket("jk_leather_brown", "Brown leather", 700, "Jacket",
               {num("pattern", 2), colour("base", vec3(0.16f, 0.075f, 0.03f)), num("rib_width", 0.0f),
                colour("zip", vec3(0.7f, 0.55f, 0.22f)), num("rough", 0.48f), num("shine", 0.45f)},
               "Worn-in brown leather"),
        jacket("vest_denim", "Denim vest", 250, "Vest",
               {num("pattern", 4), colour("base", vec3(0.06f, 0.11f, 0.22f)), colour("base2", denim_fade),
                num("rib_width", 0.0f), colour("zip", brass)},
               "Denim without the sleeves"),
        jacket("vest_puffer", "Orange puffer vest", 300, "Vest",
               {num("pattern", 1), colour("base", vec3(0.62f, 0.2f, 0.02f)), colour("rib", rib_dark),
                num("rib_width", 0.02f), num("rough", 0.55f), num("shine", 0.35f)},
               "Bright and quilted"),
        jacket("vest_half", "Half jacket", 350, "Vest",
               {num("pattern", 0), colour("base", vec3(0.05f, 0.06f, 0.12f)), num("rib_width", 0.0f),
                colour("zip", vec3(0.65f, 0.52f, 0.22f)), num("rough", 0.9f)},
               "The hill town's favourite"),
        jacket("vest_wool", "Wool half sweater", 300, "Vest",
               {num("pattern", 3), colour("base", vec3(0.1f, 0.16f, 0.24f)), colour("base2", vec3(0.8f, 0.78f, 0.68f)),
                colour("rib", vec3(0.07f, 0.11f, 0.17f)), num("rib_width", 0.03f), num("open_front", 1.0f)},
               "Sleeveless knit"),

        wear("hat_cap_blue", "head", "Blue cap", 150, "hat_cap", {}, "A plain blue cap"),
        wear("hat_cap_red", "head", "Red cap", 150, "hat_cap", {{"CapCloth", vec3(0.4f, 0.03f, 0.03f)}},
             "A plain red cap"),
        wear("hat_cap_black", "head", "Black cap", 180, "hat_cap",
             {{"CapCloth", vec3(0.02f, 0.02f, 0.022f)}, {"CapTrim", vec3(0.2f, 0.2f, 0.21f)}}, "Black with grey trim"),
        wear("hat_beanie_red", "head", "Red woolly hat", 200, "hat_beanie", {}, "Warm ears on cold mornings"),
        wear("hat_beanie_grey", "head", "Grey woolly hat", 200, "hat_beanie",
             {{"Wool", vec3(0.16f, 0.17f, 0.19f)}, {"WoolTrim", vec3(0.55f, 0.2f, 0.06f)}}, "Grey wool, rust trim"),
        wear("hat_topi", "head", "Pahadi topi", 250, "hat_topi", {}, "The cap of the hills"),
        wear("hat_topi_green", "head", "Green pahadi topi", 250, "hat_topi", {{"TopiBand", vec3(0.04f, 0.26f, 0.12f)}},
             "With a green band"),
        wear("hat_sun", "head", "Straw sun hat", 250, "hat_sun", {}, "Shade by the lake"),
        wear("hat_helmet_red", "head", "Red helmet", 400, "hat_helmet", {}, "Safety first, in red"),
        wear("hat_helmet_black", "head", "Black helmet", 400, "hat_helmet",
             {{"HelmetShell", vec3(0.015f, 0.015f, 0.018f)}}, "Safety first, in black"),
        wear("hat_helmet_white", "head", "White helmet", 400, "hat_helmet", {{"HelmetShell", vec3(0.8f, 0.8f, 0.78f)}},
             "Safety first, in white"),
        wear("eye_round", "eyes", "Round glasses", 200, "eye_round", {}, "Thin round frames"),
        wear("eye_square", "eyes", "Black shades", 250, "eye_square", {}, "For the bright snow light"),
        wear("eye_aviator", "eyes", "Aviators", 300, "eye_aviator", {}, "Gold rims, dark lenses"),
        wear("bag_day", "bag", "Day pack", 300, "bag_day", {}, "Water, snacks and a jumper"),
        wear("bag_day_blue", "bag", "Blue day pack", 300, "bag_day", {{"DayPack", vec3(0.04f, 0.14f, 0.4f)}},
             "The day pack in blue"),
        wear("bag_sling", "bag", "Leather satchel", 350, "bag_sling", {}, "Worn across the shoulder"),
        wear("bag_trek", "bag", "Trekking pack", 500, "bag_trek", {}, "Ready for a long walk"),
        wear("bag_trek_red", "bag", "Red trekking pack", 500, "bag_trek", {{"PackCloth", vec3(0.4f, 0.05f, 0.04f)}},
             "The trekking pack in red"),

        vehicle("veh_suv", "4x4 SUV", 0, "ride_car", "suv", "The hard-top you started with"),
        vehicle("veh_jeep", "Open hill jeep", 3000, "ride_car", "jeep", "No roof, roll cage. Replaces the 4x4."),
        vehicle("veh_roadster", "Roadster", 0, "ride_bike", "roadster", "The bike you started with"),
        vehicle("veh_scooty", "Scooty", 1500, "ride_bike", "scooty", "Small wheels, flat floor. Replaces the bike."),
        vehicle("veh_cruiser", "Cruiser", 4000, "ride_bike", "cruiser", "Long, low, chrome pipes. Replaces the bike."),

        plate("plate_white", "White plate", 0, vec3(0.93f, 0.93f, 0.9f), ink, frame, 0.0f, "The standard issue"),
        plate("plate_yellow", "Taxi yellow", 150, vec3(0.86f, 0.62f, 0.02f), ink, frame, 0.0f,
              "Like the taxis at the lake"),
        plate("plate_black", "Classic black", 200, vec3(0.02f, 0.02f, 0.025f), vec3(0.85f, 0.85f, 0.86f),
              vec3(0.55f, 0.55f, 0.57f), 0.0f, "Silver letters on black"),
        plate("plate_green", "Forest green", 200, vec3(0.02f, 0.22f, 0.09f), vec3(0.92f, 0.92f, 0.9f),
              vec3(0.9f, 0.9f, 0.88f), 0.0f, "White on forest green"),
        plate("plate_gold", "Gold plate", 600, vec3(0.72f, 0.5f, 0.12f), vec3(0.03f, 0.02f, 0.01f),
              vec3(0.25f, 0.16f, 0.03f), 0.9f, "Shines in the headlights"),

        horn("horn_stock", "Stock horn", 0, "", "What it left the showroom with"),
        horn("horn_bell", "Bell", 100, "horn_bell", "A bright little bell"),
        horn("horn_bulb", "Bulb horn", 200, "horn_bulb", "Squeeze for a honk"),
        horn("horn_air", "Air horn", 250, "horn_air", "Heard across the valley"),
        horn("horn_tune", "Musical horn", 400, "horn_tune", "Plays a little tune"),

        base("carrier_rack", "carrier", "Luggage carrier", 600, "Roof rack, or a top box on a bike."),

        flag("flag_pennant", "Hill pennant", 200, "pennant", "A pennant on a whip pole"),
        flag("flag_prayer", "String of flags", 350, "string", "Bright flags across the vehicle"),

        glow("glow_blue", "Blue underglow", 500, vec3(0.1f, 0.35f, 1.0f), false, "A cool blue light below"),
        glow("glow_green", "Green underglow", 500, vec3(0.1f, 1.0f, 0.3f), false, "A green light below"),
        glow("glow_pink", "Pink underglow", 500, vec3(1.0f, 0.15f, 0.6f), false, "A pink light below"),
        glow("glow_rainbow", "Rainbow underglow", 1200, vec3(1.0f), true, "Slowly runs through every colour"),
    };
}

// One default item that lives as long as the program, so lookups can return a reference even when
// nothing matches. Callers tell it apart with `empty()`.
const Item& empty_item() {
    static const Item none;
    return none;
}

// The item's own slot word before checking it against the slot list.
const std::string& raw_slot(const Item& it) { return it.slot.empty() ? it.cat : it.slot; }

} // namespace

// Built on the first call and constant from then on. Because the table does not grow or move, the
// pointers handed out by the other methods and held in the index of `find` stay valid.
const std::vector<ShopCatalog::Item>& ShopCatalog::items() {
    static const std::vector<Item> table = make_items();
    return table;
}

// Gives a reference in every case: the item itself, or the shared empty item when the id is empty
// or unknown.
const ShopCatalog::Item& ShopCatalog::find(const std::string& id) {
    // Made once, on the first lookup, and filled with pointers into the table instead of copies.
    // `emplace` leaves an existing key alone, so the first item wins if an id appears twice.
    static const std::unordered_map<std::string, const Item*> index = []() {
        std::unordered_map<std::string, const Item*> m;
        for (const Item& it : items())
            m.emplace(it.id, &it);
        return m;
    }();
    if (id.empty()) return empty_item();
    auto f = index.find(id);
    return f == index.end() ? empty_item() : *f->second;
}

// An unknown id gives the empty item's price and no error, so test `find(id).empty()` first where
// the difference matters.
int ShopCatalog::price(const std::string& id) { return find(id).price; }

// Keeps the table's order. The pointers belong to the catalogue and must not be deleted; an
// unknown category gives an empty list.
std::vector<const ShopCatalog::Item*> ShopCatalog::in_cat(const std::string& cat) {
    std::vector<const Item*> out;
    for (const Item& it : items())
        if (it.cat == cat) out.push_back(&it);
    return out;
}

// People and poses are a tab and a category under the same word, so they come straight from the
// table. The other two tabs gather several categories, section by section: "garage" starts with
// the vehicles and then the paints, although the paints stand earlier in the table.
std::vector<const ShopCatalog::Item*> ShopCatalog::in_tab(const std::string& tab) {
    if (tab == "character" || tab == "pose") return in_cat(tab);
    std::vector<const Item*> out;
    // Ends here for "look" and for any unknown word, with an empty list.
    if (tab != "wear" && tab != "garage") return out;
    for (const Section& s : SECTIONS) {
        if (tab_of(s.cat) != tab) continue;
        for (const Item* it : in_cat(s.cat))
            out.push_back(it);
    }
    return out;
}

// Empty for "character" and "pose", which have no section, and for unknown words.
std::string ShopCatalog::section_title(const std::string& cat) {
    for (const Section& s : SECTIONS)
        if (cat == s.cat) return s.title;
    return "";
}

// Takes a category or a tab. "horn" gives "garage", while "garage" is not a category and comes
// back as it is, so a caller need not know which of the two it holds. An unknown word comes back
// unchanged too, which means the result is not proof that such a tab exists.
std::string ShopCatalog::tab_of(const std::string& cat_or_tab) {
    for (const auto& [cat, tab] : TAB_OF)
        if (cat == cat_or_tab) return tab;
    return cat_or_tab;
}

// The left side is a std::string, so this compares the text and not the pointers. "ride_car" is a
// slot, "vehicle" is not.
bool ShopCatalog::is_slot(const std::string& slot) {
    for (const char* s : SLOTS)
        if (slot == s) return true;
    return false;
}

// "paint_gold" has no slot word, so its category "paint" is used and found in the list. "veh_jeep"
// names "ride_car" itself. "pose_wave" falls back to "pose", which is not a slot, so the answer is
// empty, as it is for an unknown id.
std::string ShopCatalog::slot_of(const std::string& id) {
    const Item& it = find(id);
    if (it.empty()) return "";
    return is_slot(raw_slot(it)) ? raw_slot(it) : "";
}

// Matches the raw slot word without checking it against `SLOTS`. "ride_bike" gives the roadster,
// the scooty and the cruiser; "vehicle" gives nothing, because every vehicle names a slot of its
// own; "pose" would give all the poses.
std::vector<const ShopCatalog::Item*> ShopCatalog::for_slot(const std::string& slot) {
    std::vector<const Item*> out;
    for (const Item& it : items())
        if (raw_slot(it) == slot) out.push_back(&it);
    return out;
}

// The category is tested as well as the number, since items of other kinds also carry a `pose`
// field, left at its default. An unused number gives the empty item.
const ShopCatalog::Item& ShopCatalog::pose_item(int pose) {
    for (const Item& it : items())
        if (it.cat == "pose" && it.pose == pose) return it;
    return empty_item();
}

// Follows the row of digits on a keyboard, where 0 comes after 9: pose 4 gives "4" and pose 10
// gives "0". Poses from 11 up have no key and give an empty string, as do zero and negative
// numbers.
std::string ShopCatalog::pose_key(int pose) {
    if (pose >= 1 && pose <= 9) return std::to_string(pose);
    if (pose == 10) return "0";
    return "";
}

// Groups the digits in threes from the right and puts the sign back at the end, so a minus is not
// counted as a digit: -1500 becomes "-1,500".
std::string ShopCatalog::commas(int64_t n) {
    const bool neg = n < 0;
    // Written from the unsigned magnitude, so even the most negative number is whole.
    uint64_t m = neg ? uint64_t(0) - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string digits = std::to_string(m), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three. In 1234567 that
        // is before the 2, with six left, and before the 5, with three left. Testing `i > 0` keeps
        // 123456 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return neg ? "-" + out : out;
}

// An empty string means the slot may stand empty, as with "flag", "glow" or the clothing slots,
// and it is also the answer for a word that is not a slot.
std::string ShopCatalog::default_of(const std::string& slot) {
    for (const auto& [s, id] : DEFAULTS)
        if (s == slot) return id;
    return "";
}

} // namespace hv
