#pragma once
// Every line the people of the world speak: the taxi passengers' lines with their
// subtitles in English, Hindi and Hinglish, the places a passenger can name, and
// the bystanders' five short conversations. The voice bake records from these
// texts and the game plays and subtitles from them, so both always agree on the
// file names.
#include <array>
#include <string>
#include <vector>

namespace hv {

class VoiceLines {
public:
    // One text in the game's three languages (Lang order: English, Hindi, Hinglish).
    struct Text {
        const char* en;
        const char* hi;
        const char* hinglish;
        // The column for a Lang language index (0 English, 1 Hindi, 2 Hinglish); English otherwise.
        const char* in(int language) const { return language == 1 ? hi : language == 2 ? hinglish : en; }
    };
    // A passenger line's subtitle row; "%s" stands for the destination's name.
    struct Sub {
        const char* key;
        Text text;
    };
    // A destination with its own recorded line, with its name in Devanagari.
    struct Place {
        const char* name;
        const char* hindi;
    };
    // A two-person conversation: the cast's first gender letter says lines 0 and 2,
    // the second lines 1 and 3.
    static constexpr int TALK_LINES = 4;
    struct Talk {
        const char* name;
        const char* cast; // two letters of "m" and "f"
        std::array<Text, TALK_LINES> lines;
    };
    // One file of the voice folder and how it is recorded.
    struct Recording {
        std::string file;  // the file name inside the voice folder ("en_pf_board.ogg")
        std::string lang;  // voice language, "en" or "hi"
        char gender = 'm'; // 'm' or 'f'
        std::string text;  // what is said, Devanagari for "hi"
    };

    // The voice folder inside the game data folder.
    static constexpr const char* DIR = "assets/voice/";
    static constexpr std::array<const char*, 2> LANGS = {"en", "hi"};
    static constexpr std::array<char, 2> GENDERS = {'m', 'f'};

    static const std::vector<Sub>& subtitles();
    // The row of a subtitle key, or null.
    static const Sub* subtitle(const std::string& key);
    // The destinations with a recorded line, in their fixed order.
    static const std::vector<Place>& places();
    // The position of a place in that order, -1 when it has no line of its own.
    static int place_index(const std::string& name);
    static const std::vector<Talk>& talks();
    static const Talk* talk(const std::string& name);

    // The file keys of the passenger lines: the shared lines, then "dest_" + slug for every place.
    static const std::vector<std::string>& passenger_keys();
    // A place's name in lower case with every character but a-z and 0-9 made an
    // underscore, then one underscore dropped from each end ("the_temple").
    static std::string slug(const std::string& place);
    // "en_pm_board.ogg": language, gender letter, file key.
    static std::string passenger_file(const std::string& lang, char gender, const std::string& key);
    // "hi_t_chai_2.ogg": language, talk, line number.
    static std::string talk_file(const std::string& lang, const std::string& talk, int n);
    // Puts `value` in place of the first "%s" of `text` (the text unchanged without one).
    static std::string fill(const std::string& text, const std::string& value);

    // Every voice file with its language, voice and words, in a fixed order.
    static std::vector<Recording> recordings();
};

} // namespace hv
