#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

class Landslide;
class Node3D;
class InstancedBatch;
class Material;
class AudioPlayer3D;

// The crew that clears a landslide: a wheel loader with a flashing beacon that
// drives in from the far side and shoves the boulders over the valley edge four
// at a time, two flagmen at the uphill roadside, a barricade and five cones on
// the approach side. After the all-clear the barricade and cones go to the
// roadside, the flagmen wave the traffic on and the loader backs off to park.
// All places are in the slide's site frame (s along the road, l across it).
class RoadCrew {
public:
    struct Step {
        std::string name;
        glm::vec2 at{0.0f};
    };

    explicit RoadCrew(Landslide& event);
    ~RoadCrew();

    // Makes the props (hidden) from the event's models.
    void build();
    void spawn();
    // True once the loader has reached its work place.
    bool drive_in(float dt);
    void clear_step(float dt);
    void drop_rocks(float dt);
    void finish();
    void after_clear(float dt);
    void animate(float dt);
    void hide();
    bool any_dropping() const;

    glm::vec2 _lpos{0.0f};
    float _lyaw = 0.0f;
    float _larm = 0.42f;
    std::vector<Step> _lplan;
    int _lstep = 0;
    std::vector<int> _push;
    float _leave_t = 0.0f;
    bool _parked = false;
    float _blink = 0.0f;
    bool beeping() const { return _beeping; }
    bool shown() const { return _shown; }
    glm::vec3 loader_position() const;
    float beacon_glow() const { return _glow; }
    // The flag arm's turns of each worker, as last set.
    glm::vec3 flag_turn(int w) const { return _flag[size_t(w)]; }
    glm::vec2 cone_place(int i) const { return _cone_at[size_t(i)]; }
    glm::vec2 barricade_place() const { return _bar_at; }

private:
    struct Part {
        Node3D* node = nullptr;
        glm::mat4 base{1.0f};
    };
    void _pose_loader(float speed, float dt);
    bool _loader_go(const glm::vec2& target, float speed, float dt, bool reverse = false);
    glm::vec2 _bucket_reach() const;
    void _carry_rocks(float dt);
    void _beep(bool on);
    void _place_props();
    Part _part(Node3D* root, const char* name);
    void _turn_x(Part& p, float a);

    Landslide& _ev;
    Node3D* _loader = nullptr;
    Part _arm, _bucket, _beacon;
    Part _wheels[4];
    float _wheel_turn[4] = {0, 0, 0, 0};
    std::shared_ptr<Material> _beacon_mat;
    Node3D* _workers[2] = {nullptr, nullptr};
    Part _flag_arm[2];
    glm::vec3 _flag[2] = {glm::vec3(0.0f), glm::vec3(0.0f)};
    std::vector<InstancedBatch*> _cone_batches;
    std::vector<glm::mat4> _cone_parts;
    glm::vec2 _cone_at[5];
    Node3D* _barricade = nullptr;
    glm::vec2 _bar_at{0.0f};
    float _bar_yaw = 0.0f;
    glm::vec2 _worker_at[2];
    float _worker_yaw[2] = {0, 0};
    AudioPlayer3D* _engine = nullptr;
    AudioPlayer3D* _beeper = nullptr;
    bool _beeping = false;
    bool _shown = false;
    float _glow = 0.15f;
};

} // namespace hv
