/*
 * Covers the screen with a notice when the window has the shape of an upright phone and the hooks
 * ask for touch controls. setup stores the hooks, ties rebuild to changes of the window size and
 * runs it once. Each rebuild drops the old controls, updates the dismissal and, only if the gate
 * is wanted, builds new ones scaled to the view. The two buttons act through the hooks or set the
 * dismissal and rebuild.
 */
#include "game/menus/RotateGate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneTree.h"
#include "engine/platform/PageScript.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextureRect.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"

namespace hv {

RotateGate::RotateGate() : UiLayer("RotateGate", LAYER) {}

// The size hook is tied to the gate's life, so it goes quiet with it.
RotateGate::~RotateGate() = default;

// A missing orientation API is skipped, a refused lock is swallowed by the promise's catch, and an
// error thrown on the spot by the outer try.
std::string RotateGate::lock_js() {
    return "try{var o=screen.orientation;if(o&&o.lock){o.lock('landscape').catch(function(){});}}catch(e){}";
}

bool RotateGate::upright_phone() const {
    const Gui* gui = tree() ? Gui::of(tree()) : nullptr;
    if (!gui) return false;
    // Window pixels become page pixels here. A window of 1170 by 2532 at ratio 3 gives 390 by 844:
    // 844 is more than 1.15 * 390 = 448.5 and 390 is under 560, so it counts as an upright phone.
    const glm::vec2 css = glm::vec2(gui->window_size()) / std::max(UiKit::pixel_ratio(), 1.0f);
    return css.y > 1.15f * css.x && css.x < PHONE_CSS_W;
}

// Without a touch_wanted hook the gate never shows.
bool RotateGate::wanted() const { return upright_phone() && hooks.touch_wanted && hooks.touch_wanted() && !dismissed; }

void RotateGate::setup(Hooks h) {
    hooks = std::move(h);
    set_layer(LAYER);
    set_process_mode(ProcessMode::ALWAYS);
    set_visible(false);
    // The gate has to be in the tree by now: with no Gui to be found, the size signal is not
    // connected and only the rebuild below runs.
    if (Gui* gui = tree() ? Gui::of(tree()) : nullptr) gui->size_changed.connect([this]() { rebuild(); }, life());
    rebuild();
}

void RotateGate::rebuild() {
    if (_root) {
        // Hidden at once, whenever the queued free takes place. The pointers are cleared so the
        // accessors give null while no gate is built.
        _root->hide();
        _root->queue_free();
        _root = nullptr;
        _full = _continue = nullptr;
    }
    const bool upright = upright_phone();
    // Turning the phone sideways re-arms the gate for the next time it stands upright.
    if (!upright && _was_upright) dismissed = false;
    // Stored after the comparison above, which needs the previous state. Both come before
    // wanted(), which reads dismissed.
    _was_upright = upright;
    const bool show = wanted();
    set_visible(show);
    if (!show) return;

    const Gui* gui = tree() ? Gui::of(tree()) : nullptr;
    const glm::vec2 v = gui ? gui->view_size() : glm::vec2(Gui::DESIGN_W, Gui::DESIGN_H);
    // Sizes are given for a view 400 wide. At 600 wide k is 1.5, so the title's 24 becomes 36;
    // whole() rounds down for the values that must be integers.
    const float k = v.x / 400.0f;
    auto whole = [k](float x) { return static_cast<int>(std::floor(x * k)); };

    auto root = std::make_unique<ColorRect>("Gate", glm::vec4(0.02f, 0.04f, 0.06f, 0.94f));
    root->set_full_rect();
    root->mouse_filter = MouseFilter::STOP;
    auto col = std::make_unique<VBoxContainer>("Column");
    col->set_full_rect();
    col->set_offsets({28.0f * k, 0.0f, -28.0f * k, 0.0f});
    col->alignment = BoxContainer::Align::CENTER;
    col->separation = float(whole(14.0f));
    col->mouse_filter = MouseFilter::IGNORE;

    auto icon = std::make_unique<TextureRect>("Icon");
    icon->texture = UiKit::icon("rotate");
    icon->stretch = TextureRect::Stretch::KEEP_ASPECT_CENTERED;
    icon->expand = true;
    icon->custom_minimum_size = {0.0f, 110.0f * k};
    icon->self_modulate = UiKit::GOLD;
    icon->mouse_filter = MouseFilter::IGNORE;
    col->add_child(std::move(icon));

    auto title = UiKit::label("Turn your phone sideways", whole(24.0f));
    title->set_name("Title");
    title->font = UiKit::font(0.7f, 0);
    title->horizontal_alignment = HAlign::CENTER;
    title->autowrap = true;
    col->add_child(std::move(title));
    auto why =
        UiKit::label("Hillvane Drive is made for a wide screen: the road needs the width.", whole(14.0f), UiKit::DIM);
    why->set_name("Why");
    why->horizontal_alignment = HAlign::CENTER;
    why->autowrap = true;
    col->add_child(std::move(why));

    auto full = UiKit::button("Full screen", "primary", whole(16.0f));
    full->set_name("GateFull");
    full->custom_minimum_size.y = 52.0f * k;
    full->icon_max_width = 20.0f * k;
    full->pressed.connect(
        [this]() {
            // Without this hook the press does nothing, not even the click.
            if (!hooks.set_fullscreen) return;
            if (hooks.click) hooks.click();
            hooks.set_fullscreen(true);
            // In a browser the page is then asked to lock the screen in landscape.
            if (PageScript::available()) PageScript::run(lock_js());
        },
        life());
    _full = static_cast<Button*>(col->add_child(std::move(full)));

    auto go_on = UiKit::button("Continue upright", "ghost", whole(13.0f));
    go_on->set_name("GateContinue");
    go_on->custom_minimum_size.y = 48.0f * k;
    go_on->pressed.connect(
        [this]() {
            if (hooks.click) hooks.click();
            // Set before the rebuild, so wanted() is false there and the old controls are only
            // removed. Until then the layer is hidden directly.
            dismissed = true;
            set_visible(false);
            // Deferred: the button being pressed is part of what is rebuilt.
            if (tree()) tree()->call_deferred([this]() { rebuild(); }, life());
        },
        life());
    _continue = static_cast<Button*>(col->add_child(std::move(go_on)));

    root->add_child(std::move(col));
    _root = static_cast<Control*>(add_child(std::move(root)));
}

} // namespace hv
