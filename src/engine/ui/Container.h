#pragma once
#include "engine/ui/Control.h"

namespace hv {

// A control that places its visible children itself (anchors of children are
// then ignored).
class Container : public Control {
public:
    explicit Container(std::string name = "Container") : Control(std::move(name)) { mouse_filter = MouseFilter::PASS; }
    bool is_container() const override { return true; }

protected:
    // Puts a child in an area, honouring its size flags: filled, or at its
    // minimum size at the start, centre or end.
    static void fit_child(Control* c, glm::vec4 area);
};

} // namespace hv
