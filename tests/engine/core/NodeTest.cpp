/*
 * Checks how nodes own, name, order and free their children, and how groups, stored values and
 * transforms follow the tree. Tests that need a live tree build their own SceneTree, so no nodes
 * pass from one test to the next. The order checks rest on Probe nodes that append to one shared
 * log. Queued frees take effect when a test runs iteration_dt, so a raw pointer to a queued node
 * is dead after that call.
 */
#include <gtest/gtest.h>

#include "engine/core/Node3D.h"
#include "engine/core/SceneTree.h"

using namespace hv;

namespace {
// Counts its own destruction and what the tree told it.
struct Probe : Node {
    // The log is borrowed. The tests declare it after the tree, so it dies first: a probe that
    // writes to it must be destroyed before its test ends.
    explicit Probe(std::string n, std::vector<std::string>* log = nullptr) : Node(std::move(n)), log(log) {}
    // Runs before the Node base is torn down, so name() still works and a parent's line comes
    // before those of the children it owns.
    ~Probe() override {
        if (log) log->push_back("dtor " + name());
    }
    void enter_tree() override {
        if (log) log->push_back("enter " + name());
    }
    void ready() override {
        if (log) log->push_back("ready " + name());
    }
    void exit_tree() override {
        if (log) log->push_back("exit " + name());
    }
    std::vector<std::string>* log;
};
} // namespace

TEST(Node, OwnershipOrderNamesAndPaths) {
    SceneTree tree;
    std::vector<std::string> log;
    // The tree is live, so A enters and becomes ready inside this call, before B exists.
    Node* a = tree.root()->add<Probe>("A", &log);
    Node* b1 = a->add<Probe>("B", &log);
    Node* b2 = a->add<Probe>("B", &log); // taken: renamed
    Node* c = b1->add<Node>("C");
    EXPECT_EQ(b2->name(), "B2");
    ASSERT_EQ(a->child_count(), 2u);
    EXPECT_EQ(a->child(0), b1);
    EXPECT_EQ(a->child(1), b2);
    EXPECT_EQ(tree.root()->find_child("C"), c);
    EXPECT_EQ(tree.root()->find_child("C", false), nullptr);
    EXPECT_EQ(a->get_node("B/C"), c);
    EXPECT_EQ(c->get_node("../../B2"), b2);
    EXPECT_EQ(c->get_node("/root/A/B2"), b2);
    EXPECT_EQ(c->path(), "/root/A/B/C");
    b2->set_name("B"); // still taken by its sibling
    EXPECT_EQ(b2->name(), "B2");
    // Parents become ready after their children.
    std::vector<std::string> want = {"enter A", "ready A", "enter B", "ready B", "enter B2", "ready B2"};
    EXPECT_EQ(log, want);

    log.clear();
    std::unique_ptr<Node> owned = tree.root()->remove_child(a);
    ASSERT_TRUE(owned);
    EXPECT_FALSE(a->is_inside_tree());
    EXPECT_EQ(a->parent(), nullptr);
    owned.reset();
    // Exits run from the last child to the parent, all at remove_child; destruction waits for
    // reset and starts with A.
    EXPECT_EQ(log, (std::vector<std::string>{"exit B2", "exit B", "exit A", "dtor A", "dtor B2", "dtor B"}));
}

TEST(Node, DeferredFreeHappensAtFrameEndWithChildren) {
    SceneTree tree;
    std::vector<std::string> log;
    Node* a = tree.root()->add<Probe>("A", &log);
    a->add<Probe>("Kid", &log);
    // Tells whether the node is gone without touching a, which dangles after the frame.
    auto life = a->life();
    a->queue_free();
    a->queue_free(); // twice is harmless
    EXPECT_FALSE(life.expired());
    EXPECT_TRUE(a->is_queued_for_deletion());
    log.clear();
    tree.iteration_dt(0.016);
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(tree.root()->child_count(), 0u);
    EXPECT_NE(std::find(log.begin(), log.end(), "dtor Kid"), log.end());

    // A child and its parent both queued: freed once, with the parent.
    Node* p = tree.root()->add<Node>("P");
    Node* k = p->add<Node>("K");
    k->queue_free();
    p->queue_free();
    tree.iteration_dt(0.016);
    EXPECT_EQ(tree.root()->child_count(), 0u);
}

TEST(Node, GroupsFollowTheTree) {
    SceneTree tree;
    Node* a = tree.root()->add<Node>("A");
    a->add_to_group("traffic");
    auto detached = std::make_unique<Node>("B");
    detached->add_to_group("traffic");
    // B joined the group outside the tree, so it is not counted until add_child brings it in.
    EXPECT_EQ(tree.nodes_in_group("traffic").size(), 1u);
    Node* b = tree.root()->add_child(std::move(detached));
    EXPECT_EQ(tree.nodes_in_group("traffic"), (std::vector<Node*>{a, b}));
    a->queue_free();
    // Even a frame of zero length carries out queued frees.
    tree.iteration_dt(0.0);
    EXPECT_EQ(tree.nodes_in_group("traffic"), (std::vector<Node*>{b}));
    b->remove_from_group("traffic");
    EXPECT_TRUE(tree.nodes_in_group("traffic").empty());
}

TEST(Node, RememberedValuesStayWithTheirNode) {
    Node n("Batch");
    EXPECT_FALSE(n.has_meta("range0"));
    EXPECT_DOUBLE_EQ(n.get_meta("range0", -1.0), -1.0);
    n.set_meta("range0", 0.0);
    EXPECT_TRUE(n.has_meta("range0")); // a stored zero is still stored
    n.set_meta("range0", 240.0);
    n.set_meta("other", 3.0);
    EXPECT_DOUBLE_EQ(n.get_meta("range0"), 240.0);
    EXPECT_DOUBLE_EQ(n.get_meta("other"), 3.0);
    EXPECT_FALSE(Node("Fresh").has_meta("range0"));
}

TEST(Node3D, GlobalTransformFollowsParents) {
    SceneTree tree;
    auto* a = tree.root()->add<Node3D>("A");
    auto* plain = a->add<Node>("Plain");
    auto* b = plain->add<Node3D>("B");
    a->set_position({10, 0, 0});
    b->set_position({0, 2, 0});
    EXPECT_FLOAT_EQ(b->global_position().x, 10.0f);
    EXPECT_FLOAT_EQ(b->global_position().y, 2.0f);
    a->set_rotation_euler({0, float(M_PI / 2), 0}); // yaw 90 degrees: local -Z turns to world -X
    a->set_position({0, 0, 0});
    auto* c = b->add<Node3D>("C");
    // B stands at (0, 2, 0) and A turns (0, 0, -1) into (-1, 0, 0), so C lands at (-1, 2, 0).
    c->set_position({0, 0, -1});
    EXPECT_NEAR(c->global_position().x, -1.0f, 1e-5);
    EXPECT_NEAR(c->global_position().z, 0.0f, 1e-5);
    // Under the turned A and the raised B this needs a local position of about (-5, 3, 5).
    c->set_global_position({5, 5, 5});
    EXPECT_NEAR(c->global_position().x, 5.0f, 1e-5);
    EXPECT_NEAR(c->global_position().z, 5.0f, 1e-5);
    a->set_visible(false);
    EXPECT_FALSE(c->is_visible_in_tree());
    EXPECT_TRUE(c->visible());
}
