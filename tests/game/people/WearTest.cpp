// Outfits on the fourteen bodies: every jacket, hat, pair of glasses and bag of
// the shop fits each body (its bounds within the body's reach), a hat clips the
// hair and lets it go again, dressing twice rebuilds nothing, and a bag sits
// out over a jacket.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "PeopleFixture.h"
#include "TestUtil.h"
#include "engine/render/Aabb.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Skeleton.h"
#include "game/economy/ShopCatalog.h"
#include "game/people/DriverRig.h"
#include "game/people/Wear.h"
#include "game/world/World.h"

using namespace hv;
using namespace hvtest;

namespace {

// Dresses every visitor and kid model from the shop catalogue and compares bounds in skeleton
// space, with the rig at rest. The fixture hangs a rig under a root node, then body_box and
// piece_box walk its meshes and reduce them to boxes. Clothes change only through set_look, which
// takes the whole outfit as slot and item, so a slot left out of the map is undressed. The hair's
// clip plane, read from its material, shows whether a hat is on.
std::vector<std::string> all_bodies() {
    std::vector<std::string> ids(World::VISITORS.begin(), World::VISITORS.end());
    ids.insert(ids.end(), World::KIDS.begin(), World::KIDS.end());
    return ids; // the twelve grown-ups (Arjun among them) and the two children
}

// Starts inside out, so the first point added sets both corners.
struct Box {
    glm::vec3 lo{1e9f}, hi{-1e9f};
    void add(const glm::vec3& p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // The margin loosens the other box on both sides of each axis: with 0.1 in y, this box may
    // reach 0.1 above its top and 0.1 below its bottom.
    bool inside(const Box& o, const glm::vec3& margin) const {
        return glm::all(glm::greaterThanEqual(lo, o.lo - margin)) && glm::all(glm::lessThanEqual(hi, o.hi + margin));
    }
    glm::vec3 centre() const { return (lo + hi) * 0.5f; }
};

// Visits the node itself first, then its whole subtree. The node must not be null, as its children
// are read unchecked.
void each_mesh(Node* n, const std::function<void(MeshInstance*)>& f) {
    if (auto* mi = dynamic_cast<MeshInstance*>(n)) f(mi);
    for (const auto& c : n->children())
        each_mesh(c.get(), f);
}

class WearTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests can count on the
        // wear models being there.
        if (!_assets.ok() || !Files::exists(Files::join(people_assets_dir(), "wear/wear.glb")))
            GTEST_SKIP() << "no baked assets";
    }
    // Returns null after a failed expectation when the model is missing, so callers assert on the
    // result. The hair has to be added here because hat_d reads its material.
    DriverRig* body(const std::string& id) {
        auto m = character_model(id);
        EXPECT_TRUE(m) << id;
        if (!m) return nullptr;
        auto* r = _root.add<DriverRig>("Rig_" + id);
        EXPECT_TRUE(r->setup(*m, 0.94f));
        r->add_hair();
        r->skel->reset_pose();
        r->skel->clear_pose_override();
        return r;
    }
    // Bounds of the named meshes of the body, in skeleton space at rest.
    static Box body_box(DriverRig* r, std::initializer_list<const char*> names) {
        Box b;
        // Takes raw vertex positions with no node or bone transform, which is why the rig has to
        // stay at rest.
        each_mesh(r->model, [&](MeshInstance* mi) {
            for (const char* n : names)
                if (mi->name() == n && mi->mesh())
                    for (const auto& p : mi->mesh()->positions)
                        b.add(p);
        });
        return b;
    }
    // A worn piece's bounds in skeleton space, as it stands on the body at rest.
    static Box piece_box(DriverRig* r, Node3D* piece) {
        Box b;
        // Comes before any transform is read, so that pieces hung on bones are measured where the
        // skeleton now holds them.
        r->skel->update_attachments();
        const glm::mat4 to_skel = glm::inverse(r->skel->global_transform());
        each_mesh(piece, [&](MeshInstance* mi) {
            if (!mi->mesh()) return;
            // Skinned vertices are already in skeleton space at rest. Others go through the world
            // and back: with an unturned skeleton at x 2.0, glasses at x 2.1 come out at 0.1.
            const glm::mat4 m = mi->skin() ? glm::mat4(1.0f) : to_skel * mi->global_transform();
            for (const auto& p : mi->mesh()->positions)
                b.add(glm::vec3(m * glm::vec4(p, 1.0f)));
        });
        return b;
    }
    // Reads -100000 with no hat on, so the tests take anything above -50000 as a plane set by a
    // hat.
    static float hat_d(DriverRig* r) { return r->hair->material->get_vec("hat_plane").w; }

    // Members are destroyed in reverse order, so the rigs under the root go before the mounted
    // assets.
    MountedAssets _assets;
    LogCapture _quiet;
    Node3D _root{"Root"};
};

} // namespace

TEST_F(WearTest, EveryPieceFitsEachOfTheFourteenBodies) {
    const std::vector<std::string> ids = all_bodies();
    ASSERT_EQ(ids.size(), 14u);
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        DriverRig* r = body(id);
        ASSERT_TRUE(r && r->skel);
        const Wear::Fit f = Wear::fit(id, r);
        const Box whole = body_box(r, {"Body", "Clothes", "Hair"});
        const Box hair = body_box(r, {"Hair"});
        Wear* w = Wear::on(r, id);
        ASSERT_EQ(w, Wear::on(r, id)) << "one holder per rig";
        for (const ShopCatalog::Item& it : ShopCatalog::items()) {
            const std::string slot = it.cat;
            if (slot != "jacket" && slot != "head" && slot != "eyes" && slot != "bag") continue;
            SCOPED_TRACE(it.id);
            // Only this slot is in the look, so the piece before it comes off and a bag is
            // measured without a jacket under it.
            w->set_look({{slot, it}});
            EXPECT_EQ(w->wearing(slot), it.id);
            Node3D* piece = w->piece(slot);
            ASSERT_TRUE(piece) << "shown";
            const Box b = piece_box(r, piece);
            if (slot == "jacket") {
                EXPECT_EQ(piece->parent(), r->skel);
                auto* mi = dynamic_cast<MeshInstance*>(piece);
                ASSERT_TRUE(mi && mi->skin());
                EXPECT_GE(mi->skin()->bones.size(), 20u);
                EXPECT_TRUE(b.inside(whole, glm::vec3(0.04f))) << "a shell just outside the shirt";
            } else if (slot == "head") {
                EXPECT_TRUE(b.inside(whole, glm::vec3(0.14f, 0.1f, 0.14f)));
                EXPECT_LT(b.lo.y, hair.hi.y) << "down over the head";
                // With the hair's top at 1.75, the hat has to reach above 1.72 and its lower edge
                // has to lie below 1.75.
                EXPECT_GT(b.hi.y, hair.hi.y - 0.03f) << "over the top of the hair";
                EXPECT_GT(hat_d(r), -50000.0f) << "the hair under it is clipped";
            } else if (slot == "eyes") {
                EXPECT_TRUE(b.inside(whole, glm::vec3(0.02f)));
                EXPECT_LT(std::fabs(b.centre().y - f.eye_c.y), 0.03f);
                EXPECT_LT(std::fabs(b.centre().x - f.eye_c.x), 0.01f);
                EXPECT_GT(b.hi.z, f.eye_c.z) << "in front of the eyes";
            } else {
                // The wide z margin leaves room for the pack's depth; forward is +z, so the back
                // is the low end.
                EXPECT_TRUE(b.inside(whole, glm::vec3(0.05f, 0.05f, 0.4f)));
                EXPECT_LT(b.lo.z, f.chest_back) << "on the back";
                EXPECT_GT(b.hi.z, f.chest_front - 0.05f) << "straps round to the chest";
            }
        }
        w->set_look({});
        EXPECT_FLOAT_EQ(hat_d(r), -100000.0f);
        _root.remove_child(r);
    }
}

// A rider in leather, a red helmet, aviators and a trekking pack; the helmet
// comes off; the same look again rebuilds nothing; the bag goes out over the jacket.
TEST_F(WearTest, DressingChangesOnlyWhatChanged) {
    DriverRig* r = body("arjun");
    ASSERT_TRUE(r);
    Wear* w = Wear::on(r, "arjun");
    Wear::Look look{{"jacket", ShopCatalog::find("jk_leather")},
                    {"head", ShopCatalog::find("hat_helmet_red")},
                    {"eyes", ShopCatalog::find("eye_aviator")},
                    {"bag", ShopCatalog::find("bag_trek")}};
    w->set_look(look);
    // The look has to fill every slot listed in Wear::SLOTS, or this loop fails.
    for (const char* slot : Wear::SLOTS)
        EXPECT_TRUE(w->piece(slot)) << slot;
    EXPECT_EQ(w->piece("jacket")->name(), "Jacket");
    EXPECT_GT(hat_d(r), -50000.0f);
    Node3D* jacket = w->piece("jacket");
    Node3D* bag = w->piece("bag");
    // Column 3 of a transform is its translation. The number is copied now because the bag is
    // fetched afresh once the jacket is off.
    const float with_jacket = glm::vec3(static_cast<Node3D*>(bag->children().front().get())->transform()[3]).z;
    w->set_look(look);
    // The same address as before shows that the node was kept.
    EXPECT_EQ(w->piece("jacket"), jacket) << "nothing rebuilt";
    EXPECT_EQ(w->piece("bag"), bag);

    look.erase("head");
    w->set_look(look);
    EXPECT_FALSE(w->piece("head"));
    EXPECT_EQ(w->wearing("head"), "");
    EXPECT_FLOAT_EQ(hat_d(r), -100000.0f);

    look.erase("jacket");
    w->set_look(look);
    const float without = glm::vec3(static_cast<Node3D*>(w->piece("bag")->children().front().get())->transform()[3]).z;
    const Wear::Fit f = Wear::fit("arjun", r);
    // The jacket pushes the bag toward -z, so the difference is positive: a bag at -0.15 without
    // it and -0.17 with it gives 0.02.
    EXPECT_NEAR(without - with_jacket, Wear::SHELL_THICK * f.size, 1e-4f) << "the bag sits out over a jacket";
}

TEST_F(WearTest, TheJacketMaterialCarriesTheCatalogueCloth) {
    const ShopCatalog::Item& it = ShopCatalog::find("jk_puffer_red");
    auto m = Wear::cloth(it);
    ASSERT_TRUE(m);
    // The cloth can be a shader material or a plain one. The same red value is checked either way,
    // as the base parameter or as the albedo.
    if (m->kind == Material::Kind::SHADER) {
        EXPECT_FLOAT_EQ(m->get_float("pattern"), 1.0f);
        EXPECT_NEAR(m->get_vec("base").x, 0.52f, 1e-5f);
        EXPECT_NEAR(m->get_float("rib_width"), 0.028f, 1e-5f);
        EXPECT_TRUE(m->has_param("open_front")) << "every parameter the shader reads";
    } else {
        EXPECT_NEAR(m->albedo.x, 0.52f, 1e-5f);
    }
}
