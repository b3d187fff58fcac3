#pragma once
// One animal kind's rig read from its model, and the pose of an animal from its
// record: the body drops and pitches when it sits, bobs as it walks or runs;
// the legs swing from the gait phase, fold when seated; the head nods, grazes
// and turns; the tail flicks. No clips: every angle is worked out each step.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hv {

class Model;
class Mesh;

class AnimalPose {
public:
    // Leg tags in order: front left, front right, rear left, rear right.
    static constexpr std::array<const char*, 4> LEG_TAGS = {"FL", "FR", "RL", "RR"};

    struct Part {
        int parent = -1; // index into `parts`, parents before children
        glm::mat4 local{1.0f};
        std::vector<std::shared_ptr<Mesh>> meshes;
    };

    // What the pose reads of an animal and its kind.
    struct Input {
        float sit = 0.0f, graze = 0.0f; // blend weights 0..1
        bool moving = false;
        float speed = 0.0f, walk = 1.0f, amp = 0.5f;
        float phase = 0.0f; // gait phase
        float tau = 0.0f;   // idle clock, seconds
        float hip = 0.5f, rump = 0.1f;
        float graze_drop = 0.0f; // the kind's head drop when grazing
        float look = 0.0f;
        bool alert = false; // ALERT or WATCH
    };
    // The posed angles and offsets.
    struct Angles {
        float drop = 0.0f, bob = 0.0f;
        float body_pitch = 0.0f;
        std::array<float, 4> hip{}, shin{};
        float head_yaw = 0.0f, head_pitch = 0.0f;
        float tail_yaw = 0.0f, tail_pitch = 0.0f;
    };

    // Reads the rig; false with a reason when the model has no "Body" part.
    bool load(const Model& model, std::string& why);
    static Angles angles(const Input& in);
    // The model-space matrix of every part for these angles (size of `parts`).
    void matrices(const Angles& a, float hip, std::vector<glm::mat4>& out) const;

    std::vector<Part> parts;
    int body = -1, head = -1, tail = -1;
    std::array<int, 4> legs{-1, -1, -1, -1}, shins{-1, -1, -1, -1};
    glm::vec3 body_rest{0.0f};
};

} // namespace hv
