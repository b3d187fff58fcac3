#include "engine/ui/ShapedLine.h"

#include <cmath>

namespace hv {

float ShapedLine::caret_x(size_t index) const {
    if (index == 0) return 0.0f;
    if (index >= text.size()) return width;
    // A cluster is one caret stop: a conjunct is stepped over as a whole, which
    // is how Hindi readers see it.
    float pen = 0.0f;
    for (const auto& g : glyphs) {
        if (g.cluster >= index) return pen;
        pen += g.advance;
    }
    return width;
}

size_t ShapedLine::index_at(float x) const {
    size_t best = 0;
    float best_d = std::fabs(x);
    for (size_t i = 1; i <= text.size(); ++i) {
        float d = std::fabs(caret_x(i) - x);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

} // namespace hv
