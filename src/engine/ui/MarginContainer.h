/*
 * Declares a container that insets its child controls by four margins, counted in both its minimum
 * size and its layout.
 */
#pragma once
#include "engine/ui/Container.h"

namespace hv {

class MarginContainer : public Container {
public:
    explicit MarginContainer(std::string name = "MarginContainer") : Container(std::move(name)) {}
    glm::vec4 margins{0.0f}; // left, top, right, bottom
    glm::vec2 get_minimum_size() const override;
    void layout_children() override;
};

} // namespace hv
