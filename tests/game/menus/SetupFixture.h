#pragma once
// A world built inside another scene from the baked folders, with its title and
// ride setup screen, and the player's hand: clicks at a control's rectangle and
// typed text, routed through the scene tree's input passes like the platform's.
#include <string>
#include <vector>

#include "engine/core/InputEvent.h"
#include "engine/core/Node.h"
#include "engine/core/UserDir.h"
#include "engine/core/Vfs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/UiLayer.h"
#include "game/menus/TitleScreen.h"
#include "game/world/World.h"
#include "game/world/HudFixture.h"

namespace hvtest {

class SetupTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        if (!baked.have_world() || !hv::Vfs::main().exists("assets/models/suv.glb") ||
            !hv::Vfs::main().exists("assets/characters/arjun.glb"))
            GTEST_SKIP() << "nothing baked";
    }
    // Writes the settings file (when given) and boots a world inside another scene.
    void boot(const std::string& settings_text = "") {
        if (!settings_text.empty()) {
            ASSERT_TRUE(hv::UserDir::write("settings.cfg", settings_text));
        }
        world = tree.root()->add<hv::Node>("Scene")->add<hv::World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_NE(world->setup_layer, nullptr);
        ASSERT_NE(world->title_layer, nullptr);
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            tree.iteration_dt(hv::SceneTree::PHYSICS_DT);
        settle();
    }
    // Flowing rows find their height from their width: two passes settle them.
    void settle() {
        gui->layout();
        gui->layout();
    }
    // A point of a control in window pixels; (0.5, 0.5) is its centre.
    glm::vec2 at(const hv::Control* c, glm::vec2 frac = {0.5f, 0.5f}) const {
        const glm::vec4 r = c->global_rect();
        return (glm::vec2(r.x, r.y) + glm::vec2(r.z, r.w) * frac) * gui->unit_px();
    }
    void click_px(glm::vec2 px) {
        tree.push_input(hv::InputEvent::motion(px, {0.0f, 0.0f}));
        tree.push_input(hv::InputEvent::mouse_button(hv::MouseButton::LEFT, true, px));
        tree.push_input(hv::InputEvent::mouse_button(hv::MouseButton::LEFT, false, px));
        frames(1);
    }
    void click(const hv::Control* c, glm::vec2 frac = {0.5f, 0.5f}) {
        ASSERT_NE(c, nullptr);
        click_px(at(c, frac));
    }
    void type(const std::string& text) {
        hv::InputEvent e;
        e.type = hv::InputEvent::Type::TEXT;
        e.text = text;
        tree.push_input(e);
        frames(1);
    }
    void key(int32_t code) {
        tree.push_input(hv::InputEvent::key(code, true));
        tree.push_input(hv::InputEvent::key(code, false));
        frames(1);
    }
    template <typename T = hv::Control> T* setup_part(const std::string& name) const {
        return world && world->setup_layer ? dynamic_cast<T*>(world->setup_layer->find_child(name, true)) : nullptr;
    }
    template <typename T = hv::Control> T* title_part(const std::string& name) const {
        return world && world->title_layer && world->title_layer->content()
                   ? dynamic_cast<T*>(world->title_layer->content()->find_child(name, true))
                   : nullptr;
    }
    bool setup_shown() const { return world->setup_layer && world->setup_layer->visible(); }
    bool title_shown() const { return world->title_layer && world->title_layer->visible(); }
    // How many of the cards are down: the two vehicle cards, then the character cards.
    int vehicles_down() const {
        return int(world->_car_card && world->_car_card->is_pressed()) +
               int(world->_bike_card && world->_bike_card->is_pressed());
    }
    int characters_down() const {
        int n = 0;
        for (hv::Button* b : world->_char_cards)
            n += b && b->is_pressed();
        return n;
    }

    hv::World* world = nullptr;
};

} // namespace hvtest
