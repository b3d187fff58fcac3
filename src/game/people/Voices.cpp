/*
 * Each frame two sets of rules read the game through the hooks: one decides when a waiting person
 * or a seated passenger says a line, the other pairs up bystanders and runs one conversation at a
 * time. Both end in speak(), which plays through a single player kept under the speaker and
 * returns the line's length, where 0 means that nothing played. Crash lines come in from outside
 * the frame, through a signal connected when a vehicle is first seen on duty. The crash, speed and
 * chat lines share the _nag timer, which spaces them out. An unset hook switches off its part or
 * leaves a plain default.
 */
#include "game/people/Voices.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/AudioStreamSample.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Node3D.h"
#include "engine/core/Vfs.h"
#include "game/people/VoiceLines.h"
#include "game/vehicles/Vehicle.h"
#include "game/core/Lang.h"

namespace hv {

namespace {

constexpr float SPEAK_HEIGHT = 1.5f;
constexpr float PASSENGER_UNIT = 5.0f;
constexpr float PASSENGER_REACH = 42.0f;
constexpr float TALK_UNIT = 2.4f;
// Larger than TALK_NEAR (26), so both speakers are within reach of the listener when a talk
// starts.
constexpr float TALK_REACH = 30.0f;
constexpr float CRASH_IMPACT = 2.0f;
constexpr float CRASH_COOLDOWN = 5.0f;

const std::array<const char*, 3> SLOW_KEYS = {"slow1", "slow2", "slow3"};
const std::array<const char*, 3> CRASH_KEYS = {"crash1", "crash2", "crash3"};
const std::array<const char*, 3> CHAT_KEYS = {"view", "chat1", "chat2"};

// Searching backwards from position 0 can match at index 0 alone, so this tests the prefix without
// scanning the rest of the string.
bool starts_with(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

// A node waiting for deletion counts as gone although its pointer still works, so no line starts
// on a person about to vanish.
bool alive(const Node3D* n) { return n && n->is_inside_tree() && !n->is_queued_for_deletion(); }

} // namespace

// The raw pointer is handed out while the life token still holds. A person can be deleted between
// two lines of a talk, and the pointer alone would not show it.
Node3D* Voices::Speaker::get() const { return life.expired() ? nullptr : rig; }

void Voices::setup() { _rng.seed(std::random_device{}()); }

std::string Voices::gender_for(const std::string& char_id) {
    for (const char* f : FEMALE)
        if (char_id == f) return "f";
    return "m";
}

std::string Voices::gender_of(const Node3D* rig) const {
    if (!rig || !char_id_of) return "m";
    return gender_for(char_id_of(rig));
}

std::string Voices::slug(const std::string& place) { return VoiceLines::slug(place); }

std::string Voices::passenger_file(const std::string& key, const std::string& gender) const {
    // Any value other than "f" is looked up as 'm', so the letter in the file name is one of two.
    const char g = gender == "f" ? 'f' : 'm';
    const std::string path = std::string(VoiceLines::DIR) + VoiceLines::passenger_file(Lang::voice_lang(), g, key);
    return Vfs::main().exists(path) ? path : "";
}

std::string Voices::talk_file(const std::string& talk, int n) const {
    const std::string path = std::string(VoiceLines::DIR) + VoiceLines::talk_file(Lang::voice_lang(), talk, n);
    return Vfs::main().exists(path) ? path : "";
}

std::shared_ptr<AudioStreamSample> Voices::_stream(const std::string& path) {
    // A path that failed once is answered with null from here on, without asking the server again.
    if (_missing.count(path)) return nullptr;
    // The server keeps every decoded file by its path, so each loads once.
    auto s = AudioServer::main().load(path, false, "voices: cannot play ");
    if (!s) _missing.insert(path);
    return s;
}

float Voices::speak(Node3D* who, const std::string& path, float unit, float reach) {
    if (path.empty() || !alive(who)) return 0.0f;
    auto s = _stream(path);
    if (!s) return 0.0f;
    // A person's player is found again by name on later lines. Unit size and reach are set on each
    // call, as passenger lines and bystander talks use different ones.
    auto* player = dynamic_cast<AudioPlayer3D*>(who->find_child(PLAYER_NAME, false));
    if (!player) {
        player = who->add<AudioPlayer3D>(PLAYER_NAME);
        player->set_position(glm::vec3(0.0f, SPEAK_HEIGHT, 0.0f));
        player->set_bus(AudioServer::main().bus_index("Effects") >= 0 ? "Effects" : AudioServer::MASTER);
    }
    player->set_unit_size(unit);
    player->set_max_distance(reach);
    // A stream of the player's own over the shared sound: a new line cuts off the last.
    player->set_stream(std::make_shared<AudioStreamSample>(s->shared_frames(), s->sample_rate()));
    player->play();
    ++spoken;
    last_file = Files::basename(path);
    return static_cast<float>(s->length());
}

std::string Voices::_place_shown(const std::string& place) const {
    // In Hindi the subtitle names the place as the recording does.
    if (Lang::current() == Lang::HINDI) {
        const int i = VoiceLines::place_index(place);
        // A place outside the table has a negative index and falls through to the map's name
        // below.
        if (i >= 0) return VoiceLines::places()[size_t(i)].hindi;
    }
    return place_text ? place_text(place) : place;
}

bool Voices::passenger_say(Node3D* who, const std::string& key, const std::string& name, const std::string& place) {
    const std::string g = gender_of(who);
    std::string file_key = key;
    std::string sub_key = key;
    // The recording and the subtitle use separate keys here. With a recording for the place, the
    // subtitle alternates by table index: index 4 gives "dest_a", index 3 gives "dest_b". Without
    // one, both fall back to "dest_any".
    if (key == "dest") {
        file_key = "dest_" + slug(place);
        if (passenger_file(file_key, g).empty()) {
            file_key = sub_key = "dest_any";
        } else {
            // A place that has a recording but no table entry counts as index 0 and so takes
            // "dest_a".
            const int at = std::max(0, VoiceLines::place_index(place));
            sub_key = at % 2 == 0 ? "dest_a" : "dest_b";
        }
    }
    last_key = key;
    const bool played = speak(who, passenger_file(file_key, g), PASSENGER_UNIT, PASSENGER_REACH) > 0.0f;
    // A key without a subtitle row shows no toast and leaves last_text as it was.
    if (const VoiceLines::Sub* row = VoiceLines::subtitle(sub_key)) {
        const std::string text = VoiceLines::fill(row->text.in(Lang::current()), _place_shown(place));
        last_text = text;
        const std::string msg = (name.empty() ? "" : name + ": ") + "\u201c" + text + "\u201d";
        if (show_toast) show_toast(msg);
    }
    return played;
}

void Voices::on_ride_started() {
    VoiceTaxi* t = taxi ? taxi() : nullptr;
    Node3D* rider = t ? t->rider() : nullptr;
    if (!alive(rider)) return;
    _chat = static_cast<float>(_rng.randf_range(20.0, 35.0));
    // Keeps speed remarks and chat away for nine seconds after the boarding line. Crashes do not
    // look at _nag and can still be heard.
    _nag = 9.0f;
    // No subtitle: the taxi shows its own toast as the ride starts.
    speak(rider, passenger_file("board", gender_of(rider)), PASSENGER_UNIT, PASSENGER_REACH);
    last_key = "board";
}

// The bounds 0 and 2 belong to the three-entry arrays, so a longer key list needs both the
// parameter type and the upper bound changed.
const char* Voices::_pick(const std::array<const char*, 3>& keys) { return keys[size_t(_rng.randi_range(0, 2))]; }

glm::vec3 Voices::_listener() const { return listener ? listener() : glm::vec3(0.0f); }

void Voices::update(float dt) {
    // A NaN added to _clock would stay there for good, and a negative step would run the rest
    // times backwards, so such a frame counts as zero seconds.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    _clock += dt;
    _crash_cd = std::max(0.0f, _crash_cd - dt);
    _passenger_rules(dt);
    _bystander_rules(dt);
}

void Voices::_watch(Vehicle* v) {
    // Dead entries go first: a new vehicle may get the address of a freed one and would otherwise
    // be taken as already connected.
    _watched.erase(std::remove_if(_watched.begin(), _watched.end(), [](const auto& w) { return w.second.expired(); }),
                   _watched.end());
    for (const auto& w : _watched)
        if (w.first == v) return;
    // This runs on every frame on duty. Without the entry each frame would add another connection,
    // and one crash would be answered many times.
    _watched.emplace_back(v, v->life());
    v->crashed.connect([this](float impact, std::string, Vehicle*) { _on_crash(impact); }, life());
}

void Voices::_on_crash(float impact) {
    VoiceTaxi* t = taxi ? taxi() : nullptr;
    if (!t || !t->on_duty() || t->phase() != VoiceTaxi::Phase::RIDE) return;
    // Written as a negated comparison so that a NaN impact is refused too. An impact of exactly 2
    // stays silent.
    if (_crash_cd > 0.0f || !(impact > CRASH_IMPACT)) return;
    Node3D* rider = t->rider();
    if (!alive(rider)) return;
    _crash_cd = CRASH_COOLDOWN;
    // Gives 13.2 seconds of quiet after the cry and replaces whatever was left on the timer, even
    // a longer rest.
    _nag = 0.6f * NAG_GAP;
    passenger_say(rider, _pick(CRASH_KEYS));
}

void Voices::_passenger_rules(float dt) {
    VoiceTaxi* t = taxi ? taxi() : nullptr;
    Vehicle* v = vehicle ? vehicle() : nullptr;
    if (!t || !v || !t->on_duty()) return;
    _watch(v);
    const float speed = std::fabs(v->speed);
    const glm::vec3 at = v->global_position();

    // People waiting at a stand ask for their destination as the vehicle draws up.
    if (t->phase() == VoiceTaxi::Phase::SEEK && speed < HAIL_SPEED) {
        for (VoiceTaxi::Offer* o : t->voice_offers()) {
            if (!o || o->asked || !alive(o->rig)) continue;
            if (glm::distance(o->rig->global_position(), at) > HAIL_M) continue;
            // Set before speaking and whether or not a recording plays, otherwise a missing file
            // would bring the toast back on every frame.
            o->asked = true;
            passenger_say(o->rig, "dest", o->name, o->dest_name);
        }
    }

    const std::string scene = t->scene_kind();
    const bool alighting = scene == "alight";
    // Fires on the first frame of the getting-out scene, which can last many frames. Three stars
    // or more earn the friendly thanks.
    if (alighting && !_was_alighting) {
        Node3D* who = t->scene_rig();
        if (alive(who)) passenger_say(who, t->last_stars() >= 3 ? "thanks" : "thanks_bad");
    }
    _was_alighting = alighting;

    Node3D* rider = t->rider();
    if (t->phase() != VoiceTaxi::Phase::RIDE || !alive(rider) || !scene.empty()) {
        // The speed counters start afresh after a scene or between rides, while _nag and _chat
        // merely stand still.
        _fast = _slow = 0.0f;
        return;
    }
    _nag = std::max(0.0f, _nag - dt);
    _chat = std::max(0.0f, _chat - dt);
    const bool hurry = t->hurry();
    // An unhurried passenger at 26 m/s reaches the limit after about 2.5 seconds, and a single
    // frame at 25 m/s or less sets the count back to 0. Since hurry selects the counter, at most
    // one of the two is above zero.
    _fast = speed > FAST_MPS && !hurry ? _fast + dt : 0.0f;
    _slow = speed < SLOW_MPS && hurry ? _slow + dt : 0.0f;
    // Tested after the counters have advanced, so speeding that lasts through the quiet time is
    // remarked on as soon as that time ends.
    if (_nag > 0.0f) return;
    const std::string name = t->passenger_name();
    if (_fast > FAST_SEC) {
        _fast = 0.0f;
        _nag = NAG_GAP;
        passenger_say(rider, _pick(SLOW_KEYS), name);
    } else if (_slow > SLOW_SEC) {
        _slow = 0.0f;
        _nag = 1.5f * NAG_GAP;
        passenger_say(rider, "hurry", name);
    } else if (_chat <= 0.0f) {
        _chat = static_cast<float>(_rng.randf_range(38.0, 70.0));
        _nag = 10.0f;
        passenger_say(rider, _pick(CHAT_KEYS), name);
    }
}

void Voices::_bystander_rules(float dt) {
    if (!bystanders) return;
    // The scan timer stands still during a talk. It was refilled just before the talk began, so a
    // full SCAN_PERIOD passes after the end before the next search.
    if (_talk.active) {
        _run_talk(dt);
        return;
    }
    _scan -= dt;
    if (_scan > 0.0f) return;
    _scan = SCAN_PERIOD;
    _start_talks();
}

void Voices::_start_talks() {
    const glm::vec3 ear = _listener();
    std::vector<Node3D*> near;
    for (const Bystander& b : bystanders()) {
        if (!alive(b.rig) || !b.rig->is_visible_in_tree() || b.walking || starts_with(b.kind, "kid")) continue;
        if (std::find_if(QUIET_KINDS.begin(), QUIET_KINDS.end(), [&](const char* q) { return b.kind == q; }) !=
            QUIET_KINDS.end())
            continue;
        if (glm::distance(b.rig->global_position(), ear) <= TALK_NEAR) near.push_back(b.rig);
    }
    // Rests that are over are forgotten, so the table stays small.
    for (auto it = _rest_until.begin(); it != _rest_until.end();)
        it = it->second <= _clock ? _rest_until.erase(it) : std::next(it);
    for (size_t i = 0; i < near.size(); ++i) {
        for (size_t j = i + 1; j < near.size(); ++j) {
            Node3D* a = near[i];
            Node3D* b = near[j];
            if (glm::distance(a->global_position(), b->global_position()) > TALK_PAIR) continue;
            const void* pa = a;
            const void* pb = b;
            // Ordering the two addresses gives a pair the same key whichever of them comes first
            // in the registry.
            const std::pair<const void*, const void*> key = pa < pb ? std::make_pair(pa, pb) : std::make_pair(pb, pa);
            if (_rest_until.count(key)) continue;
            // The rest, 45 to 75 seconds, is set before a talk is looked for. A pair that no cast
            // fits therefore rests too and does not end every scan at the same place.
            _rest_until[key] = _clock + TALK_REST + _rng.randf_range(0.0, 30.0);
            const std::string ga = gender_of(a), gb = gender_of(b);
            std::vector<const VoiceLines::Talk*> fits;
            for (const VoiceLines::Talk& t : VoiceLines::talks()) {
                const std::string c0(1, t.cast[0]), c1(1, t.cast[1]);
                if ((c0 == ga && c1 == gb) || (c0 == gb && c1 == ga)) fits.push_back(&t);
            }
            if (fits.empty()) return;
            const VoiceLines::Talk* t = fits[size_t(_rng.randi_range(0, int(fits.size()) - 1))];
            const bool a_first = std::string(1, t->cast[0]) == ga;
            Node3D* first = a_first ? a : b;
            Node3D* second = a_first ? b : a;
            _talk = Conversation{};
            _talk.active = true;
            _talk.name = t->name;
            _talk.wait = 0.4f;
            _talk.first = {first, first->life()};
            _talk.second = {second, second->life()};
            ++talks_started;
            return;
        }
    }
}

void Voices::_run_talk(float dt) {
    Node3D* first = _talk.first.get();
    Node3D* second = _talk.second.get();
    // TALK_FAR (36) lies well beyond TALK_NEAR (26), so a talk begun at the edge is not dropped by
    // a small step of the listener.
    if (!alive(first) || !alive(second) || glm::distance(first->global_position(), _listener()) > TALK_FAR) {
        _talk = Conversation{};
        return;
    }
    _talk.wait -= dt;
    if (_talk.wait > 0.0f) return;
    const int n = _talk.next;
    const float len = speak(n % 2 == 0 ? first : second, talk_file(_talk.name, n), TALK_UNIT, TALK_REACH);
    if (len > 0.0f) ++talk_lines;
    // The next line waits for this one plus a short pause: after a 3 second line it comes 3.35 to
    // 3.9 seconds later. A line that could not play is passed over after 0.1 seconds.
    _talk.wait = len > 0.0f ? len + static_cast<float>(_rng.randf_range(0.35, 0.9)) : 0.1f;
    _talk.next = n + 1;
    // The talk counts as over once its last line has been started, so talking() turns false while
    // that line can still be heard.
    if (_talk.next >= VoiceLines::TALK_LINES) _talk = Conversation{};
}

} // namespace hv
