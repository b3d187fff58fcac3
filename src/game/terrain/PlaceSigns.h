#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/core/Node3D.h"

namespace hv {

class Material;
class RoadFurniture;
class TerrainData;
class Texture;

// The named places of places.json: every place record, the named stops with
// their two boards (one for climbers, one for descenders), the direction boards,
// and which stop comes next for a distance along the road. The boards' pictures
// (Devanagari above English) are tiles of the baked board atlas; all boards of
// a 400 m stretch draw as one batch, each instance carrying its tile.
class PlaceSigns : public Node3D {
public:
    static constexpr const char* DATA = "data/places.json";
    static constexpr float BOARD_W = 2.6f;
    static constexpr float BOARD_H = 1.3f;
    static constexpr float CENTRE_Y = 2.45f;
    static constexpr float FAR = 380.0f;
    static constexpr float AHEAD_M = 40.0f;
    static constexpr size_t NAME_CHARS = 60;
    static constexpr size_t MAX_PLACES = 500;

    struct Place {
        std::string name;
        std::string name_hi;
        std::string kind;
        glm::vec3 pos{0.0f};
        float dist_m = 0.0f;
        float off_m = 0.0f;
        bool board = false;
        std::string road = "main";
        float board_m = 0.0f;
        int tile = -1;
        glm::vec3 sign_pos{0.0f}; // the climbers' board, for a named stop
    };
    struct DirectionBoard {
        std::string key;
        float dist_m = 0.0f;
        glm::vec3 pos{0.0f};
        std::vector<std::pair<std::string, std::string>> lines;
    };
    struct NextPlace {
        std::string name;
        std::string name_hi;
        float km = 0.0f;
    };
    // One board as it stands: its foot, the way its front looks, its tile.
    struct Board {
        glm::vec3 pos{0.0f};
        float yaw = 0.0f;
        int tile = 0;
    };

    PlaceSigns() : Node3D("PlaceSigns") {}

    std::vector<Place> places;
    std::vector<Place> stops;
    std::vector<DirectionBoard> direction_boards;
    std::vector<Board> boards;
    std::string credit, source;
    int board_count = 0;
    RoadFurniture* rf = nullptr;
    const TerrainData* terrain = nullptr;

    void build(RoadFurniture* p_rf, const TerrainData* p_terrain, const std::string& path = DATA);
    // The nearest named stop more than 40 m ahead of road_dist; none past the last.
    std::optional<NextPlace> next_place(float road_dist) const;
    // The board atlas (one tile per stop, Devanagari over Latin) and its grid.
    std::shared_ptr<Texture> atlas() const { return _atlas; }
    int atlas_cols() const { return _cols; }
    int atlas_rows() const { return _rows; }

private:
    bool _read(const json& doc);
    int _section_for(const Place& p) const;
    glm::vec3 _board(int tile, int i, int side, bool climbers, float beyond = 2.0f);
    void _commit();

    int _cols = 1, _rows = 1;
    std::shared_ptr<Texture> _atlas;
    std::shared_ptr<Material> _face;
    std::shared_ptr<Material> _metal;
    bool _built = false;
};

} // namespace hv
