// The world's sounds on a world built from the baked data and assets: the
// engine's gearbox, pitch and cross-fade by speed and throttle, the engine
// heard from away, the horn held and tried, the effect players, the bus a
// crash plays on, birdsong's hours and heights, and a missing file.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BootFixture.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/AudioStreamSample.h"
#include "engine/core/InputEvent.h"
#include "game/people/OnFoot.h"
#include "game/vehicles/ChaseCam.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/core/InputMap.h"
#include "game/world/World.h"

using namespace hv;

namespace {

constexpr float DT = 1.0f / 60.0f;

class SoundTest : public hvtest::BootTest {
protected:
    void SetUp() override {
        BootTest::SetUp();
        if (!baked.have_world() || !Vfs::main().exists("assets/audio/car_low.wav"))
            GTEST_SKIP() << "no baked world or sounds";
        InputMap::install(tree.input());
        world = tree.root()->add<Node>("Scene")->add<World>();
        ASSERT_TRUE(world->is_booted());
        ASSERT_TRUE(world->car && world->bike && world->engine_player && world->horn_player);
        world->begin_drive();
    }
    void TearDown() override {
        AudioServer::main().set_bus_mute("Effects", false);
        BootTest::TearDown();
    }
    // The sound model alone, the vehicle held where the test put it.
    void settle(int n, float dt = DT) {
        for (int i = 0; i < n; ++i)
            world->_update_audio(dt);
    }
    void hold(float speed, float throttle) {
        world->active_vehicle->speed = speed;
        world->active_vehicle->throttle_in = throttle;
    }
    float model_pitch() const {
        auto row = VehicleCatalog::MODELS.find(world->active_vehicle->model_id);
        return row != VehicleCatalog::MODELS.end() ? row->second.pitch : 1.0f;
    }
    static bool plays(const AudioPlayer* p, const std::shared_ptr<AudioStreamSample>& s) { return World::_plays(p, s); }
    std::shared_ptr<AudioStreamSample> sound(const char* name) const { return world->sfx.at(name); }

    World* world = nullptr;
};

double power(float db) { return std::pow(10.0, db / 10.0); }

} // namespace

TEST_F(SoundTest, BootMakesThePlayersOnTheirBuses) {
    EXPECT_TRUE(log.contains("world: audio ready (engine car/bike, wind, birds, ui)"));
    for (const char* bus : {"Music", "Vehicle", "Ambience", "Effects", "UI"}) {
        const int i = AudioServer::main().bus_index(bus);
        ASSERT_GT(i, 0) << bus;
        EXPECT_EQ(AudioServer::main().bus_at(i)->send(), "Master") << bus;
    }
    struct Row {
        const AudioPlayer* p;
        const char* bus;
    };
    for (const Row& r :
         {Row{world->engine_player, "Vehicle"}, Row{world->engine_high, "Vehicle"}, Row{world->roll_player, "Vehicle"},
          Row{world->horn_player, "Vehicle"}, Row{world->wind_player, "Ambience"}, Row{world->birds_player, "Ambience"},
          Row{world->ui_player, "UI"}}) {
        ASSERT_TRUE(r.p);
        EXPECT_EQ(r.p->bus(), r.bus) << r.p->name();
    }
    ASSERT_EQ(world->sfx_players.size(), 3u);
    for (const AudioPlayer* p : world->sfx_players)
        EXPECT_EQ(p->bus(), "Effects");
    EXPECT_TRUE(world->horn_player->run_while_paused());
    // Every name of the sound table has its sound; the drive started the loops.
    for (const auto& [name, s] : world->sfx)
        EXPECT_TRUE(s) << name;
    EXPECT_TRUE(plays(world->engine_player, world->snd_engine_car));
    EXPECT_TRUE(plays(world->engine_high, sound("car_high")));
    EXPECT_TRUE(world->wind_player->is_playing() && world->roll_player->is_playing() &&
                world->birds_player->is_playing());
}

TEST_F(SoundTest, IdleEnginePlaysTheLowLayerAtItsIdlePitch) {
    struct Case {
        bool bike;
        float pitch;
    };
    for (const Case& c : {Case{false, 850.0f / 1400.0f}, Case{true, 1050.0f / 1250.0f}}) {
        SCOPED_TRACE(c.bike ? "bike" : "car");
        if (c.bike) world->switch_vehicle();
        ASSERT_EQ(world->active_vehicle == world->bike, c.bike);
        EXPECT_TRUE(plays(world->engine_player, c.bike ? world->snd_engine_bike : world->snd_engine_car));
        hold(0.0f, 0.0f);
        settle(300);
        EXPECT_NEAR(world->engine_player->volume_db(), -15.0f, 0.05f);
        EXPECT_NEAR(world->engine_high->volume_db(), -75.0f, 0.05f);
        EXPECT_NEAR(world->engine_player->pitch_scale(), c.pitch * model_pitch(), 0.003f);
        EXPECT_EQ(world->engine_gear, 1);
    }
}

TEST_F(SoundTest, GearsFollowTheSpeedOneShiftAFrame) {
    struct Case {
        float speed;
        int gear;
        float rpm;
    };
    for (const Case& c : {Case{20.0f, 2, 4198.0f}, Case{30.0f, 3, 4247.0f}, Case{50.0f, 5, 4169.0f}}) {
        SCOPED_TRACE(c.speed);
        world->engine_gear = 1;
        world->engine_rpm = 900.0f;
        hold(c.speed, 0.0f);
        for (int f = 1; f < c.gear; ++f) {
            settle(1);
            EXPECT_EQ(world->engine_gear, f + 1);
        }
        settle(600);
        EXPECT_EQ(world->engine_gear, c.gear);
        EXPECT_NEAR(world->engine_rpm, c.rpm, 1.0f);
    }
}

TEST_F(SoundTest, ThrottleRaisesTheLevelAndTheLayersCrossFadeAtEqualPower) {
    const float idle = 850.0f, span = 4700.0f - 850.0f;
    struct Case {
        float speed, throttle;
    };
    // Revving at a standstill, low in first gear, mid-way, and high in third.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{2.0f, 0.5f}, Case{5.9f, 1.0f}, Case{30.0f, 0.0f}}) {
        SCOPED_TRACE(c.speed);
        hold(c.speed, c.throttle);
        settle(600);
        const float rpm = world->engine_rpm;
        const float level = -15.0f + 6.5f * c.throttle + 3.0f * std::clamp((rpm - idle) / span, 0.0f, 1.0f);
        const float lo = world->engine_player->volume_db(), hi = world->engine_high->volume_db();
        // Whatever the blend, the two layers add up to the level.
        EXPECT_NEAR(10.0 * std::log10(power(lo) + power(hi)), level, 0.05);
        const float t = std::clamp((rpm - 1700.0f) / 1800.0f, 0.0f, 1.0f);
        const float mix = t * t * (3 - 2 * t);
        EXPECT_NEAR(power(hi) / (power(lo) + power(hi)), std::pow(std::sin(mix * 1.5707963f), 2.0f), 0.01);
        EXPECT_NEAR(world->engine_high->pitch_scale(), std::clamp(rpm / 4000.0f, 0.4f, 1.5f) * model_pitch(), 0.003f);
    }
    // Revving with the throttle held at a standstill: 700 rpm over idle.
    hold(0.0f, 1.0f);
    settle(600);
    EXPECT_NEAR(world->engine_rpm, 1550.0f, 1.0f);
}

TEST_F(SoundTest, EngineToneScalesBothPitches) {
    hold(30.0f, 0.0f);
    settle(600);
    const float low = world->engine_player->pitch_scale(), high = world->engine_high->pitch_scale();
    for (float tone : {0.84f, 1.18f}) {
        world->engine_tone = tone;
        settle(1);
        EXPECT_NEAR(world->engine_player->pitch_scale(), low * tone, 1e-4f);
        EXPECT_NEAR(world->engine_high->pitch_scale(), high * tone, 1e-4f);
    }
}

TEST_F(SoundTest, EngineFadesWithDistanceStopsWhenLeftAndRestartsOnReturn) {
    hold(0.0f, 0.0f);
    settle(300);
    const float beside = world->engine_player->volume_db();
    const glm::vec3 at = glm::vec3(world->active_vehicle->step_transform()[3]);
    world->state = World::State::ONFOOT;
    struct Case {
        float metres, quieter;
    };
    for (const Case& c : {Case{1.7f, 1.09f}, Case{20.0f, 21.8f}}) {
        world->cam->set_global_position(at + glm::vec3(c.metres, 0.0f, 0.0f));
        settle(1);
        EXPECT_NEAR(beside - world->engine_player->volume_db(), c.quieter, 0.05f) << c.metres;
        EXPECT_TRUE(world->engine_player->is_playing());
    }
    EXPECT_FLOAT_EQ(world->roll_player->volume_db(), -60.0f);
    // Five seconds on, the engine dies away over 0.8 s.
    settle(int(5.8f / DT) + 2);
    EXPECT_FALSE(world->engine_player->is_playing());
    EXPECT_FALSE(world->engine_high->is_playing());
    world->state = World::State::DRIVING;
    settle(1);
    EXPECT_TRUE(plays(world->engine_player, world->snd_engine_car));
    EXPECT_TRUE(world->engine_high->is_playing());
    EXPECT_FLOAT_EQ(world->_away_t, 0.0f);
    // Really stepped out, the player hears from the walker 1.7 m from the car, not
    // from the camera a few metres behind.
    settle(300);
    const float in_seat = world->engine_player->volume_db();
    world->active_vehicle->speed = 0.0f;
    world->exit_vehicle();
    ASSERT_EQ(world->state, World::State::ONFOOT);
    settle(2);
    EXPECT_GT(glm::distance(glm::vec3(world->cam->global_transform()[3]), at), 2.5f);
    EXPECT_NEAR(in_seat - world->engine_player->volume_db(), 1.09f, 0.1f);
}

TEST_F(SoundTest, HornSoundsWhileHIsHeldAndStopsOnRelease) {
    tree.route_input(InputEvent::key(Key::H, true));
    frames(1);
    EXPECT_TRUE(plays(world->horn_player, sound("horn_car")));
    frames(90); // longer than the horn's loop: it keeps going
    EXPECT_TRUE(world->horn_player->is_playing());
    tree.route_input(InputEvent::key(Key::H, false));
    frames(1);
    EXPECT_FALSE(world->horn_player->is_playing());
    // On the bike the stock horn is the bike's; switching lets go of a held horn.
    world->set_horn(true);
    world->switch_vehicle();
    EXPECT_FALSE(world->horn_player->is_playing());
    EXPECT_EQ(world->horn_sound(), "horn_bike");
    world->set_horn(true);
    EXPECT_TRUE(plays(world->horn_player, sound("horn_bike")));
    world->_to_title();
    EXPECT_FALSE(world->horn_player->is_playing());
    EXPECT_FALSE(world->engine_player->is_playing());
}

TEST_F(SoundTest, TryHornSoundsForItsOwnSecondAndAHalf) {
    world->try_horn("");
    EXPECT_TRUE(plays(world->horn_player, sound("horn_car")));
    frames(60);
    // A second try restarts the sound; the first one's time running out leaves it be.
    world->try_horn("horn_air");
    EXPECT_TRUE(plays(world->horn_player, sound("horn_air")));
    tree.set_paused(true); // the shop pauses the drive; the preview still ends
    frames(40);
    EXPECT_TRUE(world->horn_player->is_playing());
    frames(55);
    EXPECT_FALSE(world->horn_player->is_playing());
    tree.set_paused(false);
    // While the horn is held a try does nothing.
    world->set_horn(true);
    const int tries = world->_horn_tries;
    world->try_horn("horn_tune");
    EXPECT_EQ(world->_horn_tries, tries);
    EXPECT_TRUE(plays(world->horn_player, sound("horn_car")));
}

TEST_F(SoundTest, AFourthEffectCutsTheFirst) {
    const char* names[] = {"crash", "thud", "door_open", "door_close"};
    for (const char* n : names)
        world->play_sfx(n);
    EXPECT_TRUE(plays(world->sfx_players[0], sound("door_close")));
    EXPECT_TRUE(plays(world->sfx_players[1], sound("thud")));
    EXPECT_TRUE(plays(world->sfx_players[2], sound("door_open")));
    for (AudioPlayer* p : world->sfx_players)
        p->stop();
    world->play_sfx("no_such_sound");
    for (AudioPlayer* p : world->sfx_players)
        EXPECT_FALSE(p->is_playing());
}

TEST_F(SoundTest, ACrashPlaysItsSoundThroughTheEffectsBus) {
    world->_audio_stop();
    world->_on_crash(12.0f, "rock", world->car);
    const auto it = std::find_if(world->sfx_players.begin(), world->sfx_players.end(),
                                 [&](AudioPlayer* p) { return plays(p, sound("crash")); });
    ASSERT_NE(it, world->sfx_players.end());
    EXPECT_EQ((*it)->bus(), "Effects");
    auto energy = []() {
        double e = 0.0;
        for (float v : AudioServer::main().mix_frames(2400))
            e += double(v) * v;
        return e;
    };
    AudioServer::main().set_bus_mute("Effects", true);
    EXPECT_EQ(energy(), 0.0);
    AudioServer::main().set_bus_mute("Effects", false);
    EXPECT_GT(energy(), 1.0);
    // A hard landing sounds the crash too, a milder one the door.
    for (AudioPlayer* p : world->sfx_players)
        p->stop();
    world->_on_landed(5.0f, 0.5f, world->car);
    EXPECT_TRUE(plays(world->sfx_players[0], sound("door_close")));
}

TEST_F(SoundTest, AMissingSoundIsNamedOnceAndStaysSilent) {
    EXPECT_FALSE(world->_load_wav("assets/audio/not_there.wav", false));
    EXPECT_FALSE(world->_load_wav("assets/audio/not_there.wav", true));
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) {
                                return l.find("world: missing audio assets/audio/not_there.wav") != std::string::npos;
                            }),
              1);
    // The long loops answer for their names from their Ogg files.
    auto wind = world->_load_wav("assets/audio/wind.wav", true);
    ASSERT_TRUE(wind);
    EXPECT_TRUE(wind->loops());
    // A sound the table has no file for does nothing, and the game goes on.
    world->sfx["crash"].reset();
    world->_on_crash(12.0f, "rock", world->car);
    for (const AudioPlayer* p : world->sfx_players)
        EXPECT_FALSE(p->is_playing());
    world->snd_click.reset();
    world->play_click();
    EXPECT_FALSE(world->ui_player->is_playing());
    frames(5);
    EXPECT_EQ(world->state, World::State::DRIVING);
}

TEST_F(SoundTest, ASoundLoopsOnTheHornAndPlaysOnceAsAnEffect) {
    world->set_horn(true);
    world->play_sfx("horn_car");
    AudioPlayer* fx = world->sfx_players[0];
    ASSERT_TRUE(plays(fx, sound("horn_car")));
    auto* horn_stream = dynamic_cast<AudioStreamSample*>(world->horn_player->stream().get());
    auto* fx_stream = dynamic_cast<AudioStreamSample*>(fx->stream().get());
    ASSERT_TRUE(horn_stream && fx_stream);
    EXPECT_TRUE(horn_stream->loops());
    EXPECT_FALSE(fx_stream->loops());
    EXPECT_EQ(horn_stream->shared_frames(), fx_stream->shared_frames());
    // Past the sound's length the effect has ended and the horn still sounds.
    AudioServer::main().mix_frames(int(horn_stream->frame_count()) + 4800);
    EXPECT_FALSE(fx->is_playing());
    EXPECT_TRUE(world->horn_player->is_playing());
}

TEST_F(SoundTest, BirdsSingInTheHillsByDayWhenStandingStill) {
    // A stretch of road in the hills, and the plains at the start.
    glm::vec3 hills(0.0f), plains = world->road_points.front();
    for (const glm::vec3& p : world->road_points)
        if (p.y > 1000.0f && p.y < 2000.0f) {
            hills = p;
            break;
        }
    ASSERT_GT(hills.y, 1000.0f);
    ASSERT_LT(plains.y, 700.0f);
    struct Case {
        glm::vec3 at;
        float hour, speed, db;
    };
    const Case cases[] = {
        {hills, 10.0f, 0.0f, -25.0f}, {hills, 20.0f, 0.0f, -60.0f},  {hills, 5.5f, 0.0f, -60.0f},
        {hills, 10.0f, 5.0f, -60.0f}, {plains, 10.0f, 0.0f, -60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.at.y << " hour " << c.hour << " speed " << c.speed);
        world->teleport_active(c.at.x, c.at.z, 0.0f);
        world->time_of_day = c.hour;
        hold(c.speed, 0.0f);
        settle(500);
        EXPECT_NEAR(world->birds_player->volume_db(), c.db, 0.1f);
    }
}

TEST_F(SoundTest, FootstepsPlayOnTheStepsVoicesInTurn) {
    ASSERT_TRUE(world->onfoot);
    ASSERT_TRUE(world->onfoot->play_step);
    for (int which : {0, 1, 2, 5})
        EXPECT_TRUE(world->onfoot->play_step(which, -9.0f, 1.1f));
    ASSERT_EQ(world->step_players.size(), 3u);
    ASSERT_EQ(world->step_sounds.size(), 4u);
    for (const AudioPlayer* p : world->step_players) {
        EXPECT_TRUE(p->is_playing());
        EXPECT_EQ(p->bus(), "Effects");
        EXPECT_FLOAT_EQ(p->pitch_scale(), 1.1f);
    }
    // The fourth step takes the first voice again, and sound 5 of 4 wraps to the second file.
    EXPECT_TRUE(plays(world->step_players[0], world->step_sounds[1]));
    world->step_sounds.clear();
    EXPECT_FALSE(world->onfoot->play_step(0, -9.0f, 1.0f));
}
