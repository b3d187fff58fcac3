// The PLAY ONLINE screen against the real relay: opened by the title's ONLINE
// button, the live public rooms as cards (full rooms not joinable, private rooms
// never listed, a card kept while its room does not change), quick play, a card's
// Join, creating a public or private room, codes typed, pasted and refused, the
// relay's "not found", closing without a room, and an unreachable relay.
#include <gtest/gtest.h>

#include "../online/OnlineRoomsFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/VBoxContainer.h"
#include "game/menus/TitleScreen.h"
#include "game/menus/MpLobby.h"

using namespace hv;

namespace {

class Lobby : public hvtest::OnlineRooms {
protected:
    MpLobby* lobby() const { return dynamic_cast<MpLobby*>(world->mp_lobby); }
    // The room cards in the order shown, by code.
    std::vector<std::string> cards() const {
        std::vector<std::string> out;
        for (const auto& ch : lobby()->card_list()->children()) {
            auto* c = dynamic_cast<const Control*>(ch.get());
            if (c && c->visible() && ch->name().rfind("Room_", 0) == 0) out.push_back(ch->name().substr(5));
        }
        return out;
    }
    Button* join_of(const std::string& code) const {
        Control* c = lobby()->card(code);
        return c ? c->find<Button>("Join", true) : nullptr;
    }
};

TEST(MpLobbyTexts, AgeMixAndSignature) {
    struct Age {
        int s;
        const char* text;
    } ages[] = {{0, "just now"}, {59, "just now"}, {60, "1 min"}, {3599, "59 min"}, {3600, "1 h"}, {7300, "2 h"}};
    for (const Age& a : ages)
        EXPECT_EQ(MpLobby::age_text(a.s), a.text) << a.s;
    EXPECT_EQ(MpLobby::mix_text(4, 1), "3 in 4x4s, 1 on bikes");
    EXPECT_EQ(MpLobby::mix_text(2, 0), "2 in 4x4s");
    EXPECT_EQ(MpLobby::mix_text(2, 2), "2 on bikes");
    MultiplayerClient::RoomListing a{"AB12", "Lake", "Asha", 4, 10, 1, 125};
    MultiplayerClient::RoomListing b = a;
    b.age = 170; // the same whole minutes
    EXPECT_EQ(MpLobby::signature({a}), "AB12|Lake|Asha|4|1|2;");
    EXPECT_EQ(MpLobby::signature({a}), MpLobby::signature({b}));
    b.cap = 12; // the seat count is not part of it
    EXPECT_EQ(MpLobby::signature({a}), MpLobby::signature({b}));
    b.players = 5;
    EXPECT_NE(MpLobby::signature({a}), MpLobby::signature({b}));
}

TEST_F(Lobby, TheOnlineButtonOpensTheListWhichStaysFreshAndQuickPlayTakesAFreeSeat) {
    ASSERT_TRUE(lobby());
    EXPECT_EQ(lobby()->name(), "MpLobby");
    EXPECT_EQ(lobby()->layer(), MpLobby::LAYER);
    EXPECT_FALSE(lobby()->is_open());
    const std::string full = room_of(10, true, "Full ride");
    const std::string seats = room_of(4, true, "Seats left");
    const std::string hidden = room_of(1, false, "");
    ASSERT_FALSE(full.empty());
    ASSERT_FALSE(seats.empty());
    ASSERT_FALSE(hidden.empty());

    auto* online = world->title_layer ? world->title_layer->find<Button>("PlayOnline", true) : nullptr;
    ASSERT_TRUE(online);
    online->pressed.emit();
    ASSERT_TRUE(lobby()->is_open());
    EXPECT_EQ(lobby()->empty_text(), MpLobby::LOOKING);
    ASSERT_TRUE(play_until([&] { return cards().size() == 2; }));
    frames(1);
    EXPECT_TRUE(world->title_layer->covered());
    // Connected to list, but in no room.
    EXPECT_TRUE(world->mp->is_online());
    EXPECT_FALSE(world->mp->in_room());
    EXPECT_EQ(world->state, World::State::TITLE);
    // The room with seats first, the full one after it, the private one nowhere.
    EXPECT_EQ(cards(), (std::vector<std::string>{seats, full}));
    ASSERT_TRUE(join_of(full) && join_of(seats));
    EXPECT_TRUE(join_of(full)->disabled());
    EXPECT_EQ(join_of(full)->text, "Full");
    EXPECT_FALSE(join_of(seats)->disabled());
    EXPECT_EQ(lobby()->online_label()->text, strf("%d online", world->mp->online_count));
    EXPECT_GE(world->mp->online_count, 15);
    auto* info = lobby()->card(seats)->find<Label>("Info", true);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, "Host Seats left host  •  2 in 4x4s, 2 on bikes  •  open just now");

    // Without any action the list is asked for again within 4 s, and an unchanged
    // room keeps the very same card.
    Control* kept = lobby()->card(seats);
    int listings = 0;
    world->mp->rooms_listed.connect([&](const std::vector<MultiplayerClient::RoomListing>&, int) { ++listings; });
    ASSERT_TRUE(play_until([&] { return listings >= 1; }));
    ASSERT_TRUE(play_until([&] { return listings >= 2; }));
    EXPECT_EQ(lobby()->card(seats), kept);

    lobby()->press_quick();
    EXPECT_EQ(lobby()->status_label()->text, "Finding a room…");
    ASSERT_TRUE(play_until([&] { return world->mp->in_room(); }));
    EXPECT_EQ(world->mp->room_code, seats);
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_FALSE(lobby()->is_open());
    EXPECT_EQ(world->mp->player_count(), 5);
}

TEST_F(Lobby, CodesTypedPastedAndRefusedAndACardsJoin) {
    const std::string code = room_of(2, true, "Ridge riders");
    ASSERT_FALSE(code.empty());
    lobby()->open_lobby();
    LineEdit* field = lobby()->code_field();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->max_length, MpLobby::CODE_MAX);

    // Too short: refused at once, nothing sent.
    field->insert_text("ab");
    EXPECT_EQ(field->text(), "AB");
    lobby()->press_join();
    EXPECT_EQ(lobby()->status_label()->text, "A room code has 4 digits.");
    EXPECT_EQ(lobby()->status_label()->look.color, glm::vec4(1.0f, 0.55f, 0.5f, 1.0f));

    // A pasted invite link turns into its code, the caret after it.
    field->set_text("");
    field->insert_text("https://games.hillvane.in/hillvane/?room=ab12#x");
    EXPECT_EQ(field->text(), "AB12");
    EXPECT_EQ(field->caret(), 4u);

    // Letters pass the lobby; the relay says there is no such room and the lobby stays.
    field->set_text("");
    field->insert_text("zzzz");
    EXPECT_EQ(field->text(), "ZZZZ");
    lobby()->press_join();
    EXPECT_EQ(lobby()->status_label()->text, "Joining ZZZZ…");
    ASSERT_TRUE(play_until([&] { return lobby()->status_label()->text.find("not found") != std::string::npos; }))
        << lobby()->status_label()->text;
    EXPECT_TRUE(lobby()->is_open());
    EXPECT_EQ(world->state, World::State::TITLE);
    EXPECT_FALSE(world->mp->in_room());

    // A card's Join enters that room and starts the drive.
    ASSERT_TRUE(play_until([&] { return cards().size() == 1; }));
    ASSERT_TRUE(join_of(code));
    join_of(code)->pressed.emit();
    ASSERT_TRUE(play_until([&] { return world->mp->in_room(); }));
    EXPECT_EQ(world->mp->room_code, code);
    EXPECT_EQ(world->state, World::State::DRIVING);
    EXPECT_FALSE(lobby()->is_open());

    // A friend's private room: its key stays beside the code, pasted in a link or
    // typed after it a digit at a time, and the code with its key gets in.
    world->_to_title();
    hv::MultiplayerClient& host = rider("Hidden host");
    host.create_room(false);
    ASSERT_TRUE(riders_until([&] { return host.in_room(); }));
    const std::string shared = host.room_code + "-" + host.room_key;
    lobby()->open_lobby();
    field->set_text("");
    field->insert_text(host.invite_link(host.room_code, host.room_key));
    EXPECT_EQ(field->text(), shared);
    EXPECT_EQ(field->caret(), shared.size());
    field->set_text("");
    for (char c : host.room_code + " " + host.room_key.substr(0, 4) + " " + host.room_key.substr(4))
        field->insert_text(std::string(1, c));
    EXPECT_EQ(field->text(), shared);
    lobby()->press_join();
    EXPECT_EQ(lobby()->status_label()->text, "Joining " + host.room_code + "…");
    ASSERT_TRUE(play_until([&] { return world->mp->in_room() && host.player_count() == 2; }));
    EXPECT_EQ(world->mp->room_code, host.room_code);
    EXPECT_EQ(world->state, World::State::DRIVING);
}

TEST_F(Lobby, CreatingAPublicRoomWithANameAndAPrivateOne) {
    world->player_name = "Asha";
    lobby()->open_lobby();
    EXPECT_TRUE(lobby()->public_chosen());
    EXPECT_TRUE(lobby()->name_field()->editable);
    EXPECT_EQ(lobby()->name_field()->placeholder, "Asha's room");
    lobby()->name_field()->set_text("Lake gang");
    lobby()->press_create();
    EXPECT_EQ(lobby()->status_label()->text, "Opening your room…");
    ASSERT_TRUE(play_until([&] { return world->mp->in_room(); }));
    EXPECT_TRUE(world->mp->room_public);
    EXPECT_EQ(world->mp->room_name, "Lake gang");
    EXPECT_TRUE(world->mp->am_host());
    EXPECT_FALSE(lobby()->is_open());

    // Back on the title, a private room: no name, a code and no listing.
    world->_to_title();
    frames(2);
    ASSERT_EQ(world->state, World::State::TITLE);
    lobby()->open_lobby();
    lobby()->choose_public(false);
    EXPECT_FALSE(lobby()->name_field()->editable);
    EXPECT_EQ(lobby()->name_field()->placeholder, "Private rooms have no name");
    EXPECT_NE(lobby()->kind_hint()->text.find("code"), std::string::npos);
    lobby()->press_create();
    ASSERT_TRUE(play_until([&] { return world->mp->in_room(); }));
    EXPECT_FALSE(world->mp->room_public);
    EXPECT_TRUE(MultiplayerClient::valid_code(world->mp->room_code));
    hvtest::OnlineRooms::rider("Looker").request_rooms();
    std::vector<MultiplayerClient::RoomListing> seen;
    bool got = false;
    others.back()->rooms_listed.connect([&](const std::vector<MultiplayerClient::RoomListing>& r, int) {
        seen = r;
        got = true;
    });
    ASSERT_TRUE(play_until([&] { return got; }));
    for (const auto& r : seen)
        EXPECT_NE(r.code, world->mp->room_code);
}

TEST_F(Lobby, ClosingWithoutARoomGoesOfflineAndEscapeCloses) {
    lobby()->open_lobby();
    ASSERT_TRUE(play_until([&] { return world->mp->is_online(); }));
    InputEvent esc;
    esc.type = InputEvent::Type::KEY;
    esc.pressed = true;
    esc.keycode = Key::ESCAPE;
    EXPECT_TRUE(lobby()->unhandled_input(esc));
    EXPECT_FALSE(lobby()->is_open());
    EXPECT_EQ(world->mp->phase, MultiplayerClient::Phase::OFFLINE);
    EXPECT_FALSE(lobby()->unhandled_input(esc));
}

TEST_F(Lobby, AnUnreachableRelayLeavesTheLobbyOpenAndItTriesAgain) {
    service.reset();
    lobby()->open_lobby();
    ASSERT_TRUE(play_until([&] { return lobby()->empty_text() == MpLobby::UNREACHABLE; }));
    EXPECT_EQ(lobby()->status_label()->text.rfind("Offline", 0), 0u);
    EXPECT_TRUE(lobby()->is_open());
    EXPECT_EQ(world->state, World::State::TITLE);
    EXPECT_EQ(lobby()->online_label()->text, "");
    // The next automatic request looks again, the status line keeps its message.
    ASSERT_TRUE(play_until([&] { return lobby()->empty_text() == MpLobby::LOOKING; }));
    EXPECT_EQ(lobby()->status_label()->text, MpLobby::OFFLINE);
}

} // namespace
