/*
 * Lays visible child controls out one after another along one axis, worked out by index: a is the
 * axis of the box and b the one across it, so a single code path serves rows and columns. The
 * minimum size and the layout take the same filtered child list, so hidden children use neither
 * length nor separation.
 */
#include "engine/ui/BoxContainer.h"

#include <algorithm>
#include <vector>

namespace hv {

namespace {
std::vector<Control*> shown_children(const Control& c) {
    std::vector<Control*> out;
    for (auto& ch : c.children())
        if (auto* cc = dynamic_cast<Control*>(ch.get()))
            if (cc->visible()) out.push_back(cc);
    return out;
}
} // namespace

glm::vec2 BoxContainer::get_minimum_size() const {
    const int a = _vertical ? 1 : 0, b = 1 - a;
    glm::vec2 m{0.0f};
    auto kids = shown_children(*this);
    for (size_t i = 0; i < kids.size(); ++i) {
        glm::vec2 k = kids[i]->combined_minimum_size();
        m[a] += k[a] + (i > 0 ? separation : 0.0f);
        m[b] = std::max(m[b], k[b]);
    }
    return m;
}

void BoxContainer::layout_children() {
    const int a = _vertical ? 1 : 0, b = 1 - a;
    auto kids = shown_children(*this);
    if (kids.empty()) return;
    const glm::vec2 s = size();
    // The early return above matters here: with no children the unsigned count minus one would
    // wrap round.
    float used = separation * (kids.size() - 1);
    float ratios = 0.0f;
    std::vector<float> len(kids.size());
    for (size_t i = 0; i < kids.size(); ++i) {
        len[i] = kids[i]->combined_minimum_size()[a];
        used += len[i];
        const int flags = _vertical ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
        if (flags & SizeFlags::EXPAND) ratios += std::max(kids[i]->size_flags_stretch_ratio, 0.0f);
    }
    // For example, minimums 10, 20 and 30 with separation 4 use 68 of 100, leaving 32; expanding
    // children with ratios 1 and 3 gain 8 and 24. Alignment matters only when the ratios sum to
    // zero.
    float spare = std::max(0.0f, s[a] - used);
    float pos = 0.0f;
    if (ratios > 0.0f) {
        // Shared out by ratio, but a child never shrinks under its minimum.
        for (size_t i = 0; i < kids.size(); ++i) {
            const int flags = _vertical ? kids[i]->size_flags_vertical : kids[i]->size_flags_horizontal;
            if (flags & SizeFlags::EXPAND) len[i] += spare * std::max(kids[i]->size_flags_stretch_ratio, 0.0f) / ratios;
        }
    } else if (alignment == Align::CENTER) {
        pos = spare * 0.5f;
    } else if (alignment == Align::END) {
        pos = spare;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        // An area is x, y, width, height, so index a + 2 is the length along axis a.
        glm::vec4 area;
        area[a] = pos;
        area[b] = 0.0f;
        area[a + 2] = len[i];
        area[b + 2] = s[b];
        // Along the box's axis the child fills its slot; across, its flags decide.
        Control* k = kids[i];
        // fit_child reads the flags from the child itself, so FILL is put in just for the call;
        // restoring them keeps EXPAND for the next layout.
        int& along = _vertical ? k->size_flags_vertical : k->size_flags_horizontal;
        const int keep = along;
        along = SizeFlags::FILL;
        fit_child(k, area);
        along = keep;
        pos += len[i] + separation;
    }
}

} // namespace hv
