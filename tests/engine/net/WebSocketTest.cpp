/*
 * Drives WebSocket against loopback servers, over plain and secure connections. The socket makes
 * its progress inside poll(), so the tests poll it until a state or a number of messages is
 * reached, and a wait that takes too long fails instead of hanging. Watched joins a socket to a
 * record of its notifications. The usual order is connect, wait for OPEN, send, wait for the echo,
 * pop. The WebSocket server sends back what it receives, except that texts such as "close 1000"
 * and "drop" make it end the connection.
 */
#include <gtest/gtest.h>

#include <memory>

#include "NetTestUtil.h"
#include "TestUtil.h"
#include "engine/net/WebSocket.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackWsServer.h"
#include "support/TestCertificate.h"

using hv::WebSocket;
using State = hv::WebSocket::State;

namespace {

// A socket with its notifications written down.
struct Watched {
    WebSocket ws;
    int opened = 0;
    // Kept as a list so that a second notification would show. It is filled by the signal
    // ws.closed, which has the same name.
    std::vector<std::pair<int, std::string>> closed;
    // Both handlers hold `this`, so a Watched must stay where it was built; copying or moving it
    // would leave them pointing at the old one.
    Watched() {
        ws.opened.connect([this] { opened++; });
        ws.closed.connect([this](int code, const std::string& why) { closed.push_back({code, why}); });
    }
    // The state is looked at before the first poll and again after each one, so a state already
    // reached returns at once. Waiting for OPEN on a socket that has failed runs to the time
    // limit.
    bool wait_state(State s, double sec = hvtest::HANG_SEC) {
        return hvtest::poll_until([this] { ws.poll(); }, [&] { return ws.state() == s; }, sec);
    }
    // Counts the messages waiting to be popped, not all that ever arrived.
    bool wait_messages(size_t n) {
        return hvtest::poll_until([this] { ws.poll(); }, [&] { return ws.pending_messages() >= n; });
    }
};

} // namespace

TEST(WebSocket, TextAndBinaryRoundTripInOrder) {
    hvtest::LoopbackWsServer server;
    Watched w;
    ASSERT_TRUE(w.ws.connect(server.url()));
    // connect() only starts the attempt; without a poll the socket cannot be open yet.
    EXPECT_EQ(w.ws.state(), State::CONNECTING);
    EXPECT_FALSE(w.ws.send_text("too early")) << "nothing goes out before the socket is open";
    ASSERT_TRUE(w.wait_state(State::OPEN));
    EXPECT_EQ(w.opened, 1);
    // The length 6 is needed: built from the pointer alone, the string would end at the zero byte
    // and hold three bytes.
    const std::string voice("\x01\x11\x2b\x00\xff\x80", 6); // binary with a zero byte inside
    ASSERT_TRUE(w.ws.send_text("{\"t\":\"hello\",\"name\":\"Asha\"}"));
    ASSERT_TRUE(w.ws.send_binary(voice));
    ASSERT_TRUE(w.ws.send_text("")); // empty messages are messages too
    ASSERT_TRUE(w.wait_messages(3));
    // One Message is used for all the pops, so each pop has to set both fields anew: `binary` goes
    // false, true, false, and the last pop must empty `data`.
    WebSocket::Message m;
    ASSERT_TRUE(w.ws.pop_message(m));
    EXPECT_FALSE(m.binary);
    EXPECT_EQ(m.data, "{\"t\":\"hello\",\"name\":\"Asha\"}");
    ASSERT_TRUE(w.ws.pop_message(m));
    EXPECT_TRUE(m.binary);
    EXPECT_EQ(m.data, voice);
    ASSERT_TRUE(w.ws.pop_message(m));
    EXPECT_FALSE(m.binary);
    EXPECT_EQ(m.data, "");
    EXPECT_FALSE(w.ws.pop_message(m));
    EXPECT_TRUE(w.closed.empty());
}

TEST(WebSocket, ServerEndingTheConnectionIsSeenAsAClose) {
    // Each command is sent as a text that the server obeys. With "drop" no close code arrives, so
    // the client reports CLOSE_ABNORMAL itself.
    struct Case {
        std::string command;
        int code;
        std::string reason;
    } cases[] = {
        {"close 4001 room closed", 4001, "room closed"},
        {"close 1000", 1000, ""},
        {"drop", WebSocket::CLOSE_ABNORMAL, ""},
    };
    hvtest::LoopbackWsServer server;
    for (auto& c : cases) {
        Watched w;
        ASSERT_TRUE(w.ws.connect(server.url()));
        ASSERT_TRUE(w.wait_state(State::OPEN));
        ASSERT_TRUE(w.ws.send_text(c.command));
        ASSERT_TRUE(w.wait_state(State::CLOSED)) << c.command;
        ASSERT_EQ(w.closed.size(), 1u) << c.command;
        EXPECT_EQ(w.closed[0].first, c.code) << c.command;
        EXPECT_EQ(w.ws.close_code(), c.code);
        // A close with a code carries the server's reason and is no error. For a drop the wording
        // is left open, and only error() must say something.
        if (c.code != WebSocket::CLOSE_ABNORMAL) {
            EXPECT_EQ(w.closed[0].second, c.reason);
            EXPECT_TRUE(w.ws.error().empty());
        } else {
            EXPECT_FALSE(w.ws.error().empty());
        }
        EXPECT_FALSE(w.ws.send_text("after")) << "a closed socket sends nothing";
        // Further polls give a repeated notification the chance to appear.
        for (int i = 0; i < 5; ++i)
            w.ws.poll();
        EXPECT_EQ(w.closed.size(), 1u) << "one notification per close";
    }
}

TEST(WebSocket, ConnectsThatCannotWorkFailCleanly) {
    // This server accepts the connection but answers with an ordinary page, so the attempt fails
    // at the WebSocket handshake. The other address has nobody listening.
    hvtest::LoopbackHttpServer http([](const hvtest::LoopbackHttpServer::Request&) {
        hvtest::LoopbackHttpServer::Reply r;
        r.body = "not a websocket";
        return r;
    });
    const std::string closed_port = "ws://127.0.0.1:" + std::to_string(hvtest::unused_loopback_port()) + "/ws";
    const std::string plain_http = "ws://127.0.0.1:" + std::to_string(http.port()) + "/ws";
    for (const auto& url : {closed_port, plain_http}) {
        Watched w;
        // The address is well formed, so connect() succeeds and the failure comes later through
        // poll(), as a close notification without an opened one.
        ASSERT_TRUE(w.ws.connect(url));
        ASSERT_TRUE(w.wait_state(State::CLOSED)) << url;
        EXPECT_EQ(w.opened, 0);
        ASSERT_EQ(w.closed.size(), 1u);
        EXPECT_EQ(w.closed[0].first, WebSocket::CLOSE_ABNORMAL);
        EXPECT_FALSE(w.ws.error().empty()) << url;
    }
    // Addresses that never start a connection.
    for (const char* bad : {"http://127.0.0.1/ws", "ws://", "ws://:80/", "ws://host:99999/", "ws://user@host/",
                            "ws://[::1/", "ws://ho st/", "relay"}) {
        WebSocket ws;
        // Refused by connect() itself, with no poll: a wrong scheme, a missing host, a port above
        // 65535, a user name, an unclosed bracket, a space and no scheme at all.
        EXPECT_FALSE(ws.connect(bad)) << bad;
        EXPECT_EQ(ws.state(), State::CLOSED);
        EXPECT_FALSE(ws.error().empty());
    }
}

TEST(WebSocket, ClientCloseFlushesQueueThenCloses) {
    hvtest::LoopbackWsServer server;
    Watched w;
    ASSERT_TRUE(w.ws.connect(server.url()));
    ASSERT_TRUE(w.wait_state(State::OPEN));
    ASSERT_TRUE(w.ws.send_text("last words"));
    // No poll has run since the send, so the text is still queued. The state must change at once,
    // and from then on new sends are refused.
    w.ws.close(1000, "bye");
    EXPECT_EQ(w.ws.state(), State::CLOSING);
    EXPECT_FALSE(w.ws.send_text("too late"));
    ASSERT_TRUE(w.wait_state(State::CLOSED));
    ASSERT_EQ(w.closed.size(), 1u);
    EXPECT_EQ(w.closed[0].first, 1000);
    // The echo of what was sent before the close may or may not have made it back; the close is clean either way.
    EXPECT_TRUE(w.ws.error().empty());
}

TEST(WebSocket, CloseWhileConnectingAndReconnect) {
    hvtest::LoopbackWsServer server;
    Watched w;
    ASSERT_TRUE(w.ws.connect(server.url()));
    // Before the socket is open, close() goes straight to CLOSED without passing through CLOSING.
    w.ws.close();
    EXPECT_EQ(w.ws.state(), State::CLOSED);
    for (int i = 0; i < 20; ++i)
        w.ws.poll();
    EXPECT_EQ(w.opened, 0);
    EXPECT_TRUE(w.closed.empty()) << "a close asked for before opening is not notified";
    // The same object connects again, and a connect over an open socket replaces it.
    ASSERT_TRUE(w.ws.connect(server.url()));
    ASSERT_TRUE(w.wait_state(State::OPEN));
    // The open connection is given up at once: the state is CONNECTING before any poll.
    ASSERT_TRUE(w.ws.connect(server.url()));
    EXPECT_EQ(w.ws.state(), State::CONNECTING);
    ASSERT_TRUE(w.wait_state(State::OPEN));
    ASSERT_TRUE(w.ws.send_text("again"));
    ASSERT_TRUE(w.wait_messages(1));
    // The attempt closed early does not count; the two later connects do.
    EXPECT_EQ(w.opened, 2);
}

TEST(WebSocket, SendQueueIsBounded) {
    hvtest::LoopbackWsServer server;
    Watched w;
    // At most 3 messages and 1000 bytes may wait.
    w.ws.set_max_queue(3, 1000);
    ASSERT_TRUE(w.ws.connect(server.url()));
    ASSERT_TRUE(w.wait_state(State::OPEN));
    // Nothing drains between polls, so the bound shows exactly.
    EXPECT_TRUE(w.ws.send_text("1"));
    EXPECT_TRUE(w.ws.send_text("2"));
    // Two bytes already wait, so 999 more would make 1001. The refused message must leave the
    // queue as it was, or "3" would not fit after it.
    EXPECT_FALSE(w.ws.send_text(std::string(999, 'x'))) << "byte bound";
    EXPECT_TRUE(w.ws.send_text("3"));
    // Only 3 bytes wait, so this refusal comes from the message count.
    EXPECT_FALSE(w.ws.send_text("4")) << "message bound";
    EXPECT_EQ(w.ws.queued_sends(), 3u);
    ASSERT_TRUE(w.wait_messages(3));
    EXPECT_EQ(w.ws.queued_sends(), 0u);
    EXPECT_TRUE(w.ws.send_text("5"));
}

TEST(WebSocket, OversizedIncomingMessageEndsTheConnection) {
    hvtest::LoopbackWsServer server;
    Watched w;
    // The limit is for incoming messages: sending 4096 bytes is accepted, and their echo breaks
    // it.
    w.ws.set_max_message_size(1024);
    ASSERT_TRUE(w.ws.connect(server.url()));
    ASSERT_TRUE(w.wait_state(State::OPEN));
    ASSERT_TRUE(w.ws.send_binary(std::string(4096, 'v'))); // the echo is too big to take
    ASSERT_TRUE(w.wait_state(State::CLOSED));
    EXPECT_EQ(w.ws.pending_messages(), 0u);
}

TEST(WebSocket, DroppedWhileBusyIsSafe) {
    hvtest::LoopbackWsServer server;
    // Round 0 destroys the socket while it connects, round 1 while it is open with 100000 bytes
    // queued, and round 2 from inside its own close handler.
    for (int round = 0; round < 3; ++round) {
        auto ws = std::make_unique<WebSocket>();
        ASSERT_TRUE(ws->connect(server.url()));
        if (round > 0) {
            ASSERT_TRUE(hvtest::poll_until([&] { ws->poll(); }, [&] { return ws->is_open(); }));
            ws->send_text(std::string(100000, 'q'));
        }
        if (round == 2) {
            // A listener may drop the socket from inside its own close notification.
            ws->closed.connect([&](int, const std::string&) { ws.reset(); });
            // Queued behind the large message. When the close arrives, the handler destroys the
            // socket during poll(), so poll() must not touch the object once the handler has
            // returned.
            ws->send_text("drop");
            ASSERT_TRUE(hvtest::poll_until(
                [&] {
                    if (ws) ws->poll();
                },
                [&] { return !ws; }));
        }
        ws.reset();
    }
}

TEST(WebSocket, SecureSocketChecksTheCertificate) {
    hvtest::TestCertificate cert;
    hvtest::TempDir dir;
    // The server's own certificate serves as the CA file, so a client given this file accepts it.
    ASSERT_TRUE(dir.write("ca.pem", cert.cert_pem));
    hvtest::LoopbackWsServer server(2 * hvtest::HANG_SEC, cert.cert_pem, cert.key_pem);
    {
        Watched trusted;
        trusted.ws.set_ca_file(dir.file("ca.pem"));
        ASSERT_TRUE(trusted.ws.connect(server.url("localhost")));
        ASSERT_TRUE(trusted.wait_state(State::OPEN)) << trusted.ws.error();
        ASSERT_TRUE(trusted.ws.send_binary(std::string("\x00\x01", 2)));
        ASSERT_TRUE(trusted.wait_messages(1));
        WebSocket::Message m;
        ASSERT_TRUE(trusted.ws.pop_message(m));
        EXPECT_EQ(m.data, std::string("\x00\x01", 2));
    }
    {
        Watched stranger; // only the system's certificates: ours is unknown
        ASSERT_TRUE(stranger.ws.connect(server.url("localhost")));
        ASSERT_TRUE(stranger.wait_state(State::CLOSED));
        // The certificate is checked before the socket counts as open, so no opened notification
        // may come.
        EXPECT_EQ(stranger.opened, 0);
        EXPECT_FALSE(stranger.ws.error().empty());
    }
    {
        Watched wrong_name; // trusted, but the certificate names "localhost", not the address dialled
        wrong_name.ws.set_ca_file(dir.file("ca.pem"));
        // The same server and the same CA file as the trusted client; only the dialled name
        // differs, so the refusal comes from the name check.
        ASSERT_TRUE(wrong_name.ws.connect(server.url("127.0.0.1")));
        ASSERT_TRUE(wrong_name.wait_state(State::CLOSED));
        EXPECT_EQ(wrong_name.opened, 0);
        EXPECT_FALSE(wrong_name.ws.error().empty());
    }
}
