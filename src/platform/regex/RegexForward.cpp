// The regex layer in the program: compiling and matching are ICU's work and call through the ICU
// module's table (platform/icu/IcuAbi.h), loaded on first use.
#include "base/HugePages.hpp"
#include "platform/icu/IcuModule.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant::regex {

namespace {

// Turns each call on a Regex, Subject or Searcher into a call through a table of C-style
// functions, with texts passed as spans and objects as opaque handles. Matches come back through
// onMatch, which rebuilds them as Match objects for the receiver named in a Sinks. An exception
// thrown by a caller's function is held in the Callbacks until the table call has returned, then
// rethrown before the status is checked. Handles are wrapped only after that check and go back
// through the table's close functions.
const QuorvantIcuRegex& icu() {
    // Initialised once even when threads race here; if the lookup throws, the next call tries
    // again.
    static const QuorvantIcuRegex& part = icu::part(&QuorvantIcuTable::regex);
    return part;
}

// Copies the texts into strings of their own, so the Match does not depend on the module's array
// after the callback returns.
Match matchOf(const QuorvantIcuGroup* groups, std::size_t count) {
    Match match;
    match.groups.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const QuorvantIcuGroup& from = groups[i];
        Group& group = match.groups[i];
        group.matched = from.matched != 0;
        group.begin = from.begin;
        group.end = from.end;
        group.begin16 = from.begin16;
        group.end16 = from.end16;
        group.text = std::string(layer::view(from.text));
    }
    return match;
}

// What the module's callbacks reach: the caller's functions and what they threw.
struct Sinks {
    const std::function<std::size_t(std::size_t)>* nextStart = nullptr;
    // Must be set whenever `found` is null, since the callback then calls it untested.
    const std::function<bool(const Match&)>* onMatch = nullptr;
    std::optional<Match>* found = nullptr;
    icu::Callbacks callbacks;
};

// Returns 1 to go on and 0 to stop. An exception in the caller's function also gives 0, so the
// search ends and the exception can be rethrown outside the module.
int onMatch(void* state, const QuorvantIcuGroup* groups, std::size_t count) {
    auto& sinks = *static_cast<Sinks*>(state);
    return sinks.callbacks.run(
        [&] {
            if (sinks.found) {
                *sinks.found = matchOf(groups, count);
                return 0;
            }
            return (*sinks.onMatch)(matchOf(groups, count)) ? 1 : 0;
        },
        0);
}

// An exception here is answered with npos, which means no further start, so the search ends early.
std::size_t nextStart(void* state, std::size_t from) {
    auto& sinks = *static_cast<Sinks*>(state);
    return sinks.callbacks.run([&] { return (*sinks.nextStart)(from); }, std::string_view::npos);
}

void eachMatch(const void* regex, std::string_view text, const void* subject, Sinks& sinks,
               GroupText groupText) {
    icu::Call call;
    // A null subject means a plain scan of the text; with a subject the start callback goes along,
    // and sinks.nextStart must then be set.
    const int status = icu().each_match(
        regex, layer::span(text), subject, subject ? nextStart : nullptr,
        groupText == GroupText::offsetsOnly ? 1 : 0, onMatch, &sinks, call.message());
    // Comes before the status check so that the caller's own exception wins over whatever the
    // cut-short call reports.
    sinks.callbacks.rethrow();
    call.check(status);
}

bool test(const void* regex, int which, std::string_view text) {
    QuorvantBuffer message{nullptr, 0};
    int yes = 0;
    icu::check(icu().test(regex, which, layer::span(text), &yes, &message), message);
    return yes != 0;
}

// The module writes the result straight into the caller's room.
void replace(const void* regex, std::string_view text, std::string_view replacement, bool all,
             const std::function<char*(std::size_t)>& room) {
    struct State {
        const std::function<char*(std::size_t)>& room;
        icu::Callbacks callbacks;
    } state{room, {}};
    // Captures nothing, so that it converts to a plain function pointer; the caller's `room`
    // travels in the state instead.
    auto roomFor = [](void* p, std::size_t size) -> char* {
        auto& s = *static_cast<State*>(p);
        // The null is typed so that both outcomes are a char*; it is what the module gets when
        // `room` throws.
        return s.callbacks.run([&] { return s.room(size); }, static_cast<char*>(nullptr));
    };
    icu::Call call;
    const int status = icu().replace(regex, layer::span(text), layer::span(replacement),
                                     all ? 1 : 0, roomFor, &state, call.message());
    state.callbacks.rethrow();
    call.check(status);
}

std::string replace(const void* regex, std::string_view text, std::string_view replacement,
                    bool all) {
    std::string result;
    replace(regex, text, replacement, all, [&](std::size_t size) {
        // Reserving first gives the advice below memory that is not yet written; resize then fills
        // it with zeros without moving it, as the size fits the capacity.
        result.reserve(size);
        memory::adviseHugePages(result.data(), result.capacity());
        result.resize(size);
        return result.data();
    });
    return result;
}

std::shared_ptr<const Regex::Impl> compile(std::string_view pattern, const Options& options) {
    // Filled by position, so the order must follow the fields of the struct. The time-out message
    // goes along as a bare pointer and has to stay valid as long as the pattern is used.
    const QuorvantIcuRegexOptions o = {
        options.caseInsensitive, options.multiline,      options.dotMatchesAll,
        options.allowComments,   options.literal,        options.unicodeWordBoundaries,
        options.timeLimit,       options.timeOutMessage,
    };
    icu::Call call;
    void* made = nullptr;
    // Throws on failure, before the handle gets an owner.
    call.check(icu().compile(layer::span(pattern), &o, &made, call.message()));
    // The module's pattern, never read here: only handed back to the module.
    return std::shared_ptr<const Regex::Impl>(
        static_cast<const Regex::Impl*>(made),
        [](const Regex::Impl* impl) { icu().close(const_cast<Regex::Impl*>(impl)); });
}

}  // namespace

Regex::Regex(std::string_view pattern, Options options) : impl_(compile(pattern, options)) {}
std::optional<Regex> Regex::tryCompile(std::string_view pattern, Options options) noexcept {
    try {
        return Regex(compile(pattern, options));
    } catch (...) {
        return std::nullopt;  // no module, no pattern
    }
}
std::size_t Regex::groupCount() const {
    // The whole match is not counted: "(a)(b)" gives 2, while its matches hold 3 groups.
    icu::Call call;
    std::uint64_t count = 0;
    call.check(icu().group_count(impl_.get(), &count, call.message()));
    return static_cast<std::size_t>(count);
}
std::optional<Match> Regex::firstMatch(std::string_view text) const {
    auto found = allMatches(text, 1);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}
std::vector<Match> Regex::allMatches(std::string_view text, std::size_t limit) const {
    std::vector<Match> out;
    // The limit is tested only after a match is stored, so without this a limit of 0 would still
    // return one.
    if (limit == 0) return out;
    forEachMatch(text, [&](const Match& match) {
        out.push_back(match);
        // With a limit of 2, the first match gives 1 < 2 and goes on, the second 2 < 2 and stops.
        return out.size() < limit;
    });
    return out;
}
void Regex::forEachMatch(std::string_view text, const std::function<bool(const Match&)>& onMatch,
                         GroupText groupText) const {
    Sinks sinks;
    sinks.onMatch = &onMatch;
    eachMatch(impl_.get(), text, nullptr, sinks, groupText);
}
void Regex::forEachMatchFrom(const Subject& subject,
                             const std::function<std::size_t(std::size_t)>& nextStart,
                             const std::function<bool(const Match&)>& onMatch,
                             GroupText groupText) const {
    Sinks sinks;
    sinks.nextStart = &nextStart;
    sinks.onMatch = &onMatch;
    // Text and units come from the same Subject, so the offsets of both forms agree.
    eachMatch(impl_.get(), subject.text(), subject.units_.get(), sinks, groupText);
}
bool Regex::contains(std::string_view text) const {
    return test(impl_.get(), QUORVANT_ICU_REGEX_CONTAINS, text);
}
bool Regex::matchesWhole(std::string_view text) const {
    // Unlike contains, the match must span the text: "a" is contained in "cat" but does not match
    // it whole.
    return test(impl_.get(), QUORVANT_ICU_REGEX_WHOLE, text);
}
std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    return replace(impl_.get(), text, replacement, true);
}
std::string Regex::replaceFirst(std::string_view text, std::string_view replacement) const {
    return replace(impl_.get(), text, replacement, false);
}
void Regex::replaceInto(std::string_view text, std::string_view replacement, bool all,
                        const std::function<char*(std::size_t)>& room) const {
    replace(impl_.get(), text, replacement, all, room);
}
std::vector<std::string> Regex::split(std::string_view text) const {
    icu::Call call;
    // Neighbouring separators leave an empty piece: "a,,b" split at "," gives "a", "" and "b".
    call.check(icu().split(impl_.get(), layer::span(text), call.out(), call.message()));
    return call.texts();
}

Subject::Subject(std::string_view text) : text_(text) {
    icu::Call call;
    void* made = nullptr;
    // If this throws, units_ is still null and nothing is closed.
    call.check(icu().subject_open(layer::span(text), &made, call.message()));
    // The module's subject, never read here: only handed back to the module.
    units_ = std::unique_ptr<Units, void (*)(Units*)>(
        static_cast<Units*>(made), [](Units* units) { icu().subject_close(units); });
}
Subject::~Subject() = default;

// Takes no share in the pattern, which ICU's matcher keeps referring to, so the Regex or a copy of
// it must outlive the Searcher.
Regex::Searcher::Searcher(const Regex& regex) {
    icu::Call call;
    void* made = nullptr;
    call.check(icu().searcher_open(regex.impl_.get(), &made, call.message()));
    // The module's searcher, never read here: only handed back to the module.
    state_ = std::unique_ptr<State, void (*)(State*)>(
        static_cast<State*>(made), [](State* state) { icu().searcher_close(state); });
}
Regex::Searcher::~Searcher() = default;
// The source is left with a null state and may only be destroyed or assigned to.
Regex::Searcher::Searcher(Searcher&&) noexcept = default;
Regex::Searcher& Regex::Searcher::operator=(Searcher&&) noexcept = default;
std::optional<Match> Regex::Searcher::firstMatch(std::string_view text) {
    std::optional<Match> found;
    Sinks sinks;
    // Makes onMatch store the match here and stop; the result is read from `found`, not from
    // `matched`.
    sinks.found = &found;
    icu::Call call;
    int matched = 0;
    const int status = icu().searcher_find(state_.get(), layer::span(text), &matched, onMatch,
                                           &sinks, call.message());
    sinks.callbacks.rethrow();
    call.check(status);
    return found;
}
bool Regex::Searcher::contains(std::string_view text) {
    QuorvantBuffer message{nullptr, 0};
    int found = 0;
    icu::check(
        icu().searcher_find(state_.get(), layer::span(text), &found, nullptr, nullptr, &message),
        message);
    return found != 0;
}

}  // namespace quorvant::regex
