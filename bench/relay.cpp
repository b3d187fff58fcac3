// The relay under load: 100 rooms of 10 riders on loopback, every rider sending
// its state ten times a second, for 60 s (3 s with HV_BENCH_SHORT=1; a number
// of seconds as the first argument sets another length). Reports the messages
// per second the relay passed on, the p50 / p99 time from a state leaving its
// rider to reaching each other member, the server's peak memory, and checks
// that no state was lost between members.
//   relay [SECONDS] [--rooms N] [--soak] [--sign-ins N] [--idle N]
// --sign-ins N: N new accounts a second signed up (full-cost password hashing)
// while the states run, to show the sign-ins do not hold the rooms up.
// --idle N: N connections that send nothing held open from the start; reports
// how long a new client then waits for its first answer.
// --soak: one room of 10 riders for 10 minutes (or SECONDS), the server's memory
// sampled every 30 s; its memory at the end must be where it stood after the first minute.
// Needs build/hillvane-server; run build/bench/relay from the build tree.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/asio.hpp>
#pragma GCC diagnostic pop

#include "../tests/support/AccountService.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/net/WebSocket.h"

using namespace hv;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ROOM_SIZE = 10;
constexpr double STATE_GAP = 0.1;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

long kib_of(pid_t pid, const char* field) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

double load_avg() {
    std::ifstream f("/proc/loadavg");
    double l = 0.0;
    f >> l;
    return l;
}

struct Rider {
    int index = 0; // across the whole bench
    int room = 0;
    std::unique_ptr<WebSocket> ws;
    bool welcomed = false;
    bool in_room = false;
    std::string code;
    std::string key;             // a private room's, from its room_joined
    int seq = 0;                 // states sent
    std::vector<double> sent_at; // by seq, seconds since the bench began
    std::vector<int> got;        // states received, by sender index within the room
    std::vector<int> last_seq;   // newest seq received, by sender within the room
    int out_of_order = 0;
    double next_send = 0.0;
};

// One HTTP exchange on a fresh blocking socket; the answer's status line, or "".
std::string status_line_of(int port, const std::string& request) {
    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket s(ioc);
    boost::system::error_code ec;
    s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    if (ec) return "";
    asio::write(s, asio::buffer(request), ec);
    std::string got;
    char buf[2048];
    while (got.find("\r\n") == std::string::npos) {
        const size_t n = s.read_some(asio::buffer(buf), ec);
        if (ec) break;
        got.append(buf, n);
    }
    return got.substr(0, got.find("\r\n"));
}

struct Shared {
    std::vector<Rider>* riders = nullptr;
    Clock::time_point t0;
};

// One thread's share of the riders: joins, then states until `stop`.
void run_riders(std::vector<Rider*> mine, Shared& sh, std::atomic<int>& phase, std::atomic<int>& ready,
                std::vector<double>& latencies, std::atomic<long>& received, std::atomic<long>& messages) {
    std::vector<Rider>& all = *sh.riders;
    while (phase.load() < 3) {
        const int ph = phase.load();
        const double now = since(sh.t0);
        for (Rider* r : mine) {
            r->ws->poll();
            WebSocket::Message m;
            while (r->ws->pop_message(m)) {
                if (m.binary) continue;
                json j;
                if (!Json::parse(m.data, j)) continue;
                const std::string t = Json::str(j, "t");
                if (t == "welcome") {
                    r->welcomed = true;
                } else if (t == "room_joined") {
                    r->in_room = true;
                    r->code = Json::str(j, "code");
                } else if (t == "states") {
                    messages.fetch_add(1, std::memory_order_relaxed);
                    const double at = since(sh.t0);
                    for (const json& e : Json::array(j, "players")) {
                        const json& pos = Json::array(e, "pos");
                        if (pos.size() != 3) continue;
                        const int from = static_cast<int>(pos[0].get<double>());
                        const int seq = static_cast<int>(pos[2].get<double>());
                        if (from < 0 || from >= static_cast<int>(all.size())) continue;
                        const Rider& s = all[static_cast<size_t>(from)];
                        const int slot = from % ROOM_SIZE;
                        if (seq <= r->last_seq[static_cast<size_t>(slot)]) {
                            ++r->out_of_order;
                            continue;
                        }
                        r->last_seq[static_cast<size_t>(slot)] = seq;
                        r->got[static_cast<size_t>(slot)]++;
                        received.fetch_add(1, std::memory_order_relaxed);
                        if (seq >= 1 && seq <= static_cast<int>(s.sent_at.size()))
                            latencies.push_back(at - s.sent_at[static_cast<size_t>(seq - 1)]);
                    }
                }
            }
            if (ph == 2 && r->in_room && now >= r->next_send) {
                // Where the rider is says who it is and which state this is.
                ++r->seq;
                r->sent_at.push_back(since(sh.t0));
                json s = {{"t", "state"},     {"pos", {r->index, 1900.0, r->seq}}, {"yaw", 0.3}, {"speed", 11.0},
                          {"vehicle", "car"}, {"character", r->index % 12}};
                r->ws->send_text(Json::dump(s));
                r->next_send += STATE_GAP;
                if (r->next_send < now) r->next_send = now + STATE_GAP;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool short_run = std::getenv("HV_BENCH_SHORT") && std::string(std::getenv("HV_BENCH_SHORT")) == "1";
    bool soak = false;
    double seconds = -1.0;
    int rooms = 100;
    int sign_ins = 0, idle = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--soak")
            soak = true;
        else if (a == "--sign-ins" && i + 1 < argc)
            sign_ins = std::max(0, std::atoi(argv[++i]));
        else if (a == "--idle" && i + 1 < argc)
            idle = std::max(0, std::atoi(argv[++i]));
        else if (a == "--rooms" && i + 1 < argc)
            rooms = std::max(1, std::atoi(argv[++i]));
        else if (std::atof(a.c_str()) > 0.0)
            seconds = std::atof(a.c_str());
    }
    if (soak) rooms = 1;
    if (seconds <= 0.0) seconds = soak ? 600.0 : short_run ? 3.0 : 60.0;
    if (short_run && !soak && rooms == 100) rooms = 20;

    Log::set_quiet(true);
    const std::string exe = std::string(HV_BUILD_DIR) + "/hillvane-server";
    const std::string db = std::string(HV_BUILD_DIR) + "/bench/relay.db";
    Files::remove(db);
    // Every rider comes from this one address here; the caps per address are for the open internet.
    hvtest::AccountService service(exe, db,
                                   {"--max-per-address", "100000", "--rooms-per-minute", "100000", "--auth-per-minute",
                                    "100000", "--max-connections", "100000"});
    if (!service.running()) {
        std::fprintf(stderr, "relay: %s did not start\n", exe.c_str());
        return 1;
    }
    const std::string url = "ws://127.0.0.1:" + std::to_string(service.port) + "/ws";
    const std::string providers = "GET /api/index.php?action=providers HTTP/1.1\r\nHost: x\r\n\r\n";

    // Connections that hold a place and say nothing, opened before anyone rides.
    boost::asio::io_context idle_ioc;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> idlers;
    for (int i = 0; i < idle; ++i) {
        auto s = std::make_unique<boost::asio::ip::tcp::socket>(idle_ioc);
        boost::system::error_code ec;
        s->connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(service.port)}, ec);
        if (!ec) idlers.push_back(std::move(s));
    }
    if (idle > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto t = Clock::now();
        const std::string status = status_line_of(service.port, providers);
        std::printf("relay: %zu idle connections held; a new client answered in %.1f ms (%s)\n", idlers.size(),
                    since(t) * 1000.0, status.empty() ? "no answer" : status.c_str());
    }

    const int n = rooms * ROOM_SIZE;
    std::vector<Rider> riders(static_cast<size_t>(n));
    Shared sh;
    sh.riders = &riders;
    sh.t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        Rider& r = riders[static_cast<size_t>(i)];
        r.index = i;
        r.room = i / ROOM_SIZE;
        r.got.assign(ROOM_SIZE, 0);
        r.last_seq.assign(ROOM_SIZE, 0);
        r.ws = std::make_unique<WebSocket>();
        r.ws->set_max_queue(4096, 16u << 20);
        r.ws->connect(url);
    }
    // Open every socket, say hello, let the first of each room open it.
    auto pump_all = [&](double limit, auto done) {
        const auto t = Clock::now();
        while (since(t) < limit) {
            for (Rider& r : riders) {
                r.ws->poll();
                WebSocket::Message m;
                while (r.ws->pop_message(m)) {
                    json j;
                    if (!Json::parse(m.data, j)) continue;
                    const std::string ty = Json::str(j, "t");
                    if (ty == "welcome") r.welcomed = true;
                    if (ty == "room_joined") {
                        r.in_room = true;
                        r.code = Json::str(j, "code");
                        r.key = Json::str(j, "key");
                    }
                }
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    auto all_open = [&] {
        for (Rider& r : riders)
            if (!r.ws->is_open()) return false;
        return true;
    };
    if (!pump_all(60.0, all_open)) {
        std::fprintf(stderr, "relay: not every rider could connect\n");
        return 1;
    }
    for (Rider& r : riders)
        r.ws->send_text(json{{"t", "hello"}, {"name", "Rider " + std::to_string(r.index)}, {"vehicle", "car"}}.dump());
    for (int room = 0; room < rooms; ++room)
        riders[static_cast<size_t>(room * ROOM_SIZE)].ws->send_text(R"({"t":"create_room","public":false})");
    auto hosts_in = [&] {
        for (int room = 0; room < rooms; ++room)
            if (!riders[static_cast<size_t>(room * ROOM_SIZE)].in_room) return false;
        return true;
    };
    if (!pump_all(60.0, hosts_in)) {
        std::fprintf(stderr, "relay: the rooms did not open\n");
        return 1;
    }
    for (Rider& r : riders)
        if (!r.in_room)
            r.ws->send_text(json{{"t", "join_room"},
                                 {"code", riders[static_cast<size_t>(r.room * ROOM_SIZE)].code},
                                 {"key", riders[static_cast<size_t>(r.room * ROOM_SIZE)].key}}
                                .dump());
    auto everyone_in = [&] {
        for (Rider& r : riders)
            if (!r.in_room) return false;
        return true;
    };
    if (!pump_all(60.0, everyone_in)) {
        std::fprintf(stderr, "relay: not every rider got into a room\n");
        return 1;
    }
    // Let the joins' own messages drain before the states start.
    pump_all(0.5, [] { return false; });

    const int threads = soak ? 1 : std::clamp(rooms / 12, 1, 8);
    std::vector<std::vector<Rider*>> shares(static_cast<size_t>(threads));
    for (int i = 0; i < n; ++i) {
        Rider& r = riders[static_cast<size_t>(i)];
        r.next_send = since(sh.t0) + STATE_GAP * (static_cast<double>(i % 97) / 97.0);
        shares[static_cast<size_t>(r.room % threads)].push_back(&r);
    }
    std::atomic<int> phase{2}, ready{0};
    std::atomic<long> received{0}, messages{0};
    std::vector<std::vector<double>> lat(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    const long rss_before = kib_of(service.pid(), "VmRSS");
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(run_riders, shares[static_cast<size_t>(t)], std::ref(sh), std::ref(phase), std::ref(ready),
                          std::ref(lat[static_cast<size_t>(t)]), std::ref(received), std::ref(messages));
    // Sign-ups at a steady rate beside the states, each on its own short thread.
    std::atomic<bool> signing{sign_ins > 0};
    std::atomic<int> signed_ok{0}, signed_failed{0};
    std::thread signer([&] {
        int k = 0;
        std::vector<std::thread> calls;
        const auto t = Clock::now();
        while (signing.load()) {
            const double due = static_cast<double>(k) / std::max(1, sign_ins);
            if (since(t) < due) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            const std::string body =
                R"({"email":"bench)" + std::to_string(k++) + R"(@example.com","password":"bench-pass-1"})";
            calls.emplace_back([&, body] {
                const std::string st = status_line_of(
                    service.port, "POST /api/index.php?action=register HTTP/1.1\r\nHost: x\r\nConnection: "
                                  "close\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body);
                (st.find(" 200 ") != std::string::npos ? signed_ok : signed_failed).fetch_add(1);
            });
        }
        for (auto& c : calls)
            c.join();
    });
    std::vector<std::pair<double, long>> samples;
    long rss_minute = -1;
    while (since(start) < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double at = since(start);
        if (soak && (samples.empty() || at - samples.back().first >= 30.0)) {
            samples.emplace_back(at, kib_of(service.pid(), "VmRSS"));
            std::printf("  soak %5.0f s: server memory %ld KiB\n", at, samples.back().second);
            std::fflush(stdout);
        }
        if (rss_minute < 0 && at >= 60.0) rss_minute = kib_of(service.pid(), "VmRSS");
    }
    // Stop sending, then give the last states a second to arrive.
    phase = 1;
    const double sent_for = since(start);
    signing = false;
    signer.join();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    phase = 3;
    for (auto& th : pool)
        th.join();
    const long rss_end = kib_of(service.pid(), "VmRSS");
    const long peak = kib_of(service.pid(), "VmHWM");

    long sent = 0, lost = 0, disorder = 0, dropped = 0;
    for (Rider& r : riders) {
        sent += r.seq;
        disorder += r.out_of_order;
        if (!r.ws->is_open()) ++dropped;
        const int base = r.room * ROOM_SIZE;
        for (int k = 0; k < ROOM_SIZE; ++k) {
            if (base + k == r.index) continue;
            lost += riders[static_cast<size_t>(base + k)].seq - r.got[static_cast<size_t>(k)];
        }
    }
    std::vector<double> all;
    for (auto& v : lat)
        all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) { return all.empty() ? 0.0 : all[static_cast<size_t>(p * (all.size() - 1))] * 1000.0; };
    std::printf("relay: %d rooms x %d riders, %.0f s of states at %.0f Hz (machine load %.1f)\n", rooms, ROOM_SIZE,
                sent_for, 1.0 / STATE_GAP, load_avg());
    std::printf("  states sent %ld (%.0f/s); delivered %ld states (%.0f/s) in %ld messages (%.0f msg/s)\n", sent,
                sent / sent_for, received.load(), received.load() / sent_for, messages.load(),
                messages.load() / sent_for);
    std::printf("  fan-out latency p50 %.2f ms, p99 %.2f ms\n", pct(0.5), pct(0.99));
    if (sign_ins > 0)
        std::printf("  sign-ups beside them: %d a second asked, %d made, %d refused or failed\n", sign_ins,
                    signed_ok.load(), signed_failed.load());
    std::printf("  server memory: %ld KiB before states, %ld KiB at the end, peak %ld KiB\n", rss_before, rss_end,
                peak);
    if (soak && rss_minute > 0)
        std::printf("  soak: %ld KiB after the first minute, %ld KiB at the end\n", rss_minute, rss_end);
    std::printf("  states lost between members: %ld, out of order: %ld, riders dropped: %ld\n", lost, disorder,
                dropped);
    bool ok = lost == 0 && disorder == 0 && dropped == 0 && sent > 0;
    if (soak && rss_minute > 0 && rss_end > rss_minute + 2048) {
        std::printf("  soak: the server's memory grew\n");
        ok = false;
    }
    std::printf("relay: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
