#pragma once
#include <array>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"

namespace hv {

// A pedal boat of the lake: a swan, a duck or a plain canopy boat, with two
// seats side by side on its deck. Forward is -z, the origin at the waterline.
class PedalBoat : public Node3D {
public:
    static constexpr std::array<const char*, 3> KINDS = {"swan", "duck", "classic"};
    // Seat height and deck height above the waterline.
    static constexpr float SEAT_Y = 0.57f;
    static constexpr float DECK_Y = 0.25f;
    // The two seat points on the deck, left then right (boat-local metres).
    static const std::array<glm::vec3, 2> SEATS;

    explicit PedalBoat(std::string name = "PedalBoat") : Node3D(std::move(name)) {}

    std::string kind = "swan";

    // The model file of a kind, in the models folder.
    static std::string model_path(const std::string& kind);
    // A new pedal boat of that kind with its model; null, with the warning
    // "PedalBoat: missing " and the path, when the model is not there (a boat
    // nobody can see must not float about with people on it).
    static std::unique_ptr<PedalBoat> make(const std::string& kind);
    // The seat points, from the model's "SeatL" / "SeatR" markers when it has them.
    std::array<glm::vec3, 2> seats() const { return _seats; }

private:
    std::array<glm::vec3, 2> _seats = SEATS;
};

} // namespace hv
