/*
 * Runs a full-screen map dialog around a second MinimapView, fed from the corner map that setup()
 * was given. open() copies the data that stays put, and process() copies the player, targets and
 * friends again on each frame the dialog shows, then rewrites the footer. Input comes by two
 * routes: input() takes keys and finger positions, while the view's gui_input() passes mouse
 * events to _on_view_input() in the view's own coordinates. Both routes end in zoom_at() or pan()
 * on the view. setup() has to run before open(), which does nothing without a view and a corner
 * map.
 */
#include "game/menus/BigMap.h"

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/InputEvent.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorRect.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/VBoxContainer.h"
#include "game/core/KitButton.h"
#include "game/core/UiKit.h"
#include "game/terrain/MinimapView.h"
#include "game/terrain/TerrainData.h"
#include "game/core/Lang.h"

namespace hv {

namespace {

// The map view itself: it draws like the corner map and hands its pointer
// events to the dialog.
class BigMapView : public MinimapView {
public:
    // STOP makes the view take the pointer events over it, which is how they come to gui_input()
    // and from there to the dialog.
    explicit BigMapView(BigMap* owner) : MinimapView("MapView"), _owner(owner) {
        mouse_filter = MouseFilter::STOP;
        detail = true;
    }
    bool gui_input(const InputEvent& ev) override { return _owner && _owner->_on_view_input(ev); }

private:
    // Not owned: the dialog holds this view through its node tree.
    BigMap* _owner;
};

} // namespace

BigMap::BigMap() : UiLayer("BigMap", LAYER) {
    set_visible(false);
    // The map keeps working while the drive is paused underneath.
    set_process_mode(ProcessMode::ALWAYS);
}

// Call it once: a second call would add another dim layer and panel. The tree owns what is built
// here, and view, footer, friends_column and _back are borrowed pointers into it. The corner map
// is read on every visible frame, so it has to live as long as the dialog is in use.
void BigMap::setup(MinimapView* corner, Hooks hooks) {
    _corner = corner;
    _hooks = std::move(hooks);
    add_child(UiKit::dim_layer());
    auto panel = std::make_unique<Panel>("Panel");
    panel->style = UiKit::box(UiKit::PANEL, 16, 12.0f);
    panel->mouse_filter = MouseFilter::STOP;
    UiKit::fit(panel.get(), {W, H}, 12.0f);

    auto column = std::make_unique<VBoxContainer>("Column");
    column->set_full_rect();
    column->set_offsets({12.0f, 12.0f, -12.0f, -12.0f});
    column->separation = 8.0f;

    auto right = std::make_unique<HBoxContainer>("Zoom");
    right->separation = 8.0f;
    struct Row {
        const char* name;
        const char* icon;
        const char* tip;
        std::function<void()> act;
    };
    // The view is created further down, so the actions look it up when pressed. A step in and a
    // step out ask for opposite changes, such as 3.0 to 4.5 and back to 3.0, about the middle of
    // the view.
    const Row rows[] = {
        {"ZoomOut", "minus", "Zoom out",
         [this]() {
             if (view) view->zoom_at(view->zoom() / 1.5f, view->size() * 0.5f);
         }},
        {"ZoomIn", "plus", "Zoom in",
         [this]() {
             if (view) view->zoom_at(view->zoom() * 1.5f, view->size() * 0.5f);
         }},
        {"Me", "target", "Me", [this]() { centre_on_player(); }},
    };
    for (const Row& r : rows) {
        auto b = UiKit::button(r.tip, "normal", 14);
        b->set_name(r.name);
        UiKit::set_icon(b.get(), r.icon, 22);
        UiKit::icon_only(b.get(), 22);
        b->tooltip_text = r.tip;
        // Without focus of their own, these buttons leave it on Back, where open() puts it.
        b->focus_mode = FocusMode::NONE;
        b->custom_minimum_size = {UiKit::TOUCH + 8.0f, UiKit::TOUCH - 4.0f};
        // rows ends with setup(), so the handler needs its own copy of the action rather than a
        // reference to r.
        auto act = r.act;
        b->pressed.connect([act]() { act(); }, life());
        right->add_child(std::move(b));
    }
    column->add_child(UiKit::header(
        "MAP",
        [this]() {
            if (_hooks.click) _hooks.click();
            close();
        },
        std::move(right)));
    // The header was added last, so it is the back child. If it has no Back button, _back stays
    // null and open() skips the focus.
    if (auto* hdr = column->children().empty() ? nullptr : column->children().back().get())
        _back = dynamic_cast<Button*>(hdr->find_child("Back", true));

    auto row = std::make_unique<HBoxContainer>("MapRow");
    row->separation = 8.0f;
    row->size_flags_vertical = SizeFlags::EXPAND_FILL;
    auto v = std::make_unique<BigMapView>(this);
    v->size_flags_horizontal = SizeFlags::EXPAND_FILL;
    v->size_flags_vertical = SizeFlags::EXPAND_FILL;
    view = static_cast<MinimapView*>(row->add_child(std::move(v)));
    auto friends = std::make_unique<VBoxContainer>("Friends");
    friends->separation = 6.0f;
    friends->custom_minimum_size = {190.0f, 0.0f};
    friends->hide();
    friends_column = static_cast<VBoxContainer*>(row->add_child(std::move(friends)));
    column->add_child(std::move(row));

    auto f = UiKit::label("", 12, UiKit::DIM);
    f->set_name("Footer");
    f->horizontal_alignment = HAlign::CENTER;
    // process() writes text that Lang::tf has already translated.
    f->auto_translate = false;
    footer = static_cast<Label*>(column->add_child(std::move(f)));

    panel->add_child(std::move(column));
    add_child(std::move(panel));
}

// Fingers and drags left from an earlier showing are dropped, or they would count in the next
// pinch. Centring comes after the zoom so that the player ends in the middle at the new scale;
// with no player, the view stays where zoom_at() left it.
void BigMap::open() {
    if (!view || !_corner) return;
    view->base_tex = _corner->base_tex;
    view->road_points = _corner->road_points;
    view->mall_points = _corner->mall_points;
    view->vp_positions = _corner->vp_positions;
    view->places = _corner->places;
    _copy_live();
    set_visible(true);
    _touches.clear();
    _dragging = false;
    if (_hooks.hold_touch) _hooks.hold_touch(true);
    if (_hooks.free_pointer) _hooks.free_pointer(true);
    view->zoom_at(3.0f, view->size() * 0.5f);
    centre_on_player();
    if (_back) _back->grab_focus();
}

// The early return makes a repeated close harmless: the hooks get their false only when the dialog
// was showing.
void BigMap::close() {
    if (!visible()) return;
    set_visible(false);
    _dragging = false;
    _touches.clear();
    if (_hooks.hold_touch) _hooks.hold_touch(false);
    if (_hooks.free_pointer) _hooks.free_pointer(false);
}

void BigMap::centre_on_player() {
    if (view && view->has_player) view->look_at_world(view->player_pos);
}

// Takes the share of the map that fits the view's width. A view 960 wide at zoom 3 on a map 640
// wide gives 960 / 1920, so half of WORLD_W. The floor of 1 avoids dividing by zero while the map
// has no size.
float BigMap::km_across() const {
    if (!view) return 0.0f;
    const float span = view->size().x / std::max(view->zoom() * view->map_size().x, 1.0f);
    return span * TerrainData::WORLD_W / 1000.0f;
}

void BigMap::_copy_live() {
    if (!view || !_corner) return;
    view->player_pos = _corner->player_pos;
    view->player_fwd = _corner->player_fwd;
    view->has_player = _corner->has_player;
    view->targets = _corner->targets;
    view->friends = _corner->friends;
    _list_friends();
}

// Runs every visible frame, so it rebuilds the buttons only when the signature of ids and names
// changes, for example from "4:A;" to "4:A;9:B;". Otherwise it updates text and positions in
// place, and a button survives from the start of a press to its end.
void BigMap::_list_friends() {
    if (!friends_column || !view) return;
    std::string sig;
    for (const auto& f : view->friends)
        sig += strf("%d:%s;", f.id, f.name.c_str());
    friends_column->set_visible(!view->friends.empty());
    auto text_of = [](const MinimapView::Friend& f) {
        const std::string d = f.dist < 950.0f ? Lang::tf("%d m", {static_cast<int>(f.dist)})
                                              : Lang::tf("%.1f km", {static_cast<double>(f.dist) / 1000.0});
        return strf("%d  %s   %s", f.num, f.name.c_str(), d.c_str());
    };
    if (sig == _friends_sig) {
        for (const auto& f : view->friends) {
            const std::string name = strf("Friend%d", f.num);
            _friend_pos[name] = f.pos;
            if (auto* b = dynamic_cast<Button*>(friends_column->find_child(name, false))) b->text = text_of(f);
        }
        return;
    }
    // The member starts as a string no signature can equal, so the first call gets here even with
    // no friends.
    _friends_sig = sig;
    while (!friends_column->children().empty())
        friends_column->remove_child(friends_column->children().back().get());
    _friend_pos.clear();
    if (view->friends.empty()) return;
    friends_column->add_child(UiKit::label("IN YOUR ROOM", 11, UiKit::DIM));
    for (const auto& f : view->friends) {
        const std::string name = strf("Friend%d", f.num);
        auto b = UiKit::button(text_of(f), "glass", 13);
        b->set_name(name);
        b->auto_translate = false;
        b->alignment = HAlign::LEFT;
        b->focus_mode = FocusMode::NONE;
        b->font_color = b->font_hover_color = f.col;
        _friend_pos[name] = f.pos;
        // The position is looked up at press time, so the map goes to where the friend is now and
        // not to where they were when the button was made. A zoom of 3 is raised to 6, while 8
        // stays 8.
        b->pressed.connect(
            [this, name]() {
                if (!view) return;
                auto it = _friend_pos.find(name);
                if (it == _friend_pos.end()) return;
                view->zoom_at(std::max(view->zoom(), 6.0f), view->size() * 0.5f);
                view->look_at_world(it->second);
            },
            life());
        friends_column->add_child(std::move(b));
    }
}

void BigMap::process(double) {
    if (!visible()) return;
    _copy_live();
    if (footer) footer->text = Lang::tf(FOOTER, {static_cast<double>(km_across())});
}

// The map is ordered by finger index, so the two lowest indices are measured and further fingers
// are ignored. _midpoint() picks the same pair.
float BigMap::_spread() const {
    if (_touches.size() < 2) return 0.0f;
    auto it = _touches.begin();
    const glm::vec2 a = it->second;
    ++it;
    return glm::length(it->second - a);
}

glm::vec2 BigMap::_midpoint() const {
    if (_touches.size() < 2) return glm::vec2(0.0f);
    auto it = _touches.begin();
    const glm::vec2 a = it->second;
    ++it;
    return (a + it->second) * 0.5f;
}

bool BigMap::input(const InputEvent& ev) {
    if (!visible()) return false;
    // Repeats are ignored, so holding M down cannot close the map.
    if (ev.type == InputEvent::Type::KEY && ev.pressed && !ev.echo &&
        (ev.keycode == Key::ESCAPE || ev.keycode == Key::M || ev.physical_keycode == Key::M)) {
        close();
        return true;
    }
    if (ev.type == InputEvent::Type::KEY) {
        // The arrows move the map, a step a press (and on while held).
        glm::vec2 by(0.0f);
        // pan() moves the picture, not the window on it: Left pushes the map to the right and so
        // shows what lies to the left.
        if (ev.keycode == Key::LEFT) by.x = PAN_STEP;
        if (ev.keycode == Key::RIGHT) by.x = -PAN_STEP;
        if (ev.keycode == Key::UP) by.y = PAN_STEP;
        if (ev.keycode == Key::DOWN) by.y = -PAN_STEP;
        // Space would press the focused Back button and P start photo mode under the map.
        const bool taken = by != glm::vec2(0.0f) || ev.keycode == Key::SPACE || ev.physical_keycode == Key::P;
        if (!taken) return false;
        if (ev.pressed && by != glm::vec2(0.0f) && view) view->pan(by);
        // Keys the map takes do not steer or brake the drive underneath either.
        if (ev.pressed && tree()) {
            Input& in = tree()->input();
            // Taking the event does not undo an action already marked as pressed, so each pressed
            // action this key belongs to is released by hand.
            for (const std::string& a : in.actions())
                if (in.event_is_action(ev, a) && in.is_action_pressed(a)) in.action_release(a);
        }
        return true;
    }
    if (ev.type == InputEvent::Type::TOUCH) {
        if (ev.pressed)
            _touches[ev.index] = ev.position;
        else
            _touches.erase(ev.index);
        // Taken afresh whenever a finger lands or lifts, so a pinch starts from the current zoom
        // without a jump.
        _ref_spread = _spread();
        _ref_zoom = view ? view->zoom() : 1.0f;
    } else if (ev.type == InputEvent::Type::DRAG) {
        auto it = _touches.find(ev.index);
        if (it != _touches.end()) {
            it->second = ev.position;
            // Scales from the start of the pinch: fingers 100 apart at zoom 3 that spread to 150
            // ask for 4.5. Pairs that began 8 or less apart are left out, as the ratio would be
            // wild or divide by zero. The subtraction turns the midpoint into view coordinates.
            if (_touches.size() >= 2 && _ref_spread > 8.0f && view)
                view->zoom_at(_ref_zoom * _spread() / _ref_spread, _midpoint() - view->global_position());
        }
    }
    // Touches are only watched here and go on to the buttons and the view.
    return false;
}

bool BigMap::_on_view_input(const InputEvent& ev) {
    if (!view) return false;
    if (ev.type == InputEvent::Type::MOUSE_BUTTON) {
        if (ev.button == MouseButton::WHEEL_UP && ev.pressed) {
            view->zoom_at(view->zoom() * 1.2f, ev.position);
            return true;
        }
        if (ev.button == MouseButton::WHEEL_DOWN && ev.pressed) {
            view->zoom_at(view->zoom() / 1.2f, ev.position);
            return true;
        }
        if (ev.button == MouseButton::LEFT) {
            _dragging = ev.pressed;
            return true;
        }
    } else if (ev.type == InputEvent::Type::MOUSE_MOTION) {
        // With two fingers down the pinch moves the map, so motion must not pan it as well.
        if (_dragging && _touches.size() < 2) view->pan(ev.relative);
        return true;
    }
    return false;
}

} // namespace hv
