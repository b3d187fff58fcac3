#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/places/TempleHall.h"

namespace hv {

class AudioPlayer3D;
class AudioStream;
class AudioStreamSample;
class Button;
class Camera;
class Control;
class Label;
class UiLayer;
class WalkSpace;
struct InputEvent;

// The Hanuman temple on its hill: the shrine, the grounds (`TempleHall`, its child
// "Grounds"), the temple radio with three looping tracks heard within HEAR_M, the
// porch bell, and the drive-by panel on the HUD. The television in the hall shows
// the radio's track; the video on it is a browser-only feature, so on the desktop
// every video operation answers a message and changes nothing.
class Temple : public Node3D {
public:
    static constexpr const char* MODEL = "assets/models/temple.glb";
    static constexpr const char* BELL = "assets/audio/temple_bell.wav";
    static constexpr float HEAR_M = 340.0f;
    static constexpr float PANEL_M = 45.0f;
    static constexpr int TRACK_COUNT = 3;
    struct Track {
        const char* name;
        const char* file;
    };
    static const Track TRACKS[TRACK_COUNT];

    // What the temple needs of the running game; every field may be empty.
    struct Host {
        std::function<float(float, float)> ground;              // drawn ground height at world (x, z)
        WalkSpace* walk = nullptr;
        std::function<bool(glm::vec2, glm::vec2, glm::vec2)> hole; // world centre, x axis, half extents
        std::function<std::shared_ptr<AudioStreamSample>(const std::string&, bool)> load_sound;
        // A looping piece of music for one player, decoded while it plays.
        std::function<std::shared_ptr<AudioStream>(const std::string&)> open_music;
        std::function<void(const std::string&)> toast;
        std::function<bool()> on_foot;
        UiLayer* hud = nullptr;
        // The hosting web page: runs a script and answers its value as text. Empty
        // outside the browser build, where the video operations only explain that.
        std::function<std::string(const std::string&)> page;
        // The camera the world draws with and its view in pixels, for the video's frame.
        std::function<const Camera*()> camera;
        std::function<glm::vec2()> view_px;
    };

    explicit Temple(std::string name = "HanumanTemple") : Node3D(std::move(name)) {}

    void setup(const Host& host, const glm::vec3& at, float yaw);
    void update(float dt, const glm::vec3& listener);
    bool handle_key(const InputEvent& ev);
    void leave();
    void next_track();
    void toggle_music();
    void play_track(int i);
    void stop_all();
    void ring_bell();
    void toggle_youtube();
    std::string play_youtube(const std::string& link);
    std::string open_youtube_tab(const std::string& link);
    std::string open_youtube_site();
    // The link last played on the television, kept by the page between visits.
    std::string last_link() const;
    void set_screen_clickable(bool on) { screen_clickable = on; }
    // The television's box in fractions of the camera's view (left, top, width, height); zero when not seen.
    glm::vec4 screen_rect(const Camera* camera, glm::vec2 view_px) const;
    // Lays the page's video frame over the television as `camera` sees it (browser
    // build, while the video shows); the second form asks the host for the camera.
    void track_screen(const Camera* camera, glm::vec2 view_px);
    void track_screen();

    // Page scripts for the browser build; the link goes in only as a JSON string.
    static std::string youtube_js(const std::string& link);
    static std::string open_tab_js(const std::string& link);
    static std::string json_string(const std::string& s);
    // The 11-character video id in a link, or "".
    static std::string video_id(const std::string& link);

    int track = 0;
    bool music_on = true;
    bool youtube_on = false;
    float distance = 1e9f;
    bool in_range = false;
    bool panel_shown = false;
    bool screen_clickable = false;
    float bell_swing = 0.0f, bell_clock = 0.0f;
    TempleHall* hall = nullptr;
    // The shrine's solid blocks (plinth, sanctum, porch, spire) in the temple's
    // frame; the grounds keep their own in `hall->solids`.
    std::vector<Stonework::SolidBox> solids;
    AudioPlayer3D* radio = nullptr;
    AudioPlayer3D* bell = nullptr;
    Node3D* bell_node = nullptr;
    Control* panel = nullptr;
    Label* track_line = nullptr;
    Button* music_button = nullptr;
    Button* video_button = nullptr;
    // The radio's sound now, for tests: which track it carries (-1 none).
    int radio_track() const;

private:
    void _apply(bool restart);
    void _stop_youtube();
    void _refresh_panel();
    void _build_panel();
    void _build_shrine();
    void _toast(const std::string& s) {
        if (_host.toast) _host.toast(s);
    }
    Host _host;
    std::shared_ptr<AudioStreamSample> _bell_snd;
    int _radio_track = -1;
};

} // namespace hv
