// A waiting passenger's line as the player sees it: the subtitle toast on the
// driving HUD, drawn on GL (software Mesa under a private Xvfb) in English and
// in Hindi. The pictures stay in the build tree as
// screenshots/voice_subtitle_en.png and screenshots/voice_subtitle_hi.png.
#include <SDL.h>
#include <epoxy/gl.h>

#include "HudFixture.h"
#include "engine/core/UserDir.h"
#include "engine/render/Image.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "game/people/Voices.h"
#include "game/world/World.h"
#include "support/GlCanvas.h"
#include "support/XDisplay.h"

using namespace hv;

using hvtest::count_if;

namespace {

// Draws the subtitle toast of a waiting passenger through the real UI drawer and reads the pixels
// back, once in English and once in Hindi. Each say_and_draw() call builds its own scene, has the
// line spoken, runs three frames and removes the scene again. It returns the picture and leaves
// the toast's text and place in the fixture's members, which the next call overwrites.
constexpr int W = 1280, H = 720;

class VoiceScreenshot : public hvtest::HudTest {
protected:
    Image say_and_draw(GlUiDrawer& drawer, const hvtest::GlCanvas& canvas) {
        auto* holder = tree.root()->add<Node>("Scene");
        auto* backdrop = holder->add<UiLayer>("Backdrop", 0);
        // This backdrop comes to about 115 red and 158 green of 255, below the 200 that the
        // lit-pixel test asks for, so the sky is not counted as text.
        auto* sky = backdrop->add<ColorRect>("Sky", glm::vec4(0.45f, 0.62f, 0.8f, 1.0f));
        sky->set_full_rect();
        World* world = holder->add<World>();
        EXPECT_TRUE(world->voices);
        world->state = World::State::DRIVING;
        world->hud->set_visible(true);
        auto* meera = world->add<Node3D>("Meera");
        // The speaker is a bare node with no character behind it, so the lookup is replaced to
        // answer with a fixed voice id.
        world->voices->char_id_of = [](const Node3D*) { return std::string("meera"); };
        played = world->voices->passenger_say(meera, "dest", "Meera", "Nainital");

        Image shot;
        // Each frame overwrites shot, so the picture returned is from the last of the three.
        tree.set_draw_handler([&]() {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawer.draw(gui->build_draw_list(), {W, H});
            glFinish();
            shot = canvas.read();
        });
        for (int i = 0; i < 3; ++i)
            tree.iteration_dt(SceneTree::PHYSICS_DT);
        toast = world->toast_label->visible() ? world->toast_label->text : "";
        toast_rect = world->toast_label->global_rect();
        // The handler refers to locals of this function and must be gone before the frame below
        // and the return.
        tree.set_draw_handler(nullptr);
        // The scene is freed at a later point in the tree's loop, so one more iteration runs to
        // clear it before another is built.
        holder->queue_free();
        tree.iteration_dt(SceneTree::PHYSICS_DT);
        return shot;
    }
    bool played = false;
    std::string toast;
    glm::vec4 toast_rect{0.0f};
};

} // namespace

TEST_F(VoiceScreenshot, APassengersSubtitleInEnglishAndHindi) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    ASSERT_TRUE(baked.have_world()) << "the world bake has not run";
    hvtest::XDisplay x{367};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    // The order matters: the canvas needs the X display, and the drawer's init needs the canvas's
    // GL context.
    hvtest::GlCanvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    GlUiDrawer drawer;
    ASSERT_TRUE(drawer.init());

    const Image en = say_and_draw(drawer, canvas);
    EXPECT_TRUE(played) << "the recording is in the baked voice folder";
    EXPECT_NE(toast.find("Hey, can you take me to Nainital?"), std::string::npos) << toast;
    // Copied now, because the Hindi pass writes its own rectangle into the same member.
    const glm::vec4 en_rect = toast_rect;
    // Written between the two passes so that the second World finds the language setting when it
    // is built.
    ASSERT_TRUE(UserDir::write("settings.cfg", "[game]\nlanguage=1\n"));
    const Image hi = say_and_draw(drawer, canvas);
    EXPECT_NE(toast.find("भैया, नैनीताल जाना है, चलोगे?"), std::string::npos) << toast;
    drawer.release();
    ASSERT_FALSE(en.empty());
    ASSERT_FALSE(hi.empty());
    EXPECT_TRUE(hvtest::save_screenshots("voice_subtitle", en, hi));

    // The subtitle is drawn on the toast line, and reads differently in Hindi.
    auto lit = [](glm::u8vec4 p) { return p.r > 200 && p.g > 200; }; // the toast's pale yellow
    EXPECT_GT(count_if(en, en_rect, lit), 200);
    EXPECT_GT(count_if(hi, toast_rect, lit), 200);
    // Both pictures are compared inside the English toast's rectangle, pixel by pixel.
    int differ = 0;
    for (int y = int(en_rect.y); y < int(en_rect.y + en_rect.w); ++y)
        for (int xx = int(en_rect.x); xx < int(en_rect.x + en_rect.z); ++xx)
            differ += en.pixel(xx, y) != hi.pixel(xx, y);
    EXPECT_GT(differ, 100);
}
