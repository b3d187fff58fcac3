/*
 * Runs the update dialog as a series of stages inside one panel: offer, download, then done or
 * failed. Each stage sets `stage`, has `_begin` swap in an empty column, and fills it from top to
 * bottom with texts and a closing button row. `setup` has to come first, since it creates the
 * panel that `_begin` adds to. From then on button presses and the updater's two signals move the
 * dialog along, and the signal handlers act only while `stage` is "download".
 */
#include "game/menus/UpdateDialog.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/PageScript.h"
#include "engine/platform/Platform.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ProgressBar.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/update/Updater.h"
#include "game/core/Lang.h"

namespace hv {

UpdateDialog::UpdateDialog() : UiLayer("UpdateDialog", LAYER) {}

// Rounds to the nearest whole unit of 1048576 bytes: 1500000 bytes is 1.43 units and reads "1 MB",
// and anything under half a unit reads "0 MB".
std::string UpdateDialog::mb(long long bytes) {
    return strf("%lld MB", static_cast<long long>(std::llround(static_cast<double>(bytes) / 1048576.0)));
}

void UpdateDialog::setup(Updater* u, Hooks h) {
    hooks = std::move(h);
    updater = u;
    set_layer(LAYER);
    set_process_mode(ProcessMode::ALWAYS);
    set_visible(true);
    if (updater) {
        updater->progress.connect([this](long long done, long long total) { _on_progress(done, total); }, life());
        updater->finished.connect([this](bool ok, std::string message) { _on_finished(ok, message); }, life());
    }
    add_child(UiKit::dim_layer());
    auto panel = std::make_unique<Panel>("UpdatePanel");
    panel->style = UiKit::box(UiKit::PANEL, 16, 16.0f);
    UiKit::fit(panel.get(), {W, H}, 12.0f);
    _panel = static_cast<Control*>(add_child(std::move(panel)));
    _offer();
}

// Serves Later, Close and Cancel alike: a running update is cancelled first, while an idle updater
// is left alone. Hiding the layer takes it off the screen at once, without waiting for
// `queue_free`.
void UpdateDialog::close() {
    if (updater && updater->busy()) updater->cancel();
    set_visible(false);
    queue_free();
}

// Looks up a button of the current stage by node name ("UpdateNow", "Retry"), not by caption. The
// result is null until `_buttons` has built the stage's row, and the pointer should not be kept
// across a stage change.
Button* UpdateDialog::button(const std::string& name) const {
    return _buttons_row ? _buttons_row->find<Button>(name, false) : nullptr;
}

void UpdateDialog::_click() {
    if (hooks.click) hooks.click();
}

std::string UpdateDialog::_new_version() const { return updater ? Json::str(updater->remote, "version") : ""; }

// Often runs from inside a press of a button in the old column, as when "Update now" leads to
// `_download`. The old column is therefore queued for deletion, not destroyed here, and it gives
// up its name so that the new "Column" does not clash with it.
void UpdateDialog::_begin(const std::string& title) {
    if (_column) {
        _column->hide();
        _column->set_name("Retired");
        _column->queue_free();
    }
    // These point into the retired column. Clearing them lets `button` and `_on_progress` see that
    // the new stage has no such controls yet.
    _buttons_row = nullptr;
    _bar = nullptr;
    _progress_text = nullptr;
    auto column = std::make_unique<VBoxContainer>("Column");
    column->set_full_rect();
    column->set_offsets({20.0f, 18.0f, -20.0f, -18.0f});
    column->separation = GAP;
    auto head = UiKit::label(title, 22, UiKit::GOLD);
    head->set_name("Title");
    head->font = UiKit::font(0.6f, 0);
    column->add_child(std::move(head));
    _column = static_cast<VBoxContainer*>(_panel->add_child(std::move(column)));
}

// Appends to the current column, so the order of calls is the order on screen. The column owns the
// label; the returned pointer is only for later changes, such as the progress text.
Label* UpdateDialog::_text(const std::string& text, int size, bool dim) {
    auto l = UiKit::label(text, size, dim ? UiKit::DIM : UiKit::TEXT);
    l->set_name("Text");
    l->auto_translate = false; // already in the player's language, or shown as it comes
    l->autowrap = true;
    l->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    return static_cast<Label*>(_column->add_child(std::move(l)));
}

// Call this last in a stage: the expanding gap takes up the spare height and pushes the row to the
// bottom. The second button is the primary one and receives the focus.
void UpdateDialog::_buttons(const std::string& first, const std::string& first_name, void (UpdateDialog::*first_fn)(),
                            const std::string& second, const std::string& second_name,
                            void (UpdateDialog::*second_fn)()) {
    auto gap = std::make_unique<Control>("Gap");
    gap->size_flags_vertical = SizeFlags::EXPAND_FILL;
    gap->mouse_filter = MouseFilter::IGNORE;
    _column->add_child(std::move(gap));
    auto row = std::make_unique<HBoxContainer>("Buttons");
    row->separation = GAP;
    row->alignment = BoxContainer::Align::END;
    row->mouse_filter = MouseFilter::PASS;
    Button* main_button = nullptr;
    auto add = [&](const std::string& text, const std::string& name, void (UpdateDialog::*fn)(), bool main) {
        // An empty caption means no button, which is why a null handler may go with it.
        if (text.empty()) return;
        auto b = UiKit::button(text, main ? "primary" : "normal");
        b->set_name(name);
        b->custom_minimum_size = {BUTTON_W, UiKit::TOUCH};
        b->pressed.connect(
            [this, fn]() {
                _click();
                (this->*fn)();
            },
            life());
        Button* added = static_cast<Button*>(row->add_child(std::move(b)));
        if (main) main_button = added;
    };
    add(first, first_name, first_fn, false);
    add(second, second_name, second_fn, true);
    // Moving the row hands over ownership without moving the buttons, so `main_button` stays valid
    // for taking the focus once the row is in the column.
    _buttons_row = static_cast<Control*>(_column->add_child(std::move(row)));
    // The keys go to the dialog, not to the title's focused button beneath it.
    if (main_button) main_button->grab_focus();
}

void UpdateDialog::_offer() {
    stage = "offer";
    _begin("A new version is ready");
    // The build info already held is used if it has a build number or a base; otherwise it is read
    // anew.
    const BuildInfo now =
        Updater::running.build || !Updater::running.base.empty() ? Updater::running : Updater::read_build();
    _text(Lang::tf("Hillvane Drive %s  (you have %s)", {_new_version(), now.version}), 17);
    const std::string notes = updater ? Json::str(updater->remote, "notes") : "";
    if (!notes.empty()) _text(notes, 14, true);
    // Without an updater the kind is empty, so the branches below can use `updater` without
    // testing it again.
    const std::string kind = updater ? updater->kind : "";
    if (kind == "pack") {
        _text(Lang::tf("Download: %s. Your progress, coins and settings stay.",
                       {mb(Json::integer(updater->entry(), "size", 0))}),
              15);
        _buttons("Later", "Later", &UpdateDialog::close, "Update now", "UpdateNow", &UpdateDialog::_download);
    } else if (kind == "app") {
        _text(Lang::t("This version needs the new app. Download it and install it over this one: your progress stays."),
              15);
        _buttons("Later", "Later", &UpdateDialog::close, "Download", "Download", &UpdateDialog::_open_app);
    } else if (kind == "web") {
        _text(Lang::t("Reload the page to play it."), 15);
        _buttons("Later", "Later", &UpdateDialog::close, "Reload now", "Reload", &UpdateDialog::_reload);
    }
}

// Also the target of "Try again", so each attempt starts with a new bar and "0%".
void UpdateDialog::_download() {
    stage = "download";
    _begin("Updating");
    _text(Lang::tf("Hillvane Drive %s", {_new_version()}), 17);
    auto bar = std::make_unique<ProgressBar>("Progress");
    // The range matches the fraction from 0 to 1 that `_on_progress` sets.
    bar->min_value = 0.0f;
    bar->max_value = 1.0f;
    bar->custom_minimum_size.y = 22.0f;
    bar->show_percentage = false;
    bar->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    bar->background = UiKit::box(UiKit::CARD, 8, 0.0f);
    bar->fill = UiKit::box(UiKit::GOLD, 8, 0.0f);
    _bar = static_cast<ProgressBar*>(_column->add_child(std::move(bar)));
    _progress_text = _text("0%", 15);
    _progress_text->set_name("ProgressText");
    _text(Lang::t("You can keep this screen open; the game is not changed until the download is complete and "
                  "checked."),
          13, true);
    // With the first caption empty, Cancel stands alone as the primary button, and `close` stops
    // the transfer.
    _buttons("", "", nullptr, "Cancel", "Cancel", &UpdateDialog::close);
    // The stage stands before the call, so a download that cannot start turns to
    // the failed stage straight away.
    if (updater)
        updater->download();
    else
        _failed(Updater::MSG_CANT_START);
}

void UpdateDialog::_done() {
    stage = "done";
    _begin("Update ready");
#if defined(__ANDROID__) || (defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
    _text(Lang::tf("Close the game and open it again to play version %s.", {_new_version()}), 15);
    _buttons("Later", "Later", &UpdateDialog::close, "Close the game", "Restart", &UpdateDialog::_restart);
#else
    _text(Lang::tf("Restart the game to play version %s.", {_new_version()}), 15);
    _buttons("Later", "Later", &UpdateDialog::close, "Restart now", "Restart", &UpdateDialog::_restart);
#endif
}

// Translates the message itself, so callers pass it untranslated, as `_download` does with
// `MSG_CANT_START`.
void UpdateDialog::_failed(const std::string& message) {
    stage = "failed";
    _begin("Update failed");
    _text(Lang::t(message), 15);
    _buttons("Close", "Later", &UpdateDialog::close, "Try again", "Retry", &UpdateDialog::_download);
}

// A total of zero or less is skipped, which also avoids dividing by zero. With 26214400 of
// 52428800 bytes done, the bar goes to 0.5 and the text reads "50%   25 MB / 50 MB". Rounding down
// keeps 99.7 percent at "99%", so "100%" appears only when the count reaches the total.
void UpdateDialog::_on_progress(long long done, long long total) {
    if (stage != "download" || total <= 0 || !_bar || !_progress_text) return;
    const double v = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
    _bar->set_value(static_cast<float>(v));
    _progress_text->text =
        strf("%d%%   %s / %s", static_cast<int>(std::floor(v * 100.0)), mb(done).c_str(), mb(total).c_str());
}

// A result arriving in any other stage is dropped, so a repeated signal cannot rebuild the done or
// failed screen.
void UpdateDialog::_on_finished(bool ok, const std::string& message) {
    if (stage != "download") return;
    if (ok)
        _done();
    else
        _failed(message);
}

// Only a plain https address is handed on, and only to the system's own handler
// for links (never a shell): the manifest comes from outside.
void UpdateDialog::_open_app() {
    const std::string address = updater ? updater->app_url() : "";
    // `rfind` from position 0 can match only at the very start, making this a prefix test. It is
    // case-sensitive, and the empty address used when there is no updater fails it too. The dialog
    // closes whether or not a link was opened.
    if (address.rfind("https://", 0) != 0) {
        Log::warning("update: the new app's address is not an https link - not opened");
    } else if (Platform* p = Platform::current()) {
        p->open_url(address);
    }
    close();
}

void UpdateDialog::_reload() {
    // Only the web build has a page to reload.
    if (PageScript::available()) {
        Log::info("update: reloading the page");
        PageScript::run(Updater::reload_js());
    }
    close();
}

// Does not close the dialog itself; the updater is given the scene tree and handles the rest.
void UpdateDialog::_restart() { Updater::restart(tree()); }

} // namespace hv
