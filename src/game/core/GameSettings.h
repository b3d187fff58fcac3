#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/ConfigFile.h"
#include "engine/core/ConfigValue.h"
#include "engine/core/Signal.h"

namespace hv {

enum class SettingType { NONE, SLIDER, CHOICE, TOGGLE };

// One row of the settings table. An empty record (no key) stands for "not a setting".
struct SettingDef {
    std::string key; // "section/name"
    int tab = -1;
    std::string label;
    SettingType type = SettingType::NONE;
    ConfigValue def; // bool for toggles, whole number otherwise
    int min = 0, max = 0, step = 1;
    std::string unit;
    std::vector<std::string> options;
    std::string hint;
    bool custom = false; // a graphics detail a fixed preset decides

    bool valid() const { return !key.empty(); }
    std::string section() const;
    std::string name() const;
};

// What the settings file keeps besides the 45 settings: the player's choices and the
// relay address. The world copies these into its own members.
struct PlayerRecord {
    std::string name;            // "" until the setup screen stores one
    std::string vehicle = "car"; // "car" or "bike"
    int character = 0;
    std::string mp_url; // "" means the relay client's own default
};

// The graphics details in force: a preset's row or the four custom rows.
struct GraphicsDetails {
    int render_scale = 100; // percent; -1 means automatic by view size
    int shadows = 2;
    int view_distance = 100;
    int antialias = 0;
    bool operator==(const GraphicsDetails& o) const {
        return render_scale == o.render_scale && shadows == o.shadows && view_distance == o.view_distance &&
               antialias == o.antialias;
    }
};

// A body colour; `factory` means "keep the model's own colour".
struct PaintColour {
    bool factory;
    float r, g, b;
};

// The player's options as data: the table of definitions and the value of each. It
// knows nothing of what a setting does; the appliers listen to `changed`.
class GameSettings {
public:
    enum Preset { AUTO = 0, LOW = 1, MEDIUM = 2, HIGH = 3, CUSTOM = 4 };

    static constexpr int TAB_COUNT = 5;
    static constexpr const char* TABS[TAB_COUNT] = {"Graphics", "Sound", "Controls", "World", "Vehicle"};
    static constexpr const char* FILE_NAME = "settings.cfg";
    // A broken settings file is moved here before it would be overwritten.
    static constexpr const char* BROKEN_FILE_NAME = "settings.cfg.bad";
    // The setup screen's name field takes at most this many characters.
    static constexpr int PLAYER_NAME_MAX = 16;
    // Over this many pixels the automatic render scale drops to 60 %, else 75 %.
    static constexpr double AUTO_SCALE_PIXELS = 1600000.0;
    static constexpr int RESOLUTION_COUNT = 5;
    static constexpr int RESOLUTIONS[RESOLUTION_COUNT][2] = {
        {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
    static constexpr int PAINT_COUNT = 8;
    static const PaintColour CAR_PAINTS[PAINT_COUNT];
    static const PaintColour BIKE_PAINTS[PAINT_COUNT];
    static const PaintColour CAR_FACTORY_SWATCH;
    static const PaintColour BIKE_FACTORY_SWATCH;

    // The 45 definitions in table order.
    static const std::vector<SettingDef>& defs();
    // The details each fixed preset puts in force (LOW, MEDIUM, HIGH).
    static GraphicsDetails preset_details(int preset);

    GameSettings();

    const SettingDef& def_of(const std::string& key) const;
    ConfigValue get_value(const std::string& key) const; // nil for an unknown key
    int geti(const std::string& key) const;
    bool getb(const std::string& key) const;
    // Cleans the value by the row's rule and stores it. False for an unknown key, a
    // value that cannot be cleaned (a list, or a text for a toggle that spells no
    // truth value), or no real change; `changed` fires only on a real change.
    bool set_value(const std::string& key, const ConfigValue& value);
    bool is_default(const std::string& key) const;
    void reset(int tab = -1);
    std::string text_of(const std::string& key) const;

    int effective_preset(bool phone) const;
    GraphicsDetails graphics(bool phone) const;
    void seed_custom(bool phone, double view_pixels);

    // Takes the values found in the file, cleaned, and migrates the older keys.
    // Emits nothing.
    void read(const ConfigFile& file);
    // Puts all 45 values in and drops the older keys; nothing else is touched.
    void write(ConfigFile& file) const;

    // The settings file in the per-user folder. `load_file` reads the settings and
    // the player's record (true when the file was there and parsed; otherwise both
    // keep their defaults). `save_file` rewrites it whole, keeping whatever it does
    // not know; a file that does not parse is kept aside first. False when nothing
    // was written; the old file is then as it was.
    bool load_file(PlayerRecord& player, int character_count, const std::string& rel = FILE_NAME);
    bool save_file(const PlayerRecord& player, const std::string& rel = FILE_NAME) const;
    // The update manifest's address from the file's "update" section ("" when none).
    static std::string update_url(const std::string& rel = FILE_NAME);
    // Whether the file names an address for every online use ([account] url,
    // [multiplayer] url and [update] url): then the game needs no service of its own.
    static bool names_every_service(const std::string& rel = FILE_NAME);

    // Key and cleaned new value, once per real change. The world connects here.
    Signal<std::string, ConfigValue> changed;

private:
    // False when the value has no cleaning rule for this row.
    static bool clean(const SettingDef& d, const ConfigValue& in, ConfigValue& out);
    std::unordered_map<std::string, ConfigValue> _values;
    std::unordered_map<std::string, size_t> _index;
};

} // namespace hv
