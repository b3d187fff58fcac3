#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Json.h"
#include "engine/core/Node3D.h"
#include "game/economy/ShopCatalog.h"

namespace hv {

class Material;
class Texture;

// Fits the garage's add-ons (carrier, flags, underglow) onto a vehicle model and
// keeps them moving. Every fitting lives under one holder child "Extras" (or an
// "ExtrasOn<part>" object inside a moving part), so a new look replaces the old
// one whole and a swapped-out model takes its add-ons with it.
class VehicleExtras {
public:
    class Holder : public Node3D {
    public:
        Holder() : Node3D("Extras") {}
        std::vector<std::shared_ptr<Material>> flag_mats;
        std::shared_ptr<Material> glow_mat;
        glm::vec3 glow_col{0.1f, 0.35f, 1.0f};
        bool glow_cycle = false;
    };

    // Removes the model's earlier add-ons and fits those of `look` ({"carrier",
    // "flag", "glow"}: shop item records or empty). Null, doing nothing, without a model.
    static Holder* apply(Node3D* model, const std::string& model_id, const json& look);
    // The look record of one shop item ({} for none): what `apply` reads of it.
    static json record(const ShopCatalog::Item& item);
    // Every frame: the speed for the flags' cloth, the darkness (0 day .. 1 night) for the glow.
    static void update(Node3D* model, float speed, float darkness);
    // The glow colour at a darkness: 30 % of the colour by day up to all of it at night.
    static glm::vec3 glow_colour(const glm::vec3& base, float darkness);
    // The rainbow glow's colour at a time: a full run through the hues every 8.33 s.
    static glm::vec3 cycle_colour(double msec);
    // The soft ground-glow ring, made once and shared (the village fires use it too).
    static std::shared_ptr<Texture> glow_texture();
};

} // namespace hv
