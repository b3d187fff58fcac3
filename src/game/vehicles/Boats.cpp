/*
 * Builds and runs the boats of a lake. The build step works once from the terrain and lake values
 * set beforehand: it searches outward from the lake's centre for landings, moors hire boats there,
 * puts up signs and lays out the elliptical routes of the AI boats. After that the per-frame
 * update moves the AI boats, then the player's boat, and sets height and tilt from the waves last,
 * so movement deals only with x and z. Boarding and stepping ashore switch which hire boat the
 * player steers. AI boats, their kinds and their routes are parallel lists sharing one index, and
 * flat directions are stored as (x, z) in a vec2.
 */
#include "game/vehicles/Boats.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "engine/render/Material.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/Model.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "game/nature/Waves.h"
#include "game/terrain/TerrainData.h"
#include "game/vehicles/PedalBoat.h"

namespace hv {

namespace {

constexpr float PI = 3.14159265f;
constexpr const char* HIRE_BOARD = "assets/road/boat_hire.png";

// Rotates by a radians in the (x, z) plane: (1, 0) turned by PI / 2 gives (0, 1).
glm::vec2 turn(glm::vec2 d, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {d.x * c - d.y * s, d.x * s + d.y * c};
}

// A direction of almost no length becomes (0, 1), so the shore search still has a way to walk when
// two given points coincide.
glm::vec2 unit(glm::vec2 d) {
    const float l = glm::length(d);
    return l > 1e-6f ? d / l : glm::vec2(0.0f, 1.0f);
}

// The heading that faces along a flat direction (x, z).
float yaw_of(glm::vec2 d) { return std::atan2(-d.x, -d.y); }

// Height is left out, so a boat's bobbing or a bank's rise does not change who counts as near.
float flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// Drawn out to `far`; only the player's own boat casts a shadow, which keeps the
// lake's many hulls to one draw each.
void draw_to(Node* n, float far, bool shadow = false) {
    // Nodes that draw nothing are passed through, because visuals may hang further down the tree.
    if (auto* vi = dynamic_cast<VisualInstance*>(n)) {
        vi->set_visibility_range(0.0f, far);
        vi->set_cast_shadow(shadow);
    }
    for (const auto& c : n->children())
        draw_to(c.get(), far, shadow);
}

// Goes from RGB to hue, saturation and value, moves the hue by a fraction of a full turn and goes
// back. Pure red with a shift of 0.22 gives hh = 1.32, c = 1 and x = 0.68, so the result is (0.68,
// 1, 0). A grey has d = 0 and comes back unchanged.
glm::vec3 hue_turned(const glm::vec3& rgb, float shift) {
    const float mx = std::max({rgb.r, rgb.g, rgb.b}), mn = std::min({rgb.r, rgb.g, rgb.b});
    const float d = mx - mn;
    float h = 0.0f;
    // A grey has no hue, and dividing by its zero spread would give NaN, so h stays 0. In the red
    // case the added 6 keeps the hue positive when blue exceeds green.
    if (d > 1e-6f) {
        if (mx == rgb.r)
            h = std::fmod((rgb.g - rgb.b) / d + 6.0f, 6.0f) / 6.0f;
        else if (mx == rgb.g)
            h = ((rgb.b - rgb.r) / d + 2.0f) / 6.0f;
        else
            h = ((rgb.r - rgb.g) / d + 4.0f) / 6.0f;
    }
    const float s = mx > 1e-6f ? d / mx : 0.0f, v = mx;
    h = std::fmod(h + shift, 1.0f);
    const float hh = h * 6.0f, c = v * s, x = c * (1.0f - std::fabs(std::fmod(hh, 2.0f) - 1.0f));
    glm::vec3 out;
    if (hh < 1.0f)
        out = {c, x, 0};
    else if (hh < 2.0f)
        out = {x, c, 0};
    else if (hh < 3.0f)
        out = {0, c, x};
    else if (hh < 4.0f)
        out = {0, x, c};
    else if (hh < 5.0f)
        out = {x, 0, c};
    else
        out = {c, 0, x};
    // Adding v - c lifts all three channels so that the brightest is again v, the value it had
    // before the turn.
    return out + glm::vec3(v - c);
}

void shift_hue(Node* n, float shift) {
    if (auto* mi = dynamic_cast<MeshInstance*>(n)) {
        if (Material* m = mi->active_material()) {
            // The turned colour goes onto a duplicate set as this mesh's override, so the material
            // it was taken from keeps its own colour for other users. Alpha is carried over as it
            // was.
            auto copy = m->duplicate();
            copy->albedo = glm::vec4(hue_turned(glm::vec3(copy->albedo), shift), copy->albedo.a);
            mi->set_material_override(copy);
        }
    }
    for (const auto& c : n->children())
        shift_hue(c.get(), shift);
}

// Finds a named marker below root and gives its place in root's own frame. Multiplying by the
// inverse of root's transform cancels wherever the boat lies at the moment, and column 3 of the
// product is the translation. The fallback serves models without that marker.
glm::vec3 marker_in(const Node3D* root, const std::string& name, const glm::vec3& fallback) {
    auto* m = dynamic_cast<Node3D*>(root->find_child(name));
    if (!m) return fallback;
    return glm::vec3((glm::inverse(root->global_transform()) * m->global_transform())[3]);
}

} // namespace

// --- water tests

float Boats::_bed(float x, float z) const { return terrain ? terrain->ground_at(x, z) : water_y - 100.0f; }

// A positive margin shrinks the box and a negative one widens it: with x from 0 to 100, a margin
// of 8 accepts 8 to 92 and a margin of -30 accepts -30 to 130. A box without width or depth sets
// no limit.
bool Boats::in_bounds(float x, float z, float m) const {
    if (water_bounds.z <= 0.0f || water_bounds.w <= 0.0f) return true;
    return x >= water_bounds.x + m && z >= water_bounds.y + m && x <= water_bounds.x + water_bounds.z - m &&
           z <= water_bounds.y + water_bounds.w - m;
}

// The looser water test, used to place AI route points: more than 0.5 m of water, 8 m inside the
// bounds.
bool Boats::on_lake(float x, float z) const {
    if (lake_radius > 0.0f && glm::length(glm::vec2(x, z) - lake_center) > lake_radius) return false;
    return in_bounds(x, z, 8.0f) && _bed(x, z) < water_y - 0.5f;
}

// The stricter test for the boat the player steers, which needs at least 0.9 m of water.
bool Boats::can_float(float x, float z) const {
    if (lake_radius > 0.0f && glm::length(glm::vec2(x, z) - lake_center) > lake_radius) return false;
    return in_bounds(x, z, 8.0f) && _bed(x, z) <= water_y - 0.9f;
}

// Walks from the lake's centre along dir in 4 m steps, up to 1600 m, to the first point with less
// than 0.6 m of water. The boat lies 7 m back from there and the step-off point 3 m beyond. If the
// shallows start at 200 m, the boat is at 193 m and the shore point at 203 m.
std::optional<Boats::Mooring> Boats::find_shore(glm::vec2 dir) const {
    dir = unit(dir);
    for (int i = 1; i <= 400; ++i) {
        const glm::vec2 p = lake_center + dir * (4.0f * float(i));
        // The walk may go 30 m past the water box, so a bank just outside it is still found.
        if (!in_bounds(p.x, p.y, -30.0f)) return std::nullopt;
        if (_bed(p.x, p.y) <= water_y - 0.6f) continue;
        const glm::vec2 b = p - dir * 7.0f;
        // The first shallows met decide this direction. If the berth behind them has under 1 m of
        // water or lies within 10 m of the box's edge, the result is empty and the caller tries
        // another angle.
        if (!in_bounds(b.x, b.y, 10.0f) || _bed(b.x, b.y) > water_y - 1.0f) return std::nullopt;
        const glm::vec2 s = p + dir * 3.0f;
        Mooring m;
        m.shore = {s.x, terrain ? terrain->height_at(s.x, s.y) : water_y, s.y};
        // A shore that rises as a cliff straight out of the water is no landing:
        // nobody could walk to its sign or step off onto it.
        if (m.shore.y > water_y + MAX_SHORE_RISE) return std::nullopt;
        m.boat = {b.x, water_y + 0.06f, b.y};
        // dir runs from the lake to the shore, so its opposite points the bow at open water.
        m.yaw = yaw_of(-dir);
        m.dir = dir;
        return m;
    }
    return std::nullopt;
}

// --- building

Node3D* Boats::_row_boat(const std::string& name, float hue_shift) {
    // The holder carries the name, position and rotation, and the model hangs beneath it. If the
    // model yields no body, an empty holder is still returned, so callers get a valid node.
    // _row_model must be loaded before this is called.
    auto holder = std::make_unique<Node3D>(name);
    std::unique_ptr<Node3D> body = _row_model->instantiate();
    if (body) {
        // The shadow depends on this exact node name, so renaming the player's boat elsewhere
        // would drop its shadow.
        draw_to(body.get(), 900.0f, name == "PlayerBoat");
        if (hue_shift != 0.0f) shift_hue(body.get(), hue_shift);
        holder->add_child(std::move(body));
    }
    // The tree takes ownership here; the returned pointer is a plain reference that the lists
    // keep.
    return static_cast<Node3D*>(add_child(std::move(holder)));
}

// Puts one empty boat at a mooring and records it for hire. dir points from the lake to the shore,
// which is why subtracting it moves the boat outward over the water.
void Boats::_moor(const std::string& kind, glm::vec3 at, float yaw, const glm::vec3& shore, int station,
                  glm::vec2 dir) {
    // Too shallow where it was meant to lie: 3 m further out over the lake.
    if (_bed(at.x, at.z) > water_y - 0.9f) {
        at.x -= dir.x * 3.0f;
        at.z -= dir.y * 3.0f;
    }
    // The number is the index the boat will get in hire. The player's boat already holds 0, so the
    // first one moored here is HireBoat1.
    const std::string name = "HireBoat" + std::to_string(hire.size());
    Node3D* node = nullptr;
    if (kind == "row") {
        node = _row_boat(name, 0.0f);
    } else {
        std::unique_ptr<PedalBoat> pb = PedalBoat::make(kind);
        if (!pb) return; // no model: no boat at this mooring
        pb->set_name(name);
        node = static_cast<Node3D*>(add_child(std::move(pb)));
    }
    // The same resting heights as in _bob, so the boat does not jump at its first update.
    at.y = water_y + (kind == "row" ? 0.06f : 0.0f);
    node->set_position(at);
    node->set_rotation_euler({0.0f, yaw, 0.0f});
    Hire h;
    h.node = node;
    // Home is stored after the shift away from the shallows, because hire_near compares the boat's
    // place with it to tell whether it is still moored.
    h.home = at;
    h.yaw = yaw;
    h.shore = shore;
    h.station = station;
    h.kind = kind;
    hire.push_back(h);
}

// Tries the wanted direction first, then angles ever further to both sides, and takes the first
// landing far enough from the existing stations. If none fits, no station is added.
void Boats::_add_station(const std::string& name, glm::vec2 dir, const std::vector<std::string>& kinds) {
    if (int(stations.size()) >= MAX_STATIONS) return;
    for (float off : {0.0f, 0.12f, -0.12f, 0.25f, -0.25f, 0.4f, -0.4f, 0.6f, -0.6f}) {
        std::optional<Mooring> m = find_shore(turn(dir, off));
        if (!m) continue;
        bool clear = true;
        // Stations keep 150 m apart, measured between their shore points, so two searches that end
        // on the same stretch of bank do not share it.
        for (const Station& s : stations)
            clear = clear && flat(s.shore, m->shore) >= 150.0f;
        if (!clear) continue;
        Station st;
        st.shore = m->shore;
        st.name = name;
        st.dir = m->dir;
        stations.push_back(st);
        const int index = int(stations.size()) - 1;
        const glm::vec2 side = turn(m->dir, PI / 2.0f);
        // Spreads the boats evenly about the berth, 4.2 m apart: two boats lie at -2.1 m and +2.1
        // m, a single one at 0.
        const float k_mid = (float(kinds.size()) - 1.0f) * 0.5f;
        for (size_t k = 0; k < kinds.size(); ++k) {
            const glm::vec2 off2 = side * ((float(k) - k_mid) * 4.2f);
            _moor(kinds[k], m->boat + glm::vec3(off2.x, 0.0f, off2.y), m->yaw, m->shore, index, m->dir);
        }
        return;
    }
}

// Puts up one station's board and its two mooring posts. The meshes and materials are static, made
// at the first sign and shared by the later ones.
void Boats::_sign(const Station& st) {
    static std::shared_ptr<Mesh> post_mesh, board_mesh, face_mesh, pile_mesh;
    if (!post_mesh) {
        post_mesh = Primitives::box({0.14f, 2.3f, 0.14f});
        board_mesh = Primitives::box({1.9f, 0.9f, 0.06f});
        face_mesh = Primitives::plane({1.84f, 0.84f});
        pile_mesh = Primitives::cylinder(0.1f, 0.12f, 2.2f, 6);
    }
    static std::shared_ptr<Material> wood, blue, face;
    if (!wood) {
        wood = Material::standard({0.2f, 0.12f, 0.06f, 1.0f});
        blue = Material::standard({0.02f, 0.16f, 0.3f, 1.0f});
        // Without the picture, face stays null and the sign remains a plain blue board.
        if (Vfs::main().exists(HIRE_BOARD)) {
            if (auto tex = Texture::load(HIRE_BOARD)) {
                face = Material::standard(glm::vec4(1.0f));
                face->albedo_texture = tex;
            }
        }
    }
    // The number is st's index, worked out from its address, so st must be a reference to an
    // element of stations and not to a copy.
    auto sign = std::make_unique<Node3D>("HireSign" + std::to_string(&st - stations.data()));
    sign->set_position(st.shore);
    // The board's front (+z) faces the lake.
    sign->set_rotation_euler({0.0f, std::atan2(-st.dir.x, -st.dir.y), 0.0f});
    auto add_mesh = [](Node3D* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                       const std::shared_ptr<Material>& mat, const glm::vec3& at, float far) {
        auto* mi = parent->add<MeshInstance>(name, mesh);
        mi->set_material_override(mat);
        mi->set_position(at);
        mi->set_visibility_range(0.0f, far);
        mi->set_cast_shadow(false);
        return mi;
    };
    add_mesh(sign.get(), "Post", post_mesh, wood, {0.0f, 1.15f, -0.06f}, 400.0f);
    add_mesh(sign.get(), "Board", board_mesh, blue, {0.0f, 2.1f, 0.0f}, 400.0f);
    if (face) {
        // The picture on both faces; a quad turned upright, then round for the back.
        for (int side = 0; side < 2; ++side) {
            // The board is 0.06 m thick, so 0.035 m from its middle puts the picture 5 mm clear of
            // the surface and keeps the two from flickering through each other.
            auto* f = add_mesh(sign.get(), side ? "BoardBack" : "BoardFront", face_mesh, face,
                               {0.0f, 2.1f, side ? -0.035f : 0.035f}, 120.0f);
            f->set_rotation_euler({PI / 2.0f, side ? PI : 0.0f, 0.0f});
        }
    }
    // The mooring posts stand in the water, 5.5 m out towards the lake.
    for (float s : {-1.0f, 1.0f}) {
        const glm::vec2 p = glm::vec2(st.shore.x, st.shore.z) - st.dir * 5.5f + turn(st.dir, PI / 2.0f) * (2.1f * s);
        const float bed = _bed(p.x, p.y);
        // The posts are children of the Boats node and not of the sign, because p is in lake
        // coordinates and the sign has its own position and turn.
        auto* pile = add<MeshInstance>("MooringPost", pile_mesh);
        pile->set_material_override(wood);
        // Half the post's 2.2 m height less 0.4 m sunk into the bed. Where the ground stands above
        // the lake, the water level is used instead, so the post does not climb the bank.
        pile->set_position({p.x, std::min(bed, water_y) + 1.1f - 0.4f, p.y});
        pile->set_visibility_range(0.0f, 300.0f);
        pile->set_cast_shadow(false);
    }
    add_child(std::move(sign));
}

// Terrain, lake centre, water level and bounds must be set first, since the landings found here
// are not searched for again.
void Boats::build() {
    if (_built) return;
    if (!terrain) {
        Log::error("Boats: terrain not set before build()");
        return;
    }
    // Set before the model is looked up, so a missing rowing boat is reported once and not tried
    // again. In that case the dock points are filled in, but the boat lists stay empty and
    // player_boat stays null.
    _built = true;
    _rng.seed(SEED);

    // The dock: from the lake's centre toward Tallital, turned a little either way
    // until a shore with room for the boat is found.
    const glm::vec2 base = unit(tallital - lake_center);
    bool docked = false;
    // Smallest turns first, so the dock ends up as near the wanted direction as the shore allows,
    // at most 0.9 radians (about 52 degrees) to either side.
    for (float off : {0.0f, 0.15f, -0.15f, 0.3f, -0.3f, 0.45f, -0.45f, 0.6f, -0.6f, 0.75f, -0.75f, 0.9f, -0.9f}) {
        if (std::optional<Mooring> m = find_shore(turn(base, off))) {
            dock_shore_pos = m->shore;
            dock_boat_pos = m->boat;
            player_yaw = m->yaw;
            _dock_dir = m->dir;
            docked = true;
            break;
        }
    }
    // With no landing found, the dock falls back to the lake's centre at water level, so the later
    // code still has a position to work with.
    if (!docked) {
        dock_shore_pos = {lake_center.x, water_y, lake_center.y};
        dock_boat_pos = {lake_center.x, water_y + 0.06f, lake_center.y};
        player_yaw = 0.0f;
        _dock_dir = base;
    }

    _row_model = Vfs::main().exists(BOAT_SCENE) ? Model::load(BOAT_SCENE) : nullptr;
    if (!_row_model) {
        Log::warning(std::string("Boats: missing asset ") + BOAT_SCENE);
        return;
    }

    // The player's own rowing boat at the dock is hire boat 0 at station 0, Tallital.
    player_boat = _row_boat("PlayerBoat", 0.0f);
    player_boat->set_position(dock_boat_pos);
    player_boat->set_rotation_euler({0.0f, player_yaw, 0.0f});
    Station tallital_st;
    tallital_st.shore = dock_shore_pos;
    tallital_st.name = "Tallital";
    tallital_st.dir = _dock_dir;
    // Pushed directly and before the others: station 0 and hire boat 0 belong together, and
    // active_hire starts at 0, so the player's own boat is the one chosen at the start.
    stations.push_back(tallital_st);
    Hire h0;
    h0.node = player_boat;
    h0.home = dock_boat_pos;
    h0.yaw = player_yaw;
    h0.shore = dock_shore_pos;
    h0.station = 0;
    h0.kind = "row";
    hire.push_back(h0);

    // The order of these calls matters because of MAX_STATIONS. The dock counts as one, so with a
    // near spot and every search succeeding the list is full after Mallital, and the South shore
    // call adds nothing.
    const bool near = near_spot != glm::vec2(0.0f);
    if (near) _add_station("Chai Point", turn(unit(near_spot - lake_center), 0.22f), {"duck", "row"});
    _add_station("North shore", turn(base, PI / 2.0f), {"classic"});
    _add_station("Mallital", turn(base, PI), {"swan"});
    _add_station("South shore", turn(base, -PI / 2.0f), {"duck"});
    // A swan waits at the dock too, beside the player's boat.
    {
        const glm::vec2 side = turn(_dock_dir, PI / 2.0f) * 4.2f;
        _moor("swan", dock_boat_pos + glm::vec3(side.x, 0.0f, side.y), player_yaw, dock_shore_pos, 0, _dock_dir);
    }
    // Signs come after the last station is added, because _sign reads the vector's addresses and
    // growing it could move the elements.
    for (const Station& st : stations)
        _sign(st);
    Log::info(strf("boats: %d hire stations, %d empty boats", int(stations.size()), int(hire.size()) - 1));

    // The AI rowing boats, each on its ellipse about the lake's centre.
    struct RowRoute {
        // c is the route centre's offset from the lake's centre and r holds the ellipse's
        // half-axes along x and z, in metres.
        glm::vec2 c, r;
        float hue;
    };
    const RowRoute rows[AI_COUNT] = {{{-160, -90}, {300, 190}, 0.0f},
                                     {{140, 110}, {210, 150}, 0.09f},
                                     {{-30, 230}, {340, 240}, 0.0f},
                                     {{210, -170}, {160, 120}, 0.22f},
                                     {{-280, 160}, {240, 180}, 0.0f}};
    for (int i = 0; i < AI_COUNT; ++i) {
        Route r;
        r.center = lake_center + rows[i].c;
        r.radius = rows[i].r;
        // The generator is seeded with a fixed value, so the same speeds and starting angles come
        // out on each run as long as the order of the draws is kept.
        r.speed = float(_rng.randf_range(1.0, 2.2));
        r.angle = float(_rng.randf_range(0.0, 2.0 * PI));
        // Speed over the mean radius gives radians per second: radii of 300 and 190 average 245,
        // so 1.96 m/s becomes 0.008. Odd boats go round the other way.
        r.angular_speed = r.speed / std::max((r.radius.x + r.radius.y) * 0.5f, 1.0f) * (i % 2 ? -1.0f : 1.0f);
        Node3D* b = _row_boat("AIBoat" + std::to_string(i + 1), rows[i].hue);
        ai_boats.push_back(b);
        ai_kinds.push_back("row");
        routes.push_back(r);
        seats.push_back({b, "row", marker_in(b, "SeatRower", ROW_SEAT), 0.0f, 0.47f});
        // The passenger is turned half round by PI, facing the opposite way to the rower.
        seats.push_back({b, "boat_sit", marker_in(b, "SeatPassenger", {0.0f, 0.32f, -0.66f}), PI, 0.47f});
    }

    // The AI pedal boats; near the terrace the first four keep close to it.
    const glm::vec2 pc[PEDAL_COUNT] = {{60, -40}, {-110, 60}, {170, 60}, {-40, -160}, {230, 250}, {90, 170}};
    const glm::vec2 pr[PEDAL_COUNT] = {{90, 60}, {70, 100}, {110, 70}, {80, 55}, {70, 60}, {60, 85}};
    const glm::vec4 terrace[4] = {{42, -34, 26, 15}, {58, 30, 30, 18}, {92, -8, 40, 24}, {125, 62, 44, 30}};
    for (int i = 0; i < PEDAL_COUNT; ++i) {
        const std::string kind = PedalBoat::KINDS[size_t(i % 3)];
        Route r;
        r.center = lake_center + pc[i];
        r.radius = pr[i];
        if (near && i < 4) {
            const glm::vec2 out = unit(lake_center - near_spot), side = turn(out, PI / 2.0f);
            const glm::vec4 t = terrace[i];
            // x and y of a terrace entry are metres from the near spot, outward over the lake and
            // sideways. This keeps the first four boats in front of the terrace whichever way it
            // faces.
            r.center = near_spot + out * t.x + side * t.y;
            // A route's ellipse stays aligned with x and z, so its half-axes, z along side and w
            // along out, are blended by the angle of side. With side along x the radii are (z, w);
            // a quarter turn on they are (w, z).
            const float a = std::atan2(side.y, side.x);
            r.radius = {std::fabs(std::cos(a)) * t.z + std::fabs(std::sin(a)) * t.w,
                        std::fabs(std::sin(a)) * t.z + std::fabs(std::cos(a)) * t.w};
        }
        // Drawn before the model is made, so a missing pedal boat does not change the random
        // values of the boats after it.
        r.speed = float(_rng.randf_range(0.7, 1.1));
        r.angle = float(_rng.randf_range(0.0, 2.0 * PI));
        r.angular_speed = r.speed / std::max((r.radius.x + r.radius.y) * 0.5f, 1.0f) * (i % 2 ? -1.0f : 1.0f);
        std::unique_ptr<PedalBoat> pb = PedalBoat::make(kind);
        // A missing model leaves the boat out, and nobody sits on an unseen deck.
        if (!pb) continue;
        pb->set_name("PedalBoat" + std::to_string(i + 1));
        // The seats are read before the pointer is moved into the tree, since pb is empty
        // afterwards.
        const std::array<glm::vec3, 2> at = pb->seats();
        auto* b = static_cast<Node3D*>(add_child(std::move(pb)));
        // Boat, kind and route are added together, and after the check for a missing model.
        // Skipping one of them would shift the shared index for the boats that follow.
        ai_boats.push_back(b);
        pedal_boats.push_back(b);
        ai_kinds.push_back(kind);
        routes.push_back(r);
        for (const glm::vec3& s : at)
            seats.push_back({b, "pedal", s, 0.0f, PedalBoat::SEAT_Y - PedalBoat::DECK_Y});
    }
    // Start every AI boat on its route at once, so none is seen at the origin.
    _update_ai(0.0f, 0.0);
}

// --- every frame

Boats::Rowing Boats::read_controls() const {
    // Outside a scene tree the controls are zero. Actions that are not defined count as released,
    // and opposite keys held together cancel out.
    Rowing in;
    SceneTree* t = tree();
    if (!t) return in;
    const Input& input = t->input();
    auto held = [&input](const char* a) { return input.has_action(a) && input.is_action_pressed(a); };
    in.thrust = (held("accelerate") ? 1.0f : 0.0f) - (held("brake") ? 1.0f : 0.0f);
    in.steer = (held("steer_left") ? 1.0f : 0.0f) - (held("steer_right") ? 1.0f : 0.0f);
    return in;
}

void Boats::update(float dt, double t) { update(dt, t, player_active ? read_controls() : Rowing{}); }

glm::vec3 Boats::_eye() const {
    if (eye) return eye();
    return player_boat ? player_boat->global_position() : glm::vec3(lake_center.x, water_y, lake_center.y);
}

// Tells whether AI boat i should pause on its route this frame. Positions of boats listed before
// it are already this frame's, because _update_ai goes through them in order.
bool Boats::_held(size_t i, const glm::vec2& next) const {
    const glm::vec3 here3 = ai_boats[i]->position();
    const glm::vec2 here(here3.x, here3.z);
    if (player_boat) {
        const glm::vec3 pp = player_boat->position();
        // Closeness to the player's boat holds an AI boat whichever way it is heading.
        if (glm::length(here - glm::vec2(pp.x, pp.z)) < AI_PLAYER_SEPARATION) return true;
    }
    // Of two AI boats too close, the one listed first goes on; the other waits
    // only while its own step would take it nearer.
    for (size_t j = 0; j < i; ++j) {
        const glm::vec3 o3 = ai_boats[j]->position();
        const glm::vec2 o(o3.x, o3.z);
        const float d = glm::length(here - o);
        // At 8 m apart, a step that leaves 7.9 m is held back and one that leaves 8.1 m is
        // allowed, so boats that have come too close can still part.
        if (d < AI_AI_SEPARATION && glm::length(next - o) < d) return true;
    }
    return false;
}

void Boats::_update_ai(float dt, double t) {
    for (size_t i = 0; i < ai_boats.size(); ++i) {
        Route& r = routes[i];
        // A point of the ellipse over land is drawn in toward the lake's centre, to
        // the first water met coming in from it (then refined by halving), so a boat
        // glides along the shore instead of jumping a long way in at once.
        auto point = [this, &r](float angle) {
            const glm::vec2 p = r.center + glm::vec2(std::cos(angle) * r.radius.x, std::sin(angle) * r.radius.y);
            if (on_lake(p.x, p.y)) return p;
            const float len = glm::length(p - lake_center);
            // A point on the lake's centre has no direction inward, and dividing by this length
            // would give NaN.
            if (len < 1e-3f) return p;
            const glm::vec2 in = (lake_center - p) / len;
            // off is the last distance known to be over land and on the nearest known to be over
            // water. If the search meets no water, on stays at the full length and the result is
            // the lake's centre or close to it.
            float off = 0.0f, on = len;
            for (float d = 2.0f; d < len; d += 2.0f) {
                const glm::vec2 q = p + in * d;
                if (on_lake(q.x, q.y)) {
                    on = d;
                    break;
                }
                off = d;
            }
            // Six halvings narrow the 2 m gap to about 3 cm, which keeps the boat from visibly
            // hopping between the search steps.
            for (int k = 0; k < 6; ++k) {
                const float mid = 0.5f * (off + on);
                const glm::vec2 q = p + in * mid;
                (on_lake(q.x, q.y) ? on : off) = mid;
            }
            return p + in * on;
        };
        const float next_angle = r.angle + r.angular_speed * dt;
        // With a dt of zero the boat is set straight onto its route point, without the waiting or
        // the speed limit below. The call at the end of build relies on this.
        const bool first = dt <= 0.0f;
        if (first || !_held(i, point(next_angle))) r.angle = next_angle;
        glm::vec2 p = point(r.angle);
        // Where the shore turns the route sharply the drawn-in point can slide fast;
        // the boat follows it at no more than a few times its own speed.
        if (!first) {
            const glm::vec3 at = ai_boats[i]->position();
            const glm::vec2 here(at.x, at.z);
            const glm::vec2 step = p - here;
            // At 2 m/s the limit is 6 m/s, or 0.6 m in a frame of 0.1 s. Slow pedal boats get the
            // floor of 4 m/s.
            const float most = std::max(3.0f * r.speed, 4.0f) * dt;
            const float len = glm::length(step);
            // Asks for less depth than on_lake does, so a boat can cross a shallow patch between
            // two good route points without stopping.
            auto afloat = [this](glm::vec2 q) { return in_bounds(q.x, q.y, 8.0f) && _bed(q.x, q.y) < water_y - AI_MIN_DEPTH; };
            const glm::vec2 q = len > most ? here + step * (most / len) : p;
            // Over a shallow patch on the way it still floats; a spit of land in the
            // way is slid along (x alone, then z alone) or waited out, never crossed.
            if (afloat(q))
                p = q;
            else if (afloat({q.x, here.y}))
                p = {q.x, here.y};
            else if (afloat({here.x, q.y}))
                p = {here.x, q.y};
            else
                p = here;
        }
        // The tangent in the direction of travel.
        const float sgn = r.angular_speed < 0.0f ? -1.0f : 1.0f;
        // The derivative of the ellipse point by its angle, with the sign flipped for boats going
        // the other way. The heading follows the ellipse even while the boat slides along a shore.
        const glm::vec2 tan(-std::sin(r.angle) * r.radius.x * sgn, std::cos(r.angle) * r.radius.y * sgn);
        r.yaw = yaw_of(tan);
        // The zero height is a placeholder that _bob replaces on the next line.
        ai_boats[i]->set_position({p.x, 0.0f, p.y});
        _bob(ai_boats[i], r.yaw, t, ai_kinds[i] == "row");
    }
}

// Sets height and rotation outright from x, z, the time and the yaw, adding nothing to the old
// values, so repeated calls do not drift.
void Boats::_bob(Node3D* n, float yaw, double t, bool row) const {
    const glm::vec3 p = n->position();
    const float tt = float(t);
    // A swell of 0 leaves the lake flat, and the cap of 4 limits how far rough weather can lift
    // and tip the boats.
    const float sw = std::clamp(swell, 0.0f, 4.0f);
    const glm::vec2 tilt = Waves::tilt(p.x, p.z, tt) * sw;
    n->set_position({p.x, water_y + (row ? 0.06f : 0.0f) + Waves::height(p.x, p.z, tt) * sw, p.z});
    // The slope along z pitches the boat and the slope along x rolls it, both softened to 0.6 of
    // the wave's own tilt.
    n->set_rotation_euler({0.6f * tilt.y, yaw, -0.6f * tilt.x});
}

void Boats::update(float dt, double t, const Rowing& in) {
    // A NaN or negative frame time would spoil angles, speeds and positions that carry over to
    // later frames, so such a frame is skipped whole.
    if (!_built || !std::isfinite(dt) || dt < 0.0f) return;
    _update_ai(dt, t);

    _ripple_t -= dt;
    if (_ripple_t <= 0.0f) {
        // The timer restarts from 0.45 s however late the frame was, so a long frame leaves one
        // ring and not a burst. The boats take turns: with all eleven present, each has its turn
        // about every 5 s.
        _ripple_t = 0.45f;
        if (ripple && !ai_boats.empty()) {
            _ripple_next %= ai_boats.size();
            Node3D* b = ai_boats[_ripple_next++];
            // _ripple_next has already moved on, so the boat just picked is at the index before
            // it.
            const float yaw = routes[_ripple_next - 1].yaw;
            // The bow points along (-sin yaw, -cos yaw); taking 1.4 m of that away puts the ring
            // behind the boat's middle.
            const glm::vec3 at = b->position() - glm::vec3(-std::sin(yaw), 0.0f, -std::cos(yaw)) * 1.4f;
            if (flat(at, _eye()) < 160.0f) ripple(at, 0.55f);
        }
    }

    if (!player_boat) return;
    if (player_active) _update_player_rowing(dt, in);
    if (hire.empty()) {
        _bob(player_boat, player_yaw, t, true);
        return;
    }
    for (size_t i = 0; i < hire.size(); ++i) {
        // The steered heading is copied back to the hire record, so the boat keeps it after the
        // player leaves, and board picks it up again.
        if (int(i) == active_hire) hire[i].yaw = player_yaw;
        _bob(hire[i].node, hire[i].yaw, t, hire[i].kind == "row");
    }
}

void Boats::_update_player_rowing(float dt, const Rowing& in) {
    const float thrust = std::clamp(in.thrust, -1.0f, 1.0f);
    const float target = thrust > 0.0f ? PLAYER_FORWARD_SPEED : thrust < 0.0f ? PLAYER_BACK_SPEED : 0.0f;
    const float step = PLAYER_ACCEL * dt;
    // Moves toward the target by at most one step and stops exactly on it, which is what lets the
    // later comparison with 0 work. From rest to full speed takes about 2.1 s.
    player_speed = player_speed < target ? std::min(target, player_speed + step) : std::max(target, player_speed - step);
    const float steer = std::clamp(in.steer, -1.0f, 1.0f);
    // Turning works even at rest, at 0.4 of the rate, and grows to 1.4 at full speed: 0.28 to 0.98
    // radians per second.
    player_yaw += steer * PLAYER_YAW_RATE * (0.4f + std::min(std::fabs(player_speed) / PLAYER_FORWARD_SPEED, 1.0f)) * dt;
    if (player_speed == 0.0f) return;
    const glm::vec3 p = player_boat->position();
    const glm::vec3 move = glm::vec3(-std::sin(player_yaw), 0.0f, -std::cos(player_yaw)) * (player_speed * dt);
    // If the full step would leave deep enough water, the x part alone is tried, then the z part,
    // so the boat slides along a shore. With all three blocked it loses its speed and stays put.
    if (can_float(p.x + move.x, p.z + move.z)) {
        player_boat->set_position(p + move);
    } else if (can_float(p.x + move.x, p.z)) {
        player_boat->set_position({p.x + move.x, p.y, p.z});
    } else if (can_float(p.x, p.z + move.z)) {
        player_boat->set_position({p.x, p.y, p.z + move.z});
    } else {
        player_speed = 0.0f;
    }
}

// --- hire, boarding, stepping ashore

int Boats::hire_near(const glm::vec3& p) const {
    int best = -1;
    float best_d = 1e9f;
    for (size_t i = 0; i < hire.size(); ++i) {
        const Hire& h = hire[i];
        const glm::vec3 at = h.node->position();
        const float d = flat(p, at);
        // Either the person stands by the boat, or the boat is still at its mooring and the person
        // is at its landing. The second case is needed because the shore point lies about 10 m
        // from the berth, beyond the 3.4 m reach.
        const bool ok = d < 3.4f || (flat(at, h.home) < 2.5f && flat(p, h.shore) < 4.0f);
        // Where several boats qualify, the one nearest to the person wins; on an exact tie the
        // earlier one stays.
        if (ok && d < best_d) {
            best = int(i);
            best_d = d;
        }
    }
    return best;
}

bool Boats::is_pedal() const {
    if (active_hire < 0 || active_hire >= int(hire.size())) return false;
    return hire[size_t(active_hire)].kind != "row";
}

// An index outside the list, such as the default -1, keeps the current boat and simply makes the
// player active again.
void Boats::board(int i) {
    if (i >= 0 && i < int(hire.size())) {
        active_hire = i;
        player_boat = hire[size_t(i)].node;
        // player_yaw has to be taken over here, because the next update writes it back into this
        // boat's record and would otherwise turn it to the previous boat's heading.
        player_yaw = hire[size_t(i)].yaw;
        player_speed = 0.0f;
    }
    player_active = true;
}

// With hire boats present the answer comes from hire_near. The rest serves a lone player boat,
// with the dock's shore point standing in for the landing.
bool Boats::can_board_from(const glm::vec3& p) const {
    if (!hire.empty()) return hire_near(p) >= 0;
    if (!player_boat) return false;
    const glm::vec3 b = player_boat->position();
    return flat(p, b) < 3.0f || (flat(b, dock_boat_pos) < 2.0f && flat(p, dock_shore_pos) < 3.0f);
}

// Returns the spot where the player should stand; the boat stays where it is. Sixteen rays are
// searched out to 60 m for the nearest bank, and the best one is then followed up to dry ground.
glm::vec3 Boats::disembark() {
    player_active = false;
    player_speed = 0.0f;
    if (!player_boat || !terrain) return dock_shore_pos;
    const glm::vec3 from = player_boat->position();
    int best_dir = -1;
    float best_r = 1e9f;
    for (int i = 0; i < 16; ++i) {
        const float a = float(i) * 2.0f * PI / 16.0f;
        const glm::vec2 d(std::cos(a), std::sin(a));
        for (float r = 2.0f; r <= 60.0f; r += 2.0f) {
            const glm::vec2 p = glm::vec2(from.x, from.z) + d * r;
            // Ground less than 0.2 m under the surface counts as the bank. The first such point
            // ends this ray, since anything further along it would be further away.
            if (terrain->ground_at(p.x, p.y) > water_y - 0.2f) {
                if (r < best_r) {
                    best_r = r;
                    best_dir = i;
                }
                break;
            }
        }
    }
    if (best_dir < 0) return dock_shore_pos;
    const float a = float(best_dir) * 2.0f * PI / 16.0f;
    const glm::vec2 d(std::cos(a), std::sin(a));
    // Goes on from the bank to ground at least 0.25 m above the lake, so the player is not left
    // standing in the shallows. If the ray has none within 60 m, the bank point itself is used.
    for (float r = best_r; r <= 60.0f; r += 2.0f) {
        const glm::vec2 p = glm::vec2(from.x, from.z) + d * r;
        if (terrain->ground_at(p.x, p.y) > water_y + 0.25f) return {p.x, terrain->height_at(p.x, p.y), p.y};
    }
    const glm::vec2 p = glm::vec2(from.x, from.z) + d * best_r;
    return {p.x, terrain->height_at(p.x, p.y), p.y};
}

// --- the people's poses, in their own figure's frame

PoseRecord Boats::row_pose(float row, const glm::vec3& origin) {
    // Laid out in the boat, then taken relative to where the figure sits.
    auto rel = [&origin](const glm::vec3& boat_local) { return boat_local - origin; };
    PoseRecord p;
    // Positions go through rel while angles do not. With the default origin of (0, 0.32, 0.15),
    // the hips come out at (0, 0.18, -0.05).
    p.hips = rel({0.0f, 0.5f, 0.1f});
    p.lean = 0.3f + 0.07f * row;
    p.curl = 0.18f;
    // The hands travel along z from -0.28 at row = -1 to -0.48 at row = 1, while the lean goes
    // from 0.23 to 0.37, so arms and back move together.
    p.hand_l = rel({-0.17f, 0.52f, -0.38f - 0.1f * row});
    p.hand_r = rel({0.17f, 0.52f, -0.38f - 0.1f * row});
    p.grip_l = p.grip_r = 0.7f;
    p.foot_l = rel({-0.11f, 0.06f, -0.48f});
    p.foot_r = rel({0.11f, 0.06f, -0.48f});
    p.toe_l = p.toe_r = 0.1f;
    p.knee_out = 0.25f;
    p.elbow_out = 0.4f;
    p.head_yaw = 0.0f;
    p.head_pitch = 0.05f;
    return p;
}

PoseRecord Boats::pedal_pose(float theta) {
    // The figure stands on the deck beneath its seat; the seat is sh above it.
    const float sh = PedalBoat::SEAT_Y - PedalBoat::DECK_Y;
    const float s = std::sin(theta), c = std::cos(theta);
    PoseRecord p;
    p.hips = glm::vec3(0.0f, sh + 0.085f, 0.05f);
    p.lean = -0.1f;
    p.curl = 0.1f;
    // The feet ride a circle of 0.07 m radius, half a turn apart: at theta = 0 the left is at z =
    // -0.51 and the right at -0.65. One full turn of the pedals is 2 PI.
    p.foot_l = {-0.13f, 0.19f + 0.07f * s, -0.58f + 0.07f * c};
    p.foot_r = {0.13f, 0.19f - 0.07f * s, -0.58f - 0.07f * c};
    p.knee_up = 0.6f;
    p.knee_out = 0.05f;
    p.hand_l = glm::vec3(-0.15f, sh + 0.19f, -0.24f);
    p.hand_r = glm::vec3(0.15f, sh + 0.19f, -0.26f);
    p.grip_l = p.grip_r = 0.3f;
    p.elbow_out = 0.2f;
    p.head_yaw = 0.0f;
    p.head_pitch = 0.04f;
    return p;
}

PoseRecord Boats::sit_pose() {
    // A passenger on a thwart: hips on the seat, feet on the boards, hands in the lap.
    PoseRecord p;
    // The origin here is the seat itself, so the hips lie just above 0 and the feet at -0.28. The
    // pose takes no phase and stays still.
    p.hips = glm::vec3(0.0f, 0.1f, 0.02f);
    p.lean = -0.05f;
    p.curl = 0.12f;
    p.foot_l = {-0.13f, -0.28f, -0.42f};
    p.foot_r = {0.13f, -0.28f, -0.42f};
    p.hand_l = glm::vec3(-0.14f, 0.22f, -0.28f);
    p.hand_r = glm::vec3(0.14f, 0.22f, -0.28f);
    p.grip_l = p.grip_r = 0.4f;
    p.knee_out = 0.12f;
    p.elbow_out = 0.25f;
    p.head_pitch = 0.02f;
    return p;
}

} // namespace hv
