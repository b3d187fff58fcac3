#include "game/world/Launch.h"

#include "engine/core/SceneTree.h"
#include "game/update/Updater.h"
#include "game/world/World.h"

namespace hv {

Launch::Launch(SceneFactory main_scene) : Node("Launch"), _main_scene(std::move(main_scene)) {}

void Launch::ready() {
    Updater::apply_installed();
    // The switch waits for the end of the frame, so nothing runs under a half-torn start scene.
    tree()->call_deferred([this]() { _switch_to_main(); }, life());
}

void Launch::_switch_to_main() {
    SceneTree* t = tree();
    if (!t) return;
    std::unique_ptr<Node> scene = _main_scene ? _main_scene() : std::make_unique<World>();
    queue_free();
    if (scene) t->root()->add_child(std::move(scene));
}

} // namespace hv
