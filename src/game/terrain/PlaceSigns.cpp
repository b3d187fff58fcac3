/*
 * Loads named places and direction boards from a JSON file, stands their boards beside the road
 * and finds the next stop for a given road distance. Loading runs once: reading fills the lists,
 * board placement then records every board and its post footprints, and a last step turns the
 * records into instanced batches by stretch of road. Malformed entries are skipped with a count
 * and do not stop the load. The stops are kept in ascending distance, which the next-stop search
 * depends on. Without a road the places and stops are still filled, but no boards are put up.
 */
#include "game/terrain/PlaceSigns.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Vfs.h"
#include "engine/render/InstancedBatch.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "game/terrain/RoadFurniture.h"
#include "game/terrain/TerrainData.h"

namespace hv {

namespace {

using F = TerrainData::Field;

// Missing keys, values of another type and non-finite numbers all fail, so the caller can convert
// the value without further checks.
bool has_num(const json& o, const char* k) {
    auto it = o.find(k);
    return it != o.end() && it->is_number() && std::isfinite(it->get<double>());
}

bool has_str(const json& o, const char* k) {
    auto it = o.find(k);
    return it != o.end() && it->is_string();
}

// Names from the file are shown on maps and in the HUD: kept short.
std::string clip(std::string s) {
    if (s.size() > PlaceSigns::NAME_CHARS) s.resize(PlaceSigns::NAME_CHARS);
    return s;
}

// Only a picture among the game's own assets may be named by the file.
bool safe_atlas_path(const std::string& p) {
    // The prefix has 7 characters and the extension 4, so 11 is the shortest length that holds
    // both, and it keeps the subtraction below from wrapping around. The extension test is
    // case-sensitive.
    if (p.rfind("assets/", 0) != 0 || p.size() < 11 || p.size() > 200) return false;
    if (p.find("..") != std::string::npos || p.find('\\') != std::string::npos) return false;
    const std::string ext = p.substr(p.size() - 4);
    return ext == ".png" || ext == ".jpg";
}

glm::mat4 at(const glm::vec3& p) { return glm::translate(glm::mat4(1.0f), p); }

} // namespace

// Expects the terrain pointer to be set already, because each place takes its height from the
// ground. Bad entries are counted and skipped, and the result is true in every case.
bool PlaceSigns::_read(const json& doc) {
    credit = clip(Json::str(doc, "credit"));
    source = Json::str(doc, "source");
    if (source.size() > 200) source.resize(200);
    const json& atlas = Json::object(doc, "atlas");
    const std::string file = Json::str(atlas, "file");
    // The limits keep the grid at one cell or more, since _commit divides by both counts, and at
    // 64 * 256 = 16384 tiles at most.
    _cols = static_cast<int>(std::clamp<long long>(Json::integer(atlas, "cols", 1), 1, 64));
    _rows = static_cast<int>(std::clamp<long long>(Json::integer(atlas, "rows", 1), 1, 256));
    if (!safe_atlas_path(file))
        Log::warning("place signs: the board atlas path in places.json is refused");
    else if (Vfs::main().exists(file))
        _atlas = Texture::load(file);
    else
        Log::warning("place signs: missing board atlas " + file);

    int skipped = 0;
    // Starts far below any real distance so that the first stop passes the order test.
    float last = -1e30f;
    for (const json& e : Json::array(doc, "places")) {
        // Entries beyond the limit are dropped without being counted as skipped.
        if (places.size() >= MAX_PLACES) break;
        const bool ok = e.is_object() && has_str(e, "name") && has_str(e, "kind") && has_num(e, "x") &&
                        has_num(e, "z") && has_num(e, "dist_m") && has_num(e, "off_m") && e.contains("board") &&
                        e["board"].is_boolean() && has_str(e, "road");
        // The test of ok comes first, so the name is not looked up in an entry that is no object.
        if (!ok || Json::str(e, "name").empty()) {
            ++skipped;
            continue;
        }
        Place p;
        p.name = clip(Json::str(e, "name"));
        p.name_hi = clip(Json::str(e, "name_hi"));
        p.kind = clip(Json::str(e, "kind"));
        const float x = float(Json::finite(e, "x")), z = float(Json::finite(e, "z"));
        p.pos = {x, terrain ? terrain->ground_at(x, z) : 0.0f, z};
        p.dist_m = float(Json::finite(e, "dist_m"));
        p.off_m = float(Json::finite(e, "off_m"));
        p.board = e["board"].get<bool>();
        // Any road other than "main" is filed as "mall".
        p.road = Json::str(e, "road") == "main" ? "main" : "mall";
        // The board may stand elsewhere than the place itself. Without its own distance it uses
        // the place's.
        p.board_m = float(Json::finite(e, "board_m", p.dist_m));
        if (p.board) {
            const long long t = Json::integer(e, "tile", -1);
            // The next-stop lookup walks the stops in road order; a stop out of
            // order, or without a tile of the atlas, would name the wrong place.
            if (!e.contains("tile") || !e["tile"].is_number_integer() || t < 0 || t >= _cols * _rows ||
                p.dist_m < last) {
                ++skipped;
                continue;
            }
            p.tile = int(t);
            // Only accepted stops move the mark. After stops at 1000 and 3000 one at 2000 is
            // skipped, while a second one at 3000 passes. Places without a board are exempt from
            // the order.
            last = p.dist_m;
        }
        places.push_back(p);
    }
    for (const json& e : Json::array(doc, "direction_boards")) {
        if (!e.is_object() || !has_str(e, "key") || !has_num(e, "dist_m") || !e.contains("tile") ||
            !e["tile"].is_number_integer() || !e.contains("lines") || !e["lines"].is_array()) {
            ++skipped;
            continue;
        }
        const long long t = e["tile"].get<long long>();
        if (t < 0 || t >= _cols * _rows) {
            ++skipped;
            continue;
        }
        DirectionBoard b;
        b.key = clip(Json::str(e, "key"));
        b.dist_m = float(Json::finite(e, "dist_m"));
        // A malformed pair is left out while the board itself is kept.
        for (const json& l : e["lines"])
            if (l.is_array() && l.size() == 2 && l[0].is_string() && l[1].is_string())
                b.lines.push_back({clip(l[0].get<std::string>()), clip(l[1].get<std::string>())});
        // Its tile is kept with the board it puts up.
        b.pos = glm::vec3(float(t));
        direction_boards.push_back(b);
    }
    if (skipped > 0) Log::warning(strf("place signs: %d entries of places.json skipped", skipped));
    return true;
}

void PlaceSigns::build(RoadFurniture* p_rf, const TerrainData* p_terrain, const std::string& path) {
    if (_built) return;
    // Set before the file is looked at, so a missing or unreadable file is not tried again by a
    // later call.
    _built = true;
    rf = p_rf;
    // Must come before _read, which asks the terrain for ground heights.
    terrain = p_terrain;
    if (!Vfs::main().exists(path)) {
        Log::warning("place signs: data/places.json missing");
        return;
    }
    std::string text;
    json doc;
    if (!Vfs::main().read(path, text) || !Json::parse(text, doc) || !doc.is_object()) {
        Log::warning("place signs: places.json unreadable");
        return;
    }
    _read(doc);

    _face = rf ? rf->retro_material("place_board_face", glm::vec4(1.0f), 0.55f, _atlas, false, true) : nullptr;
    _metal = Material::standard(glm::vec4(1.0f));
    // The grey back and the steel posts share one surface, so their colours have to come from the
    // vertices.
    _metal->vertex_color = true;
    _metal->roughness = 0.55f;
    _metal->metallic = 0.5f;
    _metal->cast_shadow = false;

    const bool roads = rf && rf->total_length > 0.0f;
    for (Place& p : places) {
        if (!p.board) continue;
        if (roads) {
            const int i = _section_for(p);
            // Each stop gets a board on either side of the road, one for each direction of travel.
            // sign_pos keeps the one that faces the climbers.
            p.sign_pos = _board(p.tile, i, -1, true);
            _board(p.tile, i, 1, false);
        }
        // Copied after the boards are placed, so that the stop carries its sign position too.
        stops.push_back(p);
    }
    if (roads)
        for (DirectionBoard& b : direction_boards) {
            // The tile has to be read before pos is overwritten with the real position on the next
            // line. Tile numbers stay below 16384, which a float holds exactly.
            const int tile = int(b.pos.x);
            b.pos = _board(tile, rf->main_index(b.dist_m), -1, true, 2.4f);
        }
    _commit();
    int named = 0;
    for (const Place& p : places)
        named += p.board ? 1 : 0;
    Log::info(strf("place signs: %zu places, %d named on boards, %d boards (%s)", places.size(), named, board_count,
                   source.c_str()));
}

// A place on the main road goes by its board distance. Any other takes the mall section nearest to
// it on the ground plane, or a main road section by distance if there is no mall or no terrain.
int PlaceSigns::_section_for(const Place& p) const {
    if (p.road == "main") return rf->main_index(p.board_m);
    auto it = rf->_starts.find("mall");
    if (it == rf->_starts.end() || !terrain) return rf->main_index(p.dist_m);
    const int first = it->second.first, count = it->second.second;
    int best = first;
    float best_d = 1e30f;
    for (int i = first; i < first + count; ++i) {
        const float* s = terrain->section(i);
        const float dx = s[F::CX] - p.pos.x, dz = s[F::CZ] - p.pos.z;
        // Squared distances are enough to find the nearest section and spare the square root.
        const float d = dx * dx + dz * dz;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    // Keeps the board two sections away from either end of the mall: with first = 100 and count =
    // 10 the range is 102 to 107. Shorter malls are left alone.
    if (count >= 6) best = std::clamp(best, first + 2, first + count - 3);
    return best;
}

// Records one board, adds its posts to the road solids and returns its foot point. It needs a
// valid rf, which build checks before calling it.
glm::vec3 PlaceSigns::_board(int tile, int i, int side, bool climbers, float beyond) {
    const glm::vec3 p = rf->side_point(i, side, beyond);
    const glm::vec3 d = rf->dir_at(i), right = rf->_right(i);
    // The face looks against the traffic it is meant for. The sideways term turns it a little
    // toward the road from either side, by about 10 degrees for unit vectors.
    const glm::vec3 face = (climbers ? -d : d) - right * float(side) * 0.18f;
    boards.push_back({p, RoadFurniture::yaw_toward(face), tile});
    const float yaw = boards.back().yaw;
    // The posts' footprints join the road furniture's solids.
    const glm::vec3 x_axis(std::cos(yaw), 0.0f, -std::sin(yaw)), z_axis(std::sin(yaw), 0.0f, std::cos(yaw));
    // The offsets 0.85 and 0.06 repeat those of the post meshes in _commit. Both places must
    // change together, or the solids no longer match the drawn posts.
    for (float sx : {-0.85f, 0.85f}) {
        const glm::vec3 post = p + x_axis * sx - z_axis * 0.06f;
        rf->solids.push_back({post.x, post.z, 0.12f});
    }
    ++board_count;
    return p;
}

void PlaceSigns::_commit() {
    if (boards.empty() || !rf) return;
    // One mesh for every board: the face (its tile comes with each instance),
    // then the grey back and the two steel posts in one vertex-coloured surface.
    auto face_mesh = RoadFurniture::face_quad(BOARD_W, BOARD_H, false, {0.0f, 0.0f, 1.0f, 1.0f});
    auto quad_back = RoadFurniture::face_quad(BOARD_W, BOARD_H, true, {0.0f, 0.0f, 1.0f, 1.0f});
    std::vector<RoadFurniture::Part> metal_parts = {
        {quad_back, at({0, CENTRE_Y, -0.012f}), {0.36f, 0.38f, 0.40f, 1.0f}, "back"}};
    // A cylinder is centred on its origin, so lifting it by half its length puts the foot at
    // ground level and the top half a unit above the middle of the board.
    for (float x : {-0.85f, 0.85f})
        metal_parts.push_back({Primitives::cylinder(0.05f, 0.05f, CENTRE_Y + 0.5f, 8),
                               at({x, (CENTRE_Y + 0.5f) * 0.5f, -0.06f}),
                               {0.42f, 0.44f, 0.46f, 1.0f},
                               "back"});
    RoadFurniture::Kind metal = rf->_merge(metal_parts, FAR);
    if (metal.surfaces.empty()) return;
    // The face sits 0.012 in front of the board's plane and the back 0.012 behind it, so the two
    // surfaces do not flicker through each other.
    const glm::mat4 face_at = at({0, CENTRE_Y, 0.012f});

    const float tw = 1.0f / float(_cols), th = 1.0f / float(_rows);
    // Holds pointers into boards, so that list must not grow until the batches are filled.
    std::map<int, std::vector<const Board*>> chunks;
    for (const Board& b : boards) {
        float filing = 0.0f;
        if (terrain) {
            auto near = terrain->nearest_road(b.pos.x, b.pos.z);
            if (near) {
                filing = terrain->section(near->index)[F::DIST];
                auto mall = rf->_starts.find("mall");
                // Mall sections are numbered from the mall's start onward. The added offset files
                // them apart from main road sections that have similar distances.
                if (mall != rf->_starts.end() && near->index >= mall->second.first)
                    filing += RoadFurniture::MALL_FILING;
            }
        }
        chunks[RoadFurniture::chunk_of(filing)].push_back(&b);
    }
    for (const auto& c : chunks) {
        // The first board of a chunk serves as the batch origin, and the instances are stored
        // relative to it.
        const glm::vec3 origin = c.second.front()->pos;
        float reach = 0.0f;
        for (const Board* b : c.second)
            reach = std::max(reach, glm::distance(origin, b->pos));
        auto make = [&](const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> mat,
                        const glm::mat4& local) {
            auto* batch = add<InstancedBatch>(name, mesh);
            batch->set_material(mat);
            batch->set_position(origin);
            batch->set_cast_shadow(false);
            // The range is measured from the batch and not from each board. Adding the distance of
            // the farthest board means that a viewer within FAR of any board is also within range
            // of the batch.
            batch->set_visibility_range(0.0f, FAR + reach);
            batch->set_instance_count(c.second.size());
            for (size_t i = 0; i < c.second.size(); ++i) {
                const Board& b = *c.second[i];
                InstancedBatch::Instance inst;
                // Applied from right to left: first the part's own offset, then the turn about the
                // vertical, then the move to the board's place in the chunk.
                inst.transform = at(b.pos - origin) * glm::rotate(glm::mat4(1.0f), b.yaw, glm::vec3(0, 1, 0)) * local;
                const int col = b.tile % _cols, row = b.tile / _cols;
                // Offset and size of the tile within the atlas. With 4 columns and 8 rows, tile 13
                // is column 1, row 3, which gives (0.25, 0.375, 0.25, 0.125).
                inst.custom = {float(col) * tw, float(row) * th, tw, th};
                batch->set_instance(i, inst);
            }
        };
        make("place_board_face_" + std::to_string(c.first), face_mesh, _face, face_at);
        // The metal parts already carry their offsets inside the merged mesh, so this batch needs
        // no local transform.
        make("place_board_" + std::to_string(c.first), metal.surfaces.front().mesh, _metal, glm::mat4(1.0f));
    }
}

// Returns the first stop more than AHEAD_M ahead, which is the nearest one because the stops
// ascend. The distance is converted to thousands: a stop 2500 ahead gives 2.5. Past the last stop,
// or for a non-finite distance, there is no result.
std::optional<PlaceSigns::NextPlace> PlaceSigns::next_place(float road_dist) const {
    if (!std::isfinite(road_dist)) return std::nullopt;
    for (const Place& s : stops)
        if (s.dist_m > road_dist + AHEAD_M) return NextPlace{s.name, s.name_hi, (s.dist_m - road_dist) / 1000.0f};
    return std::nullopt;
}

} // namespace hv
