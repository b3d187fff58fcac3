#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/core/Node3D.h"

namespace hv {

class Material;
class TerrainData;

// The roads drawn from the baked sections: one ribbon per road, seven vertices
// across, laid on the cambered bed with its outer strip tucked under the ground
// and an apron at each end running down into it (its two rows follow the
// sections' rows in the mesh), and steel guardrails with posts along the hairpins.
class RoadView : public Node3D {
public:
    static constexpr float LIFT = 0.03f;
    static constexpr float OVERLAP = 0.45f;
    // How far past its first and last section a ribbon runs down to the ground,
    // so a road's end meets the ground the bake lowered under it.
    static constexpr float END_APRON = 4.0f;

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

    std::vector<std::shared_ptr<Material>> _materials;
};

} // namespace hv
