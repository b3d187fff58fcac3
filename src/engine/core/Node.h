#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/InputEvent.h"
#include "engine/core/Signal.h"

namespace hv {

class SceneTree;

// inherit: as the parent; pausable: stops while the tree is paused; always: runs
// even when paused or when an ancestor is disabled; disabled: never runs.
enum class ProcessMode { INHERIT, PAUSABLE, ALWAYS, DISABLED };

// A scene object. Parents own their children; children keep creation order and
// have names unique among their siblings.
class Node {
public:
    explicit Node(std::string name = "Node");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& name() const { return _name; }
    void set_name(const std::string& name);
    Node* parent() const { return _parent; }
    SceneTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }
    // Path from the root, "/root/World/Hud".
    std::string path() const;

    // --- children
    Node* add_child(std::unique_ptr<Node> child);
    template <typename T, typename... A> T* add(A&&... args) {
        static_assert(std::is_base_of<Node, T>::value, "add<T>: T must be a Node");
        return static_cast<T*>(add_child(std::make_unique<T>(std::forward<A>(args)...)));
    }
    // Hands the child back to the caller (who may re-parent or destroy it).
    std::unique_ptr<Node> remove_child(Node* child);
    size_t child_count() const { return _children.size(); }
    Node* child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& children() const { return _children; }
    int index_in_parent() const;
    void move_child(Node* child, size_t to_index);
    // Finds a descendant by name (breadth of the direct children first when not recursive).
    Node* find_child(const std::string& name, bool recursive = true) const;
    // "a/b/c" relative to this node; ".." steps to the parent; a leading "/" starts at the root.
    Node* get_node(const std::string& path) const;
    template <typename T> T* find(const std::string& name, bool recursive = true) const {
        return dynamic_cast<T*>(find_child(name, recursive));
    }
    bool is_ancestor_of(const Node* other) const;

    // --- groups
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;
    const std::vector<std::string>& groups() const { return _groups; }

    // --- remembered values: a number a system keeps on the object itself (the draw
    // range a batch was built with, say), so that changes made again and again
    // always start from the original and never drift
    void set_meta(const std::string& key, double value);
    bool has_meta(const std::string& key) const;
    double get_meta(const std::string& key, double fallback = 0.0) const;

    // --- life
    // Freed at the end of the frame (children with it). Safe to call more than once.
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }
    // A token that expires when this node is destroyed; tie signal handlers to it.
    std::weak_ptr<void> life() const { return _life; }

    // --- processing
    void set_process_mode(ProcessMode mode);
    ProcessMode process_mode() const { return _process_mode; }
    // Whether this node would process now, given the pause state and its ancestors.
    bool can_process() const;
    void set_process(bool on);
    void set_physics_process(bool on);
    void set_process_input(bool on);
    bool is_processing() const { return _process_on; }
    bool is_physics_processing() const { return _physics_on; }
    bool is_processing_input() const { return _input_on; }

    // What a node is, for the loops that sort thousands of nodes every frame
    // (the render list, the transform cache) without asking the type system.
    enum Kind : uint8_t {
        KIND_NODE3D = 1,
        KIND_VISUAL = 2,
        KIND_LIGHT = 4,
        KIND_MESH = 8,
        KIND_BATCH = 16,
        KIND_CAMERA = 32,
    };
    bool has_kind(uint8_t k) const { return (_kinds & k) != 0; }

    // --- overridables
    // The tree keeps lists of the nodes that do something in process, physics
    // process and the two input passes, so a frame never visits the many
    // thousand nodes that only hold a mesh. The base versions below do nothing
    // and mark the node as having nothing there, which takes it off that list:
    // an override must never call them.
    virtual void enter_tree() {}
    virtual void ready() {}
    virtual void exit_tree() {}
    virtual void process(double dt);
    virtual void physics_process(double dt);
    // First pass of input routing, before the UI; return true to consume.
    virtual bool input(const InputEvent& ev);
    // Last pass, for what the UI left; return true to consume.
    virtual bool unhandled_input(const InputEvent& ev);

    Signal<> tree_exiting;

protected:
    void add_kind(uint8_t k) { _kinds |= k; }
    // Bumped whenever a node joins or leaves a tree (and by Node3D when one is
    // shown or hidden): a cached "visible in tree" older than this is stale.
    static inline uint64_t _visibility_gen = 1;

private:
    friend class SceneTree;
    std::string unique_child_name(const std::string& wanted, const Node* except) const;
    void propagate_enter(SceneTree* tree);
    void propagate_ready();
    void propagate_exit();
    // The mode this node runs by: its own, or the nearest ancestor's that is not
    // INHERIT (the root's is PAUSABLE). Kept until a mode in the tree changes.
    ProcessMode resolved_mode() const;

    std::string _name;
    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    // Child name -> child, so finding a name (and making one unique) does not scan
    // the siblings: a model with many thousand parts must not take quadratic time.
    std::unordered_map<std::string, Node*> _child_names;
    // Base name -> the lowest number suffix that may still be free ("Mesh" + 2, 3, ...);
    // forgotten whenever a child leaves or is renamed.
    mutable std::unordered_map<std::string, int> _suffix_hint;
    std::vector<std::string> _groups;
    std::vector<std::pair<std::string, double>> _meta;
    ProcessMode _process_mode = ProcessMode::INHERIT;
    bool _process_on = true;
    bool _physics_on = true;
    bool _input_on = true;
    bool _queued_free = false;
    bool _ready_done = false;
    // Set once the tree has called the base (empty) handler of that kind.
    bool _no_process = false;
    bool _no_physics = false;
    bool _no_input = false;
    bool _no_unhandled = false;
    // On which of the tree's pass lists this node stands.
    bool _listed[5] = {false, false, false, false, false};
    uint8_t _kinds = 0;
    // Place among the parent's children and depth below the root, for putting
    // nodes in tree order without walking the tree.
    size_t _index = 0;
    int _depth = 0;
    mutable ProcessMode _resolved_mode = ProcessMode::PAUSABLE;
    mutable uint64_t _resolved_gen = 0;
    std::shared_ptr<int> _life = std::make_shared<int>(0);
};

} // namespace hv
