/*
 * Builds two panels once, in the constructor: a band of key hints at the bottom edge and a message
 * box just above it. After that only the message changes: show_message sets its text and colour,
 * shows the box and starts a countdown, which process runs down until it hides the box again. The
 * layer itself starts hidden, and show_message does not show it, so that is left to the caller.
 */
#include "game/menus/PhotoModeScreen.h"

#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "game/core/UiKit.h"

namespace hv {

namespace {

// Above the HUD's layer, below the menus.
constexpr int LAYER = 2;
const glm::vec4 HINT_COLOR{0.9f, 0.92f, 0.95f, 1.0f};

} // namespace

PhotoModeScreen::PhotoModeScreen() : UiLayer("PhotoMode", LAYER) {
    set_visible(false);
    auto band = std::make_unique<Panel>("Keys");
    band->style = UiKit::box(glm::vec4(0.02f, 0.03f, 0.05f, 0.55f), 12, 8.0f);
    band->mouse_filter = MouseFilter::IGNORE;
    // Anchored to the middle of the bottom edge: 860 wide, 64 high, 10 above the edge.
    band->set_anchors_and_offsets({0.5f, 1.0f, 0.5f, 1.0f}, {-430.0f, -74.0f, 430.0f, -10.0f});

    auto hint = UiKit::label(HINT, 15, HINT_COLOR);
    hint->set_name("Hint");
    hint->set_anchors_and_offsets({0.0f, 0.0f, 1.0f, 0.5f}, {8.0f, 4.0f, -8.0f, 0.0f});
    hint->horizontal_alignment = HAlign::CENTER;
    hint->vertical_alignment = VAlign::CENTER;
    hint->clip_text = true;
    hint->mouse_filter = MouseFilter::IGNORE;
    // The unique_ptr is empty after the move, so the pointer to keep is the one add_child returns;
    // the band owns the label.
    _hint = static_cast<Label*>(band->add_child(std::move(hint)));

    auto move = UiKit::label(MOVE_HINT, 13, UiKit::DIM);
    move->set_name("MoveHint");
    move->set_anchors_and_offsets({0.0f, 0.5f, 1.0f, 1.0f}, {8.0f, 0.0f, -8.0f, -4.0f});
    move->horizontal_alignment = HAlign::CENTER;
    move->vertical_alignment = VAlign::CENTER;
    move->clip_text = true;
    move->mouse_filter = MouseFilter::IGNORE;
    _move = static_cast<Label*>(band->add_child(std::move(move)));
    add_child(std::move(band));

    auto box = std::make_unique<Panel>("MessageBox");
    box->style = UiKit::box(glm::vec4(0.02f, 0.03f, 0.05f, 0.7f), 12, 8.0f);
    box->mouse_filter = MouseFilter::IGNORE;
    // The box ends at -84 and the band starts at -74, which leaves a gap of 10 between them.
    box->set_anchors_and_offsets({0.5f, 1.0f, 0.5f, 1.0f}, {-300.0f, -124.0f, 300.0f, -84.0f});
    auto msg = UiKit::label("", 16, UiKit::GOLD);
    msg->set_name("Message");
    msg->set_full_rect();
    msg->horizontal_alignment = HAlign::CENTER;
    msg->vertical_alignment = VAlign::CENTER;
    msg->clip_text = true;
    msg->auto_translate = false;
    msg->mouse_filter = MouseFilter::IGNORE;
    _message = static_cast<Label*>(box->add_child(std::move(msg)));
    box->hide();
    _message_box = static_cast<Panel*>(add_child(std::move(box)));
}

void PhotoModeScreen::show_message(const std::string& text, bool bad) {
    _message->text = text;
    _message->look.color = bad ? UiKit::RED : UiKit::GOLD;
    _message_box->show();
    // A message that comes while another is showing replaces it and gets the full time again.
    _message_t = MESSAGE_SECONDS;
}

void PhotoModeScreen::process(double dt) {
    // At zero or below nothing is counting, so the box is hidden once, on the frame that crosses
    // zero.
    if (_message_t <= 0.0f) return;
    _message_t -= static_cast<float>(dt);
    if (_message_t <= 0.0f) _message_box->hide();
}

} // namespace hv
