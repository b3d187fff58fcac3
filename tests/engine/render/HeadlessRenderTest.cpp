// What a view draws, counted by the null renderer: culling, visibility ranges,
// batches, lights and screenshots without a GPU.
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "TestUtil.h"
#include "engine/core/Files.h"
#include "engine/core/SceneTree.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Primitives.h"
#include "engine/render/NullRenderer.h"

using namespace hv;

namespace {

struct Scene {
    Node3D root{"World"};
    Camera* cam = nullptr;
    NullRenderer r;
    Scene() {
        cam = root.add<Camera>("Cam");
        cam->set_position({0, 0, 10}); // looking down -Z at the origin
        r.main_view().world = &root;
        r.main_view().size = {320, 240};
    }
    MeshInstance* box(const char* name, glm::vec3 at) {
        auto* m = root.add<MeshInstance>(name, Primitives::box({1, 1, 1}));
        m->set_position(at);
        return m;
    }
    FrameStats frame() {
        r.draw_frame();
        return r.stats();
    }
};

// A batch that fills itself for each view from the camera it is given: one
// instance straight ahead of the camera.
struct FollowingBatch : InstancedBatch {
    FollowingBatch() : InstancedBatch("Follow", Primitives::box({1, 1, 1})) {}
    int views = 0;
    glm::vec3 seen_from{0.0f};
    void prepare_view(const glm::vec3& camera_pos, const glm::mat4&) override {
        ++views;
        seen_from = camera_pos;
        set_instance_count(1);
        set_instance_transform(0, glm::translate(glm::mat4(1.0f), camera_pos + glm::vec3(0, 0, -5)));
    }
};

TEST(HeadlessRender, ViewsAskFollowingNodesFirstAndASwitchedOffMainViewDrawsNothing) {
    Scene s;
    auto* follow = s.root.add<FollowingBatch>();
    s.cam->set_position({300, 0, 10});
    EXPECT_EQ(s.frame().instances, 1u) << "filled for the camera before its bounds were read";
    EXPECT_EQ(follow->views, 1);
    EXPECT_EQ(follow->seen_from, glm::vec3(300, 0, 10));

    // Switched off (a loading screen covers it): no walk, no draw, and a
    // screenshot waits for the next frame that draws.
    s.r.main_view().enabled = false;
    bool shot = false;
    s.r.request_screenshot([&](const Image&) { shot = true; });
    const FrameStats off = s.frame();
    EXPECT_EQ(off.draw_calls, 0u);
    EXPECT_EQ(off.instances, 0u);
    EXPECT_EQ(follow->views, 1);
    EXPECT_FALSE(shot);
    s.r.main_view().enabled = true;
    EXPECT_EQ(s.frame().instances, 1u);
    EXPECT_EQ(follow->views, 2);
    EXPECT_TRUE(shot);
}

TEST(HeadlessRender, FrustumCullingAndStatistics) {
    Scene s;
    s.box("Seen", {0, 0, 0});
    s.box("Behind", {0, 0, 30});
    s.box("FarLeft", {-500, 0, 0});
    auto* hidden = s.box("Hidden", {1, 0, 0});
    hidden->set_visible(false);
    FrameStats st = s.frame();
    EXPECT_EQ(st.draw_calls, 2u); // sky + one box
    EXPECT_EQ(st.triangles, 12u);
    EXPECT_EQ(st.instances, 1u);
    EXPECT_EQ(st.objects_culled, 2u); // hidden nodes are not even considered
    s.r.main_view().environment.background = Environment::Background::COLOR;
    EXPECT_EQ(s.frame().draw_calls, 1u);
}

// Without a GPU nothing takes a picture's pixels: a file's picture drawn by the
// null renderer keeps them, and the texture bytes count its full size.
TEST(HeadlessRender, PicturesKeepTheirPixelsWithoutAGpu) {
    Scene s;
    Image img;
    img.create(16, 8, {10, 200, 30, 255});
    auto tex = Texture::from_bytes(img.encode_png(), "green.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_TRUE(tex->drops_pixels());
    auto mat = Material::standard();
    mat->albedo_texture = tex;
    s.box("Seen", {0, 0, 0})->set_material_override(mat);
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_EQ(s.frame().texture_bytes, tex->byte_size());
    EXPECT_FALSE(tex->pixels_dropped());
    ASSERT_EQ(tex->image().width, 16);
    EXPECT_EQ(tex->image().pixel(5, 3), glm::u8vec4(10, 200, 30, 255));
}

TEST(HeadlessRender, VisibilityRangesFollowChangesAtRunTime) {
    struct Case {
        float begin, end, distance;
        bool drawn;
    };
    const Case cases[] = {
        {0, 0, 10, true},   // no limit
        {0, 20, 10, true},  // inside
        {0, 5, 10, false},  // beyond the end
        {15, 0, 10, false}, // not yet begun
        {10, 20, 10, true}, // begin is inclusive
        {0, 10, 10, false}, // end is exclusive
    };
    Scene s;
    auto* b = s.box("B", {0, 0, 0});
    auto* batch = s.root.add<InstancedBatch>("Trees", Primitives::box({1, 1, 1}));
    batch->set_instance_count(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end << " at " << c.distance);
        b->set_visibility_range(c.begin, c.end);
        batch->set_visibility_range(c.begin, c.end);
        FrameStats st = s.frame();
        EXPECT_EQ(st.instances, c.drawn ? 4u : 0u);
    }
}

// A big object measured to the nearest point of its bounds: a camera inside or
// just beside it counts as near, however far away its origin is.
TEST(HeadlessRender, VisibilityRangeToBoundsMeasuresToTheNearestPoint) {
    struct Case {
        glm::vec3 cam;
        bool to_bounds, drawn;
    };
    const Case cases[] = {
        {{0, 0, 10}, false, false}, // origin 500 m off: beyond the 50 m end
        {{0, 0, 10}, true, true},   // inside the box: distance 0
        {{0, 0, 550}, true, true},  // 40 m beyond its near face
        {{0, 0, 620}, true, false}, // 110 m beyond it
    };
    Scene s;
    auto* ground = s.box("Ground", {0, 0, -500});
    ground->set_custom_aabb(Aabb({-50, -5, -10}, {50, 5, 1010}));
    ground->set_visibility_range(0, 50);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cam.z << (c.to_bounds ? " to bounds" : " to origin"));
        s.cam->set_position(c.cam);
        ground->set_visibility_range_to_bounds(c.to_bounds);
        EXPECT_EQ(s.frame().instances, c.drawn ? 1u : 0u);
    }
}

TEST(HeadlessRender, BatchVisibleCountAndBounds) {
    Scene s;
    auto* batch = s.root.add<InstancedBatch>("Grass", Primitives::box({1, 1, 1}));
    batch->set_instance_count(100);
    for (size_t i = 0; i < 100; ++i)
        batch->set_instance_transform(i, glm::translate(glm::mat4(1.0f), glm::vec3(float(i % 10), 0, -float(i / 10))));
    FrameStats st = s.frame();
    EXPECT_EQ(st.instances, 100u);
    EXPECT_EQ(st.triangles, 1200u);
    EXPECT_EQ(st.draw_calls, 2u); // one draw for all of them
    batch->set_visible_count(25);
    EXPECT_EQ(s.frame().instances, 25u);
    batch->set_visible_count(1000);
    EXPECT_EQ(s.frame().instances, 100u);
    batch->set_visible_count(0);
    EXPECT_EQ(s.frame().draw_calls, 1u);
    batch->set_visible_count(-1);
    // Bounds set by hand decide culling: a box far behind the camera hides the batch.
    batch->set_custom_aabb(Aabb({-1, -1, 99}, {1, 1, 101}));
    EXPECT_EQ(s.frame().instances, 0u);
    batch->clear_custom_aabb();
    EXPECT_EQ(s.frame().instances, 100u);
    // Moving instances moves the computed bounds with them.
    for (size_t i = 0; i < 100; ++i)
        batch->set_instance_transform(i, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 50)));
    EXPECT_EQ(s.frame().instances, 0u);
}

TEST(HeadlessRender, SunShadowsAndNearestLights) {
    Scene s;
    s.box("Near", {0, 0, 0});
    auto* sun = s.root.add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->look_at({0.3f, -1, -0.2f});
    sun->shadows = true;
    sun->shadow_distance = 50;
    // A caster outside the view but inside the shadow distance still draws into the shadow map.
    s.box("Behind", {0, 0, 20});
    FrameStats st = s.frame();
    EXPECT_EQ(st.draw_calls, 1u + 1u + 2u);
    sun->shadows = false;
    EXPECT_EQ(s.frame().draw_calls, 2u);

    RenderList list;
    for (int i = 0; i < 6; ++i) {
        auto* l = s.root.add<Light>("Lamp", Light::Type::POINT);
        l->set_position({0, 0, 10.0f - float(i) * 100.0f});
        l->range = 5;
    }
    list.build(s.r.main_view(), s.r.default_material());
    ASSERT_EQ(list.local_lights.size(), size_t(Light::MAX_LOCAL_LIGHTS));
    for (const Light* l : list.local_lights)
        EXPECT_GT(l->global_position().z, -300.0f); // the four nearest
    EXPECT_EQ(list.sun, sun);
}

TEST(HeadlessRender, EachDrawKnowsWhichLampsReachIt) {
    Scene s;
    s.box("AtLamp", {0, 0, 0});
    s.box("NearB", {3.0f, 0, 0});
    s.box("FarOff", {0, 0, -60});
    auto* a = s.root.add<Light>("LampA", Light::Type::POINT);
    a->set_position({-1.0f, 0, 0});
    a->range = 2.0f;
    auto* b = s.root.add<Light>("LampB", Light::Type::POINT);
    b->set_position({5.0f, 0, 0});
    b->range = 2.0f;
    RenderList list;
    list.build(s.r.main_view(), s.r.default_material());
    ASSERT_EQ(list.local_lights.size(), 2u);
    const uint8_t bit_a = list.local_lights[0] == a ? 1 : 2, bit_b = uint8_t(3 - bit_a);
    std::map<std::string, int> lights;
    for (const auto& it : list.opaque)
        lights[it.mesh_instance->name()] = it.lights;
    // A box's edge within a lamp's range is lit by it; one 60 m off by neither.
    EXPECT_EQ(lights["AtLamp"], bit_a);
    EXPECT_EQ(lights["NearB"], bit_b); // 1.5 m from B's centre, 3.5 m from A's
    EXPECT_EQ(lights["FarOff"], 0);
}

TEST(HeadlessRender, OffscreenViewsAddToTheFrame) {
    Scene s;
    s.box("Main", {0, 0, 0});
    Node3D other("Garage");
    other.add<MeshInstance>("Car", Primitives::sphere(1))->set_position({0, 0, -5});
    RenderView garage;
    garage.world = &other;
    garage.make_offscreen(64, 64);
    s.r.add_view(&garage);
    FrameStats st = s.frame();
    EXPECT_EQ(st.draw_calls, 4u); // two skies, two meshes
    garage.enabled = false;
    EXPECT_EQ(s.frame().draw_calls, 2u);
    s.r.remove_view(&garage);
}

TEST(HeadlessRender, ScreenshotAfterNextFrame) {
    hvtest::TempDir dir;
    Scene s;
    s.r.main_view().environment.sky_horizon = {1, 0.5f, 0};
    std::string path = dir.file("shot.png");
    bool done = false, ok = false;
    s.r.request_screenshot_png(path, [&](bool k) {
        done = true;
        ok = k;
    });
    EXPECT_FALSE(Files::exists(path));
    s.frame();
    ASSERT_TRUE(done);
    EXPECT_TRUE(ok);
    std::string bytes;
    ASSERT_TRUE(Files::read(path, bytes));
    Image img = Image::decode(bytes, "shot");
    EXPECT_EQ(img.width, 320);
    EXPECT_EQ(img.pixel(5, 5), glm::u8vec4(255, 128, 0, 255));
    // A folder that cannot be written reports failure instead of pretending.
    hvtest::LogCapture log;
    s.r.request_screenshot_png(dir.file("no/such/dir/shot.png"), [&](bool k) { ok = k; });
    s.frame();
    EXPECT_FALSE(ok);
}

} // namespace

namespace {

// A world inside a scene tree, whose render list comes from the tree's kept
// list of drawables and the bounds kept on each node.
struct TreeWorld {
    SceneTree tree;
    Node3D* world = nullptr;
    Camera* cam = nullptr;
    RenderView view;
    Material white;
    TreeWorld() {
        world = tree.root()->add<Node3D>("World");
        // Another view's world beside this one, in plain sight of its camera.
        tree.root()->add<Node3D>("Elsewhere")->add<MeshInstance>("Other", Primitives::box({1, 1, 1}));
        cam = world->add<Camera>("Cam");
        cam->set_position({0, 2, 10});
        view.world = world;
        view.camera = cam;
        view.size = {320, 240};
    }
    static std::string name_of(const RenderList::Item& it) {
        return it.mesh_instance ? it.mesh_instance->name() : it.batch ? it.batch->name() : "?";
    }
    // What a list draws, in order, with the distances its sorting used.
    static std::vector<std::string> draws(const RenderList& l) {
        std::vector<std::string> out;
        auto add = [&](const char* what, const std::vector<RenderList::Item>& items) {
            for (const auto& it : items) {
                char d[96];
                std::snprintf(d, sizeof d, " %.4f %.4f %.4f x%zu", it.distance, it.near_distance, it.far_distance,
                              it.instances);
                out.push_back(std::string(what) + " " + name_of(it) + d);
            }
        };
        add("opaque", l.opaque);
        add("transparent", l.transparent);
        add("shadow", l.shadow_casters);
        for (const Light* li : l.local_lights)
            out.push_back("light " + li->name());
        out.push_back("sun " + std::string(l.sun ? l.sun->name() : "none"));
        out.push_back("culled " + std::to_string(l.stats.objects_culled));
        return out;
    }
    std::vector<std::string> kept() {
        RenderList l;
        l.build(view, white);
        return draws(l);
    }
    // The same world walked node by node with every bound worked out afresh:
    // what the list gave before it kept anything.
    std::vector<std::string> fresh() {
        const int at = world->index_in_parent();
        std::unique_ptr<Node> w = tree.root()->remove_child(world);
        std::vector<Node*> stack{w.get()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (auto* v = dynamic_cast<VisualInstance*>(n)) v->bounds_cache.valid = false;
            for (const auto& c : n->children())
                stack.push_back(c.get());
        }
        RenderList l;
        l.build(view, white);
        tree.root()->add_child(std::move(w));
        tree.root()->move_child(world, size_t(at));
        return draws(l);
    }
};

bool drawn(const std::vector<std::string>& draws, const std::string& name) {
    for (const auto& d : draws)
        if (d.rfind("opaque " + name + " ", 0) == 0) return true;
    return false;
}

} // namespace

// The list kept between frames draws what a fresh walk of the world would, in
// the same order, through moves, hiding, new meshes, reparenting and frees;
// and what moved is culled or drawn where it now stands.
TEST(HeadlessRender, KeptListDrawsWhatAFreshWalkWould) {
    TreeWorld s;
    auto* sun = s.world->add<Light>("Sun", Light::Type::DIRECTIONAL);
    sun->shadows = true;
    sun->shadow_distance = 60.0f;
    sun->look_at({1, -2, -1});
    auto* lamp = s.world->add<Light>("Lamp", Light::Type::POINT);
    lamp->set_position({2, 1, 0});
    auto* group = s.world->add<Node3D>("Group");
    Node* plain = group->add<Node>("Plain"); // a plain node between Node3Ds passes transforms through
    auto* a = plain->add<MeshInstance>("A", Primitives::box({1, 1, 1}));
    auto* b = group->add<MeshInstance>("B", Primitives::box({2, 1, 1}));
    b->set_position({-2, 0, -5});
    auto* c = s.world->add<MeshInstance>("C", Primitives::box({1, 3, 1}));
    c->set_position({3, 0, -20});
    auto* batch = s.world->add<InstancedBatch>("Batch", Primitives::box({0.5f, 0.5f, 0.5f}));
    batch->set_instance_count(3);
    for (size_t i = 0; i < 3; ++i)
        batch->set_instance_transform(i, glm::translate(glm::mat4(1.0f), glm::vec3(float(i) * 2.0f - 2.0f, 0, -8)));
    auto* hidden_holder = s.world->add<Node3D>("Hidden");
    hidden_holder->set_visible(false);
    hidden_holder->add<MeshInstance>("D", Primitives::box({1, 1, 1}));

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* seen;   // drawn after the step ("" for none to check)
        const char* unseen; // not drawn after it
    };
    MeshInstance* e = nullptr;
    const Step steps[] = {
        {"as built", [] {}, "A", "D"},
        {"A moves behind the camera",
         [&] {
             a->set_position({0, 0, 40});
         },
         "B", "A"},
        {"A comes back",
         [&] {
             a->set_position({1, 0, -3});
         },
         "A", ""},
        {"the group swings away",
         [&] {
             group->set_position({800, 0, 0});
         },
         "C", "B"},
        {"the group comes back turned",
         [&] {
             group->set_position({0, 0, 0});
             group->set_rotation_euler({0, 0.4f, 0});
         },
         "B", ""},
        {"the group is hidden", [&] { group->set_visible(false); }, "C", "A"},
        {"and shown", [&] { group->set_visible(true); }, "A", ""},
        {"C gets a mesh far taller",
         [&] {
             c->set_position({3, -30, -20});
             c->set_mesh(Primitives::box({1, 10, 1}));
         },
         "", ""},
        {"C's new mesh reaches up into the view",
         [&] {
             c->set_mesh(Primitives::box({1, 70, 1}));
         },
         "C", ""},
        {"the batch's instances move",
         [&] { batch->set_instance_transform(0, glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -30))); }, "Batch", ""},
        {"B is reparented under the hidden holder", [&] { hidden_holder->add_child(group->remove_child(b)); }, "A",
         "B"},
        {"the holder is shown", [&] { hidden_holder->set_visible(true); }, "B", ""},
        {"a new box appears ahead",
         [&] {
             e = s.world->add<MeshInstance>("E", Primitives::box({1, 1, 1}));
             e->set_position({0, 0, -2});
         },
         "E", ""},
        {"the children are reordered", [&] { s.world->move_child(c, 0); }, "C", ""},
        {"the camera turns round",
         [&] {
             s.cam->set_rotation_euler({0, 3.1f, 0});
         },
         "", "E"},
        {"the camera turns back",
         [&] {
             s.cam->set_rotation_euler({0, 0, 0});
         },
         "E", ""},
        {"E is freed",
         [&] {
             e->queue_free();
             s.tree.iteration_dt(0.0);
         },
         "A", "E"},
        {"the view looks through the first camera it finds",
         [&] {
             auto* later = s.world->add<Camera>("Later"); // looks away: sees none of it
             later->set_position({0, 0, 400});
             later->set_rotation_euler({0, 3.14f, 0});
             s.cam->set_position({0, 2, 12});
             s.view.camera = nullptr;
         },
         "A", ""},
        {"the first camera moves after another", [&] { s.world->move_child(s.cam, s.world->child_count() - 1); }, "",
         "A"},
        {"the whole world is hidden",
         [&] {
             s.world->move_child(s.cam, 0);
             s.world->set_visible(false);
         },
         "", "A"},
    };
    for (const Step& k : steps) {
        s.kept(); // what the nodes keep is up to date before the change
        k.act();
        const std::vector<std::string> kept = s.kept();
        EXPECT_EQ(kept, s.fresh()) << k.what;
        EXPECT_FALSE(drawn(kept, "Other")) << k.what;
        if (*k.seen) EXPECT_TRUE(drawn(kept, k.seen)) << k.what;
        if (*k.unseen) EXPECT_FALSE(drawn(kept, k.unseen)) << k.what;
    }
}
