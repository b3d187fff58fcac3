#pragma once
#include "engine/audio/AudioVoice.h"
#include "engine/core/Node3D.h"

namespace hv {

// A sound at a place in the world: louder near the listener, panned to the
// side it comes from, silent beyond its maximum distance.
class AudioPlayer3D : public Node3D, public AudioVoice {
public:
    explicit AudioPlayer3D(std::string name = "AudioPlayer3D", AudioServer* server = nullptr)
        : Node3D(std::move(name)), AudioVoice(this, server) {}

    // Distance (m) within which the sound plays at full volume; beyond it the
    // gain falls as unit_size / distance.
    void set_unit_size(float m);
    float unit_size() const { return _unit_size; }
    // Beyond this distance (m) the sound is silent; 0 means no limit.
    void set_max_distance(float m);
    float max_distance() const { return _max_distance; }

    // Gains for a listener with this world transform (looking along its -Z).
    bool gains_for(const glm::mat4& listener, float& gain_l, float& gain_r) const;

private:
    bool place_gains(const glm::mat4& listener, float& gain_l, float& gain_r) const override {
        return gains_for(listener, gain_l, gain_r);
    }
    float _unit_size = 10.0f;
    float _max_distance = 0.0f;
};

} // namespace hv
