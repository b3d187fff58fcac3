#pragma once
// A world built inside another scene with its title screen over it: the world's
// own when its boot made one, else one set up here the way the boot does.
#include <string>

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/core/KitButton.h"
#include "game/core/ScreenLike.h"
#include "game/menus/TitleScreen.h"
#include "game/world/World.h"
#include "game/world/HudFixture.h"

namespace hvtest {

// A screen that can lie over the title; the test says when it shows.
class FakeScreen : public hv::Node, public hv::ScreenLike {
public:
    explicit FakeScreen(std::string name = "FakeScreen") : hv::Node(std::move(name)) {}
    bool open = false;
    bool is_open() const override { return open; }
};

class FakeLobby : public hv::Node, public hv::LobbyLike {
public:
    FakeLobby() : hv::Node("FakeLobby") {}
    bool open = false;
    int opened = 0;
    bool is_open() const override { return open; }
    void open_lobby() override {
        ++opened;
        open = true;
    }
};

class FakeAccount : public hv::Node, public hv::AccountLike {
public:
    FakeAccount() : hv::Node("FakeAccount") {}
    bool in = false;
    std::string name;
    bool signed_in() const override { return in; }
    std::string user_name() const override { return name; }
};

class TitleTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        world = tree.root()->add<hv::Node>("Scene")->add<hv::World>();
        if (!world->title_layer) {
            world->title_layer = world->add<hv::TitleScreen>();
            world->_setup_title();
        }
        title = world->title_layer;
        title->set_visible(true);
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            tree.iteration_dt(hv::SceneTree::PHYSICS_DT);
        gui->layout();
    }
    template <typename T = hv::Control> T* part(const std::string& name) const {
        return title->content() ? dynamic_cast<T*>(title->content()->find_child(name, true)) : nullptr;
    }
    hv::KitButton* button(const std::string& name) const { return part<hv::KitButton>(name); }
    hv::Label* label(const std::string& name) const { return part<hv::Label>(name); }

    hv::World* world = nullptr;
    hv::TitleScreen* title = nullptr;
};

} // namespace hvtest
