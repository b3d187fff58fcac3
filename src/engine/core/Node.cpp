/*
 * Builds the tree of named nodes: each parent owns its children, and a name map beside the child
 * list gives quick lookup. Adding a child to a node inside a SceneTree runs the enter pass from
 * the top down and then the ready pass from the bottom up; removing it runs the exit pass first.
 * Names are unique among siblings, and _child_names, _index and the suffix hints must be updated
 * together whenever children change. Groups, run flags and queued deletion are kept on the node,
 * so they can be set before it joins a tree and are registered on entry.
 */
#include "engine/core/Node.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"

namespace hv {

Node::Node(std::string name) : _name(name.empty() ? "Node" : std::move(name)) {}

Node::~Node() {
    // Children go first, newest last-in first-out, so they never see a half-gone parent.
    while (!_children.empty())
        _children.pop_back();
}

void Node::set_name(const std::string& name) {
    std::string wanted = name.empty() ? "Node" : name;
    // Without a parent there are no siblings to clash with, so the name is taken as it is.
    if (!_parent) {
        _name = wanted;
        return;
    }
    auto it = _parent->_child_names.find(_name);
    // The node's own entry goes first, which frees the old name. The hints are cleared because
    // that name may be a lower free suffix than they assume.
    if (it != _parent->_child_names.end() && it->second == this) _parent->_child_names.erase(it);
    _parent->_suffix_hint.clear();
    _name = _parent->unique_child_name(wanted, this);
    _parent->_child_names[_name] = this;
}

std::string Node::path() const {
    if (!_parent) return "/" + _name;
    return _parent->path() + "/" + _name;
}

// Only finds a name; the caller must enter it in _child_names. Adding "Car" three times gives Car,
// Car2 and Car3, with the hint moving from 2 to 3 to 4 so that taken suffixes are not tried again.
// The hint holds only while no name is freed, so code that removes a name must clear _suffix_hint.
std::string Node::unique_child_name(const std::string& wanted, const Node* except) const {
    auto taken = [&](const std::string& n) {
        auto it = _child_names.find(n);
        return it != _child_names.end() && it->second != except;
    };
    if (!taken(wanted)) return wanted;
    int& hint = _suffix_hint.emplace(wanted, 2).first->second;
    for (int i = hint;; ++i) {
        std::string n = wanted + std::to_string(i);
        if (!taken(n)) {
            // Every suffix below this one is taken now.
            hint = i + 1;
            return n;
        }
    }
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    if (child->_parent) {
        Log::error("node: add_child on a node that already has a parent: " + child->_name);
        return nullptr;
    }
    Node* raw = child.get();
    // Name, parent, index and ownership are all settled before the tree hooks run, so a hook can
    // already use path() or index_in_parent(). The name may gain a suffix here.
    raw->_name = unique_child_name(raw->_name, nullptr);
    raw->_parent = this;
    raw->_index = _children.size();
    ++_visibility_gen;
    _child_names[raw->_name] = raw;
    _children.push_back(std::move(child));
    if (_tree) {
        raw->propagate_enter(_tree);
        raw->propagate_ready();
    }
    return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    for (size_t i = 0; i < _children.size(); ++i) {
        if (_children[i].get() == child) {
            // The exit pass runs while the child is still attached, so its hooks can reach the
            // parent and siblings.
            if (_tree) child->propagate_exit();
            std::unique_ptr<Node> out = std::move(_children[i]);
            _children.erase(_children.begin() + static_cast<long>(i));
            for (size_t j = i; j < _children.size(); ++j)
                _children[j]->_index = j;
            auto it = _child_names.find(out->_name);
            if (it != _child_names.end() && it->second == child) _child_names.erase(it);
            _suffix_hint.clear();
            out->_parent = nullptr;
            ++_visibility_gen;
            // Ownership passes to the caller; if the result is dropped, the whole subtree is
            // destroyed.
            return out;
        }
    }
    return nullptr;
}

int Node::index_in_parent() const {
    if (!_parent) return -1;
    return static_cast<int>(_index);
}

// No enter or exit hooks run for a move. The target index counts after the child has been taken
// out: moving w to 2 in [w, x, y, z] leaves [x, y, z] and then gives [x, y, w, z]. An index past
// the end puts it last.
void Node::move_child(Node* child, size_t to_index) {
    if (!child || child->_parent != this) return;
    const size_t i = child->_index;
    // The tree's pass lists are in tree order: take the moved subtree off them
    // while that order still holds, and put it back at its new place.
    if (_tree) _tree->unlist_subtree(child);
    std::unique_ptr<Node> c = std::move(_children[i]);
    _children.erase(_children.begin() + static_cast<long>(i));
    to_index = std::min(to_index, _children.size());
    _children.insert(_children.begin() + static_cast<long>(to_index), std::move(c));
    // Children before the lower of the two positions have not shifted, so their indices still
    // hold.
    for (size_t j = std::min(i, to_index); j < _children.size(); ++j)
        _children[j]->_index = j;
    if (_tree) _tree->relist_subtree(child);
}

// A direct child wins over deeper ones. After that the search finishes one child's subtree before
// the next, so a deep match under the first child comes before a shallower one under the second.
Node* Node::find_child(const std::string& name, bool recursive) const {
    auto it = _child_names.find(name);
    if (it != _child_names.end()) return it->second;
    if (recursive) {
        for (auto& c : _children)
            if (Node* f = c->find_child(name, true)) return f;
    }
    return nullptr;
}

// Each part must name a direct child. Empty parts and "." are skipped, so an empty path gives this
// node, and ".." above the top gives null. An absolute path starts from the topmost parent, which
// also works outside a SceneTree.
Node* Node::get_node(const std::string& path) const {
    const Node* cur = this;
    size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        while (cur->_parent)
            cur = cur->_parent;
        pos = 1;
        // "/root/..." names the root itself first.
        size_t end = path.find('/', pos);
        std::string first = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (first != cur->_name) return nullptr;
        if (end == std::string::npos) return const_cast<Node*>(cur);
        pos = end + 1;
    }
    while (cur && pos <= path.size()) {
        size_t end = path.find('/', pos);
        std::string part = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (part == "..")
            cur = cur->_parent;
        else if (!part.empty() && part != ".")
            cur = cur->find_child(part, false);
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return const_cast<Node*>(cur);
}

// A node is not its own ancestor, and null gives false.
bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->_parent : nullptr; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

void Node::add_to_group(const std::string& group) {
    if (is_in_group(group)) return;
    _groups.push_back(group);
    if (_tree) _tree->group_add(group, this);
}

void Node::remove_from_group(const std::string& group) {
    auto it = std::find(_groups.begin(), _groups.end(), group);
    if (it == _groups.end()) return;
    _groups.erase(it);
    if (_tree) _tree->group_remove(group, this);
}

bool Node::is_in_group(const std::string& group) const {
    return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

void Node::set_meta(const std::string& key, double value) {
    for (auto& kv : _meta)
        if (kv.first == key) {
            kv.second = value;
            return;
        }
    _meta.emplace_back(key, value);
}

bool Node::has_meta(const std::string& key) const {
    for (const auto& kv : _meta)
        if (kv.first == key) return true;
    return false;
}

double Node::get_meta(const std::string& key, double fallback) const {
    for (const auto& kv : _meta)
        if (kv.first == key) return kv.second;
    return fallback;
}

// Outside a tree only the flag is set; propagate_enter queues the node when it joins one. The flag
// also keeps it from being queued twice.
void Node::queue_free() {
    if (_queued_free) return;
    _queued_free = true;
    if (_tree) _tree->queue_delete(this);
}

// The base versions of these four hooks only record that they ran, a sign that the class has no
// override. An override that calls its base version sets the flag as well.
void Node::process(double) { _no_process = true; }

void Node::physics_process(double) { _no_physics = true; }

bool Node::input(const InputEvent&) {
    _no_input = true;
    return false;
}

bool Node::unhandled_input(const InputEvent&) {
    _no_unhandled = true;
    return false;
}

void Node::set_process(bool on) {
    _process_on = on;
    if (_tree) _tree->relist(this);
}

void Node::set_physics_process(bool on) {
    _physics_on = on;
    if (_tree) _tree->relist(this);
}

void Node::set_process_input(bool on) {
    _input_on = on;
    if (_tree) _tree->relist(this);
}

void Node::set_process_mode(ProcessMode mode) {
    // An unchanged mode returns early because raising _mode_gen makes every cached resolved mode
    // in the tree stale.
    if (_process_mode == mode) return;
    _process_mode = mode;
    // Every node below may run by this mode now.
    if (_tree) ++_tree->_mode_gen;
}

// Needs _tree to be set. A stale node asks its parent, which caches its own answer too, so later
// siblings stop there. If the whole chain says INHERIT, the result is PAUSABLE.
ProcessMode Node::resolved_mode() const {
    if (_resolved_gen == _tree->_mode_gen) return _resolved_mode;
    ProcessMode m = _process_mode;
    if (m == ProcessMode::INHERIT) m = _parent ? _parent->resolved_mode() : ProcessMode::PAUSABLE;
    _resolved_mode = m;
    _resolved_gen = _tree->_mode_gen;
    return m;
}

bool Node::can_process() const {
    if (_tree) {
        ProcessMode m = resolved_mode();
        if (m == ProcessMode::DISABLED) return false;
        if (m == ProcessMode::ALWAYS) return true;
        return !_tree->is_paused();
    }
    // Outside a tree there is no _mode_gen to check the cache against, so the parents are walked
    // each time.
    const Node* n = this;
    while (n && n->_process_mode == ProcessMode::INHERIT)
        n = n->_parent;
    ProcessMode m = n ? n->_process_mode : ProcessMode::PAUSABLE;
    if (m == ProcessMode::DISABLED) return false;
    if (m == ProcessMode::ALWAYS) return true;
    return !(_tree && _tree->is_paused());
}

void Node::propagate_enter(SceneTree* tree) {
    _tree = tree;
    // The parent has entered before its children, so its depth is already right; the topmost node
    // gets 0.
    _depth = _parent ? _parent->_depth + 1 : 0;
    ++_visibility_gen;
    // A mode cached under an earlier parent or tree may no longer apply. Zero marks it stale,
    // which needs _mode_gen never to be 0.
    _resolved_gen = 0;
    for (auto& g : _groups)
        tree->group_add(g, this);
    if (_queued_free) tree->queue_delete(this);
    // The node is registered with the tree before enter_tree() runs, so that hook can use groups
    // and tree services.
    tree->relist(this);
    enter_tree();
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->propagate_enter(tree);
}

void Node::propagate_ready() {
    // The size is read again on each turn, so a child added by a sibling's ready() lengthens this
    // loop; _ready_done keeps it from a second ready().
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->propagate_ready();
    if (!_ready_done) {
        // Set before the call and not reset on exit, so ready() runs once in a node's life, even
        // if it leaves and joins a tree again.
        _ready_done = true;
        ready();
    }
}

void Node::propagate_exit() {
    // Children leave first, last to first, so each one's exit hook still finds its parent inside
    // the tree.
    for (size_t i = _children.size(); i-- > 0;)
        _children[i]->propagate_exit();
    // The signal and hook come before the unlisting, while _tree and the groups are still in
    // place. _groups itself is kept, so joining a tree again restores the membership.
    tree_exiting.emit();
    exit_tree();
    if (_tree) {
        for (auto& g : _groups)
            _tree->group_remove(g, this);
        _tree->forget(this);
        _tree->unlist(this);
    }
    ++_visibility_gen;
    _tree = nullptr;
}

} // namespace hv
