#pragma once
#include <string>

#include "engine/ui/MarginContainer.h"

namespace hv {

class Label;

// The strip at the top of the screen that tells the player about a blocked road
// and how far the crew has got: a dark rounded panel with an amber bar down its
// left edge, growing to both sides with its text. Hidden while its text is empty.
class LandslideBanner : public MarginContainer {
public:
    static constexpr float TOP = 86.0f;
    LandslideBanner();
    void say(const std::string& text);
    const std::string& text() const;
    void draw(UiPainter& p) override;

private:
    Label* _label = nullptr;
};

} // namespace hv
