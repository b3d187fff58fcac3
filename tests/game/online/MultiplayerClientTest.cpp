// The relay client's own rules, fed messages as the relay would send them.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "game/online/MultiplayerClient.h"

using namespace hv;

namespace {

// Drives one client at a time by hand: JSON text goes straight into handle_message, or text goes
// into the static parsers, and the public fields are read back afterwards. No test here calls
// update(), so no relay is needed. Signals fire inside handle_message, so a test connects its
// callback before feeding the message and can check the result on the next line. Where time
// matters, clock_msec is replaced by a local variable.
TEST(MultiplayerClient, CodeFromTypedTextAndInviteLinks) {
    MultiplayerClient c;
    c.server_url = "wss://rides.example.org/ws";
    // A code is the first run of four or more letters or digits, raised to capitals, unless a
    // room= parameter names it. So "code: 7a7b!" gives "CODE", as the label itself is four letters
    // long, while "12-34" gives nothing because a separator does not join short runs.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {c.invite_link("4821"), "4821"},
        {c.invite_link("4821", "73920458"), "4821"},
        {"4821-73920458", "4821"},
        {"https://example.org/hillvane/?room=4821", "4821"},
        {" 0042 ", "0042"},
        {"?room=ab12&x=1", "AB12"},
        {"12", ""},
        {"482193", "4821"}, // five digits or more give their first four
        {"12-34", ""},
        {"code: 7a7b!", "CODE"},
        {"#7a7b!", "7A7B"},
        {"", ""},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(MultiplayerClient::code_from(text), code) << text;
}

TEST(MultiplayerClient, KeyFromTypedTextAndInviteLinks) {
    // The key is the digits that follow a code. Blanks and the dash are passed over, but a letter
    // ends it: "4821-7392x0458" stops at "7392". Without a full code in front there is no key, as
    // in "12-34". A key shorter than eight digits is returned as it is.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://rides.example.org/hillvane/?room=4821&key=73920458", "73920458"},
        {"http://127.0.0.1:5123/hillvane/?key=73920458&room=4821", "73920458"},
        {"4821-73920458", "73920458"},
        {" 4821 7392 0458 ", "73920458"}, // read out in groups
        {"room=4821-7392", "7392"},       // a bare code handed to --invite
        {"4821", ""},
        {"?room=4821&x=1", ""},
        {"12-34", ""},
        {"4821-7392x0458", "7392"},
        {"", ""},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(MultiplayerClient::key_from(text), key) << text;
}

TEST(MultiplayerClient, InviteLinksLeadToThePageOnTheRelaysOwnSite) {
    // wss turns into https and ws into http, the host and port are kept, and the path gives way to
    // /hillvane/. An empty address, another scheme or a missing host gives an empty base.
    const std::vector<std::pair<std::string, std::string>> bases = {
        {"wss://rides.example.org/ws", "https://rides.example.org/hillvane/"},
        {"ws://127.0.0.1:5123/ws", "http://127.0.0.1:5123/hillvane/"},
        {"wss://rides.example.org:8443", "https://rides.example.org:8443/hillvane/"},
        {"", ""},
        {"https://not-a-relay.example.org/ws", ""},
        {"wss:///ws", ""},
    };
    for (const auto& [relay, base] : bases)
        EXPECT_EQ(MultiplayerClient::invite_base_for(relay), base) << relay;

    MultiplayerClient c;
    c.server_url = "ws://127.0.0.1:5123/ws";
    // With invite_base unset the link is built from server_url. The typed code is trimmed and
    // capitalised first, and the key parameter appears only when a key is passed.
    EXPECT_EQ(c.invite_link("  ab12 "), "http://127.0.0.1:5123/hillvane/?room=AB12");
    EXPECT_EQ(c.invite_link("4821", "73920458"), "http://127.0.0.1:5123/hillvane/?room=4821&key=73920458");
    // The browser build's own page wins over the relay's site.
    c.invite_base = "https://games.example.org/play/hillvane/";
    EXPECT_EQ(c.invite_link("4821"), "https://games.example.org/play/hillvane/?room=4821");
    // No relay, no link to nowhere.
    MultiplayerClient none;
    EXPECT_EQ(none.invite_link("4821"), "");
}

TEST(MultiplayerClient, APrivateRoomsKeyIsKeptForTheShareCodeAndForgottenOnLeaving) {
    MultiplayerClient c;
    // This one message is enough to put the client in a room; no connection has to exist.
    c.handle_message(R"({"t":"room_joined","code":"4821","key":"73920458","you":1,"host":1,"players":[{"id":1}]})");
    EXPECT_EQ(c.room_key, "73920458");
    EXPECT_EQ(c.share_code(), "4821-73920458");
    c.leave();
    EXPECT_EQ(c.room_key, "");
    // Anything but digits is no key: it would go into links and typed codes.
    c.handle_message(R"({"t":"room_joined","code":"4821","key":"7392&x=<b>","you":1,"players":[{"id":1}]})");
    // Only the key is dropped, not the join: the room is entered and share_code() falls back to
    // the bare code, without a dash.
    EXPECT_EQ(c.room_key, "");
    EXPECT_EQ(c.share_code(), "4821");
}

TEST(MultiplayerClient, RoomJoinedFillsTheRoomAndRefusesOddCodes) {
    MultiplayerClient c;
    std::vector<std::string> joined;
    c.room_joined.connect([&](const std::string& code) { joined.push_back(code); });
    c.handle_message(R"({"t":"room_joined","code":"12;DROP","players":[]})");
    c.handle_message(R"({"t":"room_joined","code":"ab12","players":[]})");
    // Checked before the valid join below, which would otherwise hide a wrongly accepted code.
    EXPECT_FALSE(c.in_room());
    const std::string long_name(60, 'n');
    // The bare 3 among the players is skipped, so two of the three entries count. The 60-character
    // room name is cut to 40 and the 40-character rider name to 24.
    c.handle_message(json{
        {"t", "room_joined"},
        {"code", "4821"},
        {"name", long_name},
        {"public", true},
        {"host", 5},
        {"you", 5},
        {"data", {{"hour", 7}}},
        {"players", {{{"id", 5}, {"name", "Me"}}, 3, {{"id", 9}, {"name", std::string(40, 'x')}, {"vehicle", "bike"}}}}}
                         .dump());
    // One entry proves that the two refused codes raised no signal either.
    ASSERT_EQ(joined, (std::vector<std::string>{"4821"}));
    EXPECT_EQ(c.room_name.size(), 40u);
    EXPECT_TRUE(c.am_host());
    EXPECT_FALSE(c.server_old);
    EXPECT_EQ(c.player_count(), 2);
    EXPECT_EQ(Json::str(c.players[9], "name").size(), 24u);
    EXPECT_EQ(c.room_data, (json{{"hour", 7}}));
    // A code made of letters alone is accepted but marks the relay as an old one; the digits of
    // "4821" left server_old false.
    c.handle_message(R"({"t":"room_joined","code":"ABCD","players":[]})");
    EXPECT_TRUE(c.server_old);
}

TEST(MultiplayerClient, StatesSkipTheOwnIdAndAnythingNotFiniteOrOutsideTheWorld) {
    MultiplayerClient c;
    int64_t now = 1000;
    c.clock_msec = [&] { return now; };
    // Sets the own id to 1, so that the entry with id 1 in the next message counts as this
    // client's own echo.
    c.handle_message(R"({"t":"room_joined","code":"1234","you":1,"host":1,"players":[{"id":1}]})");
    // Only ids 8 and 9 survive. 1e300 is a valid double but overflows a float, 900000 is finite
    // yet too far out, id 5 has two coordinates, id 0 is no rider, and 7 is not an object. One bad
    // entry does not cost the others theirs.
    c.handle_message(R"({"t":"states","players":[
        {"id":1,"pos":[1,2,3]}, {"id":0,"pos":[1,2,3]}, 7,
        {"id":2,"pos":[1e300,0,0]}, {"id":3,"pos":[0,0,0],"yaw":-1e300},
        {"id":4,"pos":[900000,0,0]}, {"id":5,"pos":[1,2]}, {"id":6,"pos":[0,0,0],"speed":-1e308},
        {"id":8,"name":"Kiran","pos":[10,20,30],"yaw":1.5,"speed":4,"vehicle":"bike","character":2,
         "mode":"foot","at":[11,20,31,0.25],"mv":1.2},
        {"id":9,"pos":[1,1,1],"mode":"boat","at":[1,2,3]}]})");
    // A number too large for a double spoils the whole message.
    c.handle_message(R"({"t":"states","players":[{"id":12,"pos":[1e999,0,0]}]})");
    EXPECT_EQ(c.remote_states.size(), 2u);
    // Has to come before the lookup with [], which would otherwise create an empty state for a
    // missing id.
    ASSERT_TRUE(c.remote_states.count(8));
    const auto& s = c.remote_states[8];
    EXPECT_EQ(s.rx_msec, 1000);
    EXPECT_EQ(s.pos, glm::vec3(10, 20, 30));
    EXPECT_EQ(s.mode, "foot");
    EXPECT_TRUE(s.has_at);
    EXPECT_FLOAT_EQ(s.at_yaw, 0.25f);
    EXPECT_FALSE(c.remote_states[9].has_at); // an "at" of another length is left out
    // Rider 8 was not in the room_joined list: an accepted state also fills in the players entry,
    // while a rejected one, such as id 2, leaves none behind.
    EXPECT_EQ(Json::str(c.players[8], "vehicle"), "bike");
    EXPECT_FALSE(c.players.count(2));
}

TEST(MultiplayerClient, RoomListIsCappedAndCut) {
    MultiplayerClient c;
    json rooms = json::array();
    // One room more than the 80 that are kept, each with fields over their limits: the six-digit
    // code is cut to "1234". The first cap is 0, which is raised to 1.
    for (int i = 0; i < 81; ++i)
        rooms.push_back({{"code", "123456"},
                         {"name", std::string(50, 'r')},
                         {"host", std::string(30, 'h')},
                         {"cap", i == 0 ? 0 : 10}});
    // A listing without a cap is read as having 10 seats.
    rooms[1].erase("cap");
    int listed = 0;
    // If the signal never fired, the check in here would not run; listed would then stay 0 and
    // fail the test below.
    c.rooms_listed.connect([&](const std::vector<MultiplayerClient::RoomListing>& r, int online) {
        listed = static_cast<int>(r.size());
        EXPECT_EQ(online, 33);
    });
    c.handle_message(json{{"t", "rooms"}, {"rooms", rooms}, {"online", 33}}.dump());
    EXPECT_EQ(listed, 80);
    EXPECT_EQ(c.public_rooms[0].cap, 1);
    EXPECT_EQ(c.public_rooms[1].cap, 10);
    EXPECT_EQ(c.public_rooms[0].code, "1234");
    EXPECT_EQ(c.public_rooms[0].name.size(), 40u);
    EXPECT_EQ(c.public_rooms[0].host.size(), 24u);
}

TEST(MultiplayerClient, UnknownTypeErrorsMarkAnOldRelayOnce) {
    MultiplayerClient c;
    int outdated = 0, errors = 0;
    c.server_outdated.connect([&] { ++outdated; });
    c.error_received.connect([&](const std::string&, const std::string&) { ++errors; });
    // The first reply raises server_outdated and sets server_old. The repeats are swallowed, and
    // none of the three reaches error_received.
    for (int i = 0; i < 3; ++i)
        c.handle_message(R"({"t":"error","code":"x","msg":"Unknown message type"})");
    EXPECT_EQ(outdated, 1);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(c.server_old);
    std::string said;
    // A second listener on the same signal. The error below carries no msg, so the fallback text
    // is what arrives.
    c.error_received.connect([&](const std::string&, const std::string& m) { said = m; });
    c.handle_message(R"({"t":"error","code":"room_full"})");
    EXPECT_EQ(said, "Something went wrong");
}

TEST(MultiplayerClient, MalformedTextChangesNothing) {
    MultiplayerClient c;
    // Covers empty and cut-off text, JSON that is not an object, a type that is not a string, a
    // players field of the wrong kind, a player without an id and chat without text. An exception
    // from any of them would fail the test too.
    for (const char* t : {"", "{", "[]", "42", R"({"t":5})", R"({"t":"states","players":{}})",
                          R"({"t":"player_joined","player":{}})", R"({"t":"chat"})"})
        c.handle_message(t);
    EXPECT_FALSE(c.in_room());
    EXPECT_TRUE(c.players.empty());
}

} // namespace
