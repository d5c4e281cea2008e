// The ICU module's part of the regex layer (platform/icu/IcuAbi.h): patterns, subjects and
// searchers behind C entries.
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/icu/IcuModule.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant::regex {

namespace {

using layer::view;

// Hands a match to the caller's sink; its texts stay the module's, valid during the call.
bool handOver(const Match& match, QuorvantIcuMatchSink each, void* state,
              std::vector<QuorvantIcuGroup>& groups) {
    // The caller's vector is refilled for each match, so its storage is reused and the array
    // passed to the sink is overwritten by the next match.
    groups.clear();
    for (const Group& g : match.groups)
        groups.push_back({g.matched ? 1 : 0,
                          g.begin,
                          g.end,
                          g.begin16,
                          g.end16,
                          {g.text.data(), g.text.size()}});
    // A nonzero answer from the sink becomes true and goes back to the caller; eachMatch passes it
    // on to the matching loop, while searcherFind drops it.
    return each(state, groups.data(), groups.size()) != 0;
}

// The out pointer is cleared before any work, so a pattern that fails to compile leaves null there
// and not an old value. On success the caller owns the object and gives it back through close.
int compile(QuorvantBytes pattern, const QuorvantIcuRegexOptions* options, void** regex,
            QuorvantBuffer* message) {
    *regex = nullptr;
    return icu::guard(message, [&] {
        Options o;
        o.caseInsensitive = options->case_insensitive != 0;
        o.multiline = options->multiline != 0;
        o.dotMatchesAll = options->dot_matches_all != 0;
        o.allowComments = options->allow_comments != 0;
        o.literal = options->literal != 0;
        o.unicodeWordBoundaries = options->unicode_word_boundaries != 0;
        o.timeLimit = options->time_limit;
        o.timeOutMessage = options->time_out_message;
        *regex = new Regex(view(pattern), o);
    });
}

// Takes only a pointer that compile produced; null is harmless because deleting null does nothing.
void close(void* regex) {
    delete static_cast<Regex*>(regex);
}

// There is no null check: each entry that goes through here needs a live regex from compile.
const Regex& of(const void* regex) {
    return *static_cast<const Regex*>(regex);
}

int groupCount(const void* regex, std::uint64_t* count, QuorvantBuffer* message) {
    return icu::guard(message, [&] { *count = of(regex).groupCount(); });
}

// Runs in one of two ways. Without a subject it walks the given text; with one, the text argument
// is ignored and nextStart is asked, with the same state the sink gets, where to search next.
int eachMatch(const void* regex, QuorvantBytes text, const void* subject,
              QuorvantIcuNextStart nextStart, int offsetsOnly, QuorvantIcuMatchSink each,
              void* state, QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        std::vector<QuorvantIcuGroup> groups;
        const auto onMatch = [&](const Match& match) {
            return handOver(match, each, state, groups);
        };
        const GroupText groupText = offsetsOnly ? GroupText::offsetsOnly : GroupText::copied;
        if (!subject) return of(regex).forEachMatch(view(text), onMatch, groupText);
        of(regex).forEachMatchFrom(
            *static_cast<const Subject*>(subject),
            [&](std::size_t from) { return nextStart(state, from); }, onMatch, groupText);
    });
}

// Any value of which other than QUORVANT_ICU_REGEX_WHOLE means a search anywhere in the text.
int test(const void* regex, int which, QuorvantBytes text, int* yes, QuorvantBuffer* message) {
    *yes = 0;
    return icu::guard(message, [&] {
        *yes = which == QUORVANT_ICU_REGEX_WHOLE ? of(regex).matchesWhole(view(text))
                                                 : of(regex).contains(view(text));
    });
}

// The result is written straight into memory the caller supplies: room is told the size and
// returns the place to write.
int replace(const void* regex, QuorvantBytes text, QuorvantBytes replacement, int all,
            QuorvantIcuRoom room, void* state, QuorvantBuffer* message) {
    return icu::guard(message, [&] {
        of(regex).replaceInto(view(text), view(replacement), all != 0, [&](std::size_t size) {
            char* at = room(state, size);
            // A null from room means the caller has no memory for that size, and the exception
            // abandons the replacement before anything is written there.
            if (!at) throw std::bad_alloc();
            return at;
        });
    });
}

int split(const void* regex, QuorvantBytes text, QuorvantBuffer* out, QuorvantBuffer* message) {
    return icu::guard(message, [&] { icu::putTexts(out, of(regex).split(view(text))); });
}

int subjectOpen(QuorvantBytes text, void** subject, QuorvantBuffer* message) {
    *subject = nullptr;
    return icu::guard(message, [&] { *subject = new Subject(view(text)); });
}

void subjectClose(void* subject) {
    delete static_cast<Subject*>(subject);
}

int searcherOpen(const void* regex, void** searcher, QuorvantBuffer* message) {
    *searcher = nullptr;
    return icu::guard(message, [&] { *searcher = new Regex::Searcher(of(regex)); });
}

void searcherClose(void* searcher) {
    delete static_cast<Regex::Searcher*>(searcher);
}

// With no sink this only answers whether the text matches. With one, the sink is called at most
// once, for the first match, and found is set before that call.
int searcherFind(void* searcher, QuorvantBytes text, int* found, QuorvantIcuMatchSink each,
                 void* state, QuorvantBuffer* message) {
    *found = 0;
    return icu::guard(message, [&] {
        auto& s = *static_cast<Regex::Searcher*>(searcher);
        if (!each) {
            *found = s.contains(view(text));
            return;
        }
        const std::optional<Match> match = s.firstMatch(view(text));
        *found = match.has_value();
        std::vector<QuorvantIcuGroup> groups;
        if (match) handOver(*match, each, state, groups);
    });
}

}  // namespace

// The initializers are positional and must keep the order of the struct's fields. The three
// closing entries share one signature, so swapping them would still compile and delete the wrong
// type. The table is static, so the returned pointer stays valid after the call.
const QuorvantIcuRegex* icuPart() {
    static const QuorvantIcuRegex part = {
        sizeof(QuorvantIcuRegex),
        compile,
        close,
        groupCount,
        eachMatch,
        test,
        replace,
        split,
        subjectOpen,
        subjectClose,
        searcherOpen,
        searcherClose,
        searcherFind,
    };
    return &part;
}

}  // namespace quorvant::regex
