#pragma once
// A booted world on the title against the real relay (build/hillvane-server on a
// loopback port), with any number of other riders as plain relay clients; the
// game's frames and the riders' sockets run with real time between them.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/online/MultiplayerClient.h"
#include "game/world/BootFixture.h"
#include "game/world/World.h"
#include "support/AccountService.h"

namespace hvtest {

class OnlineRooms : public BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world()) GTEST_SKIP() << "no baked world data";
        service =
            std::make_unique<AccountService>(std::string(HV_BUILD_DIR) + "/hillvane-server", data.file("relay.db"));
        ASSERT_TRUE(service->running());
        url = "ws://127.0.0.1:" + std::to_string(service->port) + "/ws";
        world = tree.root()->add<hv::Node>("Scene")->add<hv::World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->mp);
        world->mp->server_url = url;
    }
    // Another rider on the relay.
    hv::MultiplayerClient& rider(const std::string& name, const std::string& vehicle = "car") {
        auto c = std::make_unique<hv::MultiplayerClient>();
        c->server_url = url;
        c->player_name = name;
        c->player_vehicle = vehicle;
        others.push_back(std::move(c));
        return *others.back();
    }
    void pump_others(double dt) {
        for (auto& c : others)
            c->update(dt);
    }
    // Game frames, the riders' sockets in between, until `done`; false only on a
    // hang (the relay runs in another process and may answer slowly, never not at all).
    bool play_until(const std::function<bool()>& done) {
        const auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < HANG_SEC) {
            frames(1);
            pump_others(1.0 / 60.0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return done();
    }
    // Only the riders, until `done`; false only on a hang.
    bool riders_until(const std::function<bool()>& done) { return riders_for(done, HANG_SEC); }
    // Only the riders, for `sec` seconds of real time (to let the relay pass on
    // what was sent), or until `done`.
    bool riders_for(const std::function<bool()>& done, double sec) {
        const auto t0 = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < sec) {
            pump_others(1.0 / 60.0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // A room of `n` riders: its host makes it, the others join by its code.
    std::string room_of(int n, bool is_public, const std::string& name) {
        hv::MultiplayerClient& host = rider(name + " host");
        host.create_room(is_public, name);
        if (!riders_until([&] { return host.in_room(); })) return "";
        for (int i = 1; i < n; ++i) {
            hv::MultiplayerClient& r = rider(name + " " + std::to_string(i), i % 2 ? "bike" : "car");
            r.join_room(host.room_code, host.room_key);
            if (!riders_until([&] { return r.in_room(); })) return "";
        }
        return host.room_code;
    }

    TempDir data;
    std::unique_ptr<AccountService> service;
    std::string url;
    hv::World* world = nullptr;
    std::vector<std::unique_ptr<hv::MultiplayerClient>> others;
};

} // namespace hvtest
