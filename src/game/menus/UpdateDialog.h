#pragma once
#include <functional>
#include <string>

#include "engine/ui/UiLayer.h"
#include "game/core/ScreenLike.h"

namespace hv {

class Button;
class Control;
class Label;
class ProgressBar;
class Updater;
class VBoxContainer;

// The player's view of the updater over the title: the offer of what the check
// found, the download's progress, then a restart or the failure with a retry.
// Shown at most once a run; it keeps running while the game is paused.
class UpdateDialog : public UiLayer, public ScreenLike {
public:
    static constexpr int LAYER = 55;
    static constexpr float W = 560.0f, H = 380.0f;
    static constexpr float GAP = 12.0f;
    static constexpr float BUTTON_W = 150.0f;

    // What the dialog asks of the game around it.
    struct Hooks {
        std::function<void()> click;
    };

    UpdateDialog();

    Hooks hooks;
    Updater* updater = nullptr;
    // "offer", "download", "done" or "failed".
    std::string stage;

    void setup(Updater* u, Hooks h);
    // Cancels a running download and frees the dialog at the end of the frame.
    void close();
    bool is_open() const override { return visible() && !is_queued_for_deletion(); }

    // "%d MB" of a byte count, rounded to the nearest whole MB.
    static std::string mb(long long bytes);

    Control* panel() const { return _panel; }
    VBoxContainer* column() const { return _column; }
    // A button of the current stage by its name ("Later", "UpdateNow", ...), or null.
    Button* button(const std::string& name) const;
    ProgressBar* progress_bar() const { return _bar; }
    Label* progress_text() const { return _progress_text; }

private:
    void _offer();
    void _download();
    void _done();
    void _failed(const std::string& message);
    void _on_progress(long long done, long long total);
    void _on_finished(bool ok, const std::string& message);

    // Starts the stage's column afresh; the old one goes at the end of the frame,
    // since its button may be the one whose press led here.
    void _begin(const std::string& title);
    Label* _text(const std::string& text, int size, bool dim = false);
    void _buttons(const std::string& first, const std::string& first_name, void (UpdateDialog::*first_fn)(),
                  const std::string& second, const std::string& second_name, void (UpdateDialog::*second_fn)());
    void _click();
    std::string _new_version() const;

    void _open_app();
    void _reload();
    void _restart();

    Control* _panel = nullptr;
    VBoxContainer* _column = nullptr;
    Control* _buttons_row = nullptr;
    ProgressBar* _bar = nullptr;
    Label* _progress_text = nullptr;
};

} // namespace hv
