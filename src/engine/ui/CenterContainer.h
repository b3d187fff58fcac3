#pragma once
#include "engine/ui/Container.h"

namespace hv {

// Keeps each child at its minimum size in its middle.
class CenterContainer : public Container {
public:
    explicit CenterContainer(std::string name = "CenterContainer") : Container(std::move(name)) {}
    glm::vec2 get_minimum_size() const override;
    void layout_children() override;
};

} // namespace hv
