/*
 * Runs the HTTP client against a loopback server and checks results, bodies, progress and files
 * without an outside network. The route function picks each reply from the request target, while
 * Client starts requests and stores what its callbacks deliver. The tests poll the client until
 * enough answers are in or a time limit passes. The last test serves the same routes over TLS with
 * its own certificate.
 */
#include <gtest/gtest.h>

#include <memory>

#include "NetTestUtil.h"
#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/Sha256.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestCertificate.h"

using hv::HttpRequest;
using hvtest::LoopbackHttpServer;

namespace {

// Makes bytes that depend on their position. The low byte of i * 131 takes 256 different values
// before it repeats, and the xor with i >> 9 changes the pattern every 512 bytes: byte 0 is 0,
// byte 1 is 131 and byte 512 is 1. The whole pattern starts again after 128 KiB.
std::string big_body(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return s;
}

const std::string BIG = big_body(6u << 20);

LoopbackHttpServer::Reply route(const LoopbackHttpServer::Request& r) {
    LoopbackHttpServer::Reply rep;
    if (r.target.rfind("/echo", 0) == 0) {
        // Looked up in lower case although the tests send "X-Ride". A missing header leaves its
        // field empty, as in "PUT|/echo/put||lake"; at() alone would throw.
        auto h = r.headers.count("x-ride") ? r.headers.at("x-ride") : "";
        rep.body = r.method + "|" + r.target + "|" + h + "|" + r.body;
        rep.headers.push_back({"Content-Type", "text/plain"});
    } else if (r.target == "/slow") {
        rep.delay_sec = 3.0;
        rep.body = "late";
    } else if (r.target == "/big") {
        rep.body = BIG;
        rep.chunk = 256 * 1024;
    } else if (r.target == "/trickle") {
        rep.body = BIG;
        rep.chunk = 16 * 1024;
        // 6 MiB in pieces of 16 KiB makes 384 pieces, so the gaps add up to over 7 seconds, long
        // enough to cancel a download under way.
        rep.chunk_gap_sec = 0.02;
    } else if (r.target == "/nolength") {
        rep.body = std::string(100000, 'x');
        rep.announce_length = false;
    } else {
        rep.status = 404;
        rep.body = "no such page";
    }
    return rep;
}

// The callbacks hold a pointer to this object, so it must not be moved or go away while they can
// still be called.
struct Client {
    HttpRequest http;
    std::vector<HttpRequest::Response> done;
    std::vector<std::pair<long long, long long>> progress;

    int start(const std::string& url, const HttpRequest::Options& o) {
        return http.request(
            url, o, [this](const HttpRequest::Response& r) { done.push_back(r); },
            [this](long long d, long long t) {
                progress.push_back({d, t});
            });
    }
    // n is the total number of answers stored since the Client was made, not the number still to
    // come.
    bool wait(size_t n, double sec = hvtest::HANG_SEC) {
        return hvtest::poll_until([this] { http.poll(); }, [&] { return done.size() >= n; }, sec);
    }
};

// Each test gets a new server and folder, so server.requests() lists that test's requests alone.
class HttpRequestTest : public ::testing::Test {
protected:
    LoopbackHttpServer server{route};
    hvtest::TempDir dir;
};

} // namespace

TEST_F(HttpRequestTest, GetAndPostCarryHeadersAndBodies) {
    Client run;
    HttpRequest::Options get;
    get.headers = {"X-Ride: Bhowali"};
    HttpRequest::Options post;
    post.method = "POST";
    post.headers = {"X-Ride: Nainital", "Content-Type: application/json"};
    post.body = std::string("{\"journey\":") + std::string(5000, '7') + "}"; // long enough that curl would "Expect"
    HttpRequest::Options put;
    put.method = "PUT";
    put.body = "lake";
    // All three in flight at once.
    ASSERT_GT(run.start(server.url("/echo?action=me"), get), 0);
    ASSERT_GT(run.start(server.url("/echo/post"), post), 0);
    ASSERT_GT(run.start(server.url("/echo/put"), put), 0);
    // A request counts as in flight from its start, before the first poll.
    EXPECT_EQ(run.http.in_flight(), 3u);
    ASSERT_TRUE(run.wait(3));
    // The three answers may come in any order, so they are keyed by the method, which the echo
    // puts before the first bar.
    std::map<std::string, std::string> bodies;
    for (auto& r : run.done) {
        EXPECT_EQ(r.result, HttpRequest::OK) << r.message;
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.ok());
        bodies[r.body.substr(0, r.body.find('|'))] = r.body;
    }
    EXPECT_EQ(bodies["GET"], "GET|/echo?action=me|Bhowali|");
    EXPECT_EQ(bodies["POST"], "POST|/echo/post|Nainital|" + post.body);
    EXPECT_EQ(bodies["PUT"], "PUT|/echo/put||lake");
    EXPECT_EQ(run.http.in_flight(), 0u);
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    for (auto& s : seen) {
        if (s.method == "POST") {
            EXPECT_EQ(s.headers["content-type"], "application/json");
        }
    }
}

TEST_F(HttpRequestTest, FailuresArriveAsResultCodes) {
    // The result says whether the exchange worked, the status what the server answered. A 404 is
    // therefore a complete exchange with result OK, though ok() is false; without an answer the
    // status stays 0. "/slow" replies after 3 seconds, well past the limit of 0.3.
    struct Case {
        std::string url;
        double timeout;
        HttpRequest::Result result;
        int status;
    } cases[] = {
        {server.url("/missing"), 0.0, HttpRequest::OK, 404},
        {server.url("/slow"), 0.3, HttpRequest::TIMEOUT, 0},
        {"http://127.0.0.1:" + std::to_string(hvtest::unused_loopback_port()) + "/", 0.0, HttpRequest::CANT_CONNECT, 0},
    };
    for (auto& c : cases) {
        Client run;
        HttpRequest::Options o;
        o.timeout_sec = c.timeout;
        ASSERT_GT(run.start(c.url, o), 0);
        ASSERT_TRUE(run.wait(1)) << c.url;
        EXPECT_EQ(run.done[0].result, c.result) << c.url << ": " << run.done[0].message;
        EXPECT_EQ(run.done[0].status, c.status) << c.url;
        EXPECT_FALSE(run.done[0].ok());
        // The message explains a failed exchange only, so the 404 comes without one.
        EXPECT_EQ(run.done[0].message.empty(), c.result == HttpRequest::OK);
    }
}

TEST_F(HttpRequestTest, RequestsThatCannotStartSayWhyAndNeverCallBack) {
    // Each row has one thing wrong: the scheme, the address, the method, the header or the
    // download folder. Line breaks in a method or header have to be refused, since they would end
    // the line and add others to the request.
    struct Case {
        std::string url;
        std::string method;
        std::string header;
        std::string download;
    } cases[] = {
        {"ftp://127.0.0.1/x", "GET", "", ""},
        {"file:///etc/passwd", "GET", "", ""},
        {"not an address", "GET", "", ""},
        {server.url("/echo"), "get", "", ""},
        {server.url("/echo"), "GET /x HTTP/1.0\r\n", "", ""},
        {server.url("/echo"), "GET", "X-Evil: a\r\nX-Injected: b", ""},
        {server.url("/echo"), "GET", "no colon", ""},
        {server.url("/echo"), "GET", "", dir.file("no/such/folder/file.bin")},
    };
    for (auto& c : cases) {
        Client run;
        HttpRequest::Options o;
        o.method = c.method;
        // An empty string in the table stands for no header. Added as a header it would lack a
        // colon, and the row could be refused for the wrong reason.
        if (!c.header.empty()) o.headers.push_back(c.header);
        o.download_path = c.download;
        EXPECT_EQ(run.start(c.url, o), -1) << c.url << " " << c.method << " " << c.header;
        EXPECT_FALSE(run.http.last_error().empty());
        // Gives a wrongly queued callback the chance to show itself before the check.
        run.http.poll();
        EXPECT_TRUE(run.done.empty());
        EXPECT_EQ(run.http.in_flight(), 0u);
    }
    // The refusals come before anything is sent: the server shared by these rows saw no request.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpRequestTest, DownloadStreamsToFileWithProgress) {
    Client run;
    HttpRequest::Options o;
    o.download_path = dir.file("game-7.pck.part");
    ASSERT_GT(run.start(server.url("/big"), o), 0);
    ASSERT_TRUE(run.wait(1));
    const auto& r = run.done[0];
    EXPECT_EQ(r.result, HttpRequest::OK) << r.message;
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.empty()) << "a streamed body is not kept in memory";
    // Counts the bytes that arrived, even though they went to the file and the body is empty.
    EXPECT_EQ(r.received, static_cast<long long>(BIG.size()));
    EXPECT_EQ(r.total, static_cast<long long>(BIG.size()));
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(run.progress.back().first, static_cast<long long>(BIG.size()));
    EXPECT_EQ(run.progress.back().second, static_cast<long long>(BIG.size()));
    // Progress must rise strictly, so a report that repeats the previous byte count fails too.
    for (size_t i = 1; i < run.progress.size(); ++i)
        EXPECT_GT(run.progress[i].first, run.progress[i - 1].first);
    std::string hex;
    // The file is read with no further poll, so it has to be completely written by the time the
    // answer is delivered.
    ASSERT_TRUE(hv::Sha256::file_hex(o.download_path, hex));
    EXPECT_EQ(hex, hv::Sha256::hash_hex(BIG));
}

TEST_F(HttpRequestTest, UnannouncedLengthCountsAsMinusOne) {
    Client run;
    HttpRequest::Options o;
    o.download_path = dir.file("x.bin");
    ASSERT_GT(run.start(server.url("/nolength"), o), 0);
    ASSERT_TRUE(run.wait(1));
    EXPECT_EQ(run.done[0].result, HttpRequest::OK);
    // An unknown total is -1, which keeps it apart from an announced length of 0; the progress
    // reports carry the same value.
    EXPECT_EQ(run.done[0].total, -1);
    ASSERT_FALSE(run.progress.empty());
    EXPECT_EQ(run.progress.back(), std::make_pair(100000LL, -1LL));
    EXPECT_EQ(hv::Files::size(o.download_path), 100000);
}

TEST_F(HttpRequestTest, CancelledDownloadLeavesNoFileAndNoAnswer) {
    Client run;
    HttpRequest::Options o;
    o.download_path = dir.file("game-8.pck.part");
    const int id = run.start(server.url("/trickle"), o);
    ASSERT_GT(id, 0);
    // Waits for progress instead of an answer, so that the cancel hits a transfer that has begun
    // and already has its file.
    ASSERT_TRUE(hvtest::poll_until([&] { run.http.poll(); }, [&] { return !run.progress.empty(); }));
    EXPECT_LT(run.progress.back().first, static_cast<long long>(BIG.size()));
    EXPECT_TRUE(hv::Files::exists(o.download_path));
    EXPECT_TRUE(run.http.cancel(id));
    // The id is spent after the first cancel, so a second one reports false.
    EXPECT_FALSE(run.http.cancel(id));
    EXPECT_FALSE(hv::Files::exists(o.download_path));
    for (int i = 0; i < 20; ++i)
        run.http.poll();
    EXPECT_TRUE(run.done.empty());
    EXPECT_EQ(run.http.in_flight(), 0u);
}

TEST_F(HttpRequestTest, FailedDownloadAndOversizedAnswerCleanUp) {
    Client run;
    HttpRequest::Options to_file;
    to_file.download_path = dir.file("dead.part");
    // Bounds the wait in case the unused port doesn't refuse the connection at once.
    to_file.connect_timeout_sec = 2.0;
    HttpRequest::Options small;
    small.max_body = 1000;
    run.start("http://127.0.0.1:" + std::to_string(hvtest::unused_loopback_port()) + "/pack", to_file);
    run.start(server.url("/big"), small);
    ASSERT_TRUE(run.wait(2));
    // The two requests can finish in either order, so the result tells them apart.
    for (auto& r : run.done) {
        if (r.result == HttpRequest::BODY_TOO_LARGE) {
            EXPECT_TRUE(r.body.empty());
        } else {
            EXPECT_EQ(r.result, HttpRequest::CANT_CONNECT);
        }
    }
    EXPECT_FALSE(hv::Files::exists(to_file.download_path));
}

TEST_F(HttpRequestTest, CallbacksMayStartRequestsAndDropTheClient) {
    auto http = std::make_unique<HttpRequest>();
    int second = -1;
    bool second_done = false;
    http->get(server.url("/echo/1"), [&](const HttpRequest::Response&) {
        // Starts a request from inside a callback, and so while poll() is still running on the
        // same client.
        second = http->get(server.url("/echo/2"), [&](const HttpRequest::Response& r) {
            // Read and stored before the reset, which may destroy the response and this very
            // lambda along with the client.
            second_done = r.ok();
            http.reset(); // dropping the client from its own callback is fine
        });
    });
    ASSERT_TRUE(hvtest::poll_until(
        [&] {
            // The inner callback empties the pointer, so a later round of polling must not go
            // through it.
            if (http) http->poll();
        },
        [&] { return second_done; }));
    EXPECT_GT(second, 0);
    EXPECT_FALSE(http);
}

TEST_F(HttpRequestTest, SecretsNeverReachTheLog) {
    hvtest::LogCapture log;
    Client run;
    HttpRequest::Options o;
    o.method = "POST";
    o.headers = {"Authorization: Bearer tok-SECRET-123"};
    o.body = "{\"password\":\"pw-SECRET-456\"}";
    // One request gets an answer and the other can't connect, so both the normal and the error
    // path are searched for the secrets.
    run.start(server.url("/missing"), o);
    run.start("http://127.0.0.1:" + std::to_string(hvtest::unused_loopback_port()) + "/", o);
    ASSERT_TRUE(run.wait(2));
    for (auto& r : run.done)
        EXPECT_EQ(r.message.find("SECRET"), std::string::npos);
    EXPECT_FALSE(log.contains("SECRET"));
}

// Doesn't use the fixture, whose server is made without a certificate.
TEST(HttpRequestTls, HttpsChecksTheCertificateAndName) {
    hvtest::TestCertificate cert;
    hvtest::TempDir dir;
    ASSERT_TRUE(dir.write("ca.pem", cert.cert_pem));
    LoopbackHttpServer server(route, 2 * hvtest::HANG_SEC, cert.cert_pem, cert.key_pem);
    // The same server answers under both hosts, so the first and last rows differ only in the name
    // that the certificate is checked against.
    struct Case {
        std::string host;
        bool trust;
        HttpRequest::Result result;
    } cases[] = {
        {"localhost", true, HttpRequest::OK},
        {"localhost", false, HttpRequest::TLS_ERROR}, // unknown issuer
        {"127.0.0.1", true, HttpRequest::TLS_ERROR},  // trusted, but made out to another name
    };
    for (auto& c : cases) {
        Client run;
        HttpRequest::Options o;
        o.timeout_sec = 5.0;
        // The server's own certificate serves as the trusted authority; without this option its
        // issuer is unknown and the connection must fail.
        if (c.trust) o.ca_file = dir.file("ca.pem");
        ASSERT_GT(run.start(server.url("/echo/tls", c.host), o), 0);
        ASSERT_TRUE(run.wait(1));
        EXPECT_EQ(run.done[0].result, c.result) << c.host << " " << run.done[0].message;
        if (c.result == HttpRequest::OK) {
            EXPECT_EQ(run.done[0].body, "GET|/echo/tls||");
        }
    }
}
