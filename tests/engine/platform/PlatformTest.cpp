// Platform pieces that need no window: link checks, key mapping, the headless backend.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/Platform.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/platform/UrlCheck.h"

using namespace hv;

namespace {

TEST(UrlCheck, OnlyPlainWebLinksOpen) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://hillvane.example/play?room=1234", true},
        {"http://example.org", true},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"HTTPS://example.org", false}, // schemes are matched exactly; the game writes them in lower case
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {"https://example.org/\"quoted\"", false},
        {"ftp://example.org", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_openable_url(c.url), c.ok) << c.url;
    // 3020 characters, each of them allowed, so only the length can cause the refusal.
    EXPECT_FALSE(is_openable_url("https://example.org/" + std::string(3000, 'a')));
}

TEST(SdlKeys, MapToTheGamesCodes) {
    struct Case {
        int32_t sdl;
        int32_t key;
    };
    // Right Shift gives the plain SHIFT code, and a key the game has no code for gives NONE.
    const Case keys[] = {
        {SDLK_a, Key::A},           {SDLK_z, Key::Z},          {SDLK_0, Key::K0},        {SDLK_SPACE, Key::SPACE},
        {SDLK_ESCAPE, Key::ESCAPE}, {SDLK_RETURN, Key::ENTER}, {SDLK_LEFT, Key::LEFT},   {SDLK_RSHIFT, Key::SHIFT},
        {SDLK_F1, Key::f(1)},       {SDLK_F12, Key::f(12)},    {SDLK_SLASH, Key::SLASH}, {SDLK_AUDIOPLAY, Key::NONE},
    };
    for (const auto& c : keys)
        EXPECT_EQ(SdlPlatform::map_keycode(c.sdl), c.key) << c.sdl;
    // Physical keys name the place on a US keyboard whatever the layout.
    EXPECT_EQ(SdlPlatform::map_scancode(SDL_SCANCODE_W), Key::W);
    EXPECT_EQ(SdlPlatform::map_scancode(SDL_SCANCODE_1), Key::K1);
    // SDL numbers the digit row 1 to 9 and then 0, so counting up from K1 would get this key
    // wrong.
    EXPECT_EQ(SdlPlatform::map_scancode(SDL_SCANCODE_0), Key::K0);
}

TEST(HeadlessPlatform, HasNoWindowAndReplaysQueuedEvents) {
    HeadlessPlatform p;
    WindowConfig wc;
    wc.width = 800;
    wc.height = 600;
    ASSERT_TRUE(p.init(wc));
    EXPECT_FALSE(p.has_window());
    EXPECT_FALSE(p.has_gl_context());
    // The size comes from the config, as there is no window to measure.
    EXPECT_EQ(p.window_size(), glm::ivec2(800, 600));
    EXPECT_FALSE(p.open_url("https://example.org"));
    p.set_clipboard("room 4821");
    EXPECT_EQ(p.clipboard(), "room 4821");
    p.queue_event(InputEvent::key(Key::ESCAPE, true));
    std::vector<InputEvent> evs;
    // Starts true, so the check below shows that poll_events() writes the flag even when nobody
    // quits.
    bool quit = true;
    p.poll_events(evs, quit);
    EXPECT_FALSE(quit);
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].keycode, Key::ESCAPE);
    // Emptied so that the second poll shows whether the event is handed out once only.
    evs.clear();
    p.poll_events(evs, quit);
    EXPECT_TRUE(evs.empty());
}

TEST(OpenFile, OnlyAPlainFileByItsFullPathIsHandedOn) {
    // init() is not called: the refusals must not depend on a running SDL. The paths are empty,
    // relative, a folder, missing, and relative with a leading dash that a program could read as
    // an option.
    SdlPlatform sdl;
    // Each of these is refused before the system is asked.
    for (const char* path : {"", "photos/photo_1.png", "/", "/no/such/photo_1.png", "-photo.png"})
        EXPECT_FALSE(sdl.open_file(path)) << path;
    // The headless backend refuses even a full path.
    HeadlessPlatform headless;
    EXPECT_FALSE(headless.open_file("/etc/hostname"));
}

} // namespace
