/*
 * Holds the spoken lines as fixed tables and derives file keys, file names and recording texts
 * from them. Destination lines are not stored one by one: two wordings with a "%s" are combined
 * with the place table, and the slug of the place's English name becomes part of the file key.
 * recordings walks the tables to list the files, using the same naming functions that callers use
 * to find one. Table contents and order are therefore part of the naming and wording, and a change
 * to either can call for new audio.
 */
#include "game/people/VoiceLines.h"

namespace hv {

namespace {

// Keys must be unique, because subtitle returns the first match. Every key in SHARED_KEYS needs a
// row here, since recordings uses the row it finds without a null check. The rows dest_a and
// dest_b are left out of that list: they are templates, recorded once per place with the name
// filled in, while dest_any names no place and is recorded as it stands.
const std::vector<VoiceLines::Sub> SUBS = {
    {"dest_a", {"Hey, can you take me to %s?", "भैया, %s जाना है, चलोगे?", "Bhaiya, %s jaana hai, chaloge?"}},
    {"dest_b", {"I need to get to %s. Can you drive me?", "%s तक छोड़ दोगे भैया?", "%s tak chhod doge bhaiya?"}},
    {"dest_any",
     {"Hey, can you give me a ride up the road?", "भैया, आगे तक छोड़ दोगे?", "Bhaiya, aage tak chhod doge?"}},
    {"board", {"Alright, let's go.", "चलो भैया, चलते हैं।", "Chalo bhaiya, chalte hain."}},
    {"slow1",
     {"Whoa, slow down a little, please! It's a mountain road!", "भैया, थोड़ा धीरे चलाओ ना, पहाड़ी रास्ता है!",
      "Bhaiya, thoda dheere chalao na, pahadi raasta hai!"}},
    {"slow2",
     {"Easy, easy! What's the rush?", "अरे अरे, इतनी जल्दी क्या है? आराम से चलो भैया!",
      "Are are, itni jaldi kya hai? Aaram se chalo bhaiya!"}},
    {"slow3",
     {"I'd like to get there alive, you know!", "भैया, मुझे ज़िंदा पहुँचना है, धीरे चलाओ!",
      "Bhaiya, mujhe zinda pahunchna hai, dheere chalao!"}},
    {"crash1",
     {"Whoa! Watch where you're going!", "अरे बाप रे! देख के चलाओ भैया!", "Are baap re! Dekh ke chalao bhaiya!"}},
    {"crash2",
     {"Oh my god! Are you trying to get us killed?", "हे भगवान! आज तो गए काम से!", "Hey bhagwan! Aaj to gaye kaam se!"}},
    {"crash3",
     {"Seriously? Do you even have a license?", "अरे! गाड़ी ठोक दी! लाइसेंस है भी या नहीं?",
      "Are! Gaadi thok di! License hai bhi ya nahi?"}},
    {"hurry",
     {"Could you step on it a bit? I'm running late.", "भैया, थोड़ा जल्दी चलो, मुझे देर हो रही है।",
      "Bhaiya, thoda jaldi chalo, mujhe der ho rahi hai."}},
    {"view",
     {"Wow, look at that view! These mountains are something else.", "वाह! क्या नज़ारा है! पहाड़ों की बात ही अलग है।",
      "Wah! Kya nazaara hai! Pahadon ki baat hi alag hai."}},
    {"chat1",
     {"So, do you drive this road every day?", "भैया, आप रोज़ इसी रास्ते पे चलाते हो क्या?",
      "Bhaiya, aap roz isi raaste pe chalate ho kya?"}},
    {"chat2",
     {"Ah, that cool mountain air. I love it.", "पहाड़ों की ठंडी हवा... मज़ा आ गया।",
      "Pahadon ki thandi hawa... maza aa gaya."}},
    {"thanks",
     {"Right here is fine. Thanks, that was a great ride!", "बस बस, यहीं रोक दो। धन्यवाद भैया, बढ़िया चलाया!",
      "Bas bas, yahin rok do. Dhanyavaad bhaiya, badhiya chalaya!"}},
    {"thanks_bad",
     {"Well, we made it... Maybe a little gentler next time, okay?",
      "पहुँच तो गए... पर अगली बार थोड़ा आराम से चलाना भैया।",
      "Pahunch to gaye... par agli baar thoda aaram se chalana bhaiya."}},
};

// The lines every passenger has besides the destinations.
const char* const SHARED_KEYS[] = {"dest_any", "board", "slow1", "slow2",  "slow3", "crash1", "crash2",
                                   "crash3",   "hurry", "view",  "chat1", "chat2", "thanks", "thanks_bad"};

// Order matters twice: place_index returns the position, and recordings picks the wording by
// whether it is even or odd. A place inserted in the middle flips the wording of all those after
// it, so their existing audio would no longer match; adding at the end leaves them alone. Changing
// an English name can change its file name too.
const std::vector<VoiceLines::Place> PLACES = {
    {"Kathgodam", "काठगोदाम"},
    {"Byura", "ब्यूरा"},
    {"Harigarh Dalipsingh", "हरिगढ़ दलीपसिंह"},
    {"Balueti", "बलुएटी"},
    {"Ranibagh", "रानीबाग"},
    {"Baliyanala", "बलियानाला"},
    {"Basutiya", "बसुटिया"},
    {"Bhujiyaghat", "भुजियाघाट"},
    {"Dogra", "डोगरा"},
    {"Dogaon", "दोगाँव"},
    {"Matiyali Thok", "मटियाली थोक"},
    {"Jeolikote", "ज्योलीकोट"},
    {"Belwakhan", "बेलवाखान"},
    {"Riya", "रिया"},
    {"Naikhana", "नैखाना"},
    {"Aurakhan", "औराखान"},
    {"Maneri", "मनेरी"},
    {"Durgapur", "दुर्गापुर"},
    {"Tallital", "तल्लीताल"},
    {"Hydel", "हाइडल"},
    {"Nainital", "नैनीताल"},
    {"Mallital", "मल्लीताल"},
    {"the Temple", "मंदिर"},
    {"Chai Point", "चाय पॉइंट"},
    {"Lake View", "लेक व्यू"},
    {"Snow View", "स्नो व्यू"},
    {"Lake End", "लेक एंड"},
    {"Kathgodam Yatri Shed", "काठगोदाम यात्री शेड"},
    {"High Ridge", "हाई रिज"},
    {"Mall Road", "माल रोड"},
};

// Bystanders' small talk: tea, the road, the weather at a camp, bikes, a photo by the lake.
const std::vector<VoiceLines::Talk> TALKS = {
    {"chai",
     "mf",
     {{{"The chai at this stall is the best on the whole road.", "इस दुकान की चाय पूरे रास्ते में सबसे अच्छी है।",
        "Is dukaan ki chai poore raaste mein sabse achhi hai."},
       {"With ginger, in this cold? I'll have two cups.", "इस ठंड में अदरक वाली? मैं तो दो कप पियूँगी।",
        "Is thand mein adrak waali? Main to do cup piyungi."},
       {"Let's drink it by the lake, the view is lovely there.", "झील के पास चलकर पीते हैं, वहाँ का नज़ारा बहुत सुंदर है।",
        "Jheel ke paas chalkar peete hain, wahan ka nazaara bahut sundar hai."},
       {"Only if you pay. I paid yesterday.", "पैसे तुम दोगे। कल मैंने दिए थे।", "Paise tum doge. Kal maine diye the."}}}},
    {"road",
     "fm",
     {{{"How many more bends till Nainital?", "नैनीताल तक और कितने मोड़ हैं?", "Nainital tak aur kitne mod hain?"},
       {"Lots. But the road is good after Jeolikote.", "बहुत हैं। पर ज्योलीकोट के बाद सड़क अच्छी है।",
        "Bahut hain. Par Jeolikote ke baad sadak achhi hai."},
       {"The trucks come so fast round these corners.", "इन मोड़ों पर ट्रक कितनी तेज़ी से आते हैं।",
        "In modon par truck kitni tezi se aate hain."},
       {"Just honk before every bend and keep left.", "हर मोड़ से पहले हॉर्न दो और बाएँ चलो।",
        "Har mod se pehle horn do aur baayen chalo."}}}},
    {"camp",
     "mf",
     {{{"Clouds are coming up from the valley.", "घाटी से बादल ऊपर आ रहे हैं।", "Ghaati se baadal upar aa rahe hain."},
       {"It will rain by evening, I can smell it.", "शाम तक बारिश होगी, मिट्टी की खुशबू आ रही है।",
        "Shaam tak baarish hogi, mitti ki khushboo aa rahi hai."},
       {"Then let's put the tent up before it starts.", "तो बारिश से पहले तंबू लगा लेते हैं।",
        "To baarish se pehle tambu laga lete hain."},
       {"And light the fire. It gets cold up here at night.", "और आग भी जला लो। रात को यहाँ बहुत ठंड होती है।",
        "Aur aag bhi jala lo. Raat ko yahan bahut thand hoti hai."}}}},
    {"bikes",
     "mm",
     {{{"Your bike took that climb without a sound.", "तुम्हारी बाइक तो चढ़ाई पे आराम से चढ़ गई।",
        "Tumhari bike to chadhai pe aaram se chadh gayi."},
       {"New chain. But the brakes need a look.", "नई चेन है। पर ब्रेक देखने पड़ेंगे।",
        "Nayi chain hai. Par brake dekhne padenge."},
       {"Go slowly on the way down, the road is wet.", "उतरते वक़्त धीरे चलाना, सड़क गीली है।",
        "Utarte waqt dheere chalana, sadak geeli hai."},
       {"Yes, yes. First a round of the lake.", "हाँ हाँ। पहले झील का एक चक्कर।", "Haan haan. Pehle jheel ka ek chakkar."}}}},
    {"photo",
     "ff",
     {{{"Stand there, with the lake behind you.", "वहाँ खड़ी हो जाओ, पीछे झील दिखे।", "Wahan khadi ho jao, peeche jheel dikhe."},
       {"Is the sun in my eyes? Take it quickly.", "धूप आँखों में तो नहीं? जल्दी खींचो।",
        "Dhoop aankhon mein to nahi? Jaldi kheencho."},
       {"Wait, a cloud is covering the hills.", "रुको, एक बादल पहाड़ों को ढक रहा है।",
        "Ruko, ek baadal pahadon ko dhak raha hai."},
       {"Never mind, the mist looks pretty too.", "कोई बात नहीं, कोहरा भी सुंदर लग रहा है।",
        "Koi baat nahi, kohra bhi sundar lag raha hai."}}}},
};

} // namespace

// Includes the templates dest_a and dest_b, whose "%s" has to go through fill before the text is
// shown.
const std::vector<VoiceLines::Sub>& VoiceLines::subtitles() { return SUBS; }

// Compares the characters, not the pointers, in a plain scan of a short table. The row belongs to
// the constant table, so the pointer stays good and must not be freed.
const VoiceLines::Sub* VoiceLines::subtitle(const std::string& key) {
    for (const Sub& s : SUBS)
        if (key == s.key) return &s;
    return nullptr;
}

const std::vector<VoiceLines::Place>& VoiceLines::places() { return PLACES; }

// The match is exact, including case, and against the English name: "Nainital" gives 20, while
// "nainital" or the Hindi name gives -1.
int VoiceLines::place_index(const std::string& name) {
    for (size_t i = 0; i < PLACES.size(); ++i)
        if (name == PLACES[i].name) return static_cast<int>(i);
    return -1;
}

const std::vector<VoiceLines::Talk>& VoiceLines::talks() { return TALKS; }

// Null for an unknown name, so check before reading the lines.
const VoiceLines::Talk* VoiceLines::talk(const std::string& name) {
    for (const Talk& t : TALKS)
        if (name == t.name) return &t;
    return nullptr;
}

const std::vector<std::string>& VoiceLines::passenger_keys() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k(std::begin(SHARED_KEYS), std::end(SHARED_KEYS));
        // Place keys follow the 14 shared ones in table order, so a place's key sits at 14 +
        // place_index: Nainital, at 20, is entry 34. No place may have the slug "any", as its key
        // would then equal the shared "dest_any".
        for (const Place& p : PLACES)
            k.push_back("dest_" + slug(p.name));
        return k;
    }();
    return keys;
}

// Two names that differ just in case or punctuation get the same slug, and so the same file: "Lake
// End" and "Lake-End" both become "lake_end". Names in the place table must stay distinct after
// this step.
std::string VoiceLines::slug(const std::string& place) {
    std::string s;
    s.reserve(place.size());
    // Works byte by byte, so a UTF-8 letter outside ASCII turns into several underscores. That is
    // why keys are made from the English name and not the Hindi one.
    for (unsigned char c : place) {
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        s.push_back(keep ? static_cast<char>(c) : '_');
    }
    if (!s.empty() && s.front() == '_') s.erase(0, 1);
    // Tested for empty again, because the line above may have removed the sole character: "-"
    // becomes "_" and then nothing. At most one underscore goes from each end, so "((a" ends up as
    // "_a".
    if (!s.empty() && s.back() == '_') s.pop_back();
    return s;
}

// Joins the parts as given and checks none of them. For a destination the key already carries its
// prefix: "hi", 'f' and "dest_nainital" give "hi_pf_dest_nainital.ogg".
std::string VoiceLines::passenger_file(const std::string& lang, char gender, const std::string& key) {
    return lang + "_p" + std::string(1, gender) + "_" + key + ".ogg";
}

// Line numbers count from 0, so a talk's files end in 0 to 3.
std::string VoiceLines::talk_file(const std::string& lang, const std::string& talk, int n) {
    return lang + "_t_" + talk + "_" + std::to_string(n) + ".ogg";
}

std::string VoiceLines::fill(const std::string& text, const std::string& value) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) return text;
    // Skips the two characters of the marker and keeps the rest. The inserted value is not
    // searched again, so a "%s" inside it would stay as it is.
    return text.substr(0, at) + value + text.substr(at + 2);
}

// Lists 216 files: 44 passenger lines for each of two genders and two languages make 176, and five
// talks of four lines in two languages add 40.
std::vector<VoiceLines::Recording> VoiceLines::recordings() {
    std::vector<Recording> out;
    for (const char* lang : LANGS) {
        const std::string l = lang;
        // Columns follow Text::in. Column 2, Hinglish, is never chosen here, so it serves as
        // written text without a recording of its own.
        const int column = l == "hi" ? 1 : 0;
        for (char g : GENDERS) {
            for (const char* key : SHARED_KEYS)
                out.push_back({passenger_file(l, g, key), l, g, subtitle(key)->text.in(column)});
            for (size_t i = 0; i < PLACES.size(); ++i) {
                const Place& p = PLACES[i];
                const Sub* wording = subtitle(i % 2 == 0 ? "dest_a" : "dest_b");
                out.push_back({passenger_file(l, g, "dest_" + slug(p.name)), l, g,
                               fill(wording->text.in(column), column == 1 ? p.hindi : p.name)});
            }
        }
        for (const Talk& t : TALKS)
            for (int n = 0; n < TALK_LINES; ++n)
                out.push_back({talk_file(l, t.name, n), l, t.cast[n % 2], t.lines[size_t(n)].in(column)});
    }
    return out;
}

} // namespace hv
