#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/places/RiderGroups.h"

namespace hv {

class DriverRig;
class Model;
struct PoseRecord;

// The people on the rider groups' bikes, seen close to: one of the first five
// riders' bodies for each rider, seated with its hands on the grips and its feet
// on the pegs, in a helmet and a jacket and now and then a pack. Farther off the
// bike's own rider figure stands in, so only the few nearest riders cost their
// body's draws. The world places the figures every frame on the bikes it draws.
class RiderFigures : public Node3D {
public:
    static constexpr float NEAR_M = 45.0f;
    static constexpr int MOST = 4;
    static constexpr int CHARACTERS = 5;
    // The hips sit this far above the seat.
    static constexpr float HIP_UP = 0.075f;
    static const char* const HELMETS[3];
    static const char* const JACKETS[7];
    static const char* const BAGS[5];

    struct Figure {
        DriverRig* rig = nullptr;
        std::string character;
        std::string helmet, jacket, bag; // shop items worn ("" for none)
        int kind = 0;                    // 0 motorbike, 1 scooter
    };
    // What the figures need of the game: the character ids in order, a loader
    // of a character's model by id, and the dressing of a rig (false: undressed).
    struct Source {
        std::vector<std::string> characters;
        std::function<std::shared_ptr<Model>(const std::string&)> model_of;
        std::function<bool(DriverRig*, const std::string& character, const std::vector<std::string>& items)> dress;
    };

    explicit RiderFigures(std::string name = "RiderFigures") : Node3D(std::move(name)) {}

    // One figure per rider of the groups, in group order (rider n = 4 × group +
    // index, its character the running count of riders mod CHARACTERS); all hidden.
    void build(const RiderGroups& groups, const Source& src);
    // Seats the figures of the nearest placed riders of the shown groups within
    // near_m of the eye (at most MOST) on their bikes, hides every other one, and
    // returns for each rider, in group order, whether its figure is shown.
    // xf_of gives a rider's bike transform as it is drawn.
    std::vector<char> show(const RiderGroups& groups, const glm::vec3& eye,
                           const std::function<glm::mat4(const RiderGroups::Rider&)>& xf_of);
    int shown() const { return _shown; }

    // The seated pose on a bike of that kind, in the bike's frame: the seat,
    // grips and pegs where the traffic bikes' own rider figure has them.
    static PoseRecord seat_pose(int kind);

    std::vector<Figure> figures; // one per rider, in group order (rig null when its model is missing)
    // How close a rider is shown in its body; the detail distance setting shortens it.
    float near_m = NEAR_M;

private:
    int _shown = 0;
};

} // namespace hv
