/*
 * Routes a request in plain words to a command of the catalogue. The request is searched word by
 * word and as a whole, and the points of both searches add up to one ranked shortlist. A language
 * model, when ready, is asked to pick from that list, and its parsed reply counts only if it names
 * a listed command; otherwise the ranking decides. An empty shortlist gives no plan.
 */
#include "tools/intelligence/Intent.hpp"

#include <algorithm>
#include <map>

#include "core/catalog/ToolRegistry.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"
#include "tools/text/StopWords.hpp"

namespace quorvant::intent {

namespace {

constexpr std::size_t kShortestWord = 3;
// Tied to the scoring in shortlist, which starts at 40 and drops 1 a place: a 41st result would
// add nothing and later ones would subtract. The same holds for kWhole, where the drop is 2 and
// the 21st result would add nothing.
constexpr std::size_t kPerWord = 40;
constexpr std::size_t kWhole = 20;
constexpr std::size_t kPlanned = 30;
constexpr std::size_t kSummaryCharacters = 90;

// Splits at every character that is neither a letter nor numeric, so "pdf's" yields "pdf" and
// drops the lone "s". Repeated words are kept, and each repeat scores again in shortlist.
std::vector<std::string> words(const std::string& request) {
    const std::string lowered = unicode::toLower(request);
    std::vector<std::string> out;
    std::string word;
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < lowered.size();) {
        const std::size_t start = pos;
        const char32_t c = unicode::decode(lowered, pos);
        if (unicode::isLetter(c) || unicode::hasNumericType(c)) {
            word.append(lowered, start, pos - start);
            // Counts characters, not bytes, so an accented letter counts once towards
            // kShortestWord.
            ++length;
            continue;
        }
        if (length >= kShortestWord) out.push_back(word);
        word.clear();
        length = 0;
    }
    // The last word has no separator after it to store it in the loop.
    if (length >= kShortestWord) out.push_back(word);
    std::erase_if(out, [](const std::string& w) { return stopWords().count(w) > 0; });
    return out;
}

// The first `n` characters of `s`.
std::string prefix(const std::string& s, std::size_t n) {
    // Stepping by whole characters keeps the cut from splitting a UTF-8 sequence.
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < s.size(); ++i) unicode::decode(s, pos);
    return s.substr(0, pos);
}

std::string trimSpacesAndTabs(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The label must be given in capitals; only ASCII letters of the line are folded, so "Command:"
// matches "COMMAND:".
bool startsWithUpper(const std::string& line, const std::string& label) {
    if (line.size() < label.size()) return false;
    for (std::size_t i = 0; i < label.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != label[i]) return false;
    }
    return true;
}

// Straight and curly double quotes around the input.
std::string withoutQuotes(std::string s) {
    static const std::string marks[] = {"\"", "\u201c", "\u201d"};
    // Repeats until a pass removes nothing, so nested marks of different kinds all come off,
    // whatever their order.
    for (bool changed = true; changed;) {
        changed = false;
        for (const std::string& m : marks) {
            if (s.size() >= m.size() && s.compare(0, m.size(), m) == 0) {
                s.erase(0, m.size());
                changed = true;
            }
            if (s.size() >= m.size() && s.compare(s.size() - m.size(), m.size(), m) == 0) {
                s.erase(s.size() - m.size());
                changed = true;
            }
        }
    }
    return s;
}

}  // namespace

std::vector<Command> shortlist(const std::string& request, std::size_t limit) {
    std::vector<std::pair<Command, long>> tally;
    std::map<std::string, std::size_t> place;
    // A command found first for one word (40) and third for the whole request (40 - 2 * 2 = 36)
    // totals 76.
    auto score = [&](const std::vector<Command>& found, long first, long step) {
        for (std::size_t i = 0; i < found.size(); ++i) {
            const std::string id = found[i].id();
            // The current size of tally is the slot a new command is about to take; for a known id
            // emplace changes nothing and returns its existing slot.
            auto [it, isNew] = place.emplace(id, tally.size());
            if (isNew) tally.emplace_back(found[i], 0);
            tally[it->second].second += first - step * static_cast<long>(i);
        }
    };
    for (const std::string& word : words(request))
        score(ToolRegistry::search(word, kPerWord), 40, 1);
    score(ToolRegistry::search(request, kWhole), 40, 2);
    std::stable_sort(tally.begin(), tally.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Command> out;
    for (std::size_t i = 0; i < tally.size() && i < limit; ++i) out.push_back(tally[i].first);
    return out;
}

std::optional<Plan> parseReply(const std::string& reply) {
    std::optional<std::string> command;
    std::optional<std::string> input;
    std::size_t start = 0;
    // Equality is let through so that an empty reply, or the end after a final newline, reads as
    // one empty line; the next start then lies past the end and stops the loop.
    while (start <= reply.size()) {
        std::size_t end = reply.find('\n', start);
        if (end == std::string::npos) end = reply.size();
        const std::string line = reply.substr(start, end - start);
        if (startsWithUpper(line, "COMMAND:")) {
            command = trimSpacesAndTabs(line.substr(8));
        } else if (startsWithUpper(line, "INPUT:")) {
            const std::string rest = trimSpacesAndTabs(line.substr(6));
            // Clears the text of an earlier INPUT line as well, since the last such line decides.
            if (unicode::toUpper(rest) == "NONE")
                input.reset();
            else
                input = withoutQuotes(rest);
        }
        start = end + 1;
    }
    if (!command) return std::nullopt;
    return Plan{*command, input};
}

std::optional<Plan> plan(const std::string& request) {
    try {
        const std::vector<Command> list = shortlist(request, kPlanned);
        if (list.empty()) return std::nullopt;
        // Without the model's choice the best command that runs here wins: one that needs a
        // model that isn't installed only when no other matches.
        const auto runnable = std::find_if(list.begin(), list.end(),
                                           [](const Command& c) { return !c.needsModel(); });
        // The list is not empty here, so front() is valid; it is used when every listed command
        // needs a model.
        const Plan fallback{(runnable != list.end() ? *runnable : list.front()).id(), std::nullopt};
        if (!WritingTool::isAvailable()) return fallback;
        std::string lines;
        for (const Command& c : list) {
            if (!lines.empty()) lines += "\n";
            lines += c.id() + ": " + c.title() + " \u2014 " +
                     prefix(c.tool->summary(), kSummaryCharacters);
        }
        const std::string prompt =
            "Request: " + request + "\n\nCommands:\n" + lines +
            "\n\nReply with exactly two lines:\nCOMMAND: <one command id from the list>\n"
            "INPUT: <text the command should process, quoted from the request, or NONE>";
        std::string reply;
        try {
            reply = WritingTool::generate(
                "You route a user's request to one command of a computer utility app. Choose the "
                "single best command id from the list.",
                prompt);
        } catch (const std::bad_alloc&) {
            // Running out of memory is passed on, while any other failure of the model still
            // leaves the ranked choice.
            throw;
        } catch (...) {
            return fallback;
        }
        std::optional<Plan> chosen = parseReply(reply);
        // The id must match a listed one exactly, including case, so a command the model made up
        // or altered is not returned.
        if (chosen && std::any_of(list.begin(), list.end(),
                                  [&](const Command& c) { return c.id() == chosen->command; }))
            return chosen;
        return fallback;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace quorvant::intent
