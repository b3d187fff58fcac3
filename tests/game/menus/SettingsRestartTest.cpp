// Every settings group saved to settings.cfg, the game started again from that
// file (a new world built from it) and the effect seen in the running world.
#include <cmath>
#include <functional>

#include "MenusFixture.h"
#include "engine/audio/AudioBus.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioServer.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "game/menus/SettingsMenu.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/NamePlate.h"
#include "game/core/GameSettings.h"
#include "game/world/SettingsApply.h"

using namespace hv;
using hvtest::MenusTest;

namespace {

// Searches depth first, testing a node before its children, and returns the first active material
// named "Paint". A null root or a tree without one gives nullptr, so callers assert the result
// before reading it. The pointer is to the material in use, not a copy, so a later repaint shows
// through it.
Material* paint_of(Node* root) {
    if (!root) return nullptr;
    if (auto* mi = dynamic_cast<MeshInstance*>(root))
        if (mi->active_material() && mi->active_material()->name == "Paint") return mi->active_material();
    for (const auto& c : root->children())
        if (auto* m = paint_of(c.get())) return m;
    return nullptr;
}

// The size test comes first because size() is unsigned: with a tail longer than s the subtraction
// would wrap to a huge offset and compare() would throw.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

AudioBus* bus(const char* name) { return AudioServer::main().bus(name); }

} // namespace

// Each test stores values through one world's menu and then checks a second world, so a value can
// only arrive there by way of the saved file. Later set_setting calls check the same settings
// changed live.
class SettingsRestart : public MenusTest {
protected:
    // Stores the values as the menu would (and so saves the file), then starts a new world from it.
    World* saved_and_restarted(const std::vector<std::pair<std::string, ConfigValue>>& values) {
        World* first = start_world();
        // EXPECT is used because the fatal ASSERT macros need a function returning void. The null
        // returned below is turned into a fatal failure by each caller's ASSERT_TRUE(w).
        EXPECT_TRUE(first && first->settings_menu);
        if (!first || !first->settings_menu) return nullptr;
        for (const auto& [k, v] : values)
            first->settings_menu->store(k, v, true);
        // Nothing may be left waiting to be written, or the next world would start from an
        // incomplete file.
        EXPECT_FALSE(first->settings_menu->dirty());
        return start_world();
    }
};

TEST_F(SettingsRestart, Display) {
    World* w = saved_and_restarted({{"display/vsync", false}, {"display/fps_limit", 2}, {"display/show_fps", true}});
    ASSERT_TRUE(w);
    EXPECT_FALSE(window.vsync);
    // The stored limit is the number of a choice, not a rate: choice 2 gives a cap of 60, and
    // choice 0, used further down, gives 0 for no cap.
    EXPECT_EQ(window.max_fps(), 60);
    ASSERT_TRUE(w->fps_label);
    EXPECT_TRUE(w->fps_label->visible());
    w->begin_drive();
    // The counter needs some frames behind it before its text means anything; "0 fps" would have
    // the right ending too, so it is ruled out separately.
    frames(20);
    EXPECT_TRUE(ends_with(w->fps_label->text, " fps")) << w->fps_label->text;
    EXPECT_NE(w->fps_label->text, "0 fps");
    // Off again hides it; no cap again.
    w->set_setting("display/show_fps", false);
    w->set_setting("display/fps_limit", 0);
    EXPECT_FALSE(w->fps_label->visible());
    EXPECT_EQ(window.max_fps(), 0);
}

TEST_F(SettingsRestart, Hud) {
    World* w = saved_and_restarted({{"hud/minimap", false}, {"hud/key_hints", false}});
    ASSERT_TRUE(w);
    w->begin_drive();
    frames(20);
    EXPECT_FALSE(w->minimap_panel->visible());
    EXPECT_FALSE(w->help_label->visible());
    EXPECT_FALSE(w->dest_label->visible()) << "the distance line goes with the map";
    // No frames run between these calls and the checks, so set_setting has to change the
    // visibility at once.
    w->set_setting("hud/minimap", true);
    w->set_setting("hud/key_hints", true);
    EXPECT_TRUE(w->minimap_panel->visible());
    EXPECT_TRUE(w->help_label->visible());
}

TEST_F(SettingsRestart, ControlsSpeedUnitCameraAndAutoDrive) {
    World* w = saved_and_restarted({{"controls/speed_unit", 1},
                                    {"controls/auto_drive", true},
                                    {"controls/auto_speed", 30},
                                    {"controls/steer_response", 140},
                                    {"controls/camera_follow", 2},
                                    {"controls/fov", 85},
                                    {"controls/look_sens", 200},
                                    {"controls/invert_y", true}});
    ASSERT_TRUE(w);
    for (Vehicle* v : {w->car, w->bike}) {
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->auto_drive);
        // Settings hold km/h and percentages, the vehicle m/s and factors: 30 / 3.6 is about 8.33
        // m/s, and a steer response of 140 becomes 1.4.
        EXPECT_FLOAT_EQ(v->auto_speed, 30.0f / 3.6f);
        EXPECT_FLOAT_EQ(v->steer_response, 1.4f);
    }
    EXPECT_LT(w->cam->follow_scale, 0.7f);
    EXPECT_FLOAT_EQ(w->cam->base_fov, 85.0f);
    EXPECT_FLOAT_EQ(w->cam->look_sens, 2.0f);
    EXPECT_TRUE(w->cam->invert_y);
    EXPECT_TRUE(w->speed_mph);

    // The vehicle holds the saved speed by itself (not the 45 km/h of a fresh game).
    w->begin_drive();
    float top = 0.0f;
    // The peak is sampled after every frame, so even a brief overshoot counts. The lower bound
    // shows that the car really drove, the upper one that it kept near 30.
    for (int i = 0; i < 600; ++i) {
        frames(1);
        top = std::max(top, w->car->get_speed_kmh());
    }
    EXPECT_GT(top, 22.0f);
    EXPECT_LT(top, 36.0f);
    EXPECT_TRUE(ends_with(w->speed_label->text, "mph")) << w->speed_label->text;
    w->set_setting("controls/speed_unit", 0);
    // The label's text is rewritten as frames run, so it is read only after a couple of them.
    frames(2);
    EXPECT_TRUE(ends_with(w->speed_label->text, "km/h")) << w->speed_label->text;
}

TEST_F(SettingsRestart, Sound) {
    World* w = saved_and_restarted({{"audio/music", 50}, {"audio/master", 25}, {"audio/vehicle", 0}});
    ASSERT_TRUE(w);
    // Fatal on a missing bus, since the checks below dereference the pointers directly.
    for (const char* b : SettingsApply::BUSES)
        ASSERT_TRUE(bus(b)) << b;
    // Percent becomes decibels as 20 * log10(percent / 100): 50 gives -6.02 and 25 gives -12.04.
    // Zero has no finite decibel value, so the vehicle bus is checked for mute instead.
    EXPECT_NEAR(bus("Music")->volume_db(), -6.02f, 0.01f);
    EXPECT_NEAR(bus("Master")->volume_db(), -12.04f, 0.01f);
    EXPECT_TRUE(bus("Vehicle")->is_mute());
    EXPECT_FALSE(bus("Music")->is_mute());
    EXPECT_FALSE(bus("Master")->is_mute());
    w->set_setting("audio/vehicle", 100);
    EXPECT_FALSE(bus("Vehicle")->is_mute());
    EXPECT_NEAR(bus("Vehicle")->volume_db(), 0.0f, 1e-4f);

    // Routing: a player left on "Master" becomes an effect, one already on a bus stays there.
    auto* stray = w->add<AudioPlayer>("Stray");
    auto* click = w->add<AudioPlayer>("Click");
    click->set_bus("UI");
    // Both players were added after the world was built, so the test runs the routing itself.
    SettingsApply::route_audio(*w);
    EXPECT_EQ(stray->bus(), "Effects");
    EXPECT_EQ(click->bus(), "UI");
}

TEST_F(SettingsRestart, WorldDayLength) {
    World* w = saved_and_restarted({{"world/day_length", 0}});
    ASSERT_TRUE(w);
    // Day length is also a choice number: 0 means 300 seconds, not a day of no length, while
    // choice 4 is the one that stops time.
    EXPECT_FLOAT_EQ(w->day_length_sec, 300.0f);
    EXPECT_FALSE(w->time_stands_still);
    w->set_setting("world/day_length", 4);
    EXPECT_TRUE(w->time_stands_still);
    w->set_setting("world/day_length", 3);
    EXPECT_FLOAT_EQ(w->day_length_sec, 2400.0f);
}

TEST_F(SettingsRestart, VehicleLooks) {
    World* first = start_world();
    ASSERT_TRUE(first && first->car);
    Material* built = paint_of(first->car->model);
    ASSERT_TRUE(built) << "the 4x4 has a Paint material";
    // Copied by value, before any colour is stored, so that neither the restart nor the repainting
    // can alter the reference.
    const glm::vec4 factory = built->albedo;

    World* w = saved_and_restarted({{"vehicle/car_color", 4},
                                    {"vehicle/bike_color", 1},
                                    {"vehicle/name_plate", false},
                                    {"vehicle/engine_tone", 1},
                                    {"vehicle/horn", 3},
                                    {"vehicle/headlight", 2}});
    ASSERT_TRUE(w);
    Material* car_paint = paint_of(w->car->model);
    ASSERT_TRUE(car_paint);
    const PaintColour& blue = GameSettings::CAR_PAINTS[4];
    // Only red, green and blue come from the paint table; alpha stays as the factory material had
    // it.
    EXPECT_EQ(car_paint->albedo, glm::vec4(blue.r, blue.g, blue.b, factory.a));
    EXPECT_GE(SettingsApply::paint(w->bike->model, &GameSettings::BIKE_PAINTS[1]), 1);
    for (NamePlate* p : w->name_plates)
        EXPECT_FALSE(p->visible());
    EXPECT_FLOAT_EQ(w->engine_tone, 0.84f);
    EXPECT_LT(w->horn_pitch, 0.7f);
    // Counting the lamps keeps the colour loop from passing on empty lists, and the total is
    // compared again at the end to show that later changes neither add nor drop any.
    size_t lamps = 0;
    for (Vehicle* v : {w->car, w->bike}) {
        lamps += v->headlights.size();
        for (Light* l : v->headlights)
            EXPECT_LT(l->color.b, 0.5f);
    }
    EXPECT_GT(lamps, 0u);
    // The factory colour comes back exactly, the plates show again.
    w->set_setting("vehicle/car_color", 0);
    w->set_setting("vehicle/name_plate", true);
    // The material is looked up again so that the check reads what the model wears now, whether it
    // was repainted or replaced.
    EXPECT_EQ(paint_of(w->car->model)->albedo, factory);
    for (NamePlate* p : w->name_plates)
        EXPECT_TRUE(p->visible());
    size_t again = 0;
    for (Vehicle* v : {w->car, w->bike})
        again += v->headlights.size();
    EXPECT_EQ(again, lamps);
}

TEST_F(SettingsRestart, LanguageAndGraphics) {
    World* w = saved_and_restarted({{"game/language", Lang::HINDI}, {"graphics/preset", GameSettings::LOW}});
    ASSERT_TRUE(w);
    EXPECT_EQ(Lang::current(), Lang::HINDI);
    EXPECT_EQ(Lang::t("Settings"), "सेटिंग्स");
    // Only the preset was stored; the render scale of 75 is what the world derives from it.
    EXPECT_EQ(w->graphics_in_force.render_scale, 75);
    EXPECT_TRUE(w->phone_mode);
}

TEST_F(SettingsRestart, BadRowsAreCleanedAndShownCleaned) {
    // Written straight to the file, bypassing the menu, so the correction has to happen on
    // loading. The rows mix numbers out of range, a number between steps, a word where a preset
    // number belongs and an integer for a switch.
    settings_file("[audio]\nmaster=900\nmusic=-5\n[graphics]\npreset=\"nonsense\"\n[world]\ntraffic=-4\n"
                  "[controls]\nauto_speed=47\nfov=12.7\n[hud]\nminimap=0\n[game]\nlanguage=7\n");
    World* w = start_world();
    ASSERT_TRUE(w && w->settings_menu);
    const GameSettings& s = *w->settings;
    EXPECT_EQ(s.geti("audio/master"), 100);
    EXPECT_EQ(s.geti("audio/music"), 0);
    EXPECT_EQ(s.geti("graphics/preset"), GameSettings::AUTO);
    EXPECT_EQ(s.geti("world/traffic"), 0);
    // Here 47 is moved to 45 rather than kept, whereas a field of view of 12.7 is raised to the
    // lowest value, 60.
    EXPECT_EQ(s.geti("controls/auto_speed"), 45);
    EXPECT_EQ(s.geti("controls/fov"), 60);
    // The integer 0 is accepted as false for a switch.
    EXPECT_FALSE(s.getb("hud/minimap"));
    EXPECT_EQ(s.geti("game/language"), 2);
    // Applied as cleaned, and the menu's rows show the cleaned values.
    EXPECT_TRUE(bus("Music")->is_mute());
    EXPECT_FALSE(w->minimap_panel->visible());
    // The vehicle gets the corrected speed, 45 / 3.6 = 12.5 m/s, not the 47 in the file.
    EXPECT_FLOAT_EQ(w->car->auto_speed, 45.0f / 3.6f);
    w->open_settings();
    EXPECT_EQ(w->settings_menu->rows.at("audio/master").value->text, "100%");
    EXPECT_EQ(w->settings_menu->rows.at("controls/auto_speed").value->text, "45 km/h");
    // The row holds its control as a general type, so the cast is needed to read the slider's own
    // position.
    EXPECT_FLOAT_EQ(dynamic_cast<Slider*>(w->settings_menu->rows.at("controls/fov").control)->value(), 60.0f);
}
