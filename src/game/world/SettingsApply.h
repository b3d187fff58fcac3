#pragma once
#include <string>

#include <glm/glm.hpp>

#include "game/world/GameSettings.h"

namespace hv {

class Node;
class World;

// Pushes the stored settings into the running game. It keeps no state of its
// own: what has to survive any number of changes (the draw range a batch was
// built with) is remembered on the object itself. Every applier skips what does
// not exist yet, so applying before the last boot stage is harmless, and
// applying the same values again changes nothing more.
class SettingsApply {
public:
    // Sun shadow reach in metres by "graphics/shadows" (0 never reaches the sun: shadows are off).
    static constexpr float SHADOW_DISTANCE[3] = {0.0f, 140.0f, 350.0f};
    // Samples per pixel of the 3D picture by "graphics/antialias".
    static constexpr int MSAA[3] = {1, 2, 4};
    // What a batch remembers: its draw-range end as built.
    static constexpr const char* RANGE0 = "range0";
    // The automatic render scale, in percent, for large and for ordinary views.
    static constexpr int AUTO_SCALE_LARGE = 60;
    static constexpr int AUTO_SCALE = 75;

    // True on a phone build (and, on the web, with a touch screen); false on desktops.
    static bool is_phone();

    // The setting with this key, by its section. Graphics keys normally reach the
    // world's quality glue instead, which also rearranges the HUD.
    static void one(World& world, const std::string& key);

    // Render scale, edge smoothing, sun shadows, detail distance, the phone mode
    // and the record of what is in force.
    static void graphics(World& world);
    // "world/day_length": real seconds per game day, or time standing still.
    static void day_length(World& world);
    static constexpr float DAY_SECONDS[4] = {300.0f, 600.0f, 1200.0f, 2400.0f};
    // "world/traffic": the share of the traffic on the roads, None, Light, Normal.
    static void traffic(World& world);
    static constexpr float TRAFFIC[3] = {0.0f, 0.5f, 1.0f};
    // The window: "display/resolution" and "display/fullscreen" (size and mode),
    // "display/vsync", "display/fps_limit"; an empty key applies them all.
    static void display(World& world, const std::string& key);
    // Frame-rate cap by "display/fps_limit" (0: none).
    static constexpr int FPS_LIMITS[4] = {0, 30, 60, 120};

    // A render scale in percent with -1 (automatic) resolved for a view of that many pixels.
    static int resolved_render_scale(int render_scale, double view_pixels);
    // The visible 3D view in pixels: the renderer's main view, else the window, else the design canvas.
    static glm::ivec2 view_size(const World& world);
    // Detail distance k (1 = as built) on every object batch under `root`; the
    // answer is how many batches have a draw range to scale.
    static int scale_draw_ranges(Node* root, float k);
};

} // namespace hv
