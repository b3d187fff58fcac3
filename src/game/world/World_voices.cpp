// The voice lines: one "Voices" object for the run. It hears everything from the
// camera, which the world makes the listener of every positional sound.
#include "engine/audio/AudioServer.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/render/Camera.h"
#include "game/economy/Economy.h"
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
    voices->setup();
    // The taxi is found through the economy each frame; the visitor registry hands
    // over its people, in order, and their character ids.
    voices->taxi = [this]() -> VoiceTaxi* { return economy ? dynamic_cast<VoiceTaxi*>(economy->taxi) : nullptr; };
    voices->vehicle = [this]() { return active_vehicle; };
    voices->listener = [this]() {
        if (cam && cam->camera()) return cam->camera()->global_position();
        if (cam) return cam->global_position();
        return glm::vec3(0.0f);
    };
    // A subtitle shows at the end of the frame, not in the middle of the voices' own work.
    std::weak_ptr<void> world_life = life();
    voices->show_toast = [this, world_life](const std::string& msg) {
        if (world_life.expired()) return;
        if (SceneTree* t = tree())
            t->call_deferred([this, msg]() { toast(msg); }, world_life);
        else
            toast(msg);
    };
    voices->place_text = [this](const std::string& name) { return place_text(name); };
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
