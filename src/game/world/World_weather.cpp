// The weather in the world: made right after the air it changes, told every
// applied hour's clear-sky values, and cycled by the player's weather key.
#include "engine/core/Log.h"
#include "game/nature/Landslide.h"
#include "game/nature/Underwater.h"
#include "game/nature/Wake.h"
#include "game/nature/Weather.h"
#include "game/vehicles/Boats.h"
#include "game/world/World.h"

namespace hv {

void World::_build_weather() {
    weather = add<Weather>();
    weather->build(this);
    // The day cycle writes the clear sky; the weather scales it right after.
    weather_on_time_applied = [this](float sun_e, float sky_e, const glm::vec4& light, const glm::vec4& shadow,
                                     float stars) {
        if (weather) weather->on_time_applied(sun_e, sky_e, light, shadow, stars);
    };
}

void World::_build_landslide() {
    // Straight after the traffic, whose roads and road blocks it uses.
    landslide = add<Landslide>();
    landslide->build(this, &terrain, traffic);
}

void World::_build_underwater() {
    underwater = add<Underwater>();
    underwater->setup(this);
}

void World::_build_wake() {
    // Foam only follows boats; the boats register their hulls as they join the lake.
    if (!boats_sys) return;
    wake = add<Wake>();
    wake->setup(this);
    for (Node3D* b : boats_sys->ai_boats)
        wake->add_hull(b);
    for (const Boats::Hire& h : boats_sys->hire)
        wake->add_hull(h.node, 3.2f);
    // The AI boats' own rings on the water.
    boats_sys->ripple = [this](const glm::vec3& at, float strength) { add_ripple(at, strength); };
}

void World::cycle_weather() {
    if (!weather) return;
    weather->cycle();
    toast(std::string("Weather — ") + weather->state_name());
}

} // namespace hv
