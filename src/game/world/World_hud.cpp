// The driving HUD: its pieces on their own layer, where they stand for every
// window shape with and without touch controls, the corner map, and the texts
// its own updaters write. The main loop writes the rest each frame.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/render/Model.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/RichTextLine.h"
#include "engine/ui/UiLayer.h"
#include "game/economy/Economy.h"
#include "game/core/KitButton.h"
#include "game/core/Lang.h"
#include "game/core/UiKit.h"
#include "game/people/VoiceLines.h"
#include "game/vehicles/VehicleCatalog.h"
#include "game/world/World.h"
#include "game/terrain/MinimapView.h"

namespace hv {

namespace {

constexpr int HUD_LAYER = 5;
constexpr const char* COIN_ICON = "assets/ui/bf_coin.png";
constexpr const char* MINIMAP_IMAGE = "assets/minimap.png";
constexpr const char* TOUCH_NAME = "TouchControls";

constexpr const char* KEY_HELP =
    "W A S D / Arrows — Drive   •   Space — Brake   •   Shift — Turbo   •   Q — Auto drive   •   C — Camera view   "
    "•   L — Lights   •   H — Horn   •   V — Switch Vehicle\n"
    "Mouse — Look   •   Wheel / + − — Zoom   •   F — Get Out / Board Boat (in Photo Mode: capture)   •   E — "
    "Viewpoint   •   P — Photo Mode   •   M — Map   •   T — Time +3h   •   R — Back to Road   •   Esc — Menu\n"
    "On foot: WASD — Walk   •   Shift — Run   •   Space — Jump   •   Mouse drag — Look around   •   1 Sit   •   2 "
    "Sleep   •   3 Wave   •   4 Namaste   •   F — back to vehicle / boat";

void anchor(Control* c, Control::Preset at, float l, float t, float r, float b) {
    if (!c) return;
    c->set_anchors_preset(at);
    c->set_offsets({l, t, r, b});
}

// Latin letters only: a Devanagari name has no capitals, and its bytes must pass
// through untouched whatever the C locale says.
std::string upper(std::string s) {
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

} // namespace

std::unique_ptr<Label> World::_mk_label(int size, glm::vec4 color) {
    auto l = std::make_unique<Label>("Label");
    l->font_size = static_cast<float>(size);
    l->look.color = color;
    l->look.shadow_color = {0.0f, 0.0f, 0.0f, 0.65f};
    l->look.shadow_offset = {2.0f, 2.0f};
    // HUD lines are read, never clicked: the world behind them keeps the pointer.
    l->mouse_filter = MouseFilter::IGNORE;
    return l;
}

void World::_hud_style(Button* b, const std::string& icon_name) {
    if (!b) return;
    UiKit::paint(b, "glass");
    b->font = UiKit::font(0.15f, 1);
    b->cursor_shape = CursorShape::POINTING_HAND;
    // Driving keys must never land on a HUD button.
    b->focus_mode = FocusMode::NONE;
    if (!icon_name.empty()) UiKit::set_icon(b, icon_name, 18);
}

std::string World::coin_text(const std::string& msg, int px) {
    px = std::clamp(px, 1, 256);
    const std::string img = strf("[img=%dx%d]%s[/img]", px, px, COIN_ICON);
    std::string out;
    out.reserve(msg.size());
    size_t from = 0;
    for (size_t at = msg.find("{c}"); at != std::string::npos; at = msg.find("{c}", from)) {
        out.append(msg, from, at - from);
        out += img;
        from = at + 3;
    }
    out.append(msg, from, std::string::npos);
    return out;
}

std::shared_ptr<Model> World::_load_scene(const std::string& path) {
    if (path.empty() || !Vfs::main().exists(path)) {
        Log::warning("world: missing asset " + path);
        return nullptr;
    }
    // A character is read once for the driver, the previews and the people
    // about the map: each dresses its own copy through overrides.
    if (path.rfind(std::string(CHARACTER_DIR) + "/", 0) == 0) return Model::load_shared(path);
    return Model::load(path);
}

void World::_show_toast_line(const std::string& msg, bool coin_pictures) {
    if (!toast_label) return;
    // Messages often carry names from other riders or from files; escaping the
    // whole line first means only our own coin pictures can become markup.
    const std::string plain = RichTextLine::escape(Lang::t(msg));
    toast_label->text = coin_pictures ? coin_text(plain) : plain;
    toast_label->show();
}

float World::km_to_nainital() const {
    if (!active_vehicle) return 0.0f;
    const float along = _road_dist_of(active_vehicle->global_position());
    const float left = std::max(road_total - along, 0.0f) / 1000.0f;
    return std::isfinite(left) ? left : 0.0f;
}

std::string World::_place_name(const glm::vec3& pos) const {
    const float dl = glm::length(glm::vec2(pos.x, pos.z) - lake_center);
    if (pos.y > 1830.0f && dl < 1750.0f) return "Nainital";
    if (pos.y < 820.0f) return "Kathgodam • Terai Plain";
    if (dl < 3400.0f) return "The Climb • NH-109";
    return "Uttarakhand Hills";
}

std::string World::place_text(const std::string& name) const {
    if (Lang::current() == Lang::HINDI) {
        auto it = place_names_hi.find(name);
        if (it != place_names_hi.end()) return it->second;
        // The game's own sites (viewpoints, the shed, the temple) are not in the
        // map's file; the voices' place list spells them as the passengers say them.
        const int i = VoiceLines::place_index(name);
        if (i >= 0) return VoiceLines::places()[static_cast<size_t>(i)].hindi;
    }
    return Lang::t(name);
}

void World::_update_vehicle_label() {
    if (!vehicle_label) return;
    // Names are translated before the capitals, so the table's rows still match.
    const std::string mine =
        active_vehicle ? upper(Lang::t(VehicleCatalog::spec(active_vehicle->model_id).name)) : Lang::t("4x4 SUV");
    const Vehicle* other_v = active_vehicle == car ? bike : car;
    const std::string other = Lang::t(other_v ? VehicleCatalog::spec(other_v->model_id).short_name : "bike");
    vehicle_label->text = touch_wanted() ? Lang::tf("%s  •  SWAP for the %s", {mine, other})
                                         : Lang::tf("%s — press V for the %s", {mine, other});
}

void World::_update_next_vp_label() {
    if (!next_vp_label || !active_vehicle) return;
    const float d = _road_dist_of(active_vehicle->global_position());
    const Viewpoint* best = nullptr;
    for (const Viewpoint& vp : viewpoints) {
        const float rd = std::isfinite(vp.road_dist) ? vp.road_dist : 0.0f;
        if (rd - d > 25.0f && (!best || rd < best->road_dist)) best = &vp;
    }
    next_vp_label->text =
        best ? Lang::tf("Next viewpoint: %s • %.1f km", {place_text(best->name), (best->road_dist - d) / 1000.0f}) : "";
}

void World::_on_touch_action(const std::string& id) {
    auto it = hud_actions.find(id);
    if (it != hud_actions.end() && it->second) it->second();
}

void World::_build_hud() {
    if (hud) return;
    auto layer = std::make_unique<UiLayer>("Hud", HUD_LAYER);
    hud = static_cast<UiLayer*>(add_child(std::move(layer)));
    hud->set_visible(false);
    hud->tree_exiting.connect(
        [this]() {
            hud = nullptr;
            minimap = nullptr;
            minimap_panel = nullptr;
        },
        life());

    auto line = [this](Label*& member, const char* name, int size, glm::vec4 col, HAlign align, Control::Preset at,
                       glm::vec4 off, const std::string& text = "", bool translated = true) {
        auto l = _mk_label(size, col);
        l->set_name(name);
        l->horizontal_alignment = align;
        l->text = text;
        l->auto_translate = translated;
        member = static_cast<Label*>(hud->add_child(std::move(l)));
        anchor(member, at, off.x, off.y, off.z, off.w);
        return member;
    };
    using P = Control::Preset;
    const glm::vec4 white(1.0f);
    line(speed_label, "Speed", speed_font_size, white, HAlign::RIGHT, P::BOTTOM_RIGHT, {-280, -110, -24, -54});
    line(vehicle_label, "Vehicle", 15, {0.85f, 0.88f, 0.9f, 1}, HAlign::RIGHT, P::BOTTOM_RIGHT, {-280, -138, -24, -112},
         "", false);
    line(mode_label, "Mode", 15, {0.75f, 0.86f, 0.92f, 1}, HAlign::RIGHT, P::BOTTOM_RIGHT, {-280, -160, -24, -136},
         "NORMAL  •  hold Shift for TURBO");
    // Place names come from place_text: Devanagari in Hindi, as written otherwise.
    line(place_label, "Place", 22, {0.98f, 0.9f, 0.6f, 1}, HAlign::CENTER, P::TOP_CENTER, {-320, 12, 320, 48}, "",
         false);
    line(next_vp_label, "NextViewpoint", 15, {0.8f, 0.92f, 0.88f, 1}, HAlign::CENTER, P::TOP_CENTER,
         {-320, 44, 320, 70}, "", false);
    line(mp_status_label, "RoomStatus", 15, {0.75f, 0.95f, 0.85f, 1}, HAlign::CENTER, P::TOP_CENTER,
         {-320, 74, 320, 100}, "", false)
        ->hide();
    line(clock_label, "Clock", 16, {0.92f, 0.94f, 0.96f, 1}, HAlign::LEFT, P::TOP_LEFT, {14, 10, 140, 38}, "", false);
    line(player_label, "Player", 13, {0.98f, 0.9f, 0.6f, 1}, HAlign::LEFT, P::TOP_LEFT, {14, 36, 300, 60}, player_name,
         false);
    line(dest_label, "Destination", 17, {1.0f, 0.86f, 0.45f, 1}, HAlign::CENTER, P::TOP_RIGHT, {-236, 270, -12, 296},
         "", false);
    line(next_label, "NextStop", 14, {0.92f, 0.94f, 0.9f, 1}, HAlign::CENTER, P::TOP_RIGHT, {-236, 292, -12, 314}, "",
         false);
    line(help_label, "KeyHelp", 14, {0.88f, 0.9f, 0.92f, 1}, HAlign::CENTER, P::BOTTOM_CENTER, {-600, -50, 600, -6},
         KEY_HELP);
    line(prompt_label, "Prompt", 25, {0.55f, 1.0f, 0.9f, 1}, HAlign::CENTER, P::BOTTOM_CENTER, {-400, -128, 400, -92})
        ->hide();
    line(photo_hint, "PhotoHint", 15, {0.9f, 0.92f, 0.95f, 1}, HAlign::CENTER, P::BOTTOM_CENTER, {-400, -32, 400, -6},
         "PHOTO MODE — Mouse: orbit   •   Wheel: zoom   •   F: capture   •   Esc: back")
        ->hide();
    line(rotate_hint, "RotateHint", 22, white, HAlign::CENTER, P::FULL_RECT, {0, 0, 0, 0},
         "Turn your phone sideways to drive")
        ->hide();
    rotate_hint->vertical_alignment = VAlign::CENTER;
    // Lines held to the right edge grow leftwards when a language makes them longer.
    for (Label* l : {speed_label, vehicle_label, mode_label, dest_label, next_label})
        l->grow_horizontal = GrowDirection::BEGIN;
    // Three long lines: they grow up from the bottom edge and out from the middle,
    // never off the bottom or to one side.
    help_label->grow_horizontal = GrowDirection::BOTH;
    help_label->grow_vertical = GrowDirection::BEGIN;

    {
        auto t = std::make_unique<RichTextLine>("Toast");
        t->font_size = 20.0f;
        t->look.color = {1.0f, 0.95f, 0.75f, 1.0f};
        t->look.shadow_color = {0.0f, 0.0f, 0.0f, 0.65f};
        t->look.shadow_offset = {2.0f, 2.0f};
        t->horizontal_alignment = HAlign::CENTER;
        t->mouse_filter = MouseFilter::IGNORE;
        // The toast translates its message before escaping it; the line itself
        // must not look the finished text up again.
        t->auto_translate = false;
        toast_label = static_cast<RichTextLine*>(hud->add_child(std::move(t)));
        anchor(toast_label, P::CENTER, -320, -60, 320, -24);
        toast_label->hide();
    }

    auto hud_button = [this](const char* name, const std::string& text, int size, const std::string& icon,
                             const std::string& action) {
        auto b = std::make_unique<KitButton>(name, text);
        b->font_size = static_cast<float>(size);
        _hud_style(b.get(), icon);
        b->pressed.connect([this, action]() { _on_touch_action(action); }, life());
        return b;
    };
    mode_button = static_cast<Button*>(hud->add_child(hud_button("GetOut", "  Get Out (F)  ", 16, "door", "f")));
    anchor(mode_button, P::BOTTOM_LEFT, 14, -150, 216, -112);
    back_button = static_cast<Button*>(
        hud->add_child(hud_button("BackToRoad", "  Back to Road (R)  ", 16, "road", "back_to_road")));
    anchor(back_button, P::BOTTOM_LEFT, 14, -104, 216, -66);
    {
        auto b = hud_button("LeaveRoom", "", 16, "", "mp_leave");
        b->tooltip_text = "Leave Room";
        b->pad = 5.0f;
        UiKit::paint(b.get(), "glass");
        UiKit::set_icon(b.get(), "door", 18);
        b->icon_normal_color = {1.0f, 0.62f, 0.55f, 1.0f};
        mp_leave_button = static_cast<Button*>(hud->add_child(std::move(b)));
        anchor(mp_leave_button, P::TOP_CENTER, -70, 102, 70, 130);
        mp_leave_button->hide();
    }
    {
        // The economy fills the row with a button for each owned pose.
        auto row = std::make_unique<Control>("Poses");
        row->mouse_filter = MouseFilter::IGNORE;
        pose_row = static_cast<Control*>(hud->add_child(std::move(row)));
        anchor(pose_row, P::BOTTOM_CENTER, -330, -150, 330, -112);
        pose_row->hide();
    }
    {
        // The panel is a flat button, so a click on it opens the big map; the map inside ignores the pointer.
        auto panel = std::make_unique<Button>("MinimapPanel");
        StyleBoxFlat sb = UiKit::box({0.04f, 0.06f, 0.08f, 0.72f}, 8, 4.0f);
        panel->style_normal = panel->style_hover = panel->style_pressed = panel->style_disabled = sb;
        panel->draw_focus = false;
        panel->focus_mode = FocusMode::NONE;
        panel->tooltip_text = "Open the map";
        panel->pressed.connect([this]() { _on_touch_action("big_map"); }, life());
        auto map = std::make_unique<MinimapView>("Minimap");
        map->set_anchors_preset(P::FULL_RECT);
        map->set_offsets({4, 4, -4, -4});
        if (Vfs::main().exists(MINIMAP_IMAGE)) map->base_tex = Texture::load(MINIMAP_IMAGE);
        map->road_points = road_points;
        map->mall_points = mall_points;
        for (const Viewpoint& vp : viewpoints)
            map->vp_positions.push_back(vp.pos);
        _fill_map_places(map.get());
        minimap = static_cast<MinimapView*>(panel->add_child(std::move(map)));
        minimap_panel = static_cast<Control*>(hud->add_child(std::move(panel)));
    }

    // A new window size re-applies the scale rule, then lays the HUD out again
    // once the frame's other resize work is done.
    if (Gui* gui = Gui::of(tree())) {
        gui->size_changed.connect(
            [this]() {
                if (!tree()) return;
                tree()->call_deferred(
                    [this]() {
                        UiKit::apply_scale(tree() ? Gui::of(tree()) : nullptr);
                        _layout_hud();
                    },
                    life());
            },
            life());
    }
    _build_touch();
    _layout_hud();
    _update_vehicle_label();
    _build_title();
    _build_gallery();
    _build_setup();
}

void World::_layout_hud() {
    if (!hud || !minimap || !minimap_panel) return;
    Gui* gui = Gui::of(tree());
    const glm::vec2 view = gui ? gui->view_size() : glm::vec2(Gui::DESIGN_W, Gui::DESIGN_H);
    const bool compact = UiKit::compact_view(view);
    auto* touch_ctl = dynamic_cast<Control*>(hud->find_child(TOUCH_NAME, false));
    const bool touch_on = touch_ctl && touch_ctl->visible();
    using P = Control::Preset;

    // Without touch the speed, vehicle and mode lines stand a key-help line higher
    // than the corner's edge; a compact view has smaller keys under them and no
    // room above, so there they keep to the edge.
    if (!touch_on) {
        const float drop = compact ? 14.0f : 0.0f;
        if (speed_label) anchor(speed_label, P::BOTTOM_RIGHT, -280, -110 + drop, -24, -54 + drop);
        if (vehicle_label) anchor(vehicle_label, P::BOTTOM_RIGHT, -280, -138 + drop, -24, -112 + drop);
        if (mode_label) anchor(mode_label, P::BOTTOM_RIGHT, -280, -160 + drop, -24, -136 + drop);
    }

    // 1. The corner map.
    float mw = touch_on ? 188.0f : 172.0f, mh = touch_on ? 212.0f : 196.0f;
    if (compact) mw = mh = touch_on ? 132.0f : 136.0f;
    const float t = compact ? 8.0f : 12.0f;
    minimap->custom_minimum_size = {mw - 8.0f, mh - 9.0f};
    minimap_panel->custom_minimum_size = glm::vec2(0.0f);
    anchor(minimap_panel, P::TOP_RIGHT, -12 - mw, t, -12, t + mh);

    // 2. and 3. The distance and next-stop lines under it.
    if (dest_label) {
        dest_label->font_size = compact ? 13.0f : 17.0f;
        anchor(dest_label, P::TOP_RIGHT, -12 - std::max(mw, 190.0f), t + mh + 2, -12, t + mh + (compact ? 20 : 28));
        dest_label->horizontal_alignment = compact || touch_on ? HAlign::RIGHT : HAlign::CENTER;
    }
    if (next_label) {
        // Clear of the distance line above: its 17-unit text stands 23 units tall.
        anchor(next_label, P::TOP_RIGHT, -12 - mw, t + mh + 26, -12, t + mh + 48);
        next_label->modulate.a = compact || touch_on ? 0.0f : 1.0f;
    }

    // 4. The strip of square buttons under the map.
    hud_strip_s = compact ? 44.0f : 38.0f;
    hud_strip_y = compact ? t + mh + 26 : t + mh + 52;
    const float s = hud_strip_s;
    auto cell = [&](int row, int col) {
        const float right = -12.0f - col * (s + 6.0f);
        const float top = hud_strip_y + row * (s + 6.0f);
        return glm::vec4(right - s, top, right, top + s);
    };

    // 5. The room line and the leave button, placed only without touch.
    if (!touch_on) {
        if (mp_leave_button) {
            glm::vec4 c = compact ? cell(4, 1) : cell(7, 0);
            // On a window of the usual height row 7 runs into the mode line over
            // the speed; the button then stands beside Invite instead.
            const float mode_top = view.y + (mode_label ? mode_label->offsets().y : -146.0f);
            if (!compact && c.w > mode_top - 4.0f) c = cell(6, 1);
            if (!compact && c.w > mode_top - 4.0f) c = cell(5, 1);
            anchor(mp_leave_button, P::TOP_RIGHT, c.x, c.y, c.z, c.w);
        }
        if (mp_status_label) {
            const float right = -(12.0f + s + 58.0f + 10.0f);
            const float top = hud_strip_y + (s - 22.0f) * 0.5f;
            anchor(mp_status_label, P::TOP_RIGHT, right - 260.0f, top, right, top + 22.0f);
            mp_status_label->font_size = 12.0f;
            mp_status_label->horizontal_alignment = HAlign::RIGHT;
        }
    }

    // 6. to 9. Clock, the lines that give way to the touch controls, font sizes.
    if (clock_label) anchor(clock_label, P::TOP_LEFT, 14, 10, touch_on ? 66 : 140, 38);
    for (Label* l : {player_label, next_vp_label, vehicle_label, mode_label})
        if (l) l->modulate.a = touch_on ? 0.0f : 1.0f;
    if (place_label) place_label->font_size = !touch_on ? 22.0f : (compact ? 16.0f : 19.0f);
    if (speed_label) speed_label->font_size = static_cast<float>(!touch_on ? speed_font_size : (compact ? 22 : 28));

    // The key help keeps to the view's width: on a narrow window its font steps down.
    if (help_label) {
        constexpr float HELP_SIZE = 14.0f;
        help_label->font_size = HELP_SIZE;
        const float half = std::min(600.0f, std::max(view.x * 0.5f - 12.0f, 0.0f));
        anchor(help_label, P::BOTTOM_CENTER, -half, -50, half, -6);
        const float wide = help_label->get_minimum_size().x;
        if (wide > view.x - 24.0f && wide > 0.0f)
            help_label->font_size = std::max(9.0f, std::floor(HELP_SIZE * (view.x - 24.0f) / wide * 10.0f) / 10.0f);
    }

    // 10. and 11. Get Out and the pose row.
    if (mode_button && !touch_on) anchor(mode_button, P::BOTTOM_LEFT, 14, -150, 216, -112);
    if (pose_row) {
        const glm::vec4 o = pose_row->offsets();
        pose_row->set_offsets({o.x, touch_on ? -118.0f : -150.0f, o.z, touch_on ? -80.0f : -112.0f});
    }
    if (economy) economy->layout();
    _layout_social();
}

} // namespace hv
