#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Node3D.h"
#include "game/people/Hair.h"
#include "game/core/PoseRecord.h"

namespace hv {

class Model;
class Skeleton;

// Shows and poses one person. The caller places the rig (its origin is the
// standing point, forward -z) and hands it a pose record once a frame: a clip
// sample, optionally with the feet corrected to the ground, or joint angles
// and reach targets solved by two-bone inverse kinematics. A change between
// the two while posing every frame cross-fades for FADE_MS.
class DriverRig : public Node3D {
public:
    static constexpr float FADE_MS = 230.0f;
    static constexpr float FOOT_REACH = 0.42f;
    static const std::vector<std::string> HEAD_PARTS;
    static const std::vector<std::string> SPINE;

    explicit DriverRig(std::string name = "DriverRig") : Node3D(std::move(name)) {}

    // False (with a log line) when the model has no skeleton or lacks a bone the rig needs.
    bool setup(const Model& model, float body_scale = 1.0f);
    bool setup(std::unique_ptr<Node3D> model_instance, float body_scale = 1.0f);

    // Poses for this frame, timed by the scene tree (frame count and clock).
    void pose(const PoseRecord& rec);
    // The same with the frame number and time given (previews, tests).
    void pose_at(const PoseRecord& rec, int64_t frame, double now_msec);

    void add_hair();
    void set_head_visible(bool shown);
    glm::mat4 head_global() const;
    glm::vec3 bone_pos(const std::string& name);
    glm::vec3 head_pos() { return bone_pos("Head") + glm::vec3(0.0f, 0.09f, 0.0f); }
    // Rig-space transform of a bone as last posed (identity for an unknown name).
    glm::mat4 bone_rig_transform(const std::string& name);
    bool fading() const { return _fade; }

    float height = 1.8f;
    float hip_height = 0.95f;
    float leg_len = 0.9f;
    float arm_len = 0.6f;
    float ankle_height = 0.08f;
    float clip_ground = 0.0f;
    glm::vec2 feet_offset{0.0f};
    std::unique_ptr<Hair> hair;
    Skeleton* skel = nullptr;
    Node3D* model = nullptr;

private:
    struct Xf {
        glm::vec3 p{0.0f};
        glm::quat r{1.0f, 0.0f, 0.0f, 0.0f};
        Xf operator*(const Xf& o) const { return {p + r * o.p, glm::normalize(r * o.r)}; }
        glm::vec3 apply(const glm::vec3& v) const { return p + r * v; }
        Xf inverse() const {
            glm::quat ri = glm::inverse(r);
            return {-(ri * p), ri};
        }
    };
    enum class Mode { NONE, CLIP, IK };

    int bone(const std::string& canonical) const;
    void update();
    void push();
    void bend(int b, const glm::quat& q_rig);
    void apply_clip(const PoseRecord& rec);
    void ground_feet(const PoseRecord& rec);
    void apply_ik(const PoseRecord& rec);
    void two_bone(int upper, int lower, int end, const glm::vec3& root, const glm::vec3& target, const glm::vec3& hint);
    void curl_fingers(int side, float amount);
    glm::vec3 rig_point(const glm::vec3& sk) const { return glm::vec3(_sk2rig * glm::vec4(sk, 1.0f)); }
    glm::vec3 sk_point(const glm::vec3& rig) const { return glm::vec3(_rig2sk * glm::vec4(rig, 1.0f)); }
    glm::vec3 sk_dir(const glm::vec3& rig) const { return glm::inverse(_rot) * rig; }
    glm::quat sk_rot(const glm::quat& q_rig) const { return glm::inverse(_rot) * q_rig * _rot; }
    static glm::quat aim(const glm::vec3& a, const glm::vec3& b);

    glm::mat4 _sk2rig{1.0f}, _rig2sk{1.0f};
    glm::quat _rot{1.0f, 0.0f, 0.0f, 0.0f};
    float _scale_y = 1.0f;
    std::map<std::string, int> _names;
    std::vector<int> _parent;
    std::vector<Xf> _rest_local, _rest_global, _local, _global, _fixed;
    std::vector<char> _has_fixed;
    int _hips = -1, _chest = -1, _head = -1;
    std::array<int, 2> _thigh{}, _calf{}, _foot{}, _upper{}, _lower{}, _hand{}, _clav{}, _ball{};
    std::array<glm::vec3, 2> _socket{};
    float _toe_rest = 0.02f;

    Mode _mode = Mode::NONE;
    int64_t _last_frame = -1000;
    bool _fade = false;
    double _fade_start = 0.0;
    std::vector<Xf> _captured;
    int64_t _own_frames = 0;

    std::shared_ptr<const std::vector<std::string>> _clip_bones;
    std::vector<int> _clip_index;
};

} // namespace hv
