// Per-frame cost of the bare scene tree: 10,000 nodes, no work of their own.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Node3D.h"
#include "engine/core/SceneTree.h"

using namespace hv;

int main() {
    const bool short_run = std::getenv("HV_BENCH_SHORT") != nullptr;
    const int frames = short_run ? 200 : 2000;
    const int nodes = 10000;
    StepClock clock;
    SceneTree tree(&clock);
    // A realistic shape: a few hundred parents with a few dozen children each.
    Node* parent = nullptr;
    for (int i = 0; i < nodes; ++i) {
        if (i % 40 == 0)
            parent = tree.root()->add<Node3D>("Group");
        else
            parent->add<Node3D>("Leaf");
    }
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        clock.advance(SceneTree::PHYSICS_DT);
        tree.iteration();
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("nodes: %d\nframes: %d\nphysics steps: %llu\n", nodes, frames,
                static_cast<unsigned long long>(tree.physics_steps()));
    std::printf("empty tree: %.3f ms per frame (%d nodes)\n", ms / frames, nodes);
    return 0;
}
