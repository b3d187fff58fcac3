/*
 * Holds the player's settings: a fixed table of rows gives each key its tab, type, default and
 * limits, and a map holds the present values. What set_value() is given, or read() finds under a
 * row's own key, goes through clean() before it is stored; set_value() announces a change, read()
 * does not. load_file() fills the settings and the player record from one file, and save_file()
 * reads that file again and writes over its contents, so lines it could not understand are kept
 * aside first. The last two functions only look up service addresses and leave the settings alone.
 */
#include "game/core/GameSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/UserDir.h"

namespace hv {

namespace {

// Builds a row for a whole number between min and max. `custom` is set in the table on just the
// four rows that graphics() reads under the Custom preset.
SettingDef slider(const char* key, int tab, const char* label, int def, int min, int max, int step, const char* unit,
                  const char* hint = "", bool custom = false) {
    SettingDef d;
    d.key = key;
    d.tab = tab;
    d.label = label;
    d.type = SettingType::SLIDER;
    d.def = ConfigValue(def);
    d.min = min;
    d.max = max;
    d.step = step;
    d.unit = unit;
    d.hint = hint;
    d.custom = custom;
    return d;
}

// Builds a row whose value is an option's place in the list, counted from 0. It needs no min or
// max, because clean() takes the upper limit from the length of the list.
SettingDef choice(const char* key, int tab, const char* label, int def, std::vector<std::string> options,
                  const char* hint = "", bool custom = false) {
    SettingDef d;
    d.key = key;
    d.tab = tab;
    d.label = label;
    d.type = SettingType::CHOICE;
    d.def = ConfigValue(def);
    d.options = std::move(options);
    d.hint = hint;
    d.custom = custom;
    return d;
}

SettingDef toggle(const char* key, int tab, const char* label, bool def, const char* hint = "") {
    SettingDef d;
    d.key = key;
    d.tab = tab;
    d.label = label;
    d.type = SettingType::TOGGLE;
    // Stored as a bool, the same type clean() produces for a toggle, so is_default() compares like
    // with like.
    d.def = ConfigValue(def);
    d.hint = hint;
    return d;
}

// The keys and the option order are part of the save format: a choice is saved as its place in the
// list, so moving an option changes what existing files mean. The graphics presets must also stay
// in step with the AUTO to CUSTOM constants they are compared with. Slider limits and defaults
// should be multiples of the step, since clean() rounds to multiples counted from 0, not from min.
std::vector<SettingDef> make_defs() {
    // Runs entry for entry with CAR_PAINTS; place 2, "Black", belongs to its 0.035 grey.
    const std::vector<std::string> car_paints = {"Factory red", "White",        "Black",  "Silver",
                                                 "Blue",        "Forest green", "Yellow", "Orange"};
    // Runs with BIKE_PAINTS and has its own order: white is place 6 here but place 1 for the car.
    const std::vector<std::string> bike_paints = {"Factory blue", "Red",    "Black", "Silver",
                                                  "Green",        "Yellow", "White", "Orange"};
    return {
        // Graphics
        choice("graphics/preset", 0, "Quality", 0, {"Auto", "Low", "Medium", "High", "Custom"},
               "Auto picks Low on phones and High elsewhere. Custom unlocks the four settings below."),
        slider("graphics/render_scale", 0, "3D resolution", 100, 50, 100, 5, "%",
               "Draws the 3D world at a lower resolution and scales it up. The biggest speed gain.", true),
        choice("graphics/shadows", 0, "Sun shadows", 2, {"Off", "Near only", "Full"}, "", true),
        slider("graphics/view_distance", 0, "Detail distance", 100, 50, 100, 2, "%",
               "How far roadside trees, grass, rocks and signs are drawn.", true),
        choice("graphics/antialias", 0, "Edge smoothing", 0, {"Off", "2×", "4×"}, "", true),
        choice("display/resolution", 0, "Window size", 0,
               {"1280 × 720", "1600 × 900", "1920 × 1080", "2560 × 1440", "3840 × 2160"}),
        toggle("display/fullscreen", 0, "Fullscreen", false),
        toggle("display/vsync", 0, "V-Sync", true),
        choice("display/fps_limit", 0, "Frame rate limit", 0, {"None", "30", "60", "120"}),
        toggle("display/show_fps", 0, "Show frame rate", false),
        // Sound
        slider("audio/master", 1, "Master volume", 100, 0, 100, 5, "%"),
        slider("audio/music", 1, "Temple music", 100, 0, 100, 5, "%"),
        slider("audio/vehicle", 1, "Engine, tyres and horn", 100, 0, 100, 5, "%"),
        slider("audio/ambience", 1, "Wind, birds, rain and thunder", 100, 0, 100, 5, "%"),
        slider("audio/effects", 1, "Traffic, crashes and road works", 100, 0, 100, 5, "%"),
        slider("audio/ui", 1, "Menu clicks", 100, 0, 100, 5, "%"),
        toggle("audio/mute_unfocused", 1, "Mute when the game is in the background", true),
        // Controls
        toggle("controls/auto_drive", 2, "Auto drive", false,
               "The vehicle keeps going by itself at the speed below; you only steer. Accelerate to go faster, "
               "brake to slow or stop. Q or the AUTO icon switches it too."),
        slider("controls/auto_speed", 2, "Auto drive speed", 45, 30, 60, 5, " km/h"),
        slider("controls/steer_response", 2, "Steering response", 100, 60, 140, 5, "%",
               "How quickly the wheels follow your input. Lower is calmer, higher is sharper."),
        choice("controls/camera_follow", 2, "Camera follow", 1, {"Loose", "Normal", "Tight"},
               "How closely the chase camera swings round behind the vehicle in a bend."),
        slider("controls/fov", 2, "Field of view", 72, 60, 90, 1, "°"),
        slider("controls/look_sens", 2, "Look sensitivity", 100, 50, 200, 10, "%"),
        toggle("controls/invert_y", 2, "Invert look up / down", false),
        choice("controls/speed_unit", 2, "Speedometer", 0, {"km/h", "mph"}),
        choice("controls/touch_controls", 2, "Touch controls", 0, {"On a touch screen", "Always", "Never"},
               "The thumb controls on screen: by themselves on a touch screen, always, or never."),
        slider("controls/touch_size", 2, "Touch button size", 100, 80, 130, 5, "%"),
        slider("controls/touch_opacity", 2, "Touch button opacity", 100, 40, 100, 5, "%"),
        choice("controls/touch_steer", 2, "Touch steering", 0, {"Thumb stick", "Tilt the phone"},
               "Tilt: hold the phone sideways like a steering wheel and turn it. Tap the wheel on screen to set "
               "straight ahead."),
        slider("controls/tilt_sens", 2, "Tilt sensitivity", 100, 50, 200, 10, "%"),
        toggle("controls/tilt_invert", 2, "Reverse tilt direction", false),
        // World
        toggle("game/check_updates", 3, "Check for updates", true,
               "When a new version is on the website, the game offers it at the start."),
        choice("game/language", 3, "Language", 0, {"English", "हिन्दी", "Hinglish"},
               "Menus, messages and the voices of people in the game; in Hindi the place names too."),
        choice("world/day_length", 3, "Length of a day", 1,
               {"5 minutes", "10 minutes", "20 minutes", "40 minutes", "Time stands still"}),
        choice("world/weather", 3, "Weather", 0,
               {"Changes by itself", "Clear", "Cloudy", "Valley fog", "Light rain", "Thunderstorm"}),
        choice("world/traffic", 3, "Traffic", 2, {"None", "Light", "Normal"}),
        toggle("world/landslides", 3, "Landslides", true),
        toggle("world/animals", 3, "Animals", true),
        toggle("hud/minimap", 3, "Minimap", true),
        toggle("hud/key_hints", 3, "Key hints on screen", true),
        // Vehicle
        choice("vehicle/car_color", 4, "4x4 colour", 0, car_paints),
        choice("vehicle/bike_color", 4, "Bike colour", 0, bike_paints),
        toggle("vehicle/name_plate", 4, "Name plate at the back", true,
               "A rear plate with your player name on the 4x4 and the bike."),
        choice("vehicle/engine_tone", 4, "Engine sound", 0, {"Standard", "Deep", "Sporty"},
               "Deep lowers the engine note, Sporty raises it. The gearbox and the speed are the same."),
        choice("vehicle/horn", 4, "Horn", 0, {"Standard", "Low", "High", "Air horn"}),
        choice("vehicle/headlight", 4, "Headlamp colour", 0, {"Warm white", "Cool white", "Yellow"}),
    };
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    // An all-blank text has to leave here, since substr() throws when its start is past the end.
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A text that is wholly a number ("35", " -4 ", "2.5"); false for anything else.
bool spelled_number(const std::string& s, double& out) {
    std::string t = trimmed(s);
    // Without this an empty text would pass as 0: strtod reads nothing and leaves `end` on the
    // closing zero byte.
    if (t.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // "35px" stops at the "p" and is refused. "nan" and "1e999" are read to the end but are not
    // finite, so they are refused too.
    if (!end || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The value as a plain number, or false when it has none to give (nothing, a list, NaN).
// A text that spells no number counts as 0, as the choice rows' rule wants.
bool as_number(const ConfigValue& v, double& out) {
    switch (v.type()) {
    case ConfigValue::Type::BOOL:
        out = v.as_bool() ? 1.0 : 0.0;
        return true;
    case ConfigValue::Type::INT:
        out = static_cast<double>(v.as_int());
        return true;
    case ConfigValue::Type::FLOAT:
        out = v.as_float();
        // Infinity gets through here; clean() brings it into range by clamping.
        return !std::isnan(out);
    case ConfigValue::Type::STRING:
        if (!spelled_number(v.as_string(), out)) out = 0.0;
        return true;
    default:
        return false;
    }
}

// The last range holds the general combining accents, so a name typed as a letter plus a separate
// accent is not split either.
bool is_joining_mark(char32_t c) {
    // Devanagari vowel signs, nasal marks and the virama belong to the letter before them.
    return (c >= 0x0900 && c <= 0x0903) || (c >= 0x093A && c <= 0x094F) || (c >= 0x0951 && c <= 0x0957) ||
           c == 0x0962 || c == 0x0963 || (c >= 0x0300 && c <= 0x036F);
}

// The player's name as the setup field would hold it: no control characters and at
// most `max_chars` characters, cut only between whole letters (a consonant is never
// parted from its vowel sign or half-letter join).
std::string clean_name(const std::string& in, int max_chars) {
    // The bytes are kept beside the code point, so the result is put together from the original
    // bytes without encoding again.
    std::vector<std::pair<char32_t, std::string>> cps; // code point and its bytes
    for (size_t i = 0; i < in.size();) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // The length comes from the lead byte; 0 marks a byte that cannot start a character.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool good = len > 0 && i + len <= in.size();
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; good && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            good = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!good) {
            ++i; // a stray byte of a broken text is dropped
            continue;
        }
        // Control characters, line breaks and tabs among them, are left out here and so do not use
        // up any of the allowed length.
        if (!(cp < 0x20 || cp == 0x7F)) cps.emplace_back(cp, in.substr(i, len));
        i += len;
    }
    // A negative limit counts as 0, which keeps the cast to an unsigned size from turning it into
    // a huge number.
    size_t keep = std::min(cps.size(), static_cast<size_t>(std::max(max_chars, 0)));
    // Steps back while the cut would fall before a joining mark or just after a virama (U+094D).
    // For नमस्ते, six code points, a limit of 4 goes to 3, then 2, and gives नम. A name that fits
    // whole is not touched, even if it ends in a virama.
    while (keep > 0 && keep < cps.size() && (is_joining_mark(cps[keep].first) || cps[keep - 1].first == 0x094D))
        --keep;
    std::string out;
    for (size_t i = 0; i < keep; ++i)
        out += cps[i].second;
    return out;
}

} // namespace

// Same order as the car_paints options. Entry 0, the factory choice, has its flag set and no
// colour of its own; CAR_FACTORY_SWATCH holds one separately.
const PaintColour GameSettings::CAR_PAINTS[PAINT_COUNT] = {
    {true, 0.0f, 0.0f, 0.0f},     {false, 0.9f, 0.9f, 0.88f},   {false, 0.035f, 0.035f, 0.04f},
    {false, 0.56f, 0.58f, 0.6f},  {false, 0.05f, 0.16f, 0.42f}, {false, 0.06f, 0.24f, 0.12f},
    {false, 0.86f, 0.62f, 0.05f}, {false, 0.82f, 0.3f, 0.04f},
};
// Same order as the bike_paints options, which differs from the car's, so one index cannot serve
// both tables.
const PaintColour GameSettings::BIKE_PAINTS[PAINT_COUNT] = {
    {true, 0.0f, 0.0f, 0.0f},    {false, 0.62f, 0.05f, 0.04f}, {false, 0.035f, 0.035f, 0.04f},
    {false, 0.56f, 0.58f, 0.6f}, {false, 0.06f, 0.26f, 0.13f}, {false, 0.86f, 0.62f, 0.05f},
    {false, 0.9f, 0.9f, 0.88f},  {false, 0.82f, 0.3f, 0.04f},
};
const PaintColour GameSettings::CAR_FACTORY_SWATCH = {false, 0.74f, 0.22f, 0.19f};
const PaintColour GameSettings::BIKE_FACTORY_SWATCH = {false, 0.19f, 0.35f, 0.55f};

// The part before the slash is the section in the settings file: "graphics/shadows" gives
// "graphics". A key without a slash is all section and has an empty name.
std::string SettingDef::section() const {
    size_t slash = key.find('/');
    return slash == std::string::npos ? key : key.substr(0, slash);
}

std::string SettingDef::name() const {
    size_t slash = key.find('/');
    return slash == std::string::npos ? "" : key.substr(slash + 1);
}

// Built once, on the first call, and never changed after that, so references to its rows and the
// positions kept in _index stay good.
const std::vector<SettingDef>& GameSettings::defs() {
    static const std::vector<SettingDef> table = make_defs();
    return table;
}

// The fields run render scale, shadows, view distance, antialiasing, as in graphics(). A render
// scale of -1 means no fixed figure; seed_custom() turns it into a real one. HIGH has no case of
// its own and takes the default branch.
GraphicsDetails GameSettings::preset_details(int preset) {
    switch (preset) {
    case LOW:
        return {-1, 0, 62, 0};
    case MEDIUM:
        return {85, 1, 80, 0};
    default:
        return {100, 2, 100, 0};
    }
}

// Gives every row its default, so later lookups of a known key find a value even if no file is
// ever loaded.
GameSettings::GameSettings() {
    const auto& table = defs();
    for (size_t i = 0; i < table.size(); ++i) {
        _index[table[i].key] = i;
        _values[table[i].key] = table[i].def;
    }
}

// An unknown key gives a shared blank row instead of an error; callers that must tell the
// difference ask valid().
const SettingDef& GameSettings::def_of(const std::string& key) const {
    static const SettingDef none;
    auto it = _index.find(key);
    return it == _index.end() ? none : defs()[it->second];
}

// Returns a copy, and an empty value for a key that has no row.
ConfigValue GameSettings::get_value(const std::string& key) const {
    auto it = _values.find(key);
    return it == _values.end() ? ConfigValue() : it->second;
}

int GameSettings::geti(const std::string& key) const { return static_cast<int>(get_value(key).as_int(0)); }

bool GameSettings::getb(const std::string& key) const { return get_value(key).as_bool(false); }

// Turns an incoming value into one the row may hold: a bool for a toggle, a whole number for the
// other two. `out` is written only when the result is true, so after a refusal the caller still
// has what it had.
bool GameSettings::clean(const SettingDef& d, const ConfigValue& in, ConfigValue& out) {
    switch (d.type) {
    case SettingType::TOGGLE: {
        // Text is handled apart from as_number(), which would count a stray word as 0 and switch
        // the toggle off. Here "ON" and "2" give true, "off" and "0" give false, and "maybe" is
        // refused.
        if (in.type() == ConfigValue::Type::STRING) {
            std::string s = trimmed(in.as_string());
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
            double n = 0.0;
            if (s == "true" || s == "on")
                out = ConfigValue(true);
            else if (s == "false" || s == "off")
                out = ConfigValue(false);
            else if (spelled_number(s, n))
                out = ConfigValue(n != 0.0);
            else
                return false;
            return true;
        }
        double n = 0.0;
        if (!as_number(in, n)) return false;
        out = ConfigValue(n != 0.0);
        return true;
    }
    case SettingType::CHOICE: {
        double n = 0.0;
        if (!as_number(in, n)) return false;
        // With no options this is -1; the max() below then keeps the upper bound at 0, as
        // std::clamp needs bounds in order.
        const double top = static_cast<double>(d.options.size()) - 1.0;
        // Fractions are cut, not rounded: 2.9 becomes 2. In a list of three, -3 becomes 0 and 99
        // becomes 2.
        n = std::clamp(std::trunc(n), 0.0, std::max(top, 0.0));
        out = ConfigValue(static_cast<int>(n));
        return true;
    }
    case SettingType::SLIDER: {
        double n = 0.0;
        if (!as_number(in, n)) return false;
        // A row without a step counts in ones, which also avoids dividing by zero.
        const double step = d.step > 0 ? d.step : 1;
        // Clamp first so a huge number cannot overflow on the way to a whole one.
        n = std::clamp(n, static_cast<double>(d.min) - step, static_cast<double>(d.max) + step);
        // Goes to the nearest multiple of the step: with a step of 5, 72 becomes 14.4 steps, then
        // 14, then 70.
        n = std::round(n / step) * step;
        // The first clamp left one step of room on each side, so a second is needed: for a range
        // of 50 to 100 in fives, 5000 comes here as 105 and leaves as 100.
        n = std::clamp(n, static_cast<double>(d.min), static_cast<double>(d.max));
        out = ConfigValue(static_cast<int>(std::lround(n)));
        return true;
    }
    default:
        return false;
    }
}

// True means the stored value really changed. An unknown key, a value clean() refuses and a value
// equal to the present one all give false and send no signal.
bool GameSettings::set_value(const std::string& key, const ConfigValue& value) {
    const SettingDef& d = def_of(key);
    if (!d.valid()) return false;
    ConfigValue cleaned;
    if (!clean(d, value, cleaned)) return false;
    ConfigValue& slot = _values[key];
    // Compared after cleaning, so 72 on a slider that already stands at 70 in steps of 5 is no
    // change.
    if (slot == cleaned) return false;
    slot = cleaned;
    // Sent after the value is stored, so a listener that reads the setting back gets the new one.
    changed.emit(key, cleaned);
    return true;
}

bool GameSettings::is_default(const std::string& key) const {
    const SettingDef& d = def_of(key);
    // The valid() test comes first so that an unknown key, whose blank row could match an empty
    // value, does not count as being at its default.
    return d.valid() && get_value(key) == d.def;
}

// A negative tab resets every row. Going through set_value() means listeners hear only about the
// rows that were not at their default.
void GameSettings::reset(int tab) {
    for (const SettingDef& d : defs())
        if (tab < 0 || d.tab == tab) set_value(d.key, d.def);
}

std::string GameSettings::text_of(const std::string& key) const {
    const SettingDef& d = def_of(key);
    switch (d.type) {
    case SettingType::TOGGLE:
        return getb(key) ? "On" : "Off";
    case SettingType::CHOICE: {
        int i = geti(key);
        // The place is checked against the list before use, so a number outside it gives an empty
        // text.
        return i >= 0 && i < static_cast<int>(d.options.size()) ? d.options[static_cast<size_t>(i)] : "";
    }
    case SettingType::SLIDER:
        // The unit brings its own space where it wants one: "100%" but "45 km/h".
        return std::to_string(geti(key)) + d.unit;
    default:
        return "";
    }
}

// Settles AUTO into LOW or HIGH for the device. CUSTOM comes back as it is, so callers still have
// to handle it.
int GameSettings::effective_preset(bool phone) const {
    int p = geti("graphics/preset");
    if (p == AUTO) return phone ? LOW : HIGH;
    return p;
}

// The four detail rows count only under CUSTOM; with another preset their stored values are passed
// over but not lost.
GraphicsDetails GameSettings::graphics(bool phone) const {
    int p = effective_preset(phone);
    if (p != CUSTOM) return preset_details(p);
    return {geti("graphics/render_scale"), geti("graphics/shadows"), geti("graphics/view_distance"),
            geti("graphics/antialias")};
}

// Copies the details now in force into the four custom rows, so that Custom can start from the
// present picture. The preset itself is not changed. On a phone with Auto this stores shadows 0,
// view distance 62 and antialiasing 0.
void GameSettings::seed_custom(bool phone, double view_pixels) {
    // Taken before the first write, because under CUSTOM graphics() reads the very rows set below.
    GraphicsDetails g = graphics(phone);
    int scale = g.render_scale;
    // The row cannot hold -1, which clean() would raise to the slider's minimum of 50, so a figure
    // is picked here: 60 for a view above the pixel limit, otherwise 75.
    if (scale < 0) scale = view_pixels > AUTO_SCALE_PIXELS ? 60 : 75;
    set_value("graphics/render_scale", scale);
    set_value("graphics/shadows", g.shadows);
    set_value("graphics/view_distance", g.view_distance);
    set_value("graphics/antialias", g.antialias);
}

// Writes straight into _values and sends no changed signal, so whoever loads a file has to apply
// the settings afterwards.
void GameSettings::read(const ConfigFile& file) {
    for (const SettingDef& d : defs()) {
        const std::string section = d.section(), name = d.name();
        // A key the file does not have keeps its present value; it is not put back to the default.
        if (!file.has_section_key(section, name)) continue;
        ConfigValue cleaned;
        // A value with no cleaning rule (a list, a stray text on a toggle) keeps the
        // current value and does not stop the other keys.
        if (clean(d, file.get_value(section, name), cleaned)) _values[d.key] = cleaned;
    }
    // The older key counts only when the newer one is absent, so it cannot override a later
    // choice.
    if (!file.has_section_key("display", "resolution") && file.has_section_key("display", "res_index")) {
        ConfigValue cleaned;
        if (clean(def_of("display/resolution"), file.get_value("display", "res_index"), cleaned))
            _values["display/resolution"] = cleaned;
    }
    if (!file.has_section_key("graphics", "preset") && file.has_section_key("display", "quality")) {
        // The older three-way choice: 0 automatic, 1 high, 2 phone.
        double n = 0.0;
        if (as_number(file.get_value("display", "quality"), n)) {
            // Indexed by the old number, which the clamp below holds to 0 to 2; a 7 is taken as 2
            // and gives LOW.
            static const int FROM_QUALITY[3] = {AUTO, HIGH, LOW};
            int q = static_cast<int>(std::clamp(std::trunc(n), 0.0, 2.0));
            _values["graphics/preset"] = ConfigValue(FROM_QUALITY[q]);
        }
    }
}

// Sets each row in the given file and leaves its other keys alone, which lets save_file() add to
// what is already there.
void GameSettings::write(ConfigFile& file) const {
    for (const SettingDef& d : defs())
        file.set_value(d.section(), d.name(), get_value(d.key));
    // The old keys go once their meaning is stored under the new ones, which read() prefers
    // anyway.
    file.erase_section_key("display", "res_index");
    file.erase_section_key("display", "quality");
}

// Returns false when the file cannot be read or parsed; the player record is then blank and the
// settings are as they were before the call. On true, lines may still have been left out, each
// costing only itself.
bool GameSettings::load_file(PlayerRecord& player, int character_count, const std::string& rel) {
    // Cleared before anything can fail, so nothing from an earlier record is left behind.
    player = PlayerRecord{};
    std::string text;
    if (!UserDir::read(rel, text)) return false;
    ConfigFile file;
    // One bad line costs that line only: the rest of the player's choices (and the
    // name) still count. The next save keeps the original aside before rewriting.
    std::vector<std::string> skipped;
    std::string error;
    if (!file.parse(text, &error, &skipped)) {
        Log::warning("settings: " + rel + " cannot be read (" + error + "); using the defaults");
        return false;
    }
    // Only the first five are logged one by one, and the rest as a count, so a badly damaged file
    // does not flood the log.
    for (size_t i = 0; i < skipped.size() && i < 5; ++i)
        Log::warning("settings: " + rel + " " + skipped[i] + " — left out");
    if (skipped.size() > 5) Log::warning(strf("settings: %zu more bad lines left out", skipped.size() - 5));
    read(file);
    player.name = clean_name(file.get_value("player", "name").as_string(""), PLAYER_NAME_MAX);
    // Anything but exactly "bike" becomes "car", so the record holds one of these two words.
    player.vehicle = file.get_value("player", "vehicle").as_string("") == "bike" ? "bike" : "car";
    // The last allowed place; a count of 0 or less is treated as 1, which keeps the clamp's bounds
    // in order.
    const int64_t top = std::max(character_count, 1) - 1;
    player.character = static_cast<int>(std::clamp<int64_t>(file.get_value("player", "character").as_int(0), 0, top));
    player.mp_url = file.get_value("multiplayer", "url").as_string("");
    return true;
}

// Starts from the file on disk so that entries outside the table can stay in it. It gives up
// without writing if the existing file cannot be read, or if a damaged one cannot be copied aside
// first. A file that does not exist yet starts out empty.
bool GameSettings::save_file(const PlayerRecord& player, const std::string& rel) const {
    ConfigFile file;
    std::string text;
    if (UserDir::read(rel, text)) {
        std::vector<std::string> skipped;
        const bool parsed = file.parse(text, nullptr, &skipped);
        // Skipped lines count as damage as well: the parse succeeded, but rewriting would lose
        // them.
        if (!parsed || !skipped.empty()) {
            // Rewriting drops what could not be read; keep the whole file for the
            // player to look at first, beside any earlier kept copies.
            const std::string aside = UserDir::keep_aside(rel, text);
            if (aside.empty()) {
                Log::warning("settings: " + rel + " does not parse and could not be kept aside; not saving");
                return false;
            }
            Log::warning("settings: " + rel + " does not parse; kept aside as " + aside);
            // After a failed parse the contents may be half filled, so they are dropped. When only
            // some lines were skipped, the good ones stay and are written again.
            if (!parsed) file.clear();
        }
    } else if (UserDir::exists(rel)) {
        Log::warning("settings: " + rel + " cannot be read; not saving over it");
        return false;
    }
    // Comes after the old contents are in place, so the present settings replace what the file
    // held.
    write(file);
    file.set_value("player", "name", player.name);
    file.set_value("player", "vehicle", player.vehicle);
    file.set_value("player", "character", player.character);
    file.set_value("multiplayer", "url", player.mp_url);
    if (!UserDir::write(rel, file.to_text())) {
        Log::warning("settings: could not write " + rel + "; the settings stay in force and the next save tries again");
        return false;
    }
    return true;
}

// True only if the account, multiplayer and update sections each have a non-empty url. A file that
// cannot be read or parsed gives false.
bool GameSettings::names_every_service(const std::string& rel) {
    std::string text;
    ConfigFile file;
    std::vector<std::string> skipped;
    if (!UserDir::read(rel, text) || !file.parse(text, nullptr, &skipped)) return false;
    for (const char* section : {"account", "multiplayer", "update"})
        if (file.get_value(section, "url").as_string("").empty()) return false;
    return true;
}

// An empty result covers both a file that cannot be read or parsed and one that has no update
// address; the caller cannot tell them apart.
std::string GameSettings::update_url(const std::string& rel) {
    std::string text;
    ConfigFile file;
    std::vector<std::string> skipped;
    if (!UserDir::read(rel, text) || !file.parse(text, nullptr, &skipped)) return "";
    return file.get_value("update", "url").as_string("");
}

} // namespace hv
