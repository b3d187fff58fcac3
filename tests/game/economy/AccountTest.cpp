// The online account against the real service (build/hillvane-server) on a
// loopback port: signing in, the cloud copy on two devices, merges that never
// double the log, signing out, and the refusals the game and the service make.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/UserDir.h"
#include "engine/net/HttpRequest.h"
#include "game/economy/Account.h"
#include "game/economy/Journey.h"
#include "game/economy/Wallet.h"
#include "support/AccountService.h"
#include "support/PageStandIn.h"

using namespace hv;

namespace {

const std::string SERVER = std::string(HV_BUILD_DIR) + "/hillvane-server";
const std::string PASSWORD = "lake-view-2026";

// One device: its own per-user folder, travel log and account.
struct Device {
    hvtest::TempDir dir;
    std::unique_ptr<Journey> log = std::make_unique<Journey>();
    std::unique_ptr<Account> acc = std::make_unique<Account>();
    std::vector<std::pair<std::string, bool>> messages;
    int64_t now = 1800000000;

    explicit Device(const std::string& base) {
        use();
        log->persist = false;
        log->setup({{"Kathgodam", 68.0f}, {"Jeolikote", 5000.0f}, {"Nainital", 10300.0f}}, 10400.0f);
        acc->set_api_base(base);
        acc->now_fn = [this]() { return now; };
        acc->message.connect([this](std::string t, bool e) { messages.push_back({t, e}); });
    }
    void use() const { ::setenv("HILLVANE_USER_DIR", dir.path().c_str(), 1); }
    // Runs the account's frames until `done` holds; false only on a hang.
    bool pump(const std::function<bool()>& done) {
        use();
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(hvtest::HANG_SEC);
        while (std::chrono::steady_clock::now() < until) {
            acc->process(0.0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Settles: every request answered.
    bool settle() {
        return pump([this]() { return !acc->busy && !acc->push_in_flight(); });
    }
    std::string last_message() const { return messages.empty() ? std::string() : messages.back().first; }
};

// One raw request to the service, answered before it returns.
HttpRequest::Response call(const std::string& base, const std::string& method, const std::string& action,
                           const std::string& token, const std::string& body = "") {
    HttpRequest http;
    HttpRequest::Options o;
    o.method = method;
    o.timeout_sec = 10.0;
    if (!token.empty()) o.headers.push_back("Authorization: Bearer " + token);
    o.body = body;
    HttpRequest::Response got;
    bool done = false;
    http.request(base + "/api/index.php?action=" + action, o, [&](const HttpRequest::Response& r) {
        got = r;
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(hvtest::HANG_SEC);
    while (!done && std::chrono::steady_clock::now() < until) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
}

// One raw exchange on a socket from `from` (a loopback address of the test's
// choosing): `head` and `body` are written, the socket's send side shut when
// `finish`, and everything read until the service closes or 10 s pass.
std::string raw_exchange(int port, const std::string& head, const std::string& body = "", bool finish = true,
                         const std::string& from = "127.0.0.1") {
    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket s(ioc);
    boost::system::error_code ec;
    s.open(asio::ip::tcp::v4(), ec);
    s.bind({asio::ip::make_address(from), 0}, ec);
    s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    if (ec) return "no connection";
    asio::write(s, asio::buffer(head + body), ec);
    if (finish) s.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    std::string got;
    char buf[4096];
    struct timeval tv {
        10, 0
    };
    ::setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    for (;;) {
        size_t n = s.read_some(asio::buffer(buf), ec);
        if (ec) break;
        got.append(buf, n);
        if (!finish && got.find("\r\n\r\n") != std::string::npos) break;
    }
    return got;
}

class AccountService : public ::testing::Test {
protected:
    void SetUp() override {
        old_user = std::getenv("HILLVANE_USER_DIR") ? std::getenv("HILLVANE_USER_DIR") : "";
        db = data.file("accounts.db");
        restart({});
    }
    void restart(std::vector<std::string> extra) {
        service.reset();
        extra.insert(extra.begin(), "--weak-hash-for-tests");
        service = std::make_unique<hvtest::AccountService>(SERVER, db, extra);
        ASSERT_TRUE(service->running()) << "build/hillvane-server did not start";
    }
    // The largest file the service may write from now on, as `ulimit -f` would
    // set it: 0 makes every write to the database fail, like a full disk.
    bool limit_file_size(rlim_t bytes) {
        // Only the soft limit moves, so the test can lift it again.
        struct rlimit lim {};
        if (::prlimit(service->pid(), RLIMIT_FSIZE, nullptr, &lim) != 0) return false;
        lim.rlim_cur = std::min(bytes, lim.rlim_max);
        return ::prlimit(service->pid(), RLIMIT_FSIZE, &lim, nullptr) == 0;
    }
    void TearDown() override {
        if (old_user.empty())
            ::unsetenv("HILLVANE_USER_DIR");
        else
            ::setenv("HILLVANE_USER_DIR", old_user.c_str(), 1);
    }
    std::string base() const { return service->base(); }
    // A device that has driven: two climbs, coins and a place reached.
    void drive_some(Device& d, int64_t trips, int64_t climbs, int64_t coins) {
        Journey::Record r = d.log->data;
        r.trips = trips;
        r.climbs = climbs;
        r.best_climb_s = 1500.0;
        r.total_m = 20000.0 * static_cast<double>(trips);
        r.total_seconds = 1800.0 * static_cast<double>(trips);
        r.wallet.earned = coins;
        Journey::Place p;
        p.first_s = 600.0;
        p.best_s = 590.0;
        p.times = climbs;
        r.places.push_back({"Jeolikote", p});
        d.log->adopt(r);
    }

    hvtest::LogCapture quiet;
    hvtest::TempDir data;
    std::string db;
    std::string old_user;
    std::unique_ptr<hvtest::AccountService> service;
};

} // namespace

TEST_F(AccountService, TwoDevicesShareTheLogAndMergingNeverDoublesIt) {
    Device a(base());
    a.acc->setup(a.log.get());
    drive_some(a, 4, 2, 700);
    a.acc->register_account("  Ravi@Example.COM ", PASSWORD, "Ravi");
    ASSERT_TRUE(a.pump([&]() { return a.acc->signed_in() && !a.acc->username.empty() && a.acc->last_sync > 0; }));
    ASSERT_TRUE(a.settle());
    EXPECT_EQ(a.acc->email, "ravi@example.com");
    EXPECT_EQ(a.acc->username, "Ravi");
    EXPECT_TRUE(Account::token_ok(a.acc->token));

    // account.cfg: owner-only, holds the token, never the password.
    std::string cfg;
    ASSERT_TRUE(UserDir::read(Account::PATH, cfg));
    EXPECT_NE(cfg.find(a.acc->token), std::string::npos);
    EXPECT_EQ(cfg.find(PASSWORD), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(UserDir::path(Account::PATH).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The first sign-in uploaded the device's log; the copy holds neither secret.
    auto saved = call(base(), "GET", "save_get&game=hillvane", a.acc->token);
    ASSERT_EQ(saved.status, 200);
    EXPECT_NE(saved.body.find("\"trips\":4"), std::string::npos);
    EXPECT_EQ(saved.body.find(PASSWORD), std::string::npos);
    EXPECT_EQ(saved.body.find(a.acc->token), std::string::npos);

    // A second device signs in and receives the log.
    Device b(base());
    b.acc->setup(b.log.get());
    b.acc->sign_in_email("ravi@example.com", PASSWORD);
    ASSERT_TRUE(b.pump([&]() { return b.acc->last_sync > 0; }));
    ASSERT_TRUE(b.settle());
    EXPECT_EQ(b.log->data.trips, 4);
    EXPECT_EQ(b.log->data.climbs, 2);
    EXPECT_EQ(Wallet::balance_of(b.log->data.wallet), Wallet::balance_of(a.log->data.wallet));
    ASSERT_NE(b.log->data.place("Jeolikote"), nullptr);

    // Pulling again and again adds nothing: no doubled drives or coins.
    for (int i = 0; i < 3; ++i) {
        b.acc->pull();
        ASSERT_TRUE(b.settle());
        a.acc->pull();
        ASSERT_TRUE(a.settle());
    }
    EXPECT_EQ(b.log->data.trips, 4);
    EXPECT_EQ(a.log->data.trips, 4);
    EXPECT_EQ(b.log->data.wallet.earned, 700);
    EXPECT_EQ(a.log->data.wallet.earned, 700);

    // More driving on b and a push: a's next pull shows the larger totals.
    drive_some(b, 6, 3, 900);
    b.acc->push();
    ASSERT_TRUE(b.settle());
    a.acc->pull();
    ASSERT_TRUE(a.settle());
    EXPECT_EQ(a.log->data.trips, 6);
    EXPECT_EQ(a.log->data.climbs, 3);
    EXPECT_EQ(a.log->data.wallet.earned, 900);
}

TEST_F(AccountService, SigningOutEndsTheTokenAtTheService) {
    Device a(base());
    a.acc->setup(a.log.get());
    a.acc->register_account("meera@example.com", PASSWORD, "Meera");
    ASSERT_TRUE(a.pump([&]() { return a.acc->last_sync > 0; }));
    ASSERT_TRUE(a.settle());
    const std::string old = a.acc->token;
    const int64_t trips = a.log->data.trips;
    a.acc->sign_out();
    EXPECT_FALSE(a.acc->signed_in());
    EXPECT_EQ(a.last_message(), "Signed out. Your travel log stays on this device.");
    ASSERT_TRUE(a.settle());
    EXPECT_EQ(a.log->data.trips, trips);
    std::string cfg;
    ASSERT_TRUE(UserDir::read(Account::PATH, cfg));
    EXPECT_EQ(cfg.find(old), std::string::npos);
    EXPECT_EQ(call(base(), "GET", "me", old).status, 401);

    // A device whose sign-in was ended elsewhere is signed out at its next pull.
    Device b(base());
    b.acc->setup(b.log.get());
    b.acc->sign_in_email("meera@example.com", PASSWORD);
    ASSERT_TRUE(b.pump([&]() { return b.acc->last_sync > 0; }));
    ASSERT_TRUE(b.settle());
    call(base(), "POST", "logout", b.acc->token, "{}");
    b.acc->pull();
    ASSERT_TRUE(b.pump([&]() { return !b.acc->signed_in(); }));
    EXPECT_EQ(b.last_message(), "Your sign-in has expired. Please sign in again.");
    EXPECT_EQ(b.acc->email, "meera@example.com");
}

TEST_F(AccountService, AWrongPasswordIsRefusedInTheServicesOwnWords) {
    Device a(base());
    a.acc->setup(a.log.get());
    a.acc->register_account("sita@example.com", PASSWORD, "Sita");
    ASSERT_TRUE(a.pump([&]() { return a.acc->last_sync > 0; }));
    ASSERT_TRUE(a.settle());
    Device b(base());
    b.acc->setup(b.log.get());
    b.acc->sign_in_email("sita@example.com", "not-the-password");
    ASSERT_TRUE(b.pump([&]() { return !b.messages.empty(); }));
    EXPECT_EQ(b.messages.back(), std::make_pair(std::string("Wrong email or password."), true));
    EXPECT_FALSE(b.acc->signed_in());
    EXPECT_FALSE(UserDir::exists(Account::PATH));
}

TEST_F(AccountService, TheServiceKeepsUsersAndLogsAcrossARestart) {
    Device a(base());
    a.acc->setup(a.log.get());
    drive_some(a, 5, 1, 300);
    a.acc->register_account("dev@example.com", PASSWORD, "Dev");
    ASSERT_TRUE(a.pump([&]() { return a.acc->last_sync > 0; }));
    ASSERT_TRUE(a.settle());
    service.reset();
    service = std::make_unique<hvtest::AccountService>(SERVER, db, std::vector<std::string>{"--weak-hash-for-tests"});
    ASSERT_TRUE(service->running());
    Device b(base());
    b.acc->setup(b.log.get());
    b.acc->sign_in_email("dev@example.com", PASSWORD);
    ASSERT_TRUE(b.pump([&]() { return b.acc->last_sync > 0; }));
    EXPECT_EQ(b.log->data.trips, 5);
}

TEST_F(AccountService, OnePushAtATimeAndTheLastOneLands) {
    Device a(base());
    a.acc->setup(a.log.get());
    a.acc->register_account("push@example.com", PASSWORD, "Push");
    ASSERT_TRUE(a.pump([&]() { return a.acc->last_sync > 0; }));
    ASSERT_TRUE(a.settle());
    drive_some(a, 2, 1, 10);
    a.acc->push();
    EXPECT_TRUE(a.acc->push_in_flight());
    drive_some(a, 3, 1, 20);
    a.acc->push(); // waits for the first instead of racing it
    ASSERT_TRUE(a.settle());
    auto saved = call(base(), "GET", "save_get&game=hillvane", a.acc->token);
    EXPECT_NE(saved.body.find("\"trips\":3"), std::string::npos);
}

TEST_F(AccountService, AnOlderCopyIsRefusedAndTheGameMergesBeforeItSendsAgain) {
    Device a(base()), b(base());
    a.acc->setup(a.log.get());
    a.acc->register_account("two@example.com", PASSWORD, "Two");
    ASSERT_TRUE(a.pump([&]() { return a.acc->last_sync > 0; }));
    ASSERT_TRUE(a.settle());
    b.acc->setup(b.log.get());
    b.acc->sign_in_email("two@example.com", PASSWORD);
    ASSERT_TRUE(b.pump([&]() { return b.acc->last_sync > 0; }));
    ASSERT_TRUE(b.settle());
    // Both drive to different places; b's copy reaches the account first.
    auto reach = [](Device& d, const char* place, int64_t trips) {
        Journey::Record r = d.log->data;
        r.trips = trips;
        Journey::Place p;
        p.first_s = 900.0;
        p.best_s = 900.0;
        p.times = 1;
        r.places.push_back({place, p});
        d.log->adopt(r);
    };
    reach(b, "Nainital", 2);
    b.acc->push();
    ASSERT_TRUE(b.settle());
    reach(a, "Jeolikote", 1);
    a.acc->push();
    ASSERT_TRUE(a.settle());
    // a's copy, older than the account's, was refused, merged and sent again:
    // the account has both places and nothing was said to the player.
    auto held = call(base(), "GET", "save_get&game=hillvane", a.acc->token);
    ASSERT_EQ(held.status, 200);
    EXPECT_NE(held.body.find("Nainital"), std::string::npos);
    EXPECT_NE(held.body.find("Jeolikote"), std::string::npos);
    EXPECT_NE(held.body.find("\"trips\":2"), std::string::npos);
    EXPECT_FALSE(a.acc->unsynced);
    EXPECT_FALSE(a.log->dirty);
    EXPECT_NE(a.log->data.place("Nainital"), nullptr);
    // A raw save on an old version is refused with the current one.
    auto stale = call(base(), "POST", "save_put", a.acc->token, R"({"game":"hillvane","version":1,"save":{}})");
    EXPECT_EQ(stale.status, 409);
    EXPECT_NE(stale.body.find("\"version\":"), std::string::npos);
}

TEST_F(AccountService, TornAndHugeBodiesAreRefused) {
    namespace asio = boost::asio;
    auto raw = [&](const std::string& head, const std::string& body) {
        asio::io_context ioc;
        asio::ip::tcp::socket s(ioc);
        boost::system::error_code ec;
        s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(service->port)}, ec);
        if (ec) return std::string("no connection");
        asio::write(s, asio::buffer(head + body), ec);
        s.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
        std::string got;
        char buf[4096];
        for (;;) {
            size_t n = s.read_some(asio::buffer(buf), ec);
            if (ec) break;
            got.append(buf, n);
        }
        return got;
    };
    // A body cut short: nothing is answered or stored.
    const std::string torn =
        raw("POST /api/index.php?action=register HTTP/1.1\r\nHost: x\r\nContent-Length: 200\r\n\r\n",
            "{\"email\":\"torn@example.com\",\"password\":\"12345678\"");
    EXPECT_EQ(torn.find("200 OK"), std::string::npos);
    // A 10 MB body is refused before it is read whole.
    const std::string big =
        raw("POST /api/index.php?action=save_put HTTP/1.1\r\nHost: x\r\nContent-Length: 10485760\r\n\r\n",
            std::string(10u << 20, 'a'));
    EXPECT_NE(big.find("413"), std::string::npos);
    // The torn sign-up made no account.
    auto r = call(base(), "POST", "login", "", "{\"email\":\"torn@example.com\",\"password\":\"12345678\"}");
    EXPECT_EQ(r.status, 401);
}

TEST_F(AccountService, ASaveTheDiskRefusesIsAnErrorAndTheLogStaysNotSynced) {
    Device a(base());
    a.acc->setup(a.log.get());
    drive_some(a, 3, 1, 100);
    a.acc->register_account("full@example.com", PASSWORD, "Full");
    ASSERT_TRUE(a.pump([&]() { return a.acc->last_sync > 0; }));
    ASSERT_TRUE(a.settle());
    ASSERT_FALSE(a.acc->unsynced);
    const int64_t synced_at = a.acc->last_sync;

    // The disk is full: the save is answered as failed, never as done.
    ASSERT_TRUE(limit_file_size(0));
    auto refused = call(base(), "POST", "save_put", a.acc->token, R"({"game":"hillvane","save":{"journey":{}}})");
    EXPECT_GE(refused.status, 500);
    EXPECT_LT(refused.status, 600);
    EXPECT_EQ(refused.body.find("\"ok\""), std::string::npos);

    // The game's push fails with it: the player is told, once, and the screen's
    // state says not synced; the log waits on the device.
    a.now += 600;
    drive_some(a, 7, 2, 300);
    a.acc->push();
    ASSERT_TRUE(a.settle());
    EXPECT_TRUE(a.acc->unsynced);
    EXPECT_TRUE(a.log->data.trips == 7 && a.log->dirty);
    EXPECT_EQ(a.acc->last_sync, synced_at);
    ASSERT_FALSE(a.messages.empty());
    EXPECT_EQ(a.messages.back(), std::make_pair(std::string(Account::NOT_SYNCED), true));
    const size_t said = a.messages.size();
    a.acc->push();
    ASSERT_TRUE(a.settle());
    EXPECT_EQ(a.messages.size(), said);
    // The service still answers what it has: the last save that did land.
    auto held = call(base(), "GET", "save_get&game=hillvane", a.acc->token);
    ASSERT_EQ(held.status, 200);
    EXPECT_NE(held.body.find("\"trips\":3"), std::string::npos);

    // Room on the disk again: the next push lands and the state clears.
    ASSERT_TRUE(limit_file_size(RLIM_INFINITY));
    a.acc->push();
    ASSERT_TRUE(a.settle());
    EXPECT_FALSE(a.acc->unsynced);
    EXPECT_FALSE(a.log->dirty);
    EXPECT_GT(a.acc->last_sync, synced_at);
    held = call(base(), "GET", "save_get&game=hillvane", a.acc->token);
    EXPECT_NE(held.body.find("\"trips\":7"), std::string::npos);
}

TEST_F(AccountService, TheDatabaseIsOwnerOnlyAndItsLogStaysSmall) {
    auto made = call(base(), "POST", "register", "", R"({"email":"wal@example.com","password":"12345678"})");
    ASSERT_EQ(made.status, 200);
    json j;
    ASSERT_TRUE(Json::parse(made.body, j));
    const std::string token = Json::str(j, "token");
    // 150 saves of 60 KB: 9 MB through the write-ahead log.
    const std::string body = R"({"game":"hillvane","save":{"journey":{"note":")" + std::string(60000, 'n') + "\"}}}";
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(call(base(), "POST", "save_put", token, body).status, 200) << i;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat st {};
        if (::stat((db + suffix).c_str(), &st) != 0) continue;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
        if (std::string(suffix) == "-wal") {
            EXPECT_LT(st.st_size, 6 << 20);
        }
    }
}

TEST_F(AccountService, FullConnectionsAreClosedAtOnceAndOtherAddressesStillServed) {
    restart({"--max-per-address", "8"});
    namespace asio = boost::asio;
    asio::io_context ioc;
    std::vector<std::unique_ptr<asio::ip::tcp::socket>> idle;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(std::make_unique<asio::ip::tcp::socket>(ioc));
        idle.back()->connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(service->port)});
    }
    // Wait until the service has admitted all eight: a request on the last is answered.
    const std::string providers = "GET /api/index.php?action=providers HTTP/1.1\r\nHost: x\r\n\r\n";
    asio::write(*idle.back(), asio::buffer(providers));
    char buf[512];
    ASSERT_GT(idle.back()->read_some(asio::buffer(buf)), 0u);
    // A ninth from the same address is closed without an answer...
    EXPECT_EQ(raw_exchange(service->port, providers), "");
    // ...while another address is served as before.
    EXPECT_NE(raw_exchange(service->port, providers, "", true, "127.0.0.2").find("200 OK"), std::string::npos);
    // Once the idle ones go, their address is served again.
    idle.clear();
    bool back = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(hvtest::HANG_SEC);
    while (!back && std::chrono::steady_clock::now() < give_up) {
        back = raw_exchange(service->port, providers).find("200 OK") != std::string::npos;
        if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(back) << "the address was never served again";
}

TEST_F(AccountService, BodiesAreJudgedByTheirLengthBeforeTheyAreRead) {
    // Too large for a sign-in: refused on the header alone, no body sent.
    const std::string big_login = raw_exchange(
        service->port, "POST /api/index.php?action=login HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n", "",
        false);
    EXPECT_NE(big_login.find("413"), std::string::npos);
    // A client that asks first is told to go on, then answered.
    const std::string body = R"({"email":"ask@example.com","password":"12345678"})";
    const std::string asked = raw_exchange(
        service->port,
        "POST /api/index.php?action=register HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n",
        "", false);
    EXPECT_EQ(asked.rfind("HTTP/1.1 100 Continue", 0), 0u) << asked;
    // and one that asks for more than a save may carry is refused instead.
    const std::string refused = raw_exchange(
        service->port,
        "POST /api/index.php?action=save_put HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: "
        "5000000\r\n\r\n",
        "", false);
    EXPECT_NE(refused.find("413"), std::string::npos);
    EXPECT_EQ(refused.find("100 Continue"), std::string::npos);
}

TEST_F(AccountService, OnlyListedOriginsMayCallFromAPage) {
    restart({"--cors-origin", "https://play.example.org"});
    auto ask = [&](const std::string& origin) {
        return raw_exchange(service->port,
                            "OPTIONS /api/index.php?action=login HTTP/1.1\r\nHost: x\r\nOrigin: " + origin +
                                "\r\nAccess-Control-Request-Method: POST\r\nConnection: close\r\n\r\n");
    };
    const std::string ok = ask("https://play.example.org");
    EXPECT_NE(ok.find("204"), std::string::npos);
    EXPECT_NE(ok.find("Access-Control-Allow-Origin: https://play.example.org"), std::string::npos);
    EXPECT_NE(ok.find("Authorization"), std::string::npos);
    const std::string other = ask("https://evil.example.net");
    EXPECT_NE(other.find("403"), std::string::npos);
    EXPECT_EQ(other.find("Access-Control-Allow-Origin"), std::string::npos);
    // An ordinary answer carries the header for a listed origin too.
    const std::string get = raw_exchange(service->port, "GET /api/index.php?action=providers HTTP/1.1\r\nHost: "
                                                        "x\r\nOrigin: https://play.example.org\r\nConnection: "
                                                        "close\r\n\r\n");
    EXPECT_NE(get.find("Access-Control-Allow-Origin: https://play.example.org"), std::string::npos);
}

TEST_F(AccountService, SignInsAreHashedBesideTheServiceNotInItsWay) {
    // Full-cost hashing this time: each sign-up takes tens of milliseconds of work.
    service.reset();
    service = std::make_unique<hvtest::AccountService>(SERVER, db);
    ASSERT_TRUE(service->running());
    HttpRequest http;
    std::vector<std::string> order;
    auto post = [&](const std::string& action, const std::string& body, const std::string& tag) {
        HttpRequest::Options o;
        o.method = action == "providers" ? "GET" : "POST";
        o.timeout_sec = 30.0;
        o.body = body;
        http.request(base() + "/api/index.php?action=" + action, o, [&, tag](const HttpRequest::Response& r) {
            order.push_back(tag + ":" + std::to_string(r.status));
        });
    };
    for (int i = 0; i < 6; ++i)
        post("register", R"({"email":"slow)" + std::to_string(i) + R"(@example.com","password":"12345678"})",
             "register");
    // The sign-ups reach the service first; this asks it for something quick.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
    while (std::chrono::steady_clock::now() < until) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    post("providers", "", "providers");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(hvtest::HANG_SEC);
    while (order.size() < 7 && std::chrono::steady_clock::now() < limit) {
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(order.size(), 7u);
    EXPECT_NE(order.back(), "providers:200");
    EXPECT_EQ(std::count(order.begin(), order.end(), "register:200"), 6);
    // A taken address is refused like any failed sign-up, never as "taken".
    auto again = call(base(), "POST", "register", "", R"({"email":"slow0@example.com","password":"another-pw"})");
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.body.find("already has"), std::string::npos);
}

TEST_F(AccountService, BehindTheTrustedProxyEachClientAndEachAccountHasItsOwnLimit) {
    restart({"--trusted-proxy", "127.0.0.1", "--auth-per-minute", "3"});
    auto login = [&](const std::string& forwarded, const std::string& email) {
        const std::string body = R"({"email":")" + email + R"(","password":"12345678"})";
        const std::string got =
            raw_exchange(service->port,
                         "POST /api/index.php?action=login HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                         "X-Forwarded-For: " +
                             forwarded + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n",
                         body);
        return got.substr(9, 3);
    };
    // One client behind the proxy uses up its own attempts...
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login("10.0.0.1", "a@example.com"), "401") << i;
    EXPECT_EQ(login("10.0.0.1", "a@example.com"), "429");
    // ...and a name it writes in front of the proxy's does not buy it more.
    EXPECT_EQ(login("10.0.0.7, 10.0.0.1", "a@example.com"), "429");
    // Another client behind the same proxy is not held up by it.
    EXPECT_EQ(login("10.0.0.2", "b@example.com"), "401");
    // Many addresses guessing at one account stop at the account's own limit.
    int refused = 0;
    for (int i = 0; i < 40; ++i)
        refused += login("10.1.0." + std::to_string(i), "target@example.com") == "429";
    EXPECT_EQ(refused, 10);
}

TEST_F(AccountService, SignInAttemptsAreRateLimitedPerAddress) {
    int refused = 0;
    for (int i = 0; i < 25; ++i) {
        auto r = call(base(), "POST", "login", "", "{\"email\":\"x@example.com\",\"password\":\"12345678\"}");
        if (r.status == 429) ++refused;
    }
    EXPECT_GT(refused, 0);
}

// Replies the game must refuse, through the account's own exchange function.
TEST(AccountReplies, ATokenThatIsNot64HexDigitsIsRefused) {
    hvtest::UserDirOverride dir;
    hvtest::LogCapture quiet;
    const std::vector<std::string> bad = {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g",
                                          std::string(62, 'a') + "\r\n", ""};
    for (const std::string& t : bad) {
        Account acc;
        std::vector<std::pair<std::string, bool>> said;
        acc.message.connect([&](std::string m, bool e) { said.push_back({m, e}); });
        acc.transport = [&](const std::string&, const std::string&, const json&, const std::string&) {
            return std::make_pair(200, json{{"token", t}, {"email", "a@b.cd"}});
        };
        acc.sign_in_email("a@b.cd", "12345678");
        EXPECT_FALSE(acc.signed_in()) << t.size();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), std::make_pair(std::string("Could not sign in. Check your connection."), true));
        EXPECT_FALSE(UserDir::exists(Account::PATH));
    }
}

// A saved sign-in goes only to the service that gave it: set an address of your
// own after using the game's own service and the token stays home.
TEST(AccountReplies, ASavedTokenIsSentOnlyToTheServiceThatGaveIt) {
    hvtest::LogCapture quiet;
    const std::string token(64, 'c');
    struct Case {
        const char* saved_for; // "" for a file from before the service was recorded
        const char* base;
        const char* id;
        bool kept;
    };
    const Case cases[] = {
        {"own", "http://127.0.0.1:40001", Account::OWN_SERVICE, true}, // the own service on another port
        {"own", "https://friends.example.org", "", false},
        {"https://friends.example.org", "https://friends.example.org", "", true},
        {"https://friends.example.org", "http://127.0.0.1:40001", Account::OWN_SERVICE, false},
        {"", "https://friends.example.org", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.saved_for) + " -> " + c.base);
        hvtest::UserDirOverride dir;
        std::string cfg = "[account]\ntoken=\"" + token + "\"\nemail=\"a@b.cd\"\n";
        if (*c.saved_for) cfg += std::string("service=\"") + c.saved_for + "\"\n";
        ASSERT_TRUE(UserDir::write(Account::PATH, cfg));
        Account acc;
        ASSERT_TRUE(acc.set_api_base(c.base));
        acc.service_id = c.id;
        std::vector<std::string> sent;
        acc.transport = [&](const std::string&, const std::string&, const json&, const std::string& t) {
            sent.push_back(t);
            return std::make_pair(500, json::object());
        };
        Journey log;
        log.persist = false;
        acc.setup(&log);
        EXPECT_EQ(acc.signed_in(), c.kept);
        for (const std::string& t : sent)
            EXPECT_EQ(t == token, c.kept);
        EXPECT_FALSE(sent.empty());
    }
}

TEST(AccountReplies, RefusedBeforeAnythingIsSent) {
    hvtest::UserDirOverride dir;
    int sent = 0;
    Account acc;
    std::string said;
    acc.message.connect([&](std::string m, bool) { said = m; });
    acc.transport = [&](const std::string&, const std::string&, const json&, const std::string&) {
        ++sent;
        return std::make_pair(500, json::object());
    };
    acc.sign_in_email("nobody", "12345678");
    EXPECT_EQ(said, "Enter your email address.");
    acc.register_account("a@b.cd", "1234567", "x");
    EXPECT_EQ(said, "The password must be 8 characters or more.");
    EXPECT_EQ(sent, 0);
}

TEST(AccountReplies, AnEmailWithALineBreakIsNeverKept) {
    hvtest::UserDirOverride dir;
    Account acc;
    acc.transport = [&](const std::string&, const std::string& action, const json&, const std::string&) {
        if (action == "login")
            return std::make_pair(200, json{{"token", std::string(64, 'c')}, {"email", "a@b.cd\r\n[account]"}});
        return std::make_pair(500, json::object());
    };
    acc.sign_in_email("a@b.cd", "12345678");
    ASSERT_TRUE(acc.signed_in());
    EXPECT_EQ(acc.email, "a@b.cd");
    std::string cfg;
    ASSERT_TRUE(UserDir::read(Account::PATH, cfg));
    EXPECT_EQ(cfg.find("[account]\n[account]"), std::string::npos);
    EXPECT_EQ(cfg.find('\r'), std::string::npos);
}

TEST(AccountReturn, TakenOnlyWithTheNonceThisDeviceStarted) {
    hvtest::UserDirOverride dir;
    hvtest::LogCapture quiet;
    const std::string tok(64, 'e');
    Account acc;
    // No sign-in started here: a link with a valid token is ignored.
    acc.take_return({{"ak_token", tok}, {"ak_email", "x@y.zz"}});
    EXPECT_FALSE(acc.signed_in());
    const std::string nonce = acc.begin_browser_sign_in();
    ASSERT_EQ(nonce.size(), 64u);
    acc.take_return({{"ak_token", tok}, {"ak_nonce", std::string(64, '0')}});
    EXPECT_FALSE(acc.signed_in());
    acc.take_return({{"ak_token", "ab"}, {"ak_nonce", nonce}});
    EXPECT_FALSE(acc.signed_in());
    std::string said;
    acc.message.connect([&](std::string m, bool) { said = m; });
    acc.take_return({{"ak_error", "Google said no."}});
    EXPECT_EQ(said, "Google said no.");
    acc.take_return({{"ak_token", tok}, {"ak_email", "x@y.zz"}, {"ak_nonce", nonce}});
    EXPECT_TRUE(acc.signed_in());
    EXPECT_EQ(acc.email, "x@y.zz");
    EXPECT_EQ(said, "Signed in as x@y.zz");
    EXPECT_TRUE(acc.pending_nonce().empty());
}

TEST(AccountReturn, FragmentFieldsAreSplitAndDecoded) {
    const auto f = Account::return_fields("#ak_email=a%40b.cd&ak_error=Not%20today%21&bad&x=1=2&=v&ak_token=");
    EXPECT_EQ(f.at("ak_email"), "a@b.cd");
    EXPECT_EQ(f.at("ak_error"), "Not today!");
    EXPECT_EQ(f.count("bad"), 0u);
    EXPECT_EQ(f.count("x"), 0u);
    EXPECT_EQ(f.at(""), "v");
    EXPECT_EQ(f.at("ak_token"), "");
    // A broken escape stays as it came.
    EXPECT_EQ(Account::return_fields("ak_error=100%").at("ak_error"), "100%");
}

TEST(AccountReturn, GoogleSignInComesBackToThePagesOwnPath) {
    const std::string n(64, 'a');
    EXPECT_EQ(Account::google_address("/games/hillvane/index.html", n),
              "/api/oauth.php?provider=google&back=%2Fgames%2Fhillvane%2Findexhtml&nonce=" + n);
    EXPECT_EQ(Account::google_address("/x\"'<>;:?#y", n), "/api/oauth.php?provider=google&back=%2Fxy&nonce=" + n);
    EXPECT_EQ(Account::google_address("", n), "/api/oauth.php?provider=google&back=%2Fhillvane%2F&nonce=" + n);
}

TEST(AccountReturn, ThePageBringsTheSignInBackAndForgetsIt) {
    hvtest::UserDirOverride dir;
    hvtest::LogCapture quiet;
    const std::string tok(64, 'c');
    std::string nonce;
    {
        // The sign-in leaves for the site's pages with the nonce.
        hvtest::PageStandIn page;
        page.answers["location.pathname"] = "/hillvane/";
        Account acc;
        acc.transport = [](const std::string&, const std::string&, const json&, const std::string&) {
            return std::make_pair(200, json{{"google", true}});
        };
        acc.sign_in_google();
        nonce = acc.pending_nonce();
        ASSERT_EQ(nonce.size(), 64u);
        EXPECT_EQ(
            page.count("location.href=" + PageScript::json_string(Account::google_address("/hillvane/", nonce)) + ";"),
            1);
        // The tab keeps the nonce too, before it leaves.
        EXPECT_EQ(
            page.count("sessionStorage.setItem('hillvane_sign_in_nonce'," + PageScript::json_string(nonce) + ");"), 1);
        EXPECT_EQ(page.scripts.back().rfind("location.href=", 0), 0u);
    }
    // The page comes back with the token in its fragment.
    hvtest::PageStandIn page;
    page.answers["location.hash"] = "#ak_token=" + tok + "&ak_email=x%40y.zz&ak_nonce=" + nonce;
    Account acc;
    std::vector<std::string> said;
    acc.message.connect([&](std::string m, bool) { said.push_back(m); });
    acc.transport = [](const std::string&, const std::string& action, const json&, const std::string&) {
        return action == "providers" ? std::make_pair(200, json{{"google", true}})
                                     : std::make_pair(500, json::object());
    };
    acc.setup(nullptr);
    EXPECT_TRUE(acc.signed_in());
    EXPECT_EQ(acc.email, "x@y.zz");
    EXPECT_TRUE(acc.google_available);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "Signed in as x@y.zz");
    // The token leaves the address before anything else can read it.
    EXPECT_EQ(page.count("history.replaceState(null,'',location.pathname+location.search);"), 1);
}

// The saved file had not reached the browser's storage when the page left: the
// tab's own copy of the nonce still lets this sign-in (and only this one) back in.
TEST(AccountReturn, TheTabsCopyOfTheNonceServesWhenTheSavedOneIsLost) {
    hvtest::LogCapture quiet;
    const std::string tok(64, 'c');
    const std::string nonce(64, 'a');
    auto providers = [](const std::string&, const std::string& action, const json&, const std::string&) {
        return action == "providers" ? std::make_pair(200, json{{"google", true}})
                                     : std::make_pair(500, json::object());
    };
    struct Case {
        std::string kept;
        std::string returned;
        bool signed_in;
    };
    const Case cases[] = {
        {nonce, nonce, true},
        {nonce, std::string(64, 'b'), false},
        {"", nonce, false},
        {"not-a-nonce", "not-a-nonce", false},
    };
    for (const Case& c : cases) {
        hvtest::UserDirOverride dir;
        hvtest::PageStandIn page;
        page.answers["location.hash"] = "#ak_token=" + tok + "&ak_nonce=" + c.returned;
        page.answers["sessionStorage.getItem('hillvane_sign_in_nonce')"] = c.kept;
        Account acc;
        acc.transport = providers;
        acc.setup(nullptr);
        EXPECT_EQ(acc.signed_in(), c.signed_in) << c.kept << " / " << c.returned;
        EXPECT_EQ(page.count("sessionStorage.removeItem('hillvane_sign_in_nonce');"), 1);
    }
}

TEST(AccountReturn, NoPageNoGoogle) {
    hvtest::UserDirOverride dir;
    hvtest::LogCapture quiet;
    Account acc;
    acc.transport = [](const std::string&, const std::string&, const json&, const std::string&) {
        return std::make_pair(200, json{{"google", true}});
    };
    std::string said;
    acc.message.connect([&](std::string m, bool) { said = m; });
    acc.setup(nullptr);
    EXPECT_FALSE(acc.google_available);
    acc.sign_in_google();
    EXPECT_EQ(said, "Google sign-in works in the browser version. Here, use your email and password.");
    EXPECT_TRUE(acc.pending_nonce().empty());
    {
        // A page whose address carries no return is left alone.
        hvtest::PageStandIn page;
        page.answers["location.hash"] = "#room=AB12";
        Account other;
        other.transport = acc.transport;
        other.setup(nullptr);
        EXPECT_FALSE(other.signed_in());
        EXPECT_EQ(page.count_having("replaceState"), 0);
    }
}

TEST(AccountAddress, HttpsExceptForThisMachine) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://hillvane.games", true},
        {"https://accounts.example.org:8443/x", true},
        {"http://localhost:8080", true},
        {"http://127.0.0.1:9", true},
        {"http://[::1]:9", true},
        {"http://example.org", false},
        {"http://localhost.evil.org", false},
        {"http://localhost@evil.org", false},
        {"ftp://example.org", false},
        {"https://", false},
        {"https://a.org\r\nX: y", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Account::base_ok(c.url), c.ok) << c.url;
    hvtest::LogCapture quiet;
    Account acc;
    EXPECT_FALSE(acc.set_api_base("http://example.org"));
    EXPECT_EQ(acc.api_base(), "");
}

TEST(AccountReplies, TheAutomaticPushWaitsNinetySecondsOfADirtyLog) {
    hvtest::UserDirOverride dir;
    Journey log;
    log.persist = false;
    Account acc;
    acc.persist = false;
    std::vector<std::string> sent;
    acc.transport = [&](const std::string&, const std::string& action, const json&, const std::string&) {
        sent.push_back(action);
        return std::make_pair(200, json::object());
    };
    acc.journey = &log;
    acc.token = std::string(64, 'b');
    log.dirty = true;
    acc.process(60.0);
    EXPECT_TRUE(sent.empty());
    acc.process(31.0);
    ASSERT_EQ(sent, std::vector<std::string>{"save_put"});
    EXPECT_FALSE(log.dirty);
    // A clean log is not sent again, however long the drive.
    acc.process(200.0);
    EXPECT_EQ(sent.size(), 1u);
}

TEST(AccountReplies, AFailedPushIsSaidOnceUntilAskedAndEndlessConflictsStop) {
    hvtest::UserDirOverride dir;
    Journey log;
    log.persist = false;
    Account acc;
    acc.persist = false;
    int put_status = 503, puts = 0;
    acc.transport = [&](const std::string&, const std::string& action, const json&, const std::string&) {
        if (action == "save_put") {
            ++puts;
            return std::make_pair(put_status, json{{"version", 4}});
        }
        // The account's copy is always older than this device's log.
        return std::make_pair(200, json{{"save", nullptr}, {"version", 3}});
    };
    std::vector<std::pair<std::string, bool>> said;
    acc.message.connect([&](std::string m, bool e) { said.push_back({m, e}); });
    acc.journey = &log;
    acc.token = std::string(64, 'b');
    log.dirty = true;
    acc.push();
    acc.push();
    EXPECT_TRUE(acc.unsynced);
    EXPECT_TRUE(log.dirty);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], std::make_pair(std::string(Account::NOT_SYNCED), true));
    // Asking to save says it again after the account's "loaded".
    acc.pull(true);
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[1].first, "Travel log loaded from your account.");
    EXPECT_EQ(said[2].first, Account::NOT_SYNCED);
    // A service that always has a newer copy: a few merges, then the push gives up
    // for now and the log waits, not synced.
    put_status = 409;
    puts = 0;
    acc.push();
    EXPECT_EQ(puts, 4);
    EXPECT_TRUE(acc.unsynced);
    EXPECT_TRUE(log.dirty);
    // The next push merges afresh rather than giving up at once.
    puts = 0;
    acc.push();
    EXPECT_EQ(puts, 4);
    // A push that lands clears it.
    put_status = 200;
    acc.push();
    EXPECT_FALSE(acc.unsynced);
    EXPECT_FALSE(log.dirty);
}
