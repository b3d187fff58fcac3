/*
 * Joins the shared layer group on construction, and on being hidden has Gui forget the layer's
 * whole subtree.
 */
#include "engine/ui/UiLayer.h"

#include "engine/ui/Gui.h"

namespace hv {

UiLayer::UiLayer(std::string name, int layer) : Node(std::move(name)), _layer(layer) { add_to_group(GROUP); }

void UiLayer::set_visible(bool v) {
    if (_visible == v) return;
    _visible = v;
    if (!v) Gui::forget_subtree(this);
}

bool UiLayer::is_active() const { return _visible && is_inside_tree() && can_process(); }

} // namespace hv
