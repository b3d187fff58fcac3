// The voice lines: every passenger and conversation line has its recording in
// both voice languages and its subtitle in all three game languages; passengers
// ask for their destination once, settle in, complain, cry out, chat and thank;
// bystanders standing together talk and stop when the camera leaves; and the
// seeded generator makes a run repeat.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioPlayer3D.h"
#include "engine/audio/AudioServer.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Vfs.h"
#include "game/people/VoiceLines.h"
#include "game/people/Voices.h"
#include "game/vehicles/Vehicle.h"
#include "game/core/Lang.h"
#include "PeopleFixture.h"

using namespace hv;

namespace {

// Searching backwards from position 0 can only match at the very start, so this is a prefix test
// that never scans the rest of the string; an empty head matches everything.
bool starts_with(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// The tests steer the voices by writing these plain fields between updates; the overrides only
// hand back the current values, so a change is seen at the next call.
class FakeTaxi : public VoiceTaxi {
public:
    bool duty = true;
    Phase ph = Phase::SEEK;
    std::vector<Offer> offers;
    Node3D* seated = nullptr;
    std::string name = "Ravi";
    bool in_hurry = false;
    int stars = 5;
    std::string scene;
    Node3D* scene_person = nullptr;

    bool on_duty() const override { return duty; }
    Phase phase() const override { return ph; }
    // The pointers lead into `offers` itself, not to copies, so a mark set on an offer stays there
    // and the tests can read `asked` afterwards. They hold only until the vector grows.
    std::vector<Offer*> voice_offers() override {
        std::vector<Offer*> out;
        for (Offer& o : offers)
            out.push_back(&o);
        return out;
    }
    Node3D* rider() const override { return seated; }
    std::string passenger_name() const override { return name; }
    bool hurry() const override { return in_hurry; }
    int last_stars() const override { return stars; }
    std::string scene_kind() const override { return scene; }
    Node3D* scene_rig() const override { return scene_person; }
};

// Members are destroyed in reverse order, so the tree and its nodes go before the mounted assets
// do. The callbacks set up here read the fixture's fields on each call; a test changes the scene
// by assigning `ear`, `taxi` or `ids`, without wiring anything anew.
class VoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is set through static calls and would carry over from one test to the next,
        // so it is reset both here and in TearDown.
        Lang::reset_for_tests();
        AudioServer::main().add_bus("Effects", AudioServer::MASTER);
        // One boarding line stands for the whole baked set. A skip returns from here with `voices`
        // and `car` still null, which is fine because the test body is then not run.
        if (!assets.ok() || !Vfs::main().exists(std::string(VoiceLines::DIR) + "en_pm_board.ogg"))
            GTEST_SKIP() << "voices not baked";
        voices = tree.root()->add<Voices>();
        voices->seed(7);
        car = tree.root()->add<Vehicle>("Car");
        // With both kinds of processing off, stepping the tree does not run the vehicle, and the
        // speed a test sets is the speed the voices see.
        car->set_process(false);
        car->set_physics_process(false);
        voices->taxi = [this]() -> VoiceTaxi* { return &taxi; };
        voices->vehicle = [this]() { return car; };
        voices->listener = [this]() { return ear; };
        // A node that `person` did not make has an empty character id.
        voices->char_id_of = [this](const Node3D* n) {
            auto it = ids.find(n);
            return it == ids.end() ? std::string() : it->second;
        };
        voices->show_toast = [this](const std::string& msg) { toasts.push_back(msg); };
    }
    void TearDown() override { Lang::reset_for_tests(); }

    // The id is assigned rather than inserted: entries are not erased when a node is freed, and a
    // later node at the same address must take its own id.
    Node3D* person(const std::string& char_id, glm::vec3 at) {
        auto* n = tree.root()->add<Node3D>("Person");
        n->set_position(at);
        ids[n] = char_id;
        return n;
    }
    // Runs the voices for `secs` in steps of 0.1 s, noting each new line's file.
    std::vector<std::string> run(float secs) {
        std::vector<std::string> heard;
        // Counting starts from the lines already spoken, so a boarding line said by `seat` just
        // before is not in the result. At most one file is noted per step.
        int before = voices->spoken;
        // Adding a half rounds to the nearest step: 0.5 s gives 5.5, cut to 5 steps, and a product
        // that lands just under a whole number loses none.
        for (int i = 0; i < int(secs * 10.0f + 0.5f); ++i) {
            voices->update(0.1f);
            if (voices->spoken != before) heard.push_back(voices->last_file);
            before = voices->spoken;
        }
        return heard;
    }
    // The phase and the rider are in place before the call, because the boarding line comes from
    // the call itself and not from a later update.
    void seat(Node3D* rider) {
        taxi.ph = VoiceTaxi::Phase::RIDE;
        taxi.seated = rider;
        voices->on_ride_started();
    }

    hvtest::MountedAssets assets;
    SceneTree tree;
    Voices* voices = nullptr;
    Vehicle* car = nullptr;
    FakeTaxi taxi;
    glm::vec3 ear{0.0f, 2.0f, 0.0f};
    std::map<const Node3D*, std::string> ids;
    std::vector<std::string> toasts;
};

} // namespace

TEST(VoiceLinesTable, EveryLineHasItsTextInThreeLanguages) {
    for (const auto& s : VoiceLines::subtitles()) {
        for (int l = 0; l < Lang::COUNT; ++l)
            EXPECT_TRUE(s.text.in(l) && *s.text.in(l)) << s.key << " in language " << l;
        // Checked both ways: the two wordings that take a place name must have the %s in every
        // language, and a stray %s in any other row fails as well.
        const bool place = std::string(s.key) == "dest_a" || std::string(s.key) == "dest_b";
        for (int l = 0; l < Lang::COUNT; ++l)
            EXPECT_EQ(std::string(s.text.in(l)).find("%s") != std::string::npos, place) << s.key << " " << l;
    }
    // Every passenger line but the destinations' is a subtitle row of its own.
    for (const auto& key : VoiceLines::passenger_keys()) {
        // A key such as "dest_nainital" is left out because its text is built from a shared
        // wording and the place name; "dest_any" names no place and so needs a row of its own.
        if (!starts_with(key, "dest_") || key == "dest_any") {
            EXPECT_TRUE(VoiceLines::subtitle(key)) << key;
        }
    }
    ASSERT_EQ(VoiceLines::talks().size(), 5u);
    for (const auto& t : VoiceLines::talks())
        for (const auto& line : t.lines)
            for (int l = 0; l < Lang::COUNT; ++l)
                EXPECT_TRUE(line.in(l) && *line.in(l)) << t.name << " in language " << l;
    // These counts are exact, so adding or dropping a place or a key means changing the numbers
    // here too.
    EXPECT_EQ(VoiceLines::places().size(), 30u);
    EXPECT_EQ(VoiceLines::passenger_keys().size(), 44u);
}

TEST(VoiceLinesTable, PlaceSlugs) {
    // Slugs end up in recording names, as "Nainital" does in en_pf_dest_nainital.ogg. The cases
    // fix the edges: outer blanks and punctuation vanish, a run of underscores shrinks to one but
    // is not trimmed from the ends, and empty stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"the Temple", "the_temple"},
        {"Kathgodam Yatri Shed", "kathgodam_yatri_shed"},
        {"Nainital", "nainital"},
        {" Lake View!", "lake_view"},
        {"__x__", "_x_"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VoiceLines::slug(c.first), c.second) << c.first;
}

TEST_F(VoicesTest, EveryLanguagePlaysItsOwnRecordings) {
    // Three game languages share two sets of recordings: Hindi and Hinglish both play the hi_
    // files and differ only in their subtitles.
    const std::pair<int, const char*> cases[] = {{Lang::ENGLISH, "en_"}, {Lang::HINDI, "hi_"}, {Lang::HINGLISH, "hi_"}};
    for (const auto& c : cases) {
        Lang::set_language(c.first);
        for (const char* g : {"m", "f"})
            for (const auto& key : VoiceLines::passenger_keys()) {
                const std::string path = voices->passenger_file(key, g);
                ASSERT_FALSE(path.empty()) << key << " " << g;
                EXPECT_TRUE(starts_with(Files::basename(path), c.second)) << path;
            }
        for (const auto& t : VoiceLines::talks())
            for (int n = 0; n < VoiceLines::TALK_LINES; ++n)
                EXPECT_TRUE(starts_with(Files::basename(voices->talk_file(t.name, n)), c.second)) << t.name << n;
        // An empty string is the answer for "no recording". Spoken destinations are filed under
        // the place's slug, not under the wording that makes their subtitle.
        EXPECT_EQ(voices->passenger_file("dest_a", "m"), "") << "a wording, never a file";
        EXPECT_EQ(voices->talk_file("chai", 4), "");
    }
}

TEST_F(VoicesTest, AWaitingPassengerAsksOnceWhenTheCarDrawsUpSlowly) {
    Node3D* meera = person("meera", {12.0f, 0.0f, 0.0f});
    taxi.offers.push_back({meera, "Meera", "Nainital"});
    car->speed = 12.0f; // too fast to be hailed
    run(0.5f);
    EXPECT_EQ(voices->spoken, 0);
    // Only the speed changes between the two runs, so it alone decides: silent at 12, asked at 4.
    car->speed = 4.0f;
    run(0.5f);
    EXPECT_EQ(voices->spoken, 1);
    EXPECT_EQ(voices->last_key, "dest");
    // The file name joins the language, the voice that goes with the character id (f for meera)
    // and the slug of the destination, while `last_key` stays the plain "dest".
    EXPECT_EQ(voices->last_file, "en_pf_dest_nainital.ogg");
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], "Meera: \u201cHey, can you take me to Nainital?\u201d");
    EXPECT_TRUE(taxi.offers[0].asked);
    run(2.0f);
    EXPECT_EQ(voices->spoken, 1) << "asks only once";

    // The line is a positional sound at the person, heard no farther than 45 m.
    auto* p = dynamic_cast<AudioPlayer3D*>(meera->find_child(Voices::PLAYER_NAME, false));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->bus(), "Effects");
    EXPECT_LE(p->max_distance(), 45.0f);
    // The lower bound matters because a distance of 0 would also pass the check above.
    EXPECT_GT(p->max_distance(), 0.0f);
    EXPECT_FLOAT_EQ(p->position().y, 1.5f);
    EXPECT_TRUE(p->is_playing());
}

TEST_F(VoicesTest, DestinationWordingAndFallback) {
    struct Case {
        int lang;
        const char* place;
        const char* file;
        const char* text;
    };
    // The Hindi subtitle translates the place name, while Hinglish keeps "the Temple" as given and
    // still plays a hi_ file. "Nowhere Town" has no recording of its own, so both sound and text
    // fall back to the line without a place.
    const Case cases[] = {
        {Lang::ENGLISH, "Byura", "en_pm_dest_byura.ogg", "I need to get to Byura. Can you drive me?"},
        {Lang::HINDI, "Nainital", "hi_pm_dest_nainital.ogg", "भैया, नैनीताल जाना है, चलोगे?"},
        {Lang::HINGLISH, "the Temple", "hi_pm_dest_the_temple.ogg", "Bhaiya, the Temple jaana hai, chaloge?"},
        {Lang::ENGLISH, "Nowhere Town", "en_pm_dest_any.ogg", "Hey, can you give me a ride up the road?"},
    };
    Node3D* kabir = person("kabir", {2.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        Lang::set_language(c.lang);
        toasts.clear();
        // The four lines are asked for back to back with no update between them, and each must
        // play: a direct call is not held back by the line before it.
        EXPECT_TRUE(voices->passenger_say(kabir, "dest", "", c.place)) << c.place;
        EXPECT_EQ(voices->last_file, c.file);
        EXPECT_EQ(voices->last_text, c.text);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0], std::string("\u201c") + c.text + "\u201d") << "no name, no name part";
    }
    // A speaker that is gone plays nothing, yet the subtitle still shows.
    toasts.clear();
    // The return value tells whether a sound was started, not whether the subtitle was shown.
    EXPECT_FALSE(voices->passenger_say(nullptr, "hurry", "Ravi"));
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(VoicesTest, ARideSettlesInComplainsAndCriesOutAtACrash) {
    Node3D* rider = person("gopal", {0.0f, 0.0f, 0.0f});
    car->speed = 30.0f;
    run(0.1f); // the vehicle is watched from the first frame on duty
    seat(rider);
    EXPECT_EQ(voices->last_key, "board");
    EXPECT_EQ(voices->last_file, "en_pm_board.ogg");
    EXPECT_TRUE(toasts.empty()) << "the taxi shows its own toast as the ride starts";

    // Too fast for a calm passenger: one "slow" line once the quiet pause is over.
    std::vector<std::string> heard = run(12.0f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(starts_with(heard[0], "en_pm_slow")) << heard[0];
    // The name in the toast comes from the taxi's `passenger_name`, while the character id "gopal"
    // only settles which voice is heard.
    EXPECT_TRUE(starts_with(toasts.back(), "Ravi: ")) << toasts.back();

    // The signal is handled within the emit, so the new line can be read without another update.
    car->crashed.emit(9.0f, "rock", car);
    EXPECT_TRUE(starts_with(voices->last_key, "crash")) << voices->last_key;
    const int after_crash = voices->spoken;
    car->crashed.emit(9.0f, "rock", car);
    EXPECT_EQ(voices->spoken, after_crash) << "a second crash at once is not remarked";
    // Six seconds go by first, so that silence after the scrape is due to the weak hit of 1.5 and
    // not to the pause after the last crash. The count is still the one from before the wait, so
    // no other line may come in that time either.
    run(6.0f);
    car->crashed.emit(1.5f, "tree", car);
    EXPECT_EQ(voices->spoken, after_crash) << "a scrape is not a crash";
}

TEST_F(VoicesTest, AHurriedPassengerUrgesAndTheNextChatFollowsTheLanguage) {
    Node3D* rider = person("amara", {0.0f, 0.0f, 0.0f});
    taxi.in_hurry = true;
    car->speed = 5.0f;
    seat(rider);
    std::vector<std::string> heard = run(10.0f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "en_pf_hurry.ogg");

    // Switching there and back leaves English in force, and the next line must come from the en_
    // files again.
    Lang::set_language(Lang::HINDI);
    Lang::set_language(Lang::ENGLISH);
    taxi.in_hurry = false;
    car->speed = 15.0f;
    heard = run(40.0f);
    ASSERT_FALSE(heard.empty());
    const std::string& f = heard[0];
    // Which of the three comes first is up to the generator, so each is accepted; later lines are
    // not checked.
    EXPECT_TRUE(f == "en_pf_view.ogg" || f == "en_pf_chat1.ogg" || f == "en_pf_chat2.ogg") << f;
}

TEST_F(VoicesTest, GettingOutThanksByTheStars) {
    Node3D* rider = person("lin", {0.0f, 0.0f, 0.0f});
    // The two ratings lie on either side of the limit of 3 stars, one for each kind of thanks.
    for (int stars : {4, 2}) {
        seat(rider);
        taxi.stars = stars;
        taxi.scene = "alight";
        taxi.scene_person = rider;
        run(0.1f);
        EXPECT_EQ(voices->last_key, stars >= 3 ? "thanks" : "thanks_bad");
        const int n = voices->spoken;
        run(1.0f);
        EXPECT_EQ(voices->spoken, n) << "thanks once per getting out";
        // The scene has to be seen empty for a step, or the second pass would look like the same
        // getting out and bring no new thanks.
        taxi.scene.clear();
        taxi.seated = nullptr;
        run(0.1f);
    }
}

TEST_F(VoicesTest, OffDutyOrWithoutAVehicleNobodySpeaks) {
    Node3D* meera = person("meera", {3.0f, 0.0f, 0.0f});
    taxi.offers.push_back({meera, "Meera", "Nainital"});
    taxi.duty = false;
    run(1.0f);
    taxi.duty = true;
    voices->vehicle = []() -> Vehicle* { return nullptr; };
    run(1.0f);
    EXPECT_EQ(voices->spoken, 0);
    // An offer met while nobody may speak is not used up; the passenger can still ask later.
    EXPECT_FALSE(taxi.offers[0].asked);
}

TEST_F(VoicesTest, BystandersTalkAndStopWhenTheCameraLeaves) {
    // An empty callback means there is no taxi at all, and bystanders must talk without one.
    voices->taxi = nullptr;
    Node3D* a = person("kabir", {10.0f, 0.0f, 0.0f});
    Node3D* b = person("tara", {13.0f, 0.0f, 0.0f});
    std::vector<Voices::Bystander> people = {{a, "stand"}, {b, "sit"}};
    voices->bystanders = [&]() { return people; };
    const std::vector<std::string> heard = run(12.0f);
    EXPECT_EQ(voices->talks_started, 1);
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(starts_with(heard[0], "en_t_")) << heard[0];
    EXPECT_TRUE(heard[0].find("_0.ogg") != std::string::npos) << heard[0];
    // The first line is said by the speaker the cast names first.
    const VoiceLines::Talk* t = VoiceLines::talk(voices->talk_name());
    ASSERT_TRUE(t);
    Node3D* first = t->cast[0] == 'f' ? b : a;
    EXPECT_TRUE(first->find_child(Voices::PLAYER_NAME, false));
    ASSERT_TRUE(voices->talking());

    // 37 m along x and 2 m up make about 37.05 m to the first speaker. If that is kabir at x = 10,
    // tara at x = 13 is still only about 34.05 m away, so the talk must end without both being out
    // of reach.
    ear = glm::vec3(first->position().x + 37.0f, 2.0f, 0.0f);
    voices->update(0.1f);
    EXPECT_FALSE(voices->talking()) << "ends at once once the camera is 36 m away";
}

TEST_F(VoicesTest, OnlyStandingAdultsNearTogetherTalk) {
    voices->taxi = nullptr;
    struct Case {
        const char* what;
        Voices::Bystander second;
        float a_x, b_x;
        bool talks;
    };
    // Each refused case differs from the first in one respect only. The pair out of earshot, for
    // example, still stands 2 m apart, but 38 m and 40 m along x from the listener.
    const Case cases[] = {
        {"side by side", {nullptr, "stand"}, 10.0f, 12.0f, true},
        {"too far apart", {nullptr, "stand"}, 10.0f, 15.0f, false},
        {"a child", {nullptr, "kid_play"}, 10.0f, 12.0f, false},
        {"a quiet kind", {nullptr, "row"}, 10.0f, 12.0f, false},
        {"a walker", {nullptr, "clip", true}, 10.0f, 12.0f, false},
        {"out of earshot", {nullptr, "stand"}, 38.0f, 40.0f, false},
    };
    for (const Case& c : cases) {
        // A new object with the same seed for each case keeps the counters and the random picks of
        // one case out of the next.
        Voices* v = tree.root()->add<Voices>();
        v->seed(3);
        v->listener = [this]() { return ear; };
        v->char_id_of = voices->char_id_of;
        Node3D* a = person("jack", {c.a_x, 0, 0});
        Node3D* b = person("wei", {c.b_x, 0, 0});
        Voices::Bystander second = c.second;
        second.rig = b;
        std::vector<Voices::Bystander> people = {{a, "stand"}, second};
        v->bystanders = [people]() { return people; };
        for (int i = 0; i < 40; ++i)
            v->update(0.1f);
        EXPECT_EQ(v->talks_started > 0, c.talks) << c.what;
        a->queue_free();
        b->queue_free();
        v->queue_free();
        // Queued nodes are freed when the tree steps; a step of zero length clears this case away
        // without letting time pass.
        tree.iteration_dt(0.0);
    }
}

TEST_F(VoicesTest, AFreedSpeakerEndsTheConversation) {
    voices->taxi = nullptr;
    Node3D* a = person("arjun", {5.0f, 0.0f, 0.0f});
    Node3D* b = person("rocky", {6.0f, 0.0f, 0.0f});
    std::vector<Voices::Bystander> people = {{a, "stand"}, {b, "stand"}};
    voices->bystanders = [&]() { return people; };
    run(2.0f);
    ASSERT_TRUE(voices->talking());
    EXPECT_EQ(voices->talk_name(), "bikes");
    // The list holds bare pointers, so it is emptied before the node goes. Only one of the two
    // speakers is freed, and that must be enough to end the talk.
    people.clear();
    b->queue_free();
    tree.iteration_dt(0.0);
    voices->update(0.1f);
    EXPECT_FALSE(voices->talking());
}

TEST_F(VoicesTest, TheSeededGeneratorRepeatsARun) {
    voices->taxi = nullptr;
    Node3D* a = person("gopal", {5.0f, 0.0f, 0.0f});
    Node3D* b = person("emma", {7.0f, 0.0f, 0.0f});
    std::vector<Voices::Bystander> people = {{a, "stand"}, {b, "stand"}};
    auto once = [&](uint64_t seed) {
        Voices* v = tree.root()->add<Voices>();
        v->seed(seed);
        v->listener = [this]() { return ear; };
        v->char_id_of = voices->char_id_of;
        v->bystanders = [&]() { return people; };
        std::vector<std::string> heard;
        int before = 0;
        // 6000 steps of 0.1 s are 600 s, the ten minutes named below.
        for (int i = 0; i < 6000; ++i) {
            v->update(0.1f);
            // The step number is kept with the file, so the same lines spoken at other moments
            // count as a different run.
            if (v->spoken != before) heard.push_back(v->last_file + "@" + std::to_string(i));
            before = v->spoken;
        }
        v->queue_free();
        tree.iteration_dt(0.0);
        return heard;
    };
    const auto first = once(42);
    // Without a lower limit two silent runs would compare equal and the check below would prove
    // nothing.
    EXPECT_GT(first.size(), 20u) << "several conversations in ten minutes";
    EXPECT_EQ(once(42), first);
}
