#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node.h"
#include "game/economy/ShopCatalog.h"

namespace hv {

class DriverRig;
class Material;
class Node3D;

// What one figure wears: a jacket or vest, something on the head, glasses and
// a bag, each fitted to the figure's own body. The jacket is a shell baked for
// that character and skinned to the rig's own skeleton; hats and glasses are
// sized by the eyes, a bag by the depth of the chest (pushed out over a
// jacket). A worn hat clips the hair at its rim every frame.
class Wear : public Node {
public:
    using Look = std::map<std::string, ShopCatalog::Item>;
    static constexpr std::array<const char*, 4> SLOTS = {"jacket", "head", "eyes", "bag"};
    static constexpr float STD_EYE = 0.045f;
    static constexpr float STD_TRUNK = 0.595f;
    static constexpr float STD_DEPTH = 0.215f;
    static constexpr float SHELL_THICK = 0.0125f;
    static constexpr const char* WEAR_MODEL = "assets/wear/wear.glb";
    static constexpr const char* JACKET_SHADER = "assets/wear/jacket.frag.glsl";
    // Glasses beyond this distance are not drawn, hats and bags beyond four times it.
    static constexpr float SMALL_PIECE_M = 12.0f;

    struct Rim {
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
    };
    // The rim of each hat mesh, in the hat's own frame; a hat without a row clips nothing.
    static const std::map<std::string, Rim> RIMS;

    // Measures of one body, in its skeleton space at rest (the character faces +z).
    struct Fit {
        glm::vec3 eye_c{0.0f, 1.6f, 0.12f};
        float eye = 0.045f;
        float size = 1.0f;
        float chest_back = -0.1f;
        float chest_front = 0.12f;
        float bag_y = 1.35f;
    };

    explicit Wear(std::string name = "Wear") : Node(std::move(name)) {}

    // The rig's holder (made when missing), set to that character.
    static Wear* on(DriverRig* rig, const std::string& character_id);
    void set_look(const Look& look);
    std::string wearing(const std::string& slot) const;
    // The object shown for a slot, or null.
    Node3D* piece(const std::string& slot) const;
    static Fit fit(const std::string& character_id, DriverRig* rig);
    static std::shared_ptr<Material> cloth(const ShopCatalog::Item& item);
    // The one colour an item reads as from afar: a jacket's base cloth, a hat's
    // first tint, else the main surface of its mesh as baked (grey when none).
    static glm::vec3 colour_of(const ShopCatalog::Item& item);
    // Puts the hair's clipping plane at the worn hat's rim (or clears it).
    void update_hat_plane();
    void process(double dt) override;

    DriverRig* rig = nullptr;
    std::string character_id;

private:
    void _take_off(const std::string& slot);
    void _put_on(const std::string& slot, const ShopCatalog::Item& item);
    void _put_jacket(const ShopCatalog::Item& item);
    void _put_head_piece(const std::string& slot, const ShopCatalog::Item& item);
    void _put_bag(const ShopCatalog::Item& item);
    void _place_bag();
    Node3D* _holder_on(const std::string& slot, const std::string& bone, const ShopCatalog::Item& item);

    Look _worn;
    std::map<std::string, Node3D*> _pieces; // the object put on for each slot
    std::map<std::string, std::weak_ptr<void>> _alive;
    Node3D* _hat = nullptr;
    const Rim* _rim = nullptr;
};

} // namespace hv
