#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class Model;
class Mesh;
class Material;
class InstancedBatch;

// How the traffic is drawn: each kind's model merged into one body mesh and one
// wheel mesh, every vehicle of the kind an instance of those two. The body's
// surfaces keep their colours through their texture coordinates (a surface
// class and a packed colour), so a whole vehicle, paint, rider's jacket and
// glowing lamps included, is one instance of one draw; the paint comes as the
// instance colour, the jacket and the tail-lamp glow as its four floats.
class TrafficLook : public Node3D {
public:
    // The surface classes the shader tells apart.
    enum Surface { FIXED = 0, PAINT = 1, JACKET = 2, HEAD_LAMP = 3, TAIL_LAMP = 4 };
    static constexpr int KIND_COUNT = 19;

    struct KindMeshes {
        std::shared_ptr<Mesh> body;
        std::shared_ptr<Mesh> wheel;
        // Where each wheel sits in the model, at rest.
        std::vector<glm::mat4> wheels;
        // The head lamp the spot light hangs ahead of (the model's "HeadlightL", else "Headlight").
        glm::vec3 head_lamp{0.0f, 0.8f, -2.0f};
        bool has_head_lamp = false;
    };
    // One vehicle to draw this time.
    struct Item {
        int kind = 0;
        glm::mat4 xf{1.0f};
        glm::vec3 paint{1.0f};
        glm::vec3 jacket{1.0f};
        float tail_glow = 0.2f;
        float spin = 0.0f;
    };

    explicit TrafficLook(std::string name = "TrafficLook");
    ~TrafficLook() override;

    // A two-wheeler's rider is the model's part of this name (and its children).
    static constexpr const char* RIDER_PART = "RiderFigure";

    // Reads a kind's model; false (the kind draws nothing) when it holds no mesh.
    // Without the rider, a bike's figure is left out (a parked bike).
    // Each piece is a part of another model (and all under it) merged into the
    // body at its own place: a rack, or a rider borrowed for a riderless model.
    struct Piece {
        const Model* model = nullptr;
        std::string part;
        glm::mat4 at{1.0f};
        std::string skip; // surfaces of this material are left out ("" keeps all)
    };
    bool add_kind(int kind, const Model& model, bool with_rider = true, const std::vector<Piece>& pieces = {});
    // A kind of its own from every mesh under `root`'s add-on holders (the
    // "Extras" nodes the vehicle extras fit), in root's space: a bike's flags
    // drawn as one instance on the bike's own transform. False when there are none.
    bool add_extras_kind(int kind, const Node3D& root);
    // A kind of its own from the surfaces of one material in a model's part
    // (and all under it), in the part's frame moved so their bounds' centre is
    // the origin, drawn in the instance colour: a rider's helmet worn in any
    // colour. `centre` gets where that centre lay in the part's frame. False
    // when the part has no such surface.
    bool add_surface_kind(int kind, const Model& model, const std::string& part, const std::string& material,
                          glm::vec3* centre = nullptr);
    // Where those surfaces' bounds are centred in the part's frame; false when there are none.
    static bool surface_centre(const Model& model, const std::string& part, const std::string& material,
                               glm::vec3* centre);
    const KindMeshes& kind(int k) const { return _kinds[static_cast<size_t>(k)]; }
    bool has_kind(int k) const { return k >= 0 && k < KIND_COUNT && _kinds[static_cast<size_t>(k)].body; }

    // Replaces every instance with these vehicles.
    void show(const std::vector<Item>& items);
    // The head lamps' glow, one for all the traffic (lamps go on together).
    void set_head_glow(float glow);
    float head_glow() const;

    // The batches that exist (two per loaded kind).
    int batch_count() const;
    InstancedBatch* body_batch(int k) const { return _body[static_cast<size_t>(k)]; }
    InstancedBatch* wheel_batch(int k) const { return _wheel[static_cast<size_t>(k)]; }
    const std::shared_ptr<Material>& material() const { return _material; }

    // The packed colour a surface of this albedo carries in its second texture coordinate.
    static float pack_colour(const glm::vec3& c);
    static glm::vec3 unpack_colour(float packed);

private:
    // A kind drawn as one body mesh (no wheels), in its own batch.
    void _set_body_kind(int k, const std::shared_ptr<Mesh>& body, const std::shared_ptr<Material>& material);

    std::array<KindMeshes, KIND_COUNT> _kinds;
    std::array<InstancedBatch*, KIND_COUNT> _body{};
    std::array<InstancedBatch*, KIND_COUNT> _wheel{};
    std::shared_ptr<Material> _material;
    std::shared_ptr<Material> _extras_material;
};

} // namespace hv
