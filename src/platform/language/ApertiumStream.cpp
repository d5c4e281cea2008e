// Apertium's stream format, both ways. The reader walks the bytes once and never trusts a unit
// to be closed or a tag to end.
#include "platform/language/ApertiumStream.hpp"

#include <string_view>

namespace quorvant::apertium {

namespace {

// Characters the stream tools read as markup unless escaped.
bool special(char c) {
    switch (c) {
        case '\\':
        case '^':
        case '$':
        case '/':
        case '@':
        case '<':
        case '>':
        case '{':
        case '}':
        case '[':
        case ']':
        case '*':
        case '#':
        case '+':
        case '~':
        case '|':
            return true;
        default:
            return false;
    }
}

// The Russian analyser tells homonyms apart by a superscript digit after the lemma ("знать²");
// the word people look up has none.
void dropHomonymMarks(std::string& lemma) {
    static constexpr std::string_view kMarks[] = {"\u00b9", "\u00b2", "\u00b3", "\u2070", "\u2074",
                                                  "\u2075", "\u2076", "\u2077", "\u2078", "\u2079"};
    for (std::string_view mark : kMarks)
        for (std::size_t at; (at = lemma.find(mark)) != std::string::npos;)
            lemma.erase(at, mark.size());
}

// One analysis ("dog<n><pl>+not<adv>") split into its parts. Escapes are undone in lemmas and
// tags alike.
std::vector<Part> parts(std::string_view analysis) {
    std::vector<Part> out;
    Part current;
    std::string tag;
    bool inTag = false, started = false;
    for (std::size_t i = 0; i < analysis.size(); ++i) {
        char c = analysis[i];
        if (c == '\\' && i + 1 < analysis.size()) {
            c = analysis[++i];
            (inTag ? tag : current.lemma) += c;
            started = true;
            continue;
        }
        if (inTag) {
            if (c == '>') {
                current.tags.push_back(std::move(tag));
                tag.clear();
                inTag = false;
            } else {
                tag += c;
            }
        } else if (c == '<') {
            inTag = true;
        } else if (c == '#') {
            // A multiword's invariable rest follows its tags ("creer<vblex># que"): it belongs
            // to the lemma, the mark does not.
            continue;
        } else if (c == '+' && started) {
            dropHomonymMarks(current.lemma);
            out.push_back(std::move(current));
            current = Part{};
            started = false;
        } else {
            current.lemma += c;
            started = true;
        }
    }
    if (started || !current.tags.empty()) {
        dropHomonymMarks(current.lemma);
        out.push_back(std::move(current));
    }
    return out;
}

// A unit's body ("dogs/dog<n><pl>"): the surface form, then the first analysis only.
Unit unit(std::string_view body) {
    Unit u;
    std::size_t i = 0;
    for (; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\\' && i + 1 < body.size()) {
            u.surface += body[++i];
            continue;
        }
        if (c == '/') break;
        u.surface += c;
    }
    if (i >= body.size()) return u;
    // The chosen analysis runs to the next unescaped slash.
    const std::size_t start = ++i;
    for (; i < body.size(); ++i) {
        if (body[i] == '\\') {
            ++i;
            continue;
        }
        if (body[i] == '/') break;
    }
    std::string_view analysis = body.substr(start, std::min(i, body.size()) - start);
    // "*word", "@word" and "#word" mark words the analyser or generator did not know.
    if (analysis.empty() || analysis.front() == '*' || analysis.front() == '@' ||
        analysis.front() == '#')
        return u;
    u.parts = parts(analysis);
    return u;
}

}  // namespace

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 1);
    for (char c : text) {
        if (c == '\0') continue;
        if (special(c)) out += '\\';
        out += c;
    }
    out += '\n';
    return out;
}

std::vector<Unit> parseTagged(std::string_view stream) {
    std::vector<Unit> out;
    std::size_t i = 0;
    const std::size_t n = stream.size();
    // What stood between the last unit and the next one.
    bool spaced = false, lineBreak = false;
    while (i < n) {
        const char c = stream[i];
        if (c == '\\') {
            spaced = true;
            if (i + 1 < n && stream[i + 1] == '\n') lineBreak = true;
            i += 2;
        } else if (c == '[') {
            // A formatting block: skipped whole, escapes inside it included.
            spaced = true;
            for (++i; i < n && stream[i] != ']'; ++i)
                if (stream[i] == '\\') ++i;
            ++i;
        } else if (c == '^') {
            std::size_t end = i + 1;
            for (; end < n && stream[end] != '$'; ++end)
                if (stream[end] == '\\') ++end;
            if (end >= n) break;
            Unit u = unit(stream.substr(i + 1, end - i - 1));
            u.spaced = spaced;
            u.lineStart = lineBreak;
            out.push_back(std::move(u));
            spaced = lineBreak = false;
            i = end + 1;
        } else {
            spaced = true;
            if (c == '\n' || c == '\r') lineBreak = true;
            ++i;
        }
    }
    return out;
}

}  // namespace quorvant::apertium
