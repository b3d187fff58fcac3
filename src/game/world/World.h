#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/core/Node3D.h"
#include "engine/core/Rng.h"
#include "engine/core/Signal.h"
#include "engine/render/Aabb.h"
#include "engine/render/Environment.h"
#include "game/core/GameSettings.h"
#include "game/economy/ShopCatalog.h"
#include "game/vehicles/Vehicle.h"
#include "game/terrain/WalkSpace.h"
#include "game/terrain/ViewSolids.h"
#include "game/terrain/TerrainData.h"
#include "game/nature/RipplePool.h"

namespace hv {

class BootScreen;
class RoadTracker;
class Updater;
class UpdateDialog;
class ChaseCam;
class NamePlate;
class Driver;
class IntroCutscene;
class OnFoot;
class TempleWalk;
class Temple;
class Boats;
class BoatCrew;
class Traffic;
class Knockdown;
class Weather;
class Landslide;
class Underwater;
class Wake;
class Birds;
class Wildlife;
class SkyDome;
class MeshInstance;
class Mesh;
class Material;
class Light;
class TerrainView;
class RoadView;
class RoadFurniture;
class PlaceSigns;
class Tourists;
class Voices;
class Hamlets;
class Houses;
class Townsfolk;
class ViewDeck;
class LakeFront;
class TrafficLook;
class InstancedBatch;
class PropBatch;
class RoadsideLife;
class RiderFigures;
class Economy;
class Journey;
class SettingsMenu;
class UiLayer;
class TouchControls;
class MinimapView;
class PassengerShed;
class Label;
class RichTextLine;
class Model;
class Button;
class Control;
class TitleScreen;
class BigMap;
class AudioPlayer;
class AudioStream;
class AudioStreamSample;
class LineEdit;
class ButtonGroup;
class PreviewView;
class Wallet;
class GalleryScreen;
class PhotoModeScreen;
class TextureRect;
class MultiplayerClient;
class MpVoice;
class MpSocial;
class RemotePlayer;
struct InputEvent;
struct TaxiHost;
struct HamletsInputs;

class World : public hv::Node3D {
public:
    struct RoadPoint {
        glm::vec3 pos{0.0f};
        glm::vec3 dir{0.0f, 0.0f, -1.0f};
    };

    World() : Node3D("World") {}

    TerrainData terrain;

    json world_info = json::object();
    glm::vec2 lake_center{0.0f, 0.0f};
    float lake_water_y = 1943.0f;
    // How far the water reaches from the lake's centre; world_info.json's "radius",
    // else the half diagonal of the lake model's box once the water is built.
    float lake_radius = 0.0f;
    std::vector<glm::vec3> road_points;
    std::vector<glm::vec3> mall_points;
    std::vector<float> road_cumdist;
    float road_total = 0.0f;
    std::vector<float> mall_cumdist;
    // Each place's Devanagari name by its English one (places.json "name_hi").
    std::map<std::string, std::string> place_names_hi;

    void _load_data();
    static std::vector<float> _cumdist(const std::vector<glm::vec3>& points);
    static int _nearest_idx(const std::vector<glm::vec3>& points, const glm::vec3& pos);
    float _road_dist_of(const glm::vec3& pos) const;
    std::optional<RoadPoint> road_point_at(float dist) const;
    // The road point at `dist` on the baked centre line the traffic follows (the
    // polyline cuts the inside of a hairpin by metres), with a horizontal unit
    // direction towards increasing distance and the ground's height. `track`,
    // when given, is the asker's own nearest-section memory, walked a step or two
    // from frame to frame; without one the whole road is searched.
    std::optional<RoadPoint> centre_point_at(float dist, RoadTracker* track) const;

    // ------------------------------------------------------------------------
    // The world as the context of the running game: its states, tables, shared
    // members and the staged boot. Objects that belong to later parts of the game
    // are declared here so everything reads them by one name; until they are
    // built they stay null or empty.
    // ------------------------------------------------------------------------
    enum class State { TITLE, DRIVING, PHOTO, INTRO, ONFOOT, BOAT };

    struct Character {
        const char* id;
        const char* name;
        const char* blurb;
    };
    struct EngineSpec {
        float idle, redline;
        std::array<float, 5> gear_tops;
        float low, high;
    };
    // A place's site as the site searches hand it back.
    struct Site {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        float road_dist = 0.0f;
        float drop = 0.0f;
        float rise = 0.0f;
        float path = 0.0f; // length of a stepped path from the road, where there is one
    };
    struct Viewpoint {
        std::string name;
        glm::vec3 pos{0.0f};
        glm::vec3 look_at{0.0f};
        glm::vec3 anchor{0.0f};
        float road_dist = 0.0f;
        std::optional<Site> deck;
    };
    // One row of the boot table: the loading screen's text, its share of the bar, its work.
    struct BootStep {
        const char* text;
        float weight;
        void (World::*fn)();
    };
    struct BootTime {
        std::string text;
        double ms = 0.0;
    };

    static constexpr int CHARACTER_COUNT = 12;
    static const std::array<Character, CHARACTER_COUNT> CHARACTERS;
    static const std::array<const char*, 12> VISITORS;
    static const std::array<const char*, 2> KIDS;
    static const std::array<glm::vec3, 6> SHIRT_COLORS;
    static const std::array<glm::vec3, 6> PANTS_COLORS;
    static const EngineSpec ENGINE_SPEC_CAR;
    static const EngineSpec ENGINE_SPEC_BIKE;
    static const EngineSpec& engine_spec(const std::string& kind);
    static constexpr const char* CHARACTER_DIR = "assets/characters";
    static constexpr const char* MODELS = "assets/models";
    static constexpr float DAY_LENGTH_SEC = 600.0f;
    static constexpr float TITLE_HOUR = 15.6f;
    static constexpr float RESUME_MIN_DIST = 500.0f;
    static constexpr const char* PROGRESS_PATH = "progress.cfg";
    static constexpr const char* SETTINGS_PATH = GameSettings::FILE_NAME;
    static constexpr float ENGINE_OFF_S = 5.0f;
    static constexpr float ENGINE_HEAR_M = 28.0f;
    static constexpr float WALKER_R = 0.32f;
    static constexpr uint64_t RNG_SEED = 20261119;
    static constexpr double UPDATE_CHECK_DELAY = 2.5;

    State state = State::TITLE;
    Rng _rng;
    double _time = 0.0;

    WalkSpace walk;
    Vehicle::Obstacles obstacles;
    Vehicle::TreeGrid tree_grid;
    // The temple's masonry and the trees' crowns, which the chase camera keeps out of.
    ViewSolids view_solids;
    std::vector<glm::vec3> tree_positions;
    std::vector<glm::vec2> house_positions;
    std::vector<Viewpoint> viewpoints;
    std::optional<Viewpoint> current_vp;
    glm::vec3 temple_pos{0.0f};
    float temple_yaw = 0.0f;
    std::optional<Site> yatri_site;
    std::optional<Site> lakefront_site;

    ChaseCam* cam = nullptr;
    Vehicle* car = nullptr;
    Vehicle* bike = nullptr;
    Vehicle* active_vehicle = nullptr;
    Driver* driver = nullptr;
    IntroCutscene* intro = nullptr;
    bool intro_enabled = true;
    OnFoot* onfoot = nullptr;
    TempleWalk* on_foot = nullptr;
    Boats* boats_sys = nullptr;
    Traffic* traffic = nullptr;
    Knockdown* knockdown = nullptr;
    Landslide* landslide = nullptr;
    Wildlife* wildlife = nullptr;
    Weather* weather = nullptr;
    Wake* wake = nullptr;
    Node* forest = nullptr;
    // The forest's foliage materials and showcase tree, copied when it is planted.
    std::vector<std::shared_ptr<Material>> foliage_wind_mats;
    glm::vec3 showcase_tree{0.0f};
    float showcase_tree_h = 9.0f;
    void set_wind_strength(float strength);
    // The foliage's sway as the weather blows: calm air, more in rain, most in a storm.
    static constexpr float WIND_CALM = 0.3f, WIND_RAIN = 0.35f, WIND_STORM = 0.9f;
    static float wind_for(float rain, float storm);
    void weather_wind(float rain, float storm);
    float wind_now = WIND_CALM;
    Birds* birds = nullptr;
    Node* flowers = nullptr;
    Node* meadow = nullptr;
    // The main view's environment while a renderer draws the game, else the world's own.
    Environment* env = nullptr;
    Environment _own_env;
    std::shared_ptr<Material> _sky_material;
    Material* sky_mat = nullptr;
    Light* sun = nullptr;
    float time_of_day = 10.0f;
    bool time_paused = false;
    float day_length_sec = DAY_LENGTH_SEC;
    bool time_stands_still = false;
    float day_bright = 1.0f;
    float daylight_now = 1.0f;
    bool headlights_on = false;
    RoadView* road_view = nullptr;
    RoadFurniture* road_furniture = nullptr;
    PlaceSigns* place_signs = nullptr;
    TerrainView* terrain_view = nullptr;
    Temple* temple = nullptr;
    Tourists* tourists = nullptr;
    Voices* voices = nullptr;
    Hamlets* hamlets = nullptr;
    RoadsideLife* roadside = nullptr;
    Economy* economy = nullptr;
    Journey* journey = nullptr;
    Node* account = nullptr;
    Node* account_menu = nullptr;
    std::unique_ptr<GameSettings> settings;
    SettingsMenu* settings_menu = nullptr;
    std::string player_name;
    std::string vehicle_choice = "car";
    int character_choice = 0;
    std::string mp_url;
    bool has_progress = false;
    float progress_road_dist = 0.0f;
    bool phone_mode = false;
    GraphicsDetails graphics_in_force; // render scale resolved, as last applied
    int res_index = 0;
    bool fullscreen = false;
    bool speed_mph = false;
    float engine_tone = 1.0f;
    float horn_pitch = 1.0f;
    UiLayer* hud = nullptr;
    TouchControls* touch = nullptr;
    MinimapView* minimap = nullptr;
    Label* speed_label = nullptr;
    Label* mode_label = nullptr;
    Label* place_label = nullptr;
    Label* dest_label = nullptr;
    Label* next_label = nullptr;
    Label* clock_label = nullptr;
    Label* help_label = nullptr;
    Label* prompt_label = nullptr;
    RichTextLine* toast_label = nullptr;
    Control* pose_row = nullptr;
    Button* mode_button = nullptr;
    Control* minimap_panel = nullptr;
    float hud_strip_y = 300.0f;
    float hud_strip_s = 38.0f;
    TitleScreen* title_layer = nullptr;
    BigMap* big_map = nullptr;
    MultiplayerClient* mp = nullptr;
    Node3D* mp_root = nullptr;
    MpVoice* mp_voice = nullptr;
    // Voice chat on the relay client, with the touch controls' room and microphone buttons.
    void _build_voice();
    // The PLAY ONLINE screen (an MpLobby; the title opens it through LobbyLike).
    Node* mp_lobby = nullptr;
    MpSocial* mp_social = nullptr;
    // The lobby and the in-room social panel, right after the relay client (World_lobby.cpp).
    void _build_lobby();
    void _hide_lobby();
    void _layout_social();
    std::map<int, RemotePlayer*> mp_remotes;
    Label* mp_title_status = nullptr;
    std::string _mp_invite_code;
    std::string _mp_invite_key; // a private room's key from the same link
    // The invite link a desktop run was started with (the web build reads its page's address).
    static std::string launch_invite;
    // Quick play asked for on the command line: the public room with the most riders.
    static bool launch_quick_play;

    // --- online rooms (World_online.cpp)
    void _build_multiplayer();
    void _mp_hand_identity();
    std::string _invite_code_from_page() const;
    void _follow_invite();
    void _set_mp_title_status(const std::string& text);
    // kind: "create", "create_public" (named room_name), "quick" or "join" (the code).
    // `key`: with "join", a private room's key (typed after the code or in the invite link).
    void _mp_start(const std::string& kind, const std::string& code = "", const std::string& room_name = "",
                   const std::string& key = "");
    // The rider state record the client sends; empty while there is nothing to send.
    json _mp_state() const;
    glm::vec3 player_position() const;
    void _on_mp_room_joined(const std::string& code);
    void _on_mp_connect_failed(const std::string& reason);
    void _on_mp_disconnected();
    void _on_mp_error(const std::string& code, const std::string& msg);
    void _update_mp_hud();
    void _on_mp_leave_pressed();
    void _mp_leave_for_title();
    RemotePlayer* _make_remote_player(const json& rec);
    void _sync_mp_remotes();
    void _clear_mp_remotes();
    static std::string _mp_look(const json& rec);
    // Members whose rider could not be made, with the look that failed.
    std::map<int, std::string> _mp_failed;
    std::map<std::string, std::shared_ptr<Model>> _mp_models;
    // The sound table: name to sound; a missing file leaves its name with no sound.
    std::map<std::string, std::shared_ptr<AudioStreamSample>> sfx;
    std::vector<AudioPlayer*> sfx_players;
    AudioPlayer* horn_player = nullptr;
    float engine_rev = 0.0f;
    BootScreen* boot = nullptr;
    float boot_fraction = 0.0f;
    Updater* updater = nullptr;
    UpdateDialog* update_dialog = nullptr;

    // --- the HUD: its pieces beyond the shared ones above, and its services
    Label* vehicle_label = nullptr;
    Label* next_vp_label = nullptr;
    Label* mp_status_label = nullptr;
    Label* player_label = nullptr;
    Label* photo_hint = nullptr;
    Label* rotate_hint = nullptr;
    Button* back_button = nullptr;
    Button* mp_leave_button = nullptr;
    int speed_font_size = 36;
    bool force_touch = false;
    // What the HUD's buttons, the corner map and the touch actions run, by id ("f",
    // "back_to_road", "pose1".."pose4", "mp_leave", "big_map", "auto", "jump", "settings",
    // "shop", "taxi", "zoom_in", "zoom_out", "chat", "mic", "invite"); each subsystem
    // puts its own entry in when it is built, and an id without one does nothing.
    std::map<std::string, std::function<void()>> hud_actions;

    void _build_hud();
    // The thumb controls of a touch screen, hidden until touch is wanted.
    void _build_touch();
    void _layout_hud();
    bool touch_wanted() const;
    void _on_touch_action(const std::string& id);
    float km_to_nainital() const;
    void _update_vehicle_label();
    void _update_next_vp_label();
    std::string _place_name(const glm::vec3& pos) const;
    // A place or region name as the HUD, toasts and maps show it: Devanagari in
    // Hindi (the place's own name_hi, or the region's row of the table), the
    // Latin name in English and Hinglish.
    std::string place_text(const std::string& name) const;
    // What the taxi job asks of the world: destinations beside the named stops
    // (the temple, the chai point, the viewpoints) and whether it may work now.
    std::vector<std::pair<std::string, float>> taxi_extra_stops() const;
    bool taxi_can_work() const { return state == State::DRIVING; }
    // Everything the taxi job reads of the world, for the economy that makes it (World_taxi.cpp).
    TaxiHost taxi_host();
    // Shows a message on the toast line: translated, its text escaped so nothing in it
    // reads as markup, then the coin pictures put in.
    // Texts from other riders or the relay come with coin_pictures false, so
    // nothing in them can turn into a picture either.
    void _show_toast_line(const std::string& msg, bool coin_pictures = true);
    static std::unique_ptr<Label> _mk_label(int size, glm::vec4 color = glm::vec4(1.0f));
    static void _hud_style(Button* b, const std::string& icon_name);
    static std::string coin_text(const std::string& msg, int px = 22);
    static std::shared_ptr<Model> _load_scene(const std::string& path);

    // --- ride flow, ride progress and the travel log
    // Where a resumed ride puts the vehicle.
    struct Placement {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
    };
    float _drive_hour = 10.0f;
    bool _journey_fresh = true;
    bool _journey_was_driving = false;
    // The "stuck" hint is shown once each time the vehicle gets stuck.
    bool _stuck_told = false;
    glm::vec3 progress_pos{0.0f};
    float progress_yaw = 0.0f;
    glm::vec3 spawn_point{0.0f};
    float spawn_yaw = 0.0f;

    void begin_drive();
    void start_intro();
    void _on_intro_finished();
    void _to_title();
    void switch_vehicle();
    void open_account();
    void _build_account();
    // The online account and its screen, right after the travel log (World_account.cpp).
    void _build_account_online();
    void _account_push_if_dirty();
    // The economy (wallet, rewards, HUD coin controls, shop), after the travel log.
    void _build_economy();
    // The plate style equipped in the shop, an empty record for the white plate.
    ShopCatalog::Item _plate_style() const;
    void _update_journey(double dt);
    // Shows a translated message on the toast line.
    void toast(const std::string& msg, bool coin_pictures = true);
    void save_progress();
    void clear_progress();
    std::optional<Placement> _resume_placement() const;
    // seat: the rider's place in an online room's order (0: the start itself).
    void _place_at_spawn(Vehicle* v, int seat = 0);
    static constexpr float SPAWN_SEAT_GAP = 12.0f; // metres along the road between seats

    // --- the per-frame work and the input routing
    static constexpr float PROGRESS_PERIOD = 5.0f;
    static constexpr float PLACE_PERIOD = 0.25f;
    static constexpr float MINIMAP_PERIOD = 0.12f;
    static constexpr float RIPPLE_PERIOD = 0.3f;
    static constexpr float TOAST_SECONDS = 2.2f;
    float _progress_t = 0.0f;
    float _place_t = 0.0f;
    float _minimap_t = 0.0f;
    float _veh_ripple_t = 0.0f;
    float _toast_t = 0.0f;
    std::string _toast_next;
    int _eco_state = -1;
    bool _character_pending = false;
    Label* fps_label = nullptr;
    // The frame rate the frame-rate line shows; the program's loop keeps it current.
    float fps_now = 0.0f;
    // Tests hear the per-frame work's steps by name, in the order they run.
    std::function<void(const char*)> frame_step_hook;

    void process(double dt) override;
    bool input(const InputEvent& ev) override;
    bool unhandled_input(const InputEvent& ev) override;
    // The world's per-frame work, one drawn frame of `dt` seconds.
    void _frame(float dt);
    void _frame_step(const char* name) {
        if (frame_step_hook) frame_step_hook(name);
    }
    void _run_toast(float dt);
    void _update_play_lines(float dt);
    // The temple's radio range, panel and bell, and on foot its walk-in targets.
    void _update_temple(float dt);
    void _build_temple();
    void _build_temple_walk();
    void _update_mode_line();
    void _update_prompt_on_foot();
    void _find_viewpoint();
    // Shows the message when the toast on show ends, or now when it has little time left.
    void toast_after(const std::string& msg);
    bool playing() const { return state == State::DRIVING || state == State::ONFOOT || state == State::BOAT; }
    // What F does while playing: get out, get in, take or leave a boat.
    void _f_action();
    void _on_pose_button(int n);
    void set_auto_drive(bool on);
    void open_pause_menu();
    void back_to_road();
    // Puts the active vehicle at rest anywhere, and the camera with it at once.
    void teleport_active(float x, float z, float yaw);

    // --- the title hand-off, the openers, the garage and wardrobe, the ride setup screen
    Node* controls_help = nullptr;
    Underwater* underwater = nullptr;
    Node* rotate_gate = nullptr;
    Node* shop_menu = nullptr;
    UiLayer* setup_layer = nullptr;
    UiLayer* gallery_layer = nullptr;
    LineEdit* setup_name_edit = nullptr;
    Label* setup_progress_label = nullptr;
    Button* setup_restart_btn = nullptr;
    Button* setup_go_btn = nullptr;
    Button* _car_card = nullptr;
    Button* _bike_card = nullptr;
    std::vector<Button*> _char_cards;
    std::string setup_vehicle = "car";
    int setup_character = 0;
    // The turning parts of the setup screen's previews.
    std::vector<Node3D*> _previews;

    void _build_title();
    // Sets the title screen up with what it asks of the world.
    void _setup_title();
    void _title_enter();
    void _title_camera(double dt);
    void open_shop(const std::string& tab = "");
    void open_game_settings();
    void open_controls();
    void open_settings();
    void open_gallery();
    void close_gallery();
    void set_fullscreen(bool on);
    void play_click();
    std::string character_model() const;
    void use_character(const std::string& model);
    bool owns_character(int index) const;
    std::string garage_model(const std::string& slot) const;
    void apply_garage();
    void apply_shop_look(bool repaint = true);
    void apply_extras();
    void apply_wardrobe();
    void on_shop_bought(const std::string& id);
    void _build_setup();
    void open_setup();
    void close_setup();
    void confirm_setup();
    void select_vehicle(const std::string& v);
    void select_character(int i);
    void _refresh_setup_progress();
    void _on_restart_from_start();
    void _refresh_owned_cards();
    void _refresh_vehicle_cards();
    // The slot -> equipped wear item of the shop, for the slots whose item the catalogue knows.
    std::map<std::string, ShopCatalog::Item> wardrobe() const;
    // The wallet the garage and wardrobe read: the economy's, none until it exists.
    const Wallet* _wallet() const;
    // The rules of the garage and of owned characters for a given wallet (none: the defaults).
    static std::string _garage_model_in(const Wallet* wallet, const std::string& slot);
    static bool _owns_character_in(const Wallet* wallet, int index);
    // Puts another catalogue model on a vehicle; false when it already wears it or the file is missing.
    bool _refit(Vehicle* v, const std::string& model_id);

    // A card's picture: what the card shows, and the part of its world that turns.
    struct Preview {
        std::unique_ptr<PreviewView> container;
        Node3D* pivot = nullptr;
    };
    std::shared_ptr<ButtonGroup> _vehicle_cards_group;
    std::shared_ptr<ButtonGroup> _char_cards_group;
    // The catalogue model each vehicle card shows now.
    std::string _car_card_model;
    std::string _bike_card_model;
    Preview _make_preview(const std::string& scene_name, bool is_character = false);
    std::unique_ptr<Button> _card_button(glm::vec2 min_size, std::shared_ptr<ButtonGroup> group);
    void _fill_card(Button* card, Preview preview, const std::string& title_text, const std::string& blurb,
                    int title_size);
    std::unique_ptr<Button> _make_vehicle_card(const std::string& vehicle_id, const std::string& title_text,
                                               const std::string& blurb, const std::string& scene_name);
    std::unique_ptr<Button> _make_character_card(int index);
    // The box around every mesh below root, in root's own frame.
    static Aabb _model_aabb(const Node* root);
    static void _ignore_mouse(Node* n);

    // --- photo mode and the gallery
    static constexpr const char* PHOTO_DIR = "photos";
    static constexpr float PHOTO_MOVE_SPEED = 8.0f;
    static constexpr float PHOTO_MOVE_REACH = 80.0f;
    PhotoModeScreen* photo_layer = nullptr;
    GalleryScreen* gallery_screen = nullptr;
    TextureRect* gallery_image = nullptr;
    Label* gallery_name_label = nullptr;
    std::vector<std::string> gallery_files;
    int gallery_idx = 0;
    // Whole seconds since 1970 for the photos' names; tests set a clock of their own.
    std::function<long long()> photo_clock;
    // Writes a photo into the per-user folder (atomic, by default); tests stand in a full disk.
    std::function<bool(const std::string& rel, const std::string& data)> photo_write;
    // Where a shot went: its per-user name on success, "" when it failed; after each shot.
    std::function<void(const std::string& rel)> photo_taken;

    void enter_photo(const glm::vec3& anchor, const glm::vec3& look_at, float dist = 7.0f);
    void exit_photo();
    void take_photo();
    void capture_to(const std::string& path, std::function<void(bool)> done = nullptr);
    // The name the next photo gets: its time, or past the newest photo's number when
    // that is not later, so no photo is ever written over.
    std::string _next_photo_name() const;
    // The number in "photo_<n>.png", or -1 for any other name.
    static long long _photo_number(const std::string& file_name);
    void _build_gallery();
    void _gallery_step(int step);
    void _gallery_show();
    void _gallery_pick(int i);
    void _gallery_delete();
    void _gallery_open();
    // P: into photo mode above the player (driving, on foot or afloat), or out of it.
    void _photo_key();
    // The free camera: the driving keys slide the photo orbit about, near where it began.
    void _photo_frame(float dt);

    // --- applying settings: the one way code changes a setting, and the quality glue
    // The older three-way quality choice: 0 when the preset is Auto, 2 when Low, 1 otherwise.
    int quality_choice = 0;
    static int quality_choice_of(int preset);
    // Cleans and stores the value; only a real change is applied and (unless `save`
    // is false) written to the settings file.
    void set_setting(const std::string& key, const ConfigValue& value, bool save = true);
    void on_setting_changed(const std::string& key);
    // 0 Auto, 1 High, 2 Low, stored as the preset.
    void set_quality_choice(int i);
    // The graphics, then the HUD arranged for touch or keys.
    void _apply_quality();
    void set_resolution_index(int i);
    // Refreshes the title screen's texts that follow the window (its full-screen button).
    void _sync_title_display();

    // --- the menus over the game: settings and pause, controls list, portrait gate
    // Whether the game's window has the focus (true at start).
    bool focused = true;
    // The frame-rate line: made on first need once the HUD stands, shown or hidden.
    void set_fps_counter(bool on);
    // The minimap and the key-hint line as the "hud" settings say.
    void apply_hud_settings();
    // Remembers the focus and mutes the master bus while away when the setting asks.
    void set_focus(bool on);
    void apply_focus_mute();
    // Re-texts what does not follow a language change by itself.
    void on_language_changed();
    // Writes the HUD's lines again at once (they are otherwise rewritten by the frame).
    void _retext_hud();
    // The pointer captured for the camera while driving; freed on menus and the title.
    void _capture_mouse(bool on);
    // True while the pointer is shown during play (Alt, the big map, a menu), so
    // the HUD's buttons can be clicked; the camera does not turn with it then.
    bool pointer_free = false;
    // Alt during play: shows the pointer, or hands it back to the camera.
    void toggle_pointer();
    // Makes the controls list and the portrait gate (with the title) and the settings menu.
    void _build_menus();
    void _build_settings_menu();

    // --- the player's vehicles, their plates, the driver and the camera
    std::vector<NamePlate*> name_plates;
    // The effect the last landing or crash of the vehicle in use asked for ("" for none).
    std::string last_vehicle_sfx;
    Vehicle* _make_vehicle(const std::string& scene_name, bool bike);
    void _build_vehicles();
    void _park_bike();
    void _on_landed(float impact, float air_time, Vehicle* v);
    void _on_crash(float impact, const std::string& what, Vehicle* v);
    void _build_name_plates();
    void _update_name_plates();
    void _make_driver();
    void set_driver_visible(bool on);
    void _update_driver();
    void _build_camera();
    void _play_vehicle_sfx(const std::string& name);
    bool _plate_alive(const NamePlate* plate) const;
    bool _driver_hidden = false;

    // --- sound: the players that follow the player, the engine model, the horn and the effects
    static constexpr const char* AUDIO_DIR = "assets/audio/";
    AudioPlayer* engine_player = nullptr;
    AudioPlayer* engine_high = nullptr;
    AudioPlayer* roll_player = nullptr;
    AudioPlayer* wind_player = nullptr;
    AudioPlayer* birds_player = nullptr;
    AudioPlayer* ui_player = nullptr;
    std::shared_ptr<AudioStreamSample> snd_engine_car;
    std::shared_ptr<AudioStreamSample> snd_engine_bike;
    std::shared_ptr<AudioStreamSample> snd_click;
    std::shared_ptr<AudioStreamSample> snd_shutter;
    float engine_rpm = 900.0f;
    int engine_gear = 1;
    float _shift_dip = 0.0f;
    float _away_t = 0.0f;
    bool _horn_held = false;
    int _horn_tries = 0;
    // Paths already reported missing, so each is named in the log once.
    std::set<std::string> _audio_missing;

    // A sound of the game's files, or null (logged once per path) when it is missing or broken.
    std::shared_ptr<AudioStreamSample> _load_wav(const std::string& path, bool loop);
    // A piece of music decoded while it plays (the temple radio's tracks).
    std::shared_ptr<AudioStream> _open_music(const std::string& path, bool loop);
    // A looping ambient sound on its own player, played from its file as it goes.
    void _put_loop(AudioPlayer* p, const std::string& path);
    // The file that answers for a sound's name (its .ogg twin for a .wav), or empty.
    std::string _sound_file(const std::string& path);
    void play_shutter();
    // Footstep `which` at a volume (dB) and pitch scale on the "Steps" voices; true when one played.
    bool _play_step(int which, float db, float pitch);
    std::vector<AudioPlayer*> step_players;
    std::vector<std::shared_ptr<AudioStreamSample>> step_sounds;
    int _next_step_player = 0;
    void play_sfx(const std::string& name);
    void set_horn(bool on);
    std::string horn_sound() const;
    void try_horn(const std::string& name);
    void engine_audio_on();
    void _audio_start();
    void _audio_stop();
    void _update_audio(float dt);
    // Puts a sound on a player as the player's own stream, with the player's own loop flag.
    static void _put_sound(AudioPlayer* p, const std::shared_ptr<AudioStreamSample>& s, bool loop);
    // Whether the player is playing that sound now.
    static bool _plays(const AudioPlayer* p, const std::shared_ptr<AudioStreamSample>& s);

    // Emitted once at the end of a staged boot, as the loading screen starts to fade.
    Signal<> booted;

    // --- start-up and boot
    void ready() override;
    // True when the world is the running scene (a child of the tree's root), so it
    // boots behind the loading screen; inside another scene it builds all at once.
    bool is_running_scene() const;
    // Whether this world keeps the travel log, the account and the ride progress on disk.
    bool keeps_files() const { return _keeps_files; }
    static const std::vector<BootStep>& _boot_steps();
    const std::vector<BootTime>& boot_times() const { return _boot_times; }
    bool is_booted() const { return _boot_done; }
    // Whether this run has shown its one update offer.
    bool update_offer_shown() const { return _update_offer_shown; }

    // --- services of this part
    void check_for_updates();
    void show_update_dialog();
    void _on_update_checked(const std::string& kind);
    void _ensure_actions();
    void _load_settings();
    // False when the file could not be written; the values in memory stay in force.
    bool _save_settings();
    void _load_progress();
    // Once the road is read: a saved distance beyond its end is replaced by the saved place's.
    void _check_progress_against_road();
    void _apply_display();
    void set_time_of_day(float hour);

    // --- the sky and the day cycle (World_sky.cpp)
    // The sky dome drawn by the sky shader; null while the sky asset is missing.
    SkyDome* sky_dome = nullptr;
    // The street lamps' night level, 0 day .. 1 night, handed on at every applied
    // hour; the road furniture puts its lamps' set_night here when it is built.
    std::function<void(float)> lamps_set_night;
    // The weather's hook for the clear-sky values of every applied hour (sun
    // energy, sky energy, cloud light, cloud shadow, star amount); the weather
    // puts its on_time_applied here when it is built.
    std::function<void(float, float, const glm::vec4&, const glm::vec4&, float)> weather_on_time_applied;
    void _build_environment();
    // The weather, made with the air it changes (World_weather.cpp).
    void _build_weather();
    void _build_landslide();
    void _build_underwater();
    void _build_wake();
    void cycle_weather();
    void _apply_time_of_day();
    void _update_day_cycle(float dt);
    static glm::vec4 _sky_lerp(const std::array<glm::vec4, 9>& table, float hour);
    static float _sky_lerp_f(const std::array<float, 9>& table, float hour);
    float _daylight_guess() const;

    // --- the lake: its surface, the water depth and the ripples (World_water.cpp)
    // The lake model's box seen from above: x, z, width, depth; all zero without a model.
    glm::vec4 water_rect{0.0f};
    std::shared_ptr<Material> water_mat;
    MeshInstance* water_surface = nullptr;
    RipplePool _ripples;
    bool _ripples_shown = false;
    // water_rect grown by 90 m on every side, as min x, min z, max x, max z.
    glm::vec4 lake_zone() const;
    void _build_water();
    std::shared_ptr<Mesh> _lake_surface();
    float water_depth_at(float x, float z) const;
    void add_ripple(const glm::vec3& pos, float strength = 1.0f);
    void _update_ripples(float dt);
    void _update_vehicle_ripples(float dt);

    // --- the lake's boats: hire, boarding, rowing and stepping ashore (World_boats.cpp)
    BoatCrew* boat_crew = nullptr;
    float _pedal_phase = 0.0f;
    // The time of the frame being run, for what the frame's steps animate.
    float _frame_dt = 0.0f;
    void _build_boats();
    // F on foot by hire boat i: pays the fee once a visit (when the boat can be
    // boarded at all) and boards it.
    void hire_boat(int i);
    void board_boat(int i = -1);
    void disembark_boat();
    // The player's figure rowing or pedalling, every frame afloat.
    void _update_rowing_pose();
    // The boats' turn in the frame: AI boats, the player's boat, the people aboard.
    void _update_boats(float dt);
    // The camera and the prompt afloat.
    void _update_boat_frame();
    // The hire boat an on-foot player can take here, -1 when none.
    int _hire_in_reach() const;
    // The swell the weather raises on the lake (1 calm).
    float lake_swell() const;
    // --- the visitors' registry and the first people in it (World_people.cpp)
    void _build_tourists();
    // The villages and camps: planned in the sites stage, built with the places.
    void _plan_hamlets();
    void _build_hamlets();
    // What the villages' plan reads of the world: ground, road, stops and lake.
    HamletsInputs hamlets_inputs() const;
    void _place_first_visitors();

    // --- getting out and in, and the walker (World_onfoot.cpp)
    void _build_onfoot();
    void exit_vehicle();
    void enter_vehicle();
    // Hands the driver figure to the walker and starts it at the spot.
    void _driver_to_onfoot(const glm::vec3& spot, float facing_yaw);
    // The walker's move to `to` pushed out of the obstacle circles and tree trunks.
    glm::vec3 walker_keep_out(const glm::vec3& from, const glm::vec3& to) const;
    // The camera and the walker hand each other their headings, on foot.
    void _update_onfoot_frame();

    // --- the stages, in table order
    void _boot_data();
    void _boot_ground();
    void _build_terrain();
    void _boot_roads();
    void _build_roads();
    void _build_guardrails();
    void _place_temple();
    void _place_viewdecks();
    void _boot_sites();
    void _boot_roadside();
    void _build_houses();
    void _build_trees();
    void _plant_forest();
    void _gather_keep_outs();
    void _build_rocks_ground();
    void _build_flora();
    void _boot_life();
    // The birds over the hills and the animals by the road (World_wildlife.cpp).
    void _build_birds();
    void _build_wildlife();
    void _boot_vehicles();
    void _build_ui();
    void _boot_online();
    void _build_audio();
    void _boot_temple();
    // The voice lines, made once the visitors can be listed (World_voices.cpp).
    void _build_voices();
    void _boot_places();
    void _boot_finish();

    // --- viewpoints, view decks, houses and shops, the town's people (World_sites.cpp)
    std::vector<ViewDeck*> view_decks;
    // The decks' sightseers as the decks ask for them (kind, world position, world
    // yaw, seat height), kept for the visitors' registry to stand up once it exists.
    struct Sightseer {
        std::string kind;
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        float seat_h = 0.0f;
    };
    std::vector<Sightseer> deck_sightseers;
    Houses* houses = nullptr;
    Townsfolk* townsfolk = nullptr;
    glm::vec3 peak_pos{0.0f};
    // Whether an obstacle circle guards a built place, by slot: the circle it was
    // worked out for and the answer, so a moving circle replaces its own entry.
    mutable std::vector<std::pair<glm::vec3, bool>> _guard_cache;
    void _build_viewpoints();
    Node3D* _make_sign(const std::string& text, const glm::vec3& pos, float yaw);
    void _build_viewdecks();
    // The passenger shed: its site in "Finding room for the villages", the shed
    // itself after the decks (World_taxi.cpp).
    void _place_yatri_shed();
    void _build_yatri_shed();
    PassengerShed* yatri_shed = nullptr;
    // --- the lakefront terrace and the roadside life (World_roadside.cpp)
    LakeFront* lakefront = nullptr;
    // The terrace crowd's generator seed; 0: a fresh one every run.
    uint64_t lakefront_seed = 0;
    void _site_lakefront();
    void _build_lakefront();
    // The roadside life's view of the world, its plan and build, and its frame.
    TrafficLook* roadside_bikes = nullptr;
    // The kind of roadside_bikes a bike of that model (in RiderGroups::BIKES) is drawn as.
    static int roadside_bike_kind(int model, bool rack, bool parked);
    // The kind its flag is drawn as (-1: none).
    static int roadside_flag_kind(int model, int flag);
    // How far each roadside bike model's seat lies from the traffic bike's, which the riders' seat pose is cut for.
    std::array<glm::vec3, 3> roadside_seat{};
    // The kind of roadside_bikes the far riders' helmets are drawn as, each in its
    // shop colour, and where the helmet sits on each model's rider, in the bike's frame.
    static constexpr int ROADSIDE_HELMET_KIND = 18;
    std::array<glm::mat4, 3> roadside_helmet_at{};
    bool roadside_helmets = false;
    // The roadside bikes' underglows: one quad on the ground under each fitted
    // bike, all in one additive draw, each in its glow's colour.
    InstancedBatch* roadside_glows = nullptr;
    static constexpr float ROADSIDE_GLOW_M = 300.0f;
    // The bodies on the nearest riders' bikes.
    RiderFigures* rider_figures = nullptr;
    float _patch_t = 0.0f;
    int riders_knocked = 0;
    void _plan_roadside();
    void _build_roadside();
    void _update_roadside(float dt);
    void _retext_roadside();
    void _build_humans();
    void _update_walkers(float dt);
    bool _guards_built_place(size_t slot, const glm::vec3& circle) const;

    // --- the road furniture, the place boards and the maps (World_maps.cpp)
    // Builds the furniture along the roads and the place boards after it; the
    // guardrail spans mark the hairpins (an empty list without guardrails.json).
    void _build_road_furniture(const json& hairpins);
    // The place records the corner map and the big map draw.
    void _fill_map_places(MinimapView* map) const;
    // The travel log's stops: the place boards' named stops.
    std::vector<std::pair<std::string, float>> _journey_stops() const;
    void _build_big_map();
    void open_big_map();
    // Every frame: the lamps by the world's darkness, and the headlight for the
    // reflective signs while a vehicle and a camera exist.
    void _update_road_furniture(float dt);
    void _update_next_stop_line(bool map_shown);
    // The furniture's poles, stones and board posts join the trunk collision grid.
    void _add_furniture_solids();

private:
    void _run_stage(size_t i);
    void _boot_all_at_once();
    void _boot_staged();
    void _boot_stage_shown(size_t i);
    void _boot_wrap_up();

    bool _started = false;
    bool _boot_done = false;
    bool _keeps_files = true;
    bool _log_boot_times = false;
    bool _page_told = false; // the hosting page heard that the game is up
    bool _update_offer_done = false;
    bool _update_offer_shown = false;
    float _boot_done_weight = 0.0f;
    float _boot_total_weight = 0.0f;
    ProcessMode _mode_before_boot = ProcessMode::INHERIT;
    std::vector<BootTime> _boot_times;

    // What photo mode gives back on leaving.
    State _photo_from = State::DRIVING;
    Node3D* _photo_node = nullptr;
    float _photo_node_dist = 6.0f;
    bool _photo_free_look = false;
    bool _photo_vehicle_was_active = false;
    glm::vec3 _photo_start{0.0f};
    int _photo_shots_pending = 0;
    float _photo_scale_before = -1.0f;
};

} // namespace hv
