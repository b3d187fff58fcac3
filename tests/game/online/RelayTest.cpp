// The relay client against the real relay (build/hillvane-server on a loopback
// port): rooms, members, states, chat, room data, quick play, refusals, the
// rejoin after a dropped socket, an old relay, and hostile messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "TestUtil.h"
#include "engine/net/WebSocket.h"
#include "game/online/MultiplayerClient.h"
#include "support/AccountService.h"

using namespace hv;

namespace {

const std::string SERVER = std::string(HV_BUILD_DIR) + "/hillvane-server";
using Clock = std::chrono::steady_clock;

// A client with everything it notified written down.
struct Rider {
    explicit Rider(const std::string& url, const std::string& name = "Rider") {
        c.server_url = url;
        c.player_name = name;
        c.connect_failed.connect([this](const std::string& r) { failed.push_back(r); });
        c.disconnected.connect([this]() { ++disconnects; });
        c.room_joined.connect([this](const std::string& code) { joined.push_back(code); });
        c.player_joined.connect([this](const json& p) { joiners.push_back(p); });
        c.player_left.connect([this](int id) { leavers.push_back(id); });
        c.error_received.connect([this](const std::string& code, const std::string&) { errors.push_back(code); });
        c.chat_received.connect(
            [this](int, const std::string& n, const std::string& t) { chats.push_back(n + ": " + t); });
        c.room_data_changed.connect([this]() { ++data_changes; });
        c.room_changed.connect([this]() { ++room_changes; });
        c.reconnecting.connect([this](int n) { tries.push_back(n); });
        c.server_outdated.connect([this]() { ++outdated; });
        c.rooms_listed.connect([this](const std::vector<MultiplayerClient::RoomListing>&, int) { ++listings; });
        c.voice_received.connect(
            [this](int id, const std::string& f) { voices.push_back(std::to_string(id) + ":" + f); });
    }
    // Sends a state of its own every tenth of a second: where it is, and a count.
    void ride(float x) {
        c.state_provider = [this, x]() {
            ++sent;
            return json{{"pos", {x, 1900.0, static_cast<double>(sent)}},
                        {"yaw", 0.5},
                        {"speed", 12.0},
                        {"vehicle", "bike"},
                        {"character", 3}};
        };
    }
    MultiplayerClient c;
    std::vector<std::string> failed, joined, errors, chats, voices;
    std::vector<json> joiners;
    std::vector<int> leavers, tries;
    int disconnects = 0, data_changes = 0, room_changes = 0, outdated = 0, listings = 0, sent = 0;
};

// A bare socket to say what the game never would.
struct Raw {
    explicit Raw(const std::string& url) { ws.connect(url); }
    bool pop(json& out) {
        WebSocket::Message m;
        while (ws.pop_message(m))
            if (!m.binary && Json::parse(m.data, out) && out.is_object()) return true;
        return false;
    }
    WebSocket ws;
    std::vector<json> got;
};

class Relay : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    void start(std::vector<std::string> extra) {
        service.reset();
        service = std::make_unique<hvtest::AccountService>(SERVER, data.file("relay.db"), extra);
        ASSERT_TRUE(service->running()) << "build/hillvane-server did not start";
        url = "ws://127.0.0.1:" + std::to_string(service->port) + "/ws";
    }
    // Runs every client's frame (and the raw sockets) until `done` (false only on a
    // hang), or with no `done` for `limit` seconds, to let the relay pass things on.
    bool pump(std::vector<Rider*> riders, std::function<bool()> done, double limit = hvtest::HANG_SEC,
              std::vector<Raw*> raws = {}) {
        const auto start_t = Clock::now();
        auto last = start_t;
        while (true) {
            const auto now = Clock::now();
            const double dt = std::chrono::duration<double>(now - last).count();
            last = now;
            for (Rider* r : riders)
                r->c.update(dt);
            for (Raw* w : raws) {
                w->ws.poll();
                json j;
                while (w->pop(j))
                    w->got.push_back(j);
            }
            if (done && done()) return true;
            if (std::chrono::duration<double>(now - start_t).count() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void wait(std::vector<Rider*> riders, double sec, std::vector<Raw*> raws = {}) { pump(riders, nullptr, sec, raws); }
    // Opens `n` bare sockets from this one address (the riders kept running
    // meanwhile); false if they do not all connect.
    bool open_raws(int n, std::vector<Rider*> riders, std::vector<std::unique_ptr<Raw>>& socks, std::vector<Raw*>& raws) {
        for (int i = 0; i < n; ++i) {
            socks.push_back(std::make_unique<Raw>(url));
            raws.push_back(socks.back().get());
        }
        return pump(
            riders, [&] { return std::all_of(raws.begin(), raws.end(), [](Raw* r) { return r->ws.is_open(); }); },
            hvtest::HANG_SEC, raws);
    }
    // How many answers the bare sockets got whose `field` is `value`.
    static int count_answers(const std::vector<Raw*>& raws, const std::string& field, const std::string& value) {
        int n = 0;
        for (Raw* r : raws)
            for (const json& j : r->got)
                n += Json::str(j, field.c_str()) == value;
        return n;
    }
    static bool has_type(const std::vector<json>& got, const std::string& t, const std::string& msg = "") {
        for (const json& j : got)
            if (Json::str(j, "t") == t && (msg.empty() || Json::str(j, "msg") == msg)) return true;
        return false;
    }

    hvtest::LogCapture quiet;
    hvtest::TempDir data;
    std::unique_ptr<hvtest::AccountService> service;
    std::string url;
};

TEST_F(Relay, TwoRidersShareARoomItsStatesChatAndTheHostsData) {
    Rider a(url, "Asha"), b(url, "Bilal");
    a.ride(10.0f);
    b.ride(20.0f);
    a.c.create_room(false);
    ASSERT_TRUE(pump({&a}, [&] { return a.c.in_room(); }));
    const std::string code = a.c.room_code;
    EXPECT_EQ(code.size(), 4u);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(a.c.player_count(), 1);
    EXPECT_TRUE(a.c.am_host());
    EXPECT_FALSE(a.c.server_old);

    // A private room: its code and the key that came with it.
    EXPECT_EQ(a.c.room_key.size(), 8u);
    b.c.join_room(" " + code + " ", a.c.room_key);
    ASSERT_TRUE(pump({&a, &b}, [&] { return b.c.in_room() && a.c.player_count() == 2; }));
    EXPECT_EQ(b.c.room_code, code);
    EXPECT_FALSE(b.c.am_host());
    ASSERT_EQ(a.joiners.size(), 1u);
    EXPECT_EQ(Json::str(a.joiners[0], "name"), "Bilal");

    // States flow both ways, each only to the other.
    ASSERT_TRUE(
        pump({&a, &b}, [&] { return a.c.remote_states.count(b.c.my_id) && b.c.remote_states.count(a.c.my_id); }));
    EXPECT_FALSE(a.c.remote_states.count(a.c.my_id));
    const auto& seen = a.c.remote_states.at(b.c.my_id);
    EXPECT_FLOAT_EQ(seen.pos.x, 20.0f);
    EXPECT_EQ(seen.vehicle, "bike");
    EXPECT_EQ(seen.name, "Bilal");
    EXPECT_EQ(Json::str(a.c.players.at(b.c.my_id), "vehicle"), "bike");

    // Chat reaches the other, never the sender.
    a.c.send_chat("  Chai at Jeolikote?  ");
    ASSERT_TRUE(pump({&a, &b}, [&] { return !b.chats.empty(); }));
    EXPECT_EQ(b.chats[0], "Asha: Chai at Jeolikote?");
    wait({&a, &b}, 0.2);
    EXPECT_TRUE(a.chats.empty());

    // The host's room data reaches the guest; the guest's own is refused.
    a.c.set_room_data(json{{"hour", 6.5}});
    ASSERT_TRUE(pump({&a, &b}, [&] { return b.data_changes == 1; }));
    EXPECT_EQ(b.c.room_data, (json{{"hour", 6.5}}));
    b.c.set_room_data(json{{"hour", 22.0}}); // the client itself sends nothing as a guest
    Raw guest(url);
    guest.ws.send_text(R"({"t":"hello","name":"Guest"})");
    ASSERT_TRUE(pump({&a, &b}, [&] { return guest.ws.is_open(); }, hvtest::HANG_SEC, {&guest}));
    guest.ws.send_text(R"({"t":"hello","name":"Guest"})");
    guest.ws.send_text(json{{"t", "join_room"}, {"code", code}, {"key", a.c.room_key}}.dump());
    guest.ws.send_text(R"({"t":"room_set","data":{"hour":23}})");
    ASSERT_TRUE(pump({&a, &b}, [&] { return has_type(guest.got, "error"); }, hvtest::HANG_SEC, {&guest}));
    wait({&a, &b}, 0.2, {&guest});
    EXPECT_EQ(b.data_changes, 1);
    EXPECT_EQ(a.c.room_data, (json{{"hour", 6.5}}));

    // The host leaves: the member who came next takes over.
    a.c.leave();
    EXPECT_EQ(a.c.phase, MultiplayerClient::Phase::OFFLINE);
    EXPECT_FALSE(a.c.in_room());
    EXPECT_TRUE(a.c.players.empty());
    EXPECT_TRUE(a.c.remote_states.empty());
    ASSERT_TRUE(pump({&a, &b}, [&] { return b.leavers.size() == 1 && b.c.am_host(); }));
    EXPECT_EQ(a.disconnects, 0);
}

TEST_F(Relay, TenRidersFillARoomAndEveryoneSeesTheOtherNine) {
    std::vector<std::unique_ptr<Rider>> riders;
    std::vector<Rider*> all;
    for (int i = 0; i < 10; ++i) {
        riders.push_back(std::make_unique<Rider>(url, "R" + std::to_string(i)));
        riders.back()->ride(static_cast<float>(i));
        all.push_back(riders.back().get());
    }
    all[0]->c.create_room(true, "Morning climb to Nainital");
    ASSERT_TRUE(pump(all, [&] { return all[0]->c.in_room(); }));
    for (int i = 1; i < 10; ++i)
        all[i]->c.join_room(all[0]->c.room_code);
    ASSERT_TRUE(pump(all, [&] {
        for (Rider* r : all)
            if (r->c.player_count() != 10 || r->c.remote_states.size() != 9) return false;
        return true;
    }));
    for (Rider* r : all)
        EXPECT_EQ(r->c.room_name, "Morning climb to Nainital");

    Rider late(url, "Late");
    late.c.join_room(all[0]->c.room_code);
    ASSERT_TRUE(pump({&late}, [&] { return !late.errors.empty(); }));
    EXPECT_EQ(late.errors[0], "room_full");
    EXPECT_FALSE(late.c.in_room());

    // Two leave; the others hear it and the host stays.
    all[3]->c.leave();
    all[7]->c.leave();
    ASSERT_TRUE(pump(all, [&] { return all[0]->c.player_count() == 8 && all[9]->c.remote_states.size() == 7; }));
    EXPECT_TRUE(all[0]->c.am_host());
}

TEST_F(Relay, QuickPlayFillsTheFullestPublicRoomThenOpensAnother) {
    Rider hidden(url, "Hidden");
    hidden.c.create_room(false);
    ASSERT_TRUE(pump({&hidden}, [&] { return hidden.c.in_room(); }));

    std::vector<std::unique_ptr<Rider>> riders;
    std::vector<Rider*> all{&hidden};
    for (int i = 0; i < 11; ++i) {
        riders.push_back(std::make_unique<Rider>(url, "Q" + std::to_string(i)));
        Rider* r = riders.back().get();
        all.push_back(r);
        r->c.quick_join();
        ASSERT_TRUE(pump(all, [&] { return r->c.in_room(); }));
    }
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(riders[i]->c.room_code, riders[0]->c.room_code);
    EXPECT_NE(riders[10]->c.room_code, riders[0]->c.room_code);
    EXPECT_NE(riders[0]->c.room_code, hidden.c.room_code);
    EXPECT_TRUE(riders[10]->c.room_public);

    Rider looker(url, "Looker");
    all.push_back(&looker);
    looker.c.request_rooms();
    ASSERT_TRUE(pump(all, [&] { return looker.listings == 1; }));
    ASSERT_EQ(looker.c.public_rooms.size(), 2u); // the private room is not listed
    // Rooms with a free seat come before full ones.
    EXPECT_EQ(looker.c.public_rooms[0].code, riders[10]->c.room_code);
    EXPECT_EQ(looker.c.public_rooms[1].players, 10);
    EXPECT_EQ(looker.c.public_rooms[1].cap, 10);
    EXPECT_EQ(looker.c.online_count, 13);
}

TEST_F(Relay, AWrongCodeIsNotFoundAndGuessingIsSlowedDown) {
    Rider r(url);
    r.c.join_room("0000");
    ASSERT_TRUE(pump({&r}, [&] { return !r.errors.empty(); }));
    EXPECT_EQ(r.errors[0], "room_not_found");
    EXPECT_FALSE(r.c.in_room());
    for (int i = 0; i < 12; ++i)
        r.c.join_room(std::to_string(1000 + i));
    ASSERT_TRUE(pump({&r}, [&] { return r.errors.size() == 13; }));
    EXPECT_EQ(r.errors.back(), "too_many_tries");
    EXPECT_EQ(r.c.phase, MultiplayerClient::Phase::CONNECTED);
}

TEST_F(Relay, ADroppedSocketGetsBackIntoTheSameRoom) {
    Rider a(url, "Asha"), b(url, "Bilal");
    a.ride(1.0f);
    b.ride(2.0f);
    a.c.create_room();
    ASSERT_TRUE(pump({&a}, [&] { return a.c.in_room(); }));
    const std::string code = a.c.room_code;
    b.c.join_room(code, a.c.room_key);
    ASSERT_TRUE(pump({&a, &b}, [&] { return a.c.remote_states.size() == 1 && b.c.remote_states.size() == 1; }));

    b.c.cut_connection();
    ASSERT_TRUE(pump({&a, &b}, [&] { return !b.tries.empty(); }));
    EXPECT_EQ(b.tries[0], 0);
    EXPECT_FALSE(b.c.in_room());
    ASSERT_TRUE(pump({&a, &b}, [&] { return b.c.in_room() && b.c.remote_states.size() == 1; }));
    EXPECT_EQ(b.c.room_code, code);
    EXPECT_EQ(b.tries, (std::vector<int>{0, 1}));
    EXPECT_EQ(b.disconnects, 0);
    ASSERT_TRUE(pump({&a, &b}, [&] { return a.c.remote_states.count(b.c.my_id) == 1; }));
    EXPECT_EQ(a.leavers.size(), 1u);

    // Alone in the room, a drop still finds the room kept.
    b.c.leave();
    ASSERT_TRUE(pump({&a}, [&] { return a.c.player_count() == 1; }));
    a.c.cut_connection();
    ASSERT_TRUE(pump({&a}, [&] { return !a.tries.empty() && a.c.in_room(); }));
    EXPECT_EQ(a.c.room_code, code);
    EXPECT_TRUE(a.c.am_host());
}

TEST_F(Relay, AnEmptyRoomIsForgottenOnceItsKeepingTimeIsOver) {
    start({"--room-keep-sec", "1"});
    Rider a(url);
    a.c.create_room();
    ASSERT_TRUE(pump({&a}, [&] { return a.c.in_room(); }));
    const std::string code = a.c.room_code, key = a.c.room_key;
    a.c.leave();
    Rider b(url);
    b.c.join_room(code, key);
    ASSERT_TRUE(pump({&b}, [&] { return b.c.in_room(); }));
    b.c.leave();
    wait({&a, &b}, 1.6);
    b.c.join_room(code, key);
    ASSERT_TRUE(pump({&b}, [&] { return !b.errors.empty(); }));
    EXPECT_EQ(b.errors[0], "room_not_found");
}

TEST_F(Relay, AnOldRelayIsToldOnceAndChatIsNotSent) {
    start({"--old-relay"});
    Rider a(url, "A"), b(url, "B");
    a.c.create_room();
    ASSERT_TRUE(pump({&a}, [&] { return a.c.in_room(); }));
    EXPECT_TRUE(a.c.server_old);
    EXPECT_EQ(a.c.room_code.find_first_of("0123456789"), std::string::npos);
    b.c.join_room(a.c.room_code);
    ASSERT_TRUE(pump({&a, &b}, [&] { return b.c.in_room() && a.c.player_count() == 2; }));
    a.c.send_chat("hello");
    EXPECT_EQ(a.outdated, 1);
    a.c.set_room_data(json{{"hour", 5}});
    a.c.send_voice("abc");
    wait({&a, &b}, 0.3);
    EXPECT_TRUE(b.chats.empty());
    EXPECT_EQ(b.data_changes, 0);
    EXPECT_TRUE(b.voices.empty());

    // A client that took it for a current one hears "Unknown message type" once.
    Rider c(url, "C");
    c.c.join_room(a.c.room_code);
    ASSERT_TRUE(pump({&a, &b, &c}, [&] { return c.c.in_room(); }));
    c.c.server_old = false;
    c.c.send_chat("one");
    c.c.send_chat("two");
    c.c.send_chat("three");
    ASSERT_TRUE(pump({&a, &b, &c}, [&] { return c.outdated == 1 && c.c.server_old; }));
    wait({&a, &b, &c}, 0.3);
    EXPECT_EQ(c.outdated, 1);
    EXPECT_TRUE(c.errors.empty());
    EXPECT_TRUE(b.chats.empty());
}

TEST_F(Relay, HostileMessagesAreAnsweredAndNeverReachTheRoom) {
    Rider a(url, "Asha");
    a.c.create_room();
    ASSERT_TRUE(pump({&a}, [&] { return a.c.in_room(); }));
    Raw bad(url);
    ASSERT_TRUE(pump({&a}, [&] { return bad.ws.is_open(); }, hvtest::HANG_SEC, {&bad}));
    bad.ws.send_text(R"({"t":"hello","name":"  Mallory\u0007 with a name far too long for any plate  "})");
    bad.ws.send_text(json{{"t", "join_room"}, {"code", a.c.room_code}, {"key", a.c.room_key}}.dump());
    ASSERT_TRUE(pump({&a}, [&] { return a.joiners.size() == 1; }, hvtest::HANG_SEC, {&bad}));
    EXPECT_EQ(Json::str(a.joiners[0], "name"), "Mallory with a name far");
    const size_t before = bad.got.size();

    bad.ws.send_text("{not json");
    bad.ws.send_text("[1,2,3]");
    bad.ws.send_text(R"({"t":"teleport_everyone"})");
    bad.ws.send_text(R"({"t":"state","pos":[1e999,0,0],"yaw":0,"speed":0})");
    bad.ws.send_text(R"({"t":"state","pos":["x",0,0]})");
    bad.ws.send_text(R"({"t":"state","pos":[0,0,0],"yaw":1e999})");
    bad.ws.send_text(R"({"t":"state","pos":[5e9,0,0]})");
    bad.ws.send_text(R"({"t":"state","pos":[0,0,0],"mode":"foot","at":[0,0,0]})");
    bad.ws.send_text(R"({"t":"chat","text":"   "})");
    bad.ws.send_binary(std::string(5000, 'v'));
    bad.ws.send_text(std::string(200, '[') + std::string(200, ']'));
    ASSERT_TRUE(pump({&a},
                     [&] {
                         int n = 0;
                         for (size_t i = before; i < bad.got.size(); ++i)
                             n += Json::str(bad.got[i], "t") == "error";
                         return n >= 4;
                     },
                     hvtest::HANG_SEC, {&bad}));
    EXPECT_TRUE(has_type(bad.got, "error", "Unknown message type"));
    EXPECT_TRUE(has_type(bad.got, "error", "That message could not be read"));
    wait({&a}, 0.3, {&bad});
    EXPECT_TRUE(a.c.remote_states.empty());
    EXPECT_TRUE(a.chats.empty());
    EXPECT_TRUE(a.voices.empty());

    // A megabyte of text ends that connection alone.
    bad.ws.send_text(std::string(1 << 20, 'x'));
    ASSERT_TRUE(pump({&a}, [&] { return bad.ws.state() == WebSocket::State::CLOSED; }, hvtest::HANG_SEC, {&bad}));
    ASSERT_TRUE(pump({&a}, [&] { return a.leavers.size() == 1; }));
    EXPECT_TRUE(a.c.in_room());
    EXPECT_TRUE(a.c.remote_states.empty());

    // The relay still serves everyone.
    Rider b(url, "Bilal");
    b.c.join_room(a.c.room_code, a.c.room_key);
    ASSERT_TRUE(pump({&a, &b}, [&] { return b.c.in_room() && a.c.player_count() == 2; }));
}

TEST_F(Relay, VoiceGoesToTheOthersWithTheSendersId) {
    Rider a(url), b(url), c(url);
    a.c.create_room();
    ASSERT_TRUE(pump({&a}, [&] { return a.c.in_room(); }));
    b.c.join_room(a.c.room_code, a.c.room_key);
    c.c.join_room(a.c.room_code, a.c.room_key);
    ASSERT_TRUE(pump({&a, &b, &c},
                     [&] { return a.c.player_count() == 3 && c.c.player_count() == 3 && b.c.player_count() == 3; }));
    a.c.send_voice("frame");
    a.c.send_voice(std::string(4097, 'x')); // over the limit: never sent
    ASSERT_TRUE(pump({&a, &b, &c}, [&] { return b.voices.size() == 1 && c.voices.size() == 1; }));
    wait({&a, &b, &c}, 0.2);
    EXPECT_EQ(b.voices[0], std::to_string(a.c.my_id) + ":frame");
    EXPECT_TRUE(a.voices.empty());
    EXPECT_EQ(b.voices.size(), 1u);
}

TEST_F(Relay, WrongCodesAreCountedPerAddressOverEveryConnection) {
    // Three sockets from one address, each under its own limit of ten: together
    // they get no more wrong guesses than one would.
    std::vector<std::unique_ptr<Raw>> socks;
    std::vector<Raw*> raws;
    ASSERT_TRUE(open_raws(3, {}, socks, raws));
    int code = 1000;
    for (Raw* r : raws)
        for (int i = 0; i < 8; ++i)
            r->ws.send_text(json{{"t", "join_room"}, {"code", std::to_string(code++)}}.dump());
    auto count = [&](const std::string& what) { return count_answers(raws, "code", what); };
    ASSERT_TRUE(pump(
        {}, [&] { return count("room_not_found") + count("too_many_tries") == 24; }, hvtest::HANG_SEC, raws));
    EXPECT_EQ(count("room_not_found"), 20);
    EXPECT_EQ(count("too_many_tries"), 4);
    // A room someone really has is still joined from elsewhere.
    Rider a(url);
    a.c.create_room();
    ASSERT_TRUE(pump({&a}, [&] { return a.c.in_room(); }));
}

TEST_F(Relay, APrivateRoomLetsInItsInviteAndNoGuessAtItsKey) {
    Rider a(url, "Asha"), other(url, "Other");
    a.c.create_room(false);
    other.c.create_room(false);
    ASSERT_TRUE(pump({&a, &other}, [&] { return a.c.in_room() && other.c.in_room(); }));
    const std::string code = a.c.room_code, key = a.c.room_key;
    ASSERT_EQ(key.size(), 8u);
    EXPECT_EQ(key.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(key, other.c.room_key);

    // The invite link leads to the relay's own site and carries the key; a friend
    // who follows it is in, and learns the key to invite others in turn.
    const std::string link = a.c.invite_link(code, key);
    EXPECT_EQ(link, "http://127.0.0.1:" + std::to_string(service->port) + "/hillvane/?room=" + code + "&key=" + key);
    Rider b(url, "Bilal");
    b.c.join_room(MultiplayerClient::code_from(link), MultiplayerClient::key_from(link));
    ASSERT_TRUE(pump({&a, &b}, [&] { return b.c.in_room() && a.c.player_count() == 2; }));
    EXPECT_EQ(b.c.room_code, code);
    EXPECT_EQ(b.c.share_code(), code + "-" + key);
    // So does the code read out with its key.
    Rider d(url, "Dev");
    const std::string told = code + " " + key.substr(0, 4) + " " + key.substr(4);
    d.c.join_room(MultiplayerClient::code_from(told), MultiplayerClient::key_from(told));
    ASSERT_TRUE(pump({&a, &d}, [&] { return d.c.in_room() && a.c.player_count() == 3; }));

    // Without the right key the room answers as no room does, from any number of
    // sockets of one address, until the address has had its guesses.
    std::string near = key;
    near[0] = near[0] == '9' ? '0' : static_cast<char>(near[0] + 1);
    std::vector<json> tries = {
        json{{"t", "join_room"}, {"code", code}},
        json{{"t", "join_room"}, {"code", code}, {"key", ""}},
        json{{"t", "join_room"}, {"code", code}, {"key", near}},
        json{{"t", "join_room"}, {"code", code}, {"key", key.substr(0, 7)}},
        json{{"t", "join_room"}, {"code", code}, {"key", key + "0"}},
        json{{"t", "join_room"}, {"code", code}, {"key", other.c.room_key}},
        json{{"t", "join_room"}, {"code", code}, {"key", 73920458}},
    };
    for (int i = static_cast<int>(tries.size()); i < 24; ++i)
        tries.push_back(json{{"t", "join_room"}, {"code", code}, {"key", std::to_string(10000000 + i * 7919)}});
    std::vector<std::unique_ptr<Raw>> socks;
    std::vector<Raw*> raws;
    ASSERT_TRUE(open_raws(3, {&a, &b, &d}, socks, raws));
    for (size_t i = 0; i < tries.size(); ++i)
        raws[i % raws.size()]->ws.send_text(tries[i].dump());
    auto count = [&](const std::string& what) { return count_answers(raws, "code", what); };
    // Every try answered, one way or the other.
    auto answered = [&] { return count_answers(raws, "t", "error") + count_answers(raws, "t", "room_joined"); };
    ASSERT_TRUE(pump(
        {&a, &b, &d}, [&] { return answered() >= 24; }, hvtest::HANG_SEC, raws));
    EXPECT_EQ(count("room_not_found"), 20);
    EXPECT_EQ(count("too_many_tries"), 4);
    for (Raw* r : raws)
        for (const json& j : r->got)
            if (Json::str(j, "code") == "room_not_found")
                EXPECT_EQ(Json::str(j, "msg"), "Room not found — check the code");
    for (Raw* r : raws)
        EXPECT_FALSE(has_type(r->got, "room_joined"));
    wait({&a, &b, &d}, 0.3, raws);
    EXPECT_EQ(a.c.player_count(), 3);
    EXPECT_EQ(a.joiners.size(), 2u);
    EXPECT_EQ(other.c.player_count(), 1);
}

TEST_F(Relay, RidersOfOneNameAreToldApartInTheirRoom) {
    const std::string long_name = "Abcdefghijklmnopqrstuvwx"; // 24 characters, the most a name keeps
    // Each name as greeted, and as the room shows it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Asha", "Asha"},
        {"Asha", "Asha 2"},
        {"asha", "asha 3"},          // capitals do not tell riders apart
        {"  Asha\u200b ", "Asha 4"}, // nor blanks and invisible characters
        {"Bilal", "Bilal"},
        {long_name, long_name},
        {long_name, long_name.substr(0, 22) + " 2"},
    };
    std::vector<std::unique_ptr<Rider>> riders;
    std::vector<Rider*> all;
    for (const auto& c : cases) {
        riders.push_back(std::make_unique<Rider>(url, c.first));
        all.push_back(riders.back().get());
    }
    all[0]->c.create_room(true, "Names");
    ASSERT_TRUE(pump(all, [&] { return all[0]->c.in_room(); }));
    for (size_t i = 1; i < all.size(); ++i) {
        all[i]->ride(static_cast<float>(i));
        all[i]->c.join_room(all[0]->c.room_code);
        ASSERT_TRUE(pump(all, [&] { return all[i]->c.in_room(); }));
    }
    // Every rider sees every other by the same distinct name: in the room's list,
    // in the states and in chat.
    ASSERT_TRUE(pump(all, [&] { return all[0]->c.remote_states.size() == all.size() - 1; }));
    for (size_t i = 0; i < all.size(); ++i) {
        const int id = all[i]->c.my_id;
        EXPECT_EQ(Json::str(all[0]->c.players.at(id), "name"), cases[i].second) << i;
        EXPECT_EQ(Json::str(all[1]->c.players.at(id), "name"), cases[i].second) << i;
        if (i > 0) EXPECT_EQ(all[0]->c.remote_states.at(id).name, cases[i].second) << i;
    }
    all[1]->c.send_chat("which Asha am I?");
    ASSERT_TRUE(pump(all, [&] { return !all[0]->chats.empty(); }));
    EXPECT_EQ(all[0]->chats[0], "Asha 2: which Asha am I?");

    // A name given up is free again: the first Asha leaves and a new one takes it.
    all[0]->c.leave();
    Rider late(url, "Asha");
    late.c.join_room(all[1]->c.room_code);
    all.push_back(&late);
    ASSERT_TRUE(pump(all, [&] { return late.c.in_room() && all[1]->c.player_count() == 7; }));
    EXPECT_EQ(Json::str(all[1]->c.players.at(late.c.my_id), "name"), "Asha");
}

TEST_F(Relay, AFloodOfChatAndVoiceFromOneMemberDropsNobody) {
    Rider a(url, "Asha"), b(url, "Bilal");
    a.c.create_room();
    ASSERT_TRUE(pump({&a}, [&] { return a.c.in_room(); }));
    b.c.join_room(a.c.room_code, a.c.room_key);
    Raw flood(url);
    ASSERT_TRUE(pump({&a, &b}, [&] { return b.c.in_room() && flood.ws.is_open(); }, hvtest::HANG_SEC, {&flood}));
    flood.ws.send_text(R"({"t":"hello","name":"Loud"})");
    flood.ws.send_text(json{{"t", "join_room"}, {"code", a.c.room_code}, {"key", a.c.room_key}}.dump());
    ASSERT_TRUE(
        pump({&a, &b}, [&] { return a.c.player_count() == 3 && b.c.player_count() == 3; }, hvtest::HANG_SEC, {&flood}));

    // 40 chat lines and 24 MB of voice at once, while Bilal reads nothing.
    for (int i = 0; i < 40; ++i)
        flood.ws.send_text(json{{"t", "chat"}, {"text", "spam " + std::to_string(i)}}.dump());
    const std::string frame(4096, 'v');
    for (int i = 0; i < 6000; ++i)
        flood.ws.send_binary(frame);
    ASSERT_TRUE(pump(
        {&a},
        [&] {
            flood.ws.poll();
            return flood.ws.queued_sends() == 0;
        },
        hvtest::HANG_SEC));
    wait({&a}, 0.5);
    // Bilal is still in the room, and so is Asha, who read all along.
    ASSERT_TRUE(pump({&a, &b}, [&] { return !b.chats.empty(); }, hvtest::HANG_SEC, {&flood}));
    wait({&a, &b}, 0.5, {&flood});
    EXPECT_TRUE(b.c.in_room());
    EXPECT_TRUE(a.c.in_room());
    EXPECT_TRUE(a.leavers.empty());
    EXPECT_TRUE(b.leavers.empty());
    EXPECT_EQ(b.c.player_count(), 3);
    // Some of the flood got through; most of it never left the relay.
    EXPECT_LT(b.chats.size(), 10u);
    EXPECT_LT(b.voices.size(), 600u);
    EXPECT_FALSE(b.voices.empty());
}

TEST_F(Relay, ASocketThatSaysNothingIsLetGoAndOneThatPingsStays) {
    // Two seconds of silence against a ping every fifth of one: a busy machine may
    // hold the test up for a while, never for ten pings.
    start({"--relay-idle-sec", "2"});
    Raw quiet(url), talker(url);
    ASSERT_TRUE(
        pump({}, [&] { return quiet.ws.is_open() && talker.ws.is_open(); }, hvtest::HANG_SEC, {&quiet, &talker}));
    // The talker pings as the game does (more often, for the short limit); the
    // quiet one only answers the WebSocket's own keep-alive.
    auto last = Clock::now();
    ASSERT_TRUE(pump({},
                     [&] {
                         if (Clock::now() - last > std::chrono::milliseconds(200)) {
                             talker.ws.send_text(R"({"t":"ping"})");
                             last = Clock::now();
                         }
                         return quiet.ws.state() == WebSocket::State::CLOSED;
                     },
                     hvtest::HANG_SEC, {&quiet, &talker}));
    EXPECT_TRUE(talker.ws.is_open());
    EXPECT_TRUE(has_type(talker.got, "pong"));
}

TEST_F(Relay, ARelayThatCannotBeReachedFailsTheRequest) {
    service.reset(); // nothing listens there now
    Rider r(url);
    r.c.quick_join();
    ASSERT_TRUE(pump({&r}, [&] { return !r.failed.empty(); }));
    EXPECT_EQ(r.failed[0], "Could not reach the server");
    EXPECT_EQ(r.c.phase, MultiplayerClient::Phase::OFFLINE);
    Rider bad("http://nowhere");
    bad.c.quick_join();
    ASSERT_EQ(bad.failed.size(), 1u);
    EXPECT_EQ(bad.failed[0], "Could not start the connection");
}

} // namespace
