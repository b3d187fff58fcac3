#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "engine/render/RenderView.h"
#include "engine/ui/TextureRect.h"

namespace hv {

class Renderer;

// A small 3D picture inside the UI: a world of its own (never part of the scene
// tree) drawn by the running renderer into an off-screen view, and shown stretched
// over this control. The view is drawn only while the control is on screen, at the
// control's size in pixels up to `max_px`, so a screen full of previews costs
// nothing while it is closed. Without a renderer (headless runs, tests) the scene
// is still built and the control shows its backdrop colour.
class PreviewView : public TextureRect {
public:
    explicit PreviewView(std::string name = "Preview");
    ~PreviewView() override;

    Node3D* world() const { return _world.get(); }
    RenderView& view() { return _view; }
    const RenderView& view() const { return _view; }
    // Whether the renderer draws the view this frame.
    bool drawing() const { return _view.enabled; }

    // Largest picture drawn, in window pixels; beyond it the picture is stretched.
    glm::ivec2 max_px{480, 320};
    // Painted where no picture has been drawn yet.
    glm::vec4 backdrop{0.07f, 0.11f, 0.16f, 1.0f};

    void process(double dt) override;
    void draw(UiPainter& p) override;
    void exit_tree() override;

private:
    bool _on_screen() const;
    std::unique_ptr<Node3D> _world;
    RenderView _view;
    Renderer* _renderer = nullptr;
};

} // namespace hv
