// The speak tool's pure pieces: the voice options of the user's language, the speaking rate and
// the output file's name.
#include <algorithm>

#include "platform/locale/UserLanguage.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"
#include "platform/voice/Voice.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/text/CaseWords.hpp"

namespace quorvant {

// The list opens with an entry whose identifier is empty, which speakText later replaces with
// userLanguage(). The voices that match the language follow, higher quality first.
std::vector<ToolMode> SpeakTool::voiceOptions(std::vector<Voice> voices,
                                              const std::string& language) {
    // Searching backwards from position 0 can match only at the start, so en keeps both en and
    // en-us. An empty language would keep every voice.
    std::erase_if(voices, [&](const Voice& v) { return v.language.rfind(language, 0) != 0; });
    std::sort(voices.begin(), voices.end(), [](const Voice& a, const Voice& b) {
        if (a.quality != b.quality) return a.quality > b.quality;
        return a.name > b.name;
    });
    std::vector<ToolMode> options{{"", "System default"}};
    for (const Voice& v : voices) {
        std::string title = v.name;
        if (v.quality == Quality::premium) title += " (Premium)";
        if (v.quality == Quality::enhanced) title += " (Enhanced)";
        options.emplace_back(v.identifier, title);
    }
    return options;
}

// Gives both the filter for voices() and the voice speakText falls back to, so the list and the
// default follow the same language.
std::string SpeakTool::userLanguage() {
    std::string language = locale::userLanguage();
    return language.empty() ? "en" : language;
}

std::vector<ToolMode> SpeakTool::voices() {
    // espeak's voices are all of one quality.
    std::vector<Voice> found;
    for (voice::Installed& v : voice::installed())
        found.push_back(
            {std::move(v.identifier), std::move(v.name), std::move(v.language), Quality::standard});
    return voiceOptions(std::move(found), userLanguage());
}

float SpeakTool::wordsPerMinute(const Params& params) {
    const double p = params.number("rate");
    // A rate of 0 counts as 100 percent and other values below 50 are raised to 50: 0 gives 175
    // words a minute, 20 gives 87.5.
    const double percent = p == 0 ? 100 : std::max(p, 50.0);
    return 175.0f * static_cast<float>(percent / 100);
}

std::string SpeakTool::fileName(std::string_view text) {
    std::string first;
    std::size_t n = 0;
    // Counting graphemes instead of bytes keeps a multi-byte character whole, though the cut after
    // 40 can still fall inside a word.
    for (std::string_view g : unicode::graphemes(text)) {
        if (n++ == 40) break;
        first += g;
    }
    std::string name;
    int count = 0;
    for (const std::string& word : casewords::words(first)) {
        if (count++ == 5) break;
        if (!name.empty()) name += '-';
        name += unicode::toLower(word);
    }
    return name.empty() ? "speech" : name;
}

}  // namespace quorvant
