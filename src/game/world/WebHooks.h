#pragma once
#include <memory>
#include <string>

namespace hv {

class World;

// What the browser page (and its checks) can ask the running game: its state,
// where the player is and how fast, and the frame rate. The running world
// registers itself when it starts; the page reads state_json() through the
// exported hv_web_state() of the browser build.
class WebHooks {
public:
    static void attach(World* world);
    // Counts a frame of the running world (for the frame rate over the last second).
    static void frame(double now_sec);
    // {"state":"TITLE","x":..,"y":..,"z":..,"speed":..,"fps":..}; the state is
    // LOADING before the world has booted (and with no world), SETUP while the
    // ride setup screen is open, else the world's state by name.
    static std::string state_json();
    // The frames counted in the second up to `now_sec`.
    static double fps();

private:
    static inline World* _world = nullptr;
    static inline std::weak_ptr<void> _life;
    static inline double _window_start = -1.0;
    static inline int _window_frames = 0;
    static inline double _fps = 0.0;
};

} // namespace hv
