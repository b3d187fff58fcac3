#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/core/Node3D.h"
#include "engine/render/Aabb.h"

namespace hv {

class Material;
class Mesh;
class MeshInstance;
class TerrainData;

// The roads drawn from the baked sections: one ribbon per road, seven vertices
// across, laid on the cambered bed with its outer strip tucked under the ground
// and an apron at each end running down into it (its two rows follow the
// sections' rows in the mesh), and steel guardrails with posts along the hairpins.
//
// Each road keeps its whole ribbon as one mesh and one material (the node
// "Road_<name>", which never draws itself), and draws it in pieces of
// PIECE_SECTIONS sections, each culled by its own bounds: a piece near the camera
// draws every row; farther away it draws coarser stand-ins that leave out rows
// where the ribbon runs straight, and beyond `group_from` the pieces of a
// stretch of GROUP_PIECES give way to one merged stand-in of the stretch. Every
// piece shares its road's material, so the wetness and every other road
// setting stay one switch.
class RoadView : public Node3D {
public:
    static constexpr float LIFT = 0.03f;
    static constexpr float OVERLAP = 0.45f;
    // How far past its first and last section a ribbon runs down to the ground,
    // so a road's end meets the ground the bake lowered under it.
    static constexpr float END_APRON = 4.0f;
    static constexpr int PIECE_SECTIONS = 64;
    static constexpr int GROUP_PIECES = 8;
    // How far (in metres) the rows of each stand-in may stray from the ribbon,
    // finest first; the last one is also the merged stretches'.
    static constexpr float LOD_TOLERANCE[3] = {0.2f, 0.8f, 3.0f};
    // Within this distance of its bounds a piece always draws every row.
    static constexpr float LOD_NEAR = 120.0f;

    // How far the two outer vertices of a section reach from its centre line.
    struct Reach {
        float left = 0.0f;
        float right = 0.0f;
    };

    // What the world found in guardrails.json.
    struct GuardrailFile {
        bool found = false;     // the file could be read
        bool is_object = false; // it held a JSON object
        json segments = json::array();
    };

    RoadView() : Node3D("RoadView") {}

    // Set by the world before `build`.
    const TerrainData* terrain = nullptr;

    void build();
    // Spans are guardrails.json "segments" records; answers how many were built.
    int build_guardrails(const json& segs);
    void set_wetness(float w);
    // The wetness the road materials draw with now (0 when there are none).
    float wetness() const;
    // The graphics detail: the pixels of height a stand-in may leave out on a
    // 720-line picture, and the distance from which whole stretches merge.
    void set_detail(float lod_pixels, float group_from);
    float lod_pixels() const { return _lod_pixels; }
    // How many pieces and merged stretches the ribbons were cut into.
    int piece_count() const { return int(_pieces.size()); }
    int group_count() const { return int(_groups.size()); }
    const std::vector<std::shared_ptr<Material>>& materials() const { return _materials; }

    // A section record's outer reach: the corridor plus the overlap, pulled in
    // on the inside of a tight bend (a bend radius of zero counts as a left bend).
    static Reach outer_reach(const float* section, float shoulder, float cut);
    // Reads guardrails.json; a missing file only warns, so the road furniture
    // and place boards can still be built without hairpin spans.
    static GuardrailFile read_guardrails(const std::string& path);

private:
    void _build_ribbon(int start, int count, float half, bool marked, const glm::vec3& asphalt,
                       const std::string& name);
    void _cut_into_pieces(MeshInstance* road, const Mesh& whole);

    struct Piece {
        MeshInstance* full = nullptr;
        std::vector<MeshInstance*> lods; // one per LOD_TOLERANCE
        int group = 0;
    };
    struct Group {
        MeshInstance* merged = nullptr;
        Aabb bounds;
    };
    void _apply_ranges();

    std::vector<std::shared_ptr<Material>> _materials;
    std::vector<Piece> _pieces;
    std::vector<Group> _groups;
    float _lod_pixels = 1.0f;
    float _group_from = 2500.0f;
};

} // namespace hv
