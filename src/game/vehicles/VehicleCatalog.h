#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

class Model;

// The five models the player's car and bike can wear, and the rules that tie a
// model file to the game. Handling depends on the slot only, so buying another
// model changes looks, sound and fittings but never how the vehicle drives.
class VehicleCatalog {
public:
    // The rider's seated posture on a bike; `present` is false on the cars.
    struct Ride {
        bool present = false;
        float lean = 0.36f;
        float curl = 0.34f;
        float knee = 0.3f;
        float head = 0.42f;
        float elbow = 0.55f;
        float ground_x = -0.3f;
    };

    struct Plate {
        glm::vec2 size{0.0f};
        glm::vec3 pos{0.0f};
        float tilt = 0.0f;
        float depth = 0.0f;
    };

    struct FlagString {
        glm::vec3 a{0.0f};
        glm::vec3 b{0.0f};
        int count = 0;
        std::string host;
    };

    struct Row {
        std::string id;
        std::string slot;
        std::string file;
        std::string name;
        std::string blurb;
        std::string short_name; // the "short" column
        float pitch = 1.0f;
        Plate plate;
        glm::vec3 rack{0.0f};
        glm::vec3 rack_scale{1.0f};
        glm::vec3 flag{0.0f};
        FlagString string;
        glm::vec2 glow{0.0f};
        Ride ride;
    };

    static constexpr const char* DIR = "assets/models/";
    // Handling wheelbase per slot, used in place of the model's own axle distance.
    static const std::map<std::string, float> KIN_WHEELBASE;
    static const std::map<std::string, Row> MODELS;

    // The row of `model_id`, or the SUV's row for an id the table lacks.
    static const Row& spec(const std::string& model_id);
    static std::string default_for(const std::string& slot);
    static float kin_wheelbase(const std::string& slot);
    // The model a garage item puts on; empty for anything that is not a vehicle item.
    static std::string model_of_item(const std::string& item_id);
    // The loaded model file of the id's row, ready to instance; null when the file is missing.
    static std::shared_ptr<Model> scene(const std::string& model_id);

    // Position, relative to `root`, of the first object named `name` below it
    // (depth first, child order); `fallback` when there is none.
    static glm::vec3 marker(const Node* root, const std::string& name, const glm::vec3& fallback = glm::vec3(0.0f));
    // Transform of `node` relative to `root` (root excluded; nodes without a place are passed over).
    static glm::mat4 node_xf(const Node* root, const Node* node);
    // The first object named `name` below `root`, depth first in child order.
    static Node* find_below(const Node* root, const std::string& name);
};

} // namespace hv
