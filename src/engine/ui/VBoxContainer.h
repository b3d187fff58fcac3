/*
 * Fixes the second BoxContainer constructor argument to true; only the name stays open.
 */
#pragma once
#include "engine/ui/BoxContainer.h"

namespace hv {

class VBoxContainer : public BoxContainer {
public:
    explicit VBoxContainer(std::string name = "VBoxContainer") : BoxContainer(std::move(name), true) {}
};

} // namespace hv
