#pragma once
// Every sound of the game, made from a small physical-ish model each. A loop's
// events and filters run round its end, so the last frame leads straight into
// the first; one-shots fade in and out over a few milliseconds.
#include <cstdint>

#include "SoundDsp.h"

namespace hv {

namespace SoundSynth {

// --- the vehicles (VehicleSynth.cpp)
// The engines at the engine speeds the game treats as each layer's own pitch:
// the car's four cylinders at 1400 and 4000 rpm, the bike's twin at 1250 and 4200.
SoundBuffer car_low(uint64_t seed);
SoundBuffer car_high(uint64_t seed);
SoundBuffer bike_low(uint64_t seed);
SoundBuffer bike_high(uint64_t seed);
SoundBuffer start_car(uint64_t seed);
SoundBuffer start_bike(uint64_t seed);
SoundBuffer horn_car(uint64_t seed);
SoundBuffer horn_bike(uint64_t seed);
SoundBuffer horn_air(uint64_t seed);
SoundBuffer horn_bulb(uint64_t seed);
SoundBuffer horn_bell(uint64_t seed);
SoundBuffer horn_tune(uint64_t seed);
SoundBuffer roll(uint64_t seed);
SoundBuffer loader(uint64_t seed);
SoundBuffer beep(uint64_t seed);

// --- knocks, doors and the rest (EffectSynth.cpp)
SoundBuffer click(uint64_t seed);
SoundBuffer shutter(uint64_t seed);
SoundBuffer crash(uint64_t seed);
SoundBuffer thud(uint64_t seed);
SoundBuffer door_open(uint64_t seed);
SoundBuffer door_close(uint64_t seed);
SoundBuffer stand(uint64_t seed);
SoundBuffer whoosh(uint64_t seed);
SoundBuffer step(uint64_t seed, int n);
SoundBuffer rockfall(uint64_t seed);
SoundBuffer thunder_near(uint64_t seed);
SoundBuffer thunder_far(uint64_t seed);

// --- weather and the hills (AmbientSynth.cpp)
SoundBuffer wind(uint64_t seed);
SoundBuffer birdsong(uint64_t seed);
SoundBuffer rain(uint64_t seed, bool heavy);
SoundBuffer fire(uint64_t seed);

// --- the temple (MusicSynth.cpp)
SoundBuffer temple_bell(uint64_t seed);
// 0 "Morning Aarti", 1 "Evening Flute", 2 "Bells and Conch".
SoundBuffer temple_track(uint64_t seed, int which);

} // namespace SoundSynth
} // namespace hv
