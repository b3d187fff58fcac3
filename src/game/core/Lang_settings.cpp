// The settings screen's rows: names, the values a row can take, and the hint
// line under the pages. The tab names and the rows the auto drive and the
// touch controls share with other screens live in the main table.
#include "game/core/Lang.h"

namespace hv {

// Hands the settings screen's rows to the rest of `Lang` as one private, read-only list. It takes
// no language and reads no shared state, so the result is the same before setup, after a language
// change and after a test reset. A row is found by its English text alone, since `t` receives
// nothing but the string. A word used in two places therefore shares one translation: "Auto" can't
// read differently on two rows. Where the meaning differs, the English key has to differ too.
const std::vector<Lang::Row>& Lang::settings_rows() {
    // Built on the first call and kept until the program ends; C++ makes that first build happen
    // once even if threads race for it. The fields are positional, in the order key, Hindi,
    // Hinglish: {"Loose", "ढीला", "Dheela"}. A row with its last text left out still compiles and
    // holds a null pointer there. Keys must match the shown English to the character: " km/h" with
    // its leading space is a slider's unit, while "km/h" is a speedometer choice, and neither
    // stands in for the other. Neighbouring literals inside one field join with nothing between
    // them, so the space before a break belongs to the text. Hints quote other rows' values in
    // each language: the one starting "Deep lowers" says "भारी" in Hindi and "Bhaari" in Hinglish,
    // just as the "Deep" row does. Rename a value and its hint must follow.
    static const std::vector<Row> rows = {
        // Values every switch row shows, and a slider's unit
        {"On", "चालू", "On"},
        {"Off", "बंद", "Off"},
        {" km/h", " किमी/घंटा", " km/h"},

        // Graphics
        {"3D resolution", "3D रिज़ॉल्यूशन", "3D resolution"},
        {"Sun shadows", "धूप की परछाइयाँ", "Dhoop ki parchhaiyan"},
        {"Detail distance", "बारीकियों की दूरी", "Detail ki doori"},
        {"Edge smoothing", "किनारों की चिकनाई", "Edge smoothing"},
        {"Window size", "विंडो का आकार", "Window size"},
        {"Fullscreen", "फ़ुल स्क्रीन", "Fullscreen"},
        {"V-Sync", "वी-सिंक", "V-Sync"},
        {"Frame rate limit", "फ़्रेम रेट की सीमा", "Frame rate limit"},
        {"Show frame rate", "फ़्रेम रेट दिखाएँ", "Frame rate dikhao"},
        {"Auto", "ऑटो", "Auto"},
        {"Low", "कम", "Low"},
        {"Medium", "मध्यम", "Medium"},
        {"High", "ज़्यादा", "High"},
        {"Custom", "अपनी पसंद", "Custom"},
        {"Near only", "सिर्फ़ पास की", "Sirf paas ki"},
        {"Full", "पूरी", "Full"},
        {"None", "कोई नहीं", "Koi nahi"},
        {"Auto picks Low on phones and High elsewhere. Custom unlocks the four settings below.",
         "ऑटो फ़ोन पर कम और बाकी जगह ज़्यादा चुनता है। अपनी पसंद चुनने पर नीचे की चार सेटिंग्स खुल जाती हैं।",
         "Auto phone par Low aur baaki jagah High chunta hai. Custom chunne par neeche ki chaar settings khul jaati "
         "hain."},
        {"Draws the 3D world at a lower resolution and scales it up. The biggest speed gain.",
         "3D दुनिया को कम रिज़ॉल्यूशन पर बनाकर बड़ा करता है। रफ़्तार में सबसे बड़ा फ़ायदा।",
         "3D duniya ko kam resolution par bana ke bada karta hai. Speed me sabse bada fayda."},
        {"How far roadside trees, grass, rocks and signs are drawn.",
         "सड़क किनारे के पेड़, घास, पत्थर और बोर्ड कितनी दूर तक दिखें।",
         "Sadak kinare ke ped, ghaas, patthar aur board kitni door tak dikhein."},

        // Sound
        {"Master volume", "कुल आवाज़", "Master volume"},
        {"Temple music", "मंदिर का संगीत", "Mandir ka music"},
        {"Engine, tyres and horn", "इंजन, टायर और हॉर्न", "Engine, tyre aur horn"},
        {"Wind, birds, rain and thunder", "हवा, पंछी, बारिश और गरज", "Hawa, panchhi, baarish aur garaj"},
        {"Traffic, crashes and road works", "ट्रैफ़िक, टक्कर और सड़क का काम", "Traffic, takkar aur sadak ka kaam"},
        {"Menu clicks", "मेन्यू की क्लिक", "Menu clicks"},
        {"Mute when the game is in the background", "गेम पीछे हो तो आवाज़ बंद", "Game peeche ho to awaaz band"},

        // Controls
        {"The vehicle keeps going by itself at the speed below; you only steer. Accelerate to go faster, brake to "
         "slow or stop. Q or the AUTO icon switches it too.",
         "गाड़ी नीचे दी गई रफ़्तार पर खुद चलती रहती है; आप बस मोड़ें। तेज़ चलने के लिए रेस दें, धीमा करने या रोकने के लिए "
         "ब्रेक लगाएँ। Q या ऑटो आइकन से भी यह चालू-बंद होता है।",
         "Gaadi neeche di gayi speed par khud chalti rehti hai; aap bas steer karo. Tez jaane ke liye race do, dheema "
         "karne ya rokne ke liye brake lagao. Q ya AUTO icon se bhi on-off hota hai."},
        {"Steering response", "स्टीयरिंग की प्रतिक्रिया", "Steering response"},
        {"How quickly the wheels follow your input. Lower is calmer, higher is sharper.",
         "पहिये आपके इशारे पर कितनी जल्दी मुड़ते हैं। कम पर आराम से, ज़्यादा पर फ़ौरन।",
         "Pahiye aapke input par kitni jaldi mudte hain. Kam par aaram se, zyada par fauran."},
        {"Camera follow", "कैमरे का पीछा", "Camera follow"},
        {"Loose", "ढीला", "Dheela"},
        {"Normal", "सामान्य", "Normal"},
        {"Tight", "कसा हुआ", "Tight"},
        {"How closely the chase camera swings round behind the vehicle in a bend.",
         "मोड़ पर पीछे वाला कैमरा गाड़ी के पीछे कितनी करीबी से घूमता है।",
         "Mod par peeche wala camera gaadi ke peeche kitna kareeb se ghoomta hai."},
        {"Field of view", "देखने का दायरा", "Field of view"},
        {"Look sensitivity", "देखने की संवेदनशीलता", "Look sensitivity"},
        {"Invert look up / down", "ऊपर / नीचे देखना उलटें", "Upar / neeche dekhna ulta karo"},
        {"Speedometer", "स्पीडोमीटर", "Speedometer"},
        {"km/h", "किमी/घंटा", "km/h"},
        {"mph", "मील/घंटा", "mph"},
        {"Touch button size", "टच बटन का आकार", "Touch button size"},
        {"Touch button opacity", "टच बटन का गाढ़ापन", "Touch button opacity"},
        {"Tilt: hold the phone sideways like a steering wheel and turn it. Tap the wheel on screen to set straight "
         "ahead.",
         "झुकाव: फ़ोन को स्टीयरिंग व्हील की तरह आड़ा पकड़कर घुमाएँ। सीधा करने के लिए स्क्रीन पर व्हील पर टैप करें।",
         "Tilt: phone ko steering wheel ki tarah aada pakad ke ghumao. Seedha karne ke liye screen par wheel par tap "
         "karo."},

        // World
        {"When a new version is on the website, the game offers it at the start.",
         "वेबसाइट पर नया संस्करण आने पर गेम शुरू होते ही बताता है।",
         "Website par naya version aane par game shuru hote hi batata hai."},
        {"Menus, messages and the voices of people in the game; in Hindi the place names too.",
         "मेन्यू, संदेश और गेम के लोगों की आवाज़ें; हिन्दी में जगहों के नाम भी।",
         "Menu, messages aur game ke logon ki awaazein; Hindi me jagahon ke naam bhi."},
        {"Length of a day", "दिन की लंबाई", "Din ki lambai"},
        {"5 minutes", "5 मिनट", "5 minute"},
        {"10 minutes", "10 मिनट", "10 minute"},
        {"20 minutes", "20 मिनट", "20 minute"},
        {"40 minutes", "40 मिनट", "40 minute"},
        {"Time stands still", "समय थमा रहे", "Time ruka rahe"},
        {"Changes by itself", "अपने आप बदलता है", "Apne aap badalta hai"},
        {"Clear", "साफ़", "Saaf"},
        {"Cloudy", "बादल", "Baadal"},
        {"Valley fog", "घाटी में कोहरा", "Ghaati me kohra"},
        {"Light rain", "हल्की बारिश", "Halki baarish"},
        {"Thunderstorm", "आँधी-तूफ़ान", "Aandhi-toofan"},
        {"Light", "हल्का", "Halka"},
        {"Landslides", "भूस्खलन", "Landslide"},
        {"Minimap", "छोटा नक्शा", "Chhota map"},
        {"Key hints on screen", "स्क्रीन पर कुंजी संकेत", "Screen par key hints"},

        // Vehicle
        {"4x4 colour", "4×4 का रंग", "4x4 ka rang"},
        {"Bike colour", "बाइक का रंग", "Bike ka rang"},
        {"Factory red", "कंपनी वाला लाल", "Factory red"},
        {"Factory blue", "कंपनी वाला नीला", "Factory blue"},
        {"White", "सफ़ेद", "Safed"},
        {"Black", "काला", "Kaala"},
        {"Silver", "सिल्वर", "Silver"},
        {"Blue", "नीला", "Neela"},
        {"Red", "लाल", "Laal"},
        {"Green", "हरा", "Hara"},
        {"Forest green", "गहरा हरा", "Gehra hara"},
        {"Yellow", "पीला", "Peela"},
        {"Orange", "नारंगी", "Narangi"},
        {"Name plate at the back", "पीछे नाम की प्लेट", "Peeche naam ki plate"},
        {"A rear plate with your player name on the 4x4 and the bike.", "4×4 और बाइक पर पीछे आपके नाम वाली प्लेट।",
         "4x4 aur bike par peeche aapke naam wali plate."},
        {"Engine sound", "इंजन की आवाज़", "Engine ki awaaz"},
        {"Standard", "स्टैंडर्ड", "Standard"},
        {"Deep", "भारी", "Bhaari"},
        {"Sporty", "स्पोर्टी", "Sporty"},
        {"Deep lowers the engine note, Sporty raises it. The gearbox and the speed are the same.",
         "भारी से इंजन का सुर नीचा होता है, स्पोर्टी से ऊँचा। गियर और रफ़्तार वही रहते हैं।",
         "Bhaari se engine ka sur neecha hota hai, Sporty se ooncha. Gear aur speed wahi rehte hain."},
        {"Air horn", "एयर हॉर्न", "Air horn"},
        {"Headlamp colour", "हेडलाइट का रंग", "Headlight ka rang"},
        {"Warm white", "हल्का पीला सफ़ेद", "Warm white"},
        {"Cool white", "नीला-सा सफ़ेद", "Cool white"},
    };
    // Returns a reference to the static list, so no rows are copied and the reference stays good
    // after the call. The vector is const and never grows, which also keeps pointers to single
    // rows valid until static objects are destroyed at exit. The texts are string literals that
    // the rows only point to; nobody frees them. Were `rows` an ordinary local, this reference
    // would dangle as soon as the function returned.
    return rows;
}

} // namespace hv
