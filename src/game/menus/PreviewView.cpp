#include "game/menus/PreviewView.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiPainter.h"

namespace hv {

namespace {

// The overlap of two rectangles (x, y, w, h); empty ones come out with no area.
glm::vec4 overlap(glm::vec4 a, glm::vec4 b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

} // namespace

PreviewView::PreviewView(std::string name) : TextureRect(std::move(name)), _world(std::make_unique<Node3D>("World")) {
    _view.world = _world.get();
    _view.environment.background = Environment::Background::COLOR;
    _view.environment.clear_color = glm::vec3(backdrop);
    _view.make_offscreen(160, 120);
    _view.enabled = false;
    texture = _view.target;
    expand = true;
    stretch = Stretch::SCALE;
    // A view registered with a renderer must leave it before it goes; the one
    // that is current now is the one that will draw it.
    _renderer = Renderer::current();
    if (_renderer) _renderer->add_view(&_view);
}

PreviewView::~PreviewView() {
    // Only while it is still the current one is the renderer known to be alive.
    if (_renderer && _renderer == Renderer::current()) _renderer->remove_view(&_view);
}

void PreviewView::exit_tree() { _view.enabled = false; }

bool PreviewView::_on_screen() const {
    if (!is_inside_tree() || !is_visible_in_tree()) return false;
    glm::vec4 r = global_rect();
    // A card scrolled out of its list, or clipped away by any box around it, is not drawn.
    for (Control* c = parent_control(); c; c = c->parent_control())
        if (c->clip_contents) r = overlap(r, c->global_rect());
    if (const Gui* g = gui()) {
        const glm::vec2 v = g->view_size();
        r = overlap(r, {0.0f, 0.0f, v.x, v.y});
    }
    return r.z > 0.5f && r.w > 0.5f;
}

void PreviewView::process(double /*dt*/) {
    const bool on = _renderer && _on_screen();
    if (on) {
        const float unit = gui() ? gui()->unit_px() : 1.0f;
        const glm::vec2 want = glm::round(size() * unit);
        const glm::ivec2 px = glm::clamp(glm::ivec2(want), glm::ivec2(1), glm::max(max_px, glm::ivec2(1)));
        // The renderer makes its frame buffers again when this changes.
        if (px != _view.size) _view.size = px;
    }
    _view.enabled = on;
}

void PreviewView::draw(UiPainter& p) {
    const glm::vec2 s = size();
    p.rect({0.0f, 0.0f, s.x, s.y}, backdrop);
    if (_view.enabled) TextureRect::draw(p);
}

} // namespace hv
