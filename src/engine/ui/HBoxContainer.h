/*
 * Passes its name on to BoxContainer with the second argument fixed at false.
 */
#pragma once
#include "engine/ui/BoxContainer.h"

namespace hv {

class HBoxContainer : public BoxContainer {
public:
    explicit HBoxContainer(std::string name = "HBoxContainer") : BoxContainer(std::move(name), false) {}
};

} // namespace hv
