/*
 * Fills a control's whole rectangle with one style box, which callers may change freely through
 * the public style member.
 */
#pragma once
#include "engine/ui/Control.h"
#include "engine/ui/StyleBoxFlat.h"
#include "engine/ui/UiPainter.h"

namespace hv {

class Panel : public Control {
public:
    explicit Panel(std::string name = "Panel") : Control(std::move(name)) { style.bg_color = {0.1f, 0.1f, 0.1f, 0.6f}; }
    StyleBoxFlat style;
    void draw(UiPainter& p) override { style.draw(p, {0, 0, size().x, size().y}); }
};

} // namespace hv
