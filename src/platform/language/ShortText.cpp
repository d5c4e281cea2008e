/*
 * Judges whether a short text is in a given language by weighing its function words against those
 * of the other listed languages. plainlyIn() has words() cut the text into lower-cased words,
 * which decodes it with codePoint() and sorts the characters with isLetter() and lowered(). It
 * then counts the words found in each list of smallWords() and compares the counts.
 */
#include "platform/language/ShortText.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "base/Utf8.hpp"

namespace quorvant::language {

namespace {

struct SmallWords {
    const char* code;
    std::vector<std::string_view> words;  // lower-case
};

// The most common function words of each language; a short sentence almost always holds one.
const std::vector<SmallWords>& smallWords() {
    // An entry matches only if it equals a whole word as words() delivers it, so one with an
    // apostrophe or hyphen could never match: "j'ai" arrives as "j" and "ai". A word may stand in
    // several lists and then counts for each, as "de" does for French, Spanish and Dutch.
    static const std::vector<SmallWords> lists = {
        {"en", {"the",  "a",    "an",  "and", "or",  "of", "to",   "in",   "on",    "is",   "are",
                "was",  "i",    "you", "he",  "she", "it", "we",   "they", "my",    "your", "this",
                "that", "with", "for", "not", "at",  "be", "have", "has",  "where", "what"}},
        {"fr", {"le",  "la",    "les",  "un",   "une",  "des",  "du",   "de",  "et",
                "est", "je",    "tu",   "il",   "elle", "nous", "vous", "ils", "elles",
                "ce",  "cette", "dans", "pour", "avec", "pas",  "ne",   "sur", "au",
                "aux", "mon",   "ma",   "mes",  "qui",  "que",  "où"}},
        {"de", {"der",   "die", "das",  "den", "dem", "des", "ein", "eine", "einen", "einem",
                "und",   "ist", "sind", "ich", "du",  "er",  "sie", "es",   "wir",   "ihr",
                "nicht", "mit", "für",  "auf", "zu",  "im",  "von", "mein", "meine", "wo"}},
        {"es",
         {"el",   "la",  "los", "las", "un",   "una",      "unos", "unas", "y",    "es",  "está",
          "son",  "yo",  "tú",  "él",  "ella", "nosotros", "en",   "de",   "del",  "con", "por",
          "para", "que", "no",  "mi",  "mis",  "su",       "se",   "al",   "dónde"}},
        {"it", {"il",   "lo",  "la",  "gli", "le",  "un",  "una", "uno",  "e",     "è",
                "sono", "io",  "tu",  "lui", "lei", "noi", "di",  "del",  "della", "che",
                "non",  "per", "con", "in",  "mio", "mia", "nel", "dove", "questo"}},
        {"pt", {"o",   "a",   "os",   "as",  "um",  "uma", "e",     "é",   "são", "eu",
                "ele", "ela", "nós",  "de",  "do",  "da",  "dos",   "das", "em",  "no",
                "na",  "com", "para", "não", "que", "meu", "minha", "onde"}},
        {"nl",
         {"de",  "het", "een",  "en",  "is",   "zijn", "ik",  "jij", "je",  "hij", "zij",  "ze",
          "wij", "we",  "niet", "met", "voor", "op",   "van", "in",  "dat", "die", "mijn", "waar"}},
        {"ru", {"я",   "ты",  "он", "она", "оно", "мы", "вы", "они", "и",   "в",   "на", "не",
                "что", "это", "с",  "у",   "к",   "по", "из", "мой", "моя", "где", "как"}},
        {"uk", {"я", "ти", "він", "вона", "воно", "ми", "ви", "вони", "і",   "й",  "в",
                "у", "на", "не",  "що",   "це",   "з",  "до", "мій",  "моя", "де", "як"}},
        {"pl", {"ja",  "ty", "on", "ona", "ono", "my",   "wy", "oni", "i",    "w",     "na",
                "nie", "że", "to", "z",   "do",  "jest", "są", "mój", "moja", "gdzie", "się"}},
        {"sv", {"jag", "du",  "han", "hon", "den",  "det", "vi",  "ni", "de",   "och", "är",
                "en",  "ett", "i",   "på",  "inte", "med", "för", "av", "till", "min", "mitt"}},
        {"tr",
         {"ben", "sen", "o", "biz", "siz", "onlar", "ve", "bir", "bu", "şu", "ile", "için", "değil",
          "da", "de", "mi", "ne", "nerede"}},
    };
    return lists;
}

// The code point at `i`, and where the next one starts; a stray byte reads as itself.
char32_t codePoint(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is taken one byte at a time, so nothing is read
    // past the end and `i` still moves on.
    if (length == 1 || i + length > s.size()) {
        ++i;
        return lead;
    }
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For "é" (C3 A9), 0xC3 gives 3, and 3 << 6 joined with 0x29 makes 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += length;
    return c;
}

// A rough test without Unicode tables: from 0xC0 up, everything counts as a letter except the
// signs × and ÷ and two blocks of punctuation. Digits, apostrophes and stray continuation bytes
// (0x80 to 0xBF) therefore end a word.
bool isLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
    return !(c >= 0x2000 && c < 0x2070) && !(c >= 0x3000 && c < 0x3040);
}

// Small letters of the scripts the lists are in.
char32_t lowered(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // This row of Cyrillic capitals lies 80 below its small letters, not 32: Ё is 0x401 and ё
    // 0x451.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    // Has to come before the next rule, which would turn this even code into the dotless ı
    // (0x131).
    if (c == 0x130) return 'i';  // Turkish İ
    if (c >= 0x100 && c <= 0x17F && c % 2 == 0 && c != 0x138) return c + 1;
    return c;
}

// The text's words, lower-cased, with how many letters each has.
std::vector<std::pair<std::string, std::size_t>> words(std::string_view text) {
    std::vector<std::pair<std::string, std::size_t>> out;
    std::string word;
    std::size_t letters = 0;
    for (std::size_t i = 0; i <= text.size();) {
        // One step past the last byte a made-up space closes a word that ends the text; the ++i
        // beside it then ends the loop.
        const char32_t c = i < text.size() ? codePoint(text, i) : (++i, U' ');
        if (isLetter(c)) {
            utf8::append(word, lowered(c));
            ++letters;
        } else if (letters > 0) {
            out.emplace_back(std::move(word), letters);
            // A moved-from string has no promised content, so it is emptied before the next word
            // is gathered.
            word.clear();
            letters = 0;
        }
    }
    return out;
}

}  // namespace

// "Je mange une pomme verte." has five words, all different. French counts two ("je", "une") and
// the nearest rival, Dutch, one ("je"), so the text passes for "fr".
bool plainlyIn(std::string_view text, const std::string& code) {
    const auto all = words(text);
    std::set<std::string> distinct;
    std::size_t longWords = 0;
    for (const auto& [w, letters] : all)
        if (letters >= 2) {
            ++longWords;
            distinct.insert(w);
        }
    // The total includes one-letter words, but the variety must come from longer ones: "no no no"
    // has three words and only one distinct, so it is refused.
    if (all.size() < 3 || longWords < 2 || distinct.size() < 2) return false;
    std::size_t own = 0, most = 0;
    bool listed = false;
    for (const SmallWords& list : smallWords()) {
        // Each occurrence counts, repeats and one-letter words such as Spanish "y" included.
        std::size_t count = 0;
        for (const auto& entry : all)
            if (std::find(list.words.begin(), list.words.end(), entry.first) != list.words.end())
                ++count;
        if (code == list.code) {
            own = count;
            listed = true;
        } else {
            most = std::max(most, count);
        }
    }
    // A tie with another language still passes, so the same text can be plain in two codes; the
    // caller's guess decides between them. Multiplying avoids rounding down: eight words need one
    // small word, nine need two. A code without a list keeps `own` at 0 and fails.
    return listed && own >= 1 && own >= most && own * 8 >= all.size();
}

}  // namespace quorvant::language
