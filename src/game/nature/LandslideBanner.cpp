/*
 * Keeps the banner's text in one child label, so writing and reading it both go through that
 * label, and each `say` decides from the text whether the strip shows.
 */
#include "game/nature/LandslideBanner.h"

#include "engine/ui/Label.h"
#include "engine/ui/StyleBoxFlat.h"
#include "engine/ui/UiPainter.h"

namespace hv {

LandslideBanner::LandslideBanner() : MarginContainer("LandslideBanner") {
    margins = {16.0f, 8.0f, 16.0f, 8.0f};
    mouse_filter = MouseFilter::IGNORE;
    auto l = std::make_unique<Label>("Text");
    l->font_size = 19.0f;
    l->look.color = {1.0f, 0.95f, 0.8f, 1.0f};
    l->mouse_filter = MouseFilter::IGNORE;
    // Banner texts read the same in every language.
    l->auto_translate = false;
    // The child list takes ownership here; `_label` only points at the same object.
    _label = static_cast<Label*>(add_child(std::move(l)));
    set_anchors_preset(Preset::TOP_CENTER);
    set_offsets({0.0f, TOP, 0.0f, TOP});
    grow_horizontal = GrowDirection::BOTH;
    hide();
}

void LandslideBanner::say(const std::string& text) {
    _label->text = text;
    set_visible(!text.empty());
}

const std::string& LandslideBanner::text() const { return _label->text; }

void LandslideBanner::draw(UiPainter& p) {
    StyleBoxFlat box;
    box.bg_color = {0.05f, 0.05f, 0.06f, 0.72f};
    box.set_corner_radius_all(8.0f);
    box.draw(p, {0.0f, 0.0f, size().x, size().y});
    // Inset 4 at both ends: on a panel 40 high the bar runs from 4 to 36.
    p.rect({0.0f, 4.0f, 4.0f, size().y - 8.0f}, {0.95f, 0.72f, 0.15f, 1.0f});
}

} // namespace hv
