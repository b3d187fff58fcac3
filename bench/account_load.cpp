// The account service under load: 200 clients on loopback, each pushing its
// travel log and pulling it back as fast as the service answers, for 30 s (3 s
// with HV_BENCH_SHORT=1). Reports requests per second and the p99 latency, then
// checks that every client's last push is what the service hands back.
// Needs build/hillvane-server; run build/bench/account_load from the build tree.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../tests/support/AccountService.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/net/HttpRequest.h"

using namespace hv;
using Clock = std::chrono::steady_clock;

namespace {

// Each client keeps one request in flight, so this is also the most requests open at once.
constexpr int CLIENTS = 200;

// What one client remembers between its requests. The two counters differ only while a push is
// unanswered or after one has failed: with pushed at 4 the next push carries 5, and pushed becomes
// 5 only on a good answer. After a failure it stays at 4, and 5 is sent again.
struct Client {
    std::string token;
    int64_t pushed = 0;   // the last counter the service confirmed
    int64_t sending = 0;  // the counter of the push in flight
    bool pulling = false; // the next request is a pull
};

} // namespace

int main(int argc, char** argv) {
    // The variable is tested for null before it becomes a string, and a value other than 1 leaves
    // the full 30 s.
    const bool short_run = std::getenv("HV_BENCH_SHORT") && std::string(std::getenv("HV_BENCH_SHORT")) == "1";
    const double seconds = short_run ? 3.0 : 30.0;
    std::string exe = argc > 1 ? argv[1] : std::string(HV_BUILD_DIR) + "/hillvane-server";
    const std::string db = std::string(HV_BUILD_DIR) + "/bench/account_load.db";
    // Each run registers the same email addresses, so it has to start without an earlier run's
    // accounts. The -wal and -shm files go too, as they belong to the same database.
    Files::remove(db);
    Files::remove(db + "-wal");
    Files::remove(db + "-shm");
    // All the clients share the loopback address, so the limits are set far above what one address
    // would normally need.
    hvtest::AccountService service(
        exe, db, {"--weak-hash-for-tests", "--auth-per-minute", "100000", "--max-per-address", "100000"});
    if (!service.running()) {
        std::fprintf(stderr, "account_load: %s did not start\n", exe.c_str());
        return 1;
    }
    const std::string base = service.base() + "/api/index.php?action=";
    HttpRequest http;
    std::vector<Client> clients(CLIENTS);

    // An empty token leaves out the Authorization header, as registering needs, and a body is used
    // only for POST.
    auto options = [](const std::string& method, const std::string& token, const std::string& body) {
        HttpRequest::Options o;
        o.method = method;
        o.timeout_sec = 30.0;
        o.headers.push_back("Accept: application/json");
        if (!token.empty()) o.headers.push_back("Authorization: Bearer " + token);
        if (method == "POST") {
            o.headers.push_back("Content-Type: application/json");
            o.body = body;
        }
        return o;
    };

    // Accounts first: one per client.
    int ready = 0, failed = 0;
    for (int i = 0; i < CLIENTS; ++i) {
        json body = {
            {"email", "rider" + std::to_string(i) + "@bench.test"}, {"password", "bench-pass-1"}, {"name", "r"}};
        // The index is captured by value because the loop has moved on by the time the answer
        // comes.
        http.request(base + "register", options("POST", "", Json::dump(body)), [&, i](const HttpRequest::Response& r) {
            json j;
            if (r.ok() && Json::parse(r.body, j)) clients[i].token = Json::str(j, "token");
            // A refused request or an unreadable answer leaves the token empty, so this one length
            // test sorts every outcome into ready or failed.
            if (clients[i].token.size() == 64)
                ++ready;
            else
                ++failed;
        });
    }
    while (ready + failed < CLIENTS)
        http.poll();
    if (failed) {
        std::fprintf(stderr, "account_load: %d accounts could not be made\n", failed);
        return 1;
    }

    std::vector<double> latencies;
    // Room is taken up front so that the first 200000 samples cause no reallocation inside the
    // timed run.
    latencies.reserve(200000);
    int errors = 0;
    bool running = true;
    const Clock::time_point start = Clock::now();
    // Sends one request for client i, and its answer calls this again, so pushes and pulls
    // alternate until running turns false. It is a std::function because the lambda has to call
    // itself by name. The callbacks hold references to it and to the locals here, so every request
    // must be answered before they go out of scope.
    std::function<void(int)> next = [&](int i) {
        if (!running) return;
        Client& c = clients[i];
        const Clock::time_point t0 = Clock::now();
        if (c.pulling) {
            http.request(base + "save_get&game=hillvane", options("GET", c.token, ""),
                         [&, i, t0](const HttpRequest::Response& r) {
                             // Failed requests are timed as well, so they count in the request
                             // total and the percentiles.
                             latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                             if (!r.ok()) ++errors;
                             clients[i].pulling = false;
                             next(i);
                         });
        } else {
            // The trip count doubles as a serial number for the push: after 4 confirmed pushes the
            // log says 5 trips and 5000 m.
            c.sending = c.pushed + 1;
            json log = {{"trips", c.sending}, {"total_m", 1000.0 * static_cast<double>(c.sending)}};
            json body = {{"game", "hillvane"}, {"save", {{"journey", log}}}};
            http.request(base + "save_put", options("POST", c.token, Json::dump(body)),
                         [&, i, t0](const HttpRequest::Response& r) {
                             latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                             if (r.ok())
                                 clients[i].pushed = clients[i].sending;
                             else
                                 ++errors;
                             // A pull follows even a failed push, which keeps the mix of requests
                             // even.
                             clients[i].pulling = true;
                             next(i);
                         });
        }
    };
    for (int i = 0; i < CLIENTS; ++i)
        next(i);
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds)
        http.poll();
    // Answers still on their way are recorded but start nothing new. Draining them before the
    // check matters, since a late answer may still raise a client's pushed counter.
    running = false;
    while (http.in_flight() > 0)
        http.poll();
    // Taken after the drain, because the drained requests are in the total that is divided by this
    // time.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    // Nothing lost: each client's last confirmed push is what the service keeps.
    int lost = 0, checked = 0;
    for (int i = 0; i < CLIENTS; ++i) {
        http.request(base + "save_get&game=hillvane", options("GET", clients[i].token, ""),
                     [&, i](const HttpRequest::Response& r) {
                         json j;
                         // Counters start at 0, so -1 can't match one: a failed request or a
                         // missing save counts as lost, even for a client with no confirmed push.
                         int64_t trips = -1;
                         if (r.ok() && Json::parse(r.body, j) && j.contains("save") && j["save"].is_object())
                             trips = Json::integer(j["save"]["journey"], "trips", -1);
                         // Any difference counts, a newer save as well as an older one.
                         if (trips != clients[i].pushed) ++lost;
                         ++checked;
                     });
    }
    while (checked < CLIENTS)
        http.poll();

    // The percentiles are read by position, so the samples must be in order: of 1000, p50 is at
    // index 500 and p99 at index 990.
    std::sort(latencies.begin(), latencies.end());
    const double p50 = latencies.empty() ? 0.0 : latencies[latencies.size() / 2];
    const double p99 = latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    std::printf("account_load: %d clients, %.1f s, %zu requests, %.0f requests/s, p50 %.2f ms, p99 %.2f ms, "
                "%d errors, %d lost\n",
                CLIENTS, elapsed, latencies.size(), static_cast<double>(latencies.size()) / elapsed, p50, p99, errors,
                lost);
    service.stop();
    Files::remove(db);
    Files::remove(db + "-wal");
    Files::remove(db + "-shm");
    // One failed request fails the bench, even when no save was lost.
    return (lost == 0 && errors == 0) ? 0 : 1;
}
