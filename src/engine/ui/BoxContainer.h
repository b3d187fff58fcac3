#pragma once
#include "engine/ui/Container.h"

namespace hv {

// Children in a row (or a column), `separation` units apart. Children marked
// expand share the spare length by their stretch ratios.
class BoxContainer : public Container {
public:
    enum class Align { BEGIN, CENTER, END };
    BoxContainer(std::string name, bool vertical) : Container(std::move(name)), _vertical(vertical) {}
    bool vertical() const { return _vertical; }
    float separation = 4.0f;
    Align alignment = Align::BEGIN;
    glm::vec2 get_minimum_size() const override;
    void layout_children() override;

private:
    bool _vertical;
};

} // namespace hv
