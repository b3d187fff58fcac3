// The game's own service: started beside the game on a loopback port, shared by
// every game of the player, gone with the last of them; its update folder; and
// that a game with no address and no service asks nothing of anyone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/UserDir.h"
#include "engine/net/HttpRequest.h"
#include "engine/platform/LocalService.h"
#include "game/economy/Account.h"
#include "game/online/MultiplayerClient.h"
#include "game/update/Updater.h"

using namespace hv;

namespace {

// Generous: only a hang (or a very busy sanitizer build) reaches it.
constexpr double LIMIT_SEC = 40.0;

// Polls the condition every 5 ms. The condition also does the work: callers pump their clients or
// the request inside it, so nothing advances between calls. It should therefore be cheap and fit
// to run many times.
bool wait_for(const std::function<bool()>& done) {
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < LIMIT_SEC) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last call after the deadline, so a condition that came true during the final sleep still
    // counts.
    return done();
}

// A process that has ended (a zombie not yet reaped counts as ended).
bool process_gone(long pid) {
    int st = 0;
    // This succeeds, and reaps the process, only for an ended child of this process. For any other
    // pid waitpid fails and /proc decides.
    if (::waitpid(static_cast<pid_t>(pid), &st, WNOHANG) == pid) return true;
    std::string stat;
    // Signal 0 delivers nothing and only asks whether the pid can be signalled.
    if (!Files::read("/proc/" + std::to_string(pid) + "/stat", stat)) return ::kill(static_cast<pid_t>(pid), 0) != 0;
    // The program name stands in parentheses and may itself hold spaces or a ')', so the search
    // runs from the end. In "123 (name) Z 1" the state letter is two characters past the last ')'.
    // A line too short to hold one counts as ended.
    const size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
}

// Turns the callback request into a blocking call by polling until the answer arrives. The
// callback writes to locals by reference, so it must run while this function waits. A request that
// is refused at once returns a default Response.
HttpRequest::Response http_get(const std::string& url) {
    HttpRequest http;
    HttpRequest::Response got;
    bool done = false;
    HttpRequest::Options o;
    // Shorter than LIMIT_SEC, so the request's own timeout can be reported before the wait gives
    // up.
    o.timeout_sec = 20.0;
    if (http.request(url, o, [&](const HttpRequest::Response& r) {
            got = r;
            done = true;
        }) < 0)
        return got;
    wait_for([&] {
        http.poll();
        return done;
    });
    return got;
}

// A request written by hand, as a hostile client would, so nothing tidies the path first.
int raw_get_status(int port, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // "Connection: close" asks the server to end the connection after its reply, which is what
    // lets the read loop below finish.
    const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, req.data(), req.size(), 0) != static_cast<ssize_t>(req.size())) {
        ::close(fd);
        return -1;
    }
    std::string reply;
    char buf[4096];
    ssize_t n;
    // Stops at the end of the connection, on an error, or once a million bytes have been gathered.
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0 && reply.size() < 1000000)
        reply.append(buf, static_cast<size_t>(n));
    ::close(fd);
    // 0 means a reply that is not HTTP/1.1 and -1 a failed connect or send, so neither can pass
    // for a real status.
    if (reply.rfind("HTTP/1.1 ", 0) != 0) return 0;
    // The prefix is 9 characters long and atoi stops at the space: "HTTP/1.1 404 Not Found" gives
    // 404.
    return std::atoi(reply.c_str() + 9);
}

// Both members outlive the test body, so the services declared in a test are destroyed before the
// folder override and the log capture.
class OwnService : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access((std::string(HV_BUILD_DIR) + "/hillvane-server").c_str(), X_OK) != 0)
            GTEST_SKIP() << "build/hillvane-server was not built";
    }
    hvtest::UserDirOverride user;
    hvtest::LogCapture quiet;
};

TEST_F(OwnService, StartsBesideTheGameAndServesTheAccountAndTheRooms) {
    LocalService own; // the program beside this one: build/hillvane-server
    ASSERT_TRUE(own.start()) << own.error();
    EXPECT_TRUE(own.started_here());
    const std::string base = "http://127.0.0.1:" + std::to_string(own.port());
    EXPECT_EQ(own.http_base(), base);
    EXPECT_EQ(own.relay_url(), "ws://127.0.0.1:" + std::to_string(own.port()) + "/ws");
    EXPECT_EQ(own.update_url(), base + "/hillvane/update/version.json");
    // Its files stay in the per-user folder.
    EXPECT_TRUE(UserDir::exists("service/accounts.db"));
    EXPECT_TRUE(Files::is_dir(UserDir::path(LocalService::updates_folder())));

    const HttpRequest::Response providers = http_get(base + "/api/index.php?action=providers");
    EXPECT_EQ(providers.status, 200);
    json j;
    ASSERT_TRUE(Json::parse(providers.body, j));
    // Compares the whole object, so an extra provider would fail here too.
    EXPECT_EQ(j, json({{"google", false}}));

    MultiplayerClient host;
    host.server_url = own.relay_url();
    host.player_name = "Asha";
    host.create_room(false, "");
    ASSERT_TRUE(wait_for([&] {
        host.update(1.0 / 60.0);
        return host.in_room();
    }));
    MultiplayerClient guest;
    guest.server_url = own.relay_url();
    guest.player_name = "Dev";
    // The code and key are read only after in_room() holds for the host.
    guest.join_room(host.room_code, host.room_key);
    // Both clients are pumped in one loop, because the guest may be in the room before the host
    // has counted it.
    ASSERT_TRUE(wait_for([&] {
        host.update(1.0 / 60.0);
        guest.update(1.0 / 60.0);
        return guest.in_room() && host.player_count() == 2;
    }));
    EXPECT_EQ(guest.room_code, host.room_code);
}

TEST_F(OwnService, TwoGamesShareOneServiceThatEndsWithTheLastOfThem) {
    LocalService first, second;
    ASSERT_TRUE(first.start()) << first.error();
    ASSERT_TRUE(second.start()) << second.error();
    EXPECT_TRUE(first.started_here());
    EXPECT_FALSE(second.started_here());
    EXPECT_EQ(second.port(), first.port());
    // Kept in a local because it is needed after both games have stopped.
    const long pid = first.pid();
    EXPECT_EQ(second.pid(), pid);

    // The game that started it quits: the other still rides on it.
    first.stop();
    MultiplayerClient c;
    c.server_url = second.relay_url();
    c.create_room(false, "");
    ASSERT_TRUE(wait_for([&] {
        c.update(1.0 / 60.0);
        return c.in_room();
    }));
    // The room was made after the first game stopped, and by the same process: the pid is
    // unchanged.
    EXPECT_FALSE(process_gone(pid));
    c.leave();
    second.stop();
    // The end is waited for, not checked at once, since the service is a separate process that
    // needs time to exit.
    EXPECT_TRUE(wait_for([&] { return process_gone(pid); }));

    // Its port file now names a service that is gone: the next game starts its own.
    LocalService third;
    ASSERT_TRUE(third.start()) << third.error();
    EXPECT_TRUE(third.started_here());
    EXPECT_NE(third.pid(), pid);
    EXPECT_EQ(http_get(third.http_base() + "/api/index.php?action=providers").status, 200);
}

// SIGKILL gives the game no chance to run stop() or a destructor, so the service has to end
// without being told. A forked child plays the game, and a pipe carries the service's pid back to
// the test.
TEST_F(OwnService, DoesNotOutliveAGameThatCrashed) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        // The game: starts its service, says which it is, and hangs until killed.
        ::close(report[0]);
        LocalService own;
        // 0 reports a failed start, which the parent's check on pid turns into a test failure.
        long pid = own.start() ? own.pid() : 0;
        // _exit leaves at once, without running the copied test program's exit handlers or
        // flushing its buffers a second time.
        if (::write(report[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    long pid = 0;
    // The parent has closed its own write end, so if the child dies before writing, this read
    // returns 0 instead of blocking.
    ASSERT_EQ(::read(report[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    ::close(report[0]);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(process_gone(pid));
    ::kill(game, SIGKILL);
    int st = 0;
    ::waitpid(game, &st, 0);
    // The service was started by the forked game and is not a child of this process, so
    // process_gone judges it by /proc.
    EXPECT_TRUE(wait_for([&] { return process_gone(pid); }));
}

TEST_F(OwnService, ServesTheUpdateFolderAndNothingOutsideIt) {
    const std::string updates = UserDir::path(LocalService::updates_folder());
    ASSERT_TRUE(Files::make_dirs(updates));
    const std::string manifest = R"({"signed":{"linux":{"build":7}},"sig":"00"})";
    std::string pack(70000, '\0');
    // 131 is odd, so every run of 256 bytes holds each byte value once, zeros included; i = 2
    // gives 262 & 255 = 6. A transfer that treats the pack as text or cuts it short would show.
    for (size_t i = 0; i < pack.size(); ++i)
        pack[i] = static_cast<char>((i * 131) & 0xff);
    ASSERT_TRUE(Files::write_atomic(updates + "/version.json", manifest));
    ASSERT_TRUE(Files::write_atomic(updates + "/game-7.pck", pack));
    ASSERT_TRUE(Files::write_atomic(updates + "/.hidden", "x"));
    // The file must really exist, or a 404 for it would prove nothing.
    ASSERT_TRUE(UserDir::write("service/secret.txt", "not for the network"));
    // The link has an ordinary pack name inside the folder; only its target lies outside.
    ASSERT_EQ(::symlink(UserDir::path("service/secret.txt").c_str(), (updates + "/link.pck").c_str()), 0);

    LocalService own;
    ASSERT_TRUE(own.start()) << own.error();
    // What the updater asks for: the manifest (with its cache-breaking query) and the pack beside it.
    const HttpRequest::Response m = http_get(own.update_url() + "?t=1800000000");
    EXPECT_EQ(m.status, 200);
    EXPECT_EQ(m.body, manifest);
    const HttpRequest::Response p = http_get(own.http_base() + "/hillvane/update/game-7.pck");
    EXPECT_EQ(p.status, 200);
    // A plain comparison keeps a failure from printing 70000 bytes.
    EXPECT_TRUE(p.body == pack);

    struct Case {
        const char* target;
        int status;
    };
    // The first case is the control: it shows that a handwritten request can get a 200, so the
    // 404s come from the targets. The others try parent folders plain, percent-encoded and with
    // backslashes, an absolute path, a hidden file, a link, the folder itself and an absent file.
    const Case cases[] = {
        {"/hillvane/update/version.json", 200},
        {"/hillvane/update/../secret.txt", 404},
        {"/hillvane/update/%2e%2e/secret.txt", 404},
        {"/hillvane/update/..%2fsecret.txt", 404},
        {"/hillvane/update//etc/passwd", 404},
        {"/hillvane/update/.hidden", 404},
        {"/hillvane/update/link.pck", 404},
        {"/hillvane/update/", 404},
        {"/hillvane/update/missing.pck", 404},
        {"/hillvane/update/a\\..\\secret.txt", 404},
        {"/service/secret.txt", 404},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raw_get_status(own.port(), c.target), c.status) << c.target;
}

// None of the three clients is polled or updated here, so whatever the slots receive was sent
// during the call itself. That is why each slot is connected first.
TEST(NoService, NoAddressMeansNothingIsAskedOfAnyone) {
    hvtest::UserDirOverride user;
    hvtest::LogCapture quiet;
    // A service still current in this process could supply an address, so the test first makes
    // sure there is none.
    ASSERT_EQ(LocalService::current(), nullptr);
    // The account answers at once, as if the service could not be reached, and
    // has nothing in flight.
    Account acc;
    acc.persist = false;
    EXPECT_EQ(acc.api_base(), "");
    std::vector<std::string> said;
    acc.message.connect([&](std::string text, bool) { said.push_back(text); });
    acc.sign_in_email("asha@example.org", "lake-view-2026");
    EXPECT_FALSE(acc.busy);
    EXPECT_FALSE(acc.signed_in());
    EXPECT_FALSE(said.empty());

    MultiplayerClient mp;
    EXPECT_EQ(mp.server_url, "");
    std::string why;
    mp.connect_failed.connect([&](const std::string& w) { why = w; });
    mp.quick_join();
    EXPECT_EQ(why, "No relay address is set");
    EXPECT_EQ(mp.phase, MultiplayerClient::Phase::OFFLINE);

    Updater u;
    EXPECT_EQ(u.url, "");
    std::string kind;
    u.checked.connect([&](std::string k) { kind = k; });
    u.check();
    EXPECT_EQ(kind, "error");
    EXPECT_FALSE(u.busy());
}

} // namespace
