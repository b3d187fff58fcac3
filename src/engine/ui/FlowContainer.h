#pragma once
#include "engine/ui/Container.h"

namespace hv {

// Children left to right at their minimum sizes, wrapping to a new line when
// the next one does not fit; each line starts at the left, or is centred or
// pushed to the right by `alignment`.
class FlowContainer : public Container {
public:
    enum class Align { BEGIN, CENTER, END };
    explicit FlowContainer(std::string name = "FlowContainer") : Container(std::move(name)) {}
    float h_separation = 4.0f;
    float v_separation = 4.0f;
    Align alignment = Align::BEGIN;
    glm::vec2 get_minimum_size() const override;
    void layout_children() override;

private:
    // Places the children for a width; returns the height used.
    float flow(float width, bool apply) const;
};

} // namespace hv
