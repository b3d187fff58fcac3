#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"

namespace hv {

// The ground of the whole world: one square height grid and the baked surface of
// both roads. Everything that stands, drives or walks asks it; the queries only
// read, so one object is shared by the whole game for the whole run.
class TerrainData {
public:
    static constexpr int GRID = 901;
    static constexpr float WORLD_W = 24300.0f;
    static constexpr float WORLD_D = 27800.0f;
    static constexpr float CELL_X = WORLD_W / (GRID - 1);
    static constexpr float CELL_Z = WORLD_D / (GRID - 1);
    static constexpr float ROAD_CELL = 9.0f;
    static constexpr float ROAD_LIFT = 0.03f;
    static constexpr int VIEW_CHUNK = 30;
    static constexpr int VIEW_FINE = 4;
    // Render chunks per side of the world.
    static constexpr int CHUNKS = (GRID - 1) / VIEW_CHUNK;
    // Floats per road section record.
    static constexpr int SECTION_FLOATS = 11;
    // Heights a loaded file may hold: far beyond any real ground (and any test
    // world's made-up cliffs), yet small enough that no sum or product of heights can
    // overflow. Anything outside is a damaged or hostile file.
    static constexpr float MIN_ALTITUDE = -100000.0f;
    static constexpr float MAX_ALTITUDE = 100000.0f;
    // The largest road bake read at all (files are measured before they are read).
    static constexpr size_t MAX_ROAD_JSON_BYTES = 16u << 20;
    static constexpr size_t MAX_ROAD_BIN_BYTES = 64u << 20;
    // True for a finite point inside the world's extent.
    static bool inside_world(double x, double z) { return x >= 0.0 && x <= WORLD_W && z >= 0.0 && z <= WORLD_D; }
    static bool sane_altitude(double y) { return y >= MIN_ALTITUDE && y <= MAX_ALTITUDE; }

    // Float offsets inside one section record.
    enum Field {
        CX = 0,
        CZ = 1,
        TX = 2,
        TZ = 3,
        HW_LEFT = 4,
        HW_RIGHT = 5,
        CY = 6,
        RISE_LEFT = 7,
        RISE_RIGHT = 8,
        DIST = 9,
        RADIUS = 10,
    };

    struct NearestRoad {
        glm::vec3 pos{0.0f};
        glm::vec3 dir{0.0f, 0.0f, -1.0f};
        float dist = 0.0f;
        int index = 0;
    };

    // The refined-chunk map as an 8-bit single-channel image, one texel per chunk.
    struct FineTexture {
        int width = CHUNKS;
        int height = CHUNKS;
        std::vector<uint8_t> texels;
    };

    std::vector<float> heights;
    std::vector<float> road_sections;
    std::vector<float> road_grade;
    std::vector<int32_t> _sec_road;
    json road_meta = json::object();
    float road_cut = 8.5f;
    float road_shoulder = 1.6f;
    float road_step = 4.0f;

    // Both loaders take game paths ("data/heights.bin") read through the game's file system.
    bool load_heights(const std::string& path);
    bool load_road_surface(const std::string& json_path, const std::string& bin_path);

    static float sample_h(const std::vector<float>& grid, float x, float z);
    static glm::vec2 gradient_h(const std::vector<float>& grid, float x, float z);

    float drawn_h(float x, float z) const;
    float ground_at(float x, float z) const { return drawn_h(x, z); }
    bool on_road(float x, float z) const;
    float height_at(float x, float z) const;
    // The same answer as height_at by the plain search over each cell's list of
    // nearby sections (tests compare the two; height_at falls back on it).
    float height_at_unindexed(float x, float z) const;
    std::optional<NearestRoad> nearest_road(float x, float z) const;
    // Whether some section's centre lies closer than r to (x, z): the answer of
    // nearest_road's distance < r, from the cells round the point alone, so a
    // walker can ask it every frame.
    bool road_within(float x, float z, float r) const;
    glm::vec3 normal_at(float x, float z) const;
    float slope_at(float x, float z) const;
    const FineTexture& fine_texture() const;

    bool has_road_bake() const { return _baked; }
    int section_count() const { return static_cast<int>(road_sections.size() / SECTION_FLOATS); }
    const float* section(int i) const { return road_sections.data() + static_cast<size_t>(i) * SECTION_FLOATS; }
    bool chunk_refined(int cx, int cz) const;

private:
    using Cell = std::pair<int64_t, int64_t>;
    // Hash cell -> section indices. Open addressing over whole-cell pairs (no
    // packing of the two coordinates into one number).
    struct RoadHash {
        // 24 bytes: a slot is used exactly when it lists at least one section.
        struct Slot {
            Cell cell{0, 0};
            uint32_t start = 0, count = 0;
            bool used() const { return count > 0; }
        };
        // One entry: a section index filed under a cell, ordered by rank first.
        struct Entry {
            Cell cell;
            int rank;
            int index;
            bool operator<(const Entry& o) const {
                if (cell != o.cell) return cell < o.cell;
                if (rank != o.rank) return rank < o.rank;
                return index < o.index;
            }
        };
        std::vector<Slot> slots; // power-of-two size, at most half full
        std::vector<int> lists;
        void build(std::vector<Entry> entries);
        // The cell's section indices as [first, last), or an empty range.
        std::pair<const int*, const int*> find(const Cell& c) const;
        bool empty() const { return lists.empty(); }
        static uint64_t mix(const Cell& c);
    };

    static bool cell_of(float x, float z, Cell& out);
    // The height query's own small index: for each cell of the near hash, the
    // run of consecutive sections its list holds (or, where the list is not one
    // run, the list itself), found in an 8-byte slot keyed by the packed cell.
    // Together with the section centres kept apart (8 bytes a section) it stays
    // small enough to live in the processor's nearer caches.
    struct HeightSlot {
        uint32_t key = 0;
        uint32_t val = 0; // 0: empty
    };
    static constexpr uint32_t HS_LIST = 0x80000000u;
    static constexpr uint32_t HS_PLAIN = 0xFFFFFFFFu;
    static constexpr int64_t HS_BIAS = 16;
    // The high half of a 64-bit product: both coordinates reach the low bits the
    // table uses, so neighbouring cells spread and probes stay short.
    static uint32_t _hs_mix(uint32_t key) { return uint32_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32); }
    // What the height query reads of a section, 40 bytes in section order, so a
    // section and the neighbour it blends with share a cache line or two. The
    // links say, once for all, whether the section blends with the next (bit 0)
    // or the previous one (bit 1): same road and a sane gap between them.
    struct HeightSec {
        float cx, cz, tx, tz, hw_left, hw_right, cy, rise_left, rise_right;
        uint32_t links;
    };
    static constexpr uint32_t HL_NEXT = 1u, HL_PREV = 2u;
    void _build_height_index();
    // Drops from a cell's list the sections that cannot be the nearest anywhere
    // in the cell: each lies farther from all of the cell than another section
    // lies from any of it, with room to spare for rounding.
    std::vector<int> _height_candidates(const Cell& c, const int* first, const int* last) const;
    float _height_packed(int i, float x, float z) const;
    float _bed_packed(const HeightSec& s, float x, float z, float& g) const;
    float _height_on(int i, float x, float z) const;
    int _nearest_hashed(float x, float z) const;
    float _bed(int i, float x, float z, float g) const;
    // The bed of section i at (x, z); reads the ground (into g, once) only
    // beyond the shoulder, where the bed eases into it.
    float _bed_lazy(int i, float x, float z, float& g) const;
    void _flatten(const std::string& why);

    // Each cell's own sections, ascending.
    RoadHash _road_hash;
    // For each cell, the sections of the 3 x 3 cells around it in the order the
    // nearest-section search visits them, so a query makes one look-up, not nine.
    RoadHash _road_near;
    std::vector<HeightSlot> _hslots;
    std::vector<int32_t> _hlists;
    std::vector<HeightSec> _hsec;
    bool _hfast = false;
    std::vector<uint8_t> _fine;
    mutable std::unique_ptr<FineTexture> _fine_tex;
    bool _baked = false;
};

} // namespace hv
