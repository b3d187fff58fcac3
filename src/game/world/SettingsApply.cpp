#include "game/world/SettingsApply.h"

#include "engine/platform/Platform.h"

#include <algorithm>

#include "engine/core/SceneTree.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Gui.h"
#include "game/world/World.h"
#include "game/vehicles/Traffic.h"

namespace hv {

namespace {

// The road furniture is found by its scene name, so this works whichever file
// ends up declaring it.
constexpr const char* ROAD_FURNITURE_NAME = "RoadFurniture";

std::string section_of(const std::string& key) {
    const size_t slash = key.find('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

void scale_batches_under(Node* n, float k, int& counted) {
    for (const auto& child : n->children()) {
        if (auto* b = dynamic_cast<InstancedBatch*>(child.get())) {
            // The end as built is kept on the batch the first time it is met, and
            // the factor always applies to that, never to the last result.
            if (!b->has_meta(SettingsApply::RANGE0)) b->set_meta(SettingsApply::RANGE0, b->visibility_range_end());
            const double built = b->get_meta(SettingsApply::RANGE0);
            if (built > 0.0) {
                b->set_visibility_range(b->visibility_range_begin(), static_cast<float>(built * double(k)));
                ++counted;
            }
        }
        scale_batches_under(child.get(), k, counted);
    }
}

} // namespace

bool SettingsApply::is_phone() {
#if defined(__ANDROID__)
    return true;
#else
    // Desktop builds; the web build will ask its platform layer for a touch screen.
    return false;
#endif
}

void SettingsApply::one(World& world, const std::string& key) {
    const std::string section = section_of(key);
    if (section == "graphics") {
        graphics(world);
        return;
    }
    if (section == "display") {
        display(world, key);
        return;
    }
    if (key.empty() || key == "world/day_length") day_length(world);
    if (key.empty() || key == "world/traffic") traffic(world);
    // "game" (language), "audio" (buses and the focus mute), "controls", "world" (day length, weather, traffic,
    // landslides, animals), "hud" and "vehicle" (paint, plates, engine and horn,
    // headlamps) are applied here by their own appliers as those groups are built.
}

void SettingsApply::day_length(World& world) {
    if (!world.settings) return;
    const int d = std::max(world.settings->geti("world/day_length"), 0);
    world.time_stands_still = d >= 4;
    world.day_length_sec = DAY_SECONDS[std::min(d, 3)];
}

void SettingsApply::traffic(World& world) {
    if (!world.settings || !world.traffic) return;
    world.traffic->set_density(TRAFFIC[std::clamp(world.settings->geti("world/traffic"), 0, 2)]);
}

void SettingsApply::display(World& world, const std::string& key) {
    if (!world.settings) return;
    const GameSettings& s = *world.settings;
    const bool all = key.empty();
    if (all || key == "display/resolution" || key == "display/fullscreen") {
        world.res_index = std::clamp(s.geti("display/resolution"), 0, GameSettings::RESOLUTION_COUNT - 1);
        world.fullscreen = s.getb("display/fullscreen");
        world._apply_display();
        world._sync_title_display();
    }
    Platform* p = Platform::current();
    if (p && (all || key == "display/vsync")) p->set_vsync(s.getb("display/vsync"));
    if (p && (all || key == "display/fps_limit"))
        p->set_max_fps(FPS_LIMITS[std::clamp(s.geti("display/fps_limit"), 0, 3)]);
    // "display/show_fps" joins with the frame-rate counter.
}

int SettingsApply::resolved_render_scale(int render_scale, double view_pixels) {
    if (render_scale >= 0) return render_scale;
    return view_pixels > GameSettings::AUTO_SCALE_PIXELS ? AUTO_SCALE_LARGE : AUTO_SCALE;
}

glm::ivec2 SettingsApply::view_size(const World& world) {
    if (Renderer* r = Renderer::current()) return r->main_view().size;
    if (const Gui* gui = Gui::of(world.tree())) return gui->window_size();
    return {1280, 720};
}

int SettingsApply::scale_draw_ranges(Node* root, float k) {
    int counted = 0;
    if (root) scale_batches_under(root, k, counted);
    return counted;
}

void SettingsApply::graphics(World& world) {
    if (!world.settings) return;
    const bool phone = is_phone();
    const GameSettings& s = *world.settings;
    const GraphicsDetails d = s.graphics(phone);

    const glm::ivec2 view = view_size(world);
    const int scale = resolved_render_scale(d.render_scale, double(view.x) * double(view.y));
    const int smoothing = std::clamp(d.antialias, 0, 2);
    if (Renderer* r = Renderer::current()) {
        r->main_view().render_scale = float(scale) / 100.0f;
        r->main_view().msaa = MSAA[smoothing];
    }

    if (world.sun) {
        const int shadows = std::clamp(d.shadows, 0, 2);
        world.sun->shadows = shadows > 0;
        if (shadows > 0) world.sun->shadow_distance = SHADOW_DISTANCE[shadows];
    }

    const float k = float(d.view_distance) / 100.0f;
    scale_draw_ranges(world.forest, k);
    scale_draw_ranges(world.find_child(ROAD_FURNITURE_NAME, false), k);

    world.phone_mode = s.effective_preset(phone) == GameSettings::LOW;
    // The meadow, once it grows, is told the phone mode here (its detail level).

    world.graphics_in_force = {scale, d.shadows, d.view_distance, d.antialias};
}

} // namespace hv
