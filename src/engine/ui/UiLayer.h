#pragma once
#include <string>

#include "engine/core/Node.h"

namespace hv {

// A screen layer: its controls draw over every layer with a lower number and take
// the pointer first. Like any node it stops with the pause unless its process
// mode says otherwise; a stopped layer still draws but takes no input.
class UiLayer : public Node {
public:
    static constexpr const char* GROUP = "ui_layers";
    explicit UiLayer(std::string name = "UiLayer", int layer = 1);

    int layer() const { return _layer; }
    void set_layer(int l) { _layer = l; }
    bool visible() const { return _visible; }
    void set_visible(bool v);
    // Whether the layer takes input now (visible, and running given the pause).
    bool is_active() const;

private:
    int _layer;
    bool _visible = true;
};

} // namespace hv
