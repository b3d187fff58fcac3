/*
 * Turns the game's English texts into Hindi or Hinglish and fills values into them. The rows of
 * this file, the settings and the shop are joined into one table, from which a hash map per
 * translated language is built when one is first needed. setup() hands t() to Translation, so
 * controls and direct callers translate along the same path; tf() looks up a format and passes it
 * to fill(). The current language, the setup flag and the font hook sit in one State that the
 * methods share. set_language() changes the language there first and sends the notices afterwards.
 * A text without an entry is shown as it came.
 */
#include "game/core/Lang.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/ui/Translation.h"

namespace hv {

namespace {

// The HUD's key help: three lines, also shown as one block of them, so each line
// and the whole block are keys; the block is joined from the lines.
constexpr const char* HELP_EN[3] = {
    "W A S D / Arrows — Drive   •   Space — Brake   •   Shift — Turbo   •   Q — Auto drive   •   C — Camera view   •   "
    "L — Lights   •   H — Horn   •   V — Switch Vehicle",
    "Mouse — Look   •   Wheel / + − — Zoom   •   F — Get Out / Board Boat (in Photo Mode: capture)   •   E — Viewpoint "
    "  •   P — Photo Mode   •   M — Map   •   T — Time +3h   •   R — Back to Road   •   Esc — Menu",
    "On foot: WASD — Walk   •   Shift — Run   •   Space — Jump   •   Mouse drag — Look around   •   1 Sit   •   2 "
    "Sleep   •   3 Wave   •   4 Namaste   •   F — back to vehicle / boat",
};
// Line i here is the Hindi of HELP_EN[i], because the rows below pair the three arrays by index. A
// line moved in one array has to move in all three, or the driving help would come out as the
// on-foot help.
constexpr const char* HELP_HI[3] = {
    "W A S D / तीर कुंजियाँ — चलाएँ   •   Space — ब्रेक   •   Shift — टर्बो   •   Q — ऑटो ड्राइव   •   C — कैमरा व्यू   •   L — "
    "लाइट   •   H — हॉर्न   •   V — गाड़ी बदलें",
    "माउस — देखें   •   व्हील / + − — ज़ूम   •   F — उतरें / नाव में बैठें (फ़ोटो मोड में: तस्वीर लें)   •   E — व्यू पॉइंट   •   P — फ़ोटो "
    "मोड   •   M — नक्शा   •   T — समय +3 घंटे   •   R — सड़क पर वापस   •   Esc — मेन्यू",
    "पैदल: WASD — चलें   •   Shift — दौड़ें   •   Space — कूदें   •   माउस खींचें — चारों ओर देखें   •   1 बैठें   •   2 सोएँ   •   3 हाथ "
    "हिलाएँ   •   4 नमस्ते   •   F — गाड़ी / नाव पर वापस",
};
// Hindi in Latin letters, paired by index like the lines above. Neighbouring literals are joined
// with nothing between them, so the blanks at a break have to stand in one part or the other:
// "Camera view" ends with two blanks and the next part starts with one, which gives the three
// blanks used before each dot.
constexpr const char* HELP_HL[3] = {
    "W A S D / Arrow keys — Chalao   •   Space — Brake   •   Shift — Turbo   •   Q — Auto drive   •   C — Camera view  "
    " •   L — Lights   •   H — Horn   •   V — Gaadi badlo",
    "Mouse — Dekho   •   Wheel / + − — Zoom   •   F — Utro / Boat me baitho (Photo Mode me: photo lo)   •   E — "
    "Viewpoint   •   P — Photo Mode   •   M — Map   •   T — Time +3 ghante   •   R — Sadak par wapas   •   Esc — Menu",
    "Paidal: WASD — Chalo   •   Shift — Daudo   •   Space — Jump   •   Mouse drag — Chaaron taraf dekho   •   1 Baitho "
    "  •   2 So jao   •   3 Haath hilao   •   4 Namaste   •   F — gaadi / boat par wapas",
};

// The parameter is a reference to an array of exactly 3, so an array of another length does not
// compile. The first line is made a std::string because two char pointers cannot be added. A
// newline stands between the lines and none after the last; a screen that shows the block must
// join its lines the same way, or its text will not match the key.
std::string help_block(const char* const (&lines)[3]) {
    return std::string(lines[0]) + "\n" + lines[1] + "\n" + lines[2];
}
// These three blocks must stay above BASE_ROWS. That list takes their c_str() while it is being
// built, and globals of one file are constructed from top to bottom, so a block defined below it
// would be read before it exists.
const std::string HELP_BLOCK_EN = help_block(HELP_EN);
const std::string HELP_BLOCK_HI = help_block(HELP_HI);
const std::string HELP_BLOCK_HL = help_block(HELP_HL);

// Keyed by the English text exactly as the game shows it: doubled blanks and the
// typographic marks count. Each translation keeps its key's placeholders in order.
// Key names (Q, F, R, Shift, WASD, Enter, Esc) stay as printed on the keyboard.
const std::vector<Lang::Row> BASE_ROWS = {
    // Update dialog
    {"A new version is ready", "नया संस्करण तैयार है", "Naya version ready hai"},
    {"Hillvane Drive %s  (you have %s)", "हिलवेन ड्राइव %s  (आपके पास %s है)", "Hillvane Drive %s  (aapke paas %s hai)"},
    {"Download: %s. Your progress, coins and settings stay.", "डाउनलोड: %s। आपकी प्रगति, सिक्के और सेटिंग्स बनी रहेंगी।",
     "Download: %s. Aapki progress, coins aur settings waise hi rahenge."},
    {"This version needs the new app. Download it and install it over this one: your progress stays.",
     "इस संस्करण के लिए नया ऐप चाहिए। उसे डाउनलोड करके इसी के ऊपर इंस्टॉल करें: आपकी प्रगति बनी रहेगी।",
     "Is version ke liye naya app chahiye. Use download karke isi ke upar install karo: aapki progress bani rahegi."},
    {"Reload the page to play it.", "इसे खेलने के लिए पेज फिर से लोड करें।", "Ise khelne ke liye page reload karo."},
    {"Later", "बाद में", "Baad me"},
    {"Update now", "अभी अपडेट करें", "Abhi update karo"},
    {"Download", "डाउनलोड करें", "Download karo"},
    {"Reload now", "अभी रीलोड करें", "Abhi reload karo"},
    {"Updating", "अपडेट हो रहा है", "Update ho raha hai"},
    {"Hillvane Drive %s", "हिलवेन ड्राइव %s", "Hillvane Drive %s"},
    {"You can keep this screen open; the game is not changed until the download is complete and checked.",
     "आप यह स्क्रीन खुली रख सकते हैं; डाउनलोड पूरा होने और जाँच होने तक गेम में कोई बदलाव नहीं होगा।",
     "Aap yeh screen khuli rakh sakte hain; download poora hone aur check hone tak game me koi badlav nahi hoga."},
    {"Cancel", "रद्द करें", "Cancel karo"},
    {"Update ready", "अपडेट तैयार है", "Update ready hai"},
    {"Close the game and open it again to play version %s.", "संस्करण %s खेलने के लिए गेम बंद करके फिर से खोलें।",
     "Version %s khelne ke liye game band karke phir se kholo."},
    {"Close the game", "गेम बंद करें", "Game band karo"},
    {"Restart the game to play version %s.", "संस्करण %s खेलने के लिए गेम फिर से शुरू करें।",
     "Version %s khelne ke liye game restart karo."},
    {"Restart now", "अभी फिर से शुरू करें", "Abhi restart karo"},
    {"Update failed", "अपडेट नहीं हो पाया", "Update fail ho gaya"},
    {"Try again", "फिर से कोशिश करें", "Phir se try karo"},
    {"Close", "बंद करें", "Band karo"},
    {"Could not start the download.", "डाउनलोड शुरू नहीं हो सका।", "Download shuru nahi ho paya."},
    {"The download did not finish. Try again later.", "डाउनलोड पूरा नहीं हुआ। बाद में फिर से कोशिश करें।",
     "Download poora nahi hua. Baad me phir try karo."},
    {"The download was damaged, so it was not installed. Try again later.",
     "डाउनलोड खराब था, इसलिए इंस्टॉल नहीं किया गया। बाद में फिर से कोशिश करें।",
     "Download kharab tha, isliye install nahi kiya. Baad me phir try karo."},
    {"The update could not be saved. Check the free space and try again.",
     "अपडेट सहेजा नहीं जा सका। खाली जगह देखें और फिर से कोशिश करें।",
     "Update save nahi ho paya. Khali jagah dekho aur phir try karo."},
    {"Check for updates", "अपडेट देखें", "Updates check karo"},

    // Auto drive and touch steering
    {"AUTO", "ऑटो", "AUTO"},
    {"STRAIGHT", "सीधा", "SEEDHA"},
    {"Q to drive yourself", "खुद चलाने के लिए Q", "Khud chalane ke liye Q"},
    {"Auto drive on: about %d km/h. You steer; accelerate for more, brake to stop.",
     "ऑटो ड्राइव चालू: लगभग %d किमी/घंटा। आप स्टीयर करें; और तेज़ चलने के लिए रेस दें, रुकने के लिए ब्रेक लगाएँ।",
     "Auto drive on: lagbhag %d km/h. Steering aap sambhalo; tez jaane ke liye race do, rukne ke liye brake lagao."},
    {"Auto drive off", "ऑटो ड्राइव बंद", "Auto drive band"},
    {"Auto drive", "ऑटो ड्राइव", "Auto drive"},
    {"Auto drive speed", "ऑटो ड्राइव की रफ़्तार", "Auto drive speed"},
    {"No microphone found — voice chat is off", "माइक नहीं मिला — वॉइस चैट बंद है", "Mic nahi mila — voice chat band hai"},
    {"Microphone access was refused — voice chat is off", "माइक की अनुमति नहीं मिली — वॉइस चैट बंद है",
     "Mic ki permission nahi mili — voice chat band hai"},
    {"This build cannot use the microphone", "यह संस्करण माइक इस्तेमाल नहीं कर सकता", "Yeh build mic use nahi kar sakta"},
    {"Touch controls", "टच कंट्रोल", "Touch controls"},
    {"On a touch screen", "टच स्क्रीन पर", "Touch screen par"},
    {"Always", "हमेशा", "Hamesha"},
    {"Never", "कभी नहीं", "Kabhi nahi"},
    {"The thumb controls on screen: by themselves on a touch screen, always, or never.",
     "स्क्रीन पर अंगूठे के कंट्रोल: टच स्क्रीन पर अपने आप, हमेशा, या कभी नहीं।",
     "Screen par thumb controls: touch screen par apne aap, hamesha, ya kabhi nahi."},
    {"Touch steering", "टच स्टीयरिंग", "Touch steering"},
    {"Thumb stick", "थंब स्टिक", "Thumb stick"},
    {"Tilt the phone", "फ़ोन झुकाएँ", "Phone jhukao"},
    {"Tilt sensitivity", "झुकाव की संवेदनशीलता", "Tilt sensitivity"},
    {"Reverse tilt direction", "झुकाव की दिशा उलटें", "Tilt direction ulta karo"},

    // Loading screen: the boot stages
    {"Reading the map of the hills", "पहाड़ों का नक्शा पढ़ रहे हैं", "Pahadon ka naksha padh rahe hain"},
    {"Raising the Himalaya", "हिमालय खड़ा कर रहे हैं", "Himalaya khada kar rahe hain"},
    {"Laying the road to Nainital", "नैनीताल तक सड़क बिछा रहे हैं", "Nainital tak sadak bichha rahe hain"},
    {"Finding room for the villages", "गाँवों के लिए जगह ढूँढ रहे हैं", "Gaon ke liye jagah dhoondh rahe hain"},
    {"Choosing the temple's hill", "मंदिर की पहाड़ी चुन रहे हैं", "Mandir ki pahadi chun rahe hain"},
    {"Choosing the viewpoints", "व्यू पॉइंट चुन रहे हैं", "Viewpoints chun rahe hain"},
    {"Setting up the roadside stalls", "सड़क किनारे की दुकानें लगा रहे हैं", "Sadak kinare ke stall laga rahe hain"},
    {"Listening for friends", "दोस्तों की आहट सुन रहे हैं", "Doston ki aahat sun rahe hain"},
    {"Opening the temple", "मंदिर खोल रहे हैं", "Mandir khol rahe hain"},
    {"Opening the shops", "दुकानें खोल रहे हैं", "Dukaanein khol rahe hain"},
    {"Building the houses", "घर बना रहे हैं", "Ghar bana rahe hain"},
    {"Planting the forest", "जंगल लगा रहे हैं", "Jungle laga rahe hain"},
    {"Scattering rocks and flowers", "पत्थर और फूल बिखेर रहे हैं", "Patthar aur phool bikher rahe hain"},
    {"Waking the people of the hills", "पहाड़ के लोगों को जगा रहे हैं", "Pahad ke logon ko jaga rahe hain"},
    {"Parking the car and the bike", "गाड़ी और बाइक खड़ी कर रहे हैं", "Gaadi aur bike park kar rahe hain"},
    {"Painting the signs and menus", "बोर्ड और मेन्यू रंग रहे हैं", "Board aur menu rang rahe hain"},
    {"Tuning the engine and the bells", "इंजन और घंटियों के सुर मिला रहे हैं", "Engine aur ghantiyon ke sur mila rahe hain"},
    {"Lighting the lamps", "दीये जला रहे हैं", "Diye jala rahe hain"},
    // Loading screen: the rest and the tips
    {"Ready", "तैयार", "Ready"},
    {"Tip", "सुझाव", "Tip"},
    {"Hold Shift for turbo on the straights.", "सीधी सड़क पर टर्बो के लिए Shift दबाए रखें।",
     "Seedhi sadak par turbo ke liye Shift dabaye rakho."},
    {"Press F to get out and walk. F again by the car to get back in.",
     "उतरकर पैदल चलने के लिए F दबाएँ। वापस बैठने के लिए गाड़ी के पास फिर F दबाएँ।",
     "Utar ke paidal chalne ke liye F dabao. Wapas baithne ke liye gaadi ke paas phir F dabao."},
    {"Press R to return to the road if you get stuck.", "कहीं फँस जाएँ तो सड़क पर लौटने के लिए R दबाएँ।",
     "Kahin phans jao to sadak par lautne ke liye R dabao."},
    {"Mouse wheel zooms the camera in and out.", "माउस व्हील से कैमरा ज़ूम इन और ज़ूम आउट होता है।",
     "Mouse wheel se camera zoom in aur zoom out hota hai."},
    {"Naini Lake has boats for hire at the docks.", "नैनी झील के घाटों पर किराये की नावें मिलती हैं।",
     "Naini Lake ke ghaaton par boat kiraye par milti hai."},
    {"Stop at a taxi stand to earn coins as a driver.", "ड्राइवर बनकर सिक्के कमाने के लिए टैक्सी स्टैंड पर रुकें।",
     "Driver ban ke coins kamane ke liye taxi stand par ruko."},
    {"The whole climb is 33.9 km of real road.", "पूरी चढ़ाई असली सड़क पर 33.9 किमी की है।",
     "Poori chadhai asli sadak par 33.9 km ki hai."},
    {"Tap the corner map to open the big map.", "बड़ा नक्शा खोलने के लिए कोने वाले नक्शे पर टैप करें।",
     "Bada map kholne ke liye kone wale map par tap karo."},

    // Title screen
    {"START DRIVE", "सफ़र शुरू करें", "DRIVE SHURU KARO"},
    {"CONTINUE DRIVE", "सफ़र जारी रखें", "DRIVE JAARI RAKHO"},
    {"PLAY ONLINE", "ऑनलाइन खेलें", "ONLINE KHELO"},
    {"ONLINE", "ऑनलाइन", "ONLINE"},
    {"Photos", "तस्वीरें", "Photos"},
    {"Settings", "सेटिंग्स", "Settings"},
    {"Controls", "कंट्रोल्स", "Controls"},
    {"Sign in", "साइन इन करें", "Sign in karo"},
    {"Full screen", "फ़ुल स्क्रीन", "Full screen"},
    {"Exit full screen", "फ़ुल स्क्रीन से बाहर", "Full screen band karo"},
    {"The real mountain road to Naini Lake, on real Himalayan terrain.",
     "नैनी झील तक की असली पहाड़ी सड़क, असली हिमालयी ज़मीन पर।",
     "Naini Lake tak ki asli pahadi sadak, asli Himalayan zameen par."},
    {"REAL ROAD", "असली सड़क", "ASLI SADAK"},
    {"LAKE ALTITUDE", "झील की ऊँचाई", "JHEEL KI UNCHAI"},
    {"VIEWPOINTS", "व्यू पॉइंट", "VIEWPOINTS"},
    {Lang::CREDIT_LINE, "हिलवेन ड्राइव टीम ने भारत में बनाया", "Hillvane Drive team ne India me banaya"},
    {"Live rooms, quick play or a private room for friends  •  up to 10 riders",
     "लाइव रूम, क्विक प्ले या दोस्तों के लिए प्राइवेट रूम  •  10 राइडर तक",
     "Live rooms, quick play ya doston ke liye private room  •  10 riders tak"},
    {"Saved ride: %.1f km along the road", "सहेजा गया सफ़र: सड़क पर %.1f किमी", "Saved ride: sadak par %.1f km"},
    {"Tip: turn your phone sideways — the road needs the width.",
     "सुझाव: फ़ोन को आड़ा करें — आड़ी स्क्रीन पर ही पूरी सड़क दिखती है।",
     "Tip: phone ko aada karo — sadak wide screen par hi poori dikhti hai."},
    // Title screen: the kicker over the name, the facts, the account and shop
    // buttons and the map credit (the ground and roads are the game's own bake).
    {"KATHGODAM  —  NAINITAL   •   NH-109", "काठगोदाम  —  नैनीताल   •   एनएच-109",
     "KATHGODAM  —  NAINITAL   •   NH-109"},
    {"33.9 km", "33.9 किमी", "33.9 km"},
    {"1,943 m", "1,943 मी", "1,943 m"},
    {"My account", "मेरा खाता", "Mera account"},
    {"SHOP  %s", "दुकान  %s", "SHOP  %s"},
    {"Terrain and roads: Hillvane Drive's own model of the hills", "ज़मीन और सड़कें: हिलवेन ड्राइव का अपना बनाया पहाड़ी मॉडल",
     "Zameen aur sadkein: Hillvane Drive ka apna banaya pahadi model"},

    // Pause menu, portrait gate, screen headers, big map and settings pages
    {"PAUSED", "खेल रुका है", "Game ruka hai"},
    {"Resume", "जारी रखें", "Jaari rakho"},
    {"Back to main menu", "मुख्य मेन्यू पर वापस", "Main menu par wapas"},
    {"Back", "वापस", "Wapas"},
    {"Previous", "पिछला", "Pichhla"},
    {"Next", "अगला", "Agla"},
    {"Main menu", "मुख्य मेन्यू", "Main menu"},
    {"Chat, mic and shared weather need the game server to be updated",
     "चैट, माइक और साझा मौसम के लिए गेम सर्वर का अपडेट होना ज़रूरी है",
     "Chat, mic aur shared weather ke liye game server ka update hona zaroori hai"},
    {"Jump", "कूदें", "Jump"},
    {"JUMP", "कूदें", "JUMP"},
    {"Turn your phone sideways", "फ़ोन को आड़ा करें", "Phone ko aada karo"},
    {"Hillvane Drive is made for a wide screen: the road needs the width.",
     "हिलवेन ड्राइव चौड़ी स्क्रीन के लिए बना है: आड़ी स्क्रीन पर ही पूरी सड़क दिखती है।",
     "Hillvane Drive wide screen ke liye bana hai: sadak wide screen par hi poori dikhti hai."},
    {"Continue upright", "खड़े फ़ोन में ही जारी रखें", "Khade phone me hi chalao"},
    {"Zoom in", "ज़ूम इन", "Zoom in"},
    {"Zoom out", "ज़ूम आउट", "Zoom out"},
    {"SETTINGS", "सेटिंग्स", "SETTINGS"},
    {"CONTROLS", "कंट्रोल्स", "CONTROLS"},
    {"ACCOUNT", "खाता", "ACCOUNT"},
    {"SHOP", "दुकान", "SHOP"},
    {"MAP", "नक्शा", "MAP"},
    {"Me", "मेरी जगह", "Meri location"},
    {"Graphics", "ग्राफ़िक्स", "Graphics"},
    {"Sound", "आवाज़", "Sound"},
    {"World", "दुनिया", "Duniya"},
    {"Vehicle", "गाड़ी", "Gaadi"},
    {"Language", "भाषा", "Bhasha"},
    {"Weather", "मौसम", "Mausam"},
    {"Traffic", "ट्रैफ़िक", "Traffic"},
    {"Animals", "जानवर", "Janwar"},
    {"Quality", "क्वालिटी", "Quality"},
    {"Reset page", "यह पेज रीसेट करें", "Page reset karo"},
    {"Reset all", "सब रीसेट करें", "Sab reset karo"},
    // Pause menu tile and the settings screen's own line when the file cannot be written
    {"Shop", "दुकान", "Shop"},
    {"Could not save the settings — they stay in force until you quit",
     "सेटिंग्स सहेजी नहीं जा सकीं — गेम बंद करने तक ये लागू रहेंगी",
     "Settings save nahi ho payi — game band karne tak yeh chalu rahengi"},
    // Controls list: the section titles
    {"Driving", "गाड़ी चलाना", "Driving"},
    {"Camera", "कैमरा", "Camera"},
    {"On foot", "पैदल", "Paidal"},
    {"Driving — keyboard", "गाड़ी चलाना — कीबोर्ड", "Driving — keyboard"},
    {"Camera — keyboard", "कैमरा — कीबोर्ड", "Camera — keyboard"},
    {"World — keyboard", "दुनिया — कीबोर्ड", "World — keyboard"},
    {"On foot — keyboard", "पैदल — कीबोर्ड", "Paidal — keyboard"},
    {"Touch screen", "टच स्क्रीन", "Touch screen"},
    {"Touch screen (phones and tablets)", "टच स्क्रीन (फ़ोन और टैबलेट)", "Touch screen (phone aur tablet)"},
    // Controls list: what the keys do
    {"Accelerate, steer, brake / reverse", "रफ़्तार बढ़ाएँ, मोड़ें, ब्रेक / पीछे चलें", "Speed badhao, modo, brake / peeche chalo"},
    {"Handbrake", "हैंडब्रेक", "Handbrake"},
    {"Turbo", "टर्बो", "Turbo"},
    {"Horn", "हॉर्न", "Horn"},
    {"Headlights", "हेडलाइट", "Headlights"},
    {"Switch between the 4x4 and the bike", "4×4 और बाइक के बीच बदलें", "4x4 aur bike ke beech badlo"},
    {"Kick out left / right (bike)", "बाएँ / दाएँ किक (बाइक)", "Left / right kick (bike)"},
    {"Back to the road", "सड़क पर वापस", "Sadak par wapas"},
    {"Auto drive: keeps going by itself, you steer (W faster, S slows / stops)",
     "ऑटो ड्राइव: गाड़ी खुद चलती रहती है, आप मोड़ें (W तेज़, S धीमा / रोकें)",
     "Auto drive: gaadi khud chalti rahti hai, aap modo (W tez, S dheema / roko)"},
    {"Change view", "व्यू बदलें", "View badlo"},
    {"Look around", "चारों ओर देखें", "Chaaron taraf dekho"},
    {"Zoom", "ज़ूम", "Zoom"},
    {"Photo mode, take the photo", "फ़ोटो मोड, तस्वीर लें", "Photo mode, photo lo"},
    {"Stop at a viewpoint", "व्यू पॉइंट पर रुकें", "Viewpoint par ruko"},
    {"Get out / get in / board the boat", "उतरें / बैठें / नाव में बैठें", "Utro / baitho / boat me baitho"},
    {"Change the weather", "मौसम बदलें", "Mausam badlo"},
    {"Show or hide the map (click it to open the big map)", "नक्शा दिखाएँ या छिपाएँ (बड़ा नक्शा खोलने के लिए क्लिक करें)",
     "Map dikhao ya chhupao (bada map kholne ke liye click karo)"},
    {"Move the clock on 3 hours (Shift+T pauses it)", "घड़ी 3 घंटे आगे करें (Shift+T से रुकती है)",
     "Ghadi 3 ghante aage karo (Shift+T se rukti hai)"},
    {"Pause menu", "पॉज़ मेन्यू", "Pause menu"},
    {"Walk (Shift runs, Ctrl strolls)", "चलें (Shift से दौड़ें, Ctrl से टहलें)", "Chalo (Shift se daudo, Ctrl se tehlo)"},
    {"Sit (on a bench if one is beside you), sleep, wave, namaste", "बैठें (पास में बेंच हो तो उस पर), सोएँ, हाथ हिलाएँ, नमस्ते",
     "Baitho (paas me bench ho to us par), so jao, haath hilao, namaste"},
    {"At the temple: television, radio, ring a bell", "मंदिर में: टीवी, रेडियो, घंटी बजाएँ",
     "Mandir me: TV, radio, ghanti bajao"},
    {"Just walk at them: the temple steps, the shrine, the viewpoint decks",
     "बस उनकी ओर चलें: मंदिर की सीढ़ियाँ, मंदिर, व्यू पॉइंट के डेक",
     "Bas unki taraf chalo: mandir ki seedhiyan, mandir, viewpoint ke deck"},
    // Controls list: the touch screen
    {"Left thumb", "बायाँ अँगूठा", "Left thumb"},
    {"Put it down in the lower-left: a steering stick appears there", "नीचे बाईं ओर रखें: वहाँ स्टीयरिंग स्टिक आ जाती है",
     "Neeche left me rakho: wahan steering stick aa jaati hai"},
    {"Arrow / brake sign", "तीर / ब्रेक का निशान", "Arrow / brake ka nishaan"},
    {"Hold to accelerate; hold to brake (stopped: reverse)", "रफ़्तार के लिए दबाए रखें; ब्रेक के लिए दबाए रखें (रुके हों तो: पीछे)",
     "Speed ke liye dabaye rakho; brake ke liye dabaye rakho (ruke ho to: peeche)"},
    {"Steering", "स्टीयरिंग", "Steering"},
    {"The thumb stick, or tilt the phone (Settings > Controls > Touch steering); tap the wheel to set straight ahead",
     "थंब स्टिक, या फ़ोन झुकाएँ (सेटिंग्स > कंट्रोल्स > टच स्टीयरिंग); सीधा करने के लिए व्हील पर टैप करें",
     "Thumb stick, ya phone jhukao (Settings > Controls > Touch steering); seedha karne ke liye wheel par tap karo"},
    {"AUTO (in MORE)", "ऑटो (और में)", "AUTO (MORE me)"},
    {"Auto drive: the vehicle keeps going, you only steer", "ऑटो ड्राइव: गाड़ी चलती रहती है, आप बस मोड़ें",
     "Auto drive: gaadi chalti rahti hai, aap bas modo"},
    {"Tap to switch turbo on or off", "टर्बो चालू या बंद करने के लिए टैप करें", "Turbo on ya off karne ke liye tap karo"},
    {"HORN, EXIT", "हॉर्न, उतरें", "HORN, UTRO"},
    {"Sound the horn; get out (on foot: GET IN, in the boat: ASHORE)", "हॉर्न बजाएँ; उतरें (पैदल: बैठें, नाव में: किनारे)",
     "Horn bajao; utro (paidal: BAITHO, boat me: KINARE)"},
    {"Anywhere else", "कहीं और", "Kahin aur"},
    // Controls list: the key column (the names printed on the keys stay as they are)
    {"W A S D / arrows", "W A S D / तीर कुंजियाँ", "W A S D / arrow keys"},
    {"Shift (hold)", "Shift (दबाए रखें)", "Shift (dabaye rakho)"},
    {"Mouse", "माउस", "Mouse"},
    {"Mouse wheel, + / −", "माउस व्हील, + / −", "Mouse wheel, + / −"},
    {"P, then F", "P, फिर F", "P, phir F"},
    {"Stairs", "सीढ़ियाँ", "Seedhiyan"},
    {"MORE", "और", "MORE"},
    {"Drag to look around", "चारों ओर देखने के लिए खींचें", "Chaaron taraf dekhne ke liye drag karo"},
    {"Icons on the left", "बाईं ओर के आइकन", "Left wale icons"},
    {"Menu, settings, shop, and MORE", "मेन्यू, सेटिंग्स, दुकान और \"और\"", "Menu, settings, shop aur MORE"},
    {"Taxi, camera view, lights, swap vehicle, back to the road, look, zoom, the bike's kicks",
     "टैक्सी, कैमरा व्यू, लाइट, गाड़ी बदलें, सड़क पर वापस, देखें, ज़ूम, बाइक की किक",
     "Taxi, camera view, lights, gaadi badlo, sadak par wapas, dekho, zoom, bike ki kicks"},
    {"The map", "नक्शा", "Map"},
    {"Tap it to open the big map: drag to move, pinch to zoom",
     "बड़ा नक्शा खोलने के लिए टैप करें: खिसकाने के लिए खींचें, ज़ूम के लिए पिंच करें",
     "Bada map kholne ke liye tap karo: hilane ke liye drag, zoom ke liye pinch"},
    {"The stick walks in any direction; hold RUN to run, JUMP to jump",
     "स्टिक से किसी भी दिशा में चलें; दौड़ने के लिए \"दौड़ें\" दबाए रखें, कूदने के लिए \"कूदें\"",
     "Stick se kisi bhi disha me chalo; daudne ke liye DAUDO dabaye rakho, koodne ke liye JUMP"},

    // Shop
    {"My Look", "मेरा लुक", "Mera look"},
    {"People", "किरदार", "Log"},
    {"Wear", "पहनावा", "Kapde"},
    {"Garage", "गैराज", "Garage"},
    {"Poses", "पोज़", "Poses"},
    {"Earn coins", "सिक्के कमाएँ", "Coins kamao"},
    {"Buy for %s", "%s में खरीदें", "%s me kharido"},
    {"Need %s more", "%s और चाहिए", "%s aur chahiye"},
    {"Confirm  —  pay %s", "पक्का करें  —  %s चुकाएँ", "Confirm karo  —  %s pay karo"},
    {"You need %d more coins.", "आपको %d सिक्के और चाहिए।", "Aapko %d coins aur chahiye."},

    // HUD, messages and online play
    {"Get Out", "उतरें", "Utro"},
    {"Get in / Boat", "बैठें / नाव में", "Baitho / Boat me"},
    {"Step ashore", "किनारे उतरें", "Kinare utro"},
    {"Leave Room", "रूम छोड़ें", "Room chhodo"},
    {"Chat", "चैट", "Chat"},
    {"Mic on", "माइक चालू", "Mic on"},
    {"Mic off", "माइक बंद", "Mic band"},
    {"Invite", "बुलाएँ", "Invite karo"},
    {"%s  •  %.1f km left", "%s  •  %.1f किमी बाकी", "%s  •  %.1f km baaki"},
    {"Next: %s  •  %s", "अगला: %s  •  %s", "Agla: %s  •  %s"},
    {"Next viewpoint: %s • %.1f km", "अगला व्यू पॉइंट: %s • %.1f किमी", "Agla viewpoint: %s • %.1f km"},
    {"NORMAL", "सामान्य", "NORMAL"},
    {"TURBO", "टर्बो", "TURBO"},
    {"On foot — WASD to walk, Shift to run", "पैदल — चलने के लिए WASD, दौड़ने के लिए Shift",
     "Paidal — chalne ke liye WASD, daudne ke liye Shift"},
    {"Stop the vehicle first, then get out", "पहले गाड़ी रोकें, फिर उतरें", "Pehle gaadi roko, phir utro"},
    {"Time paused", "समय रुका है", "Time ruka hai"},
    {"Time flowing", "समय चल रहा है", "Time chal raha hai"},
    {"Time — ", "समय — ", "Time — "},
    {"Chase view", "पीछे से व्यू", "Peeche se view"},
    {"Driver view", "ड्राइवर व्यू", "Driver view"},
    {"Bonnet view", "बोनट व्यू", "Bonnet view"},
    {"Headlights on", "हेडलाइट चालू", "Headlight on"},
    {"Headlights off", "हेडलाइट बंद", "Headlight off"},
    {"Walk up to the vehicle first", "पहले गाड़ी के पास जाएँ", "Pehle gaadi ke paas jao"},
    {"You came off the bike!  Get up, then F to get back on", "आप बाइक से गिर गए!  उठें, फिर वापस बैठने के लिए F दबाएँ",
     "Bike se gir gaye!  Utho, phir wapas baithne ke liye F dabao"},
    {"First visit to %s", "पहली बार %s पहुँचे", "Pehli baar %s pahunche"},
    {"Microphone ON — your room can hear you", "माइक्रोफ़ोन चालू — रूम में सब आपको सुन सकते हैं",
     "Mic ON — room me sab aapko sun sakte hain"},
    {"Microphone off", "माइक बंद", "Mic band"},
    {"Invite link copied — code %s", "न्योते का लिंक कॉपी हो गया — कोड %s", "Invite link copy ho gaya — code %s"},
    {"Connection lost — getting back into the room…", "कनेक्शन टूट गया — रूम में वापस जा रहे हैं…",
     "Connection toot gaya — room me wapas ja rahe hain…"},
    {"Connection lost — playing offline", "कनेक्शन टूट गया — ऑफ़लाइन खेल रहे हैं",
     "Connection toot gaya — offline khel rahe hain"},
    {"Private room %s — give this code, or the Invite link, to your friends",
     "प्राइवेट रूम %s — यह कोड या न्योते का लिंक अपने दोस्तों को दें",
     "Private room %s — yeh code ya Invite link apne doston ko do"},
    {"%s joined  •  %d/10", "%s जुड़ गए  •  %d/10", "%s join ho gaye  •  %d/10"},
    {"Say something…  (Enter sends, Esc closes)", "कुछ कहें…  (Enter से भेजें, Esc से बंद करें)",
     "Kuch bolo…  (Enter se bhejo, Esc se band karo)"},
    {"IN YOUR ROOM", "आपके रूम में", "AAPKE ROOM ME"},
    {"Drag to move  •  pinch, wheel or + / − to zoom  •  %.1f km across",
     "खिसकाने के लिए खींचें  •  ज़ूम के लिए पिंच, व्हील या + / −  •  %.1f किमी चौड़ा",
     "Move karne ke liye drag karo  •  zoom ke liye pinch, wheel ya + / −  •  %.1f km chauda"},

    // Touch buttons
    {"GAS", "रेस", "GAS"},
    {"BRAKE", "ब्रेक", "BRAKE"},
    {"HORN", "हॉर्न", "HORN"},
    {"EXIT", "उतरें", "UTRO"},
    {"GET IN", "बैठें", "BAITHO"},
    {"ASHORE", "किनारे", "KINARE"},
    {"RUN", "दौड़ें", "DAUDO"},
    {"TAXI", "टैक्सी", "TAXI"},
    {"VIEW", "कैमरा", "VIEW"},
    {"LIGHT", "लाइट", "LIGHT"},
    {"SWAP", "बदलें", "BADLO"},
    {"ROAD", "सड़क", "SADAK"},
    {"LOOK", "देखें", "DEKHO"},
    {"ZOOM +", "ज़ूम +", "ZOOM +"},
    {"ZOOM −", "ज़ूम −", "ZOOM −"},
    {"CHAT", "चैट", "CHAT"},
    {"MIC", "माइक", "MIC"},
    {"INVITE", "बुलाएँ", "BULAO"},
    {"KICK L", "किक बा.", "KICK L"},
    {"KICK R", "किक दा.", "KICK R"},

    // Online lobby
    {"Quick play", "क्विक प्ले", "Quick play"},
    {"Create a room", "रूम बनाएँ", "Room banao"},
    {"Join", "जुड़ें", "Join karo"},
    {"A room code has 4 digits.", "रूम कोड में 4 अंक होते हैं।", "Room code me 4 digit hote hain."},
    {"A room code has 4 digits", "रूम कोड में 4 अंक होते हैं", "Room code me 4 digit hote hain"},
    {"Connecting…", "जुड़ रहे हैं…", "Connect ho raha hai…"},
    {"Could not reach the server — you are playing offline", "सर्वर से संपर्क नहीं हो सका — आप ऑफ़लाइन खेल रहे हैं",
     "Server se connect nahi ho paya — aap offline khel rahe hain"},

    // Roadside stall signs
    {"CHAI  •  PAKORA", "चाय  •  पकोड़ा", "CHAI  •  PAKORA"},
    {"MAGGI POINT", "मैगी पॉइंट", "MAGGI POINT"},
    {"FRESH FRUIT", "ताज़े फल", "TAAZE PHAL"},
    {"BHUTTA", "भुट्टा", "BHUTTA"},
    {"HOT MOMOS", "गरम मोमोज़", "GARAM MOMOS"},

    // HUD: the lines, hints and buttons it is built with
    {"NORMAL  •  hold Shift for TURBO", "सामान्य  •  टर्बो के लिए Shift दबाए रखें",
     "NORMAL  •  TURBO ke liye Shift dabaye rakho"},
    {HELP_EN[0], HELP_HI[0], HELP_HL[0]},
    {HELP_EN[1], HELP_HI[1], HELP_HL[1]},
    {HELP_EN[2], HELP_HI[2], HELP_HL[2]},
    {HELP_BLOCK_EN.c_str(), HELP_BLOCK_HI.c_str(), HELP_BLOCK_HL.c_str()},
    {"PHOTO MODE — Mouse: orbit   •   Wheel: zoom   •   F: capture   •   Esc: back",
     "फ़ोटो मोड — माउस: घुमाएँ   •   व्हील: ज़ूम   •   F: तस्वीर लें   •   Esc: वापस",
     "PHOTO MODE — Mouse: ghumao   •   Wheel: zoom   •   F: photo lo   •   Esc: wapas"},
    {"Turn your phone sideways to drive", "गाड़ी चलाने के लिए फ़ोन को आड़ा करें", "Drive karne ke liye phone ko aada karo"},
    // Filled with this vehicle's name, then the other's.
    {"%s — press V for the %s", "%s — %s के लिए V दबाएँ", "%s — %s ke liye V dabao"},
    {"%s  •  SWAP for the %s", "%s  •  %s के लिए बदलें दबाएँ", "%s  •  %s ke liye BADLO dabao"},
    // The vehicles' short names the vehicle line and the switch toast name them by,
    // and the place line's regions (a town's own name comes from places.json).
    {"4x4", "एसयूवी", "4x4"},
    {"bike", "बाइक", "bike"},
    {"jeep", "जीप", "jeep"},
    {"scooty", "स्कूटी", "scooty"},
    {"cruiser", "क्रूज़र", "cruiser"},
    {"Kathgodam • Terai Plain", "काठगोदाम • तराई का मैदान", "Kathgodam • Terai ka maidaan"},
    {"The Climb • NH-109", "चढ़ाई • एनएच-109", "Chadhai • NH-109"},
    {"Uttarakhand Hills", "उत्तराखंड की पहाड़ियाँ", "Uttarakhand ke pahad"},
    {"Stuck — back out with S, or press R for the road", "फँस गए — S से पीछे निकलें, या सड़क के लिए R दबाएँ",
     "Phans gaye — S se peeche niklo, ya sadak ke liye R dabao"},
    {"Open the map", "नक्शा खोलें", "Map kholo"},
    // Button captions carry their padding, and a key must match it.
    {"  Get Out (F)  ", "  उतरें (F)  ", "  Utro (F)  "},
    {"  Back to Road (R)  ", "  सड़क पर वापस (R)  ", "  Sadak par wapas (R)  "},
    {"  Sit (1)  ", "  बैठें (1)  ", "  Baitho (1)  "},
    {"  Sleep (2)  ", "  सोएँ (2)  ", "  So jao (2)  "},
    {"  Wave (3)  ", "  हाथ हिलाएँ (3)  ", "  Haath hilao (3)  "},
    {"  Namaste (4)  ", "  नमस्ते (4)  ", "  Namaste (4)  "},

    // HUD: the mode, destination and prompt lines of the drive
    {"SWIMMING  •  hold Shift to swim faster", "तैर रहे हैं  •  तेज़ तैरने के लिए Shift दबाए रखें",
     "TAIR RAHE HO  •  tez tairne ke liye Shift dabaye rakho"},
    {"WADING", "पानी में चल रहे हैं", "PAANI ME CHAL RAHE HO"},
    {"ON FOOT  •  hold Shift to run", "पैदल  •  दौड़ने के लिए Shift दबाए रखें",
     "PAIDAL  •  daudne ke liye Shift dabaye rakho"},
    {"BOATING  •  W/S row  •  A/D turn", "नाव में  •  W/S चप्पू  •  A/D मोड़ें", "BOAT ME  •  W/S chappu  •  A/D modo"},
    {"You have reached Nainital", "आप नैनीताल पहुँच गए", "Aap Nainital pahunch gaye"},
    {"F — get in your boat", "F — अपनी नाव में बैठें", "F — apni boat me baitho"},
    {"F — hire this boat (%d coins)", "F — यह नाव किराये पर लें (%d सिक्के)", "F — yeh boat kiraye par lo (%d coins)"},
    {"F — get in", "F — बैठें", "F — baitho"},
    {"Sit — sit on the bench", "बैठें — बेंच पर बैठें", "Baitho — bench par baitho"},
    {"1 — sit on the bench", "1 — बेंच पर बैठें", "1 — bench par baitho"},
    {"F — step ashore", "F — किनारे उतरें", "F — kinare utro"},
    {"Press E — %s viewpoint", "E दबाएँ — %s व्यू पॉइंट", "E dabao — %s viewpoint"},

    // HUD: toasts of the ride, the vehicle, the boats and the camera
    // A prefix: the player's name or the vehicle's name follows it.
    {"Welcome, ", "स्वागत है, ", "Swagat hai, "},
    {"Switched to the ", "अब आपकी गाड़ी: ", "Ab aapki gaadi: "},
    {"Reached %s  •  %s", "%s पहुँचे  •  %s", "%s pahunch gaye  •  %s"},
    // Filled with the climb's time, then the best-time tail below or nothing.
    {"Kathgodam to the lake in %s%s", "काठगोदाम से झील तक %s में%s", "Kathgodam se jheel tak %s me%s"},
    {"  •  your best!", "  •  नया रिकॉर्ड!", "  •  naya record!"},
    {"Day %d bonus", "लगातार %d दिन का बोनस", "Lagatar %d din ka bonus"},
    {"Back in the vehicle", "वापस गाड़ी में", "Wapas gaadi me"},
    {"Back on the road", "वापस सड़क पर", "Wapas sadak par"},
    {"Boat hire is {c} %d — you have {c} %d. Drive the taxi (J) to earn more.",
     "नाव का किराया {c} %d है — आपके पास {c} %d हैं। और कमाने के लिए टैक्सी चलाएँ (J)।",
     "Boat ka kiraya {c} %d hai — aapke paas {c} %d hain. Aur kamane ke liye taxi chalao (J)."},
    {"Boat hired for {c} %d — it is yours for this visit", "नाव {c} %d में किराये पर ली — इस बार यह आपकी है",
     "Boat {c} %d me kiraye par li — is baar yeh aapki hai"},
    {"Rowing — W / S forward and back, A / D to turn", "चप्पू चलाएँ — W / S से आगे-पीछे, A / D से मोड़ें",
     "Chappu chalao — W / S se aage-peeche, A / D se modo"},
    {"Rowing — W / S forward and back, A / D to turn, F to step ashore",
     "चप्पू चलाएँ — W / S से आगे-पीछे, A / D से मोड़ें, F से किनारे उतरें",
     "Chappu chalao — W / S se aage-peeche, A / D se modo, F se kinare utro"},
    {"Pedalling — W / S forward and back, A / D to turn, F to step ashore",
     "पैडल मारें — W / S से आगे-पीछे, A / D से मोड़ें, F से किनारे उतरें",
     "Pedal maaro — W / S se aage-peeche, A / D se modo, F se kinare utro"},
    {"Back on the shore", "वापस किनारे पर", "Wapas kinare par"},
    {"Photo saved", "तस्वीर सहेज ली गई", "Photo save ho gayi"},
    {"Photo not saved: the photos folder cannot be written", "तस्वीर नहीं सहेजी गई: तस्वीरों का फ़ोल्डर लिखा नहीं जा सकता",
     "Photo save nahi hui: photos folder me likh nahi sakte"},
    {"W A S D — move the camera   •   Shift — faster   •   P — back to the drive",
     "W A S D — कैमरा हिलाएँ   •   Shift — तेज़   •   P — सफ़र पर वापस",
     "W A S D — camera hilao   •   Shift — tez   •   P — drive par wapas"},

    // Photo gallery
    {"PHOTOS", "तस्वीरें", "PHOTOS"},
    {"Open", "खोलें", "Kholo"},
    {"Delete", "मिटाएँ", "Delete karo"},
    {"Broken photo", "ख़राब तस्वीर", "Kharab photo"},
    {"Broken", "ख़राब", "Kharab"},
    {"No photos yet. While driving press P for photo mode, then F to take one.",
     "अभी कोई तस्वीर नहीं। चलाते समय फ़ोटो मोड के लिए P दबाएँ, फिर तस्वीर लेने के लिए F।",
     "Abhi koi photo nahi. Drive karte waqt photo mode ke liye P dabao, phir photo lene ke liye F."},
    {"Could not load ", "खुल नहीं सकी: ", "Load nahi ho payi: "},
    {"Could not delete ", "मिटाई नहीं जा सकी: ", "Delete nahi ho payi: "},
    {"Copied where the photo is kept: ", "तस्वीर की जगह कॉपी हो गई: ", "Photo ki jagah copy ho gayi: "},

    // Ride setup screen: the header, the saved-ride line and the buttons
    {"CHOOSE YOUR RIDE", "अपनी गाड़ी चुनें", "APNI GAADI CHUNO"},
    {"Your name", "आपका नाम", "Aapka naam"},
    {"Enter your name", "अपना नाम लिखें", "Apna naam likho"},
    {"CHOOSE YOUR DRIVER", "अपना ड्राइवर चुनें", "APNA DRIVER CHUNO"},
    {"Restart from Kathgodam", "काठगोदाम से फिर शुरू करें", "Kathgodam se phir shuru karo"},
    {"MY LOOK", "मेरा लुक", "MERA LOOK"},
    {"Saved ride: %.1f km along the road.", "सहेजा गया सफ़र: सड़क पर %.1f किमी।", "Saved ride: sadak par %.1f km."},
    {"Starts at Kathgodam, 571 m.", "काठगोदाम से शुरू, 571 मी।", "Kathgodam se shuru, 571 m."},
    // Filled with the character's name.
    {"You will be %s the next time you get in.", "अगली बार गाड़ी में बैठने पर आप %s होंगे।",
     "Agli baar gaadi me baithne par aap %s honge."},
    // Ride setup screen: the vehicle cards, one title and blurb per model the garage fits
    {"4x4 SUV", "4×4 एसयूवी", "4x4 SUV"},
    {"Go-anywhere 4x4 • driver view from the cabin", "हर जगह जाने वाली 4×4 • केबिन से ड्राइवर व्यू",
     "Har jagah jaane wali 4x4 • cabin se driver view"},
    {"ROADSTER", "रोडस्टर", "ROADSTER"},
    {"Light and quick • kick out left and right", "हल्की और तेज़ • बाएँ और दाएँ किक मारें",
     "Halki aur tez • left aur right kick maaro"},
    {"OPEN JEEP", "खुली जीप", "KHULI JEEP"},
    {"No roof, roll cage • the wind in your face", "छत नहीं, रोल केज • चेहरे पर हवा",
     "Chhat nahi, roll cage • chehre par hawa"},
    {"SCOOTY", "स्कूटी", "SCOOTY"},
    {"Step-through • feet on the floorboard", "बीच से खुली • पैर फ़र्श पर", "Beech se khuli • pair floorboard par"},
    {"CRUISER", "क्रूज़र", "CRUISER"},
    {"Long and low • feet forward, arms wide", "लंबी और नीची • पैर आगे, बाँहें फैलीं",
     "Lambi aur neechi • pair aage, baahein faili"},
    // Ride setup screen: the characters' blurbs (their names stay as written)
    {"Weekend rider", "वीकेंड राइडर", "Weekend rider"},
    {"Road-trip regular", "रोड ट्रिप की शौक़ीन", "Road trip ki shaukeen"},
    {"Trail scout", "रास्तों का खोजी", "Raaston ka khoji"},
    {"Hill explorer", "पहाड़ों की खोजी", "Pahadon ki khoji"},
    {"Night cruiser", "रात का मुसाफ़िर", "Raat ka musafir"},
    {"Knows every bend", "हर मोड़ जानता है", "Har mod jaanta hai"},
    {"Backpacker", "बैकपैकर", "Backpacker"},
    {"Photographer", "फ़ोटोग्राफ़र", "Photographer"},
    {"City traveller", "शहरी यात्री", "Shehri yatri"},
    {"Tea collector", "चाय की शौकीन", "Chai ki shaukeen"},
    {"Long-distance rider", "लंबी दूरी का राइडर", "Lambi doori ka rider"},
    {"Sharp suit, sharp lines", "स्मार्ट सूट, सधा हुआ अंदाज़", "Smart suit, smart style"},

    // Taxi job
    {"Get in your vehicle to drive the taxi.", "टैक्सी चलाने के लिए अपनी गाड़ी में बैठें।",
     "Taxi chalane ke liye apni gaadi me baitho."},
    {"Taxi on duty  •  stop beside someone waving", "टैक्सी ड्यूटी पर  •  हाथ हिला रहे यात्री के पास रुकें",
     "Taxi duty par  •  haath hila rahe yatri ke paas ruko"},
    {"Taxi off duty", "टैक्सी ड्यूटी ख़त्म", "Taxi duty khatam"},
    {"Careful! Your passenger felt that.", "सँभलकर! आपकी सवारी को झटका लगा।", "Dhyan se! Sawari ko jhatka laga."},
    {"%s is getting in…", "%s गाड़ी में बैठ रहे हैं…", "%s gaadi me baith rahe hain…"},
    {"\"%s, please.\"", "\"%s, चलिए।\"", "\"%s, chaliye.\""},
    {"\"%s, please — I'm in a hurry!\"", "\"%s, चलिए — मुझे जल्दी है!\"", "\"%s, chaliye — mujhe jaldi hai!\""},
    {"TAXI  •  your passenger is getting %s", "टैक्सी  •  आपकी सवारी %s", "TAXI  •  aapki sawari %s"},
    {"in…", "बैठ रही है…", "baith rahi hai…"},
    {"out…", "उतर रही है…", "utar rahi hai…"},
    {"TAXI  •  nobody is waiting nearby", "टैक्सी  •  पास में कोई इंतज़ार नहीं कर रहा",
     "TAXI  •  paas me koi wait nahi kar raha"},
    {"TAXI  •  %s  •  %s", "टैक्सी  •  %s  •  %s", "TAXI  •  %s  •  %s"},
    {"%s is waiting at %s", "%s, %s पर इंतज़ार कर रहे हैं", "%s, %s par wait kar rahe hain"},
    // Passenger, then where to: the guillemet is in the Latin font, where an arrow is not.
    {"%s  »  %s  •  %s  •  %d coins", "%s  »  %s  •  %s  •  %d सिक्के", "%s  »  %s  •  %s  •  %d coins"},
    // Distances as the HUD, the taxi line and the maps write them.
    {"%.1f km", "%.1f किमी", "%.1f km"},
    {"%d m", "%d मी", "%d m"},
    {"%d km/h", "%d किमी/घंटा", "%d km/h"},
    {"%d mph", "%d मील/घंटा", "%d mph"},
    {"late", "देर", "late"},
};

// Everything here that changes while the game runs, apart from the fixed tables and the signal.
// The initial values mean English, no setup and no hook. reset_for_tests() puts each field back to
// these same values by hand, so a new field needs a line there as well.
struct State {
    // Holds ENGLISH or a value that has passed clamp_language(), which is why the readers use it
    // as an index with no check of their own. set_language() and reset_for_tests() are the two
    // places that write it.
    int current = Lang::ENGLISH;
    bool setup_done = false;
    // The last answer of the font hook: true only after the hook returned true for Lang::FONT.
    // Setting another hook clears it until that one has been asked.
    bool fallback_in_force = false;
    // Set as soon as a hook is called, whatever it answers, so a refusal is not followed by
    // another try. It stays false while there is no hook, so one installed after setup() still
    // gets its turn.
    bool fallback_asked = false;
    Lang::FontFallbackHook font_hook;
};

// A static inside the function is built on the first call, so Lang can be asked for its language
// even while globals of other files are still being constructed. Nothing here takes a lock: a call
// that changes the state must not run at the same time as other Lang calls.
State& state() {
    static State s;
    return s;
}

// One catalogue per translated language, key to text; English has none, there every
// key shows as itself. Plain data, built on first use.
const std::unordered_map<std::string, std::string>& catalogue(int language) {
    // Runs once; the language itself guards the first initialisation, even when two threads arrive
    // together. The maps are const from then on, so the references handed out stay good, and rows
    // added to the table later would not be seen.
    static const auto built = [] {
        // One slot per language, indexed by the Lang constants. The slot of ENGLISH stays an empty
        // map, so asking for it is allowed and finds nothing.
        std::vector<std::unordered_map<std::string, std::string>> c(Lang::COUNT);
        for (const Lang::Row& r : Lang::table()) {
            // emplace() keeps the entry that is already there, so when two rows share a key the
            // earlier row of the table wins and the later one is ignored without a message. Both
            // maps get the key from the same row, so they hold the same set of keys.
            c[Lang::HINDI].emplace(r.key, r.hindi);
            c[Lang::HINGLISH].emplace(r.key, r.hinglish);
        }
        return c;
    }();
    // The index is not checked here. Callers pass a clamped value, as lookup() does, or a
    // constant, as has_key() does; a raw number from outside would read past the vector.
    return built[static_cast<size_t>(language)];
}

// Asks the hook for the fallback font at most once per hook. It is called from setup() and from
// set_font_fallback_hook(), because either may come first: whichever runs second finds both the
// setup done and the hook present, and does the asking.
void ask_for_fallback() {
    State& s = state();
    if (s.fallback_asked || !s.font_hook) return;
    // Marked before the hook runs, so a hook that leads back into this function returns at the
    // test above and is not called a second time.
    s.fallback_asked = true;
    // A missing font or no default font leaves the fonts as they are, quietly.
    s.fallback_in_force = s.font_hook(Lang::FONT);
}

// Moves an index outside the range to the nearest language: -1 becomes 0, and COUNT or anything
// above it becomes COUNT - 1. A number from an old or edited settings file therefore still picks a
// language and never reads outside a table.
int clamp_language(int index) { return std::clamp(index, 0, Lang::COUNT - 1); }

// Reads one placeholder at `pos` (which holds '%'); `token` gets its text, `kind` its
// letter ('s', 'd', 'f'), `precision` the digits after the point for 'f' (-1 if none).
// False for a lone '%' or a form the game does not use.
bool read_placeholder(const std::string& f, size_t pos, std::string& token, char& kind, int& precision) {
    // The scan starts behind the '%'. On false, token and kind are left untouched, but precision
    // may already have been written, so the caller must not use it then.
    size_t i = pos + 1;
    precision = -1;
    if (i < f.size() && f[i] == '.') {
        size_t d = i + 1;
        int p = 0;
        // Takes at most two digits, since d - i counts them from the point: it is 1 at the first
        // digit, 2 at the second and 3 where the loop stops. That bounds the precision at 99. In
        // "%.123f" the third digit is left standing where an 'f' is needed, and the form is
        // refused.
        while (d < f.size() && f[d] >= '0' && f[d] <= '9' && d - i <= 2)
            p = p * 10 + (f[d++] - '0');
        // A point with no digit behind it, as in "%.f", is refused. printf would read it as
        // precision 0, but here it is shown as written.
        if (d == i + 1) return false;
        precision = p;
        i = d;
        // A precision goes with 'f' alone, so "%.2d" and "%.3s" are refused. The length test comes
        // first because a format may end right after the digits.
        if (i >= f.size() || f[i] != 'f') return false;
    }
    // Reached with or without a precision; after one, f[i] is already known to be 'f'. Widths and
    // flags such as "%5d" or "%-s" fail here, because the character behind the '%' is not one of
    // the three letters.
    if (i >= f.size() || (f[i] != 's' && f[i] != 'd' && f[i] != 'f')) return false;
    kind = f[i];
    // The text from the '%' to the letter, both included: "%.1f" gives 4 characters. Callers use
    // its length to step over the placeholder, and fill() puts it back unchanged when no value
    // fits.
    token = f.substr(pos, i - pos + 1);
    return true;
}

// Writes a number with a fixed count of digits after the point, rounded by snprintf: 12.34 with
// precision 1 gives "12.3". Values that are not finite are spelled out here, so they read the same
// on each platform, and a NaN shows no sign.
std::string number_text(double v, int precision) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    // Room for 63 characters and the closing zero. snprintf never writes past the size it is
    // given, so a longer number, from a huge value or a large precision, is cut at the end and
    // still closed properly.
    char buf[64];
    // The format here is built from checked digits, never from a shown text.
    std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    return buf;
}

} // namespace

// Connects the translations to the interface. Calls after the first do nothing, so any code that
// needs Lang may call it without asking whether it has run; set_language() relies on this. After
// reset_for_tests() it does its work again.
void Lang::setup() {
    State& s = state();
    if (s.setup_done) return;
    // Set before the calls below, so that code reached from them which calls setup() again returns
    // at once and does not start over.
    s.setup_done = true;
    // From here every control whose whole text is a key shows it in the current language.
    Translation::set_function([](const std::string& text) { return Lang::t(text); });
    // If no hook is installed yet this does nothing, and set_font_fallback_hook() asks later,
    // because it finds setup_done set.
    ask_for_fallback();
}

bool Lang::is_setup() { return state().setup_done; }

// Switches the language of the running game. The index may be any number, since it is clamped, and
// the listeners receive the clamped value and not the one passed in.
void Lang::set_language(int index) {
    // Comes before the early return below, so choosing the language that is already in force, such
    // as English at the start, still connects Translation and asks for the font.
    setup();
    State& s = state();
    int next = clamp_language(index);
    // No change, no notice. This also ends a loop: a listener that answers the signal by calling
    // set_language() with the value it was given finds that value already stored and returns here.
    if (next == s.current) return;
    // Stored before either notice goes out, because controls and listeners that react by calling
    // t() or current() have to see the new language. After the notices they would fetch the old
    // texts again.
    s.current = next;
    // Translation hears of the change before the signal fires, so code connected to
    // language_changed() runs after the controls have been notified.
    Translation::notify_changed();
    language_changed().emit(next);
}

int Lang::current() { return state().current; }

// LOCALES needs one entry per language, in the order of the language constants. The index itself
// is already in range, because the stored language is clamped.
std::string Lang::locale() { return LOCALES[state().current]; }

// Tests for English alone, so Hindi and Hinglish share "hi": both are the same language when
// spoken and differ in their letters. A further language added to the list would also get "hi"
// until it has a case of its own.
std::string Lang::voice_lang() { return state().current == ENGLISH ? "en" : "hi"; }

// Reads the language on each call, so the function given to Translation in setup() follows a later
// change without being installed again. A text kept by a caller does not follow it and has to be
// fetched anew.
std::string Lang::t(const std::string& s) { return lookup(state().current, s); }

// Translates into a given language without switching to it. The text has to match a key byte for
// byte, padding included: "  Sit (1)  " needs its two blanks on both sides. The result is a copy
// the caller may keep.
std::string Lang::lookup(int language, const std::string& s) {
    int lang = clamp_language(language);
    // English needs no map, because the key is the text. A game that stays in English comes
    // through here without building the catalogues.
    if (lang == ENGLISH) return s;
    const auto& c = catalogue(lang);
    auto it = c.find(s);
    // A miss gives the input back, which is why names, numbers and texts that are already
    // translated can pass through here unharmed. It also means that a missing row raises no error;
    // has_key() is the way to tell.
    return it == c.end() ? s : it->second;
}

// Looks in the Hindi map whatever the current language is. One map is enough, since each row puts
// its key into both. Asking for the current language would fail in English, whose map is empty.
bool Lang::has_key(const std::string& s) { return catalogue(HINDI).count(s) > 0; }

// Joins the rows of all three sources once and returns the same list from then on. The first call
// has to come after the globals of this file are constructed: made earlier, from a global of
// another file, it could copy BASE_ROWS before it is filled and keep that result for the whole
// run.
const std::vector<Lang::Row>& Lang::table() {
    static const std::vector<Row> all = [] {
        std::vector<Row> rows = BASE_ROWS;
        // The order decides between duplicates. catalogue() keeps the first row of a key, so a
        // base row beats a settings row, and a settings row beats a shop row. Another list of rows
        // is joined by adding its address here.
        for (const std::vector<Row>* part : {&settings_rows(), &shop_rows()})
            rows.insert(rows.end(), part->begin(), part->end());
        return rows;
    }();
    return all;
}

// Puts the values into the placeholders from left to right: "%s joined  •  %d/10" with the text
// "Rider" and the whole number 3 gives "Rider joined  •  3/10". The format is read here and never
// reaches printf, so a wrong translation or a missing value can show odd text but cannot read a
// wrong argument. The result is usable even when something does not fit; ok, which may be null,
// tells the caller about it.
std::string Lang::fill(const std::string& format, const std::vector<Arg>& args, bool* ok) {
    std::string out;
    out.reserve(format.size() + 16);
    // The index of the next value to use. Placeholders carry no number, so their order in the
    // format is the sole link to the values, and a translation cannot swap two of them.
    size_t next_arg = 0;
    bool all_ok = true;
    // Goes byte by byte through UTF-8 text. That is sound because the byte of '%' never occurs
    // inside a longer character, so Devanagari letters and the dots are copied through whole.
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // "%%" stands for one percent sign and uses up no value. It has to be tested before the
        // placeholder is read, because read_placeholder() refuses it and both signs would then be
        // shown. The extra step skips the second sign.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string token;
        char kind = 0;
        int precision = -1;
        // A refused form costs no value and does not count as a misfit. Just the '%' is copied
        // here; the characters behind it follow in the next rounds as ordinary text, so "50% off"
        // comes out unchanged.
        if (!read_placeholder(format, i, token, kind, precision)) {
            // Not a placeholder of ours: shown as written.
            out += c;
            continue;
        }
        // Moves to the last character of the placeholder, and the loop's own step then moves past
        // it. For "%.1f" that is 3 here and 1 there.
        i += token.size() - 1;
        // More placeholders than values: the placeholder stays visible in the text, and the loop
        // goes on, so the rest of the sentence is still shown.
        if (next_arg >= args.size()) {
            out += token;
            all_ok = false;
            continue;
        }
        const Arg& a = args[next_arg];
        bool fits = true;
        std::string text;
        switch (kind) {
        case 's':
            // "%s" accepts each kind of value. A whole number is written plainly, while a fraction
            // gets six digits, so 1.5 becomes "1.500000"; a format that needs fewer should use
            // "%.1f" or a similar form.
            if (a.kind == Arg::Kind::TEXT)
                text = a.text;
            else if (a.kind == Arg::Kind::INT)
                text = std::to_string(a.i);
            else
                text = number_text(a.f, 6);
            break;
        case 'd':
            // "%d" takes whole numbers alone. A fraction such as 2.0 is refused and not rounded,
            // so the caller has to convert it first and decide how.
            fits = a.kind == Arg::Kind::INT;
            if (fits) text = std::to_string(a.i);
            break;
        default: // 'f'
            fits = a.kind != Arg::Kind::TEXT;
            // A whole number is accepted as well: 5 in "%.1f" gives "5.0". Precision -1 means that
            // none was written, and then six digits are used as in printf, while "%.0f" has
            // precision 0 and turns 12.6 into "13".
            if (fits)
                text = number_text(a.kind == Arg::Kind::INT ? static_cast<double>(a.i) : a.f,
                                   precision < 0 ? 6 : precision);
            break;
        }
        // A value of the wrong kind leaves its placeholder standing but is still used up, so the
        // values behind it stay in step. "%d of %s" with the texts "x" and "y" gives "%d of y".
        if (!fits) {
            out += token;
            all_ok = false;
            ++next_arg;
            continue;
        }
        // The value goes straight to the output and is not scanned again, so a player name that
        // contains "%s" or "%%" is shown exactly as typed and takes no value from the others.
        out += text;
        ++next_arg;
    }
    // Values left over count as a misfit too, although the text looks complete. This catches a
    // translation that has lost one of its placeholders.
    if (next_arg < args.size()) all_ok = false;
    // Logged on each call that fails, with the format as it was used. When the call came through
    // tf() that is the translated text, which points to the row and the language to look at.
    if (!all_ok) Log::warning("lang: values do not fit the format \"" + format + "\"");
    // Written in both cases, so the caller need not set the flag before the call.
    if (ok) *ok = all_ok;
    return out;
}

// The format is looked up before it is filled, because a finished text such as "Day 3 bonus" is no
// key. The translation must therefore hold the same placeholders in the same order: the rows for
// "%s is waiting at %s" name the person first and the place second in each language. The values go
// in as they are, so a value that is itself a key has to pass through t() first.
std::string Lang::tf(const std::string& format, const std::vector<Arg>& args) { return fill(t(format), args); }

// Lists the placeholders in order, by the same reading rules as fill(), so that a key and its
// translations can be compared: "%s  •  %.1f km left" gives "%s" and "%.1f". The precision is part
// of each entry, so "%.1f" and "%.2f" count as different. If the rules of fill() change, this loop
// has to change with them.
std::vector<std::string> Lang::placeholders(const std::string& format) {
    std::vector<std::string> out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        // An escaped sign takes no value in fill(), so it is left out of the list. Both characters
        // are skipped; otherwise the second '%' could be read as the start of a placeholder, as in
        // "%%d".
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        std::string token;
        char kind = 0;
        int precision = -1;
        if (read_placeholder(format, i, token, kind, precision)) {
            out.push_back(token);
            // Steps over the placeholder as fill() does, leaving the last character to the loop's
            // own step.
            i += token.size() - 1;
        } else {
            out.push_back("%"); // a stray sign still counts, so a table test sees it
        }
    }
    return out;
}

// May be called before or after setup(). Before it, the hook is kept and setup() asks it; after
// it, the hook is asked at once. An empty hook is allowed and leaves the fallback reported as not
// in force.
void Lang::set_font_fallback_hook(FontFallbackHook hook) {
    State& s = state();
    s.font_hook = std::move(hook);
    // Forgets the answer of the earlier hook. Without this, ask_for_fallback() would return at its
    // first test, and the new hook would never be called.
    s.fallback_asked = false;
    s.fallback_in_force = false;
    if (s.setup_done) ask_for_fallback();
}

// False also while nothing has been asked, that is before setup() or without a hook, so it does
// not by itself mean that the font was refused.
bool Lang::font_fallback_in_force() { return state().fallback_in_force; }

// One signal for the whole program, built on the first call, so code may connect before setup()
// has run. set_language() sends it the new, clamped language index, and sends nothing when the
// language stays the same.
Signal<int>& Lang::language_changed() {
    static Signal<int> sig;
    return sig;
}

// Brings the shared state back to how the program starts, so one test cannot affect the next. The
// table and the catalogues stay built, which does no harm because they are fixed data and do not
// depend on the language.
void Lang::reset_for_tests() {
    State& s = state();
    // Written directly and not through set_language(), so no control and no listener is told about
    // the switch to English, and setup() is not run on the way.
    s.current = ENGLISH;
    s.setup_done = false;
    s.fallback_in_force = false;
    s.fallback_asked = false;
    s.font_hook = nullptr;
    // Drops each listener, whoever connected it, so code that still needs the signal after a reset
    // has to connect again.
    language_changed().disconnect_all();
    // Takes out the function installed by setup(), to match the cleared setup_done flag. The next
    // setup() or set_language() installs it again.
    Translation::set_function(nullptr);
}

} // namespace hv
