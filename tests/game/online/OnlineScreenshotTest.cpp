// The PLAY ONLINE screen (empty and with live rooms) and the in-room social panel
// with chat, drawn on GL (software Mesa under a private Xvfb) in English and in
// Hindi at 1280 x 720. The pictures stay in the build tree as
// screenshots/lobby_*.png, lobby_rooms_*.png and social_*.png.
#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/render/Image.h"
#include "engine/ui/Canvas2D.h"
#include "engine/ui/GlUiDrawer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/UiLayer.h"
#include "game/menus/MenusFixture.h"
#include "game/menus/MpLobby.h"
#include "game/online/MpSocial.h"
#include "game/online/MultiplayerClient.h"
#include "support/GlCanvas.h"
#include "support/XDisplay.h"

using namespace hv;
using hvtest::count_if;

namespace {

// Draws the game's real interface off screen and checks it by counting pixels. The world is
// started without a relay, and room lists, members, states and chat are handed to its client as
// JSON. Each scene is shot in English and then in Hindi, with the language switched before the
// scene is filled. The lobby comes first and is closed before the room is joined. Pictures are
// saved before the pixel checks, so a failed check still leaves them to look at.
constexpr int W = 1280, H = 720;

// Sky, ground and road, painted in that order because later shapes cover earlier ones. The sky
// reaches 55% of the height and the ground starts at 50%, so no gap shows between them. At 1280 x
// 720 the road widens from about 102 pixels at the horizon to 768 at the bottom.
void paint_view(UiPainter& p, glm::vec2 s) {
    p.gradient({0, 0, s.x, s.y * 0.55f}, {0.4f, 0.6f, 0.82f, 1}, {0.5f, 0.68f, 0.86f, 1}, {0.9f, 0.86f, 0.74f, 1},
               {0.86f, 0.82f, 0.72f, 1});
    p.rect({0, s.y * 0.5f, s.x, s.y * 0.5f}, {0.2f, 0.32f, 0.18f, 1});
    p.polygon({{s.x * 0.46f, s.y * 0.5f}, {s.x * 0.54f, s.y * 0.5f}, {s.x * 0.8f, s.y}, {s.x * 0.2f, s.y}},
              {0.3f, 0.3f, 0.31f, 1});
}

// The rows cover a plain name, a Devanagari name, names holding markup-like brackets, and a room
// with all ten seats taken.
const char* ROOMS = R"({"t":"rooms","online":23,"rooms":[
  {"code":"4821","name":"Sunset to the lake","host":"Asha","players":4,"cap":10,"bikes":1,"age":1260},
  {"code":"7302","name":"नैनीताल की सैर","host":"Priya","players":2,"cap":10,"bikes":2,"age":30},
  {"code":"1190","name":"[img=8x8]x.png[/img] club","host":"[b]Kiran[/b]","players":1,"cap":10,"bikes":0,"age":7300},
  {"code":"5555","name":"Full house","host":"Dev","players":10,"cap":10,"bikes":3,"age":4000}]})";

class OnlineScreenshot : public hvtest::MenusTest {
protected:
    // Runs three frames with a handler that paints and reads back the canvas; each frame
    // overwrites the shot, so the last one is returned.
    Image draw(GlUiDrawer& drawer, const hvtest::GlCanvas& canvas) {
        Image shot;
        tree.set_draw_handler([&]() {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            drawer.draw(gui->build_draw_list(), {W, H});
            glFinish();
            shot = canvas.read();
        });
        frames(3);
        // The first handler holds references to this call's locals and must not outlive it. The
        // replacement still builds the draw list but touches no GL.
        tree.set_draw_handler([this]() { gui->build_draw_list(); });
        return shot;
    }
    // Null if the world's lobby is missing or of another type; the test asserts it once before
    // relying on it.
    MpLobby* lobby() const { return dynamic_cast<MpLobby*>(world->mp_lobby); }
    struct Shots {
        Image empty, rooms;
    };
    Shots shoot_lobby(GlUiDrawer& drawer, const hvtest::GlCanvas& canvas) {
        Shots s;
        // The earlier pass leaves the lobby open with "48" in its field, so both are reset for the
        // second language.
        lobby()->close_lobby();
        lobby()->code_field()->set_text("");
        lobby()->open_lobby();
        // No relay here: the lobby says so, then a listing is handed to it as the relay would.
        EXPECT_TRUE(frames_until([&] { return lobby()->empty_text() == MpLobby::UNREACHABLE; }, 300));
        world->mp->handle_message(R"({"t":"rooms","online":0,"rooms":[]})");
        lobby()->say("");
        s.empty = draw(drawer, canvas);
        world->mp->handle_message(ROOMS);
        lobby()->code_field()->set_text("48");
        // Lang::t runs at the moment of the call, so the language has to be set before
        // shoot_lobby.
        lobby()->say(Lang::t(MpLobby::BAD_CODE), true);
        s.rooms = draw(drawer, canvas);
        return s;
    }
    // Tests the condition before each frame and once after the last, so a condition that already
    // holds costs no frame and a limit of 300 allows 300 frames.
    bool frames_until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
};

TEST_F(OnlineScreenshot, LobbyAndSocialPanelInEnglishAndHindi) {
    ASSERT_TRUE(baked.have_assets()) << "the asset bake has not run";
    // Declared before the canvas and the drawer, so that the display is destroyed after them.
    hvtest::XDisplay x{431};
    ASSERT_TRUE(x.ok()) << "no X display and Xvfb would not start";
    hvtest::GlCanvas canvas;
    ASSERT_TRUE(canvas.ok()) << SDL_GetError();
    GlUiDrawer drawer;
    ASSERT_TRUE(drawer.init());

    ASSERT_TRUE(start_world());
    ASSERT_TRUE(lobby());
    // An address where no relay is expected to answer; shoot_lobby depends on the connection
    // failing.
    world->mp->server_url = "ws://127.0.0.1:1/ws";
    auto* back = tree.root()->add<UiLayer>("Backdrop", 0);
    auto* view = back->add<Canvas2D>("View");
    view->set_full_rect();
    view->on_draw = paint_view;
    world->player_name = "Asha";
    frames(5);

    const Shots en = shoot_lobby(drawer, canvas);
    // Measured while the lobby is still open and laid out in English; the same rectangle is used
    // for the Hindi picture.
    const glm::vec4 quick = lobby()->find<Control>("LobbyQuick", true)->global_rect();
    world->set_setting("game/language", Lang::HINDI);
    const Shots hi = shoot_lobby(drawer, canvas);
    lobby()->close_lobby();
    world->set_setting("game/language", Lang::ENGLISH);

    // In a room of four with chat going on.
    world->mp->handle_message(R"({"t":"room_joined","code":"4821","name":"Sunset to the lake","public":true,
        "host":1,"you":1,"players":[{"id":1,"name":"Asha"},{"id":2,"name":"Priya"},
        {"id":3,"name":"[img=8x8]x.png[/img]"},{"id":4,"name":"Dev"}]})");
    world->mp->player_name = "Asha";
    frames(2);
    ASSERT_TRUE(world->mp_social && world->mp_social->in_room());
    // The others are placed relative to the own vehicle, at 50, about 762 and 1500 units: the
    // first offset, {40, 30}, gives 50.
    const glm::vec3 me = world->active_vehicle->global_position();
    auto states = [&]() {
        json list = json::array();
        const float offs[][2] = {{40, 30}, {-300, 700}, {1200, 900}};
        const char* names[] = {"Priya", "[img=8x8]x.png[/img]", "Dev"};
        for (int i = 0; i < 3; ++i)
            list.push_back({{"id", i + 2},
                            {"pos", {me.x + offs[i][0], me.y, me.z + offs[i][1]}},
                            {"yaw", 0.0},
                            {"speed", 10.0},
                            {"vehicle", i == 1 ? "bike" : "car"},
                            {"character", i},
                            {"name", names[i]}});
        world->mp->handle_message(json{{"t", "states"}, {"players", list}}.dump());
    };
    auto chat = [&](int id, const std::string& name, const std::string& text) {
        world->mp->handle_message(json{{"t", "chat"}, {"id", id}, {"name", name}, {"text", text}}.dump());
    };
    auto social_shot = [&](bool hindi) {
        // Emptied so that each picture holds the same five lines: one from the system, three from
        // others and one of the rider's own.
        world->mp_social->lines.clear();
        world->mp_social->say_system("Priya joined");
        if (hindi) {
            chat(2, "Priya", "नमस्ते! झील तक साथ चलें?");
            chat(3, "[img=8x8]x.png[/img]", "मैं मोड़ पर रुका हूँ, कोहरा बहुत है");
            // The own line goes through the panel, since the relay does not send chat back to its
            // sender.
            world->mp_social->send_chat_line("चलो, नैनीताल में मिलते हैं");
            chat(4, "Dev", "बारिश शुरू हो गई — धीरे चलाना");
        } else {
            chat(2, "Priya", "Namaste! Ride to the lake together?");
            chat(3, "[img=8x8]x.png[/img]", "Waiting at the hairpin, thick fog here");
            world->mp_social->send_chat_line("See you in Nainital");
            chat(4, "Dev", "Rain started — drive slowly");
        }
        states();
        frames(2);
        return draw(drawer, canvas);
    };
    const Image social_en = social_shot(false);
    world->set_setting("game/language", Lang::HINDI);
    const Image social_hi = social_shot(true);
    // Catches a GL error left by any of the shots. The drawer is then released while its context
    // still exists.
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    drawer.release();

    EXPECT_TRUE(hvtest::save_screenshots("lobby", en.empty, hi.empty));
    EXPECT_TRUE(hvtest::save_screenshots("lobby_rooms", en.rooms, hi.rooms));
    EXPECT_TRUE(hvtest::save_screenshots("social", social_en, social_hi));

    // The gold quick play button; the room cards change the list; the panel's chat shows.
    auto gold = [](glm::u8vec4 p) { return p.r > 215 && p.g > 160 && p.g < 215 && p.b < 90; };
    for (const Image* img : {&en.empty, &hi.empty})
        EXPECT_GT(count_if(*img, quick, gold), static_cast<int>(quick.z * quick.w * 0.4f));
    // Counts differing pixels in a rectangle given as x, y, width and height, which must lie
    // inside both images.
    auto differ = [](const Image& a, const Image& b, glm::vec4 r) {
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.w); ++y)
            for (int xx = int(r.x); xx < int(r.x + r.z); ++xx)
                n += a.pixel(xx, y) != b.pixel(xx, y);
        return n;
    };
    // The area holds 220000 pixels, so a little over 1% must change.
    EXPECT_GT(differ(en.empty, en.rooms, {100, 150, 550, 400}), 3000) << "the cards fill the list";
    EXPECT_GT(differ(social_en, social_hi, {14, 240, 420, 190}), 1000) << "the chat reads differently";
}

} // namespace
