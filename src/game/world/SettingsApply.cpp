#include "game/world/SettingsApply.h"

#include "game/nature/Wildlife.h"

#include <algorithm>

#include <cmath>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioServer.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/Platform.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "game/terrain/RoadView.h"
#include "game/terrain/TerrainView.h"
#include "game/vehicles/ChaseCam.h"
#include "game/nature/Landslide.h"
#include "game/core/Lang.h"
#include "game/nature/Forest.h"
#include "game/nature/Meadow.h"
#include "game/nature/Weather.h"
#include "game/menus/PreviewView.h"
#include "game/menus/TouchControls.h"
#include "game/people/Tourists.h"
#include "game/places/Houses.h"
#include "game/people/RiderFigures.h"
#include "game/places/ViewDeck.h"
#include "game/world/World.h"
#include "game/places/Temple.h"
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
            // A band that begins where another ends (a far card after its model,
            // marked by its maker) moves its begin by the same factor, so the two
            // meet at one distance; other begins stay as built.
            const bool follows = b->get_meta(SettingsApply::BAND_FOLLOWS) > 0.0;
            if (follows && !b->has_meta(SettingsApply::RANGE0_BEGIN))
                b->set_meta(SettingsApply::RANGE0_BEGIN, b->visibility_range_begin());
            const double begin = follows ? b->get_meta(SettingsApply::RANGE0_BEGIN) : 0.0;
            if (built > 0.0) {
                b->set_visibility_range(begin > 0.0 ? static_cast<float>(begin * double(k))
                                                    : b->visibility_range_begin(),
                                        static_cast<float>(built * double(k)));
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
#elif defined(__EMSCRIPTEN__)
    // In a browser, a page with a touch screen is taken for a phone or tablet.
    const Platform* p = Platform::current();
    return p && p->has_touch_screen();
#else
    // Desktop builds.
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
    } else if (section == "game") {
        // "game/check_updates" lands here too; the staged boot reads it once on its own.
        if (world.settings) Lang::set_language(world.settings->geti("game/language"));
        world.on_language_changed();
    } else if (section == "audio") {
        audio(world);
    } else if (section == "controls") {
        controls(world);
    } else if (section == "world") {
        game_world(world, key);
    } else if (section == "hud") {
        hud(world);
    } else if (section == "vehicle") {
        vehicle(world);
    }
}

void SettingsApply::day_length(World& world) { game_world(world, "world/day_length"); }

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
    if (all || key == "display/show_fps") world.set_fps_counter(s.getb("display/show_fps"));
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

SettingsApply::GroundDetail SettingsApply::ground_detail(int preset_in_force) {
    if (preset_in_force == GameSettings::LOW) return GROUND_LOW;
    if (preset_in_force == GameSettings::MEDIUM) return GROUND_MEDIUM;
    return GROUND_HIGH;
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
    // The flower strips and beds and the decks' benches and telescopes are roadside detail too.
    scale_draw_ranges(world.flowers, k);
    for (ViewDeck* deck : world.view_decks)
        scale_draw_ranges(deck, k);
    // The town houses stand as far as the detail distance reaches.
    scale_draw_ranges(world.houses, k);
    // People in the world are shown as far as the detail distance reaches.
    if (world.tourists) world.tourists->show_m = Tourists::SHOW_M * k;
    if (world.rider_figures) world.rider_figures->near_m = RiderFigures::NEAR_M * k;

    // The ground and the roads: farther stand-ins and cheap shaders at Low.
    const int preset = s.effective_preset(phone);
    const GroundDetail g = ground_detail(preset);
    // At Low the ground alone takes a coarser tolerance than the roads, and a
    // refined chunk near the camera draws two quads a cell instead of four.
    if (world.terrain_view) world.terrain_view->set_detail(g.ground_pixels, g.region_from, g.near_zone, g.finest);
    if (world.road_view) world.road_view->set_detail(g.lod_pixels, g.road_group_from);
    if (Renderer* r = Renderer::current()) r->set_low_detail(preset == GameSettings::LOW);

    if (world.tourists) world.tourists->set_detail_m(preset == GameSettings::LOW ? PEOPLE_DETAIL_LOW_M : 0.0f);
    // The far cards thin out with distance: from 200 m at Low, each card lighter
    // too; above it from 400 m, where a tree is a few pixels tall.
    if (auto* f = dynamic_cast<Forest*>(world.forest)) {
        const bool low = preset == GameSettings::LOW;
        f->set_card_thinning(low ? ForestBatch::THIN_FROM : CARD_THIN_FROM_ABOVE_LOW, low);
    }

    world.phone_mode = preset == GameSettings::LOW;
    if (auto* m = dynamic_cast<Meadow*>(world.meadow)) m->set_detail(world.phone_mode);

    world.graphics_in_force = {scale, d.shadows, d.view_distance, d.antialias};
}

// --- every other group ----------------------------------------------------------

namespace {

int clamped(const GameSettings& s, const char* key, int hi) { return std::clamp(s.geti(key), 0, hi); }

void route_under(Node* root, const char* bus, bool only_from_master) {
    if (!root) return;
    auto visit = [&](auto&& self, Node* n) -> void {
        AudioVoice* v = dynamic_cast<AudioPlayer*>(n);
        if (!v) v = dynamic_cast<AudioPlayer3D*>(n);
        if (v && (!only_from_master || v->bus() == AudioServer::MASTER)) v->set_bus(bus);
        for (const auto& c : n->children())
            self(self, c.get());
    };
    visit(visit, root);
}

// Every "Paint" material under root, each once, in tree order.
template <typename Fn> int each_paint(Node* root, Fn&& fn) {
    if (!root) return 0;
    std::vector<Material*> met;
    auto visit = [&](auto&& self, Node* n) -> void {
        if (auto* mi = dynamic_cast<MeshInstance*>(n)) {
            Material* m = mi->active_material();
            if (m && m->kind == Material::Kind::STANDARD && m->name == SettingsApply::PAINT_MATERIAL &&
                std::find(met.begin(), met.end(), m) == met.end()) {
                met.push_back(m);
                // Remembered on the material itself the first time it is met, so no
                // number of changes can drift from the colour it was built with.
                if (!m->has_param(SettingsApply::FACTORY)) m->set_vec(SettingsApply::FACTORY, m->albedo);
                if (!m->has_param(SettingsApply::FACTORY_SHINE))
                    m->set_vec(SettingsApply::FACTORY_SHINE, {m->metallic, m->roughness, 0.0f, 0.0f});
                fn(*m);
            }
        }
        for (const auto& c : n->children())
            self(self, c.get());
    };
    visit(visit, root);
    return static_cast<int>(met.size());
}

} // namespace

float SettingsApply::volume_db(int percent) {
    const double v = std::max(double(percent) / 100.0, 0.0001);
    return static_cast<float>(20.0 * std::log10(v));
}

void SettingsApply::all(World& world) {
    audio_buses();
    route_audio(world);
    for (const char* group : {"game/", "graphics/", "display/", "audio/", "controls/", "world/", "hud/", "vehicle/"}) {
        const std::string g = group;
        if (g == "graphics/")
            graphics(world);
        else if (g == "display/")
            display(world, "");
        else if (g == "world/")
            game_world(world, "");
        else
            one(world, g);
    }
}

void SettingsApply::audio_buses() {
    AudioServer& a = AudioServer::main();
    for (const char* b : BUSES)
        if (a.bus_index(b) < 0) a.add_bus(b, AudioServer::MASTER);
}

void SettingsApply::route_audio(World& world) {
    // The world's own players first; the engine, wind and birds players join these
    // lines with the sound of the ride.
    if (world.horn_player) world.horn_player->set_bus("Vehicle");
    for (AudioPlayer* p : world.sfx_players)
        if (p) p->set_bus("Effects");
    route_under(world.temple, "Music", false);
    route_under(world.landslide, "Effects", false);
    route_under(world.traffic, "Effects", false);
    route_under(world.wildlife, "Ambience", false);
    // Whatever is still on "Master" is an effect; players already routed stay.
    route_under(&world, "Effects", true);
}

void SettingsApply::audio(World& world) {
    audio_buses();
    if (!world.settings) return;
    AudioServer& a = AudioServer::main();
    for (const auto& [bus, key] : BUS_KEY) {
        if (a.bus_index(bus) < 0) continue;
        const int percent = world.settings->geti(key);
        // The master bus is never muted by its slider: the focus mute owns it.
        if (std::string(bus) != AudioServer::MASTER) a.set_bus_mute(bus, percent <= 0);
        a.set_bus_volume_db(bus, volume_db(percent));
    }
    world.apply_focus_mute();
}

void SettingsApply::controls(World& world) {
    if (!world.settings) return;
    const GameSettings& s = *world.settings;
    for (Vehicle* v : {world.car, world.bike}) {
        if (!v) continue;
        v->steer_response = float(s.geti("controls/steer_response")) / 100.0f;
        v->auto_drive = s.getb("controls/auto_drive");
        v->auto_speed = float(s.geti("controls/auto_speed")) / 3.6f;
    }
    if (world.cam) {
        world.cam->look_sens = float(s.geti("controls/look_sens")) / 100.0f;
        world.cam->invert_y = s.getb("controls/invert_y");
        world.cam->follow_scale = FOLLOW[clamped(s, "controls/camera_follow", 2)];
        world.cam->base_fov = float(s.geti("controls/fov"));
    }
    if (world.touch) {
        world.touch->user_scale = float(s.geti("controls/touch_size")) / 100.0f;
        world.touch->set_opacity(float(s.geti("controls/touch_opacity")) / 100.0f);
        world.touch->set_tilt(s.geti("controls/touch_steer") == 1, float(s.geti("controls/tilt_sens")) / 100.0f,
                              s.getb("controls/tilt_invert"));
        // Forcing the controls on or off switches the HUD's arrangement at once.
        if (world.touch->visible() != world.touch_wanted()) world._apply_quality();
    }
    world.speed_mph = s.geti("controls/speed_unit") == 1;
}

void SettingsApply::game_world(World& world, const std::string& key) {
    if (!world.settings) return;
    const GameSettings& s = *world.settings;
    const bool all = key.empty();
    if (all || key == "world/day_length") {
        const int d = clamped(s, "world/day_length", 4);
        world.time_stands_still = d >= 4;
        world.day_length_sec = DAY_SECONDS[std::min(d, 3)];
    }
    if (all || key == "world/traffic") traffic(world);
    if ((all || key == "world/weather") && world.weather) {
        const int w = clamped(s, "world/weather", 5);
        world.weather->auto_enabled = w == 0;
        if (w > 0) world.weather->set_state(w - 1);
    }
    if ((all || key == "world/animals") && world.wildlife) world.wildlife->set_enabled(s.getb("world/animals"));
    if ((all || key == "world/landslides") && world.landslide) world.landslide->enabled = s.getb("world/landslides");
}

void SettingsApply::hud(World& world) { world.apply_hud_settings(); }

int SettingsApply::paint(Node* root, const PaintColour* colour) {
    return each_paint(root, [&](Material& m) {
        if (colour && !colour->factory)
            m.albedo = {colour->r, colour->g, colour->b, m.albedo.a};
        else
            m.albedo = m.get_vec(FACTORY, m.albedo);
    });
}

int SettingsApply::finish(Node* root, const ShopCatalog::Item& f) {
    return each_paint(root, [&](Material& m) {
        if (f.empty()) {
            const glm::vec4 shine = m.get_vec(FACTORY_SHINE, {m.metallic, m.roughness, 0, 0});
            m.metallic = shine.x;
            m.roughness = shine.y;
        } else {
            m.albedo = {f.col.r, f.col.g, f.col.b, m.albedo.a};
            m.metallic = f.metal;
            m.roughness = f.rough;
        }
    });
}

int SettingsApply::card_paint(World& world) {
    if (!world.settings) return 0;
    const GameSettings& s = *world.settings;
    int met = 0;
    for (auto [card, colour] :
         {std::pair<Node*, const PaintColour*>{
              world._car_card,
              &GameSettings::CAR_PAINTS[clamped(s, "vehicle/car_color", GameSettings::PAINT_COUNT - 1)]},
          {world._bike_card,
           &GameSettings::BIKE_PAINTS[clamped(s, "vehicle/bike_color", GameSettings::PAINT_COUNT - 1)]}}) {
        if (!card) continue;
        // A preview's model lives in the picture's own world, not under the card.
        std::vector<Node*> todo{card};
        while (!todo.empty()) {
            Node* n = todo.back();
            todo.pop_back();
            if (auto* pv = dynamic_cast<PreviewView*>(n)) met += paint(pv->world(), colour);
            for (const auto& ch : n->children())
                todo.push_back(ch.get());
        }
    }
    return met;
}

void SettingsApply::vehicle(World& world) {
    if (!world.settings) return;
    const GameSettings& s = *world.settings;
    if (world.car && world.car->model)
        paint(world.car->model,
              &GameSettings::CAR_PAINTS[clamped(s, "vehicle/car_color", GameSettings::PAINT_COUNT - 1)]);
    if (world.bike && world.bike->model)
        paint(world.bike->model,
              &GameSettings::BIKE_PAINTS[clamped(s, "vehicle/bike_color", GameSettings::PAINT_COUNT - 1)]);
    // The setup screen's cards show the ride the player will get.
    card_paint(world);
    world.apply_shop_look(false);
    world._update_name_plates();
    world.engine_tone = ENGINE_TONE[clamped(s, "vehicle/engine_tone", 2)];
    world.horn_pitch = HORN_PITCH[clamped(s, "vehicle/horn", 3)];
    if (world.horn_player) world.horn_player->set_pitch_scale(world.horn_pitch);
    const float* lamp = HEADLIGHT[clamped(s, "vehicle/headlight", 2)];
    for (Vehicle* v : {world.car, world.bike})
        if (v)
            for (Light* l : v->headlights)
                if (l) l->color = {lamp[0], lamp[1], lamp[2]};
}

} // namespace hv
