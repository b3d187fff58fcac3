// The voice lines: one "Voices" object for the run. It hears everything from the
// camera, which the world makes the listener of every positional sound.
#include "engine/audio/AudioServer.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/people/Voices.h"
#include "game/vehicles/ChaseCam.h"
#include "game/world/World.h"

namespace hv {

void World::_build_voices() {
    if (cam && cam->camera()) AudioServer::main().set_listener(cam->camera());
    if (voices) return;
    voices = add<Voices>();
    voices->setup(this);
    // The taxi is found through the economy each frame; the visitor registry hands
    // its people to `voices->bystanders` and their ids to `voices->char_id_of`.
    Log::info("world: voices ready");
}

} // namespace hv
