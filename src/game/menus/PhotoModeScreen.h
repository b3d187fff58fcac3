#pragma once
#include <string>

#include "engine/ui/UiLayer.h"

namespace hv {

class Label;
class Panel;

// What photo mode shows over the view: its keys along the bottom and, for a
// moment after each shot, whether the photo was saved. Photos are read from
// the 3D picture alone, so nothing of this layer is ever in one.
class PhotoModeScreen : public UiLayer {
public:
    static constexpr float MESSAGE_SECONDS = 2.2f;
    static constexpr const char* HINT = "PHOTO MODE — Mouse: orbit   •   Wheel: zoom   •   F: capture   •   Esc: back";
    static constexpr const char* MOVE_HINT =
        "W A S D — move the camera   •   Shift — faster   •   P — back to the drive";

    PhotoModeScreen();

    Label* hint() const { return _hint; }
    Label* message() const { return _message; }
    // Shows a line above the keys for a moment; `bad` shows it in the warning colour.
    void show_message(const std::string& text, bool bad = false);
    void process(double dt) override;

private:
    Label* _hint = nullptr;
    Label* _move = nullptr;
    Label* _message = nullptr;
    Panel* _message_box = nullptr;
    float _message_t = 0.0f;
};

} // namespace hv
