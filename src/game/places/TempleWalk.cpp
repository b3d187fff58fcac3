/*
 * Lets a walker near the temple use its television, radio and bells. setup() builds the prompt and
 * the television menu once, both hidden at first. walk_update() then picks the nearest usable
 * thing in front of the walker and stores it by name in target, which use_target() acts on when
 * the key handler or another caller asks. Opening the menu locks the walker and frees the mouse,
 * and closing it undoes both, so these go through open_tv() and close_tv(). The temple is looked
 * up anew for each action and may be absent.
 */
#include "game/places/TempleWalk.h"

#include <cmath>
#include <cstdio>

#include "engine/core/InputEvent.h"
#include "engine/ui/BoxContainer.h"
#include "engine/ui/Button.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/LineEdit.h"
#include "engine/ui/Panel.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/VBoxContainer.h"
#include "game/places/Temple.h"
#include "game/places/TempleHall.h"

namespace hv {

namespace {
const char* STATUS_START = "Radio plays the temple's own music. For YouTube: Find opens YouTube in a new tab, copy the "
                           "video's link, paste it here.";
}

void TempleWalk::setup(const Host& host) {
    _host = host;
    auto l = std::make_unique<UiLayer>("TempleWalkLayer", 6);
    // The node tree owns the widgets; the members keep plain pointers to those that are needed
    // later.
    layer = static_cast<UiLayer*>(add_child(std::move(l)));
    layer->set_visible(false);
    auto p = std::make_unique<Label>("Prompt", "");
    p->auto_translate = false;
    p->font_size = 20.0f;
    p->look.outline_size = 4;
    p->look.outline_color = {0.0f, 0.0f, 0.0f, 0.8f};
    p->horizontal_alignment = HAlign::CENTER;
    p->mouse_filter = MouseFilter::IGNORE;
    p->set_anchors({0.5f, 0.5f, 0.5f, 0.5f});
    p->set_offsets({-300.0f, 150.0f, 300.0f, 180.0f});
    prompt_line = static_cast<Label*>(layer->add_child(std::move(p)));

    auto m = std::make_unique<Panel>("TvMenu");
    m->style.bg_color = {0.03f, 0.03f, 0.04f, 0.92f};
    // Anchored to the bottom centre of the window: from 196 to 14 above the lower edge, so 182
    // high.
    m->set_anchors({0.5f, 1.0f, 0.5f, 1.0f});
    m->set_offsets({-MENU_W * 0.5f, -196.0f, MENU_W * 0.5f, -14.0f});
    auto col = std::make_unique<VBoxContainer>("Rows");
    col->set_anchors({0.0f, 0.0f, 1.0f, 1.0f});
    col->set_offsets({12.0f, 8.0f, -12.0f, -8.0f});
    col->separation = 6.0f;
    auto button = [&](HBoxContainer* row, const std::string& name, const std::string& text, std::function<void()> fn) {
        auto b = std::make_unique<Button>(name, text);
        b->auto_translate = false;
        b->font_size = 15.0f;
        b->focus_mode = FocusMode::NONE;
        b->pressed.connect(std::move(fn), life());
        return static_cast<Button*>(row->add_child(std::move(b)));
    };
    // The radio and video rows both give their label a width of 70, so that their controls line
    // up.
    auto label = [&](HBoxContainer* row, const std::string& text, float w, float size) {
        auto t = std::make_unique<Label>("Label", text);
        t->auto_translate = false;
        t->font_size = size;
        t->custom_minimum_size = {w, 0.0f};
        t->vertical_alignment = VAlign::CENTER;
        row->add_child(std::move(t));
    };
    auto make_row = [&](const char* name) {
        auto r = std::make_unique<HBoxContainer>(name);
        r->separation = 6.0f;
        return static_cast<HBoxContainer*>(col->add_child(std::move(r)));
    };
    HBoxContainer* head = make_row("Head");
    label(head, "Temple television", 0.0f, 19.0f);
    button(head, "TvClose", "Close  (Esc)", [this]() { close_tv(); });
    HBoxContainer* radio = make_row("RadioRow");
    label(radio, "Radio", 70.0f, 15.0f);
    // i is captured by value, so each button keeps its own track number. It indexes both TRACKS
    // and track_buttons, and _refresh counts to the same 3.
    for (int i = 0; i < 3; ++i)
        track_buttons[i] = button(radio, "Track" + std::to_string(i), Temple::TRACKS[i].name, [this, i]() {
            _click();
            if (Temple* t = _temple()) t->play_track(i);
            _refresh();
        });
    button(radio, "RadioStop", "Stop", [this]() {
        _click();
        if (Temple* t = _temple()) t->stop_all();
        _refresh();
    });
    HBoxContainer* video = make_row("VideoRow");
    label(video, "YouTube", 70.0f, 15.0f);
    // Shared by the Play button and by Enter in the link field. It reaches link and status through
    // this when it runs, so it can be made before either exists.
    auto play = [this]() {
        _click();
        if (Temple* t = _temple()) status->text = t->play_youtube(link->text());
        _refresh();
    };
    {
        auto e = std::make_unique<LineEdit>("YtLink");
        e->placeholder = "Paste a YouTube link here";
        e->auto_translate = false;
        e->size_flags_horizontal = SizeFlags::FILL | SizeFlags::EXPAND;
        e->focus_mode = FocusMode::CLICK;
        e->text_submitted.connect([play](const std::string&) { play(); }, life());
        link = static_cast<LineEdit*>(video->add_child(std::move(e)));
    }
    button(video, "YtPlay", "Play on the TV", play);
    button(video, "YtTab", "Open in a new tab", [this]() {
        _click();
        if (Temple* t = _temple()) status->text = t->open_youtube_tab(link->text());
        _refresh();
    });
    button(video, "YtFind", "Find on YouTube", [this]() {
        _click();
        if (Temple* t = _temple()) status->text = t->open_youtube_site();
    });
    auto st = std::make_unique<Label>("Status", STATUS_START);
    st->auto_translate = false;
    st->font_size = 13.0f;
    st->autowrap = true;
    status = static_cast<Label*>(col->add_child(std::move(st)));
    // make_row and the status label add to col, so every row must be in place before col is moved
    // into the panel.
    m->add_child(std::move(col));
    menu = static_cast<Control*>(layer->add_child(std::move(m)));
    menu->hide();
}

void TempleWalk::walk_update(float, const glm::vec3& pos, float yaw) {
    Temple* t = _temple();
    if (!t || !t->hall) return;
    const glm::vec3 origin = t->global_position();
    // The distance to the temple's origin switches the whole thing on and off. The layer changes
    // only when near flips, and walking away also closes the menu, so the walker is not left
    // locked.
    const bool near = glm::length(pos - origin) < NEAR_M;
    if (near != active) {
        active = near;
        if (layer) layer->set_visible(near);
        if (!near) close_tv();
    }
    if (!near) {
        target.clear();
        prompt.clear();
        if (prompt_line) prompt_line->text.clear();
        return;
    }
    t->track_screen();
    // The walker's heading on the ground; a yaw of 0 looks along -z.
    const glm::vec3 face(-std::sin(yaw), 0.0f, -std::cos(yaw));
    struct Cand {
        const char* name;
        glm::vec3 at;
        float reach;
    };
    std::vector<Cand> cands;
    cands.push_back({"tv", t->hall->screen_centre(), REACH_TV});
    if (t->hall->radio) cands.push_back({"radio", t->hall->radio->global_position(), REACH});
    cands.push_back({"shrine_bell", glm::vec3(t->global_transform() * glm::vec4(0.0f, 0.0f, -3.3f, 1.0f)), 1.6f});
    for (Node3D* b : t->hall->bells)
        cands.push_back({"bell", b->global_position(), REACH});
    target.clear();
    float best = 1e9f;
    for (const Cand& c : cands) {
        glm::vec3 v = c.at - pos;
        // Only the level distance counts, so the bells overhead and the screen on the wall can be
        // reached from the floor.
        v.y = 0.0f;
        const float d = glm::length(v);
        if (d > c.reach) continue;
        // Beyond 0.8 m the thing must lie within about 70 degrees of the heading (the cosine of
        // 69.5 degrees is 0.35). Closer than that the heading is ignored, which also avoids
        // dividing by a zero distance.
        if (d > 0.8f && glm::dot(face, v / d) < 0.35f) continue;
        // The nearest one wins; at equal distance the one listed first stays.
        if (d < best) {
            best = d;
            target = c.name;
        }
    }
    prompt.clear();
    if (!tv_open && !target.empty()) {
        // The host's callbacks may be empty, so each is tested before it is called.
        const char* key = _host.touch && _host.touch() ? "LOOK" : "E";
        char buf[96];
        if (target == "tv")
            std::snprintf(buf, sizeof buf, "%s  —  television", key);
        else if (target == "radio")
            std::snprintf(buf, sizeof buf, "%s  —  radio: next track", key);
        else
            std::snprintf(buf, sizeof buf, "%s  —  ring the bell", key);
        prompt = buf;
    }
    if (prompt_line) prompt_line->text = prompt;
}

bool TempleWalk::use_target() {
    Temple* t = _temple();
    if (!t || target.empty()) return false;
    if (target == "tv") {
        open_tv();
    } else if (target == "radio") {
        t->next_track();
        _click();
    } else {
        // Any name other than tv and radio counts as a bell, so a new kind of target needs its own
        // branch here and in the prompt.
        t->ring_bell();
    }
    return true;
}

bool TempleWalk::handle_key(const InputEvent& ev) {
    if (!active || ev.type != InputEvent::Type::KEY || !ev.pressed || ev.echo) return false;
    // While the menu is open only Escape is taken. Other keys return false, so an E typed into the
    // link field does not set off the target.
    if (tv_open) {
        if (ev.keycode == Key::ESCAPE) {
            close_tv();
            return true;
        }
        return false;
    }
    if (ev.keycode == Key::E) return use_target();
    return false;
}

void TempleWalk::open_tv() {
    Temple* t = _temple();
    // The test on tv_open here and the one in close_tv keep the calls in pairs: each lock of the
    // walker is followed by one release, however often either method is called.
    if (tv_open || !t) return;
    tv_open = true;
    if (menu) menu->show();
    if (_host.lock_walker) _host.lock_walker(true);
    if (link) link->set_text(t->last_link());
    // The track may have changed at the radio while the menu was closed, so the highlight is
    // brought up to date.
    _refresh();
    if (_host.capture_mouse) _host.capture_mouse(false);
    t->set_screen_clickable(true);
    prompt.clear();
    if (prompt_line) prompt_line->text.clear();
}

void TempleWalk::close_tv() {
    if (!tv_open) return;
    tv_open = false;
    if (menu) menu->hide();
    if (_host.lock_walker) _host.lock_walker(false);
    if (link) link->release_focus();
    if (Temple* t = _temple()) t->set_screen_clickable(false);
    // The mouse is captured again only for someone on foot; in other cases it stays as it is.
    if (_host.capture_mouse && _host.on_foot && _host.on_foot()) _host.capture_mouse(true);
}

// Clearing active as well means that the next walk_update near the temple sees a change and shows
// the layer again.
void TempleWalk::cancel() {
    close_tv();
    active = false;
    target.clear();
    prompt.clear();
    if (layer) layer->set_visible(false);
}

void TempleWalk::_refresh() {
    Temple* t = _temple();
    for (int i = 0; i < 3; ++i) {
        if (!track_buttons[i]) continue;
        // A track is lit only while the temple's own music plays and no YouTube video does.
        // Without a temple no button is lit.
        const bool on = t && t->music_on && !t->youtube_on && t->track == i;
        track_buttons[i]->font_color = on ? glm::vec4(1.0f, 0.8f, 0.3f, 1.0f) : glm::vec4(0.9f, 0.9f, 0.9f, 1.0f);
    }
}

} // namespace hv
