/*
 * Runs a roadside temple: its stone shrine, radio, bell, HUD panel and the web video laid over the
 * hall's television. Keys, buttons and direct calls change a few state flags, and _apply() then
 * brings the radio, the television text and the panel into line with them. The radio sounds while
 * music is on, the listener is in range and no video plays, so the flags must be set before
 * _apply() runs. update() feeds in the listener's distance and swings the bell. Video work is done
 * by scripts handed to the host's page function, whose text answers decide the new state.
 */
#include "game/places/Temple.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioStreamSample.h"
#include "engine/core/InputEvent.h"
#include "engine/platform/PageScript.h"
#include "engine/render/Camera.h"
#include "engine/ui/BoxContainer.h"
#include "engine/ui/Button.h"
#include "engine/ui/HBoxContainer.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/UiLayer.h"
#include "engine/ui/VBoxContainer.h"
#include "game/terrain/Stonework.h"

namespace hv {

// The index is the value of `track`, and the row order is the order in which next_track() steps
// through them.
const Temple::Track Temple::TRACKS[TRACK_COUNT] = {
    {"Morning Aarti", "assets/audio/temple_1.wav"},
    {"Evening Flute", "assets/audio/temple_2.wav"},
    {"Bells and Conch", "assets/audio/temple_3.wav"},
};

namespace {
constexpr const char* SITE = "https://www.youtube.com";
bool id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
// Text of nothing but whitespace has no first character to find and gives an empty string.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
} // namespace

std::string Temple::video_id(const std::string& link_in) {
    const std::string link = trim(link_in);
    auto take = [&](size_t at) -> std::string {
        if (at + 11 > link.size()) return "";
        for (size_t i = at; i < at + 11; ++i)
            if (!id_char(link[i])) return "";
        // A twelfth id character means the run is longer than an id, so its first 11 characters
        // are not taken.
        if (at + 11 < link.size() && id_char(link[at + 11])) return "";
        return link.substr(at, 11);
    };
    for (const char* lead : {"v=", "youtu.be/", "embed/", "shorts/", "live/"}) {
        // A lead can occur earlier in the link without an id behind it, so the search goes on from
        // the next position.
        for (size_t p = link.find(lead); p != std::string::npos; p = link.find(lead, p + 1)) {
            const std::string id = take(p + std::char_traits<char>::length(lead));
            if (!id.empty()) return id;
        }
    }
    return link.size() == 11 ? take(0) : "";
}

std::string Temple::json_string(const std::string& s) { return PageScript::json_string(s); }

// The script answers 'bad' for a link without an id, 'tab' when it opened a new tab, or 'frame'
// when it placed the video in the page. A bad link returns before the old frame is removed, so a
// running video survives it. The new frame starts transparent and ignores the pointer until
// hdTempleTv() places it. That function takes fractions of the canvas: with the canvas at 100 px
// and 800 px wide, a left of 0.25 lands at 300 px. play_youtube() compares these answers
// literally.
std::string Temple::youtube_js(const std::string& link) {
    return "(function(){var link=" + json_string(link) +
           ";var m=link.match(/(?:v=|youtu\\.be\\/|embed\\/|shorts\\/|live\\/)([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])/);"
           "var id=m?m[1]:(/^[A-Za-z0-9_-]{11}$/.test(link.trim())?link.trim():'');if(!id)return 'bad';"
           "try{localStorage.setItem('hillvane_temple_youtube',link);}catch(e){}"
           "var old=document.getElementById('hd-temple-yt');if(old)old.remove();"
           "if(!('credentialless' in HTMLIFrameElement.prototype)){window.open('" +
           std::string(SITE) +
           "/watch?v='+encodeURIComponent(id),'_blank','noopener');return 'tab';}"
           "var box=document.createElement('div');box.id='hd-temple-yt';"
           "box.style.cssText='position:fixed;left:0;top:0;width:10px;height:10px;z-index:50;overflow:hidden;"
           "background:#000;opacity:0;pointer-events:none';"
           "var f=document.createElement('iframe');f.credentialless=true;"
           "f.style.cssText='width:100%;height:100%;border:0';f.title='YouTube video player';f.allowFullscreen=true;"
           "f.allow='accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture; "
           "web-share; fullscreen';f.referrerPolicy='strict-origin-when-cross-origin';"
           "f.src='" +
           std::string(SITE) +
           "/embed/'+id+'?autoplay=1&playsinline=1&rel=0&origin='+encodeURIComponent(location.origin);"
           "box.appendChild(f);window.hdTempleYtId=id;document.body.appendChild(box);"
           "window.hdTempleTv=function(l,t,w,h,vis,click){var b=document.getElementById('hd-temple-yt');if(!b)return;"
           "var c=document.querySelector('canvas');var r=c?c.getBoundingClientRect():{left:0,top:0,width:innerWidth,"
           "height:innerHeight};if(!vis){b.style.opacity='0';b.style.pointerEvents='none';return;}"
           "b.style.left=(r.left+l*r.width)+'px';b.style.top=(r.top+t*r.height)+'px';"
           "b.style.width=Math.max(w*r.width,8)+'px';b.style.height=Math.max(h*r.height,8)+'px';"
           "b.style.opacity='1';b.style.pointerEvents=click?'auto':'none';};return 'frame';})()";
}

// Uses the same id pattern as youtube_js(), but falls back to the id that script left in
// window.hdTempleYtId. An empty link therefore reopens the last framed video, or answers 'bad' if
// there was none.
std::string Temple::open_tab_js(const std::string& link) {
    return "(function(){var link=" + json_string(trim(link)) +
           ";var m=link.match(/(?:v=|youtu\\.be\\/|embed\\/|shorts\\/|live\\/)([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])/);"
           "var id=m?m[1]:(/^[A-Za-z0-9_-]{11}$/.test(link)?link:(window.hdTempleYtId||''));if(!id)return 'bad';"
           "window.open('" +
           std::string(SITE) + "/watch?v='+encodeURIComponent(id),'_blank','noopener');return 'tab';})()";
}

// Position and yaw come first, because the grounds are built from the transform they produce. The
// panel is built before the closing _apply(), which fills in its texts. The radio stays silent
// there, as in_range is still false until update() finds the listener near.
void Temple::setup(const Host& host, const glm::vec3& at, float yaw) {
    _host = host;
    set_position(at);
    set_rotation_euler({0.0f, yaw, 0.0f});
    _build_shrine();
    if (_host.load_sound) _bell_snd = _host.load_sound(BELL, false);
    radio = add<AudioPlayer3D>("Radio");
    radio->set_position({0.0f, 3.3f, 2.9f});
    radio->set_unit_size(34.0f);
    radio->set_max_distance(HEAR_M);
    radio->set_volume_db(3.0f);
    radio->set_bus("Music");
    bell = add<AudioPlayer3D>("Bell");
    bell->set_position({0.0f, 4.0f, -3.3f});
    bell->set_unit_size(22.0f);
    bell->set_max_distance(220.0f);
    bell->set_bus("Music");

    hall = add<TempleHall>("Grounds");
    // The callbacks below keep this matrix by value, so moving the temple after setup would leave
    // them at the old place.
    const glm::mat4 xf = global_transform();
    const float base = at.y;
    TempleHall::GroundFn ground;
    if (_host.ground)
        ground = [this, xf, base](glm::vec2 p) {
            // The grounds ask in the temple's own plane, where p.y is z. The height goes back
            // relative to the temple's base: world ground at 52 m under a base of 50 m answers 2.
            const glm::vec3 w = glm::vec3(xf * glm::vec4(p.x, 0.0f, p.y, 1.0f));
            return _host.ground(w.x, w.z) - base;
        };
    TempleHall::Site site;
    site.walk = _host.walk;
    site.xf = xf;
    if (_host.hole)
        site.hole = [this, xf](glm::vec2 c, glm::vec2 half) {
            const glm::vec3 w = glm::vec3(xf * glm::vec4(c.x, 0.0f, c.y, 1.0f));
            // The temple's x axis laid flat on the ground tells the host how the hole is turned. A
            // vector too short to normalize falls back to world x.
            glm::vec2 ax(xf[0].x, xf[0].z);
            ax = glm::length(ax) > 1e-5f ? glm::normalize(ax) : glm::vec2(1.0f, 0.0f);
            return _host.hole({w.x, w.z}, ax, half);
        };
    hall->build(ground, site);
    _build_panel();
    _apply(false);
}

// The shrine from the stonework builder: plinth, steps, sanctum, porch and the
// porch bell; its measures are the ones the grounds register for walkers.
void Temple::_build_shrine() {
    auto* shrine = add<Node3D>("Shrine");
    Stonework sw;
    sw.use("white", Stonework::flat_mat("temple_white", {0.9f, 0.87f, 0.8f, 1.0f}, 0.8f));
    sw.use("saffron", Stonework::flat_mat("temple_saffron", {0.86f, 0.36f, 0.05f, 1.0f}, 0.7f));
    sw.use("red", Stonework::flat_mat("temple_red", {0.55f, 0.08f, 0.05f, 1.0f}, 0.7f));
    const glm::vec2 lo = TempleHall::SHRINE_MIN, hi = TempleHall::SHRINE_MAX;
    const float fl = TempleHall::SHRINE_FLOOR;
    // Cleared first so that building again does not list the same blocks twice.
    solids.clear();
    sw.solids = &solids;
    sw.box("stone", {hi.x - lo.x, fl, hi.y - lo.y}, {(lo.x + hi.x) * 0.5f, fl * 0.5f, (lo.y + hi.y) * 0.5f});
    // Five overlapping blocks, all reaching from the ground to their own height and ending at z =
    // -4.6. The first is 2.09 m deep and the last 0.418 m, and the last one's top equals the
    // shrine floor.
    for (int k = 0; k < 5; ++k) {
        const float top = 0.06f + (fl - 0.06f) * (k + 1) / 5.0f;
        const float z0 = -6.69f + 2.09f * k / 5.0f;
        sw.box("step", {3.4f, top, -4.6f - z0}, {0.0f, top * 0.5f, (z0 - 4.6f) * 0.5f});
    }
    // Sanctum walls with a 1.8 m doorway, a red inner shrine and a saffron spire.
    sw.box("white", {0.3f, 3.6f, 3.9f}, {-1.95f, fl + 1.8f, 2.9f});
    sw.box("white", {0.3f, 3.6f, 3.9f}, {1.95f, fl + 1.8f, 2.9f});
    sw.box("white", {4.2f, 3.6f, 0.3f}, {0.0f, fl + 1.8f, 4.85f});
    // Each front wall piece is 1.05 m wide around x = 1.425 or -1.425, so the inner edges lie at
    // 0.9 and -0.9 and leave the 1.8 m opening. The lintel two lines down fills it from 2.8 m to
    // 3.6 m above the floor.
    sw.box("white", {1.05f, 3.6f, 0.3f}, {-1.425f, fl + 1.8f, 0.95f});
    sw.box("white", {1.05f, 3.6f, 0.3f}, {1.425f, fl + 1.8f, 0.95f});
    sw.box("white", {1.8f, 0.8f, 0.3f}, {0.0f, fl + 3.2f, 0.95f});
    sw.box("red", {1.9f, 0.9f, 0.1f}, {0.0f, fl + 0.45f, 3.75f});
    sw.box("red", {0.9f, 1.4f, 0.6f}, {0.0f, fl + 0.7f, 4.3f});
    sw.box("white", {4.6f, 0.3f, 4.6f}, {0.0f, fl + 3.75f, 2.9f});
    // The tiers shrink from 3.6 m to 1.12 m wide. Their spacing equals their height, and the
    // lowest starts at fl + 3.9, the top of the roof slab.
    for (int i = 0; i < 5; ++i) {
        const float w = 3.6f - 0.62f * i;
        sw.box(i % 2 ? "saffron" : "white", {w, 0.7f, w}, {0.0f, fl + 4.25f + 0.7f * i, 2.9f});
    }
    // The porch: four posts and a roof.
    for (float px : {-2.6f, 2.6f})
        for (float pz : {-0.1f, -4.1f})
            sw.box("white", {0.4f, 3.0f, 0.4f}, {px, fl + 1.5f, pz});
    sw.box("saffron", {5.8f, 0.25f, 4.6f}, {0.0f, fl + 3.1f, -2.1f});
    sw.commit(shrine);
    // The node sits at the hanging point and the brass parts lie below it, so turning the node
    // swings the bell from its top. The bell has its own builder with no solids list, which keeps
    // it out of `solids`.
    bell_node = shrine->add<Node3D>("Bell");
    bell_node->set_position({0.0f, 4.0f, -3.3f});
    Stonework b;
    b.use("brass", Stonework::flat_mat("temple_brass", {0.72f, 0.55f, 0.18f, 1.0f}, 0.35f, 0.0f, 0.8f));
    b.box("brass", {0.05f, 0.4f, 0.05f}, {0.0f, -0.2f, 0.0f});
    b.box("brass", {0.3f, 0.3f, 0.3f}, {0.0f, -0.55f, 0.0f});
    b.commit(bell_node, 1400.0f);
}

// Without a HUD the panel, label and button pointers stay null, which is why their users test them
// first.
void Temple::_build_panel() {
    if (!_host.hud) return;
    auto p = std::make_unique<Panel>("TemplePanel");
    p->style.bg_color = {0.05f, 0.04f, 0.03f, 0.78f};
    p->style.border_color = {0.86f, 0.36f, 0.05f, 1.0f};
    p->style.set_border_width_all(2.0f);
    p->set_anchors({0.5f, 0.0f, 0.5f, 0.0f});
    p->set_offsets({-250.0f, 96.0f, 250.0f, 96.0f + 118.0f});
    auto col = std::make_unique<VBoxContainer>("Column");
    col->set_anchors({0.0f, 0.0f, 1.0f, 1.0f});
    col->set_offsets({10.0f, 8.0f, -10.0f, -8.0f});
    col->separation = 4.0f;
    auto title = std::make_unique<Label>("Title", "JAI HANUMAN  •  Hanuman Temple");
    title->auto_translate = false;
    title->font_size = 17.0f;
    title->horizontal_alignment = HAlign::CENTER;
    title->look.color = {1.0f, 0.8f, 0.3f, 1.0f};
    col->add_child(std::move(title));
    auto line = std::make_unique<Label>("Track", "");
    line->auto_translate = false;
    line->font_size = 14.0f;
    line->horizontal_alignment = HAlign::CENTER;
    track_line = static_cast<Label*>(col->add_child(std::move(line)));
    auto row = std::make_unique<HBoxContainer>("Buttons");
    row->alignment = BoxContainer::Align::CENTER;
    row->separation = 6.0f;
    // Adds to `row` by reference, so all the buttons must be made before the row is moved into the
    // column. The returned pointer does not own the button.
    auto button = [&](const char* name, const std::string& text, std::function<void()> fn) {
        auto b = std::make_unique<Button>(name, "  " + text + "  ");
        b->auto_translate = false;
        b->font_size = 15.0f;
        b->custom_minimum_size = {0.0f, 40.0f};
        b->focus_mode = FocusMode::NONE;
        b->pressed.connect(std::move(fn), life());
        return static_cast<Button*>(row->add_child(std::move(b)));
    };
    button("Next", "Next (N)", [this]() { next_track(); });
    music_button = button("Music", "Stop (K)", [this]() { toggle_music(); });
    button("Ring", "Ring bell (G)", [this]() { ring_bell(); });
    video_button = button("Video", "YouTube (Y)", [this]() { toggle_youtube(); });
    col->add_child(std::move(row));
    p->add_child(std::move(col));
    panel = static_cast<Control*>(_host.hud->add_child(std::move(p)));
    // Matches panel_shown = false; update() touches the visibility only when that flag changes.
    panel->hide();
}

// _radio_track keeps its number after the radio stops, so the player has to be asked as well.
int Temple::radio_track() const { return radio && radio->is_playing() ? _radio_track : -1; }

// A running video takes precedence over the music line, as music_on may still be true beneath it.
// Tracks count from zero, so track 0 reads "(1 of 3)".
void Temple::_refresh_panel() {
    char buf[160];
    if (youtube_on)
        std::snprintf(buf, sizeof buf, "Playing from YouTube  •  Y stops it");
    else if (music_on)
        std::snprintf(buf, sizeof buf, "Now playing: %s  (%d of %d)", TRACKS[track].name, track + 1, TRACK_COUNT);
    else
        std::snprintf(buf, sizeof buf, "Music stopped");
    if (track_line) track_line->text = buf;
    if (music_button) music_button->text = music_on ? "  Stop (K)  " : "  Play (K)  ";
    if (video_button) video_button->text = youtube_on ? "  Stop YouTube (Y)  " : "  YouTube (Y)  ";
}

// Safe to repeat: a radio already playing the right track is left alone unless `restart` asks for
// it from the beginning. Callers use it after a change of state, not every frame.
void Temple::_apply(bool restart) {
    const bool wanted = music_on && in_range && !youtube_on;
    if (radio) {
        if (wanted) {
            // _radio_track alone is not enough. It still equals `track` after the radio was
            // stopped by distance or a video, and the track must then be opened again.
            if (_radio_track != track || restart || !radio->is_playing()) {
                radio->stop();
                _radio_track = track;
                // The track is opened as it starts: minutes of music are not
                // held decoded while nobody is near enough to hear them.
                if (auto music = _host.open_music ? _host.open_music(TRACKS[track].file) : nullptr) {
                    radio->set_stream(std::move(music));
                    radio->play();
                }
            }
        } else if (radio->is_playing()) {
            radio->stop();
        }
    }
    // While a video plays, the television's text belongs to play_youtube() and is not overwritten
    // here.
    if (!youtube_on && hall) {
        if (music_on)
            hall->set_screen(TRACKS[track].name, "Temple radio");
        else
            hall->set_screen("Hanuman Temple", "Press E at the screen");
    }
    _refresh_panel();
}

// Does nothing when no video plays, so callers need not check. It does not restart the radio; a
// caller that wants the music back follows it with _apply().
void Temple::_stop_youtube() {
    if (!youtube_on) return;
    youtube_on = false;
    if (_host.page) _host.page("(function(){var b=document.getElementById('hd-temple-yt');if(b)b.remove();return '';})()");
    if (hall) hall->set_screen("Hanuman Temple", "Press E at the screen", true);
    _refresh_panel();
}

void Temple::update(float dt, const glm::vec3& listener) {
    // On foot the temple walk keeps the video's frame in place.
    if (youtube_on && !(_host.on_foot && _host.on_foot())) track_screen();
    distance = glm::length(listener - global_position());
    const bool near = distance < HEAR_M;
    // Acts only when the 340 m edge is crossed. in_range is stored before _apply() reads it, and
    // driving away also ends the video.
    if (near != in_range) {
        in_range = near;
        if (!near) _stop_youtube();
        _apply(false);
    }
    const bool foot = _host.on_foot && _host.on_foot();
    const bool show = distance < PANEL_M && !foot;
    // The panel is for passing by: 30 m away in a vehicle shows it, and getting out on foot hides
    // it. The toast appears once per showing.
    if (show != panel_shown) {
        panel_shown = show;
        if (panel) panel->set_visible(show);
        if (show) _toast("Hanuman Temple");
    }
    // A ring starts at 1 and fades by 0.35 a second, so it lasts just under 3 seconds. The angle
    // peaks below 0.35 radians, about 20 degrees, and one full swing takes about 0.84 seconds.
    if (bell_swing > 0.001f) {
        bell_clock += dt;
        bell_swing = std::max(0.0f, bell_swing - 0.35f * dt);
        if (bell_node) bell_node->set_rotation_euler({std::sin(bell_clock * 7.5f) * 0.35f * bell_swing, 0.0f, 0.0f});
    } else if (bell_node) {
        // Clears the small angle left over when the swing falls under the threshold.
        bell_node->set_rotation_euler({0.0f, 0.0f, 0.0f});
    }
}

// True means the key was used here. With the panel hidden the keys pass on to others, and echoes
// are ignored so that holding N moves on a single track.
bool Temple::handle_key(const InputEvent& ev) {
    if (!panel_shown || ev.type != InputEvent::Type::KEY || !ev.pressed || ev.echo) return false;
    switch (ev.keycode) {
    case Key::N: next_track(); return true;
    case Key::K: toggle_music(); return true;
    case Key::G: ring_bell(); return true;
    case Key::Y: toggle_youtube(); return true;
    default: return false;
    }
}

// Clearing in_range and panel_shown makes the next update() near the temple count as a fresh
// arrival, which brings back radio and panel. music_on is kept, so music the player had stopped
// stays stopped.
void Temple::leave() {
    in_range = false;
    if (radio) radio->stop();
    _stop_youtube();
    panel_shown = false;
    if (panel) panel->hide();
}

// Wraps from the last track to the first. The video is stopped before _apply(), since the radio
// stays silent while youtube_on is set.
void Temple::next_track() {
    track = (track + 1) % TRACK_COUNT;
    music_on = true;
    _stop_youtube();
    _apply(true);
    _toast(std::string("Temple music: ") + TRACKS[track].name);
}

// Turning the music on ends a video, but turning it off leaves the video running.
void Temple::toggle_music() {
    music_on = !music_on;
    if (music_on) _stop_youtube();
    _apply(false);
}

// Out-of-range numbers are clamped: -1 plays track 0 and 7 plays track 2. Asking for the current
// track starts it again.
void Temple::play_track(int i) {
    track = std::clamp(i, 0, TRACK_COUNT - 1);
    music_on = true;
    _stop_youtube();
    _apply(true);
}

void Temple::stop_all() {
    music_on = false;
    _stop_youtube();
    _apply(false);
}

// Ringing during a swing starts it over at full strength. The swing works even when no bell sound
// was loaded.
void Temple::ring_bell() {
    if (hall) hall->ring();
    bell_swing = 1.0f;
    bell_clock = 0.0f;
    if (bell && _bell_snd) {
        // A new stream over the shared frames for each ring, so the loop setting is made on this
        // stream and not on the loaded sound.
        auto own = std::make_shared<AudioStreamSample>(_bell_snd->shared_frames(), _bell_snd->sample_rate());
        own->set_loop(false);
        bell->set_stream(std::move(own));
        bell->play();
    }
}

// Can only stop a video, because starting one needs a link. Otherwise it tells the player how to
// reach the television, where play_youtube() gets its link.
void Temple::toggle_youtube() {
    if (youtube_on) {
        _stop_youtube();
        _apply(false);
        return;
    }
    _toast("Stop, press F to get out, walk into the hall and press E (LOOK) at the television");
}

// The returned text is the message for the player. An empty link is answered before the page is
// checked, and an answer of "bad" or anything unknown leaves the radio and any running video as
// they were.
std::string Temple::play_youtube(const std::string& link_in) {
    const std::string link = trim(link_in);
    if (link.empty()) return "Paste a YouTube link first.";
    if (!_host.page) return "YouTube plays in the browser version of the game. The radio works everywhere.";
    const std::string answer = _host.page(youtube_js(link));
    if (answer == "frame") {
        // Set before _apply() so that the radio falls silent. music_on is left alone, which lets
        // the radio resume once the video is stopped.
        youtube_on = true;
        if (hall) hall->set_screen("", "", false);
        _apply(false);
        return "Playing on the television. Click the video for YouTube's own controls. If it shows an error "
               "(some videos may not be embedded), use \"Open in a new tab\".";
    }
    if (answer == "tab") {
        // The script has already removed any older frame by this point, so the flag follows it.
        // music_on is cleared to keep the radio from playing over the video in the other tab.
        youtube_on = false;
        music_on = false;
        _apply(false);
        return "This browser cannot show YouTube inside the game, so it opened in a new tab.";
    }
    if (answer == "bad") return "That does not look like a YouTube link.";
    return "The television could not start YouTube here. Try \"Open in a new tab\".";
}

// The television and radio are stopped only after the page confirms the tab. With any other answer
// they carry on.
std::string Temple::open_youtube_tab(const std::string& link_in) {
    if (!_host.page) return "YouTube plays in the browser version of the game.";
    // With no link of its own the page opens the video last put on the television.
    if (_host.page(open_tab_js(link_in)) != "tab") return "Paste a YouTube link first.";
    _stop_youtube();
    music_on = false;
    _apply(false);
    return "Opened on YouTube in a new tab.";
}

std::string Temple::open_youtube_site() {
    if (!_host.page)
        return std::string("Open ") + SITE +
               " in your browser, copy a video's link and paste it here (browser version of the game only).";
    _host.page(std::string("(function(){window.open('") + SITE + "/','_blank','noopener');return '';})()");
    return "YouTube opened in a new tab. Copy the link of the video you want, come back and paste it here.";
}

// The script catches storage errors and answers an empty string, the same as when no link was
// saved.
std::string Temple::last_link() const {
    if (!_host.page) return "";
    return _host.page("(function(){try{return localStorage.getItem('hillvane_temple_youtube')||'';}"
                      "catch(e){return '';}})()");
}

// Asks the host for the camera each time. Without a view size it passes zero, which gives an empty
// rectangle and hides the frame.
void Temple::track_screen() {
    if (!youtube_on || !_host.page || !_host.camera) return;
    track_screen(_host.camera(), _host.view_px ? _host.view_px() : glm::vec2(0.0f));
}

void Temple::track_screen(const Camera* camera, glm::vec2 view_px) {
    if (!youtube_on || !_host.page) return;
    glm::vec4 r = screen_rect(camera, view_px);
    // Values that are not finite would not print as JavaScript numbers, so they become an empty
    // rectangle.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w)) r = glm::vec4(0.0f);
    // Visible means wider than 0.4% of the view and overlapping it. A left of -0.2 with a width of
    // 0.5 still shows, since its right edge is at 0.3. When not visible the script is still run,
    // so that the page hides the frame.
    const bool vis = r.z > 0.004f && r.x < 1.0f && r.y < 1.0f && r.x + r.z > 0.0f && r.y + r.w > 0.0f;
    char js[256];
    std::snprintf(js, sizeof js, "(function(){if(window.hdTempleTv)window.hdTempleTv(%.6f,%.6f,%.6f,%.6f,%s,%s);return '';})()",
                  double(r.x), double(r.y), double(r.z), double(r.w), vis ? "true" : "false",
                  screen_clickable ? "true" : "false");
    _host.page(js);
}

// Projects the screen's corners and returns the upright box around them, so a screen seen at a
// slant gets a box larger than itself. The box is not clipped to the view and can reach outside 0
// to 1.
glm::vec4 Temple::screen_rect(const Camera* camera, glm::vec2 view_px) const {
    if (!hall || !camera || view_px.x <= 0.0f || view_px.y <= 0.0f) return glm::vec4(0.0f);
    const glm::mat4 cam = camera->global_transform();
    const glm::vec3 eye(cam[3]);
    const glm::vec3 fwd = -glm::vec3(cam[2]);
    const glm::vec3 c = hall->screen_centre();
    // No box when the screen's centre is behind the camera or more than 70 m away, nor, by the
    // next test, when the viewer stands on its back side.
    if (glm::dot(c - eye, fwd) <= 0.0f || glm::length(c - eye) > 70.0f) return glm::vec4(0.0f);
    if (glm::dot(eye - c, hall->screen_back()) > 0.0f) return glm::vec4(0.0f);
    const glm::mat4 pv = camera->projection(view_px.x / view_px.y) * camera->view_matrix();
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : hall->screen_corners()) {
        const glm::vec4 q = pv * glm::vec4(p, 1.0f);
        // A corner level with or behind the camera would divide by zero or flip to the other side,
        // so one such corner drops the whole box.
        if (q.w <= 1e-4f) return glm::vec4(0.0f);
        const glm::vec2 ndc(q.x / q.w, q.y / q.w);
        // Clip space runs from -1 to 1 with y up, the page from 0 to 1 with y down: (0.5, 0.5)
        // becomes (0.75, 0.25).
        const glm::vec2 f((ndc.x + 1.0f) * 0.5f, (1.0f - ndc.y) * 0.5f);
        lo = glm::min(lo, f);
        hi = glm::max(hi, f);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

} // namespace hv
