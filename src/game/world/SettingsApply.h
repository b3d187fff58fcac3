#pragma once
#include <array>
#include <string>

#include <glm/glm.hpp>

#include "game/economy/ShopCatalog.h"
#include "game/core/GameSettings.h"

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
    static constexpr const char* RANGE0_BEGIN = "range0_begin";
    // Set to 1 on a batch whose band begins where another batch's band ends.
    static constexpr const char* BAND_FOLLOWS = "band_follows";
    // The automatic render scale, in percent, for large and for ordinary views.
    static constexpr int AUTO_SCALE_LARGE = 60;
    static constexpr int AUTO_SCALE = 75;
    // The ground's and the roads' distance detail by preset in force (Low,
    // Medium, High and Custom): pixels of height a stand-in may leave out, the
    // distance from which terrain regions merge and from which road stretches
    // do, and the ground's near zone, where every chunk draws its own mesh.
    // `lod_pixels` is the roads' tolerance, `ground_pixels` the ground's; `finest`
    // is the finest grid a refined ground chunk draws near the camera
    // (TerrainView::set_detail: 0 four quads a cell, 1 two). High's ground
    // leaves out three pixels as Medium's does: at one it drew half as many
    // triangles again, at two a fifth more, each for a picture that differs in a
    // few hundred pixels on the far hills, and software GL holds a frame's
    // triangles until it shades them.
    struct GroundDetail {
        float lod_pixels;
        float region_from;
        float road_group_from;
        float near_zone;
        float ground_pixels;
        int finest;
    };
    static constexpr GroundDetail GROUND_LOW{3.0f, 1000.0f, 1000.0f, 150.0f, 7.0f, 1};
    static constexpr GroundDetail GROUND_MEDIUM{2.0f, 3000.0f, 1800.0f, 220.0f, 3.0f, 0};
    static constexpr GroundDetail GROUND_HIGH{1.0f, 4000.0f, 2500.0f, 300.0f, 3.0f, 0};
    static GroundDetail ground_detail(int preset_in_force);
    // At Low a person's hair, extra garments and hand props are drawn only this
    // close: a crowd then costs about one draw a figure less.
    static constexpr float PEOPLE_DETAIL_LOW_M = 25.0f;
    // Above Low the far tree cards thin out from this far: fewer far triangles
    // a frame for a software rasteriser to hold at once, and the hills look as
    // wooded as before.
    static constexpr float CARD_THIN_FROM_ABOVE_LOW = 400.0f;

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
    // "world/traffic": the share of the traffic on the roads, None, Light, Normal.
    static void traffic(World& world);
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

    // --- every other group
    // The buses made under "Master", and the volume setting of each bus ("Master" first).
    static constexpr std::array<const char*, 5> BUSES = {"Music", "Vehicle", "Ambience", "Effects", "UI"};
    static constexpr std::array<std::array<const char*, 2>, 6> BUS_KEY = {{{"Master", "audio/master"},
                                                                           {"Music", "audio/music"},
                                                                           {"Vehicle", "audio/vehicle"},
                                                                           {"Ambience", "audio/ambience"},
                                                                           {"Effects", "audio/effects"},
                                                                           {"UI", "audio/ui"}}};
    // Real seconds per game day by "world/day_length" 0..3 (4: time stands still).
    static constexpr float DAY_SECONDS[4] = {300.0f, 600.0f, 1200.0f, 2400.0f};
    // Chase camera follow scale by "controls/camera_follow": Loose, Normal, Tight.
    static constexpr float FOLLOW[3] = {1.45f, 1.0f, 0.62f};
    // Traffic density by "world/traffic": None, Light, Normal.
    static constexpr float TRAFFIC[3] = {0.0f, 0.5f, 1.0f};
    static constexpr float ENGINE_TONE[3] = {1.0f, 0.84f, 1.18f};
    static constexpr float HORN_PITCH[4] = {1.0f, 0.8f, 1.26f, 0.62f};
    static constexpr float HEADLIGHT[3][3] = {{1.0f, 0.94f, 0.82f}, {0.86f, 0.92f, 1.0f}, {1.0f, 0.86f, 0.42f}};
    // What a paint material remembers of itself as built (named parameters on it).
    static constexpr const char* FACTORY = "factory";
    static constexpr const char* FACTORY_SHINE = "factory_shine";
    static constexpr const char* PAINT_MATERIAL = "Paint";

    // Every setting: the buses and their routing, then each group in turn.
    static void all(World& world);
    // Adds the buses of BUSES that are missing, each sending into "Master".
    static void audio_buses();
    // Puts every sound player of the world on its bus (once, as part of `all`).
    static void route_audio(World& world);
    // Every bus's volume and mute, then the focus mute.
    static void audio(World& world);
    // Steering, auto drive, the camera, the touch controls and the speed unit.
    static void controls(World& world);
    // Day length, weather, traffic, landslides, animals; an empty key applies them all.
    static void game_world(World& world, const std::string& key);
    // Minimap and key hints.
    static void hud(World& world);
    // Paint, shop finish, name plates, engine tone, horn and headlamps.
    static void vehicle(World& world);
    // Sets the colour of every "Paint" material under root (none: the colour it was
    // built with); the answer is how many materials were met.
    static int paint(Node* root, const PaintColour* colour);
    // Paints the models of the setup screen's vehicle cards in the chosen colours;
    // the answer is how many materials were met.
    static int card_paint(World& world);
    // Puts a shop finish on every "Paint" material under root, or takes it off
    // (an empty item): metal and roughness come back, the colour stays.
    static int finish(Node* root, const ShopCatalog::Item& finish);
    // Bus volume in decibels for a setting in percent (0 % is -80 dB).
    static float volume_db(int percent);
};

} // namespace hv
