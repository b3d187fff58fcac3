// The batches of far-apart copies (houses, deck benches): each view draws only
// the copies it sees within the draw range, and brings them back when they are in view.
#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include "engine/core/SceneTree.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderView.h"
#include "game/places/CulledBatch.h"

using namespace hv;

namespace {

struct Scene {
    SceneTree tree;
    CulledBatch* batch = nullptr;
    Camera* cam = nullptr;
    RenderView view;
    RenderList list;
    const Material plain;

    Scene() {
        Node* root = tree.root()->add<Node>("Scene");
        batch = root->add<CulledBatch>("Houses", Primitives::box({6.0f, 5.0f, 6.0f}));
        batch->set_visibility_range(0.0f, 200.0f);
        batch->set_visibility_range_to_bounds(true);
        cam = root->add<Camera>("Eye");
        cam->fov = 1.1f;
        view.world = tree.root();
        view.camera = cam;
    }
    // Where the drawn copies stand, by x, as the render list hands them to the renderer.
    std::vector<float> drawn(const glm::vec3& eye, const glm::vec3& at) {
        cam->set_position(eye);
        cam->look_at(at);
        list.build(view, plain);
        std::vector<float> xs;
        for (const RenderList::Item& it : list.opaque)
            if (it.batch == batch)
                for (size_t i = 0; i < it.instances; ++i)
                    xs.push_back(batch->instance(i).transform[3].x);
        std::sort(xs.begin(), xs.end());
        return xs;
    }
};

glm::mat4 at(float x, float z) { return glm::translate(glm::mat4(1.0f), {x, 0.0f, z}); }

} // namespace

TEST(CulledBatch, EachViewDrawsTheCopiesInViewAndInReachOnly) {
    Scene s;
    // Ahead of the camera, behind it, beyond the draw range ahead, and beside the view.
    s.batch->add_copy(at(1.0f, -100.0f));
    s.batch->add_copy(at(2.0f, 100.0f));
    s.batch->add_copy(at(3.0f, -320.0f));
    s.batch->add_copy(at(400.0f, 0.0f));
    EXPECT_EQ(s.batch->instance_count(), 4u) << "every copy drawn before a view picks";
    const glm::vec3 eye(0.0f, 2.0f, 0.0f);
    struct Case {
        const char* what;
        glm::vec3 look;
        float range;
        std::vector<float> want;
    } const cases[] = {
        {"looking ahead", {0.0f, 2.0f, -1.0f}, 200.0f, {1.0f}},
        {"turned round", {0.0f, 2.0f, 1.0f}, 200.0f, {2.0f}},
        {"ahead with a longer range", {0.0f, 2.0f, -1.0f}, 400.0f, {1.0f, 3.0f}},
        {"ahead again at the first range", {0.0f, 2.0f, -1.0f}, 200.0f, {1.0f}},
        {"to the side, the far one out of range", {1.0f, 2.0f, 0.0f}, 200.0f, {}},
        {"to the side in range", {1.0f, 2.0f, 0.0f}, 450.0f, {400.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.batch->set_visibility_range(0.0f, c.range);
        EXPECT_EQ(s.drawn(eye, c.look), c.want);
        EXPECT_EQ(s.batch->copy_count(), 4u);
    }
    // A detail cap laid over the range shortens it too.
    s.batch->set_visibility_range(0.0f, 400.0f);
    s.batch->set_visibility_cap(100.0f);
    EXPECT_EQ(s.drawn(eye, {0.0f, 2.0f, -1.0f}), (std::vector<float>{1.0f}));
}

TEST(CulledBatch, ACopyJustOutsideTheViewIsKeptForItsShadow) {
    // 20 m to the left of the view's edge at 30 m ahead: not in the picture, but
    // kept in the batch for the sun's shadow pass; far out of the view it goes.
    const glm::vec3 eye(0.0f, 2.0f, 0.0f);
    for (const auto& [x, kept] : {std::pair{-60.0f, 1u}, std::pair{-150.0f, 0u}}) {
        Scene s;
        s.batch->add_copy(at(x, -30.0f));
        EXPECT_TRUE(s.drawn(eye, {0.0f, 2.0f, -1.0f}).empty()) << x;
        EXPECT_EQ(s.batch->drawn_count(), size_t(kept)) << x;
    }
}
