// The transcription's own texts: cues from recognised words, subtitle timestamps, the four
// outputs, and which languages the recogniser has.
#include <cmath>
#include <cstdio>

#include "platform/locale/UserLanguage.hpp"
#include "platform/unicode/Segments.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/media/Media.hpp"

namespace quorvant {

// A single pass in which each word either joins the open cue or closes it and starts the next, so
// the words must come in time order. An empty list gives no cues, and a word that breaks the
// limits by itself still gets its own cue.
std::vector<TranscribeTool::Seg> TranscribeTool::segments(const std::vector<Word>& words) {
    std::vector<Seg> cues;
    std::optional<Seg> current;
    std::size_t currentLength = 0;
    for (const Word& w : words) {
        const double end = w.start + w.duration;
        const std::size_t length = unicode::graphemeCount(w.text);
        if (current) {
            const char last = current->text.empty() ? '\0' : current->text.back();
            const bool sentenceEnds = last == '.' || last == '?' || last == '!';
            // The time runs from the cue's first word to the end of the new one. The joining space
            // isn't in the length tested: 40 graphemes and a word of 43 pass at 83 and make a cue
            // of 84. After a full stop, question mark or exclamation mark the next word starts a
            // new cue.
            if (end - current->start < 6.0 && currentLength + length <= 83 && !sentenceEnds) {
                current->text += ' ';
                current->text += w.text;
                current->end = end;
                currentLength += 1 + length;
                continue;
            }
            cues.push_back(std::move(*current));
        }
        current = Seg{w.start, end, w.text};
        currentLength = length;
    }
    if (current) cues.push_back(std::move(*current));
    return cues;
}

// Rounding to whole milliseconds before splitting lets a carry reach every field: 59.9996 becomes
// 60000 ms and reads 00:01:00,000 with a comma as separator, not 00:00:60.
std::string TranscribeTool::ts(double seconds, const std::string& separator) {
    const double rounded = std::round(seconds * 1000);
    // Times past the range of the counters cannot come from a real recording.
    const long long ms =
        std::isfinite(rounded) ? static_cast<long long>(std::clamp(rounded, -9e15, 9e15)) : 0;
    const long long hours = ms / 3'600'000;
    const long long minutes = ms / 60'000 - hours * 60;
    const long long secs = ms / 1'000 - (ms / 60'000) * 60;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", hours, minutes, secs);
    char millis[32];
    std::snprintf(millis, sizeof millis, "%03lld", ms % 1000);
    return buffer + separator + millis;
}

std::string TranscribeTool::output(const std::vector<Word>& words, const std::string& mode) {
    if (mode == "timed") {
        std::string out;
        for (const Seg& cue : segments(words)) {
            if (!out.empty()) out += '\n';
            out += '[';
            out += Media::hms(cue.start);
            out += "] ";
            out += cue.text;
        }
        return out;
    }
    if (mode == "srt" || mode == "vtt") {
        const bool srt = mode == "srt";
        std::string out = srt ? "" : "WEBVTT\n\n";
        std::size_t n = 0;
        for (const Seg& cue : segments(words)) {
            // The test also advances n, so one counter both puts blank lines between cues and
            // numbers them from 1 for srt.
            if (n++) out += "\n\n";
            if (srt) {
                out += std::to_string(n);
                out += '\n';
            }
            out += ts(cue.start, srt ? "," : ".");
            out += " --> ";
            out += ts(cue.end, srt ? "," : ".");
            out += '\n';
            out += cue.text;
        }
        return out + "\n";
    }
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) {
            // The silence between two words: one ending at 1.5 s and the next starting at 3.2 s
            // leave 1.7 s, enough for a new paragraph.
            const double gap = words[i].start - (words[i - 1].start + words[i - 1].duration);
            out += gap > 1.5 ? "\n\n" : " ";
        }
        out += words[i].text;
    }
    return out;
}

// Only en and en-us pass once the name is trimmed, lowercased and its underscores made hyphens:
// en_US is accepted, en-GB refused.
bool TranscribeTool::recognizes(std::string_view locale) {
    while (!locale.empty() && (locale.front() == ' ' || locale.front() == '\t'))
        locale.remove_prefix(1);
    while (!locale.empty() && (locale.back() == ' ' || locale.back() == '\t'))
        locale.remove_suffix(1);
    if (locale.empty()) {
        // The user's locale; the plain C locale reads as English.
        const std::string language = quorvant::locale::userLanguage();
        return language.empty() || language == "en";
    }
    std::string id(locale);
    // std::tolower is undefined for negative values other than EOF, hence the step through
    // unsigned char.
    for (char& c : id)
        c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id == "en" || id == "en-us";
}

}  // namespace quorvant
