// glTF binaries: names, materials, skins, cheap copies, and refusing bad files.
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "GlbFixture.h"
#include "TestUtil.h"
#include "engine/core/Vfs.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/Skeleton.h"

using namespace hv;

namespace {

// The bytes come from a generated GLB whose colour argument, opaque blue here, is expected back as
// a texel further down.
TEST(Model, NodesMaterialsAndSkinsByName) {
    auto model = Model::from_glb(hvtest::make_test_glb({0, 0, 255, 255}), "cars/test_car.glb");
    ASSERT_NE(model, nullptr);
    auto root = model->instantiate();
    // The root takes its name from the path given beside the bytes, without folder or extension:
    // "cars/test_car.glb" becomes "test_car".
    EXPECT_EQ(root->name(), "test_car");
    auto* car = root->find<Node3D>("Car");
    ASSERT_NE(car, nullptr);
    auto* body = root->find<MeshInstance>("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mesh()->positions.size(), 4u);
    EXPECT_EQ(body->mesh()->triangle_count(), 2u);
    EXPECT_EQ(body->mesh()->uvs[2], glm::vec2(1, 0));
    auto* marker = root->find<Node3D>("Marker_Lamp");
    ASSERT_NE(marker, nullptr);
    // A lookup by Node3D could also return a MeshInstance, so the cast proves that a node without
    // geometry stays a plain node.
    EXPECT_EQ(dynamic_cast<MeshInstance*>(marker), nullptr);
    EXPECT_NEAR(marker->global_position().y, 1.5f, 1e-6f);

    auto paint = Model::find_material(root.get(), "Paint");
    ASSERT_NE(paint, nullptr);
    ASSERT_NE(paint->albedo_texture, nullptr);
    // Blue went into the fixture and blue comes out, so the image packed in the binary was decoded
    // and reached the material by way of its texture.
    EXPECT_EQ(paint->albedo_texture->image().pixel(1, 1), glm::u8vec4(0, 0, 255, 255));
    auto chrome = Model::find_material(root.get(), "Chrome");
    ASSERT_NE(chrome, nullptr);
    EXPECT_FLOAT_EQ(chrome->metallic, 1.0f);
    EXPECT_EQ(Model::find_material(root.get(), "Nope"), nullptr);

    auto* sk = root->find<Skeleton>("Rig");
    ASSERT_NE(sk, nullptr);
    ASSERT_EQ(sk->bone_count(), 2);
    EXPECT_EQ(sk->bone(sk->find_bone("tip")).parent, sk->find_bone("root"));
    auto* arm = root->find<MeshInstance>("Arm");
    ASSERT_NE(arm, nullptr);
    // The mesh must point at the skeleton inside this same instance, since posing any other one
    // would leave the arm still.
    EXPECT_EQ(arm->skeleton(), sk);
    ASSERT_TRUE(arm->mesh()->skinned());
    // Joints are bones, not scene nodes.
    EXPECT_EQ(root->find<Node3D>("tip"), nullptr);

    // Bind pose leaves the strip's top where it is; bending the root lays it along -X.
    std::vector<glm::mat4> m;
    // This fills one matrix per entry of the skin's bone list. The order is the skin's, so m[1]
    // belongs to its second joint, which moves the strip's top.
    sk->skin_matrices(arm->skin()->bones, arm->skin()->inverse_binds, m);
    glm::vec4 top(0, 2, 0, 1);
    EXPECT_NEAR(glm::vec3(m[1] * top).y, 2.0f, 1e-5f);
    // A quarter turn about +Z takes (0, 2, 0) to (-2, 0, 0). Only the root is posed, so m[1]
    // changes only if the child bone inherits its parent's motion.
    sk->set_bone_pose(sk->find_bone("root"), glm::rotate(glm::mat4(1.0f), 1.5707963f, glm::vec3(0, 0, 1)));
    sk->skin_matrices(arm->skin()->bones, arm->skin()->inverse_binds, m);
    EXPECT_NEAR(glm::vec3(m[1] * top).x, -2.0f, 1e-5f);
    EXPECT_NEAR(glm::vec3(m[1] * top).y, 0.0f, 1e-5f);
}

TEST(Model, CopiesShareMeshesButNotMaterials) {
    auto model = Model::from_glb(hvtest::make_test_glb(), "car.glb");
    ASSERT_NE(model, nullptr);
    auto a = model->instantiate();
    auto b = model->instantiate();
    auto* ma = a->find<MeshInstance>("Body");
    auto* mb = b->find<MeshInstance>("Body");
    // Pointer equality: the geometry is one object behind both copies, so changing it through one
    // would show in the other.
    EXPECT_EQ(ma->mesh(), mb->mesh());
    auto pa = Model::find_material(a.get(), "Paint");
    auto pb = Model::find_material(b.get(), "Paint");
    ASSERT_NE(pa, pb);
    // Painting one copy red must reach neither its sibling nor the material held by the model,
    // from which later copies are made.
    pa->albedo = {1, 0, 0, 1};
    EXPECT_EQ(pb->albedo, glm::vec4(1.0f));
    EXPECT_EQ(model->material("Paint")->albedo, glm::vec4(1.0f));
    // Each copy has its own skeleton to pose.
    EXPECT_NE(a->find<Skeleton>("Rig"), b->find<Skeleton>("Rig"));
}

// A shared model is read once while anyone holds it, and afresh after.
TEST(Model, SharedLoadsGiveOneModelWhileItIsHeld) {
    hvtest::TempDir dir;
    ASSERT_TRUE(dir.write("people/rider.glb", hvtest::make_test_glb()));
    // Vfs::main() is shared by the whole process, so the count is taken first and compared at the
    // end to show the test left no mount behind.
    const size_t mounts = Vfs::main().mount_count();
    ASSERT_TRUE(Vfs::main().mount_dir(dir.path(), "shared_test"));
    const std::string path = "shared_test/people/rider.glb";
    std::shared_ptr<Model> a = Model::load_shared(path), b = Model::load_shared(path);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // A plain load is its own.
    std::shared_ptr<Model> own = Model::load(path);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, a);
    // A weak pointer watches the model without holding it. Once a and b let go it must expire,
    // which shows that the shared lookup keeps no owning reference. The separate model in own
    // doesn't count, being another object.
    std::weak_ptr<Model> was = a;
    a.reset();
    b.reset();
    EXPECT_TRUE(was.expired());
    std::shared_ptr<Model> again = Model::load_shared(path);
    ASSERT_NE(again, nullptr);
    // Meshes in the new model show that the path was read again in full, not answered from the
    // expired entry.
    EXPECT_FALSE(again->meshes().empty());
    // A missing file is not remembered as missing.
    EXPECT_EQ(Model::load_shared("shared_test/people/later.glb"), nullptr);
    // The same path failed just before this write, so the load below succeeds only if a failure
    // leaves nothing behind.
    ASSERT_TRUE(dir.write("people/later.glb", hvtest::make_test_glb()));
    EXPECT_NE(Model::load_shared("shared_test/people/later.glb"), nullptr);
    Vfs::main().unmount(dir.path());
    EXPECT_EQ(Vfs::main().mount_count(), mounts);
}

TEST(Model, MalformedFilesAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string good = hvtest::make_test_glb();
    const Case cases[] = {
        {"empty", ""},
        {"not glb", "hello, this is not a model at all"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"index past vertices", hvtest::make_test_glb({0, 0, 255, 255}, hvtest::GlbFault::INDEX_PAST_VERTICES)},
        {"accessor past view", hvtest::make_test_glb({0, 0, 255, 255}, hvtest::GlbFault::ACCESSOR_PAST_VIEW)},
        {"bad child", hvtest::make_test_glb({0, 0, 255, 255}, hvtest::GlbFault::BAD_NODE_CHILD)},
        {"cycle", hvtest::make_test_glb({0, 0, 255, 255}, hvtest::GlbFault::CHILD_CYCLE)},
        {"joint past skin", hvtest::make_test_glb({0, 0, 255, 255}, hvtest::GlbFault::BAD_JOINT)},
    };
    // Every case must give both a null model and a logged reason. The capture is made inside the
    // loop so that a message from one case can't satisfy the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hvtest::LogCapture log;
        EXPECT_EQ(Model::from_glb(c.bytes, "bad.glb"), nullptr);
        // On failure this prints the first captured line, with a guard because the list may be
        // empty.
        EXPECT_TRUE(log.contains("render: ")) << (log.lines.empty() ? "" : log.lines[0]);
    }
    hvtest::LogCapture log;
    EXPECT_EQ(Model::load("assets/models/none.glb"), nullptr);
    EXPECT_TRUE(log.contains("render: model assets/models/none.glb not found"));
}

} // namespace
