#pragma once
// What the voice lines read of the taxi job: its phase, the people waiting for a
// ride, the seated passenger and the boarding and getting-out scenes. The taxi
// job implements it; the voices find it through their `taxi` hook.
#include <string>
#include <vector>

namespace hv {

class Node3D;

class VoiceTaxi {
public:
    enum class Phase { OFF, SEEK, RIDE };
    // A person waiting at a stand for a ride. `asked` is set by the voices once the
    // person has asked for their destination, so each asks once.
    struct Offer {
        Node3D* rig = nullptr;  // the waiting person, null once gone
        std::string name;       // the person's name
        std::string dest_name;  // the name of the destination stand, as on the map
        bool hurry = false;
        bool asked = false;
    };

    virtual ~VoiceTaxi() = default;
    virtual bool on_duty() const = 0;
    virtual Phase phase() const = 0;
    // The live offer records (the voices write their `asked`).
    virtual std::vector<Offer*> voice_offers() = 0;
    // The seated passenger, null between rides.
    virtual Node3D* rider() const = 0;
    virtual std::string passenger_name() const = 0;
    // Whether the passenger of this ride is in a hurry.
    virtual bool hurry() const = 0;
    // Stars of the ride just ended, 1 to 5.
    virtual int last_stars() const = 0;
    // The running boarding or getting-out scene: "board", "alight", or "" for none,
    // and the person in it.
    virtual std::string scene_kind() const = 0;
    virtual Node3D* scene_rig() const = 0;
};

} // namespace hv
