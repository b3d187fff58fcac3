#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node3D.h"
#include "game/core/PoseRecord.h"
#include "game/places/PlacedPerson.h"

namespace hv {

class DriverRig;
class Material;
class Mesh;
class Model;

// Names one visitor of the registry. A handle outlives its visitor safely: once
// the visitor is removed (or its rig went with a parent that was freed), every
// look-up through the handle answers nothing, and a later visitor in the same
// slot carries another generation, so an old handle never reaches it.
struct VisitorHandle {
    uint32_t slot = 0;
    uint32_t gen = 0; // 0: no visitor
    bool valid() const { return gen != 0; }
    explicit operator bool() const { return valid(); }
    bool operator==(const VisitorHandle& o) const { return slot == o.slot && gen == o.gen; }
    bool operator!=(const VisitorHandle& o) const { return !(*this == o); }
};

// The registry of every posed person who is not the player: sightseers, people
// waiting, villagers, stall keepers, boat crews, worshippers, passengers. Each
// is a character rig posed every frame by its kind (procedurally), by a baked
// clip, or walking a closed loop; people far from the camera are hidden and
// frozen, people at a middle distance keep their last pose.
class Tourists : public Node3D {
public:
    static constexpr float SHOW_M = 170.0f;
    static constexpr float POSE_M = 75.0f;
    // Faces and their small parts are drawn only this close, so a crowd costs
    // few draws at a distance.
    static constexpr float FACE_M = 10.0f;
    static constexpr float BODY_SCALE = 0.94f;
    // How far people are shown (and moved); the detail distance setting shortens it.
    float show_m = SHOW_M;
    // How far a person's hair, extra garments and hand props are drawn (0: as far
    // as the person). The Low preset draws them only close to, where they show.
    void set_detail_m(float m);
    float detail_m() const { return _detail_m; }
    static constexpr const char* CHARACTER_DIR = "assets/characters/";

    // One person. The record is live: edits act from the next frame on.
    struct Person {
        std::string kind;
        float t0 = 0.0f;
        float seat_h = 0.46f;
        std::string id; // character id ("amara")
        float sh = 1.36f;
        std::string clip;
        std::vector<glm::vec3> path;
        float path_len = 0.0f;
        float speed = 0.0f;
        float along = 0.0f;
        float yaw_to = 0.0f;
        std::optional<glm::vec3> seat;
        // Read only: the figure and its prop, valid while the handle is.
        DriverRig* rig = nullptr;
        Node3D* prop = nullptr;
        bool has_path() const { return !path.empty(); }
    };

    explicit Tourists(std::string name = "Tourists") : Node3D(std::move(name)) {}
    ~Tourists() override;

    // The adult character ids handed out in turn; builds the shared phone.
    void setup(const std::vector<std::string>& ids);
    // Child ids that kinds beginning with "kid" take in turn.
    std::vector<std::string> kid_ids;

    // A person of `kind` at `at` facing `yaw`. Without a parent `at` is a world
    // point; with one (a boat) it is in the parent's frame and the person moves
    // with it. Invalid handle when no ids are set, the model is missing or the
    // rig cannot be set up.
    VisitorHandle add(const std::string& kind, const glm::vec3& at, float yaw, float seat_h = 0.46f,
                      Node3D* parent = nullptr);
    // A person playing a baked clip (falls back to the standing pose without it).
    VisitorHandle add_clip(const std::string& clip, const glm::vec3& at, float yaw, const std::string& kind = "clip");
    // A person walking the closed loop through world points at `speed` m/s,
    // starting at the fraction `start` of the loop.
    VisitorHandle add_mover(const std::string& kind, const std::vector<glm::vec3>& path, float speed,
                            float start = 0.0f);
    // A person as a place hands them over: a walker with a loop, a clip player
    // with a clip, else posed by kind.
    VisitorHandle place(const PlacedPerson& p);
    // The registry as a place's AddPerson; empty without a registry.
    static AddPerson placer(Tourists* registry);
    // Drops the person and frees the rig at the end of the frame (at once outside a tree).
    void remove(VisitorHandle h);
    // The live record, or null for a handle whose person is gone.
    Person* entry(VisitorHandle h);
    const Person* entry(VisitorHandle h) const;
    DriverRig* rig(VisitorHandle h) {
        Person* p = entry(h);
        return p ? p->rig : nullptr;
    }
    bool alive(VisitorHandle h) const { return entry(h) != nullptr; }
    // Every live person, in the order they were added.
    std::vector<VisitorHandle> people() const;
    size_t count() const { return people().size(); }

    // Where the camera is; empty: nothing is shown, moved or posed this frame.
    std::function<std::optional<glm::vec3>()> camera_pos;
    // Times each person was posed (tests and the bench read it).
    uint64_t poses_done = 0;

    void process(double dt) override;
    void update(float dt);
    double clock() const { return _clock; }

    // The pose of a kind at time t for a person (exposed for tests).
    PoseRecord pose_of(const Person& p, float t) const;

private:
    float _detail_m = 0.0f;
    void _apply_detail(Person& p) const;
    struct Slot {
        uint32_t gen = 1;
        std::unique_ptr<Person> person;
        std::weak_ptr<void> rig_life;
    };
    Slot* _slot(VisitorHandle h);
    const Slot* _slot(VisitorHandle h) const;
    std::shared_ptr<Model> _model(const std::string& id);
    void _make_prop(Person& p);
    void _place_prop(Person& p);
    void _walk(Person& p, float dt);
    void _pose(Person& p, float t);

    std::vector<std::string> _ids;
    size_t _next_adult = 0;
    size_t _next_kid = 0;
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;
    std::vector<VisitorHandle> _list;
    double _clock = 0.0;
    std::map<std::string, std::shared_ptr<Model>> _models;
    std::shared_ptr<Mesh> _phone_mesh;
    std::shared_ptr<Material> _phone_mat;
    std::shared_ptr<Mesh> _glass_mesh;
    std::shared_ptr<Material> _tea_mat;
};

} // namespace hv
