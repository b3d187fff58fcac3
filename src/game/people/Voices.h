#pragma once
// The people of the world speak: a taxi passenger asks for their destination,
// settles in, complains when driven too fast, urges when driven too slowly, cries
// out at crashes, chats now and then and thanks the driver on getting out, each
// line with a subtitle toast in the player's language; bystanders standing
// together near the camera hold short conversations. Every line is a recorded
// voice file (see VoiceLines) played as a positional sound at the speaker.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Node.h"
#include "engine/core/Rng.h"
#include "game/people/VoiceTaxi.h"

namespace hv {

class AudioStreamSample;
class Node3D;
class Vehicle;

class Voices : public Node {
public:
    static constexpr std::array<const char*, 6> FEMALE = {"meera", "tara", "emma", "amara", "lin", "pinky"};
    static constexpr float HAIL_M = 15.0f;
    static constexpr float HAIL_SPEED = 9.0f;
    static constexpr float FAST_MPS = 25.0f;
    static constexpr float FAST_SEC = 2.5f;
    static constexpr float SLOW_MPS = 9.0f;
    static constexpr float SLOW_SEC = 9.0f;
    static constexpr float NAG_GAP = 22.0f;
    static constexpr float TALK_NEAR = 26.0f;
    static constexpr float TALK_FAR = 36.0f;
    static constexpr float TALK_PAIR = 4.6f;
    static constexpr float TALK_REST = 45.0f;
    static constexpr float SCAN_PERIOD = 1.5f;
    static constexpr std::array<const char*, 7> QUIET_KINDS = {"hail",     "ride",  "pillion", "row",
                                                               "boat_sit", "pedal", "stroll"};
    // The name of the positional player a speaker gets as a child.
    static constexpr const char* PLAYER_NAME = "Voice";

    // A person of the visitor registry as the conversations see them.
    struct Bystander {
        Node3D* rig = nullptr;
        std::string kind;
        bool walking = false; // walks a loop (a record with a path): never talks
    };

    Voices() : Node("Voices") {}

    // Seeds the generator at random.
    void setup();
    // The generator from a fixed seed, so a run of lines can be repeated.
    void seed(uint64_t s) { _rng.seed(s); }

    // --- what the voices read of the game; the world fills them where it makes
    // the voices, tests set their own. An unset hook means the part is not there.
    std::function<VoiceTaxi*()> taxi;
    std::function<Vehicle*()> vehicle;
    // Where the lines are heard from (the camera).
    std::function<glm::vec3()> listener;
    // The visitor registry's people in registry order; unset without a registry.
    std::function<std::vector<Bystander>()> bystanders;
    // A person's character id (the rig's `char_id`), "" when unknown.
    std::function<std::string(const Node3D*)> char_id_of;
    // Shows a subtitle on the toast line at the end of the frame.
    std::function<void(const std::string&)> show_toast;
    // A place's name as the map shows it in the current language.
    std::function<std::string(const std::string&)> place_text;

    // "f" when the character id is one of FEMALE, else "m".
    static std::string gender_for(const std::string& char_id);
    // The speaker's gender by its character id ("m" also for no rig).
    std::string gender_of(const Node3D* rig) const;
    static std::string slug(const std::string& place);
    // The passenger line's path for the current voice language, "" when there is no such file.
    std::string passenger_file(const std::string& key, const std::string& gender) const;
    // Line n of a conversation for the current voice language, "" when there is no such file.
    std::string talk_file(const std::string& talk, int n) const;

    // Plays a voice file at the speaker (a line still playing there is cut off);
    // the line's length in seconds, 0 when nothing played.
    float speak(Node3D* who, const std::string& path, float unit = 3.0f, float reach = 30.0f);
    // A passenger line with its subtitle toast; key "dest" asks for `place`. True
    // when a recording played (the subtitle shows either way).
    bool passenger_say(Node3D* who, const std::string& key, const std::string& name = "",
                       const std::string& place = "");
    // The taxi calls this once the passenger is seated.
    void on_ride_started();

    // One frame of the passenger and bystander rules.
    void update(float dt);
    void process(double dt) override { update(static_cast<float>(dt)); }

    // --- read by tests and the log only
    int spoken = 0;
    std::string last_key;
    std::string last_file;
    std::string last_text;
    int talks_started = 0;
    int talk_lines = 0;
    bool talking() const { return _talk.active; }
    const std::string& talk_name() const { return _talk.name; }

private:
    struct Speaker {
        Node3D* rig = nullptr;
        std::weak_ptr<void> life;
        Node3D* get() const;
    };
    struct Conversation {
        bool active = false;
        std::string name;
        int next = 0;
        float wait = 0.0f;
        Speaker first, second;
    };

    std::shared_ptr<AudioStreamSample> _stream(const std::string& path);
    glm::vec3 _listener() const;
    void _passenger_rules(float dt);
    void _bystander_rules(float dt);
    void _start_talks();
    void _run_talk(float dt);
    void _watch(Vehicle* v);
    void _on_crash(float impact);
    std::string _place_shown(const std::string& place) const;
    const char* _pick(const std::array<const char*, 3>& keys);

    Rng _rng;
    std::set<std::string> _missing;
    float _nag = 8.0f;
    float _chat = 30.0f;
    float _fast = 0.0f;
    float _slow = 0.0f;
    float _crash_cd = 0.0f;
    float _scan = SCAN_PERIOD;
    double _clock = 0.0;
    bool _was_alighting = false;
    std::vector<std::pair<const Vehicle*, std::weak_ptr<void>>> _watched;
    Conversation _talk;
    std::map<std::pair<const void*, const void*>, double> _rest_until;
};

} // namespace hv
