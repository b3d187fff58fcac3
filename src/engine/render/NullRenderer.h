#pragma once
#include "engine/render/Renderer.h"

namespace hv {

// No GPU: builds the same lists and counts the same statistics. Its screenshots
// are the view's size filled with the background (sky horizon or clear colour).
class NullRenderer : public Renderer {
public:
    std::string name() const override { return "null"; }

protected:
    void draw_view(RenderView&, RenderList&, bool) override {}
    Image read_main_view() override;
};

} // namespace hv
