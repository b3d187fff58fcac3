// The loading screen of a real staged boot drawn on GL (software Mesa under a
// private Xvfb), caught mid-boot in English and in Hindi. The pictures stay in
// the build tree as screenshots/boot_en.png and screenshots/boot_hi.png.
#include <SDL.h>
#include <epoxy/gl.h>
#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define HV_LSAN 1
#endif

#include "BootFixture.h"
#include "support/XDisplay.h"
#include "support/GlCanvas.h"
#include "engine/core/Clock.h"
#include "engine/render/Image.h"
#include "engine/ui/GlUiDrawer.h"
#include "game/world/BootScreen.h"
#include "game/world/World.h"

using namespace hv;

namespace {

// Mesa's software rasteriser keeps some of its compiled shader code for the life of
// the process, where no suppression by library name can reach it. What the world
// and the screen allocate is checked by the headless boot tests instead.
struct LeakCheckOff {
    LeakCheckOff() {
#ifdef HV_LSAN
        __lsan_disable();
#endif
    }
    ~LeakCheckOff() {
#ifdef HV_LSAN
        __lsan_enable();
#endif
    }
};

constexpr int W = 1280, H = 720;
constexpr const char* CAUGHT_AT = "Planting the forest";

float distance(glm::u8vec4 a, glm::vec4 b) {
    return std::fabs(a.r - b.r * 255.0f) + std::fabs(a.g - b.g * 255.0f) + std::fabs(a.b - b.b * 255.0f);
}

// Pixels of the box within `tolerance` (sum of channel differences) of a colour.
int count_near(const Image& img, glm::ivec4 box, glm::vec4 colour, float tolerance) {
    int n = 0;
    for (int y = box.y; y < box.y + box.w; ++y)
        for (int x = box.x; x < box.x + box.z; ++x)
            if (distance(img.pixel(x, y), colour) <= tolerance) ++n;
    return n;
}

using GlWindow = hvtest::GlCanvas;

// Boots a world as the running scene and keeps the first frame drawn while the
// stage CAUGHT_AT is on screen.
Image boot_and_catch(GlUiDrawer& drawer, const GlWindow& window) {
    StepClock clock;
    SceneTree tree(&clock);
    Gui gui(tree);
    gui.set_window_size({W, H});
    World* world = nullptr;
    Image caught;
    int frames_on_stage = 0;
    tree.set_draw_handler([&]() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawer.draw(gui.build_draw_list(), {W, H});
        // The second frame of the stage, once the bar has eased a little.
        if (world && world->boot && world->boot->label == CAUGHT_AT && ++frames_on_stage == 2) {
            glFinish();
            caught = window.read();
        }
    });
    world = tree.root()->add<World>();
    for (int i = 0; i < 200 && caught.empty(); ++i) {
        clock.advance(SceneTree::PHYSICS_DT);
        tree.iteration();
    }
    return caught;
}

} // namespace

class BootScreenshot : public hvtest::BootTest {};

TEST_F(BootScreenshot, MidBootInEnglishAndHindi) {
    ASSERT_TRUE(Vfs::main().exists(BootScreen::MARK_PATH)) << "the brand pictures are not baked";
    LeakCheckOff no_leak_check;
    hvtest::XDisplay x;
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    GlWindow window;
    ASSERT_TRUE(window.ok()) << SDL_GetError();
    GlUiDrawer drawer;
    ASSERT_TRUE(drawer.init());

    settings_file("[game]\nlanguage=0\ncheck_updates=false\n");
    const Image en = boot_and_catch(drawer, window);
    settings_file("[game]\nlanguage=1\ncheck_updates=false\n");
    const Image hi = boot_and_catch(drawer, window);
    ASSERT_FALSE(en.empty());
    ASSERT_FALSE(hi.empty());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    drawer.release();

    EXPECT_TRUE(hvtest::save_screenshots("boot", en, hi));

    // Where the pieces sit in a 1280 x 720 view: the mark 317 px high from y 65,
    // the bar 560 x 20 from (360, 454), the percentage and the stage text under it.
    for (const Image* img : {&en, &hi}) {
        EXPECT_GT(count_near(*img, {0, 0, W, 40}, BootScreen::NAVY, 40), W * 40 * 9 / 10);
        EXPECT_GT(count_near(*img, {390, 65, 500, 317}, BootScreen::GOLD, 60), 2000);
        EXPECT_GT(count_near(*img, {368, 456, 20, 4}, BootScreen::GOLD, 60), 70);
        EXPECT_GT(count_near(*img, {880, 456, 20, 4}, glm::vec4(0x1D / 255.0f, 0x33 / 255.0f, 0x46 / 255.0f, 1), 40),
                  70);
        EXPECT_GT(count_near(*img, {540, 490, 200, 40}, BootScreen::CREAM, 60), 60);
        EXPECT_GT(count_near(*img, {340, 534, 600, 30}, BootScreen::GOLD, 90), 60);
    }
    // The stage text and the tip change with the language; sky and bar do not.
    int label_diff = 0, sky_diff = 0;
    for (int y = 534; y < 564; ++y)
        for (int x = 300; x < 980; ++x)
            if (en.pixel(x, y) != hi.pixel(x, y)) ++label_diff;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < W; ++x)
            if (en.pixel(x, y) != hi.pixel(x, y)) ++sky_diff;
    EXPECT_GT(label_diff, 300);
    EXPECT_LT(sky_diff, 400); // only the twinkling stars
}
