// The voice lines: one "Voices" object for the run. It hears everything from the
// camera, which the world makes the listener of every positional sound.
#include "engine/audio/AudioServer.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/people/DriverRig.h"
#include "game/people/Tourists.h"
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
    // over its people, in order, and their character ids.
    voices->bystanders = [this]() {
        std::vector<Voices::Bystander> out;
        if (!tourists) return out;
        for (const VisitorHandle& h : tourists->people()) {
            const Tourists::Person* p = tourists->entry(h);
            if (!p || !p->rig) continue;
            out.push_back({p->rig, p->kind, p->has_path()});
        }
        return out;
    };
    voices->char_id_of = [this](const Node3D* rig) -> std::string {
        if (!tourists || !rig) return "";
        for (const VisitorHandle& h : tourists->people()) {
            const Tourists::Person* p = tourists->entry(h);
            if (p && p->rig == rig) return p->id;
        }
        return "";
    };
    Log::info("world: voices ready");
}

} // namespace hv
