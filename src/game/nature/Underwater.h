#pragma once
#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Node.h"

namespace hv {

class UiLayer;
class ColorRect;
struct Environment;
class Node3D;

// The view from under the lake: while the camera is below the swell the screen
// takes a green-blue veil, the fog closes in to a few metres and every sound
// goes through a low-pass. It runs after the weather and the day cycle, so its
// fog is the one drawn, and gives the air's fog back once on surfacing.
class Underwater : public Node {
public:
    static constexpr float UNDER_AT = 0.02f;
    static constexpr float LOWPASS_HZ = 620.0f;

    // What the view under the lake asks of the world: the air it fogs, the lake's
    // level and its depth under a point, and each frame whether the world runs,
    // the camera standing in when no renderer draws, the clock and the daylight.
    // An empty hook counts as not there.
    struct Lake {
        Environment* env = nullptr;
        float water_y = 0.0f;
        std::function<float(float x, float z)> depth_at;
        std::function<bool()> running;
        std::function<const Node3D*()> camera;
        std::function<float()> clock;
        std::function<float()> daylight;
    };

    Underwater() : Node("Underwater") {}

    void setup(const Lake& lake);
    // Metres of lake water above p: 0 where the lake has none.
    float water_over(const glm::vec3& p) const;
    void update(float dt);
    void process(double dt) override;

    float amount = 0.0f;
    float depth = 0.0f;
    bool overlay_shown() const;
    // The veil's colour and opacity now.
    glm::vec4 veil_colour() const;
    bool muffled() const { return _muffled; }
    // What the overlay draws with, as its shader would take them.
    float overlay_daylight = 1.0f;

private:
    struct Saved {
        float density, sky_affect;
        glm::vec3 colour;
    };
    glm::vec3 _eye(bool& have) const;
    Lake _lake;
    bool _set_up = false;
    UiLayer* _layer = nullptr;
    ColorRect* _veil = nullptr;
    std::optional<Saved> _saved;
    bool _muffled = false;
    bool _lowpass_ready = false;
};

} // namespace hv
