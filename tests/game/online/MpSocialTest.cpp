// The in-room social panel: chat as the riders wrote it (markup in a name shows
// literally) in each rider's colour, the typing locks, the history and its fading,
// numbers and distances, the invite and its page script, the microphone through
// the panel and off after leaving, and the host's sky carried to a guest.
#include <gtest/gtest.h>

#include "OnlineRoomsFixture.h"
#include "engine/audio/AudioCapture.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/NullAudioCapture.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/nature/Weather.h"
#include "game/online/MpSocial.h"
#include "game/online/MpVoice.h"
#include "game/terrain/MinimapView.h"
#include "game/vehicles/Vehicle.h"

using namespace hv;

namespace {

// A sound system whose microphone never starts.
class NoMicrophone : public AudioCapture {
public:
    bool start() override { return false; }
    void stop() override {}
    bool is_active() const override { return false; }
    int sample_rate() const override { return 48000; }
    int frames_available() override { return 0; }
    int read(std::vector<float>&, int) override { return 0; }
    std::string name() const override { return "none"; }
};

TEST(MpSocialTexts, DistancesAndTheShareScript) {
    struct D {
        float m;
        const char* text;
    } ds[] = {{0.0f, "0 m"}, {949.0f, "949 m"}, {949.9f, "949 m"}, {950.0f, "0.9 km"}, {1500.0f, "1.5 km"}};
    for (const D& d : ds)
        EXPECT_EQ(MpSocial::distance_text(d.m), d.text) << d.m;

    // The link and the code go in as string literals: a quote, a backslash or a
    // line break in them cannot end the string, and what the page gets is exact.
    const std::string link = "https://x/?room=AB12';alert(1);//\\\n\"";
    const std::string js = MpSocial::share_js(link, "AB12");
    EXPECT_EQ(js.find("';alert"), std::string::npos);
    EXPECT_EQ(js.find('\n'), std::string::npos);
    const size_t from = js.find("var l=") + 6, to = js.find(",c=");
    json back;
    ASSERT_TRUE(Json::parse(js.substr(from, to - from), back));
    EXPECT_EQ(back.get<std::string>(), link);
    EXPECT_NE(js.find("'Hillvane Drive'"), std::string::npos);
    EXPECT_NE(js.find("'Ride with me - room '+c"), std::string::npos);
}

TEST(MpSocialTexts, HistoryKeepsFortyAndTheLogShowsSixThatFade) {
    MpSocial panel;
    panel.setup({}, nullptr);
    for (int i = 1; i <= 41; ++i)
        panel.add_line("line " + std::to_string(i), MpSocial::SYSTEM_COLOUR);
    ASSERT_EQ(panel.lines.size(), 40u);
    EXPECT_EQ(panel.lines.front().text, "line 2");
    const auto shown = panel.shown_lines();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown.front(), "line 36");
    EXPECT_EQ(shown.back(), "line 41");
    // Colour slots: the smallest free one, given back when the player leaves.
    EXPECT_EQ(panel.slot_of(7), 0);
    EXPECT_EQ(panel.slot_of(9), 1);
    EXPECT_EQ(panel.slot_of(7), 0);
    EXPECT_EQ(panel.colour_of(9), MpSocial::COLOURS[1]);
}

class Social : public hvtest::OnlineRooms {
protected:
    void SetUp() override {
        OnlineRooms::SetUp();
        if (IsSkipped()) return;
        social = world->mp_social;
        ASSERT_TRUE(social);
    }
    // The world hosts a private room and a friend joins it.
    MultiplayerClient& host_with_friend(const std::string& friend_name) {
        world->player_name = "Asha";
        world->_mp_start("create");
        EXPECT_TRUE(play_until([&] { return world->mp->in_room(); }));
        MultiplayerClient& f = rider(friend_name, "bike");
        const glm::vec3 near = world->active_vehicle->global_position() + glm::vec3(30.0f, 0.0f, 40.0f);
        f.state_provider = [near]() {
            return json{
                {"pos", {near.x, near.y, near.z}}, {"yaw", 0.0}, {"speed", 0.0}, {"vehicle", "bike"}, {"character", 1}};
        };
        f.join_room(world->mp->room_code, world->mp->room_key);
        EXPECT_TRUE(play_until([&] { return f.in_room() && world->mp->remote_states.size() == 1; }));
        return f;
    }
    MpSocial* social = nullptr;
};

TEST_F(Social, ChatShowsNamesAsWrittenInTheRidersColourAndTypingLocksTheKeys) {
    ASSERT_EQ(social->parent(), static_cast<Node*>(world->hud));
    ASSERT_EQ(social->voice, world->mp_voice);
    EXPECT_EQ(social->voice->name(), "Voice");
    EXPECT_FALSE(social->chat_log()->visible());
    const std::string odd = "[img=8x8]x.png[/img]";
    MultiplayerClient& f = host_with_friend(odd);
    frames(2);
    EXPECT_TRUE(social->chat_log()->visible());
    EXPECT_TRUE(social->room_bar()->visible());

    f.send_chat("hello [color=red]all[/color]");
    ASSERT_TRUE(play_until([&] { return social->lines.size() >= 2; }));
    const std::vector<std::string> shown = social->shown_lines();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], odd + " joined");
    EXPECT_EQ(shown[1], odd + ": hello [color=red]all[/color]");
    // The line is a plain label, shown exactly as written, in the friend's colour
    // (the player holds the first colour, so the friend is number 2).
    auto* line = dynamic_cast<Label*>(social->chat_log()->children().back().get());
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->auto_translate);
    EXPECT_EQ(line->shown_text(), odd + ": hello [color=red]all[/color]");
    EXPECT_EQ(glm::vec3(line->look.color), MpSocial::COLOURS[1]);

    // One friend on the maps, numbered 2, with a distance in the people list.
    const auto fs = social->friends();
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].num, 2);
    EXPECT_EQ(fs[0].name, odd);
    EXPECT_NEAR(fs[0].dist, 50.0f, 1.0f);
    frames(1);
    EXPECT_EQ(world->minimap->friends.size(), 1u);
    EXPECT_EQ(social->people()->text, "2  " + odd + "  •  50 m");

    // The chat line locks the driving keys; sending closes it and unlocks them.
    std::vector<std::string> heard;
    f.chat_received.connect([&](int, const std::string& n, const std::string& t) { heard.push_back(n + ": " + t); });
    InputEvent enter;
    enter.type = InputEvent::Type::KEY;
    enter.pressed = true;
    enter.keycode = Key::ENTER;
    EXPECT_TRUE(social->handle_key(enter));
    EXPECT_TRUE(social->chat_open);
    EXPECT_TRUE(Vehicle::keys_locked);
    EXPECT_TRUE(social->chat_entry()->visible());
    social->chat_entry()->insert_text("  नमस्ते दोस्तों  ");
    social->chat_entry()->text_submitted.emit(social->chat_entry()->text());
    EXPECT_FALSE(social->chat_open);
    EXPECT_FALSE(Vehicle::keys_locked);
    EXPECT_EQ(social->shown_lines().back(), "Asha: नमस्ते दोस्तों");
    ASSERT_TRUE(play_until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0], "Asha: नमस्ते दोस्तों");

    // Shown for 12 s at full strength, then fading out over 2 s.
    social->lines.back().left = MpSocial::LINE_SHOW_SEC;
    frames(60 * 11);
    ASSERT_FALSE(social->shown_lines().empty());
    EXPECT_FLOAT_EQ(dynamic_cast<Label*>(social->chat_log()->children().back().get())->look.color.a, 1.0f);
    frames(60 * 2);
    ASSERT_FALSE(social->shown_lines().empty());
    const float a = dynamic_cast<Label*>(social->chat_log()->children().back().get())->look.color.a;
    EXPECT_GT(a, 0.0f);
    EXPECT_LT(a, 0.6f);
    frames(60 * 1 + 2);
    EXPECT_TRUE(social->shown_lines().empty());
}

TEST_F(Social, TheInviteGoesToTheClipboardAndTheMicIsOffAfterLeaving) {
    MultiplayerClient& f = host_with_friend("Bilal");
    frames(1);
    const std::string code = world->mp->room_code, key = world->mp->room_key;
    // A private room: the link carries its key, and leads to the page on the site the rooms are on.
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(social->invite_text(),
              MultiplayerClient::invite_base_for(world->mp->server_url) + "?room=" + code + "&key=" + key);
    EXPECT_EQ(MultiplayerClient::invite_base_for(world->mp->server_url).rfind("http://127.0.0.1:", 0), 0u);
    Platform* p = Platform::current();
    social->copy_invite();
    if (p) EXPECT_EQ(p->clipboard(), social->invite_text());
    EXPECT_EQ(social->shown_lines().back(),
              "Invite link copied: " + social->invite_text() + "   (code " + code + "-" + key + ")");

    // No microphone: a clear message, and nothing else changes.
    AudioServer deaf;
    deaf.set_capture(std::make_unique<NoMicrophone>());
    social->voice->audio = &deaf;
    InputEvent n;
    n.type = InputEvent::Type::KEY;
    n.pressed = true;
    n.keycode = Key::N;
    EXPECT_TRUE(social->handle_key(n));
    EXPECT_FALSE(social->mic_on());
    EXPECT_EQ(world->toast_label->text, "No microphone found — voice chat is off");

    // The browser's permission prompt answered no after the microphone opened: it
    // goes off again with a message that says so, and the room goes on.
    AudioServer asked;
    auto refusing = std::make_unique<NullAudioCapture>(48000);
    refusing->refuse();
    asked.set_capture(std::move(refusing));
    social->voice->audio = &asked;
    EXPECT_TRUE(social->handle_key(n));
    frames(2);
    EXPECT_FALSE(social->mic_on());
    EXPECT_FALSE(asked.is_capturing());
    EXPECT_EQ(world->toast_label->text, "Microphone access was refused — voice chat is off");
    EXPECT_EQ(social->mic_button()->tooltip_text, "Mic off");
    std::vector<std::string> heard;
    f.chat_received.connect([&](int, const std::string&, const std::string& t) { heard.push_back(t); });
    world->mp->send_chat("still here");
    ASSERT_TRUE(play_until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0], "still here");

    // With one, the mic button switches it on; leaving the room turns it off.
    AudioServer audio;
    audio.set_capture(std::make_unique<NullAudioCapture>(48000));
    social->voice->audio = &audio;
    social->mic_button()->pressed.emit();
    ASSERT_TRUE(social->mic_on());
    EXPECT_EQ(social->mic_button()->tooltip_text, "Mic on");
    EXPECT_EQ(world->toast_label->text, "Microphone ON — your room can hear you");
    frames(1);
    EXPECT_NE(social->people()->text.find("Your mic is on |"), std::string::npos);
    world->_on_mp_leave_pressed();
    frames(2);
    EXPECT_FALSE(social->mic_on());
    EXPECT_FALSE(audio.is_capturing());
    EXPECT_EQ(social->mic_button()->tooltip_text, "Mic off");
    EXPECT_FALSE(social->chat_log()->visible());
    EXPECT_FALSE(social->room_bar()->visible());
    // Out of the room the keys do nothing.
    EXPECT_FALSE(social->handle_key(n));

    // Going back to the title ends the room, and the mic with it.
    world->_to_title();
    frames(2);
    world->_mp_start("create");
    ASSERT_TRUE(play_until([&] { return social->in_room(); }));
    EXPECT_TRUE(social->handle_key(n));
    ASSERT_TRUE(social->mic_on());
    world->_to_title();
    frames(2);
    EXPECT_FALSE(world->mp->in_room());
    EXPECT_FALSE(social->mic_on());
    EXPECT_FALSE(audio.is_capturing());
    social->voice->audio = nullptr;
}

TEST_F(Social, RidersAreNumberedAlikeInEveryGameAndJoinersStartAtTheirOwnSeat) {
    // The room's first rider is a game of its own with its own panel.
    MultiplayerClient& host = rider("Host");
    const glm::vec3 far_off = world->spawn_point + glm::vec3(0.0f, 0.0f, 400.0f);
    host.state_provider = [far_off]() {
        return json{{"pos", {far_off.x, far_off.y, far_off.z}}, {"yaw", 0.0}, {"speed", 0.0}, {"vehicle", "car"}};
    };
    MpSocial host_panel;
    host_panel.setup({}, &host);
    host.create_room(false);
    ASSERT_TRUE(riders_until([&] { return host.in_room(); }));

    world->has_progress = false;
    world->_mp_start("join", host.room_code, "", host.room_key);
    ASSERT_TRUE(play_until([&] { return world->mp->in_room() && world->mp->remote_states.count(host.my_id) == 1; }));
    const int me = world->mp->my_id;
    // Both games number the host 1 and the newcomer 2 (asked newcomer first, so no
    // slot is handed out by the asking).
    EXPECT_EQ(social->slot_of(me), 1);
    EXPECT_EQ(social->slot_of(host.my_id), 0);
    EXPECT_EQ(host_panel.slot_of(me), 1);
    EXPECT_EQ(host_panel.slot_of(host.my_id), 0);
    const auto fs = social->friends();
    ASSERT_EQ(fs.size(), 1u);
    EXPECT_EQ(fs[0].num, 1);
    EXPECT_EQ(world->mp->seat_of(me), 1);

    // The newcomer waits one seat up the road from the start, on the road, facing up it.
    const glm::vec3 at = world->active_vehicle->global_position();
    const float gap = glm::length(glm::vec2(at.x - world->spawn_point.x, at.z - world->spawn_point.z));
    EXPECT_GT(gap, 0.8f * World::SPAWN_SEAT_GAP);
    EXPECT_LT(gap, 1.2f * World::SPAWN_SEAT_GAP + 5.0f);
    EXPECT_NEAR(world->_road_dist_of(at), world->road_cumdist[3] + World::SPAWN_SEAT_GAP, 15.0f);
    const glm::vec3 fwd = world->active_vehicle->forward_vec();
    const glm::vec2 up_road = glm::normalize(glm::vec2(world->road_points[9].x - world->road_points[3].x,
                                                       world->road_points[9].z - world->road_points[3].z));
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(fwd.x, fwd.z)), up_road), 0.7f);
}

TEST_F(Social, AGuestFollowsTheHostsSkyAndAFreshRoomGetsItAtOnce) {
    ASSERT_TRUE(world->weather);
    MultiplayerClient& host = rider("Host");
    host.create_room(false);
    ASSERT_TRUE(riders_until([&] { return host.in_room(); }));
    host.set_room_data(json{{"weather", 3}, {"hour", 19.5}, {"tpause", true}});
    riders_for([] { return false; }, 0.3);
    world->_mp_start("join", host.room_code, "", host.room_key);
    ASSERT_TRUE(play_until([&] { return world->mp->in_room() && world->weather->state == 3; }));
    EXPECT_FALSE(world->weather->auto_enabled);
    EXPECT_NEAR(world->time_of_day, 19.5f, 0.1f);
    EXPECT_TRUE(world->time_paused);
    EXPECT_TRUE(social->following_host());

    // Close to the host's hour the guest is not moved; the short way round midnight counts.
    world->set_time_of_day(19.55f);
    social->apply_room_data(false);
    EXPECT_FLOAT_EQ(world->time_of_day, 19.55f);
    world->set_time_of_day(19.43f);
    social->apply_room_data(false);
    EXPECT_NEAR(world->time_of_day, 19.5f, 0.001f);

    // Leaving by the Leave button gives the sky back.
    world->_on_mp_leave_pressed();
    frames(2);
    EXPECT_TRUE(world->weather->auto_enabled);
    EXPECT_FALSE(social->following_host());

    // A room of the player's own: the clock stands still and the weather holds,
    // yet a guest gets the sky within a share period, room after room.
    for (int round = 0; round < 2; ++round) {
        world->_to_title();
        frames(2);
        world->time_paused = true;
        world->weather->auto_enabled = false;
        world->_mp_start("create");
        ASSERT_TRUE(play_until([&] { return world->mp->in_room() && world->mp->am_host(); }));
        MultiplayerClient& guest = rider("Guest " + std::to_string(round));
        guest.join_room(world->mp->room_code, world->mp->room_key);
        ASSERT_TRUE(play_until([&] { return guest.in_room() && guest.room_data.contains("weather"); }))
            << "round " << round;
        EXPECT_EQ(Json::integer(guest.room_data, "weather", -1), world->weather->state);
        EXPECT_TRUE(Json::boolean(guest.room_data, "tpause", false));
        guest.leave();
    }
}

} // namespace
