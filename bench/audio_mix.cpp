// Cost of the software mixer: 64 players (plain, positional and voice queues)
// through the six game buses, one with its low-pass on, in 10 ms blocks; then
// the world's own players as they run on a drive (both engine layers, tyres,
// wind, birds, the horn held and three effects at once), with the world's
// sound model stepped between blocks.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/AudioStreamGenerator.h"
#include "engine/core/Files.h"
#include "engine/core/GamePaths.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "game/world/World.h"

using namespace hv;

namespace {

bool mount(const char* what) {
    std::string dir = Files::join(GamePaths::program_dir(), what);
    if (!Files::is_dir(dir)) dir = Files::join(Files::dirname(GamePaths::program_dir()), what);
    return Files::is_dir(dir) && Vfs::main().mount_dir(dir, what);
}

// The world's players on a drive, mixed by the game's own server. False when
// the baked folders are missing.
bool world_mix(int blocks, int block_frames) {
    if (!mount("data") || !mount("assets") || !Vfs::main().exists("assets/audio/car_low.wav")) return false;
    Log::set_quiet(true);
    SceneTree tree;
    World* world = tree.root()->add<Node>("Bench")->add<World>();
    world->begin_drive();
    world->active_vehicle->speed = 16.0f;
    world->active_vehicle->throttle_in = 0.6f;
    world->set_horn(true);
    Log::set_quiet(false);

    AudioServer& server = AudioServer::main();
    std::vector<float> out(size_t(block_frames) * 2);
    double total = 0.0, worst = 0.0, model = 0.0;
    int playing = 0;
    for (int b = 0; b < blocks; ++b) {
        // The effects are kept going: a crash, a door and a stand, over and over.
        if (b % 50 == 0)
            for (const char* n : {"crash", "door_close", "stand"})
                world->play_sfx(n);
        auto t0 = std::chrono::steady_clock::now();
        world->_update_audio(0.01f);
        auto t1 = std::chrono::steady_clock::now();
        server.mix(out.data(), block_frames);
        auto t2 = std::chrono::steady_clock::now();
        model += std::chrono::duration<double, std::micro>(t1 - t0).count();
        const double us = std::chrono::duration<double, std::micro>(t2 - t1).count();
        total += us;
        worst = std::max(worst, us);
    }
    for (AudioPlayer* p : {world->engine_player, world->engine_high, world->roll_player, world->wind_player,
                           world->birds_player, world->horn_player})
        playing += p && p->is_playing();
    for (AudioPlayer* p : world->sfx_players)
        playing += p && p->is_playing();
    std::printf("world players playing: %d (engine low and high, tyres, wind, birds, horn, effects)\n", playing);
    std::printf("world sound model: %.2f us per step\n", model / blocks);
    std::printf("worst world block: %.1f us\n", worst);
    std::printf("audio mix, the world's players: %.1f us per 10 ms block (%.2f%% of real time)\n", total / blocks,
                total / blocks / 100.0);
    return true;
}

} // namespace

int main() {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const int blocks = short_run ? 300 : 6000;
    const int block_frames = AudioServer::MIX_RATE / 100;

    AudioServer server;
    const char* buses[] = {"Music", "Vehicle", "Ambience", "Effects", "UI"};
    for (const char* b : buses)
        server.add_bus(b);
    server.bus("Ambience")->set_lowpass(true);
    server.set_bus_volume_db("Music", -6.0f);

    // One second of noise-like tone at the rates the game's files come in.
    auto make = [](int rate, int channels) {
        std::vector<float> s(size_t(rate * channels));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = 0.3f * float(std::sin(double(i) * 0.0371) * std::sin(double(i) * 0.00113));
        auto st = AudioStreamSample::from_samples(s, channels, rate);
        st->set_loop(true);
        return st;
    };
    std::vector<std::shared_ptr<AudioStreamSample>> sounds = {make(48000, 1), make(44100, 2), make(22050, 1)};

    std::vector<std::unique_ptr<AudioVoice>> players;
    std::vector<std::shared_ptr<AudioStreamGenerator>> gens;
    for (int i = 0; i < 64; ++i) {
        std::unique_ptr<AudioVoice> v;
        if (i < 36) {
            v = std::make_unique<AudioPlayer>("p", &server);
            v->set_stream(sounds[size_t(i) % sounds.size()]);
        } else if (i < 60) {
            auto p3 = std::make_unique<AudioPlayer3D>("p3", &server);
            p3->set_position({float(i * 7 % 90) - 45.0f, 0.0f, float(i * 13 % 120) - 60.0f});
            p3->set_max_distance(80.0f);
            p3->set_stream(sounds[size_t(i) % sounds.size()]);
            v = std::move(p3);
        } else {
            auto g = std::make_shared<AudioStreamGenerator>(11025, 0.6);
            gens.push_back(g);
            v = std::make_unique<AudioPlayer>("voice", &server);
            v->set_stream(g);
        }
        v->set_bus(buses[size_t(i) % 5]);
        v->set_pitch_scale(0.6f + 0.02f * float(i));
        v->set_volume_db(-12.0f);
        v->play();
        players.push_back(std::move(v));
    }

    std::vector<float> out(size_t(block_frames) * 2);
    double worst = 0.0, total = 0.0;
    double peak = 0.0;
    for (int b = 0; b < blocks; ++b) {
        // Voices arrive at their own pace: keep their queues topped up.
        for (auto& g : gens)
            while (g->frames_available() > 0 && g->queued() < 2000)
                g->push_frame({0.1f, 0.1f});
        auto t0 = std::chrono::steady_clock::now();
        server.mix(out.data(), block_frames);
        double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        total += us;
        if (us > worst) worst = us;
        peak = std::max(peak, double(std::fabs(out[0])));
    }
    const double mean = total / blocks;
    std::printf("players: 64 (36 plain, 24 positional, 4 voice queues)\nbuses: 6 (low-pass on Ambience)\n");
    std::printf("blocks: %d of %d frames\nworst block: %.1f us\npeak sample: %.3f\n", blocks, block_frames, worst,
                peak);
    std::printf("audio mix: %.1f us per 10 ms block (%.2f%% of real time)\n", mean, mean / 100.0);
    if (!world_mix(blocks, block_frames)) std::printf("world players: no baked data or sounds, not measured\n");
    return 0;
}
