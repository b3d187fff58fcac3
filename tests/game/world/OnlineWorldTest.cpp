// The world's side of online rooms against the real relay: a room started from
// the title, the rider state it sends, the HUD's room line, one remote rider per
// other member (rebuilt when their look changes), and the Leave button.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "game/online/MultiplayerClient.h"
#include "game/online/NameTag.h"
#include "game/online/RemotePlayer.h"
#include "game/world/World.h"
#include "support/AccountService.h"

using namespace hv;

namespace {

const std::string SERVER = std::string(HV_BUILD_DIR) + "/hillvane-server";

class OnlineWorld : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        service = std::make_unique<hvtest::AccountService>(SERVER, data.file("relay.db"));
        ASSERT_TRUE(service->running());
        url = "ws://127.0.0.1:" + std::to_string(service->port) + "/ws";
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->mp);
        world->mp->server_url = url;
        status = world->mp_title_status;
    }
    // Frames of the game with the network given real time between them.
    // False only on a hang: the loopback relay may answer slowly, never not at all.
    bool play_until(const std::function<bool()>& done, double limit = hvtest::HANG_SEC) {
        const auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < limit) {
            frames(1);
            friend_client.update(1.0 / 60.0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return done();
    }
    size_t riders_shown() const { return world->mp_root ? world->mp_root->child_count() : 0; }

    hvtest::TempDir data;
    std::unique_ptr<hvtest::AccountService> service;
    std::string url;
    World* world = nullptr;
    Label* status = nullptr;
    MultiplayerClient friend_client;
};

TEST_F(OnlineWorld, TheClientIsMadeAtBootWithTheRelayAddressAndTheStateIsEmptyOnTheTitle) {
    EXPECT_EQ(world->mp->name(), "Multiplayer");
    ASSERT_TRUE(world->mp_root);
    EXPECT_EQ(world->mp_root->name(), "RemotePlayers");
    EXPECT_TRUE(world->_mp_state().empty());
    EXPECT_FALSE(world->mp_status_label->visible());
}

TEST_F(OnlineWorld, AShortCodeIsRefusedOnTheTitle) {
    world->_mp_start("join", " ab ");
    EXPECT_EQ(world->mp->phase, MultiplayerClient::Phase::OFFLINE);
    if (status) EXPECT_EQ(status->text, "A room code has 4 digits");
}

TEST_F(OnlineWorld, ARoomFromTheTitleDrivesWithFriendsAndTheLeaveButtonEndsIt) {
    world->player_name = "Asha";
    world->_mp_start("create");
    ASSERT_TRUE(play_until([&] { return world->mp->in_room(); }));
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_EQ(world->mp->player_name, "Asha");
    ASSERT_TRUE(world->mp_status_label->visible());
    EXPECT_EQ(world->mp_status_label->text.rfind("Private room " + world->mp->room_code, 0), 0u);
    EXPECT_TRUE(world->mp_leave_button->visible());

    // The driving record goes out with the vehicle's place.
    const json s = world->_mp_state();
    ASSERT_EQ(Json::array(s, "pos").size(), 3u);
    EXPECT_EQ(Json::str(s, "vehicle"), "car");
    EXPECT_FALSE(s.contains("mode"));

    // A friend joins on a bike with a name that carries markup.
    friend_client.server_url = url;
    friend_client.player_name = "[b]kiran[/b]";
    friend_client.player_vehicle = "bike";
    // Greeting and states agree, so the rider is not remade under the test's hands.
    friend_client.player_character = 2;
    const glm::vec3 near = glm::vec3(world->active_vehicle->global_position()) + glm::vec3(4.0f, 0.0f, 0.0f);
    friend_client.state_provider = [near]() {
        return json{
            {"pos", {near.x, near.y, near.z}}, {"yaw", 0.0}, {"speed", 0.0}, {"vehicle", "bike"}, {"character", 2}};
    };
    std::string joined_toast;
    world->mp->player_joined.connect([&](const json&) { joined_toast = world->toast_label->text; });
    friend_client.join_room(world->mp->room_code, world->mp->room_key);
    ASSERT_TRUE(play_until([&] { return world->mp_remotes.size() == 1 && world->mp->remote_states.size() == 1; }));
    EXPECT_EQ(riders_shown(), 1u);
    RemotePlayer* r = world->mp_remotes.begin()->second;
    EXPECT_EQ(r->vehicle_kind, "bike");
    EXPECT_EQ(r->character_index, 2);
    ASSERT_TRUE(r->name_label);
    EXPECT_EQ(r->name_label->text(), "[B]KIRAN[/B]");
    ASSERT_TRUE(play_until([&] { return glm::length(r->shown_position() - near) < 0.5f; }));
    // The toast shows the name as written, not as markup.
    EXPECT_NE(joined_toast.find("[lb]b]kiran[lb]/b] joined"), std::string::npos) << joined_toast;
    EXPECT_EQ(world->mp_status_label->text.find("2/10") != std::string::npos, true);

    // The friend switches to a car: the rider is made again with the new look.
    friend_client.state_provider = [near]() {
        return json{
            {"pos", {near.x, near.y, near.z}}, {"yaw", 0.0}, {"speed", 0.0}, {"vehicle", "car"}, {"character", 2}};
    };
    ASSERT_TRUE(play_until(
        [&] { return world->mp_remotes.size() == 1 && world->mp_remotes.begin()->second->vehicle_kind == "car"; }));

    // Changing character in the room goes out with the next state and into the client's record.
    ASSERT_EQ(world->state, World::State::DRIVING);
    world->use_character(World::CHARACTERS[1].id);
    EXPECT_EQ(world->mp->player_character, 1);
    EXPECT_EQ(Json::num(world->_mp_state(), "character"), 1.0);
    EXPECT_TRUE(play_until([&] {
        auto me = friend_client.players.find(world->mp->my_id);
        return me != friend_client.players.end() && Json::num(me->second, "character") == 1.0;
    })) << "the friend sees the new character";

    world->_on_mp_leave_pressed();
    frames(2);
    EXPECT_EQ(world->mp->phase, MultiplayerClient::Phase::OFFLINE);
    EXPECT_TRUE(world->mp_remotes.empty());
    EXPECT_EQ(riders_shown(), 0u);
    EXPECT_FALSE(world->mp_status_label->visible());
    EXPECT_FALSE(world->mp_leave_button->visible());
    EXPECT_EQ(world->state, World::State::DRIVING);
}

TEST_F(OnlineWorld, ARiderThatCannotBeMadeIsNotTriedEveryFrameUntilItsLookChanges) {
    world->mp->handle_message(R"({"t":"room_joined","code":"1234","you":1,"host":1,"players":[{"id":1}]})");
    world->mp->handle_message(R"({"t":"player_joined","player":{"id":7,"name":"Dev","vehicle":"car"}})");
    Node3D* root = world->mp_root;
    world->mp_root = nullptr; // nowhere to put a rider: making one fails
    auto failures = [&] {
        int n = 0;
        for (const std::string& l : log.lines)
            n += l.find("rider of player 7 could not be made") != std::string::npos;
        return n;
    };
    for (int i = 0; i < 5; ++i)
        world->_sync_mp_remotes();
    EXPECT_EQ(failures(), 1);
    EXPECT_TRUE(world->mp_remotes.empty());
    // A new look is tried again, and made once there is room for it.
    world->mp_root = root;
    world->mp->handle_message(R"({"t":"states","players":[{"id":7,"name":"Dev","vehicle":"bike","pos":[0,0,0]}]})");
    world->_sync_mp_remotes();
    EXPECT_EQ(world->mp_remotes.size(), 1u);
    EXPECT_EQ(failures(), 1);
}

TEST_F(OnlineWorld, AnInviteLinkIsFollowedFromTheTitleOnce) {
    world->_mp_invite_code = MultiplayerClient::code_from("https://x/hillvane/?room=0000");
    ASSERT_EQ(world->_mp_invite_code, "0000");
    world->_follow_invite();
    EXPECT_TRUE(world->_mp_invite_code.empty());
    // No such room: the relay's words on the title's status line.
    ASSERT_TRUE(
        play_until([&] { return status == nullptr || status->text.find("Room not found") != std::string::npos; }));
    EXPECT_EQ(world->state, World::State::TITLE);

    // A friend's private room: its code alone is refused like a wrong one, its
    // invite link (code and key) lets the player in and starts the drive.
    friend_client.server_url = url;
    friend_client.player_name = "Kiran";
    friend_client.create_room(false);
    ASSERT_TRUE(play_until([&] { return friend_client.in_room(); }));
    const std::string link = friend_client.invite_link(friend_client.room_code, friend_client.room_key);
    if (status) status->text.clear();
    world->_mp_start("join", friend_client.room_code);
    ASSERT_TRUE(
        play_until([&] { return status == nullptr || status->text.find("Room not found") != std::string::npos; }));
    EXPECT_FALSE(world->mp->in_room());
    world->_mp_invite_code = MultiplayerClient::code_from(link);
    world->_mp_invite_key = MultiplayerClient::key_from(link);
    world->_follow_invite();
    ASSERT_TRUE(play_until([&] { return world->mp->in_room() && friend_client.player_count() == 2; }));
    EXPECT_EQ(world->mp->room_code, friend_client.room_code);
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_EQ(world->mp_status_label->text.rfind("Private room " + friend_client.share_code(), 0), 0u);
}

} // namespace
