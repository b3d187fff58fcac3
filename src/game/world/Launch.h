#pragma once
#include <functional>
#include <memory>

#include "engine/core/Node.h"

namespace hv {

// The start scene's only object: it puts an installed update pack in force, so
// its files replace the game's own, and then hands the program to the main
// scene, whose one root object is the world.
class Launch : public Node {
public:
    using SceneFactory = std::function<std::unique_ptr<Node>()>;
    // Without a factory the main scene is a fresh world.
    explicit Launch(SceneFactory main_scene = nullptr);
    void ready() override;

private:
    void _switch_to_main();
    SceneFactory _main_scene;
};

} // namespace hv
