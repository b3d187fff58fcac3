// The sounds that follow the player: the two-layer engine on a small gearbox
// model, tyre roll and wind that grow with speed, birdsong in the hills by day,
// the horn, three one-shot effect players and the menu click and shutter; plus
// the sound loader every other part of the game uses for its own sounds.
#include <algorithm>
#include <cmath>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/AudioStreamSample.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "game/economy/ShopCatalog.h"
#include "game/economy/Wallet.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/people/OnFoot.h"
#include "game/world/World.h"
#include "game/vehicles/Knockdown.h"

namespace hv {

namespace {

constexpr float PI_F = 3.14159265f;
constexpr float SILENT_DB = -60.0f;
constexpr double TRY_HORN_S = 1.5;

// The buses every sound of the game plays on; the settings set their volumes by these names.
const char* const BUS_NAMES[] = {"Music", "Vehicle", "Ambience", "Effects", "UI"};

struct SfxRow {
    const char* name;
    bool loop;
};
const SfxRow SFX_TABLE[] = {
    {"car_high", true},   {"bike_high", true},   {"crash", false},     {"thud", false},
    {"horn_car", true},   {"horn_bike", true},   {"horn_air", true},   {"horn_bulb", true},
    {"horn_bell", true},  {"horn_tune", true},   {"door_open", false}, {"door_close", false},
    {"start_car", false}, {"start_bike", false}, {"stand", false},     {"whoosh", false},
};

float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

float smoothstep(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

void ease_volume(AudioPlayer* p, float target_db, float fraction) {
    if (p) p->set_volume_db(p->volume_db() + (target_db - p->volume_db()) * fraction);
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string World::_sound_file(const std::string& path) {
    if (_audio_missing.count(path)) return "";
    const Vfs& files = Vfs::main();
    std::string use = path;
    // The long loops are kept as Ogg Vorbis under the same name; a file of either
    // kind (an update pack's too) answers for the name.
    if (!files.exists(use) && ends_with(use, ".wav")) {
        const std::string ogg = use.substr(0, use.size() - 4) + ".ogg";
        if (files.exists(ogg)) use = ogg;
    }
    if (!files.exists(use)) {
        Log::warning("world: missing audio " + path);
        _audio_missing.insert(path);
        return "";
    }
    return use;
}

std::shared_ptr<AudioStreamSample> World::_load_wav(const std::string& path, bool loop) {
    const std::string use = _sound_file(path);
    if (use.empty()) return nullptr;
    // A damaged file is reported by the server with its reason, also once.
    auto s = AudioServer::main().load(use, loop, "world: missing audio ");
    if (!s) _audio_missing.insert(path);
    return s;
}

std::shared_ptr<AudioStream> World::_open_music(const std::string& path, bool loop) {
    const std::string use = _sound_file(path);
    if (use.empty()) return nullptr;
    auto s = AudioServer::main().open_music(use, loop, "world: missing audio ");
    if (!s) _audio_missing.insert(path);
    return s;
}

void World::_put_sound(AudioPlayer* p, const std::shared_ptr<AudioStreamSample>& s, bool loop) {
    if (!p || !s) return;
    // Each player gets a stream of its own over the shared frames, so a sound that
    // loops on the horn still plays once on an effect player.
    auto own = std::make_shared<AudioStreamSample>(s->shared_frames(), s->sample_rate());
    own->set_loop(loop);
    p->set_stream(std::move(own));
}

void World::_put_loop(AudioPlayer* p, const std::string& path) {
    if (!p) return;
    // The long ambient loops play from their compressed files, each player its own stream.
    if (auto s = _open_music(path, true)) p->set_stream(std::move(s));
}

bool World::_plays(const AudioPlayer* p, const std::shared_ptr<AudioStreamSample>& s) {
    if (!p || !s || !p->is_playing()) return false;
    auto* cur = dynamic_cast<const AudioStreamSample*>(p->stream().get());
    return cur && cur->shared_frames() == s->shared_frames();
}

void World::_build_audio() {
    AudioServer& server = AudioServer::main();
    for (const char* b : BUS_NAMES)
        server.add_bus(b, AudioServer::MASTER);

    const std::string dir = AUDIO_DIR;
    snd_engine_car = _load_wav(dir + "car_low.wav", true);
    snd_engine_bike = _load_wav(dir + "bike_low.wav", true);
    for (const SfxRow& r : SFX_TABLE)
        sfx[r.name] = _load_wav(dir + r.name + ".wav", r.loop);
    snd_click = _load_wav(dir + "click.wav", false);
    snd_shutter = _load_wav(dir + "shutter.wav", false);

    auto make = [this](const char* name, const char* bus, float db) {
        auto p = std::make_unique<AudioPlayer>(name);
        p->set_bus(bus);
        p->set_volume_db(db);
        return static_cast<AudioPlayer*>(add_child(std::move(p)));
    };
    engine_player = make("EngineLow", "Vehicle", -17.0f);
    engine_high = make("EngineHigh", "Vehicle", SILENT_DB);
    roll_player = make("TyreRoll", "Vehicle", SILENT_DB);
    wind_player = make("Wind", "Ambience", -32.0f);
    birds_player = make("Birdsong", "Ambience", SILENT_DB);
    ui_player = make("UiSound", "UI", -8.0f);
    horn_player = make("Horn", "Vehicle", -9.0f);
    horn_player->set_run_while_paused(true);
    horn_player->set_pitch_scale(horn_pitch);
    sfx_players.clear();
    for (int i = 0; i < 3; ++i)
        sfx_players.push_back(make(i == 0 ? "Sfx1" : i == 1 ? "Sfx2" : "Sfx3", "Effects", -7.0f));

    _put_sound(roll_player, _load_wav(dir + "roll.wav", true), true);
    _put_loop(wind_player, dir + "wind.wav");
    _put_loop(birds_player, dir + "birdsong.wav");
    Log::info("world: audio ready (engine car/bike, wind, birds, ui)");
    // Knock-down listens to both vehicles' crashes, so it is made once they exist.
    if (!knockdown) {
        knockdown = add<Knockdown>();
        Knockdown::Host host;
        host.car = car;
        host.bike = bike;
        host.active = [this]() { return active_vehicle; };
        host.driving = [this]() { return state == State::DRIVING; };
        host.on_foot = [this]() { return state == State::ONFOOT; };
        host.traffic = [this]() { return traffic; };
        host.camera = [this]() { return cam; };
        host.play_sfx = [this](const std::string& name) {
            if (!sfx.count(name)) return false;
            play_sfx(name);
            return true;
        };
        host.toast = [this](const std::string& msg) { toast(msg); };
        knockdown->setup(&host);
        // A fall gets the rider out and lays the walker down, its input locked until
        // it gets up.
        knockdown->exit_vehicle = [this]() { exit_vehicle(); };
        knockdown->body_pose = [this](int pose, bool locked) {
            if (!onfoot) return;
            if (pose >= 0 && onfoot->pose_id != pose) onfoot->set_pose(pose);
            onfoot->input_locked = locked;
        };
    }
}

void World::play_click() {
    if (!ui_player || !snd_click) return;
    _put_sound(ui_player, snd_click, false);
    ui_player->play();
}

void World::play_shutter() {
    if (!ui_player || !snd_shutter) return;
    _put_sound(ui_player, snd_shutter, false);
    ui_player->play();
}

bool World::_play_step(int which, float db, float pitch) {
    // Made on first use: three voices on the effects bus and the step sounds that exist.
    if (step_players.empty()) {
        const char* bus = AudioServer::main().bus_index("Effects") >= 0 ? "Effects" : AudioServer::MASTER;
        for (int i = 0; i < 3; ++i) {
            auto p = std::make_unique<AudioPlayer>("Steps" + std::to_string(i + 1));
            p->set_bus(bus);
            step_players.push_back(static_cast<AudioPlayer*>(add_child(std::move(p))));
        }
        for (int i = 1; i <= 4; ++i)
            if (auto snd = _load_wav(std::string(AUDIO_DIR) + "step_" + std::to_string(i) + ".wav", false))
                step_sounds.push_back(std::move(snd));
    }
    if (step_sounds.empty() || which < 0) return false;
    AudioPlayer* use = step_players[static_cast<size_t>(_next_step_player++) % step_players.size()];
    if (!use) return false;
    _put_sound(use, step_sounds[static_cast<size_t>(which) % step_sounds.size()], false);
    use->set_volume_db(db);
    use->set_pitch_scale(pitch);
    use->play();
    return true;
}

void World::play_sfx(const std::string& name) {
    auto it = sfx.find(name);
    if (it == sfx.end() || !it->second || sfx_players.empty()) return;
    AudioPlayer* use = sfx_players.front();
    for (AudioPlayer* p : sfx_players)
        if (p && !p->is_playing()) {
            use = p;
            break;
        }
    if (!use) return;
    // Effects always play once, whatever the table says about the sound elsewhere.
    _put_sound(use, it->second, false);
    use->play();
}

std::string World::horn_sound() const {
    if (const Wallet* w = _wallet()) {
        const ShopCatalog::Item& item = ShopCatalog::find(w->equipped("horn"));
        if (!item.sfx.empty()) return item.sfx;
    }
    return active_vehicle && active_vehicle == bike ? "horn_bike" : "horn_car";
}

void World::set_horn(bool on) {
    if (on == _horn_held) return;
    _horn_held = on;
    if (!horn_player) return;
    if (!on) {
        horn_player->stop();
        return;
    }
    auto it = sfx.find(horn_sound());
    if (it == sfx.end() || !it->second) return;
    _put_sound(horn_player, it->second, true);
    horn_player->play();
}

void World::try_horn(const std::string& name) {
    if (_horn_held || !horn_player) return;
    const std::string use = !name.empty() ? name : active_vehicle && active_vehicle == bike ? "horn_bike" : "horn_car";
    auto it = sfx.find(use);
    if (it == sfx.end() || !it->second) return;
    const int mine = ++_horn_tries;
    _put_sound(horn_player, it->second, true);
    horn_player->play();
    if (!tree()) return;
    // The shop pauses the drive; its preview still ends on time.
    auto timer = tree()->create_timer(TRY_HORN_S, true);
    timer->timeout.connect(
        [this, mine]() {
            if (mine == _horn_tries && !_horn_held && horn_player) horn_player->stop();
        },
        life());
}

void World::engine_audio_on() {
    const bool on_bike = active_vehicle && active_vehicle == bike;
    const std::shared_ptr<AudioStreamSample> low = on_bike ? snd_engine_bike : snd_engine_car;
    auto it = sfx.find(on_bike ? "bike_high" : "car_high");
    const std::shared_ptr<AudioStreamSample> high = it != sfx.end() ? it->second : nullptr;
    for (auto [p, s] : {std::make_pair(engine_player, low), std::make_pair(engine_high, high)}) {
        if (!p) continue;
        if (!s) {
            p->stop();
            continue;
        }
        if (_plays(p, s)) continue;
        _put_sound(p, s, true);
        p->play();
    }
    engine_gear = 1;
}

void World::_audio_start() {
    engine_audio_on();
    // Started only when idle, so coming back from photo mode does not restart the loops.
    for (AudioPlayer* p : {wind_player, roll_player, birds_player})
        if (p && !p->is_playing()) p->play();
}

void World::_audio_stop() {
    for (AudioPlayer* p : {engine_player, engine_high, roll_player, wind_player, birds_player})
        if (p) p->stop();
    set_horn(false);
}

void World::_update_audio(float dt) {
    if (!engine_player || !active_vehicle) return;
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    const Vehicle* v = active_vehicle;
    const EngineSpec& spec = engine_spec(v->is_bike ? "bike" : "car");
    const float sp = std::isfinite(v->speed) ? std::fabs(v->speed) : 0.0f;
    const float span = spec.redline - spec.idle;
    auto gear_rpm = [&](int g) { return spec.idle + span * sp / spec.gear_tops[size_t(g - 1)]; };

    // 1. The gearbox: up near the redline, down when the lower gear would pull well.
    int g = std::clamp(engine_gear, 1, 5);
    if (gear_rpm(g) > 0.93f * spec.redline && g < 5) {
        ++g;
        _shift_dip = 0.16f;
    } else if (g > 1 && gear_rpm(g - 1) < 0.62f * spec.redline) {
        --g;
        _shift_dip = 0.1f;
    }
    engine_gear = g;
    const float rpm_gear = gear_rpm(g);

    // 2-3. The engine speed chases its target, falling faster than it rises.
    const float throttle = std::isfinite(v->throttle_in) ? std::clamp(v->throttle_in, -1.0f, 1.0f) : 0.0f;
    float target = std::max(rpm_gear, spec.idle + throttle * 700.0f * clamp01(1.0f - sp / 4.0f));
    target = std::min(target + engine_rev * span * 0.55f, spec.redline);
    const float k_rate = target < engine_rpm ? 9.0f : 6.0f;
    engine_rpm += (target - engine_rpm) * (1.0f - std::exp(-k_rate * dt));
    _shift_dip = std::max(0.0f, _shift_dip - dt);

    // 4-6. Loudness from load and revs; the two layers cross-fade at equal power.
    float load = clamp01(std::max(throttle, 0.0f) + engine_rev);
    if (_shift_dip > 0.0f) load *= 0.25f;
    const float mix = smoothstep(1700.0f, 3500.0f, engine_rpm);
    const float level = -15.0f + 6.5f * load + 3.0f * clamp01((engine_rpm - spec.idle) / span);
    auto row = VehicleCatalog::MODELS.find(v->model_id);
    const float model_pitch = row != VehicleCatalog::MODELS.end() ? row->second.pitch : 1.0f;
    const float tone = engine_tone * model_pitch;
    const float low_pitch = std::clamp(engine_rpm / spec.low, 0.5f, 2.6f) * tone;
    const float high_pitch = std::clamp(engine_rpm / spec.high, 0.4f, 1.5f) * tone;
    float low_db = level + 20.0f * std::log10(std::max(std::cos(mix * PI_F / 2.0f), 0.001f));
    float high_db = level + 20.0f * std::log10(std::max(std::sin(mix * PI_F / 2.0f), 0.001f));

    const glm::vec3 at = glm::vec3(v->step_transform()[3]);
    if (state == State::ONFOOT || state == State::BOAT) {
        // 7. Away from the vehicle: the engine fades with distance and, after a
        // while, stops; the wind settles and the tyres fall silent.
        _away_t += dt;
        // On foot the player hears from where the walker stands, not from the camera
        // a few metres behind; afloat the camera is the ears.
        const bool walking = state == State::ONFOOT && onfoot && onfoot->active;
        const glm::vec3 ears = walking ? onfoot->pos : cam ? glm::vec3(cam->global_transform()[3]) : at;
        const float k =
            clamp01(1.0f - glm::distance(ears, at) / ENGINE_HEAR_M) * clamp01(1.0f - (_away_t - ENGINE_OFF_S) / 0.8f);
        if (k <= 0.001f) {
            engine_player->stop();
            if (engine_high) engine_high->stop();
        } else {
            const float fade = 20.0f * std::log10(k * k);
            engine_player->set_volume_db(low_db + fade);
            engine_player->set_pitch_scale(low_pitch);
            if (engine_high) {
                engine_high->set_volume_db(high_db + fade);
                engine_high->set_pitch_scale(high_pitch);
            }
        }
        if (roll_player) roll_player->set_volume_db(SILENT_DB);
        ease_volume(wind_player, -30.0f, 0.06f);
        return;
    }

    // 8. Back at the vehicle.
    if (_away_t > 0.0f) {
        _away_t = 0.0f;
        if (!engine_player->is_playing()) engine_audio_on();
    }
    engine_player->set_volume_db(low_db);
    engine_player->set_pitch_scale(low_pitch);
    if (engine_high) {
        engine_high->set_volume_db(high_db);
        engine_high->set_pitch_scale(high_pitch);
    }

    // 9. Tyres on the road.
    const float r = clamp01(sp / 45.0f);
    ease_volume(roll_player, sp > 0.5f ? -46.0f + 26.0f * r : SILENT_DB, 0.10f);
    if (roll_player) roll_player->set_pitch_scale(0.7f + 0.7f * r);

    // 10. Wind with speed, a little stronger up high.
    ease_volume(wind_player, -32.0f + 24.0f * clamp01(sp / 50.0f) + 3.0f * clamp01((at.y - 500.0f) / 2000.0f), 0.06f);

    // 11. Birds in the hills by day, when standing or creeping along.
    const bool birds = sp < 3.0f && at.y > 700.0f && at.y < 2300.0f && time_of_day > 6.0f && time_of_day < 19.0f;
    ease_volume(birds_player, birds ? -25.0f : SILENT_DB, 0.03f);
}

} // namespace hv
