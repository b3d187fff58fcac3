// The settings and pause menu on a whole world: pausing and resuming the drive,
// Escape going to the screen on top, every settings group saved, the game
// restarted from that file and the effect seen in the new world, language
// changes re-texting what is on screen, and what a failed save does.
#include <algorithm>
#include <cmath>

#include <unistd.h>

#include "MenusFixture.h"
#include "engine/audio/AudioBus.h"
#include "engine/audio/AudioServer.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Files.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/ui/Label.h"
#include "engine/ui/OptionButton.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Switch.h"
#include "game/menus/ControlsHelp.h"
#include "game/menus/SettingsMenu.h"
#include "game/menus/TitleScreen.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/NamePlate.h"
#include "game/core/GameSettings.h"
#include "game/world/SettingsApply.h"
#include "support/Rects.h"

using namespace hv;
using hvtest::MenusTest;

namespace {

float bus_db(const char* name) {
    AudioBus* b = AudioServer::main().bus(name);
    return b ? b->volume_db() : 999.0f;
}

bool bus_mute(const char* name) {
    AudioBus* b = AudioServer::main().bus(name);
    return b && b->is_mute();
}

} // namespace

class PauseMenu : public MenusTest {
protected:
    void drive() {
        ASSERT_TRUE(start_world());
        ASSERT_TRUE(world->settings_menu);
        world->begin_drive();
        frames(30);
    }
    SettingsMenu* menu() const { return world->settings_menu; }
};

TEST_F(PauseMenu, EscapeWhileDrivingPausesAndResumeDrivesOn) {
    drive();
    EXPECT_TRUE(window.captured) << "the drive looks round with the mouse";
    world->car->use_debug_input = true;
    world->car->debug_throttle = 1.0f;
    frames(10);
    key(Key::ESCAPE);
    ASSERT_TRUE(menu()->showing_pause());
    EXPECT_TRUE(tree.is_paused());
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_FALSE(window.captured) << "the pointer is free over the menu";
    EXPECT_FLOAT_EQ(world->help_label->modulate.a, 0.0f);
    const glm::vec3 at = world->car->global_position();
    frames(60);
    EXPECT_LT(glm::distance(world->car->global_position(), at), 1e-4f) << "nothing moves while paused";

    // Resume and four tiles with icons.
    Node* pause = menu()->pause_panel();
    for (const char* n : {"Resume", "Settings", "Controls", "Shop", "ToTitle"}) {
        Button* b = button_in(pause, n);
        ASSERT_TRUE(b) << n;
        EXPECT_TRUE(UiKit::has_icon(b)) << n;
    }

    // Settings from the pause menu: Escape goes back to the pause panel, still paused.
    press(button_in(pause, "Settings"));
    EXPECT_TRUE(menu()->showing_settings());
    EXPECT_FALSE(menu()->showing_pause());
    EXPECT_EQ(menu()->rows.size(), 46u);
    key(Key::ESCAPE);
    EXPECT_TRUE(menu()->showing_pause());
    EXPECT_TRUE(tree.is_paused());
    // Escape again resumes.
    key(Key::ESCAPE);
    EXPECT_FALSE(menu()->is_open());
    EXPECT_FALSE(tree.is_paused());
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_TRUE(window.captured);
    EXPECT_FLOAT_EQ(world->help_label->modulate.a, 1.0f);
    frames(30);
    EXPECT_GT(glm::distance(world->car->global_position(), at), 0.05f) << "the drive goes on";
}

TEST_F(PauseMenu, MainMenuReturnsToTheTitleWithTheRideSaved) {
    ASSERT_TRUE(start_running_world());
    ASSERT_TRUE(world->settings_menu);
    world->begin_drive();
    world->car->use_debug_input = true;
    world->car->debug_throttle = 1.0f;
    frames(120);
    EXPECT_FALSE(UserDir::exists(World::PROGRESS_PATH));
    key(Key::ESCAPE);
    ASSERT_TRUE(menu()->showing_pause());
    ASSERT_TRUE(world->journey);
    press(button_in(menu()->pause_panel(), "ToTitle"));
    EXPECT_EQ(world->state, World::State::TITLE);
    EXPECT_FALSE(menu()->is_open());
    EXPECT_FALSE(tree.is_paused());
    EXPECT_FALSE(window.captured);
    EXPECT_TRUE(world->title_layer->visible());
    EXPECT_FALSE(world->hud->visible());
    // The ride and the travel log are on disk.
    std::string text;
    ASSERT_TRUE(UserDir::read(World::PROGRESS_PATH, text));
    ConfigFile f;
    ASSERT_TRUE(f.parse(text));
    EXPECT_GT(f.get_value("progress", "road_dist").as_float(), 0.0);
    EXPECT_TRUE(UserDir::exists("journey.cfg"));
}

TEST_F(PauseMenu, ControlsListOverThePauseMenuTakesEscapeFirst) {
    drive();
    key(Key::ESCAPE);
    ASSERT_TRUE(menu()->showing_pause());
    press(button_in(menu()->pause_panel(), "Controls"));
    auto* help = dynamic_cast<ControlsHelp*>(world->controls_help);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->is_open());
    EXPECT_GT(help->layer(), menu()->layer());
    EXPECT_TRUE(tree.is_paused());
    // One press closes the list only; the pause menu is still there, still paused.
    key(Key::ESCAPE);
    EXPECT_FALSE(help->is_open());
    EXPECT_TRUE(menu()->showing_pause());
    EXPECT_TRUE(tree.is_paused());
    // The next one closes the menu.
    key(Key::ESCAPE);
    EXPECT_FALSE(menu()->is_open());
    EXPECT_FALSE(tree.is_paused());
    // And from the list, Resume (after Back) drives on.
    key(Key::ESCAPE);
    press(button_in(menu()->pause_panel(), "Controls"));
    press(help->back_button());
    EXPECT_FALSE(help->is_open());
    press(button_in(menu()->pause_panel(), "Resume"));
    EXPECT_FALSE(tree.is_paused());
    EXPECT_EQ(world->state, World::State::DRIVING);
}

TEST_F(PauseMenu, LanguageChangeWhilePausedRetextsTheMenuAndTheHud) {
    drive();
    world->set_time_of_day(14.5f);
    frames(30);
    ASSERT_FALSE(world->dest_label->text.empty());
    key(Key::ESCAPE);
    ASSERT_TRUE(menu()->showing_pause());
    const std::string where_en = menu()->where_line()->text;
    EXPECT_NE(where_en.find("km left"), std::string::npos) << where_en;
    press(button_in(menu()->pause_panel(), "Settings"));
    menu()->show_tab(3);
    auto* lang = dynamic_cast<OptionButton*>(menu()->rows.at("game/language").control);
    ASSERT_TRUE(lang);
    lang->pick(Lang::HINDI);
    EXPECT_EQ(Lang::current(), Lang::HINDI);
    EXPECT_TRUE(tree.is_paused()) << "applied while paused";
    // The HUD behind the menu, although its frame stands still.
    EXPECT_NE(world->dest_label->text.find("किमी बाकी"), std::string::npos) << world->dest_label->text;
    EXPECT_NE(world->mode_button->text.find("उतरें"), std::string::npos) << world->mode_button->text;
    // The menu: its tab, its buttons and the line built from the HUD's.
    EXPECT_EQ(menu()->tab_button(0)->shown_text(), Lang::t("Graphics"));
    EXPECT_NE(menu()->tab_button(0)->shown_text(), "Graphics");
    key(Key::ESCAPE);
    ASSERT_TRUE(menu()->showing_pause());
    EXPECT_NE(menu()->where_line()->text.find("किमी बाकी"), std::string::npos) << menu()->where_line()->text;
    EXPECT_EQ(button_in(menu()->pause_panel(), "Resume")->shown_text(), "जारी रखें");
    EXPECT_EQ(button_in(menu()->pause_panel(), "Settings")->shown_text(), "सेटिंग्स");
    // Hinglish.
    world->set_setting("game/language", Lang::HINGLISH);
    EXPECT_EQ(button_in(menu()->pause_panel(), "Resume")->shown_text(), "Jaari rakho");
    // Saved: the next start speaks Hinglish too.
    GameSettings again;
    PlayerRecord player;
    ASSERT_TRUE(again.load_file(player, World::CHARACTER_COUNT));
    EXPECT_EQ(again.geti("game/language"), Lang::HINGLISH);
}

TEST_F(PauseMenu, FromTheTitleAndFromTheGear) {
    ASSERT_TRUE(start_world());
    ASSERT_EQ(world->state, World::State::TITLE);
    press(button_in(world->title_layer, "SettingsButton"));
    EXPECT_TRUE(menu()->showing_settings());
    EXPECT_FALSE(tree.is_paused()) << "the title's Settings pauses nothing";
    frames(1);
    EXPECT_TRUE(world->title_layer->covered());
    press(button_in(menu()->settings_panel(), "Done"));
    EXPECT_FALSE(menu()->is_open());
    press(button_in(world->title_layer, "ControlsButton"));
    auto* help = dynamic_cast<ControlsHelp*>(world->controls_help);
    ASSERT_TRUE(help && help->is_open());
    key(Key::ESCAPE);
    EXPECT_FALSE(help->is_open());
    EXPECT_EQ(world->state, World::State::TITLE);

    // The gear while driving: the settings page straight away, paused; Back closes it all.
    world->begin_drive();
    frames(2);
    world->open_game_settings();
    EXPECT_TRUE(menu()->showing_settings());
    EXPECT_TRUE(tree.is_paused());
    press(button_in(menu()->settings_panel(), "Done"));
    EXPECT_FALSE(menu()->is_open());
    EXPECT_FALSE(tree.is_paused());
    // Not on the title: the pause menu opens only while playing.
    world->_to_title();
    world->open_pause_menu();
    EXPECT_FALSE(menu()->is_open());
}

TEST_F(PauseMenu, RowsSlidersPresetsAndResets) {
    ASSERT_TRUE(start_world());
    world->open_settings();
    ASSERT_EQ(menu()->rows.size(), 46u);
    // Each control is named after its key.
    for (const SettingDef& d : GameSettings::defs()) {
        const auto& r = menu()->rows.at(d.key);
        ASSERT_TRUE(r.control) << d.key;
        std::string name = d.key;
        std::replace(name.begin(), name.end(), '/', '_');
        EXPECT_EQ(r.control->name(), name);
    }

    // The music slider at 40: the bus follows at once, the row reads 40 %, the file waits for the drag's end.
    menu()->show_tab(1);
    auto* music = dynamic_cast<Slider*>(menu()->rows.at("audio/music").control);
    ASSERT_TRUE(music);
    music->set_value(40.0f);
    EXPECT_NEAR(bus_db("Music"), -7.96f, 0.01f);
    EXPECT_EQ(menu()->rows.at("audio/music").value->text, "40%");
    EXPECT_TRUE(menu()->dirty());
    EXPECT_FALSE(UserDir::exists("settings.cfg"));
    music->drag_ended.emit();
    EXPECT_FALSE(menu()->dirty());

    // Low in the quality list: in force while the menu is open, detail rows locked at Low's values.
    auto* preset = dynamic_cast<OptionButton*>(menu()->rows.at("graphics/preset").control);
    ASSERT_TRUE(preset);
    preset->pick(GameSettings::LOW);
    EXPECT_EQ(world->graphics_in_force.render_scale, 75);
    EXPECT_EQ(menu()->rows.at("graphics/render_scale").value->text, "75%");
    auto* shadows = dynamic_cast<OptionButton*>(menu()->rows.at("graphics/shadows").control);
    EXPECT_EQ(shadows->text, "Off");
    EXPECT_TRUE(shadows->disabled());
    EXPECT_FALSE(dynamic_cast<Slider*>(menu()->rows.at("graphics/render_scale").control)->editable);
    EXPECT_EQ(menu()->rows.at("graphics/render_scale").name->look.color, SettingsMenu::DIM);
    // Custom starts from Low's picture and unlocks the rows.
    preset->pick(GameSettings::CUSTOM);
    EXPECT_EQ(world->settings->geti("graphics/render_scale"), 75);
    EXPECT_EQ(world->settings->geti("graphics/shadows"), 0);
    EXPECT_EQ(world->settings->geti("graphics/view_distance"), 62);
    EXPECT_FALSE(shadows->disabled());
    EXPECT_TRUE(dynamic_cast<Slider*>(menu()->rows.at("graphics/render_scale").control)->editable);
    {
        GameSettings f;
        PlayerRecord p;
        ASSERT_TRUE(f.load_file(p, World::CHARACTER_COUNT));
        EXPECT_EQ(f.geti("audio/music"), 40);
        EXPECT_EQ(f.geti("graphics/preset"), GameSettings::CUSTOM);
    }

    // Reset page on Graphics: Auto and full resolution again, music kept; Reset all: music back at 0 dB.
    menu()->show_tab(0);
    press(button_in(menu()->settings_panel(), "ResetPage"));
    EXPECT_EQ(world->settings->geti("graphics/preset"), GameSettings::AUTO);
    EXPECT_EQ(world->graphics_in_force.render_scale, 100);
    EXPECT_EQ(world->settings->geti("audio/music"), 40);
    press(button_in(menu()->settings_panel(), "ResetAll"));
    EXPECT_EQ(world->settings->geti("audio/music"), 100);
    EXPECT_NEAR(bus_db("Music"), 0.0f, 1e-4f);
    GameSettings f;
    PlayerRecord p;
    ASSERT_TRUE(f.load_file(p, World::CHARACTER_COUNT));
    EXPECT_EQ(f.geti("audio/music"), 100);

    // A change from elsewhere shows in its row.
    world->set_setting("hud/minimap", false);
    auto* minimap = dynamic_cast<Switch*>(menu()->rows.at("hud/minimap").control);
    EXPECT_FALSE(minimap->is_on());
    EXPECT_EQ(menu()->rows.at("hud/minimap").value->text, "Off");
}

TEST_F(PauseMenu, AFailedSaveKeepsTheValuesAndSaysSo) {
    settings_file("[audio]\nmusic=70\n");
    ASSERT_TRUE(start_world());
    world->open_settings();
    // Nothing can be written: the temp file's place is taken by a folder.
    const std::string blocker = user.dir().file(std::string("settings.cfg.tmp") + std::to_string(::getpid()));
    ASSERT_TRUE(Files::make_dirs(blocker));
    auto* sw = dynamic_cast<Switch*>(menu()->rows.at("hud/key_hints").control);
    sw->set_on(false);
    EXPECT_TRUE(menu()->save_failed());
    EXPECT_EQ(menu()->hint_line()->text, SettingsMenu::SAVE_FAILED);
    EXPECT_FALSE(world->settings->getb("hud/key_hints")) << "the value stays in force";
    EXPECT_FALSE(sw->is_on());
    EXPECT_TRUE(menu()->dirty()) << "the next write tries again";
    // The old file is as it was.
    std::string text;
    ASSERT_TRUE(UserDir::read("settings.cfg", text));
    EXPECT_EQ(text, "[audio]\nmusic=70\n");
    // Once the way is clear the next write goes through and the line clears.
    ASSERT_TRUE(Files::remove_tree(blocker));
    press(button_in(menu()->settings_panel(), "Done"));
    EXPECT_FALSE(menu()->save_failed());
    GameSettings f;
    PlayerRecord p;
    ASSERT_TRUE(f.load_file(p, World::CHARACTER_COUNT));
    EXPECT_FALSE(f.getb("hud/key_hints"));
    EXPECT_EQ(f.geti("audio/music"), 70);
}

TEST_F(PauseMenu, FocusMute) {
    ASSERT_TRUE(start_world());
    ASSERT_TRUE(window.on_focus_changed);
    window.on_focus_changed(false);
    EXPECT_TRUE(bus_mute("Master"));
    window.on_focus_changed(true);
    EXPECT_FALSE(bus_mute("Master"));
    world->set_setting("audio/mute_unfocused", false);
    window.on_focus_changed(false);
    EXPECT_FALSE(bus_mute("Master"));
    window.on_focus_changed(true);

    // The pointer goes back to the desktop with the focus, and looks round again on return to the drive.
    world->begin_drive();
    EXPECT_TRUE(window.captured);
    window.on_focus_changed(false);
    EXPECT_FALSE(window.captured);
    window.on_focus_changed(true);
    EXPECT_TRUE(window.captured);
    // Not while the pause menu holds the game.
    world->open_pause_menu();
    window.on_focus_changed(false);
    window.on_focus_changed(true);
    EXPECT_FALSE(window.captured);
}
